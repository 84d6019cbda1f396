#include "fx/modulation/auto_filter_dsp_fx_module.h"

#include <algorithm>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/filters/svf_dsp_fx_module.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "resonance", "depth", "speed", "sync", "slope", "speed"};
constexpr const char* k_short_names[] = {"freq.", "res.", "depth", "speed", "sync", "slope", "note"};
constexpr int32_t k_last_slope = 2;
} // namespace

auto_filter_dsp_fx_module::auto_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     int32_t slope, int32_t sync_note, float frequency,
                                                     float resonance, float depth, float speed, uint32_t sync_flags)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), frequency_(frequency), slope_(slope),
      resonance_(resonance), depth_(depth), speed_(speed), sync_note_(sync_note), sync_flags_(sync_flags) {}

std::unique_ptr<auto_filter_dsp_fx_module> auto_filter_dsp_fx_module::create_default() {
    return std::make_unique<auto_filter_dsp_fx_module>("auto filter", 0, fx_open, 0, 0, 1000.0f, 0.0f, 0.0f, 0.0f, 0);
}

std::unique_ptr<auto_filter_dsp_fx_module> auto_filter_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<auto_filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                         r->int_at(116), r->float_at(96), r->float_at(104),
                                                         r->float_at(108), r->float_at(112), r->word(120));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool auto_filter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    dfxm::put_float(chunk, 104, resonance_.get());
    dfxm::put_float(chunk, 108, depth_.get());
    dfxm::put_float(chunk, 112, speed_.get());
    dfxm::put_int(chunk, 116, sync_note_.load());
    dfxm::put_word(chunk, 120, sync_flags_.load());
    return true;
}

bool auto_filter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<auto_filter_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    frequency_ = other->frequency_;
    slope_ = other->slope_.load();
    resonance_ = other->resonance_;
    depth_ = other->depth_;
    speed_ = other->speed_;
    sync_note_ = other->sync_note_.load();
    sync_flags_ = other->sync_flags_.load();
    take_preset_url(*other);
    reset();
    return true;
}

float auto_filter_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_.get_normalized();
    case 1: return resonance_.get_normalized();
    case 2: return depth_.get_normalized();
    case 3: return speed_.get_normalized();
    case 4: return (sync_flags_.load() & sync_tempo) != 0 ? 1.0f : 0.0f;
    // A slope or note from a chunk may lie outside its table; it reads as the nearest end.
    case 5: return float(std::clamp(slope_.load(), 0, k_last_slope)) / float(k_last_slope);
    case 6: return tempo_control_of_index(sync_note_.load());
    default: return -1.0f;
    }
}

void auto_filter_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    case 1: resonance_.set_normalized(value); break;
    case 2: depth_.set_normalized(value); break;
    case 3: speed_.set_normalized(value); break;
    case 4: sync_flags_.set_bits(sync_tempo, value == 1.0f); break;
    case 5: slope_ = int32_t(values::clamp_control(value) * float(k_last_slope) + 0.5f); break;
    case 6: sync_note_ = tempo_index_of_control(value); break;
    default: break;
    }
    set_changed();
}

const char* auto_filter_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* auto_filter_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading auto_filter_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(frequency_.get(), 0, "Hz");
    case 1: return parameter_reading::of(resonance_.get(), 1, "%");
    case 2: return parameter_reading::of(depth_.get(), 1, "%");
    case 3: return parameter_reading::of(speed_.get(), 2, "Hz");
    case 4: return parameter_reading::of_switch((sync_flags_.load() & sync_tempo) != 0);
    case 5:
        return parameter_reading::of_choice(svf_dsp_fx_module::x_filter_slope_labels,
                                            std::clamp(slope_.load(), 0, k_last_slope), get_parameter(index));
    case 6: return parameter_reading::of_note(sync_note_.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
