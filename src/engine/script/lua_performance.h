#pragma once
// The script performance of a layer: the performance object that owns the layer's script
// engine (one counted holder) and passes note-ons and voice preparations to it. Saved as the
// chunk "luap" around the engine's "luae".
#include <cstdint>
#include <string>

#include "engine/script/lua_performance_engine.h"
#include "voice/keygroup.h"

namespace dsp::sampler {

class lua_performance : public performance {
public:
    static constexpr uint32_t chunk_tag = chunks::make_tag("luap");
    static constexpr uint32_t chunk_version = 1000;

    // A new engine with the script (empty: none).
    lua_performance(layer_audio* layer, int32_t identifier, std::string name, script_folders folders,
                    std::string script = {}, script_identity identity = {});
    // From a "luap" chunk's payload. Throws err::runtime_error "not a valid lua performance
    // chunk!" for another tag, "lua performance chunk! newer version needed!" above 1000, and
    // the engine's errors.
    lua_performance(const chunks::chunk& stored, layer_audio* layer, script_folders folders);
    ~lua_performance() override;
    lua_performance(const lua_performance&) = delete;
    lua_performance& operator=(const lua_performance&) = delete;

    // Appends "luap", header included.
    void save_chunk(std::string& out);

    using performance::note_on;
    using performance::prepare_voice;
    void note_on() override {}
    void note_off() override {}
    void note_on(int8_t key, int8_t velocity) noexcept { engine_->note_on(key, velocity); }
    void prepare_voice(voice_preparation& prep) noexcept { engine_->prepare_voice(prep); }
    std::string get_text(std::string_view path) { return engine_->get_text(path); }
    bool get_flag(std::string_view path) { return engine_->get_flag(path); }

    int32_t get_identifier() const noexcept { return kind; }
    const std::string& get_name() const noexcept { return text; }
    lua_performance_engine& get_engine() const noexcept { return *engine_; }

private:
    void hold(lua_performance_engine* engine) noexcept;

    lua_performance_engine* engine_ = nullptr;
};

} // namespace dsp::sampler
