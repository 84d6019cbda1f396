#include "voice/volume_ahdsr.h"

#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {

// Offsets of the whole chunk, header included.
enum : uint32_t {
    at_version = 8,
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
    at_options = 52,
};

} // namespace

volume_ahdsr::~volume_ahdsr() = default;

void volume_ahdsr::copy(const volume_ahdsr& other) {
    if (this == &other) return;
    attack_time.set(other.attack_time.get_ms());
    attack_curve.set(other.attack_curve.get());
    hold_level.set(other.hold_level.get());
    hold_time.set(other.hold_time.get_ms());
    decay_time.set(other.decay_time.get_ms());
    decay_curve.set(other.decay_curve.get());
    sustain_level.set(other.sustain_level.get());
    sustain_time.set(other.sustain_time.get_ms());
    release_time.set(other.release_time.get_ms());
    release_curve.set(other.release_curve.get());
    options = other.options;
    name_ = other.name_;
}

void volume_ahdsr::set_sample_rate(float rate) noexcept {
    for (values::time_frames_base* t : {&attack_time, &hold_time, &decay_time, &sustain_time, &release_time})
        t->set_sample_rate(rate);
}

uint32_t volume_ahdsr::get_chunk_size() const {
    return fixed_size + uint32_t(chunks::string_chunk::framed_size(name_));
}

bool volume_ahdsr::save_chunk(void* buffer, uint32_t capacity) const {
    if (!begin_chunk(buffer, capacity, chunk_tag, get_chunk_size())) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    dfxm::put_word(c, at_version, chunk_version);
    dfxm::put_float(c, at_attack, attack_time.get_ms());
    dfxm::put_float(c, at_attack_curve, attack_curve.get());
    dfxm::put_float(c, at_hold_level, hold_level.get_db());
    dfxm::put_float(c, at_hold, hold_time.get_ms());
    dfxm::put_float(c, at_decay, decay_time.get_ms());
    dfxm::put_float(c, at_decay_curve, decay_curve.get());
    dfxm::put_float(c, at_sustain_level, sustain_level.get_db());
    dfxm::put_float(c, at_sustain, sustain_time.get_ms());
    dfxm::put_float(c, at_release, release_time.get_ms());
    dfxm::put_float(c, at_release_curve, release_curve.get());
    dfxm::put_int(c, at_options, options);
    put_string_chunk(c, fixed_size, 0, name_);
    return true;
}

void volume_ahdsr::load_chunk(const chunks::chunk& chunk) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != chunk_tag || !view.holds(fixed_size)) return;
    // The value objects hold times, curves and levels to their ranges; frames follow at our rate.
    attack_time.set(view.float_at(at_attack));
    attack_curve.set(view.float_at(at_attack_curve));
    hold_level.set(view.float_at(at_hold_level));
    hold_time.set(view.float_at(at_hold));
    decay_time.set(view.float_at(at_decay));
    decay_curve.set(view.float_at(at_decay_curve));
    sustain_level.set(view.float_at(at_sustain_level));
    sustain_time.set(view.float_at(at_sustain));
    release_time.set(view.float_at(at_release));
    release_curve.set(view.float_at(at_release_curve));
    options = view.int_at(at_options);
    if (view.word(at_version) < first_named_version) return;
    for_each_sub_chunk(chunk, fixed_size, [&](const chunks::chunk& sub) {
        if (auto text = string_chunk_text(sub, 0)) set_name(*text);
    });
}

} // namespace dsp::sampler
