#include "voice/tuning_file.h"

#include <cstring>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/memory/data.h"

namespace dsp::sampler {

namespace {

void scramble_tuning_bytes(std::string& bytes) {
    cryption::easy_crypt::apply(bytes.data(), bytes.size(), 0, 0, tuning_file_window_end, cryption::resource_file_key());
}

} // namespace

std::string write_tuning_file(const tuning& scale) {
    std::string bytes(scale.chunk_size(), '\0');
    if (!scale.write_chunk(bytes.data(), uint32_t(bytes.size())))
        throw err::runtime_error("tuning::write_chunk() failed! cannot write the tuning file.");
    scramble_tuning_bytes(bytes);
    return bytes;
}

tuning read_tuning_file(std::string_view stored) {
    std::string bytes(stored);
    scramble_tuning_bytes(bytes);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 8 || chunks::load_tag(p) != tuning::chunk_tag ||
        chunks::read_be32(p + 4) > bytes.size() - 8)
        throw err::runtime_error("tuning::tuning() not valid tuning data!");
    const std::size_t size = chunks::read_be32(p + 4);
    // A payload of its own, exactly as long as the chunk says: the reader sees nothing after it.
    memory::data_ptr payload(new memory::heap_data(size == 0 ? 1 : size, p + 8, size));
    return tuning(chunks::chunk(tuning::chunk_tag, payload));
}

} // namespace dsp::sampler
