#include "plugin/patch_chunk_io.h"

#include <bit>
#include <cstring>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"

namespace patch_files {

open_chunk::open_chunk(std::string& out, uint32_t tag, uint32_t version) : out_(out), start_(out.size()) {
    char head[12] = {};
    chunks::store_tag(reinterpret_cast<uint8_t*>(head), tag);
    chunks::write_be32(reinterpret_cast<uint8_t*>(head) + 8, version);
    out_.append(head, sizeof head);
}

std::size_t open_chunk::close() {
    const std::size_t size = out_.size() - start_;
    if (size - 8 > chunks::raw_chunk_header::max_payload) {
        out_.resize(start_);
        throw err::overflow_error("patch chunk " + chunks::tag_to_string(chunks::load_tag(reinterpret_cast<const uint8_t*>(out_.data()) + start_)) +
                                  " is too large to be saved!");
    }
    chunks::write_be32(reinterpret_cast<uint8_t*>(out_.data()) + start_ + 4, uint32_t(size - 8));
    return size;
}

void append_word(std::string& out, uint32_t value) {
    uint8_t word[4];
    chunks::write_be32(word, value);
    out.append(reinterpret_cast<const char*>(word), 4);
}

void append_float(std::string& out, float value) { append_word(out, std::bit_cast<uint32_t>(value)); }

void throw_write_error(const char* what) { throw err::runtime_error(std::string(what) + " could not be saved!"); }

chunks::chunk chunk_of_framed(const uint8_t* framed, std::size_t length) {
    const std::size_t payload = length - chunks::raw_chunk_header::header_size;
    auto* data = new memory::heap_data(payload, framed + chunks::raw_chunk_header::header_size, payload);
    return chunks::chunk(chunks::load_tag(framed), data);
}

chunks::chunk take_framed(std::string_view bytes, uint32_t tag, const char* invalid_message, const char* size_message) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < chunks::raw_chunk_header::header_size || chunks::load_tag(p) != tag)
        throw err::runtime_error(invalid_message);
    const uint64_t size = chunks::read_be32(p + 4);
    if (size > bytes.size() - chunks::raw_chunk_header::header_size || size < 4) throw err::runtime_error(size_message);
    return chunk_of_framed(p, std::size_t(size) + chunks::raw_chunk_header::header_size);
}

uint32_t read_version(chunks::chunk_input_stream& stream, uint32_t highest, const char* newer_message) {
    const uint32_t version = stream.read_uint32();
    if (version > highest) throw err::runtime_error(newer_message);
    return version;
}

std::string framed_bytes(const chunks::chunk& sub) {
    std::string out(chunks::raw_chunk_header::header_size, '\0');
    auto* head = reinterpret_cast<uint8_t*>(out.data());
    chunks::store_tag(head, sub.get_tag());
    chunks::write_be32(head + 4, uint32_t(sub.get_size()));
    if (sub.get_size() != 0) out.append(reinterpret_cast<const char*>(sub.get_bytes()), std::size_t(sub.get_size()));
    return out;
}

dsp::sampler::fx_load_context make_fx_context(const dsp::sampler::multi_host_objects& host,
                                              quendel::filez::audio_load_context* context) {
    dsp::sampler::fx_load_context fx;
    fx.engine = context ? &context->get_pools() : nullptr;
    fx.loading = context;
    fx.host_time = host.clock;
    fx.plugin_master = host.plugin_host;
    fx.plugin_library_pool = host.plugin_libraries;
    fx.plugin_gui_host = host.effect_windows;
    return fx;
}

} // namespace patch_files
