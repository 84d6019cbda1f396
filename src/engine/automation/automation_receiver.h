#pragma once
// Where the engine's automation feedback leaves it: MIDI messages sent back out (a controller
// following a knob moved elsewhere) and host parameters that follow their targets. The plug-in
// object implements it; the engine only holds a pointer.
#include <cstdint>

#include "modulation/midi_message.h"

class automation_receiver {
public:
    virtual ~automation_receiver() = default;
    // Any thread that runs automation, engine locks held or not; the implementation queues or
    // notes and returns at once: it never calls the host from here.
    virtual void send_midi(int32_t port, const midi::midi_message& message) = 0;
    virtual void host_parameter_changed(int32_t index, float value) = 0;
    // A host parameter takes the value its target gives it through its assignment, after a load
    // or an assignment: the host hears of it only when it differs from the parameter's value.
    // The stamp is the parameter's (host_parameter_stamp) from before the target was looked at:
    // a parameter the host or an edit set since keeps that value.
    virtual uint64_t host_parameter_stamp(int32_t /*index*/) { return 0; }
    virtual void host_parameter_follows(int32_t /*index*/, float /*value*/, uint64_t /*stamp*/) {}
    // With no engine lock held on the calling thread: hands the host what was noted since. A
    // host may answer a call with calls of its own (setParameter), which take engine locks.
    virtual void deliver_host_parameters() {}

protected:
    automation_receiver() = default;
    automation_receiver(const automation_receiver&) = default;
    automation_receiver& operator=(const automation_receiver&) = default;
};
