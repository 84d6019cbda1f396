#include "fx/surround/surround_panner_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"angle l",          "distance l",       "angle r",       "distance r",
                                   "center amount",    "lfe volume",       "output gain",   "front max volume",
                                   "front min volume", "center volume",    "rear max volume", "rear min volume",
                                   "attenuance"};
constexpr const char* k_short_names[] = {"angle L", "dist. L",  "angle R",  "dist. R",  "center",   "lfe vol.", "out gain",
                                         "fr. max",  "fr. min",  "ctr vol.", "rear max", "rear min", "atten."};
constexpr float k_meter_fall = 800.0f;
constexpr int32_t k_attenuance_before_1001 = 36;

enum zone { front, rear, side, none };
struct speaker {
    float angle;
    zone z;
};
constexpr speaker k_speakers[surround_panner_dsp_fx_module::speaker_count] = {
    {315.0f, front}, {45.0f, front}, {0.0f, front}, {0.0f, none},     {225.0f, rear},  {135.0f, rear},
    {270.0f, side},  {90.0f, side},  {180.0f, rear}, {337.5f, front}, {22.5f, front},
};

float unit(float v) noexcept { return values::clamp_control(v); }
// The nearest 0.1 step of v x range, halves upward.
float step_of(float v, float range) noexcept { return std::floor(unit(v) * range * 10.0f + 0.5f) / 10.0f; }
float clamped(float v, float lo, float hi) noexcept { return v >= lo ? (v <= hi ? v : hi) : lo; }

struct point {
    float x;
    float y;
};
point point_of(float angle, float distance) noexcept {
    const double theta = (360.0 - double(angle)) * std::numbers::pi / 180.0;
    return {float(std::sin(theta) * double(distance)), float(std::cos(theta) * double(distance))};
}

float peak_of(const float* x, uint32_t n) noexcept {
    float p = 0.0f;
    for (uint32_t i = 0; i < n; ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}
} // namespace

surround_panner_dsp_fx_module::surround_panner_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, const surround_panner_settings& s)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), angle_l_(s.angle_l), angle_r_(s.angle_r),
      distance_l_(s.distance_l), distance_r_(s.distance_r), mode_(s.mode), type_(s.type),
      center_amount_(s.center_amount), lfe_volume_(s.lfe_volume), output_gain_(s.output_gain),
      front_max_(s.front_max), front_min_(s.front_min), center_volume_(s.center_volume), rear_max_(s.rear_max),
      rear_min_(s.rear_min), reserved_(s.reserved),
      meters_{audio::level_meter(k_meter_fall), audio::level_meter(k_meter_fall), audio::level_meter(k_meter_fall),
              audio::level_meter(k_meter_fall), audio::level_meter(k_meter_fall), audio::level_meter(k_meter_fall),
              audio::level_meter(k_meter_fall), audio::level_meter(k_meter_fall), audio::level_meter(k_meter_fall)},
      attenuance_(s.attenuance),
      // Angles complete a change within one block: their ramps are one frame long.
      ramps_{value_ramp(angle_l_.get(), 1),
             value_ramp(angle_r_.get(), 1),
             value_ramp(distance_l_.get() * 0.01f),
             value_ramp(distance_r_.get() * 0.01f),
             value_ramp(center_amount_.get() * 0.01f),
             value_ramp(lfe_volume_.get_gain()),
             value_ramp(output_gain_.get_gain()),
             value_ramp(front_max_.get_gain()),
             value_ramp(front_min_.get_gain()),
             value_ramp(center_volume_.get_gain()),
             value_ramp(rear_max_.get_gain()),
             value_ramp(rear_min_.get_gain()),
             value_ramp(attenuance_.get() * 0.01f)} {
    reset();
}

surround_panner_settings surround_panner_dsp_fx_module::get_settings() const noexcept {
    return {mode_.load(),         type_.load(),           angle_l_.get(),       angle_r_.get(),
            distance_l_.get(),    distance_r_.get(),      center_amount_.get(), lfe_volume_.get_db(),
            output_gain_.get_db(), front_max_.get_db(),   front_min_.get_db(),  center_volume_.get_db(),
            rear_max_.get_db(),   rear_min_.get_db(),     reserved_,            attenuance_.get()};
}

std::unique_ptr<surround_panner_dsp_fx_module> surround_panner_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    if (peek_fx_chunk(chunk).type_id != type_id) return nullptr;
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    surround_panner_settings s;
    s.angle_l = r->float_at(96);
    s.angle_r = r->float_at(100);
    s.distance_l = r->float_at(104);
    s.distance_r = r->float_at(108);
    s.mode = r->int_at(112);
    s.type = r->int_at(116);
    s.center_amount = r->float_at(120);
    s.lfe_volume = r->float_at(124);
    s.output_gain = r->float_at(128);
    s.front_max = r->float_at(132);
    s.front_min = r->float_at(136);
    s.center_volume = r->float_at(140);
    s.rear_max = r->float_at(144);
    s.rear_min = r->float_at(148);
    s.reserved = r->int_at(152);
    s.attenuance = r->get_state_version() < 1001 ? float(k_attenuance_before_1001) : r->float_at(156);
    auto m = std::make_unique<surround_panner_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool surround_panner_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    const surround_panner_settings s = get_settings();
    const float floats[] = {s.angle_l, s.angle_r, s.distance_l, s.distance_r};
    for (uint32_t i = 0; i < 4; ++i) dfxm::put_float(chunk, 96 + 4 * i, floats[i]);
    dfxm::put_int(chunk, 112, s.mode);
    dfxm::put_int(chunk, 116, s.type);
    const float more[] = {s.center_amount, s.lfe_volume, s.output_gain, s.front_max, s.front_min,
                          s.center_volume, s.rear_max,   s.rear_min};
    for (uint32_t i = 0; i < 8; ++i) dfxm::put_float(chunk, 120 + 4 * i, more[i]);
    dfxm::put_int(chunk, 152, s.reserved);
    dfxm::put_float(chunk, 156, s.attenuance);
    return true;
}

surround_panner_dsp_fx_module& surround_panner_dsp_fx_module::operator=(const surround_panner_dsp_fx_module& other) {
    dsp_fx_module::operator=(other);
    angle_l_ = other.angle_l_;
    angle_r_ = other.angle_r_;
    distance_l_ = other.distance_l_;
    distance_r_ = other.distance_r_;
    mode_ = other.mode_;
    type_ = other.type_;
    center_amount_ = other.center_amount_;
    lfe_volume_ = other.lfe_volume_;
    output_gain_ = other.output_gain_;
    front_max_ = other.front_max_;
    front_min_ = other.front_min_;
    center_volume_ = other.center_volume_;
    rear_max_ = other.rear_max_;
    rear_min_ = other.rear_min_;
    reserved_ = other.reserved_;
    attenuance_ = other.attenuance_;
    ramps_ = other.ramps_;
    reset();
    return *this;
}

void surround_panner_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    const uint64_t frames = value_ramp::glide_length(rate);
    for (int32_t r = r_distance_l; r < ramp_count; ++r) ramps_[r].set_length(frames);
}

// ---- the setters ----

void surround_panner_dsp_fx_module::set_angle_l(float v) {
    angle_l_.set(step_of(v, 360.0f));
    ramps_[r_angle_l].set_target(angle_l_.get());
    couple_right_to_left();
}

void surround_panner_dsp_fx_module::set_angle_r(float v) {
    angle_r_.set(step_of(v, 360.0f));
    ramps_[r_angle_r].set_target(angle_r_.get());
    couple_left_to_right();
}

void surround_panner_dsp_fx_module::set_distance_l(float v) {
    distance_l_.set(step_of(v, 200.0f) - 100.0f);
    ramps_[r_distance_l].set_target(distance_l_.get() * 0.01f);
    couple_right_to_left();
}

void surround_panner_dsp_fx_module::set_distance_r(float v) {
    distance_r_.set(step_of(v, 200.0f) - 100.0f);
    ramps_[r_distance_r].set_target(distance_r_.get() * 0.01f);
    couple_left_to_right();
}

void surround_panner_dsp_fx_module::set_center_amount(float v) {
    center_amount_.set(step_of(v, 100.0f));
    ramps_[r_center_amount].set_target(center_amount_.get() * 0.01f);
}

void surround_panner_dsp_fx_module::set_attenuance(float v) {
    attenuance_.set(step_of(v, 100.0f));
    ramps_[r_attenuance].set_target(attenuance_.get() * 0.01f);
}

void surround_panner_dsp_fx_module::couple_right_to_left() { couple(true); }
void surround_panner_dsp_fx_module::couple_left_to_right() { couple(false); }

void surround_panner_dsp_fx_module::couple(bool left_changed) {
    const int32_t t = type_.load();
    if (mode_.load() != mode_stereo || t < link_x_mirror || t > link_sync) return;
    const float a = left_changed ? angle_l_.get() : angle_r_.get();
    const float d = left_changed ? distance_l_.get() : distance_r_.get();
    point p = point_of(a, d);
    if (t == link_x_mirror || t == link_xy_mirror) p.y = -p.y;
    if (t == link_y_mirror || t == link_xy_mirror) p.x = -p.x;
    const polar q = mirror_to_polar(p.x, p.y);
    auto& angle = left_changed ? angle_r_ : angle_l_;
    auto& distance = left_changed ? distance_r_ : distance_l_;
    angle.set(q.angle);
    distance.set(q.distance);
    ramps_[left_changed ? r_angle_r : r_angle_l].set_target(angle.get());
    ramps_[left_changed ? r_distance_r : r_distance_l].set_target(distance.get() * 0.01f);
}

surround_panner_dsp_fx_module::polar surround_panner_dsp_fx_module::mirror_to_polar(float x, float y) noexcept {
    const double r = std::sqrt(double(x) * x + double(y) * y);
    // The origin has no direction; never divide by its zero radius.
    if (!(r > 0.0)) return {180.0f, 0.0f};
    const double phi = std::acos(std::clamp(double(y) / r, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    double angle = x < 0.0f ? phi : 360.0 - phi;
    if (angle >= 360.0) angle -= 360.0;
    return {float(angle), float(std::min(r, 100.0))};
}

float surround_panner_dsp_fx_module::speaker_gain(float a, float d, float s, float g_max, float g_mid, float g_min,
                                                  float w) noexcept {
    const float k = (1.015f - std::sqrt(clamped(w, 0.0f, 1.0f))) * 6.0f;
    const point src = point_of(a, d);
    const point spk = point_of(s, 1.0f);
    const float dx = src.x - spk.x, dy = src.y - spk.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float u = clamped(dist * k, 0.0f, 2.0f);
    return u <= 1.0f ? g_max + u * (g_mid - g_max) : g_mid + (u - 1.0f) * (g_min - g_mid);
}

void surround_panner_dsp_fx_module::gains_of(float angle, float distance, const gain_values& v, bool stereo,
                                             gain_set& g) noexcept {
    const float side_max = (v.front_max + v.rear_max) * 0.5f;
    const float side_min = (v.front_min + v.rear_min) * 0.5f;
    for (int32_t p = 0; p < speaker_count; ++p) {
        const speaker& s = k_speakers[p];
        switch (s.z) {
        case front: g[p] = speaker_gain(angle, distance, s.angle, v.front_max, v.center, v.front_min, v.attenuance); break;
        case rear: g[p] = speaker_gain(angle, distance, s.angle, v.rear_max, v.center, v.rear_min, v.attenuance); break;
        case side: g[p] = speaker_gain(angle, distance, s.angle, side_max, v.center, side_min, v.attenuance); break;
        case none: g[p] = stereo ? 0.0f : v.lfe; break;
        }
        if (s.z != none) g[p] *= v.output;
        else g[p] *= stereo ? 1.0f : v.output;
    }
    const float q = v.amount;
    const float e = g[2] * (std::fabs(1.0f - q) + 1.0f - std::fabs(q)) * 0.5f;
    g[0] += e;
    g[1] += e;
    g[2] *= q;
}

value_ramp::segment surround_panner_dsp_fx_module::advance(ramp_index r, uint32_t n) noexcept {
    return ramps_[r].next_block(n);
}

void surround_panner_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    const audio_channel_info& info = get_channel_info();
    const int32_t count = info.get_channel_count();
    const int32_t metered = std::min(count, meter_count);
    const float rate = get_sample_rate();
    for (int32_t i = 0; i < metered; ++i) meters_[i].decay(float(frames) / rate * 1000.0f);
    const int32_t layout = info.get_layout_id();
    if (layout < 2 || frames == 0) return;
    auto channel_at = [&](int32_t position) {
        const int32_t c = audio_channel_info::channel_of_position(layout, position);
        return c < count ? c : -1;
    };
    const int32_t mode = mode_.load();
    const int32_t l = channel_at(audio_channel_info::pos_l), r = channel_at(audio_channel_info::pos_r);
    const int32_t c = channel_at(audio_channel_info::pos_c), lfe = channel_at(audio_channel_info::pos_lfe);
    if (mode == mode_stereo && (l < 0 || r < 0)) return;
    if (mode == mode_mono && c < 0) return;
    if (mode != mode_stereo && mode != mode_mono && mode != mode_surround) return;

    const value_ramp::segment out = advance(r_output, frames);
    value_ramp::segment lfe_gain{0.0f, 0.0f};
    if (mode != mode_stereo || lfe >= 0) lfe_gain = advance(r_lfe, frames);
    gain_values v0{}, v1{};
    auto take = [&](ramp_index i, float gain_values::*field) {
        const value_ramp::segment s = advance(i, frames);
        v0.*field = s.start;
        v1.*field = s.end;
    };
    v0.output = out.start;
    v1.output = out.end;
    v0.lfe = lfe_gain.start;
    v1.lfe = lfe_gain.end;
    take(r_center_amount, &gain_values::amount);
    take(r_front_max, &gain_values::front_max);
    take(r_center_volume, &gain_values::center);
    take(r_front_min, &gain_values::front_min);
    take(r_rear_max, &gain_values::rear_max);
    take(r_rear_min, &gain_values::rear_min);
    take(r_attenuance, &gain_values::attenuance);
    const value_ramp::segment al = advance(r_angle_l, frames), dl = advance(r_distance_l, frames);
    gain_set left0, left1, right0{}, right1{};
    const bool stereo = mode == mode_stereo;
    gains_of(al.start, dl.start, v0, stereo, left0);
    gains_of(al.end, dl.end, v1, stereo, left1);
    if (stereo) {
        const value_ramp::segment ar = advance(r_angle_r, frames), dr = advance(r_distance_r, frames);
        gains_of(ar.start, dr.start, v0, true, right0);
        gains_of(ar.end, dr.end, v1, true, right1);
    }

    // Pieces of the scratch's length; each gain ramps across the whole block.
    float peaks[meter_count] = {};
    const float inv = 1.0f / float(frames);
    for (uint32_t done = 0; done < frames; done += piece_frames) {
        const uint32_t n = std::min(piece_frames, frames - done);
        const float f0 = float(done) * inv, f1 = float(done + n) * inv;
        auto at = [f0, f1](float s, float e, float& a, float& b) {
            a = s + f0 * (e - s);
            b = s + f1 * (e - s);
        };
        float a, b;
        if (stereo) {
            float* s0 = scratch_[0].data();
            float* s1 = scratch_[1].data();
            std::copy_n(channels[l] + done, n, s0);
            std::copy_n(channels[r] + done, n, s1);
            if (lfe >= 0) {
                at(v0.lfe * out.start, v1.lfe * out.end, a, b);
                float* dst = channels[lfe] + done;
                for (uint32_t i = 0; i < n; ++i) dst[i] = s0[i] + s1[i];
                Audio::tools::scale_ramp(dst, n, a, b);
            }
            for (int32_t ch = 0; ch < count; ++ch) {
                const int32_t p = audio_channel_info::position_of_channel(layout, ch);
                if (p < 0 || p >= speaker_count || p == audio_channel_info::pos_lfe) continue;
                at(left0[p], left1[p], a, b);
                Audio::tools::copy_scaled_ramp(channels[ch] + done, s0, n, a, b);
                at(right0[p], right1[p], a, b);
                Audio::tools::add_scaled_ramp(channels[ch] + done, s1, n, a, b);
            }
            for (int32_t ch = 0; ch < metered; ++ch) peaks[ch] = std::max(peaks[ch], peak_of(channels[ch] + done, n));
            continue;
        }
        float* s0 = scratch_[0].data();
        if (mode == mode_mono) std::copy_n(channels[c] + done, n, s0);
        for (int32_t ch = 0; ch < count; ++ch) {
            const int32_t p = audio_channel_info::position_of_channel(layout, ch);
            if (p < 0 || p >= speaker_count) continue;
            at(left0[p], left1[p], a, b);
            if (mode == mode_mono) Audio::tools::copy_scaled_ramp(channels[ch] + done, s0, n, a, b);
            else Audio::tools::scale_ramp(channels[ch] + done, n, a, b);
            if (ch < metered) peaks[ch] = std::max(peaks[ch], peak_of(channels[ch] + done, n));
        }
    }
    // Only the first nine channels have meters; unweighted channels show 0 outside stereo mode.
    for (int32_t ch = 0; ch < metered; ++ch) meters_[ch].set_level(peaks[ch]);
}

// ---- parameters ----

float surround_panner_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return unit(angle_l_.get() / 360.0f);
    case 1: return unit((distance_l_.get() + 100.0f) * 0.005f);
    case 2: return unit(angle_r_.get() / 360.0f);
    case 3: return unit((distance_r_.get() + 100.0f) * 0.005f);
    case 4: return unit(center_amount_.get() * 0.01f);
    case 5: return lfe_volume_.get_normalized();
    case 6: return output_gain_.get_normalized();
    case 7: return front_max_.get_normalized();
    case 8: return front_min_.get_normalized();
    case 9: return center_volume_.get_normalized();
    case 10: return rear_max_.get_normalized();
    case 11: return rear_min_.get_normalized();
    case 12: return unit(attenuance_.get() * 0.01f);
    default: return -1.0f;
    }
}

void surround_panner_dsp_fx_module::set_parameter(int32_t index, float value) {
    auto volume = [&](values::volume_base& v, ramp_index r) {
        v.set_normalized(value);
        ramps_[r].set_target(v.get_gain());
    };
    switch (index) {
    case 0: set_angle_l(value); break;
    case 1: set_distance_l(value); break;
    case 2: set_angle_r(value); break;
    case 3: set_distance_r(value); break;
    case 4: set_center_amount(value); break;
    case 5: volume(lfe_volume_, r_lfe); break;
    case 6: volume(output_gain_, r_output); break;
    case 7: volume(front_max_, r_front_max); break;
    case 8: volume(front_min_, r_front_min); break;
    case 9: volume(center_volume_, r_center_volume); break;
    case 10: volume(rear_max_, r_rear_max); break;
    case 11: volume(rear_min_, r_rear_min); break;
    case 12: set_attenuance(value); break;
    default: break;
    }
    set_changed();
}

const char* surround_panner_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

const char* surround_panner_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading surround_panner_dsp_fx_module::read_parameter(int32_t index) const {
    // The angles in degrees without a unit, as the view's circle displays show them.
    switch (index) {
    case 0: return parameter_reading::of(angle_l_.get(), 1, "");
    case 1: return parameter_reading::of(distance_l_.get(), 1, "%");
    case 2: return parameter_reading::of(angle_r_.get(), 1, "");
    case 3: return parameter_reading::of(distance_r_.get(), 1, "%");
    case 4: return parameter_reading::of(center_amount_.get(), 1, "%");
    case 5: return parameter_reading::of(lfe_volume_.get_db(), 1, "dB");
    case 6: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 7: return parameter_reading::of(front_max_.get_db(), 1, "dB");
    case 8: return parameter_reading::of(front_min_.get_db(), 1, "dB");
    case 9: return parameter_reading::of(center_volume_.get_db(), 1, "dB");
    case 10: return parameter_reading::of(rear_max_.get_db(), 1, "dB");
    case 11: return parameter_reading::of(rear_min_.get_db(), 1, "dB");
    case 12: return parameter_reading::of(attenuance_.get(), 1, "%");
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
