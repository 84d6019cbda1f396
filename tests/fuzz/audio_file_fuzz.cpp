// Audio files (WAV, AIFF, Ogg Vorbis) through the one door the pools use, read to the end.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/files/open_audio_file.h"
#include "base/err/exception.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        std::unique_ptr<audiofiles::audiofile> reader(
            audiofiles::open_audio_file(fuzz_input::memory_file_with(data, size)));
        if (!reader) return 0;
        const uint32_t channels = reader->get_format().channels;
        if (channels == 0 || channels > 64) return 0;
        // A loop from the file ("smpl", markers) lies inside the sample, or is one frame long.
        const audiofiles::audiofile_loop& loop = reader->get_loop();
        const int64_t length = int64_t(std::max<uint64_t>(std::min<uint64_t>(reader->get_format().length, INT64_MAX), 1));
        if (loop.mode != 0 && (loop.start < 0 || loop.start >= loop.end || loop.end > length)) __builtin_trap();
        constexpr uint64_t block = 4096;
        std::vector<std::vector<float>> storage(channels, std::vector<float>(block));
        std::vector<float*> buffers;
        for (auto& channel : storage) buffers.push_back(channel.data());
        // Bounded, so that a header claiming hours of silence does not stall the run.
        for (uint64_t done = 0; done < (uint64_t(1) << 20);) {
            uint64_t got = 0;
            reader->read(buffers.data(), block, got);
            if (got == 0) break;
            done += got;
        }
    } catch (const err::exception&) {
    }
    return 0;
}
