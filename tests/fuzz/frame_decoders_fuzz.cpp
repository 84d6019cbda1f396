// The frame decoders on arbitrary sample bytes: the first byte picks the decoder and the
// channel count, the rest is the run, handed over in a buffer of exactly its whole frames so
// that the address sanitizer sees any read past the last sample. Some channels go without a
// destination.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/files/frame_decoders.h"

namespace {

struct decoder {
    audiofiles::frame_decoder decode;
    uint64_t width;
};

const decoder k_decoders[] = {
    {audiofiles::decode_int8, 1},       {audiofiles::decode_int16_be, 2},   {audiofiles::decode_int16_le, 2},
    {audiofiles::decode_int24_be, 3},   {audiofiles::decode_int24_le, 3},   {audiofiles::decode_int32_be, 4},
    {audiofiles::decode_float32_be, 4}, {audiofiles::decode_float32_le, 4},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const decoder& d = k_decoders[data[0] & 7];
    const uint64_t channels = 1 + ((data[0] >> 3) & 7);
    const uint64_t frames = (size - 1) / (channels * d.width);
    const std::size_t bytes = std::size_t(frames * channels * d.width);
    const std::unique_ptr<uint8_t[]> run(new uint8_t[bytes == 0 ? 1 : bytes]);
    std::memcpy(run.get(), data + 1, bytes);
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    const bool skip_odd = (data[0] & 0x40) != 0;
    std::vector<float*> table;
    for (uint64_t c = 0; c < channels; ++c) table.push_back(skip_odd && (c & 1) ? nullptr : out[c].data());
    d.decode(run.get(), table.data(), channels, frames);
    return 0;
}
