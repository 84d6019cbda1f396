#include "modulation/step_sequenzer_midi_module.h"

#include <algorithm>
#include <cmath>

#include "modulation/arrange_engine.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/module_chunk.h"
#include "modulation/region_note_lengths.h"

namespace dsp::sampler {

namespace {

enum : uint32_t {
    at_delay = 96,
    at_flags = 100,
    at_step_length = 104,
    at_step_count = 108,
    at_loop_mode = 112,
    at_swing = 116,
    at_speed = 120,
    at_group_size = 124,
};

constexpr int32_t delay_positions = tempo_index_count; // "none" in front of the 39 lengths

} // namespace

step_sequenzer_midi_module::step_sequenzer_midi_module(const std::string& display_name, int32_t module_id,
                                                       uint32_t flags, int32_t delay, int32_t sequencer_flags,
                                                       int32_t step_length, int32_t step_count, const float* steps,
                                                       int32_t loop_mode, float swing, int32_t speed,
                                                       int32_t group_size, media_synchronization* clock)
    : dsp_module(display_name, module_id, flags, clock), sequencer_flags_(sequencer_flags), step_count_(step_count),
      swing_(swing), group_size_(group_size) {
    set_delay(delay);
    set_step_length(step_length);
    for (int32_t i = 0; i < max_steps; ++i) set_step(i, steps ? steps[i] : 0.0f);
    set_loop_mode(loop_mode);
    set_speed(speed);
    // Room for a full pattern, so rebuilding at a note takes no memory.
    region_.reserve_events(max_played_steps);
    current_ = new_list();
    spare_ = new_list();
    current_->build(region_, 0, 0.0);
    current_->take_reference(); // the region's
    if (midi::region_play_list* old = region_.swap_play_list(current_)) old->release();
    changed_ = true;
}

step_sequenzer_midi_module::~step_sequenzer_midi_module() {
    // The region lets go of its own reference when it goes.
    current_->release();
    spare_->release();
}

midi::region_play_list* step_sequenzer_midi_module::new_list() {
    auto* list = new midi::region_play_list();
    list->reserve(max_played_steps);
    list->take_reference(); // the module's
    return list;
}

std::unique_ptr<step_sequenzer_midi_module>
step_sequenzer_midi_module::create_for_rack(const std::string& display_name, media_synchronization* clock) {
    return std::make_unique<step_sequenzer_midi_module>(display_name, 0, module_open | module_restart_per_note, -1, 0,
                                                        15, 16, nullptr, loop_forward, 0.0f, 0, 4, clock);
}

std::unique_ptr<dsp_module> step_sequenzer_midi_module::create(const chunks::chunk& chunk,
                                                               media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, payload_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    std::array<float, max_steps> steps;
    for (int32_t i = 0; i < max_steps; ++i) steps[std::size_t(i)] = r->float_at(steps_offset + 4 * uint32_t(i));
    auto m = std::make_unique<step_sequenzer_midi_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(at_delay), r->int_at(at_flags),
        r->int_at(at_step_length), r->int_at(at_step_count), steps.data(), r->int_at(at_loop_mode),
        r->float_at(at_swing), r->int_at(at_speed), r->int_at(at_group_size), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> step_sequenzer_midi_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void step_sequenzer_midi_module::take_settings(dsp_module& other) {
    auto& o = static_cast<step_sequenzer_midi_module&>(other);
    dsp_module::operator=(o);
    delay_ = o.delay_;
    sequencer_flags_ = o.sequencer_flags_;
    step_length_ = o.step_length_;
    step_count_.set(o.step_count_.get());
    steps_ = o.steps_;
    loop_mode_ = o.loop_mode_;
    swing_.set(o.swing_.get());
    speed_ = o.speed_;
    group_size_.set(o.group_size_.get());
    changed_ = true;
}

float step_sequenzer_midi_module::clean_step(float value) noexcept {
    if (!(value > 0.0f)) return 0.0f; // NaN too
    return value > 1.0f ? 1.0f : value;
}

void step_sequenzer_midi_module::set_step(int32_t i, float value) noexcept {
    if (i >= 0 && i < max_steps) steps_[std::size_t(i)] = clean_step(value);
}

void step_sequenzer_midi_module::set_sequencer_flag(int32_t flag, bool on) noexcept {
    sequencer_flags_ = on ? (sequencer_flags_.load() | flag) : (sequencer_flags_.load() & ~flag);
}

void step_sequenzer_midi_module::set_step_length(int32_t index) noexcept { step_length_ = clamp_tempo_index(index); }

void step_sequenzer_midi_module::set_delay(int32_t index) noexcept {
    delay_ = index >= 0 && index < tempo_index_count ? index : -1;
}

void step_sequenzer_midi_module::set_loop_mode(int32_t mode) noexcept { loop_mode_ = std::clamp(mode, 0, 2); }

void step_sequenzer_midi_module::set_speed(int32_t speed) noexcept {
    speed_ = std::clamp(speed, int32_t(midi::midi_region::speed_normal), int32_t(midi::midi_region::speed_fourfold));
}

tagged_value step_sequenzer_midi_module::get_parameter(int32_t index) const {
    auto flag = [this](int32_t f) { return tagged_value::of(has_sequencer_flag(f) ? 1.0 : 0.0); };
    switch (index) {
    case 0: return flag(midi_out);
    case 1: return tagged_value::of(double(get_step_count() - 1) / 63.0);
    case 2: return tagged_value::of(double(get_group_size() - 1) / 15.0);
    case 3: return flag(start_on_beat);
    case 4: return flag(live);
    case 5: return flag(one_step_notes);
    case 6: return tagged_value::of(double(get_swing()) / 100.0);
    case 7: return tagged_value::of(is_off() ? 1.0 : 0.0);
    case 8:
        return tagged_value::of(delay_ == -1 ? 0.0 : double(tempo_position_of_index(delay_) + 1) / double(delay_positions));
    case 9: return tagged_value::of(double(tempo_position_of_index(step_length_)) / double(tempo_index_count - 1));
    default: return tagged_value{};
    }
}

void step_sequenzer_midi_module::set_parameter(int32_t index, float value) {
    const float x = values::clamp_control(value);
    const bool on = x == 1.0f;
    switch (index) {
    case 0: set_sequencer_flag(midi_out, on); break;
    case 1: step_count_.set(int32_t(x * 63.0f + 0.5f) + 1); break;
    case 2: group_size_.set(int32_t(x * 15.0f + 0.5f) + 1); break;
    case 3: set_sequencer_flag(start_on_beat, on); break;
    case 4: set_sequencer_flag(live, on); break;
    case 5: set_sequencer_flag(one_step_notes, on); break;
    case 6: swing_.set(float(int32_t(x * 1000.0f + 0.5f)) * 0.1f); break;
    case 7: set_flag(module_off, on); return;
    case 8: {
        const int32_t position = int32_t(x * float(delay_positions) + 0.5f);
        set_delay(position == 0 ? -1 : tempo_index_at_position(position - 1));
        break;
    }
    case 9: set_step_length(tempo_index_at_position(int32_t(x * float(tempo_index_count - 1) + 0.5f))); break;
    default: return;
    }
    changed_ = true;
}

bool step_sequenzer_midi_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
    if (!c) return false;
    dfxm::put_int(c, at_delay, get_delay());
    dfxm::put_int(c, at_flags, get_sequencer_flags());
    dfxm::put_int(c, at_step_length, get_step_length());
    dfxm::put_int(c, at_step_count, get_step_count());
    dfxm::put_int(c, at_loop_mode, get_loop_mode());
    dfxm::put_float(c, at_swing, get_swing());
    dfxm::put_int(c, at_speed, get_speed());
    dfxm::put_int(c, at_group_size, get_group_size());
    for (int32_t i = 0; i < max_steps; ++i) dfxm::put_float(c, steps_offset + 4 * uint32_t(i), get_step(i));
    return true;
}

void step_sequenzer_midi_module::rebuild_region() {
    changed_ = false;
    const double step = double(resolution) * 0.25 * midi::region_note_length_beats(step_length_);
    const int32_t count = std::min(get_step_count(), max_played_steps);
    const int32_t flags = sequencer_flags_;
    std::array<int32_t, max_played_steps> velocity{};
    for (int32_t i = 0; i < count; ++i)
        velocity[std::size_t(i)] = std::min(int32_t(get_step(i) * 127.0f), 127);

    region_.edit_events([&](midi::midi_region& r) {
        r.init(resolution, r.change_counter + 2);
        r.swing.set(get_swing());
        r.flags = 1 | (flags & midi_out);
        r.reserved = (flags & start_on_beat) ? 5 : 0;
        r.delay = delay_;
        r.speed = speed_;
        if (loop_mode_ == no_loop) r.play_mode = midi::midi_region::play_once;
        if (loop_mode_ == loop_forward) r.play_mode = midi::midi_region::play_loop;
        r.start = 0;
        r.end = int32_t(double(count) * step);
        for (int32_t i = 0; i < count; ++i) {
            if (velocity[std::size_t(i)] <= 0) continue;
            // Held to the next sounding step, counting on into the next pass.
            int32_t j = 1;
            while (j < count && velocity[std::size_t((i + j) % count)] <= 0) ++j;
            const double start = double(i) * step;
            const double end = (flags & one_step_notes) ? start + step - 1.0 : double(i + j) * step - 1.0;
            r.add_event(midi::region_event::kind_note, int32_t(start), int32_t(end), 0, uint8_t(pattern_key),
                        uint8_t(velocity[std::size_t(i)]));
        }
    });

    // The spare may still be read by a pass that began before the last rebuild: then it is
    // left to that pass (its last release frees it) and a new one takes its place.
    if (spare_->get_reference_count() > 1) {
        ++busy_rebuilds_;
        spare_->release_deferred();
        spare_ = new_list();
    }
    spare_->build(region_, 0, region_.get_grid_length());
    spare_->take_reference(); // the region's
    midi::region_play_list* old = region_.swap_play_list(spare_);
    old->release_deferred(); // the region's reference; the module keeps its own
    current_ = spare_;
    spare_ = old;
}

int32_t step_sequenzer_midi_module::start_note(midi::arrange_engine& engine, midi::midi_base* layer, int32_t key,
                                               int32_t velocity, int32_t frame_offset, bool live_flag,
                                               int32_t channel) {
    if (changed_) rebuild_region();
    const int32_t flags = sequencer_flags_;
    return engine.start_zone_track(layer, &region_, key, velocity, frame_offset, key - pattern_key, 0,
                                   (flags & start_on_beat) ? 6 : 0, (flags & midi_out) != 0, true, live_flag, nullptr,
                                   channel);
}

} // namespace dsp::sampler
