// The frame decoders on arbitrary sample bytes, chosen as a reader chooses them: the first three
// bytes give a layout (container 1 to 4 bytes, valid bits, byte order, coding, channels, bytes
// after each frame's samples), the rest is the run, handed over in a buffer of exactly its whole
// frames so that the address sanitizer sees any read past the last sample. Every other channel
// goes without a destination when asked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/files/frame_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    audiofiles::sample_layout layout;
    layout.container_bytes = 1 + (data[0] & 3);
    layout.big_endian = (data[0] & 4) != 0;
    layout.coding = audiofiles::sample_coding((data[0] >> 3) % 3);
    layout.channels = 1 + ((data[0] >> 5) & 7);
    // Full-width samples half the time: the packed members are what files hold.
    const uint32_t container_bits = 8 * layout.container_bytes;
    layout.valid_bits = (data[1] & 0x80) != 0 ? container_bits : 1 + (data[1] & 0x7F) % container_bits;
    layout.bytes_per_frame = layout.channels * layout.container_bytes + ((data[2] & 8) != 0 ? data[2] & 7 : 0);
    if (!audiofiles::is_decodable(layout)) return 0;
    const audiofiles::frame_decoding decode(layout);

    const uint64_t frames = (size - 3) / layout.bytes_per_frame;
    const std::size_t bytes = std::size_t(frames * layout.bytes_per_frame);
    const std::unique_ptr<uint8_t[]> run(new uint8_t[bytes == 0 ? 1 : bytes]);
    std::memcpy(run.get(), data + 3, bytes);
    std::vector<std::vector<float>> out(layout.channels, std::vector<float>(frames));
    const bool skip_odd = (data[2] & 0x10) != 0;
    std::vector<float*> table;
    for (uint32_t c = 0; c < layout.channels; ++c) table.push_back(skip_odd && (c & 1) ? nullptr : out[c].data());
    decode(run.get(), table.data(), frames);
    return 0;
}
