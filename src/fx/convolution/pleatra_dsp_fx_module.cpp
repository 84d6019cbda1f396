#include "fx/convolution/pleatra_dsp_fx_module.h"

#include <cstring>

#include "audio/pools/audio_load_context.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"

namespace dsp::sampler {

pleatra_dsp_fx_module::pleatra_dsp_fx_module(const std::string& name, int32_t id, uint32_t flags,
                                             const pleatra_settings& s, quendel::filez::audio_pools* pools,
                                             quendel::filez::audio_load_context* context, bool load)
    : pleatra_dsp_fx_module_base(name, id, flags, s, pre_delay_minimum, pools, true) {
    // Only bits 0 to 3 mean anything here; the editor page bits do not survive a load.
    set_option_bits(s.option_bits & (bit_room | bit_eq));
    load_stored_impulse(load ? s.impulse_url : std::string(), context);
    if (impulse_url_.empty()) impulse_url_ = s.impulse_url;
    if (s.impulse_layout >= 0) apply_stored_layout(s.impulse_layout, false);
    join_request_service();
}

pleatra_dsp_fx_module::~pleatra_dsp_fx_module() { leave_request_service(); }

std::unique_ptr<pleatra_dsp_fx_module> pleatra_dsp_fx_module::create_insert(quendel::filez::audio_pools* pools) {
    pleatra_settings s;
    s.dry = -120.0f;
    return std::make_unique<pleatra_dsp_fx_module>("", 0, fx_open, s, pools, nullptr);
}

uint32_t pleatra_dsp_fx_module::get_chunk_size() const {
    return uint32_t(388 + impulse_url_.size()) + strings_size();
}

bool pleatra_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = write_common_chunk(buffer, capacity, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 268, get_impulse_channel_info().get_layout_id());
    return write_strings_within(chunk + 388 + impulse_url_.size(), chunk + capacity, get_preset_url());
}

std::unique_ptr<pleatra_dsp_fx_module> pleatra_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                                quendel::filez::audio_pools* pools,
                                                                                bool load,
                                                                                quendel::filez::audio_load_context* context) {
    const fx_chunk_header header = peek_fx_chunk(chunk);
    if (!header.is_dfxm || !header.has_identity || header.type_id != type_id || header.state_version > state_version)
        return nullptr;
    pleatra_settings s;
    uint32_t url_end = 0;
    if (!read_common_chunk(chunk, s, url_end)) return nullptr;
    const uint8_t* payload = chunk.get_bytes();
    const auto word = [&](uint32_t offset) { return chunks::read_be32(payload + offset - 8); };
    s.impulse_layout = header.state_version >= 1011 ? int32_t(word(268)) : -1;
    if (s.impulse_layout < 0 || s.impulse_layout >= audio_channel_info::layout_count) s.impulse_layout = -1;
    read_strings(chunk, url_end, s);
    const uint32_t name_length = std::min<uint32_t>(word(dfxm::name_length_offset), dfxm::name_capacity);
    const std::string name(reinterpret_cast<const char*>(payload) + dfxm::name_offset - 8, name_length);
    return std::make_unique<pleatra_dsp_fx_module>(name, int32_t(word(dfxm::id_offset)), word(dfxm::flags_offset), s,
                                                   pools, context, load);
}

std::unique_ptr<dsp_fx_module> pleatra_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                        const fx_load_context& context) {
    return create_from_chunk(chunk, context.engine, true, context.loading);
}

void pleatra_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    auto loaded = create_from_chunk(chunk, pools_, false, nullptr);
    if (!loaded) return;
    loaded->copy_identity(*this);
    *this = *loaded;
}

pleatra_dsp_fx_module& pleatra_dsp_fx_module::operator=(const pleatra_dsp_fx_module& source) {
    if (&source == this) return *this;
    dsp_fx_module::operator=(source);
    set_option_bits(source.get_option_bits());
    copy_values(source, true);
    // A preparation starts only when the impulse changes: the installed state keeps playing.
    if (pools_) {
        quendel::filez::audio_load_context fresh(*pools_, false);
        load_impulse(source.get_impulse_url(), &fresh);
    }
    impulse_info_.store(source.impulse_info_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    set_changed();
    return *this;
}

pleatra_prepare_values pleatra_dsp_fx_module::make_prepare_values() const {
    pleatra_prepare_values v = common_prepare_values();
    v.reverse = false;
    v.pitch = 0.0f;
    v.tempo = 100.0f;
    v.impulse_tempo = 120.0f;
    v.host_tempo = 120.0f;
    v.matrix = false;
    v.synthesis_option = true;
    return v;
}

} // namespace dsp::sampler
