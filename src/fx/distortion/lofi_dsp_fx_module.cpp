#include "fx/distortion/lofi_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"output gain", "vinyl dust", "clicks", "noise",
                                   "low pass",    "hi pass",    "clicks volume", "model"};
constexpr const char* k_short_names[] = {"out gain", "dust", "clicks", "noise", "low pass", "hi pass", "clk vol.",
                                         "model"};

// Per character (model % 3): dust grains per second and how fast a click dies away per frame.
struct character {
    float dust_per_second;
    float click_decay;
};
constexpr std::array<character, 3> k_characters{{{150.0f, 0.55f}, {500.0f, 0.7f}, {1500.0f, 0.82f}}};

// Uniform noise of peak a has an RMS of a / sqrt(3).
constexpr float k_uniform_to_rms = 1.7320508f;

constexpr float k_open_low_pass = 20000.0f;

double rounded(float x, double span) noexcept { return std::floor(double(values::clamp_control(x)) * span + 0.5); }
} // namespace

lofi_dsp_fx_module::lofi_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                       const settings& s, quendel::filez::audio_pools* pools)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      model_(distortion::clamp_int(s.model, 0, model_count - 1)), mode_(s.mode), output_gain_(s.output_gain),
      output_linear_(output_gain_.get_gain()), dust_(s.dust), clicks_(distortion::clamp_value(s.clicks, 0.0f, 100.0f)),
      bit_depth_(distortion::clamp_value(s.bit_depth, 2.0f, 24.0f)), noise_(s.noise), low_pass_(s.low_pass),
      hi_pass_(s.hi_pass), low_pass_copy_(low_pass_.get()), hi_pass_copy_(hi_pass_.get()),
      clicks_volume_(s.clicks_volume), reserved_(std::isfinite(s.reserved) ? s.reserved : 0.0f), pools_(pools) {
    make_crackle();
}

std::unique_ptr<lofi_dsp_fx_module> lofi_dsp_fx_module::create_default() {
    return std::make_unique<lofi_dsp_fx_module>("vinylizer", 0, fx_open, settings{});
}

std::unique_ptr<lofi_dsp_fx_module> lofi_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                          quendel::filez::audio_pools* pools) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    settings s;
    s.model = r->int_at(96);
    s.mode = r->int_at(100);
    float* reals[] = {&s.output_gain, &s.clicks, &s.bit_depth, &s.dust,   &s.clicks_volume,
                      &s.noise,       &s.low_pass, &s.hi_pass, &s.reserved};
    for (uint32_t i = 0; i < 9; ++i) *reals[i] = r->float_at(104 + 4 * i);
    auto m = std::make_unique<lofi_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s, pools);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<lofi_dsp_fx_module> lofi_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                          const fx_load_context& context) {
    return create_from_chunk(chunk, context.engine);
}

lofi_dsp_fx_module::settings lofi_dsp_fx_module::get_settings() const noexcept {
    return {model_.load(),          mode_,           output_gain_.get_db(), clicks_.load(),  bit_depth_,
            dust_.get_db(),         clicks_volume_.get_db(), noise_.get_db(), low_pass_.get(), hi_pass_.get(),
            reserved_};
}

bool lofi_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    const settings s = get_settings();
    dfxm::put_int(chunk, 96, s.model);
    dfxm::put_int(chunk, 100, s.mode);
    const float reals[] = {s.output_gain, s.clicks,  s.bit_depth, s.dust,    s.clicks_volume,
                           s.noise,       s.low_pass, s.hi_pass,  s.reserved};
    for (uint32_t i = 0; i < 9; ++i) dfxm::put_float(chunk, 104 + 4 * i, reals[i]);
    return true;
}

bool lofi_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<lofi_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    model_ = other->model_.load();
    mode_ = other->mode_;
    output_gain_ = other->output_gain_;
    output_linear_ = other->output_linear_.load();
    dust_ = other->dust_;
    clicks_ = other->clicks_.load();
    bit_depth_ = other->bit_depth_;
    noise_ = other->noise_;
    low_pass_ = other->low_pass_;
    hi_pass_ = other->hi_pass_;
    low_pass_copy_ = other->low_pass_copy_.load();
    hi_pass_copy_ = other->hi_pass_copy_.load();
    clicks_volume_ = other->clicks_volume_;
    reserved_ = other->reserved_;
    filter_update_ = 1;
    take_preset_url(*other);
    reset();
    return true;
}

int32_t lofi_dsp_fx_module::rpm_of(int32_t model) noexcept {
    static constexpr int32_t rpm[] = {33, 45, 78};
    return rpm[distortion::clamp_int(model, 0, model_count - 1) / 3];
}

double lofi_dsp_fx_module::revolution_frames() const noexcept {
    return double(get_sample_rate()) * 60.0 / double(rpm_of(model_.load()));
}

void lofi_dsp_fx_module::make_crackle() noexcept {
    // Sorted positions, so one pass over the table per revolution finds the clicks in order.
    for (crackle_click& c : crackle_) {
        c.position = random_.unipolar();
        c.amplitude = random_.bipolar();
    }
    std::sort(crackle_.begin(), crackle_.end(),
              [](const crackle_click& a, const crackle_click& b) { return a.position < b.position; });
}

void lofi_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    filter_update_ = 1;
}

void lofi_dsp_fx_module::set_low_pass_normalized(float x) noexcept {
    low_pass_.set_normalized(x);
    low_pass_copy_ = low_pass_.get();
    filter_update_ = 1;
}

void lofi_dsp_fx_module::set_hi_pass_normalized(float x) noexcept {
    hi_pass_.set_normalized(x);
    hi_pass_copy_ = hi_pass_.get();
    filter_update_ = 1;
}

void lofi_dsp_fx_module::update_filters() noexcept {
    filter_update_ = 0;
    const float rate = get_sample_rate();
    const float low = low_pass_copy_.load();
    low_pass_open_ = low >= k_open_low_pass;
    for (channel_state& c : state_) {
        c.low_pass.set(low, rate);
        c.hi_pass.set(hi_pass_copy_.load(), rate);
    }
}

void lofi_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (filter_update_.load() != 0) update_filters();
    const auto used = std::size_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
    const float rate = get_sample_rate();
    const int32_t model = model_.load();
    const character look = k_characters[std::size_t(model % 3)];
    // The bottom of the dust and clicks volumes reads "off".
    const float dust = dust_.get_db() <= -60.0f ? 0.0f : dust_.get_gain();
    const float click_level = clicks_volume_.get_db() <= -60.0f ? 0.0f : clicks_volume_.get_gain();
    const auto active_clicks = std::size_t(std::floor(clicks_.load() * 0.01f * float(crackle_slots) + 0.5f));
    const float dust_chance = rate > 0.0f ? look.dust_per_second / rate : 0.0f;
    const double revolution = revolution_frames();
    const double step = revolution > 0.0 ? 1.0 / revolution : 0.0;
    const float noise = noise_.get_gain() * k_uniform_to_rms;
    const float out = output_linear_.load();
    const bool low_pass = !low_pass_open_;

    for (uint32_t i = 0; i < frames; ++i) {
        // The record: dust grains at random, the crackle at fixed places of each revolution.
        float record = 0.0f;
        if (dust > 0.0f && random_.unipolar() < dust_chance) record += random_.bipolar() * dust;
        const double before = revolution_position_;
        double after = before + step;
        if (after >= 1.0) after -= 1.0;
        for (std::size_t k = 0; k < active_clicks; ++k) {
            const double p = crackle_[k].position;
            const bool passed = after >= before ? (p >= before && p < after) : (p >= before || p < after);
            if (passed) click_sound_ += crackle_[k].amplitude * click_level;
        }
        revolution_position_ = after;
        record += click_sound_;
        click_sound_ *= look.click_decay;

        for (std::size_t c = 0; c < used; ++c) {
            channel_state& s = state_[c];
            float x = channels[c][i] + record + random_.bipolar() * noise;
            x = s.hi_pass.high(x);
            if (low_pass) x = s.low_pass.low(x);
            channels[c][i] = x * out;
        }
    }
    if (std::fabs(click_sound_) < 1e-15f) click_sound_ = 0.0f;
    for (std::size_t c = 0; c < used; ++c) {
        state_[c].hi_pass.flush();
        state_[c].low_pass.flush();
    }
}

void lofi_dsp_fx_module::reset() {
    for (channel_state& c : state_) {
        c.hi_pass.reset();
        c.low_pass.reset();
    }
    click_sound_ = 0.0f;
    revolution_position_ = 0.0;
}

float lofi_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return output_gain_.get_normalized();
    case 1: return dust_.get_normalized();
    case 2: return values::clamp_control(clicks_.load() * 0.01f);
    case 3: return noise_.get_normalized();
    case 4: return low_pass_.get_normalized();
    case 5: return hi_pass_.get_normalized();
    case 6: return clicks_volume_.get_normalized();
    case 7: return float(model_.load()) / 8.0f;
    default: return -1.0f;
    }
}

void lofi_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_output_gain_normalized(value); break;
    case 1: set_dust_normalized(value); break;
    case 2: set_clicks_normalized(value); break;
    case 3: set_noise_normalized(value); break;
    case 4: set_low_pass_normalized(value); break;
    case 5: set_hi_pass_normalized(value); break;
    case 6: set_clicks_volume_normalized(value); break;
    // The model menu writes its item / 8.
    case 7: model_ = int32_t(rounded(value, 8.0)); break;
    default: break;
    }
    set_changed();
}

void lofi_dsp_fx_module::set_output_gain_normalized(float x) noexcept {
    output_gain_.set_normalized(x);
    output_linear_ = output_gain_.get_gain();
}

void lofi_dsp_fx_module::set_clicks_normalized(float x) noexcept { clicks_ = float(rounded(x, 1000.0) * 0.1); }

const char* lofi_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* lofi_dsp_fx_module::get_parameter_short_name(int32_t index) const { return name_at(k_short_names, index); }

parameter_reading lofi_dsp_fx_module::read_parameter(int32_t index) const {
    // Each level's bottom, and no clicks, switch its source off.
    switch (index) {
    case 0: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 1: return parameter_reading::of_or_off(dust_.get_db(), 1, "dB", -60.0);
    case 2: return parameter_reading::of_or_off(clicks_.load(), 1, "%", 0.0);
    case 3: return parameter_reading::of_or_off(noise_.get_db(), 1, "dB", -120.0);
    case 4: return parameter_reading::of(low_pass_.get(), 0, "Hz");
    case 5: return parameter_reading::of(hi_pass_.get(), 0, "Hz");
    case 6: return parameter_reading::of_or_off(clicks_volume_.get_db(), 1, "dB", -60.0);
    case 7: return parameter_reading::of_choice(model_labels, model_.load(), get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
