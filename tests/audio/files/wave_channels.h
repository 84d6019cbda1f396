#pragma once
// A whole WAV file read through the system's own reader, one vector per channel, for tests
// that check what a writer or a render put there.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/files/wave.h"
#include "base/files/hdd_file.h"

namespace testing_support {

inline std::vector<std::vector<float>> read_wave_channels(const std::string& path) {
    files::file_ptr file(new files::hdd_file(files::filepath(path), files::File_Read_Access));
    audiofiles::wave reader(file);
    const auto& format = reader.get_format();
    std::vector<std::vector<float>> channels(format.channels, std::vector<float>(format.length));
    std::vector<float*> pointers;
    for (auto& c : channels) pointers.push_back(c.data());
    uint64_t got = 0;
    if (format.length) reader.read(pointers.data(), format.length, got);
    return channels;
}

} // namespace testing_support
