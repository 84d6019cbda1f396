#include "fx/delay/echo_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/delay_rings.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"delay", "echos", "de pan", "hf damp", "dry wet mix", "sync", "delay", "type"};
constexpr const char* k_short_names[] = {"delay", "echos", "de pan", "hf damp", "mix", "sync", "note", "type"};
constexpr int32_t k_codes[] = {echo_dsp_fx_module::ramp_up, echo_dsp_fx_module::ramp_down,
                               echo_dsp_fx_module::constant};

float clamped_ms(float ms) noexcept { return std::isnan(ms) ? 1.0f : std::clamp(ms, 1.0f, 5000.0f); }
int32_t echos_of(float n) noexcept { return std::isnan(n) ? 1 : int32_t(std::clamp(std::round(n), 1.0f, 6.0f)); }

} // namespace

int32_t echo_dsp_fx_module::type_of(float code) noexcept {
    if (code == 0.0f) return ramp_up;
    if (code == 1.0f) return ramp_down;
    return constant;
}

echo_dsp_fx_module::echo_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                       int32_t note_index, uint32_t sync, float type, float delay_ms, float echos,
                                       float de_pan, float mix, float hf_damp, const media_synchronization* host_time)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      delay_(clamped_ms(delay_ms), default_sample_rate, 1, 5000), echos_(echos_of(echos)), de_pan_(de_pan),
      hf_damp_(hf_damp), mix_(mix), wet_(mix_.get() * 0.01f), sync_(sync), note_(clamp_tempo_index(note_index)),
      type_(type_of(type)), memory_(max_channels, 1), host_time_(host_time) {
    memory_.reserve(wanted_delay() * uint64_t(echos_.get()));
}

std::unique_ptr<echo_dsp_fx_module> echo_dsp_fx_module::create_default(const media_synchronization* host_time) {
    return std::make_unique<echo_dsp_fx_module>("echo", 0, 2, one_beat_tempo_index, sync_on, 0, 500, 3, 0, 30, 20000,
                                                host_time);
}

std::unique_ptr<echo_dsp_fx_module> echo_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                          const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<echo_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(120),
                                                  r->word(116), float(r->int_at(124)), r->float_at(96),
                                                  float(r->int_at(100)), r->float_at(104), r->float_at(112),
                                                  r->float_at(108), host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool echo_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, delay_.get_ms());
    dfxm::put_int(chunk, 100, echos_.get());
    dfxm::put_float(chunk, 104, de_pan_.get());
    dfxm::put_float(chunk, 108, hf_damp_.get());
    dfxm::put_float(chunk, 112, mix_.get());
    dfxm::put_word(chunk, 116, sync_.load());
    dfxm::put_int(chunk, 120, note_.load());
    dfxm::put_int(chunk, 124, type_.load());
    return true;
}

void echo_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!load_through_settings(*this, chunk, host_time_)) return;
    if (memory_.reserve(wanted_delay() * uint64_t(echos_.get()))) reset();
}

bool echo_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<echo_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    delay_.set(other->delay_.get_ms());
    echos_.set(other->echos_.get());
    de_pan_ = other->de_pan_;
    hf_damp_ = other->hf_damp_;
    mix_ = other->mix_;
    wet_ = other->wet_.load();
    sync_ = other->sync_.load();
    note_ = other->note_.load();
    type_ = other->type_.load();
    if (other->memory_.frames() > memory_.frames()) memory_.swap(other->memory_);
    take_preset_url(*other);
    recompute_ = 1;
    reset();
    return true;
}

void echo_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    delay_.set_sample_rate(rate);
    recompute_ = 1;
    if (memory_.reserve(wanted_delay() * uint64_t(echos_.get()))) reset();
}

void echo_dsp_fx_module::reset() {
    memory_.clear();
    write_ = 0;
    std::fill(damp_, damp_ + max_channels, damp_state{});
}

uint64_t echo_dsp_fx_module::wanted_delay() const noexcept {
    const uint64_t d = (sync_.load() & sync_on) != 0
                           ? synced_frames(note_.load(), tempo_of(host_time_), get_sample_rate())
                           : delay_.get_frames();
    return std::max<uint64_t>(d, 1);
}

float echo_dsp_fx_module::tap_gain(int32_t k) const noexcept {
    const int32_t n = echos_.get();
    switch (type_.load()) {
    case ramp_up: return float(k) / float(n);
    case ramp_down: return float(n - k + 1) / float(n);
    default: return 1.0f;
    }
}

void echo_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    if (memory_.install_grown()) {
        write_ = 0;
        recompute_ = 1;
    }
    const auto echos = uint64_t(echos_.get());
    uint64_t d = wanted_delay();
    if (d * echos > memory_.frames()) {
        memory_.request(d * echos);
        d = std::max<uint64_t>(memory_.frames() / echos, 1);
    }
    const uint64_t length = memory_.frames();
    if (recompute_.load() != 0 || d != running_) {
        recompute_ = 0;
        const auto c = cut_filter_dsp_fx_module::coefficients_of(
            cut_filter_dsp_fx_module::frequency_control(hf_damp_.get()), get_sample_rate(), false);
        damp_a_ = c.a;
        damp_b_ = c.b;
        running_ = d;
    }
    // Tap k's gain on its own side and on the other: odd taps lean left, even ones right.
    const float dp = de_pan_.get() * 0.01f;
    const auto count = uint32_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, max_channels));
    const bool stereo = get_channel_info().get_layout_id() == 1 && count == 2;
    float odd[max_echos], even[max_echos];
    for (int32_t k = 1; k <= int32_t(echos); ++k) {
        const float g = tap_gain(k);
        odd[k - 1] = k % 2 == 1 ? g : 0.0f;
        even[k - 1] = k % 2 == 0 ? g : 0.0f;
    }
    const float wet = wet_.load(), dry = 1.0f - wet;
    uint64_t end = write_;
    for (uint32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        float* line = memory_.channel(c);
        // Side weights: the left channel keeps odd taps whole and even ones at 1 - de pan.
        const float wo = stereo && c == 1 ? 1.0f - dp : 1.0f;
        const float we = stereo && c == 0 ? 1.0f - dp : 1.0f;
        float gain[max_echos];
        uint64_t read[max_echos];
        for (uint64_t k = 0; k < echos; ++k) {
            gain[k] = odd[k] * wo + even[k] * we;
            read[k] = behind(write_, (k + 1) * d, length);
        }
        uint64_t w = write_;
        damp_state& s = damp_[c];
        const float a = damp_a_, b = damp_b_;
        uint32_t i = 0;
        while (i < frames) {
            uint64_t span = std::min<uint64_t>(frames - i, length - w);
            for (uint64_t k = 0; k < echos; ++k) span = std::min(span, length - read[k]);
            for (uint64_t j = 0; j < span; ++j) {
                const float in = x[i + j];
                line[w + j] = in;
                float sum = 0.0f;
                for (uint64_t k = 0; k < echos; ++k) sum += gain[k] * line[read[k] + j];
                const float y = b * (sum + s.in) - a * s.out;
                s.in = sum;
                s.out = y;
                x[i + j] = dry * in + wet * y;
            }
            i += uint32_t(span);
            w += span;
            if (w >= length) w = 0;
            for (uint64_t k = 0; k < echos; ++k) {
                read[k] += span;
                if (read[k] >= length) read[k] = 0;
            }
        }
        s.out = (s.out + 1e-20f) - 1e-20f; // a silent input must not leave a subnormal state
        end = w;
    }
    write_ = count > 0 ? end : (write_ + frames) % length;
}

float echo_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return delay_.get_normalized();
    case 1: return float(echos_.get() - 1) * 0.2f;
    case 2: return de_pan_.get() * 0.01f;
    case 3: return (hf_damp_.get() - 1000.0f) / 19000.0f;
    case 4: return mix_.get() * 0.01f;
    case 5: return (sync_.load() & sync_on) != 0 ? 1.0f : 0.0f;
    case 6: return tempo_control_of_index(note_.load());
    case 7: {
        const int32_t t = type_.load();
        return t == ramp_up ? 0.0f : t == ramp_down ? 0.5f : 1.0f;
    }
    default: return -1.0f;
    }
}

void echo_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: delay_.set_normalized(value); break;
    case 1: set_echos_normalized(value); break;
    case 2: set_de_pan_normalized(value); break;
    case 3: set_hf_damp_normalized(value); break;
    case 4: set_dry_wet_mix_normalized(value); break;
    case 5: sync_ = value == 1.0f ? (sync_.load() | sync_on) : (sync_.load() & ~sync_on); break;
    case 6: note_ = tempo_index_of_control(value); break;
    case 7: type_ = k_codes[int32_t(values::clamp_control(value) * 2.0f + 0.5f)]; break;
    default: break;
    }
    recompute_ = 1;
    set_changed();
}

const char* echo_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* echo_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading echo_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of_time(delay_.get_ms());
    case 1: return parameter_reading::of(float(echos_.get()), 0, "");
    case 2: return parameter_reading::of(de_pan_.get(), 1, "%");
    case 3: return parameter_reading::of(hf_damp_.get(), 0, "Hz");
    case 4: return parameter_reading::of(mix_.get(), 1, "%");
    case 5: return parameter_reading::of_switch((sync_.load() & sync_on) != 0);
    case 6: return parameter_reading::of_note(note_.load());
    case 7: {
        const int32_t t = type_.load();
        return parameter_reading::of_choice(type_labels, t == ramp_up ? 0 : t == ramp_down ? 1 : 2, get_parameter(index));
    }
    default: return dsp_fx_module::read_parameter(index);
    }
}

void echo_dsp_fx_module::set_echos_normalized(float x) noexcept {
    echos_.set(int32_t(values::clamp_control(x) * 5.0f + 0.5f) + 1);
    recompute_ = 1;
}

void echo_dsp_fx_module::set_de_pan_normalized(float x) noexcept {
    de_pan_.set_normalized(x);
    recompute_ = 1;
}

void echo_dsp_fx_module::set_dry_wet_mix_normalized(float x) noexcept {
    mix_.set_normalized(x);
    wet_ = mix_.get() * 0.01f;
    recompute_ = 1;
}

void echo_dsp_fx_module::set_hf_damp_normalized(float x) noexcept {
    hf_damp_.set_normalized(x);
    recompute_ = 1;
}

} // namespace dsp::sampler
