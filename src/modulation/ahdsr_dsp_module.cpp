#include "modulation/ahdsr_dsp_module.h"

#include <type_traits>

#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {

constexpr uint32_t unah_tag = chunks::make_tag("unah");
constexpr uint32_t unah_version = 1000;

// Offsets within 'unah'.
enum unah_field : uint32_t {
    at_attack = 12,
    at_attack_curve = 16,
    at_hold_level = 20,
    at_hold = 24,
    at_decay = 28,
    at_decay_curve = 32,
    at_sustain_level = 36,
    at_sustain = 40,
    at_release = 44,
    at_release_curve = 48,
    at_envelope_flags = 52,
};

// The settings of a 'dsmd' whose fixed part the reader has checked to be whole. The values
// are taken at their offsets whatever the sub-chunk's tag says; the value classes clamp them.
ahdsr_settings read_unah(const module_chunk_reader& r) {
    const uint32_t at = ahdsr_dsp_module::unah_offset;
    ahdsr_settings s;
    s.attack.set(r.float_at(at + at_attack));
    s.attack_curve.set(r.float_at(at + at_attack_curve));
    s.hold_level.set(r.float_at(at + at_hold_level));
    s.hold.set(r.float_at(at + at_hold));
    s.decay.set(r.float_at(at + at_decay));
    s.decay_curve.set(r.float_at(at + at_decay_curve));
    s.sustain_level.set(r.float_at(at + at_sustain_level));
    s.sustain.set(r.float_at(at + at_sustain));
    s.release.set(r.float_at(at + at_release));
    s.release_curve.set(r.float_at(at + at_release_curve));
    s.envelope_flags = r.int_at(at + at_envelope_flags);
    return s;
}

} // namespace

ahdsr_settings ahdsr_settings::menu_defaults() {
    return from_record({0.0f, 0.0f, 100.0f, 200.0f, 400.0f, 0.0f, 20.0f, 0.0f, 100.0f, 0.0f}, 0);
}

ahdsr_settings ahdsr_settings::from_record(const std::array<float, 10>& r, int32_t flags) {
    ahdsr_settings s;
    s.attack.set(r[0]);
    s.attack_curve.set(r[1]);
    s.hold_level.set(r[2]);
    s.hold.set(r[3]);
    s.decay.set(r[4]);
    s.decay_curve.set(r[5]);
    s.sustain_level.set(r[6]);
    s.sustain.set(r[7]);
    s.release.set(r[8]);
    s.release_curve.set(r[9]);
    s.envelope_flags.store(flags);
    return s;
}

void ahdsr_settings::set_sample_rate(float rate) noexcept {
    for (values::time_frames_base* t : {&attack, &hold, &decay, &sustain, &release}) t->set_sample_rate(rate);
}

void ahdsr_settings::write_unah(uint8_t* chunk, uint32_t offset) const noexcept {
    chunks::store_tag(chunk + offset, unah_tag);
    dfxm::put_word(chunk, offset + 4, unah_size - 8);
    dfxm::put_word(chunk, offset + 8, unah_version);
    dfxm::put_float(chunk, offset + at_attack, attack.get_ms());
    dfxm::put_float(chunk, offset + at_attack_curve, attack_curve.get());
    dfxm::put_float(chunk, offset + at_hold_level, hold_level.get());
    dfxm::put_float(chunk, offset + at_hold, hold.get_ms());
    dfxm::put_float(chunk, offset + at_decay, decay.get_ms());
    dfxm::put_float(chunk, offset + at_decay_curve, decay_curve.get());
    dfxm::put_float(chunk, offset + at_sustain_level, sustain_level.get());
    dfxm::put_float(chunk, offset + at_sustain, sustain.get_ms());
    dfxm::put_float(chunk, offset + at_release, release.get_ms());
    dfxm::put_float(chunk, offset + at_release_curve, release_curve.get());
    dfxm::put_int(chunk, offset + at_envelope_flags, envelope_flags.load());
}

ahdsr_dsp_module::ahdsr_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                   const ahdsr_settings& settings, int32_t reserved, media_synchronization* clock)
    : dsp_module(display_name, module_id, flags, clock), settings_(settings), reserved_(reserved) {
    settings_.set_sample_rate(get_sample_rate());
}

std::unique_ptr<dsp_module> ahdsr_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, payload_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    auto m = std::make_unique<ahdsr_dsp_module>(r->get_name(), r->get_id(), r->get_flags(), read_unah(*r),
                                                r->int_at(reserved_offset), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> ahdsr_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void ahdsr_dsp_module::take_settings(dsp_module& other) {
    auto& o = static_cast<ahdsr_dsp_module&>(other);
    dsp_module::operator=(o);
    settings_ = o.settings_;
    settings_.set_sample_rate(get_sample_rate());
    reserved_ = o.reserved_;
}

void ahdsr_dsp_module::set_sample_rate(float rate) {
    dsp_module::set_sample_rate(rate);
    settings_.set_sample_rate(rate);
}

namespace {
// Parameters 1..10 by index: the value objects whose control value they are.
template <class Settings>
auto envelope_parameter(Settings& s, int32_t index) noexcept
    -> std::conditional_t<std::is_const_v<Settings>, const values::dsp_parameter*, values::dsp_parameter*> {
    switch (index) {
    case 1: return &s.attack;
    case 2: return &s.attack_curve;
    case 3: return &s.hold_level;
    case 4: return &s.hold;
    case 5: return &s.decay;
    case 6: return &s.decay_curve;
    case 7: return &s.sustain_level;
    case 8: return &s.sustain;
    case 9: return &s.release;
    case 10: return &s.release_curve;
    default: return nullptr;
    }
}
} // namespace

tagged_value ahdsr_dsp_module::get_parameter(int32_t index) const {
    if (index == 0) return tagged_value::of(has_flag(module_restart_per_note) ? 1.0 : 0.0);
    if (index == 11) return tagged_value::of(is_off() ? 1.0 : 0.0);
    const auto* p = envelope_parameter(settings_, index);
    return p ? tagged_value::of(p->get_normalized()) : tagged_value{};
}

void ahdsr_dsp_module::set_parameter(int32_t index, float value) {
    if (index == 0) return set_flag(module_restart_per_note, value == 1.0f);
    if (index == 11) return set_flag(module_off, value == 1.0f);
    if (auto* p = envelope_parameter(settings_, index)) p->set_normalized(value);
}

bool ahdsr_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
    if (!c) return false;
    settings_.write_unah(c, unah_offset);
    dfxm::put_int(c, reserved_offset, reserved_);
    return true;
}

} // namespace dsp::sampler
