#include "engine/script/lua_performance.h"

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "engine/layer/layer_script_calls.h"

namespace dsp::sampler {

lua_performance::lua_performance(layer_audio* layer, int32_t identifier, std::string name, script_folders folders,
                                 std::string script, script_identity identity) {
    kind = identifier;
    text = std::move(name);
    hold(new lua_performance_engine(layer, folders, std::move(script), std::move(identity)));
}

lua_performance::lua_performance(const chunks::chunk& stored, layer_audio* layer, script_folders folders) {
    if (stored.get_tag() != chunk_tag) throw err::runtime_error("not a valid lua performance chunk!");
    const uint8_t* p = stored.get_bytes();
    const uint64_t size = stored.get_size();
    if (size < 8) throw err::runtime_error("not a valid lua performance chunk!");
    if (chunks::read_be32(p) > chunk_version) throw err::runtime_error("lua performance chunk! newer version needed!");
    kind = int32_t(chunks::read_be32(p + 4));
    uint64_t at = 8;
    // The name's "strn", then the engine's whole "luae".
    while (size - at >= 8) {
        const uint32_t tag = chunks::load_tag(p + at);
        const uint64_t length = chunks::read_be32(p + at + 4);
        if (length > size - at - 8) break;
        const uint8_t* payload = p + at + 8;
        if (tag == chunks::string_chunk::tag && length >= 8 && text.empty()) {
            const uint64_t n = chunks::read_be32(payload + 4);
            if (n <= length - 8) text.assign(reinterpret_cast<const char*>(payload + 8), n);
        } else if (tag == lua_performance_engine::chunk_tag && engine_ == nullptr) {
            const chunks::chunk inner(tag, length ? memory::data_ptr(new memory::child_data_reference(stored.get_data(), at + 8, length))
                                                  : memory::data_ptr());
            hold(new lua_performance_engine(inner, layer, folders));
        }
        at += 8 + length;
    }
    if (engine_ == nullptr) hold(new lua_performance_engine(layer, folders));
}

lua_performance::~lua_performance() {
    if (engine_ != nullptr) engine_->release();
}

void lua_performance::hold(lua_performance_engine* engine) noexcept {
    engine->add_reference();
    engine_ = engine;
}

void lua_performance::save_chunk(std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + 16);
    auto* p = reinterpret_cast<uint8_t*>(out.data()) + at;
    chunks::store_tag(p, chunk_tag);
    chunks::write_be32(p + 8, chunk_version);
    chunks::write_be32(p + 12, uint32_t(kind));
    const std::size_t name_at = out.size();
    out.resize(name_at + chunks::string_chunk::framed_size(text));
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + name_at, 0, text);
    engine_->save_chunk(out);
    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + at + 4, uint32_t(out.size() - at - 8));
}

void script_note_on(lua_performance& script, int8_t key, int8_t velocity) noexcept { script.note_on(key, velocity); }
void script_prepare_voice(lua_performance& script, voice_preparation& prep) noexcept { script.prepare_voice(prep); }
void lua_performance_deleter::operator()(lua_performance* script) const noexcept { delete script; }

} // namespace dsp::sampler
