#pragma once
// Where the engine's automation feedback leaves it: MIDI messages sent back out (a controller
// following a knob moved elsewhere) and host parameters that follow their targets. The plug-in
// object implements it; the engine only holds a pointer.
#include <cstdint>

#include "modulation/midi_message.h"

class automation_receiver {
public:
    virtual ~automation_receiver() = default;
    // Any thread that runs automation; the implementation queues and returns at once.
    virtual void send_midi(int32_t port, const midi::midi_message& message) = 0;
    virtual void host_parameter_changed(int32_t index, float value) = 0;

protected:
    automation_receiver() = default;
    automation_receiver(const automation_receiver&) = default;
    automation_receiver& operator=(const automation_receiver&) = default;
};
