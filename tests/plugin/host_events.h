#pragma once
// A host's list of MIDI events for effProcessEvents, for the plug-in tests and the window tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vst/vst_interface.h"

namespace test_support {

// A host's list of MIDI events, built the way hosts build it.
class host_events {
public:
    host_events& add(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame = 0) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = int32_t(sizeof e);
        e.deltaFrames = frame;
        e.midiData[0] = char(status);
        e.midiData[1] = char(data1);
        e.midiData[2] = char(data2);
        events_.push_back(e);
        return *this;
    }
    std::size_t size() const noexcept { return events_.size(); }
    // Valid until the next add.
    VstEvents* list() {
        storage_.assign((sizeof(VstEvents) + events_.size() * sizeof(VstEvent*)) / sizeof(intptr_t) + 1, 0);
        auto* list = reinterpret_cast<VstEvents*>(storage_.data());
        list->numEvents = int32_t(events_.size());
        for (std::size_t i = 0; i < events_.size(); ++i)
            VstEventSlots(list)[i] = reinterpret_cast<VstEvent*>(&events_[i]);
        return list;
    }

private:
    std::vector<VstMidiEvent> events_;
    std::vector<intptr_t> storage_;
};

} // namespace test_support
