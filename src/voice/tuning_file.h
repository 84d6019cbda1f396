#pragma once
// Tuning files (".qwp" in "presets/Tune Models"): a tuning's "turc" chunk scrambled over the
// whole file with the resource key, byte i with key byte (i mod key length), as the scrambled
// file view reads and writes inside its window of 0 to 2^31 - 1. Reader and writer share the
// key of base/files/crypted_file_key.h.
#include <string>
#include <string_view>

#include "voice/tuning.h"

namespace dsp::sampler {

// Scrambling positions from 0 up to here; a longer file keeps its tail as it is.
inline constexpr int64_t tuning_file_window_end = 0x7FFFFFFF;

// The file's bytes for the tuning: its chunk, scrambled.
std::string write_tuning_file(const tuning& scale);
// The tuning a file's bytes hold. Throws err::runtime_error "tuning::tuning() not valid tuning
// data!" for bytes that hold no tuning chunk (too short, another tag, a size word past the end)
// and the tuning reader's own errors for a chunk it refuses.
tuning read_tuning_file(std::string_view bytes);

} // namespace dsp::sampler
