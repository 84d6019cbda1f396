#pragma once
// The built-in "Special" package as the calibration and metronome tests make it: 16-bit WAVs
// generated here, under the file names the modules ask for, in a package of the home folder's
// "image files", found through audio pools of their own.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/files/wave_writer.h"
#include "audio/packages/qwsi_test_writer.h"
#include "audio/pools/pools_test_support.h"

namespace utility_test {

// Channel c at frame f, -1..1, quantised to 16 bits.
using sample_function = std::function<float(uint32_t c, uint64_t f)>;

inline std::string wav16(uint32_t channels, uint32_t rate, uint64_t frames, const sample_function& at) {
    std::string data;
    for (uint64_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            const float x = std::clamp(at(c, f), -1.0f, 32767.0f / 32768.0f);
            data += testing_support::sample_bytes(uint16_t(int16_t(std::lround(x * 32768.0f))), 2);
        }
    using testing_support::chunk;
    return testing_support::riff(chunk("fmt ", testing_support::fmt_payload(1, channels, rate, 16)) + chunk("data", data));
}

class special_package : public testing_support::content_tree {
public:
    // A file of the package, by the name after "Special/".
    void add(const std::string& name, uint32_t channels, uint32_t rate, uint64_t frames, const sample_function& at) {
        entries_.push_back({"Special/" + name, wav16(channels, rate, frames, at)});
    }
    // Writes the package (when it has files) and makes the pools that find it.
    quendel::filez::audio_pools& pools() {
        if (!entries_.empty()) file("home/image files/special.qwsi", testing_support::qwsi_file(entries_));
        return make_pools();
    }

private:
    std::vector<testing_support::qwsi_entry> entries_;
};

} // namespace utility_test
