#pragma once
// The records of the layer's legato steps (layer_legato.cpp), which the note handler and the
// voice start pass between them.
#include <cstdint>

namespace dsp::sampler {

class legato;

// How a voice takes part in a legato phrase: the definition of the running phrase (none for a
// plain note) and at most one of the three roles.
struct legato_start {
    legato* definition = nullptr;
    bool fade_out_delayed = false;      // a transition sound: sounds during the delay, then fades
    bool start_delayed = false;         // waits the legato's delay, while a transition sound plays
    bool fade_out_on_next_note = false; // a release sound: fades when the next note comes
};

// The outcome of the legato check of a note-on.
struct legato_check {
    legato* definition = nullptr;
    bool proceed = true;
    int32_t from_key = -1; // -1: no earlier note of the phrase
};

} // namespace dsp::sampler
