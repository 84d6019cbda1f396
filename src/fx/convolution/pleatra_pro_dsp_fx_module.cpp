#include "fx/convolution/pleatra_pro_dsp_fx_module.h"

#include <cmath>
#include <cstring>

#include "audio/pools/audio_load_context.h"
#include "audio/tools/sample_readers.h"
#include "audio/tools/tempo_estimate.h"
#include "base/log/logbook.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "modulation/media_synchronization.h"

namespace dsp::sampler {

namespace {

pleatra_settings insert_defaults() {
    pleatra_settings s;
    s.dry = -120.0f;
    s.original_bpm = 0.0f;
    return s;
}

float exact_one(float x) noexcept { return x == 1.0f ? 1.0f : 0.0f; }

} // namespace

pleatra_pro_dsp_fx_module::pleatra_pro_dsp_fx_module(const std::string& name, int32_t id, uint32_t flags,
                                                     const pleatra_settings& s, quendel::filez::audio_pools* pools,
                                                     bool own_thread, media_synchronization* clock,
                                                     quendel::filez::audio_load_context* context, bool load)
    : pleatra_dsp_fx_module_base(name, id, flags, s, pre_delay_minimum, pools, own_thread),
      pitch_(s.pitch), tempo_(s.tempo), original_bpm_(s.original_bpm), clock_(clock),
      host_tempo_(clock ? float(clock->get_tempo()) : 120.0f) {
    load_stored_impulse(load ? s.impulse_url : std::string(), context);
    if (impulse_url_.empty()) impulse_url_ = s.impulse_url;
    set_option(bit_view_page | bit_view_page_2, false);
    if (s.impulse_layout >= 0) apply_stored_layout(s.impulse_layout, true);
    join_request_service();
}

pleatra_pro_dsp_fx_module::~pleatra_pro_dsp_fx_module() { leave_request_service(); }

std::unique_ptr<pleatra_pro_dsp_fx_module> pleatra_pro_dsp_fx_module::create_insert(quendel::filez::audio_pools* pools,
                                                                                    media_synchronization* clock) {
    return std::make_unique<pleatra_pro_dsp_fx_module>("", 0, fx_open, insert_defaults(), pools, true, clock, nullptr);
}

std::unique_ptr<pleatra_pro_dsp_fx_module>
pleatra_pro_dsp_fx_module::create_for_layer(quendel::filez::audio_pools* pools, media_synchronization* clock,
                                            quendel::filez::audio_load_context* context) {
    pleatra_settings s;
    s.dry = 0.0f;
    s.original_bpm = 120.0f;
    return std::make_unique<pleatra_pro_dsp_fx_module>("pleatra", 0, fx_bypassed | fx_open, s, pools, false, clock,
                                                       context);
}

// ---- chunk -----------------------------------------------------------------------------------

uint32_t pleatra_pro_dsp_fx_module::get_chunk_size() const {
    return uint32_t(388 + impulse_url_.size() + get_preset_url().size()) + strings_size();
}

bool pleatra_pro_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = write_common_chunk(buffer, capacity, state_version);
    if (!chunk) return false;
    const std::string& preset = get_preset_url();
    dfxm::put_word(chunk, 268, uint32_t(preset.size()));
    dfxm::put_int(chunk, 272, get_impulse_channel_info().get_layout_id());
    dfxm::put_float(chunk, 276, pitch_.get());
    dfxm::put_float(chunk, 280, tempo_.get());
    dfxm::put_float(chunk, 284, original_bpm_.get());
    const uint64_t url_end = 388 + impulse_url_.size();
    std::memcpy(chunk + url_end, preset.data(), preset.size());
    return write_strings_within(chunk + url_end + preset.size(), chunk + capacity, preset);
}

std::unique_ptr<pleatra_pro_dsp_fx_module>
pleatra_pro_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk, quendel::filez::audio_pools* pools, bool load,
                                             bool own_thread, media_synchronization* clock,
                                             quendel::filez::audio_load_context* context) {
    const fx_chunk_header header = peek_fx_chunk(chunk);
    if (!header.is_dfxm || !header.has_identity || header.type_id != type_id || header.state_version > state_version)
        return nullptr;
    pleatra_settings s;
    uint32_t url_end = 0;
    if (!read_common_chunk(chunk, s, url_end)) return nullptr;
    const uint8_t* payload = chunk.get_bytes();
    const auto word = [&](uint32_t offset) { return chunks::read_be32(payload + offset - 8); };
    const auto real = [&](uint32_t offset) {
        const uint32_t w = word(offset);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    };
    const int32_t version = header.state_version;
    const uint64_t total = chunk.get_size() + 8;
    uint64_t strings_at = url_end;
    if (version >= 1020) {
        const uint32_t m = word(268);
        if (uint64_t(m) > total - url_end) return nullptr;
        strings_at += m;
    }
    s.impulse_layout = version >= 1021 ? int32_t(word(272)) : -1;
    if (s.impulse_layout < 0 || s.impulse_layout >= audio_channel_info::layout_count) s.impulse_layout = -1;
    if (version >= 1022) {
        s.pitch = real(276);
        s.tempo = real(280);
    }
    s.original_bpm = version >= 1023 ? real(284) : 0.0f;
    read_strings(chunk, strings_at, s);
    const uint32_t name_length = std::min<uint32_t>(word(dfxm::name_length_offset), dfxm::name_capacity);
    const std::string name(reinterpret_cast<const char*>(payload) + dfxm::name_offset - 8, name_length);
    const std::string preset = s.preset_url;
    s.preset_url.clear();
    auto module = std::make_unique<pleatra_pro_dsp_fx_module>(name, int32_t(word(dfxm::id_offset)),
                                                              word(dfxm::flags_offset), s, pools, own_thread, clock,
                                                              context, load);
    module->set_preset_url(preset);
    return module;
}

std::unique_ptr<dsp_fx_module> pleatra_pro_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                            const fx_load_context& context) {
    return create_from_chunk(chunk, context.engine, true, true, context.host_time, context.loading);
}

void pleatra_pro_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    // The temporary only carries values: it loads nothing and has no thread.
    auto loaded = create_from_chunk(chunk, pools_, false, false, clock_, nullptr);
    if (!loaded) return;
    loaded->copy_identity(*this);
    *this = *loaded;
}

pleatra_pro_dsp_fx_module& pleatra_pro_dsp_fx_module::operator=(const pleatra_pro_dsp_fx_module& source) {
    if (&source == this) return *this;
    dsp_fx_module::operator=(source);
    const bool keep_gains = has_option(bit_keep_dry_wet);
    copy_values(source, !keep_gains);
    set_option_bits((source.get_option_bits() & ~uint32_t(bit_keep_dry_wet)) |
                    (keep_gains ? uint32_t(bit_keep_dry_wet) : 0u));
    pitch_.set(source.pitch_.get());
    tempo_.set(source.tempo_.get());
    original_bpm_.set(source.original_bpm_.get());
    // Preparations of the old values are of no use now.
    if (task_) task_->clear();
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
        while (pleatra_prepare_state* state = handover_->take_newest()) handover_->drop(state);
    }
    handover_->collect();
    take_impulse_of(source);
    impulse_info_.store(source.impulse_info_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    prepare_impulse();
    set_changed();
    return *this;
}

// ---- parameters --------------------------------------------------------------------------------

float pleatra_pro_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 18: return pitch_.get_normalized();
    case 19: return tempo_.get_normalized();
    case 20: return original_bpm_.get_normalized();
    case 21: return has_option(bit_sync) ? 1.0f : 0.0f;
    case 22: return has_option(bit_reverse) ? 1.0f : 0.0f;
    default: {
        const float v = pleatra_dsp_fx_module_base::get_parameter(index);
        return v < 0.0f ? v : v > 1.0f ? 1.0f : v;
    }
    }
}

parameter_reading pleatra_pro_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 18: return parameter_reading::of_signed(pitch_.get(), 2, "st");
    case 19: return parameter_reading::of(tempo_.get(), 1, "%");
    case 20: return parameter_reading::of_from(original_bpm_.get(), 3, "", 1.0, "undef.");
    case 21: return parameter_reading::of_switch(has_option(bit_sync));
    case 22: return parameter_reading::of_switch(has_option(bit_reverse));
    default: return pleatra_dsp_fx_module_base::read_parameter(index);
    }
}

void pleatra_pro_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 18: set_pitch_normalized(value); break;
    case 19: set_tempo_normalized(value); break;
    case 20: set_original_bpm_normalized(value); break;
    case 21: set_sync(value); break;
    case 22: set_reverse(value); break;
    default: pleatra_dsp_fx_module_base::set_parameter(index, value); return;
    }
    set_changed();
}

void pleatra_pro_dsp_fx_module::set_pitch_normalized(float x) { set_and_prepare(pitch_, x); }

void pleatra_pro_dsp_fx_module::set_tempo_normalized(float x) { set_and_prepare(tempo_, x); }

void pleatra_pro_dsp_fx_module::set_original_bpm_normalized(float x) {
    original_bpm_.set_normalized(x);
    if (has_option(bit_sync)) prepare_keeping_layout();
}

void pleatra_pro_dsp_fx_module::set_original_bpm(float bpm) {
    original_bpm_.set(bpm);
    if (has_option(bit_sync)) prepare_keeping_layout();
}

void pleatra_pro_dsp_fx_module::edit_option(uint32_t bit, float x) {
    set_option(bit, exact_one(x) != 0.0f);
    mark_shape_changed();
    request_preparation();
    set_changed();
}

void pleatra_pro_dsp_fx_module::set_bit_and_prepare(uint32_t bit, float x) {
    set_option(bit, exact_one(x) != 0.0f);
    prepare_keeping_layout();
}

void pleatra_pro_dsp_fx_module::set_sync(float x) { set_bit_and_prepare(bit_sync, x); }
void pleatra_pro_dsp_fx_module::set_reverse(float x) { set_bit_and_prepare(bit_reverse, x); }
void pleatra_pro_dsp_fx_module::set_matrix(float x) { edit_option(bit_matrix, x); }
void pleatra_pro_dsp_fx_module::set_synthesis_option(float x) { edit_option(bit_synthesis, x); }

// ---- preparation -------------------------------------------------------------------------------

pleatra_prepare_values pleatra_pro_dsp_fx_module::make_prepare_values() const {
    pleatra_prepare_values v = common_prepare_values();
    const uint32_t bits = get_option_bits();
    const float host = host_tempo_.load(std::memory_order_relaxed);
    v.reverse = (bits & bit_reverse) != 0;
    v.pitch = pitch_.get();
    v.tempo = tempo_.get();
    v.impulse_tempo = (bits & bit_sync) ? original_bpm_.get() : host;
    v.host_tempo = host;
    v.matrix = (bits & bit_matrix) != 0;
    v.synthesis_option = (bits & bit_synthesis) != 0;
    return v;
}

void pleatra_pro_dsp_fx_module::before_block() noexcept {
    if (!clock_) return;
    host_tempo_.store(float(clock_->get_tempo()), std::memory_order_relaxed);
    // Only a request: the request service prepares off the audio thread.
    if (clock_->is_tempo_changed() && has_option(bit_sync)) {
        tempo_request_.store(true, std::memory_order_relaxed);
        raise_request();
    }
}

void pleatra_pro_dsp_fx_module::serve_requests(async_pleatra_task& shared) {
    if (tempo_request_.exchange(false, std::memory_order_relaxed)) preparation_wanted_.store(true, std::memory_order_release);
    pleatra_dsp_fx_module_base::serve_requests(shared);
}

bool pleatra_pro_dsp_fx_module::analyse_original_bpm() {
    pleatra_source impulse;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
        impulse = impulse_;
    }
    if (!impulse) return false;
    const int64_t n = impulse->get_length();
    const uint32_t h = impulse->get_channels();
    if (n <= 0 || h == 0) return false;
    std::vector<std::vector<float>> channels(h, std::vector<float>(std::size_t(n)));
    std::vector<float*> pointers;
    for (auto& c : channels) pointers.push_back(c.data());
    Audio::tools::read(pointers.data(), 0, *impulse, h, 0, n);
    const std::optional<double> tempo = estimate_tempo(pointers.data(), n, h, double(impulse->get_sample_rate()));
    if (!tempo) return false;
    set_original_bpm(float(*tempo));
    set_changed();
    return true;
}

} // namespace dsp::sampler
