#pragma once
// What the impulse-model effects share in reading their impulses: an impulse file's frames
// brought to the module's sample rate, the numbers of the hand-written model lists and set
// files, and the test that keeps a stored name inside its root.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/pools/audio_pool.h"
#include "base/memory/buffers.h"

namespace quendel::filez {
class audio_load_context;
}

namespace dsp::sampler {

// Longest impulse we convolve, in frames at the module's rate (about six minutes at 48 kHz):
// a longer one, or one whose conversion would not fit, is refused.
inline constexpr uint64_t max_impulse_frames = uint64_t(1) << 24;

struct converted_impulse {
    memory::buffers<float> frames; // every channel of the file, length frames each
    uint64_t length;
    float ratio; // file rate / module rate
};

// Every frame of every channel of source, with values that are not finite or denormal set to
// 0, resampled (four-point cubic) to round(frames / ratio) frames when the rates differ.
// Nothing for a module or file rate of 0, an empty file or a converted length of 0 or past
// max_impulse_frames. Throws std::bad_alloc and the reader's errors.
std::optional<converted_impulse> convert_impulse(::audio::audio_sample_source& source, float module_rate);

// The audio of a sample URL text through the pools of the context; empty for an empty text, a
// text that names no sample, or nothing found. canonical receives the URL as the pools found it.
quendel::filez::counted_source fetch_impulse(quendel::filez::audio_load_context& context, const std::string& text,
                                             std::string& canonical) noexcept;

// A number as the model lists and set files write it: the first 99 characters, a comma read as
// the decimal point, the leading number taken; 0 for no number and for one that is not finite.
float read_decimal(std::string_view text) noexcept;

// True when a "/" separated element of the name is ".." (the name would leave its root).
bool climbs_out(std::string_view name) noexcept;

} // namespace dsp::sampler
