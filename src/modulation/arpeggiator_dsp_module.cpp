#include "modulation/arpeggiator_dsp_module.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/err/exception.h"
#include "modulation/arrange_engine.h"
#include "modulation/arpeggiator_track.h"
#include "modulation/control_positions.h"
#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {

enum : uint32_t {
    at_start_delay = 96,
    at_options = 100,
    at_loop_mode = 104,
    at_swing = 108,
    at_speed = 112,
    at_octaves = 116,
    at_mode = 120,
    at_file_name = 124,
    file_name_field = 32,
    at_velocity_offset = 188,
};

constexpr uint32_t region_tag = chunks::make_tag("terc");
// Module chunks stay within a 32-bit size word.
constexpr uint64_t chunk_limit = 0xFFFFFFF0u;
// Tracks one module can have in the engine at once: one plays, the others wait to be swept.
constexpr std::size_t track_pool_size = 4;
constexpr int32_t last_mode_position = arpeggiator_dsp_module::mode_count - 1;

constexpr double k_speed_factors[11] = {1, 2, 0.5, 4, 0.25, 8, 0.125, 16, 0.0625, 32, 0.03125};

constexpr const char* no_notes_message =
    "cannot play midi arpeggiator with no midi notes in the imported midi file!";

std::string cut_file_name(const std::string& name) {
    const std::string text = name.substr(0, name.find('\0'));
    return text.substr(0, arpeggiator_dsp_module::file_name_limit);
}

// The region's notes alone.
midi::midi_region notes_of(const midi::midi_region& region) {
    midi::midi_region notes(region);
    notes.remove_non_note_events();
    return notes;
}

} // namespace

// ---- construction ----

arpeggiator_dsp_module::arpeggiator_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                               media_synchronization* clock, int32_t start_delay, int32_t options,
                                               int32_t loop_mode, float swing, int32_t speed, int32_t octaves,
                                               int32_t mode, const midi::midi_region& pattern,
                                               const std::string& file_name, int32_t velocity_offset)
    : dsp_module(display_name, module_id, flags, clock), options_(options), loop_mode_(loop_mode), speed_(speed),
      mode_(mode), pattern_(notes_of(pattern)), file_name_(cut_file_name(file_name)),
      tracks_(std::make_unique<midi::object_pool<arpeggiator_track>>()) {
    set_start_delay(start_delay);
    swing_.set(swing);
    octaves_.set(octaves);
    velocity_offset_.set(velocity_offset);
    const arpeggiator_pattern_steps steps = make_pattern_steps(pattern_);
    if (!steps.empty()) steps_ = std::make_shared<const arpeggiator_pattern_steps>(steps);
    tracks_->fill(track_pool_size, [] { return std::make_unique<arpeggiator_track>(); });
}

arpeggiator_dsp_module::~arpeggiator_dsp_module() {
    // A track still playing would read a module that is gone: the layer stops them first.
    CORVATH_ASSERT(playing_.get_reference_count() == 0);
}

arpeggiator_dsp_module& arpeggiator_dsp_module::operator=(const arpeggiator_dsp_module& other) {
    if (this == &other) return *this;
    dsp_module::operator=(other);
    start_delay_ = other.start_delay_.load();
    options_ = other.options_.load();
    loop_mode_ = other.loop_mode_.load();
    swing_.set(other.swing_.get());
    speed_ = other.speed_.load();
    octaves_.set(other.octaves_.get());
    mode_ = other.mode_.load();
    velocity_offset_.set(other.velocity_offset_.get());
    midi::midi_region pattern(resolution);
    std::string name;
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(other.pattern_lock_);
        pattern = other.pattern_;
        name = other.file_name_;
    }
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(pattern_lock_);
        std::swap(pattern_, pattern);
        file_name_.swap(name);
    }
    steps_ptr steps;
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(other.lock_);
        steps = other.steps_;
    }
    install_steps(std::move(steps));
    changed_ = true;
    return *this;
}

void arpeggiator_dsp_module::set_start_delay(int32_t index) noexcept {
    start_delay_ = index >= 0 && index < tempo_index_count ? index : -1;
}

bool arpeggiator_dsp_module::is_midi_file_mode() const noexcept {
    return (options_.load() & (option_midi_file | option_bypass_midi_file)) == option_midi_file;
}

double arpeggiator_dsp_module::speed_factor(int32_t speed) noexcept {
    return speed >= 0 && speed <= 10 ? k_speed_factors[speed] : 1.0;
}

// ---- the pattern ----

arpeggiator_pattern_steps arpeggiator_dsp_module::make_pattern_steps(const midi::midi_region& region) {
    arpeggiator_pattern_steps steps;
    const double r = region.resolution > 0 ? double(region.resolution) : double(resolution);
    int64_t end = region.get_bar_rounded_end();
    if (end < 1) end = int64_t(r);
    int64_t previous = 0;
    int64_t last_taken = -1;
    for (const midi::region_event& e : region.get_events()) {
        if (e.kind != midi::region_event::kind_note) continue;
        if (e.start < 0 || e.start >= end) continue;
        // The first note of a chord stands for the chord.
        if (last_taken >= 0 && e.start == last_taken) continue;
        steps.push_back({double(e.start - previous) / r, int32_t(e.data1) - pattern_key});
        previous = e.start;
        last_taken = e.start;
    }
    if (steps.empty()) return steps;
    const arpeggiator_pattern_step first = steps.front();
    steps.push_back({double(end - previous) / r + first.beats, first.offset});
    return steps;
}

void arpeggiator_dsp_module::set_pattern(const midi::midi_region& region, const std::string& file_name) {
    midi::midi_region notes = notes_of(region);
    std::string name = cut_file_name(file_name);
    const arpeggiator_pattern_steps made = make_pattern_steps(notes);
    steps_ptr steps = made.empty() ? nullptr : std::make_shared<const arpeggiator_pattern_steps>(made);
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(pattern_lock_);
        std::swap(pattern_, notes);
        file_name_.swap(name);
    }
    install_steps(std::move(steps));
    changed_ = true;
    log_if_unplayable();
}

bool arpeggiator_dsp_module::take_pattern(midi::midi_region& out) {
    synchronization::scoped_lock<synchronization::spin_lock> hold(pattern_lock_);
    out = pattern_;
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

std::string arpeggiator_dsp_module::get_file_name() const {
    synchronization::scoped_lock<synchronization::spin_lock> hold(pattern_lock_);
    return file_name_;
}

bool arpeggiator_dsp_module::has_pattern_steps() const noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
    return steps_ != nullptr;
}

void arpeggiator_dsp_module::install_steps(steps_ptr steps) {
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        std::swap(steps_, steps);
    }
    free_unread_steps();
    if (steps) retired_.push_back(std::move(steps)); // a track may still read it
}

void arpeggiator_dsp_module::free_unread_steps() noexcept {
    // Only this list refers to a retired one once its track let go: nobody can take it again.
    std::erase_if(retired_, [](const steps_ptr& p) {
        if (p.use_count() != 1) return false;
        std::atomic_thread_fence(std::memory_order_acquire); // the track's reads come before the free
        return true;
    });
}

void arpeggiator_dsp_module::log_if_unplayable() const {
    // Said here, where the pattern is set: the audio thread only refuses to start a track.
    if (is_midi_file_mode() && !has_pattern_steps())
        err::log("arpeggiator_dsp_module " + get_display_name() + ": " + no_notes_message, err::log_level_error,
                 err::log_file_and_console);
}

// ---- the chunk ----

std::unique_ptr<dsp_module> arpeggiator_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, pattern_offset, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    midi::midi_region pattern(resolution);
    for_each_sub_chunk(chunk, pattern_offset, [&pattern](const chunks::chunk& sub) {
        if (sub.get_tag() != region_tag || sub.get_size() == 0) return;
        try {
            midi::midi_region read(resolution);
            read.load(sub.get_bytes() - chunk_view::header, sub.get_size() + chunk_view::header);
            pattern = read;
        } catch (const err::exception&) {
            // A pattern that cannot be read leaves the module without one.
        }
    });
    auto m = std::make_unique<arpeggiator_dsp_module>(
        r->get_name(), r->get_id(), r->get_flags(), clock, r->int_at(at_start_delay), r->int_at(at_options),
        r->int_at(at_loop_mode), r->float_at(at_swing), r->int_at(at_speed), r->int_at(at_octaves),
        r->int_at(at_mode), pattern, r->text_at(at_file_name, file_name_field), r->int_at(at_velocity_offset));
    m->set_preset_url(r->get_preset_url());
    m->log_if_unplayable();
    return m;
}

uint32_t arpeggiator_dsp_module::get_chunk_size() const {
    synchronization::scoped_lock<synchronization::spin_lock> hold(pattern_lock_);
    const uint64_t size = uint64_t(module_chunk_size(pattern_offset)) + pattern_.chunk_size();
    if (size > chunk_limit)
        throw err::runtime_error("arpeggiator_dsp_module::get_chunk_size() the imported pattern is too large");
    return uint32_t(size);
}

bool arpeggiator_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    const uint32_t size = get_chunk_size();
    synchronization::scoped_lock<synchronization::spin_lock> hold(pattern_lock_);
    const std::size_t region_size = pattern_.chunk_size();
    // The pattern may have grown since the size was asked: only a whole chunk is written.
    if (module_chunk_size(pattern_offset) + region_size != size) return false;
    uint8_t* c = begin_module_chunk(buffer, capacity, uint32_t(pattern_offset + region_size), data_version);
    if (!c) return false;
    dfxm::put_int(c, at_start_delay, start_delay_);
    dfxm::put_int(c, at_options, options_);
    dfxm::put_int(c, at_loop_mode, loop_mode_);
    dfxm::put_float(c, at_swing, swing_.get());
    dfxm::put_int(c, at_speed, speed_);
    dfxm::put_int(c, at_octaves, octaves_.get());
    dfxm::put_int(c, at_mode, mode_);
    std::memcpy(c + at_file_name, file_name_.data(), std::min<std::size_t>(file_name_.size(), file_name_limit));
    dfxm::put_int(c, at_velocity_offset, velocity_offset_.get());
    return pattern_.write_chunk(c + pattern_offset, region_size);
}

std::unique_ptr<dsp_module> arpeggiator_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void arpeggiator_dsp_module::take_settings(dsp_module& other) {
    *this = static_cast<arpeggiator_dsp_module&>(other);
}

// ---- parameters ----

tagged_value arpeggiator_dsp_module::get_parameter(int32_t index) const {
    auto bit = [this](int32_t b) { return tagged_value::of(has_option(b) ? 1.0 : 0.0); };
    switch (index) {
    case 0: return tagged_value::of(has_option(option_fixed_velocity) ? 0.0 : 1.0);
    case 1: return bit(option_sync);
    case 2: return bit(option_bypass_midi_file);
    case 3: return bit(option_midi_out);
    case 4: return tagged_value::of(swing_.get() / 100.0);
    case 5: return tagged_value::of((octaves_.get() - 1) / 4.0);
    case 6: return tagged_value::of((velocity_offset_.get() + 127) / 254.0);
    case 7: return tagged_value::of(is_off() ? 1.0 : 0.0);
    case 8: return tagged_value::of(grid_position(start_delay_) / double(grid_positions));
    case 9: return tagged_value::of(std::clamp<int32_t>(mode_, 0, last_mode_position) / double(last_mode_position));
    case 10: return tagged_value::of(speed_position(speed_) / double(speed_positions));
    default: return tagged_value{};
    }
}

void arpeggiator_dsp_module::set_parameter(int32_t index, float value) {
    const float v = values::clamp_control(value);
    const bool on = v == 1.0f;
    switch (index) {
    case 0: set_option(option_fixed_velocity, !on); break;
    case 1: set_option(option_sync, on); break;
    case 2: set_option(option_bypass_midi_file, on); break;
    case 3: set_option(option_midi_out, on); break;
    case 4: swing_.set(float(int32_t(v * 1000.0f + 0.5f)) * 0.1f); break;
    case 5: octaves_.set(int32_t(v * 4.0f + 0.5f) + 1); break;
    case 6: velocity_offset_.set(int32_t(v * 254.0f + 0.5f) - 127); break;
    case 7: set_flag(module_off, on); break;
    case 8: start_delay_ = grid_at_position(position_of(v, grid_positions)); break;
    case 9: {
        const int32_t p = position_of(v, last_mode_position);
        mode_ = p == 0 ? int32_t(mode_midi_file) : p;
        break;
    }
    case 10: speed_ = speed_at_position(position_of(v, speed_positions)); break;
    default: return;
    }
    if (index >= 1 && index <= 5) changed_ = true;
}

// ---- tracks ----

bool arpeggiator_dsp_module::start_track(midi::arrange_engine& engine, midi::midi_base* layer, int32_t velocity,
                                         const uint8_t* note_table, int32_t frame_offset) {
    arpeggiator_track* t = nullptr;
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        if (playing_.get_reference_count() != 0) return false;
        const bool file_mode = is_midi_file_mode();
        // Known when the pattern was set, and logged there.
        if (file_mode && !steps_) return false;
        t = tracks_->take();
        if (!t) return false;
        const int32_t v = has_option(option_fixed_velocity) ? 127 : velocity;
        t->start(this, layer, v, note_table, frame_offset, file_mode ? steps_ : nullptr, tracks_.get());
    }
    engine.add_track(t);
    return true;
}

void arpeggiator_dsp_module::stop_tracks(midi::arrange_engine& engine) {
    tracks_->for_each([&engine](arpeggiator_track& t) {
        if (t.is_in_use()) engine.remove_track(&t);
    });
}

} // namespace dsp::sampler
