#include "fx/delay/delay_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/delay_rings.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {
    "delay left",
    "feedback left",
    "panorama left",
    "dry wet mix left",
    "delay right",
    "feedback right",
    "panorama right",
    "dry wet mix right",
    "delay",
    "feedback",
    "panorama",
    "dry wet mix",
    "reserved",
    "reserved",
    "delay center",
    "feedback center",
    "dry wet mix center",
    "delay lfe",
    "feedback lfe",
    "dry wet mix lfe",
    "delay rear left",
    "feedback rear left",
    "dry wet mix rear left",
    "delay rear right",
    "feedback rear right",
    "dry wet mix rear right",
    "delay middle left",
    "feedback middle left",
    "dry wet mix middle left",
    "delay middle right",
    "feedback middle right",
    "dry wet mix middle right",
    "delay rear middle",
    "feedback rear middle",
    "dry wet mix rear middle",
    "delay left center",
    "feedback left center",
    "dry wet mix left center",
    "delay right center",
    "feedback right center",
    "dry wet mix right center",
    "sync",
    "delay left",
    "delay right",
    "delay center",
    "delay lfe",
    "delay rear left",
    "delay rear right",
    "delay middle left",
    "delay middle right",
    "delay rear middle",
    "delay left center",
    "delay right center"};

// The reals index of a slot's time, feedback, panorama (slots 0 and 1 only) and mix.
constexpr std::size_t real_of_time(int32_t s) { return s < 2 ? std::size_t(4 * s) : std::size_t(8 + 3 * (s - 2)); }
constexpr std::size_t real_of_feedback(int32_t s) { return real_of_time(s) + 1; }
constexpr std::size_t real_of_mix(int32_t s) { return s < 2 ? real_of_time(s) + 3 : real_of_time(s) + 2; }
constexpr std::size_t integer_of_note(int32_t s) { return s < 2 ? std::size_t(s) : std::size_t(s + 1); }

// At most eight characters each, as a host's parameter list shows them.
constexpr const char* k_short_names[] = {
    "delay L", "fdbk L",  "pan L",    "mix L",   "delay R", "fdbk R",  "pan R",   "mix R",   "delay",   "feedback",
    "pan",     "mix",     "reserved", "reserved", "delay C", "fdbk C",  "mix C",   "dly LFE", "fb LFE",  "mix LFE",
    "delay RL", "fdbk RL", "mix RL",  "delay RR", "fdbk RR", "mix RR",  "delay ML", "fdbk ML", "mix ML",  "delay MR",
    "fdbk MR", "mix MR",  "delay RM", "fdbk RM", "mix RM",  "dly LC",  "fdbk LC", "mix LC",  "dly RC",  "fdbk RC",
    "mix RC",  "sync",    "note L",   "note R",  "note C",  "note LFE", "note RL", "note RR", "note ML", "note MR",
    "note RM", "note LC", "note RC"};
static_assert(std::size(k_short_names) == std::size(k_names));

// Parameters 14..40: three per slot from slot 2 on.
constexpr int32_t slot_parameter(int32_t index) { return (index - 14) / 3 + 2; }

// Adding and taking away a tiny offset sends values far below hearing to exactly 0, so a
// decaying line never fills with subnormal numbers; louder values pass unchanged.
inline float flushed(float x) noexcept { return (x + 1e-20f) - 1e-20f; }

constexpr int32_t start_integers(bool surround, int32_t i) {
    return i == 0 ? 18 : i == 1 ? (surround ? 18 : 15) : i == 2 ? int32_t(delay_dsp_fx_module::option_sync) : 18;
}

} // namespace

delay_dsp_fx_module::slot::slot(float ms, float fb, float m, int32_t n) noexcept
    : time(std::isnan(ms) ? 1.0f : std::clamp(ms, 1.0f, 1500.0f), default_sample_rate, 1, 1500), feedback(fb), mix(m),
      note(clamp_tempo_index(n)) {}

delay_dsp_fx_module::delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                         std::span<const int32_t, integer_count> integers,
                                         std::span<const float, real_count> reals,
                                         const media_synchronization* host_time)
    : delay_dsp_fx_module(type_id, record_size, first_destination, instance_name, id, flags, integers, reals,
                          host_time) {}

#define OBERLUNE_DELAY_SLOT(s)                                                                                         \
    slot(reals[real_of_time(s)], reals[real_of_feedback(s)], reals[real_of_mix(s)], integers[integer_of_note(s)])

delay_dsp_fx_module::delay_dsp_fx_module(int32_t type, uint32_t record, int32_t destination,
                                         const std::string& instance_name, int32_t id, uint32_t flags,
                                         std::span<const int32_t, integer_count> integers,
                                         std::span<const float, real_count> reals,
                                         const media_synchronization* host_time)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), type_id_(type), record_size_(record),
      first_destination_(destination), options_(uint32_t(integers[2])),
      slots_{OBERLUNE_DELAY_SLOT(0), OBERLUNE_DELAY_SLOT(1), OBERLUNE_DELAY_SLOT(2), OBERLUNE_DELAY_SLOT(3),
             OBERLUNE_DELAY_SLOT(4), OBERLUNE_DELAY_SLOT(5), OBERLUNE_DELAY_SLOT(6), OBERLUNE_DELAY_SLOT(7),
             OBERLUNE_DELAY_SLOT(8), OBERLUNE_DELAY_SLOT(9), OBERLUNE_DELAY_SLOT(10)},
      panoramas_{values::straight_float<-100, 100, 10>(reals[2]), values::straight_float<-100, 100, 10>(reals[6])},
      memory_(slot_count, 1), host_time_(host_time) {
    memory_.reserve(longest_wanted());
}

#undef OBERLUNE_DELAY_SLOT

std::unique_ptr<delay_dsp_fx_module> delay_dsp_fx_module::create_default(bool surround,
                                                                         const media_synchronization* host_time) {
    std::array<int32_t, integer_count> ints{};
    for (int32_t i = 0; i < integer_count; ++i) ints[std::size_t(i)] = start_integers(surround, i);
    std::array<float, real_count> reals{250, 55, -100, 30, surround ? 250.0f : 500.0f, 55, 100, 30};
    for (std::size_t i = 8; i < reals.size(); i += 3) {
        reals[i] = 250;
        reals[i + 1] = 55;
        reals[i + 2] = 30;
    }
    return std::make_unique<delay_dsp_fx_module>("delay", 0, 2, ints, reals, host_time);
}

// ---- chunk ----------------------------------------------------------------------------------
// 96 option word; 100 + 4 s the note index of slot s (s = 0..10); 144 + 12 s the time (ms),
// feedback and mix of slot s; 276 and 280 the panoramas of slots 0 and 1 (all floats but the
// option word and the notes). The filter delay adds 284 low cut and 288 hi cut.

void delay_dsp_fx_module::put_delay_fields(uint8_t* chunk) const noexcept {
    dfxm::put_word(chunk, 96, options_.load());
    for (int32_t s = 0; s < slot_count; ++s) {
        const slot& v = slots_[std::size_t(s)];
        dfxm::put_int(chunk, uint32_t(100 + 4 * s), v.note.load());
        dfxm::put_float(chunk, uint32_t(144 + 12 * s), v.time.get_ms());
        dfxm::put_float(chunk, uint32_t(148 + 12 * s), v.feedback.get());
        dfxm::put_float(chunk, uint32_t(152 + 12 * s), v.mix.get());
    }
    dfxm::put_float(chunk, 276, panoramas_[0].get());
    dfxm::put_float(chunk, 280, panoramas_[1].get());
}

delay_dsp_fx_module::stored_values delay_dsp_fx_module::read_delay_fields(const fx_chunk_reader& r) {
    stored_values v{};
    v.integers[2] = r.int_at(96);
    for (int32_t s = 0; s < slot_count; ++s) {
        v.integers[integer_of_note(s)] = r.int_at(uint32_t(100 + 4 * s));
        v.reals[real_of_time(s)] = r.float_at(uint32_t(144 + 12 * s));
        v.reals[real_of_feedback(s)] = r.float_at(uint32_t(148 + 12 * s));
        v.reals[real_of_mix(s)] = r.float_at(uint32_t(152 + 12 * s));
    }
    v.reals[2] = r.float_at(276);
    v.reals[6] = r.float_at(280);
    return v;
}

std::unique_ptr<delay_dsp_fx_module> delay_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                            const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const stored_values v = read_delay_fields(*r);
    auto m = std::make_unique<delay_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), v.integers, v.reals,
                                                   host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool delay_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size_, state_version);
    if (!chunk) return false;
    put_delay_fields(chunk);
    return true;
}

void delay_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!load_through_settings(*this, chunk, host_time_)) return;
    memory_.reserve(longest_wanted());
}

bool delay_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<delay_dsp_fx_module*>(&source);
    if (other == nullptr || other->type_id_ != type_id_) return false;
    return take_delay_settings(*other);
}

bool delay_dsp_fx_module::take_delay_settings(delay_dsp_fx_module& other) noexcept {
    options_ = other.options_.load();
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        slots_[s].time.set(other.slots_[s].time.get_ms());
        slots_[s].feedback = other.slots_[s].feedback;
        slots_[s].mix = other.slots_[s].mix;
        slots_[s].note = other.slots_[s].note.load();
    }
    panoramas_ = other.panoramas_;
    if (other.memory_.frames() > memory_.frames()) memory_.swap(other.memory_);
    take_preset_url(other);
    recompute_ = 1;
    reset();
    return true;
}

// ---- processing ------------------------------------------------------------------------------

void delay_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    for (slot& s : slots_) s.time.set_sample_rate(rate);
    recompute_ = 1;
    if (memory_.reserve(longest_wanted())) reset();
}

void delay_dsp_fx_module::reset() {
    memory_.clear();
    positions_.fill(0);
    running_.fill(0); // the taps jump to their delays in the next block
    band_.fill(band_state{});
}

int32_t delay_dsp_fx_module::slot_of_channel(int32_t layout_id, int32_t channel) noexcept {
    if (layout_id == 0) return channel == 0 ? 0 : -1;
    if (layout_id == 1) return channel >= 0 && channel < 2 ? channel : -1;
    const int32_t s = audio_channel_info::position_of_channel(layout_id, channel);
    return s >= 0 && s < slot_count ? s : -1;
}

uint64_t delay_dsp_fx_module::delay_at(int32_t s, double tempo) const noexcept {
    const slot& v = slots_[std::size_t(s)];
    const uint64_t d = (options_.load() & option_sync) != 0 ? synced_frames(v.note.load(), tempo, get_sample_rate())
                                                            : v.time.get_frames();
    return std::max<uint64_t>(d, 1);
}

uint64_t delay_dsp_fx_module::wanted_delay(int32_t s) const noexcept { return delay_at(s, tempo_of(host_time_)); }

uint64_t delay_dsp_fx_module::longest_wanted() const noexcept {
    const double tempo = tempo_of(host_time_);
    uint64_t d = 1;
    for (int32_t s = 0; s < slot_count; ++s) d = std::max(d, delay_at(s, tempo));
    return d;
}

void delay_dsp_fx_module::modulate(block_values (&v)[2], float (&pan)[2], uint32_t frames, render_buffers& ctx) {
    for (int32_t i = 0; i < 8; ++i) {
        dsp::modifier::value_modifier_list& list = modifiers_[i];
        if (list.empty()) continue;
        float control = get_parameter(i);
        float* curve = ctx[render_buffers::effect_curves].get(0);
        // The block runs with the value the modulation gives at its start.
        if (dsp::modifier::modulate_adding(list, curve, control, frames, ctx)) control = curve[0];
        control = values::clamp_control(control);
        block_values& b = v[i / 4];
        switch (i % 4) {
        case 0: {
            const float ms = 1.0f + control * 1499.0f;
            b.delay = std::max<uint64_t>(values::time_frames_base::frames_of(ms, get_sample_rate()), 1);
            break;
        }
        case 1: b.feedback = loop_gain(control); break;
        case 2: pan[i / 4] = control * 2.0f - 1.0f; break;
        default: b.mix = control; break;
        }
    }
}

void delay_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    const auto count = uint32_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, slot_count));
    // Grown memory keeps what the lines hold.
    memory_.install_grown(positions_.data(), count);
    recompute_ = 0;
    if (has_band_filter()) update_band(get_sample_rate());

    const int32_t layout = get_channel_info().get_layout_id();
    const double tempo = tempo_of(host_time_);
    block_values values[slot_count];
    for (int32_t s = 0; s < slot_count; ++s) {
        const slot& v = slots_[std::size_t(s)];
        values[s] = {delay_at(s, tempo), loop_gain(v.feedback.get() * 0.01f), v.mix.get() * 0.01f};
    }
    float pan[2] = {panoramas_[0].get() * 0.01f, panoramas_[1].get() * 0.01f};
    if (layout == 0 || layout == 1) {
        block_values pair[2] = {values[0], values[1]};
        modulate(pair, pan, frames, ctx);
        values[0] = pair[0];
        values[1] = pair[1];
    }

    // Every line runs at the memory's length and its tap moves to a new delay with a short
    // crossfade, so the echoes it holds play on. Memory too short for a delay is asked for and
    // the delay held at what there is until it comes.
    uint64_t need = 0;
    int32_t slot_of[slot_count];
    for (uint32_t c = 0; c < count; ++c) {
        slot_of[c] = slot_of_channel(layout, int32_t(c));
        if (slot_of[c] >= 0) need = std::max(need, values[slot_of[c]].delay);
    }
    memory_.request(need);
    const uint64_t have = memory_.frames();
    const uint32_t fade = tap_fade_frames(get_sample_rate());
    for (uint32_t c = 0; c < count; ++c) {
        if (slot_of[c] < 0) {
            running_[c] = 0;
            continue;
        }
        const uint64_t d = std::min(values[slot_of[c]].delay, have);
        if (running_[c] == 0) taps_[c].jump(d);
        else taps_[c].retarget(d, fade);
        running_[c] = d;
    }

    const bool band_on = has_band_filter();
    if (layout == 1 && count == 2) {
        if (band_on) run_stereo<true>(channels[0], channels[1], frames, values[0], values[1], pan[0], pan[1]);
        else run_stereo<false>(channels[0], channels[1], frames, values[0], values[1], pan[0], pan[1]);
        return;
    }
    for (uint32_t c = 0; c < count; ++c) {
        if (slot_of[c] < 0) continue;
        if (band_on) run_channel<true>(c, channels[c], frames, values[slot_of[c]]);
        else run_channel<false>(c, channels[c], frames, values[slot_of[c]]);
    }
}

template <bool Band>
void delay_dsp_fx_module::run_channel(uint32_t c, float* x, uint32_t n, const block_values& v) {
    const float fb = v.feedback, m = v.mix, dry = 1.0f - v.mix;
    run_line(memory_.channel(c), memory_.frames(), positions_[c], taps_[c], n, [&](uint32_t i, float y) {
        const float in = x[i];
        x[i] = dry * in + m * y;
        const float w = in + fb * y;
        return flushed(Band ? band(c, w) : w);
    });
    if constexpr (Band) {
        band_state& s = band_[c];
        s.low_out = flushed(s.low_out);
        s.hi_out = flushed(s.hi_out);
    }
}

template <bool Band>
void delay_dsp_fx_module::run_stereo(float* l, float* r, uint32_t n, const block_values& a, const block_values& b,
                                     float pan_a, float pan_b) {
    const pan_pair pa = line_pan(std::clamp(pan_a, -1.0f, 1.0f));
    const pan_pair pb = line_pan(std::clamp(pan_b, -1.0f, 1.0f));
    const float all = a.mix * pa.left, alr = a.mix * pa.right, brl = b.mix * pb.left, brr = b.mix * pb.right;
    const float dry_l = 1.0f - a.mix, dry_r = 1.0f - b.mix, fa = a.feedback, fb = b.feedback;
    run_line_pair(memory_.channel(0), positions_[0], taps_[0], memory_.channel(1), positions_[1], taps_[1],
                  memory_.frames(), n, [&](uint32_t i, float ya, float yb, float& wa, float& wb) {
                      const float xl = l[i], xr = r[i];
                      l[i] = dry_l * xl + all * ya + brl * yb;
                      r[i] = dry_r * xr + alr * ya + brr * yb;
                      const float va = xl + fa * ya, vb = xr + fb * yb;
                      wa = flushed(Band ? band(0, va) : va);
                      wb = flushed(Band ? band(1, vb) : vb);
                  });
    if constexpr (Band) {
        for (band_state& s : band_) {
            s.low_out = flushed(s.low_out);
            s.hi_out = flushed(s.hi_out);
        }
    }
}

// ---- parameters ------------------------------------------------------------------------------

float delay_dsp_fx_module::get_parameter(int32_t index) const {
    if (index < 0 || index > 52) return -1.0f;
    if (index >= 8 && index < 12) index -= 8;
    if (index < 8) {
        const int32_t s = index / 4;
        switch (index % 4) {
        case 0: return slots_[std::size_t(s)].time.get_normalized();
        case 1: return slots_[std::size_t(s)].feedback.get() * 0.01f;
        case 2: return (panoramas_[std::size_t(s)].get() + 100.0f) * 0.005f;
        default: return slots_[std::size_t(s)].mix.get() * 0.01f;
        }
    }
    if (index < 14) return 0.0f; // reserved
    if (index < 41) {
        const slot& v = slots_[std::size_t(slot_parameter(index))];
        switch ((index - 14) % 3) {
        case 0: return v.time.get_normalized();
        case 1: return v.feedback.get() * 0.01f;
        default: return v.mix.get() * 0.01f;
        }
    }
    if (index == 41) return (options_.load() & option_sync) != 0 ? 1.0f : 0.0f;
    return tempo_control_of_index(slots_[std::size_t(index - 42)].note.load());
}

void delay_dsp_fx_module::set_parameter(int32_t index, float value) {
    int32_t i = index >= 8 && index < 12 ? index - 8 : index;
    if (i >= 0 && i < 8) {
        const int32_t s = i / 4;
        switch (i % 4) {
        case 0: set_delay(s, value); break;
        case 1: set_feedback(s, value); break;
        case 2: set_panorama(s, value); break;
        default: set_dry_wet_mix(s, value); break;
        }
    } else if (i >= 14 && i < 41) {
        const int32_t s = slot_parameter(i);
        switch ((i - 14) % 3) {
        case 0: set_delay(s, value); break;
        case 1: set_feedback(s, value); break;
        default: set_dry_wet_mix(s, value); break;
        }
    } else if (i == 41) {
        options_ = value == 1.0f ? (options_.load() | option_sync) : (options_.load() & ~uint32_t(option_sync));
        recompute_ = 1;
    } else if (i >= 42 && i <= 52) {
        set_note(i - 42, value);
    }
    set_changed();
}

const char* delay_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* delay_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading delay_dsp_fx_module::read_parameter(int32_t index) const {
    const int32_t i = index >= 8 && index < 12 ? index - 8 : index;
    if (i >= 0 && i < 8) {
        const std::size_t s = std::size_t(i / 4);
        switch (i % 4) {
        case 0: return parameter_reading::of_time(slots_[s].time.get_ms());
        case 1: return parameter_reading::of(slots_[s].feedback.get(), 1, "%");
        case 2: return parameter_reading::of_pan(panoramas_[s].get());
        default: return parameter_reading::of(slots_[s].mix.get(), 1, "%");
        }
    }
    if (i >= 14 && i < 41) {
        const slot& v = slots_[std::size_t(slot_parameter(i))];
        switch ((i - 14) % 3) {
        case 0: return parameter_reading::of_time(v.time.get_ms());
        case 1: return parameter_reading::of(v.feedback.get(), 1, "%");
        default: return parameter_reading::of(v.mix.get(), 1, "%");
        }
    }
    if (i == 41) return parameter_reading::of_switch((options_.load() & option_sync) != 0);
    if (i >= 42 && i < 53) return parameter_reading::of_note(slots_[std::size_t(i - 42)].note.load());
    return dsp_fx_module::read_parameter(index);
}

void delay_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index >= 0 && index < 8) modifiers_[index].add(std::move(modifier));
}

void delay_dsp_fx_module::clear_modifiers() {
    for (auto& list : modifiers_) list.clear();
}

namespace {
bool valid_slot(int32_t s) noexcept { return s >= 0 && s < delay_dsp_fx_module::slot_count; }
} // namespace

void delay_dsp_fx_module::set_delay(int32_t s, float x) noexcept {
    if ((options_.load() & option_link) != 0) return set_all_delays(x);
    if (!valid_slot(s)) return;
    slots_[std::size_t(s)].time.set_normalized(x);
    recompute_ = 1;
}

void delay_dsp_fx_module::set_feedback(int32_t s, float x) noexcept {
    if ((options_.load() & option_link) != 0) return set_all_feedbacks(x);
    if (valid_slot(s)) slots_[std::size_t(s)].feedback.set_normalized(x);
}

void delay_dsp_fx_module::set_dry_wet_mix(int32_t s, float x) noexcept {
    if ((options_.load() & option_link) != 0) return set_all_dry_wet_mix(x);
    if (valid_slot(s)) slots_[std::size_t(s)].mix.set_normalized(x);
}

void delay_dsp_fx_module::set_panorama(int32_t s, float x) noexcept {
    if (s != 0 && s != 1) return;
    panoramas_[std::size_t(s)].set_normalized(x);
    if ((options_.load() & option_link) != 0) panoramas_[std::size_t(1 - s)] = panoramas_[std::size_t(s)];
}

void delay_dsp_fx_module::set_all_delays(float x) noexcept {
    for (slot& s : slots_) s.time.set_normalized(x);
    recompute_ = 1;
}

void delay_dsp_fx_module::set_all_feedbacks(float x) noexcept {
    for (slot& s : slots_) s.feedback.set_normalized(x);
}

void delay_dsp_fx_module::set_all_dry_wet_mix(float x) noexcept {
    for (slot& s : slots_) s.mix.set_normalized(x);
}

void delay_dsp_fx_module::set_note(int32_t s, float x) noexcept {
    if (!valid_slot(s)) return;
    slots_[std::size_t(s)].note = tempo_index_of_control(x);
    recompute_ = 1;
}

} // namespace dsp::sampler
