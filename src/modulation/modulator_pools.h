#pragma once
// Voices build their modulators on the rendering thread, from class pools. Those pools grow
// from the heap only when they run dry, so the engine keeps a spare in them and tops them up
// here, outside the audio thread (when the sample rate or block size is set, and whenever the
// spare runs low), for as many modulators of each class as that many more voices hold.
#include <cstdint>

namespace dsp::modifier {

// Keeps `count` objects of each modulator class (ramps, external values, tempo follower,
// envelopes, LFOs, step modulators) spare (the largest count asked for), with the list nodes
// and smoothing points they use and as many nodes of each voice value record, beside what
// other owners keep in the same pools, and tops the pools up. Allocates: not on the audio thread.
void reserve_modulator_pools(uint64_t count);
// Whether the modulators taken since the last top-up have eaten into the spare.
bool modulator_pools_run_low() noexcept;

} // namespace dsp::modifier
