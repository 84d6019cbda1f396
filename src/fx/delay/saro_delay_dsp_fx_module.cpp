#include "fx/delay/saro_delay_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/delay_rings.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"delay left",  "feedback left",  "panorama left",  "dry mix", "delay right",
                                   "feedback right", "panorama right", "wet mix",     "delay",   "feedback",
                                   "panorama",    "dry wet mix",    "size",           "delay left", "delay right"};
constexpr const char* k_short_names[] = {"delay L", "fdbk L", "pan L", "dry mix", "delay R", "fdbk R", "pan R", "wet mix",
                                         "delay",   "feedback", "pan", "mix",     "size",    "note L", "note R"};
static_assert(std::size(k_short_names) == std::size(k_names));

// Offsets that keep the recirculating lines away from subnormal numbers; part of the sound.
constexpr float offset = 1e-20f;

float clamped_ms(float ms) noexcept { return std::isnan(ms) ? 1.0f : std::clamp(ms, 1.0f, 1500.0f); }

} // namespace

saro_delay_dsp_fx_module::saro_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   int32_t note_left, int32_t note_right, float delay_left,
                                                   float feedback_left, float panorama_left, float delay_right,
                                                   float feedback_right, float panorama_right, float dry, float wet,
                                                   float size, uint32_t mode, const media_synchronization* host_time)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      delay_left_(clamped_ms(delay_left), default_sample_rate, 1, 1500), note_left_(clamp_tempo_index(note_left)),
      feedback_left_(feedback_left), panorama_left_(panorama_left),
      delay_right_(clamped_ms(delay_right), default_sample_rate, 1, 1500),
      note_right_(clamp_tempo_index(note_right)), feedback_right_(feedback_right), panorama_right_(panorama_right),
      dry_(dry), wet_(wet), size_(std::round(size)), mode_(mode), memory_(2, initial_frames), host_time_(host_time) {
    const float start[smoothed_count] = {dry_.get(), wet_.get(), panorama_left_.get(), panorama_right_.get(),
                                         feedback_left_.get(), feedback_right_.get()};
    for (int i = 0; i < smoothed_count; ++i) ramps_[i] = value_ramp(start[i] * 0.01f);
    const frame_pair d = wanted_delays();
    memory_.reserve(std::max(d.left, d.right));
    reset();
}

saro_delay_dsp_fx_module::saro_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   const settings& s, const media_synchronization* host_time)
    : saro_delay_dsp_fx_module(instance_name, id, flags, s.note_left, s.note_right, s.delay_left, s.feedback_left,
                               s.panorama_left, s.delay_right, s.feedback_right, s.panorama_right, s.dry, s.wet,
                               s.size, s.mode, host_time) {}

std::unique_ptr<saro_delay_dsp_fx_module> saro_delay_dsp_fx_module::create_for_layer_import(
    const media_synchronization* host_time) {
    return std::make_unique<saro_delay_dsp_fx_module>("delay", -6, 11, settings{}, host_time);
}

std::unique_ptr<saro_delay_dsp_fx_module> saro_delay_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<saro_delay_dsp_fx_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(100), r->int_at(116), r->float_at(96),
        r->float_at(104), r->float_at(108), r->float_at(112), r->float_at(120), r->float_at(124), r->float_at(128),
        r->float_at(132), r->float_at(136), r->word(140), host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool saro_delay_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, delay_left_.get_ms());
    dfxm::put_int(chunk, 100, note_left_.load());
    dfxm::put_float(chunk, 104, feedback_left_.get());
    dfxm::put_float(chunk, 108, panorama_left_.get());
    dfxm::put_float(chunk, 112, delay_right_.get_ms());
    dfxm::put_int(chunk, 116, note_right_.load());
    dfxm::put_float(chunk, 120, feedback_right_.get());
    dfxm::put_float(chunk, 124, panorama_right_.get());
    dfxm::put_float(chunk, 128, dry_.get());
    dfxm::put_float(chunk, 132, wet_.get());
    dfxm::put_float(chunk, 136, size_.get());
    dfxm::put_word(chunk, 140, mode_.load());
    return true;
}

void saro_delay_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!load_through_settings(*this, chunk, host_time_)) return;
    // Not under a chain's lock here: the memory is sized for the loaded settings at once.
    const frame_pair d = wanted_delays();
    if (memory_.reserve(std::max(d.left, d.right))) reset();
}

bool saro_delay_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<saro_delay_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    delay_left_.set(other->delay_left_.get_ms());
    delay_right_.set(other->delay_right_.get_ms());
    note_left_ = other->note_left_.load();
    note_right_ = other->note_right_.load();
    feedback_left_ = other->feedback_left_;
    feedback_right_ = other->feedback_right_;
    panorama_left_ = other->panorama_left_;
    panorama_right_ = other->panorama_right_;
    dry_ = other->dry_;
    wet_ = other->wet_;
    size_ = other->size_;
    mode_ = other->mode_.load();
    for (int i = 0; i < smoothed_count; ++i) {
        const uint64_t length = ramps_[i].get_length();
        ramps_[i] = other->ramps_[i];
        ramps_[i].set_length(length);
    }
    if (other->memory_.frames() > memory_.frames()) memory_.swap(other->memory_);
    take_preset_url(*other);
    reset();
    return true;
}

saro_delay_dsp_fx_module& saro_delay_dsp_fx_module::operator=(const saro_delay_dsp_fx_module& other) {
    if (this == &other) return *this;
    dsp_fx_module::operator=(other);
    delay_left_.set(other.delay_left_.get_ms());
    delay_right_.set(other.delay_right_.get_ms());
    note_left_ = other.note_left_.load();
    note_right_ = other.note_right_.load();
    feedback_left_ = other.feedback_left_;
    feedback_right_ = other.feedback_right_;
    panorama_left_ = other.panorama_left_;
    panorama_right_ = other.panorama_right_;
    dry_ = other.dry_;
    wet_ = other.wet_;
    size_ = other.size_;
    mode_ = other.mode_.load();
    for (int i = 0; i < smoothed_count; ++i) ramps_[i] = other.ramps_[i];
    const frame_pair d = wanted_delays();
    memory_.reserve(std::max(d.left, d.right));
    reset();
    return *this;
}

void saro_delay_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    delay_left_.set_sample_rate(rate);
    delay_right_.set_sample_rate(rate);
    for (value_ramp& r : ramps_) r.set_length(value_ramp::tenth_of(rate));
    const frame_pair d = wanted_delays();
    if (memory_.reserve(std::max(d.left, d.right))) position_left_ = position_right_ = 0;
}

void saro_delay_dsp_fx_module::reset() { memory_.clear(); }

saro_delay_dsp_fx_module::frame_pair saro_delay_dsp_fx_module::delays_at(double tempo) const noexcept {
    frame_pair d{delay_left_.get_frames(), delay_right_.get_frames()};
    if ((mode_.load() & mode_sync) != 0) {
        const double rate = get_sample_rate();
        d = {synced_frames(note_left_.load(), tempo, rate), synced_frames(note_right_.load(), tempo, rate)};
    }
    const double scale = 0.0625 * double(size_.get());
    // A line of 0 frames would read what it is about to write; one frame is the shortest.
    d.left = std::max<uint64_t>(uint64_t(double(d.left) * scale), 1);
    d.right = std::max<uint64_t>(uint64_t(double(d.right) * scale), 1);
    return d;
}

saro_delay_dsp_fx_module::frame_pair saro_delay_dsp_fx_module::wanted_delays() const noexcept {
    return delays_at(tempo_of(host_time_));
}

void saro_delay_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    if (memory_.install_grown()) position_left_ = position_right_ = 0;
    frame_pair d = wanted_delays();
    const uint64_t have = memory_.frames();
    if (d.left > have || d.right > have) {
        memory_.request(std::max(d.left, d.right));
        d = {std::min(d.left, have), std::min(d.right, have)};
    }
    running_ = d;
    const int32_t count = get_channel_info().get_channel_count();
    if (count == 2) run_stereo(channels[0], channels[1], frames, d);
    else if (count == 1) run_mono(channels[0], frames, d.left);
    else {
        // The glides move on as if the block had run.
        for (value_ramp& r : ramps_) r.next_block(frames);
    }
}

void saro_delay_dsp_fx_module::run_stereo(float* left, float* right, uint32_t n, frame_pair d) {
    value_ramp::segment s[smoothed_count];
    for (int i = 0; i < smoothed_count; ++i) s[i] = ramps_[i].next_block(n);
    // Line-to-output gains at the block's two ends: the pan law times half the wet level.
    auto gains = [](float pan, float wet) {
        const pan_pair p = line_pan(std::clamp(pan, -1.0f, 1.0f));
        return pan_pair{p.left * wet * 0.5f, p.right * wet * 0.5f};
    };
    const pan_pair l0 = gains(s[panorama_left].start, s[wet].start);
    const pan_pair l1 = gains(s[panorama_left].end, s[wet].end);
    const pan_pair r0 = gains(s[panorama_right].start, s[wet].start);
    const pan_pair r1 = gains(s[panorama_right].end, s[wet].end);
    const float inv = 1.0f / float(n);
    const float dll = (l1.left - l0.left) * inv, dlr = (l1.right - l0.right) * inv;
    const float drl = (r1.left - r0.left) * inv, drr = (r1.right - r0.right) * inv;
    const float ddry = s[dry].step(n);
    const float fbl0 = loop_gain(s[feedback_left].start), fbr0 = loop_gain(s[feedback_right].start);
    const float dfbl = (loop_gain(s[feedback_left].end) - fbl0) * inv;
    const float dfbr = (loop_gain(s[feedback_right].end) - fbr0) * inv;
    const float dry0 = s[dry].start;
    run_ring_pair(memory_.channel(0), d.left, position_left_, memory_.channel(1), d.right, position_right_, n,
                  [&](uint32_t i, float yl, float yr, float& wl, float& wr) {
                      const float f = float(i);
                      const float xl = left[i] - offset;
                      const float xr = right[i] - offset;
                      const float g = dry0 + f * ddry;
                      left[i] = g * xl + offset + (l0.left + f * dll) * yl + (r0.left + f * drl) * yr;
                      right[i] = g * xr + offset + (l0.right + f * dlr) * yl + (r0.right + f * drr) * yr;
                      wl = (fbl0 + f * dfbl) * yr + xl; // cross feedback
                      wr = (fbr0 + f * dfbr) * yl + xr;
                  });
}

void saro_delay_dsp_fx_module::run_mono(float* x, uint32_t n, uint64_t d) {
    value_ramp::segment s[smoothed_count];
    for (int i = 0; i < smoothed_count; ++i) s[i] = ramps_[i].next_block(n);
    const float dry0 = s[dry].start, ddry = s[dry].step(n);
    const float wet0 = s[wet].start, dwet = s[wet].step(n);
    const float fb0 = loop_gain(s[feedback_left].start);
    const float dfb = (loop_gain(s[feedback_left].end) - fb0) / float(n);
    run_ring(memory_.channel(0), d, position_left_, n, [&](uint32_t i, float y) {
        const float f = float(i);
        const float in = x[i] - offset;
        x[i] = (dry0 + f * ddry) * in + offset + (wet0 + f * dwet) * y;
        return (fb0 + f * dfb) * y + in;
    });
}

float saro_delay_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 8: return std::clamp((delay_left_.get_ms() - 1.0f) / 1499.0f, 0.0f, 1.0f);
    case 1:
    case 9: return feedback_left_.get() * 0.01f;
    case 2:
    case 10: return (panorama_left_.get() + 100.0f) * 0.005f;
    case 3:
    case 11: return dry_.get() * 0.01f;
    case 4: return std::clamp((delay_right_.get_ms() - 1.0f) / 1499.0f, 0.0f, 1.0f);
    case 5: return feedback_right_.get() * 0.01f;
    case 6: return (panorama_right_.get() + 100.0f) * 0.005f;
    case 7: return wet_.get() * 0.01f;
    case 12: return (size_.get() - 1.0f) / 15.0f;
    case 13: return tempo_control_of_index(note_left_.load());
    case 14: return tempo_control_of_index(note_right_.load());
    default: return -1.0f;
    }
}

void saro_delay_dsp_fx_module::set_parameter(int32_t index, float value) {
    const bool link = (mode_.load() & mode_link) != 0;
    switch (index) {
    case 0:
    case 8: delay_left_.set_normalized(value); break;
    case 1:
    case 9: set_feedback_left(value); break;
    case 2:
    case 10: set_panorama_left(value); break;
    case 3:
    case 11: set_dry_mix(value); break;
    case 4: delay_right_.set_normalized(value); break;
    case 5: set_feedback_right(value); break;
    case 6: set_panorama_right(value); break;
    case 7: set_wet_mix(value); break;
    case 12: size_.set(std::floor(values::clamp_control(value) * 15.0f + 0.5f) + 1.0f); break;
    case 13:
    case 14: {
        const int32_t note = tempo_index_of_control(value);
        if (index == 13 || link) note_left_ = note;
        if (index == 14 || link) note_right_ = note;
        break;
    }
    default: break;
    }
    set_changed();
}

const char* saro_delay_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* saro_delay_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading saro_delay_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 8: return parameter_reading::of_time(delay_left_.get_ms());
    case 1:
    case 9: return parameter_reading::of(feedback_left_.get(), 1, "%");
    case 2:
    case 10: return parameter_reading::of_pan(panorama_left_.get());
    case 3:
    case 11: return parameter_reading::of(dry_.get(), 1, "%");
    case 4: return parameter_reading::of_time(delay_right_.get_ms());
    case 5: return parameter_reading::of(feedback_right_.get(), 1, "%");
    case 6: return parameter_reading::of_pan(panorama_right_.get());
    case 7: return parameter_reading::of(wet_.get(), 1, "%");
    case 12: return parameter_reading::of(size_.get(), 0, "");
    case 13: return parameter_reading::of_note(note_left_.load());
    case 14: return parameter_reading::of_note(note_right_.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

void saro_delay_dsp_fx_module::set_feedback_left(float x) noexcept { set_glided(feedback_left_, feedback_left, x); }
void saro_delay_dsp_fx_module::set_feedback_right(float x) noexcept { set_glided(feedback_right_, feedback_right, x); }
void saro_delay_dsp_fx_module::set_dry_mix(float x) noexcept { set_glided(dry_, dry, x); }
void saro_delay_dsp_fx_module::set_wet_mix(float x) noexcept { set_glided(wet_, wet, x); }
void saro_delay_dsp_fx_module::set_panorama_left(float x) noexcept { set_glided(panorama_left_, panorama_left, x); }
void saro_delay_dsp_fx_module::set_panorama_right(float x) noexcept {
    set_glided(panorama_right_, panorama_right, x);
}

void saro_delay_dsp_fx_module::set_note_left(int32_t index) noexcept { note_left_ = clamp_tempo_index(index); }
void saro_delay_dsp_fx_module::set_note_right(int32_t index) noexcept { note_right_ = clamp_tempo_index(index); }

} // namespace dsp::sampler
