#pragma once
// The random numbers of sections, alternates and legato definitions. Each thread draws from a
// generator of its own (MT19937), so draws from the audio thread and the workers never share
// unguarded state; the process's shared generator in base/tools keeps its own rules for the
// objects that use it. A thread's generator is seeded on its first draw from the clock and the
// thread, so neither two loads of the plug-in nor two rendering threads draw the same sequence;
// only a caller that asks for it (a test) gets a fixed seed.
#include <cstdint>

namespace dsp::sampler {

// The next draw of the calling thread's generator, in [0, 1).
double random_unit() noexcept;
// Seeds the calling thread's generator.
void random_seed(uint32_t seed) noexcept;
// A seed no other thread or load has drawn: the clock's nanoseconds mixed with the thread and
// a process-wide count.
uint32_t fresh_random_seed() noexcept;
// What constructing a section, alternate or legato definition does: the constructing thread's
// generator starts a fresh sequence.
void random_touch_on_construction() noexcept;

} // namespace dsp::sampler
