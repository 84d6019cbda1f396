#include "fx/filters/filter2_dsp_fx_module.h"

#include <cstring>
#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "resonance", "slope"};
constexpr const char* k_short_names[] = {"freq.", "res.", "slope"};
constexpr uint32_t url_length_offset = 108;
// Versions up to this one keep the preset URL in the 'strn' alone.
constexpr int32_t last_version_without_inline_url = 1009;
} // namespace

filter2_dsp_fx_module::filter2_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             int32_t slope, const std::string& preset_url, float frequency,
                                             float resonance)
    : svf_dsp_fx_module(instance_name, id, flags, preset_url, slope, frequency, resonance, {41, 42}) {
    reset();
}

filter2_dsp_fx_module& filter2_dsp_fx_module::operator=(const filter2_dsp_fx_module& other) {
    svf_dsp_fx_module::operator=(other);
    reset();
    return *this;
}

bool filter2_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<filter2_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_svf_settings(*other);
    reset();
    return true;
}

std::unique_ptr<filter2_dsp_fx_module> filter2_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> head;
    if (fx_chunk_reader::read(chunk, record_size, state_version, head) != fx_chunk_reader::result::ok)
        return nullptr;
    // The 'strn' follows the inline URL, whose length is stored whatever the version.
    const uint64_t n = head->word(url_length_offset);
    std::optional<fx_chunk_reader> r;
    fx_chunk_reader::read(chunk, record_size, state_version, r, dfxm_tag, record_size + n);
    std::string url;
    if (r->get_state_version() > last_version_without_inline_url) {
        if (record_size + n > r->get_chunk_size()) return nullptr;
        url = r->text_at(record_size, n);
    }
    auto m = std::make_unique<filter2_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100), url,
                                                     r->float_at(96), r->float_at(104));
    if (!r->get_preset_url().empty()) m->set_preset_url(r->get_preset_url());
    return m;
}

uint32_t filter2_dsp_fx_module::get_chunk_size() const {
    return fx_chunk_size(record_size + uint32_t(get_preset_url().size()));
}

bool filter2_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    const std::string& url = get_preset_url();
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size + uint32_t(url.size()), state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    dfxm::put_float(chunk, 104, resonance_.get());
    dfxm::put_word(chunk, url_length_offset, uint32_t(url.size()));
    std::memcpy(chunk + record_size, url.data(), url.size());
    return true;
}

void filter2_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    const block_curve f = frequency_curve(frames, ctx);
    const block_curve q = damping_curve(frames, ctx);
    const int32_t slope = slope_.load();
    const int32_t mode = slope < 0 ? 0 : oversampled_svf::mode_of_type(slope);
    const int32_t stages = slope < 0 ? 1 : std::min(oversampled_svf::stages_of_type(slope), max_stages);
    const oversampled_svf::constant_weights w{oversampled_svf::weights_of_mode(mode)};
    filter_channels(channels, frames, f, q, w, stages);
}

int32_t filter2_dsp_fx_module::slope_at_position(int32_t position) noexcept {
    return position <= 8 ? position : position + 3;
}

int32_t filter2_dsp_fx_module::position_of_slope(int32_t slope) noexcept {
    if (slope >= 0 && slope <= 8) return slope;
    if (slope >= 12 && slope <= 17) return slope - 3;
    return 0;
}

float filter2_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case -1: return is_bypassed() ? 1.0f : 0.0f;
    case 0: return frequency_parameter();
    case 1: return resonance_parameter();
    case 2: return float(position_of_slope(slope_.load())) / float(slope_positions - 1);
    default: return -1.0f;
    }
}

void filter2_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case -1: set_bypass_value(value); break;
    case 0: set_frequency_normalized(value); break;
    case 1: set_resonance_normalized(value); break;
    case 2:
        store_slope(slope_at_position(int32_t(values::clamp_control(value) * float(slope_positions - 1) + 0.5f)));
        break;
    default: break;
    }
    set_changed();
}

const char* filter2_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

parameter_reading filter2_dsp_fx_module::read_parameter(int32_t index) const {
    if (index == 2) return parameter_reading::of_choice(type_labels, position_of_slope(slope_.load()), get_parameter(index));
    return index == 0 || index == 1 ? read_svf_parameter(index) : dsp_fx_module::read_parameter(index);
}

const char* filter2_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

} // namespace dsp::sampler
