#pragma once
// Voices build their modulators on the rendering thread, from class pools. Those pools grow
// from the heap only when they run dry, so the engine tops them up here, outside the audio
// thread (when the sample rate, block size or voice count is set), for as many modulators of
// each class as its voices can hold at once.
#include <cstdint>

namespace dsp::modifier {

// Free blocks for `count` objects of each modulator class (ramps, external values, tempo
// follower, envelopes, LFOs, step modulators), for the list nodes and smoothing points they
// use and for as many nodes of each voice value record. Allocates: not on the audio thread.
void reserve_modulator_pools(uint64_t count);

} // namespace dsp::modifier
