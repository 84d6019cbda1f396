#include "fx/convolution/impulse_file.h"

#include <cmath>
#include <vector>

#include "audio/display/audio_data_dest_memory.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/tools/resample_cubic.h"
#include "audio/tools/sample_readers.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/xml/xml_text.h"
#include "fx/convolution/ir_spectrum.h"

namespace dsp::sampler {

std::optional<converted_impulse> convert_impulse(::audio::audio_sample_source& source, float module_rate) {
    const int64_t length = source.get_length();
    const uint32_t channels = source.get_channels();
    const uint32_t file_rate = source.get_sample_rate();
    if (length <= 0 || channels == 0 || file_rate == 0 || !(module_rate > 0.0f) || !std::isfinite(module_rate))
        return std::nullopt;
    const float ratio = float(file_rate) / module_rate;
    const double converted = std::floor(double(length) / double(ratio) + 0.5);
    if (!(ratio > 0.0f) || !(converted >= 1.0) || converted > double(max_impulse_frames) ||
        uint64_t(length) > max_impulse_frames * 64)
        return std::nullopt;

    memory::buffers<float> read(uint64_t(length), channels);
    Audio::audio_data_dest_memory destination(read);
    Audio::tools::copy(destination, 0, source, channels, 0, length);
    std::vector<float*> pointers(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        zero_unusable_values(read.get(c), uint64_t(length));
        pointers[c] = read.get(c);
    }
    bound_impulse_peak(pointers.data(), channels, uint64_t(length));
    if (ratio == 1.0f) return converted_impulse{std::move(read), uint64_t(length), ratio};

    const auto frames = uint64_t(converted);
    memory::buffers<float> resampled(frames, channels);
    for (uint32_t c = 0; c < channels; ++c)
        Audio::tools::resample_cubic_bounded(resampled.get(c), read.get(c), frames, uint64_t(length), double(ratio));
    return converted_impulse{std::move(resampled), frames, ratio};
}

quendel::filez::counted_source fetch_impulse(quendel::filez::audio_load_context& context, const std::string& text,
                                             std::string& canonical) noexcept {
    if (text.empty()) return {};
    try {
        quendel::filez::sample_url url(text);
        quendel::filez::counted_source found = context.get_pools().get_audio(context, url, true);
        if (found) canonical = url.to_string();
        return found;
    } catch (const err::exception& e) {
        err::log(std::string("impulse file \"") + text + "\": " + e.what(), err::log_level_warning,
                 err::log_file_and_console);
    } catch (...) {
        err::log("impulse file \"" + text + "\" could not be read", err::log_level_warning, err::log_file_and_console);
    }
    return {};
}

float read_decimal(std::string_view text) noexcept {
    char number[100];
    const std::size_t length = text.size() < 99 ? text.size() : 99;
    for (std::size_t i = 0; i < length; ++i) number[i] = text[i] == ',' ? '.' : text[i];
    const std::optional<float> value = xml::parse_float(std::string_view(number, length));
    return value && std::isfinite(*value) ? *value : 0.0f;
}

bool climbs_out(std::string_view name) noexcept {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

} // namespace dsp::sampler
