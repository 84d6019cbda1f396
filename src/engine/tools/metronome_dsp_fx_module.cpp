#include "engine/tools/metronome_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/tools/block_operations.h"
#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/channel_count.h"
#include "modulation/time_signature.h"
#include "voice/voice.h"
#include "voice/zone_sample.h"

namespace dsp::sampler {

using platform::sys::scoped_lock;
using platform::sys::spin_lock;

namespace {
constexpr const char* k_names[] = {"measure numerator", "measure denominator", "tempo", "acc volume",
                                   "unacc volume"};
constexpr const char* k_short_names[] = {"beats", "note", "tempo", "acc vol.", "vol."};
constexpr float k_pre_read_seconds = 0.3f;
// A beat this close to the next bar line is its first beat.
constexpr double k_bar_tolerance = 0.01;

int32_t usable_numerator(int32_t n) noexcept { return std::clamp(n, 1, 64); }
// 0 would divide the bar by nothing: 2..32, raised to a power of two.
int32_t usable_denominator(int32_t d) noexcept {
    midi::time_signature signature;
    return signature.set_denominator(int8_t(std::clamp(d, 0, 64)));
}
float clamped_unit(float v) noexcept { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
} // namespace

metronome_dsp_fx_module::metronome_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                 int32_t numerator, int32_t denominator, float tempo,
                                                 float accent_db, float unaccented_db, int32_t mode,
                                                 quendel::filez::audio_pools* pools,
                                                 media_synchronization* shared_clock,
                                                 quendel::filez::audio_load_context* context)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), numerator_(usable_numerator(numerator)),
      denominator_(usable_denominator(denominator)), tempo_(std::isfinite(tempo) ? tempo : 120.0f),
      accent_(accent_db), unaccented_(unaccented_db), mode_(mode), pools_(pools), shared_clock_(shared_clock) {
    own_clock_.set_sample_rate(default_sample_rate);
    own_clock_.set_tempo(tempo_.get());
    copy_signature_to_clock();
    own_clock_.set_bar_start(0.0);
    // The voices the clicks take are there before the first block asks for them.
    voice::reserve_pool(max_voices);
    reset();
    load_clicks(context);
}

std::unique_ptr<metronome_dsp_fx_module> metronome_dsp_fx_module::create_default(
    quendel::filez::audio_pools* pools, media_synchronization* shared_clock,
    quendel::filez::audio_load_context* context) {
    return std::make_unique<metronome_dsp_fx_module>("metronome", 0, fx_open, 4, 4, 120.0f, -6.0f, -12.0f, 0, pools,
                                                     shared_clock, context);
}

metronome_dsp_fx_module::~metronome_dsp_fx_module() {
    // Voices read the clicks: they go first.
    end_voices();
}

metronome_dsp_fx_module& metronome_dsp_fx_module::operator=(const metronome_dsp_fx_module& other) {
    if (this == &other) return *this;
    dsp_fx_module::operator=(other);
    numerator_ = other.numerator_.load();
    denominator_ = other.denominator_.load();
    tempo_ = other.tempo_;
    accent_ = other.accent_;
    unaccented_ = other.unaccented_;
    mode_ = other.mode_.load();
    beat_kind_ = other.beat_kind_.load();
    beat_phase_ = other.beat_phase_.load();
    last_click_kind_ = other.last_click_kind_.load();
    {
        scoped_lock<spin_lock> mine(click_lock_);
        scoped_lock<spin_lock> theirs(other.click_lock_);
        own_clock_ = other.own_clock_;
    }
    reset();
    load_clicks(nullptr);
    return *this;
}

std::unique_ptr<metronome_dsp_fx_module> metronome_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, quendel::filez::audio_pools* pools, media_synchronization* shared_clock,
    quendel::filez::audio_load_context* context) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const uint32_t signature = r->word(96);
    auto m = std::make_unique<metronome_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                       int32_t(signature >> 24), int32_t((signature >> 16) & 0xFF),
                                                       r->float_at(98), r->float_at(102), r->float_at(106),
                                                       r->int_at(110), pools, shared_clock, context);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<metronome_dsp_fx_module> metronome_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                                    const fx_load_context& context) {
    return create_from_chunk(chunk, context.engine, context.host_time, context.loading);
}

bool metronome_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    chunk[96] = uint8_t(numerator_.load());
    chunk[97] = uint8_t(denominator_.load());
    dfxm::put_float(chunk, 98, tempo_.get());
    dfxm::put_float(chunk, 102, accent_.get_db());
    dfxm::put_float(chunk, 106, unaccented_.get_db());
    dfxm::put_int(chunk, 110, mode_.load());
    return true;
}

void metronome_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<metronome_dsp_fx_module> loaded = create_from_chunk(chunk, pools_, shared_clock_, nullptr);
    if (loaded) take_settings(*loaded);
}

bool metronome_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<metronome_dsp_fx_module*>(&source);
    if (other == nullptr || other == this) return false;
    numerator_ = other->numerator_.load();
    denominator_ = other->denominator_.load();
    tempo_ = other->tempo_;
    accent_ = other->accent_;
    unaccented_ = other->unaccented_;
    mode_ = other->mode_.load();
    {
        scoped_lock<spin_lock> mine(click_lock_);
        scoped_lock<spin_lock> theirs(other->click_lock_);
        // The old clicks leave with the source: nothing may play them any more.
        end_voices();
        accent_click_.swap(other->accent_click_);
        unaccented_click_.swap(other->unaccented_click_);
        own_clock_.set_tempo(tempo_.get());
        copy_signature_to_clock();
    }
    take_preset_url(*other);
    reset();
    return true;
}

// ---- clicks ----

std::unique_ptr<zone_sample> metronome_dsp_fx_module::load_click(const char* url,
                                                                quendel::filez::audio_load_context& context) {
    if (context.aborted || pools_ == nullptr) return nullptr;
    std::string failure;
    try {
        // The clicks belong to the built-in package: no search dialogs, one alert at most.
        quendel::filez::audio_load_context quiet = context;
        quiet.show_dialogs = false;
        quendel::filez::sample_url where(url);
        const quendel::filez::counted_source data = pools_->get_audio(quiet, where, true);
        if (data && data->get_length() > 0) return std::make_unique<zone_sample>(data.get(), nullptr, "");
        failure = missing_file_text;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = missing_file_text;
    }
    if (context.show_dialogs) platform::message_box(failure, alert_title, context.parent_window);
    return nullptr;
}

void metronome_dsp_fx_module::load_clicks(quendel::filez::audio_load_context* context) {
    std::optional<quendel::filez::audio_load_context> silent;
    if (context == nullptr) {
        if (pools_ == nullptr) return;
        silent.emplace(*pools_, false);
        context = &*silent;
    }
    std::unique_ptr<zone_sample> accent = load_click(accent_file, *context);
    std::unique_ptr<zone_sample> unaccented = load_click(unaccented_file, *context);
    swap_clicks(accent, unaccented);
}

void metronome_dsp_fx_module::swap_clicks(std::unique_ptr<zone_sample>& accent,
                                          std::unique_ptr<zone_sample>& unaccented) noexcept {
    scoped_lock<spin_lock> hold(click_lock_);
    end_voices();
    accent_click_.swap(accent);
    unaccented_click_.swap(unaccented);
    // The old clicks go with the caller's pointers, outside the lock.
}

void metronome_dsp_fx_module::release_data() {
    std::unique_ptr<zone_sample> accent, unaccented;
    swap_clicks(accent, unaccented);
}

void metronome_dsp_fx_module::reload_data(quendel::filez::audio_load_context* context) { load_clicks(context); }

bool metronome_dsp_fx_module::has_clicks() const noexcept {
    scoped_lock<spin_lock> hold(click_lock_);
    return accent_click_ && unaccented_click_;
}

void metronome_dsp_fx_module::end_voices() noexcept {
    for (std::size_t i = 0; i < voice_count_; ++i) delete voices_[i];
    voice_count_ = 0;
}

// ---- clock and parameters ----

void metronome_dsp_fx_module::copy_signature_to_clock() noexcept {
    own_clock_.set_time_signature({int8_t(numerator_.load()), int8_t(denominator_.load())});
}

double metronome_dsp_fx_module::get_frames_per_beat() const noexcept {
    scoped_lock<spin_lock> hold(click_lock_);
    return own_clock_.get_frames_per_beat();
}

void metronome_dsp_fx_module::set_tempo(float v) noexcept {
    tempo_.set(float(std::floor(double(clamped_unit(v)) * 998000.0 + 0.5) * 0.001 + 1.0));
    scoped_lock<spin_lock> hold(click_lock_);
    if (own_clock_.get_tempo() != double(tempo_.get())) own_clock_.set_tempo(tempo_.get());
}

void metronome_dsp_fx_module::set_numerator(int32_t n) noexcept {
    numerator_ = std::clamp(n, 1, 64);
    scoped_lock<spin_lock> hold(click_lock_);
    copy_signature_to_clock();
}

void metronome_dsp_fx_module::set_denominator(int32_t d) noexcept {
    denominator_ = usable_denominator(d);
    scoped_lock<spin_lock> hold(click_lock_);
    copy_signature_to_clock();
}

media_synchronization metronome_dsp_fx_module::get_own_clock() const noexcept {
    scoped_lock<spin_lock> hold(click_lock_);
    return own_clock_;
}

void metronome_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    scoped_lock<spin_lock> hold(click_lock_);
    if (own_clock_.get_sample_rate() != double(rate)) own_clock_.set_sample_rate(rate);
}

void metronome_dsp_fx_module::reset() {
    beat_kind_ = beat_none;
    beat_phase_ = 0.0;
    scoped_lock<spin_lock> hold(click_lock_);
    own_clock_.set_block_start_phase(0.0);
}

void metronome_dsp_fx_module::set_bypass(bool bypass) {
    dsp_fx_module::set_bypass(bypass);
    reset();
}

float metronome_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return float(numerator_.load() - 1) / 63.0f;
    case 1: return float(denominator_.load() - 2) / 30.0f;
    case 2: return (tempo_.get() - 1.0f) / 998.0f;
    case 3: return (accent_.get_db() + 120.0f) / 120.0f;
    case 4: return (unaccented_.get_db() + 120.0f) / 120.0f;
    default: return -1.0f;
    }
}

void metronome_dsp_fx_module::set_parameter(int32_t index, float value) {
    const float v = clamped_unit(value);
    switch (index) {
    case 0:
    case 1: {
        if (index == 0) numerator_ = std::min(int32_t(std::floor(v * 63.0f + 0.5f)) + 1, 64);
        else denominator_ = usable_denominator(int32_t(std::floor(v * 30.0f + 0.5f)) + 2);
        scoped_lock<spin_lock> hold(click_lock_);
        copy_signature_to_clock();
        break;
    }
    case 2: set_tempo(v); break;
    case 3: accent_.set_normalized(v); break;
    case 4: unaccented_.set_normalized(v); break;
    default: break;
    }
    set_changed();
}

const char* metronome_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* metronome_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading metronome_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(numerator_.load(), 0, "");
    case 1: return parameter_reading::of(denominator_.load(), 0, "");
    case 2: return parameter_reading::of_from(tempo_.get(), 3, "", 0.0, "--");
    case 3: return parameter_reading::of(accent_.get_db(), 1, "dB");
    case 4: return parameter_reading::of(unaccented_.get_db(), 1, "dB");
    default: return dsp_fx_module::read_parameter(index);
    }
}

// ---- processing ----

void metronome_dsp_fx_module::start_click(int32_t kind, int64_t delay) noexcept {
    zone_sample& click = kind == beat_accent ? *accent_click_ : *unaccented_click_;
    if (voice_count_ == max_voices || !voice::pool_has_free_block()) {
        skipped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const float file_rate = float(click.get_source().get_sample_rate());
    const float rate = get_sample_rate();
    voice_settings s;
    s.note = 0;
    s.velocity = 127;
    s.volume_gain = kind == beat_accent ? accent_.get_gain() : unaccented_.get_gain();
    // The click plays at its own pitch at any rate.
    s.pitch_ratio = file_rate > 0.0f && rate > 0.0f ? file_rate / rate : 1.0f;
    s.rate_factor = s.pitch_ratio;
    s.pre_read_seconds = k_pre_read_seconds;
    s.time_offset = delay;
    s.play_mode = voice::mode_one_shot;
    try {
        voices_[voice_count_++] = new voice(s, click);
        last_click_kind_ = kind;
    } catch (...) {
        skipped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void metronome_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    scoped_lock<spin_lock> hold(click_lock_);
    if (!accent_click_ || !unaccented_click_) return;
    own_clock_.set_block_size(int32_t(std::min<uint32_t>(frames, INT32_MAX)));
    const int32_t mode = mode_.load();
    const media_synchronization& clock =
        (mode & follow_shared_clock) && shared_clock_ != nullptr ? *shared_clock_ : own_clock_;
    beat_phase_ = clock.get_block_start_phase();
    const double P = clock.get_position();
    const double Q = clock.get_block_end_position();
    const double E = clock.get_bar_start();
    const int32_t denominator = clock.get_time_signature().denominator;
    const double B = denominator > 0 ? 4.0 / double(denominator) : 0.0;
    const double next_bar = clock.get_next_bar();
    const double frames_per_beat = clock.get_frames_per_beat();
    const bool silent = (mode & (follow_shared_clock | silent_on_own_tempo)) ==
                            (follow_shared_clock | silent_on_own_tempo) &&
                        clock.get_mode() == media_synchronization::mode_own_tempo;
    if (B > 0.0 && std::isfinite(P) && std::isfinite(Q) && std::isfinite(E) && std::isfinite(frames_per_beat)) {
        // The first beat after the block start; one on the start itself was the last block's.
        double G = std::trunc((P - E) / B) * B + E + B;
        for (int32_t k = 0; G <= Q && k < max_beats_per_block; ++k, G += B) {
            const int32_t kind = std::fabs(next_bar - G) >= k_bar_tolerance ? beat_unaccented : beat_accent;
            beat_kind_ = kind;
            if (silent) continue;
            // A hair of tolerance: a beat reached by adding block lengths lands a rounding error short.
            const double offset = std::floor((G - P) * frames_per_beat + 1e-6);
            start_click(kind, int64_t(std::clamp(offset, 0.0, double(frames))));
        }
    }
    if (voice_count_ > 0) render_voices(channels, frames, ctx);
    own_clock_.advance();
}

void metronome_dsp_fx_module::render_voices(float* const* channels, uint32_t frames, render_buffers& ctx) noexcept {
    const uint32_t count = processed_channel_count(*this);
    const uint32_t piece = uint32_t(std::min<uint64_t>(ctx.get_frames(), UINT32_MAX));
    float* mix = ctx[render_buffers::scratch_0].get(0);
    float* target[1] = {mix};
    const audio_channel_info mono(0);
    // Longer blocks than the render scratch are rendered in pieces.
    for (uint32_t done = 0; piece > 0 && done < frames;) {
        const uint32_t n = std::min(frames - done, piece);
        for (std::size_t i = 0; i < voice_count_; ++i) {
            if (i == 0) voices_[i]->render_replacing(target, n, mono, {1.0f, 1.0f}, {0.0f, 0.0f}, ctx);
            else voices_[i]->render(target, n, mono, {1.0f, 1.0f}, {0.0f, 0.0f}, ctx);
        }
        for (uint32_t c = 0; c < count; ++c) Audio::tools::add(channels[c] + done, mix, n);
        done += n;
    }
    // Finished clicks go back to the pool; the others keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < voice_count_; ++i) {
        if (voices_[i]->is_alive()) voices_[kept++] = voices_[i];
        else delete voices_[i];
    }
    voice_count_ = kept;
}

} // namespace dsp::sampler
