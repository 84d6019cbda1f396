#include "modulation/midi_play_back_track.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "modulation/arranger_settings.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/midi_region_ex.h"
#include "modulation/region_note_lengths.h"

namespace midi {

namespace {

// Row, then (pitch class: offset) pairs of the rows that change something.
struct scale_change {
    int8_t row, pitch_class, offset;
};
constexpr scale_change k_scale_changes[] = {
    {1, 10, +1}, {2, 3, +1},  {3, 10, +1}, {4, 3, +1},  {5, 1, -1},   {6, 1, -1},  {6, 3, -1},
    {7, 6, -1},  {8, 6, -1},  {8, 8, -1},  {9, 8, -1},  {9, 10, -1},  {10, 6, +1}, {11, 8, +1},
    {12, 11, +1}, {13, 1, +1}, {14, 8, +1}, {15, 11, +1}, {16, 1, +1}, {17, 4, +1}, {18, 6, +1},
};

// The whole table, looked up once per note.
struct scale_table {
    int8_t offsets[scale_row_count][12] = {};
    constexpr scale_table() {
        for (const scale_change& c : k_scale_changes) offsets[c.row][c.pitch_class] = c.offset;
    }
};
constexpr scale_table k_scale_table;

int32_t clamp_int(double x, int32_t low, int32_t high) noexcept {
    if (!(x > double(low))) return low; // NaN too
    if (x >= double(high)) return high;
    return int32_t(x);
}

} // namespace

double speed_factor_of(int32_t speed) noexcept {
    switch (speed) {
    case 1: return 0.5;
    case 2: return 2.0;
    case 3: return 0.25;
    case 4: return 4.0;
    default: return 1.0;
    }
}

int32_t scale_correction(int32_t row, int32_t pitch_class) noexcept {
    if (row < 0 || row >= scale_row_count || pitch_class < 0 || pitch_class >= 12) return 0;
    return k_scale_table.offsets[row][pitch_class];
}

double swung_time(double e, int32_t resolution, double swing_percent) noexcept {
    if (resolution <= 0 || swing_percent == 0.0) return e;
    const double r = double(resolution);
    const double o = 1.0 + 0.3 * swing_percent / 100.0;
    const double f = std::fmod(e, r);
    const double swung = f < r / 2.0 ? o * f : (f - r / 2.0) * (2.0 - o) + o * r / 2.0;
    return e - f + swung;
}

double region_start_position(const media_synchronization& clock, const midi_region& region, int32_t frame_offset,
                             int32_t start_mode) noexcept {
    constexpr double tolerance_ms = 1.0;
    const double x = double(frame_offset) / clock.get_frames_per_beat();
    double p = x;
    switch (start_mode) {
    case 5: p = clock.beats_to_grid(tolerance_ms, x, 1.0); break;
    case 7: p = x + clock.beats_to_next_bar(tolerance_ms, x); break;
    case 6:
    case 8: p = x + clock.beats_to_next_beat(tolerance_ms, x); break;
    default: break;
    }
    if (region.delay != -1) p += region_note_length_beats(region.delay);
    return p;
}

// ---- the pass ----

void midi_play_back_track::reserve(std::size_t events) {
    own_entries_.reserve(events);
    pending_.reserve(events);
}

double midi_play_back_track::swing_percent() const noexcept {
    return settings_ ? settings_->swing.get() : region_->swing.get();
}

bool midi_play_back_track::start(const setup& s, uint32_t seed, object_pool<midi_play_back_track>* pool) noexcept {
    if (!s.layer || !s.region || !s.clock) return false;
    pool_ = pool;
    clock_ = s.clock;
    id_ = s.id;
    extra_ = 0;
    layer_ = s.layer;
    region_ = s.region;
    velocity_scale_ = s.key_velocity ? s.velocity : 127;
    start_delay_ = s.start_delay;
    not_before_ = s.not_before;
    started_in_ = s.clock->get_block_count();
    release_velocity_ = 0;
    transpose_ = int8_t(s.transpose);
    midi_out_ = s.midi_out;
    settings_ = s.settings;
    use_settings_ = s.use_settings && s.settings;
    scale_index_ = std::clamp(s.scale_index, 0, scale_row_count - 1);
    scale_root_ = s.scale_root;
    stopped_ = false;
    begun_ = false;
    stop_position_ = 0.0;
    pedal_state_ = 0;
    clear_pending();
    table_valid_ = false;
    cursor_ = 0;
    // Each pass its own sequence: the shared generator stays untouched (and repeatable).
    random_.seed(seed % 2147483647u == 0 ? 1u : seed);

    const double grid = use_settings_ && settings_->grid >= 0 ? region_note_length_beats(settings_->grid) : -1.0;
    if (!take_entries(grid, 0)) return false;
    // The region's own settings as its list caught them; the editor may be changing them.
    play_mode_ = shared_list_->get_play_mode();
    speed_ = use_settings_ ? speed_factor_of(settings_->speed) : shared_list_->get_speed_factor();
    const double jitter = settings_ ? double(settings_->jitter.get()) * resolution_ * 0.01 * 0.0625 : 0.0;
    if (jitter >= 1.0 && !take_entries(grid, int32_t(jitter))) return false;

    pass_length_ = resolution_ > 0 ? double(shared_list_->get_window_length()) / resolution_ / speed_ : 0.0;
    active_ = true;
    position_ = 0.0;
    if (s.start_offset > 0.0) {
        position_ = std::floor(s.start_offset * resolution_ * speed_ + rounding);
        const double swing = swing_percent();
        while (cursor_ < entry_count_ && swung_time(entries_[cursor_].time, resolution_, swing) < position_) ++cursor_;
        if (cursor_ == entry_count_) {
            stopped_ = true;
            active_ = false;
        }
    }
    last_posted_ = position_;
    return true;
}

bool midi_play_back_track::take_entries(double grid_beats, int32_t jitter_ticks) noexcept {
    if (!shared_list_) {
        shared_list_ = region_->get_play_list();
        if (!shared_list_) return false;
        resolution_ = shared_list_->get_resolution();
        const auto& all = shared_list_->get_entries();
        if (all.size() > pending_.capacity()) {
            shared_list_->release_deferred();
            shared_list_ = nullptr;
            return false;
        }
        entries_ = all.data();
        entry_count_ = all.size();
        if (grid_beats < 0.0) return true;
    }
    // A grid of its own or jitter: a copy in the reserved storage, in time order.
    const auto& all = shared_list_->get_entries();
    const double step_value = double(resolution_) * grid_beats + 0.2;
    const int64_t step = step_value < 1.0 ? 1 : step_value > 2147483647.0 ? 2147483647 : int64_t(step_value);
    own_entries_.clear();
    for (const play_list_event& source : all) {
        if (step > 1) {
            const int64_t phase = int64_t(source.time) % step;
            if (phase != 0 && phase != 1) continue;
        }
        play_list_event e = source;
        if (jitter_ticks > 0)
            e.time = int32_t(std::min<int64_t>(int64_t(e.time) + int64_t(unit() * jitter_ticks + 0.5), INT32_MAX));
        const auto at = std::upper_bound(own_entries_.begin(), own_entries_.end(), e.time,
                                         [](int32_t t, const play_list_event& x) { return t < x.time; });
        own_entries_.insert(at, e); // capacity reserved: no allocation
    }
    entries_ = own_entries_.data();
    entry_count_ = own_entries_.size();
    return true;
}

void midi_play_back_track::dispose() noexcept {
    if (shared_list_) shared_list_->release_deferred();
    shared_list_ = nullptr;
    entries_ = nullptr;
    entry_count_ = 0;
    active_ = false;
    layer_ = nullptr;
    region_ = nullptr;
    give_back_or_delete(pool_, this);
}

// Inline: the one call every message makes.
inline void midi_play_back_track::post(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame) {
    // Made in one piece: a receiver copying the message whole reads it straight from this one
    // store, not from four byte stores and a word that the processor cannot forward together.
    static_assert(sizeof(midi_message) == 8 && std::endian::native == std::endian::little);
    const midi_message m = std::bit_cast<midi_message>(uint64_t(status) | uint64_t(data1) << 8 |
                                                       uint64_t(data2) << 16 | uint64_t(uint32_t(frame)) << 32);
    if (midi_out_)
        layer_->post_message_out(m);
    else
        layer_->post_message(m);
}

void midi_play_back_track::post_note_offs_until(double limit, const block_frame& f) {
    while (pending_head_ < pending_.size() && double(pending_[pending_head_].time) <= limit) {
        const pending_off& off = pending_[pending_head_++];
        post(off.status, off.note, off.velocity, f.at(off.time));
        last_posted_ = off.time;
    }
    if (pending_head_ == pending_.size()) {
        clear_pending();
    } else if (pending_head_ >= compact_after) {
        // The few still due move to the front, so that the queue stays in a few cache lines
        // instead of walking through its whole reserved storage.
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pending_head_));
        pending_head_ = 0;
    }
}

void midi_play_back_track::clear_pending() noexcept {
    pending_.clear();
    pending_head_ = 0;
}

void midi_play_back_track::process_block() {
    if (!active_) return;
    const bool first_block = clock_->get_block_count() == started_in_;
    // A host whose tempo changed inside the last block stands elsewhere in the pass than the
    // blocks made of it: the pass goes on from there. A pass started in this block took its
    // times from the block's clock already.
    if (const double drift = clock_->get_drift(); drift != 0.0 && !first_block) {
        if (begun_)
            position_ += drift * double(resolution_) * speed_;
        else
            start_delay_ -= drift;
    }
    const double b = clock_->get_position_advance();
    const double frames_per_beat = clock_->get_frames_per_beat();
    if (start_delay_ >= b) {
        // A stop before the pass begins: nothing has sounded, nothing is to end.
        if (stopped_ && stop_position_ <= start_delay_) {
            active_ = false;
            return;
        }
        start_delay_ -= b;
        stop_position_ -= b;
        return;
    }
    const double d = start_delay_;
    const double in_block = b - d;
    start_delay_ = 0.0;
    if (!begun_ && stopped_ && stop_position_ <= d) {
        active_ = false;
        return;
    }
    begun_ = true;
    // A resolution of 0 has no tick length.
    if (resolution_ <= 0) {
        active_ = false;
        return;
    }

    read_block_settings();
    const double swing = swing_percent();
    const double ticks_per_beat = double(resolution_) * speed_;
    block_frame f;
    // Nothing sounds before the block, nor before the key that started the pass: a pass whose
    // start has passed begins there, as far into its window as it has come by then.
    const double from = std::max({d, first_block ? not_before_ : 0.0, 0.0});
    f.position = position_ + (from - d) * ticks_per_beat;
    f.frames_per_tick = clock_->get_sample_rate() * 60.0 / (clock_->get_tempo() * resolution_) / speed_;
    f.first_frame = clamp_int(from * frames_per_beat + rounding, 0, INT32_MAX);
    f.last_frame = clamp_int(b * frames_per_beat + 0.5, 0, INT32_MAX);
    const double e_end = position_ + in_block * ticks_per_beat;
    const double s_stop = position_ + (stop_position_ - d) * ticks_per_beat;

    // The cursor in a register while the block walks the list; nothing it calls reads it.
    std::size_t cursor = cursor_;
    for (; cursor < entry_count_; ++cursor) {
        const play_list_event& e = entries_[cursor];
        // Without swing the swung time is the tick itself.
        const double w = swing == 0.0 ? double(e.time) : swung_time(e.time, resolution_, swing);
        if (stopped_ && w >= s_stop) {
            cursor = entry_count_;
            break;
        }
        if (w >= e_end) break;
        const int32_t frame = f.at(w);
        const uint8_t kind = e.status & 0xF0;
        if (kind == 0xB0) {
            const int32_t bit = e.data1 == 64 ? 2 : e.data1 == 66 ? 4 : 0;
            if (bit) pedal_state_ = e.data2 >= 64 ? (pedal_state_ | bit) : (pedal_state_ & ~bit);
            post(e.status, e.data1, e.data2, frame);
            last_posted_ = w;
        } else if (kind == 0x90) {
            note_entry(e, w, frame, f);
        } else {
            post(e.status, e.data1, e.data2, frame);
            last_posted_ = w;
        }
    }
    cursor_ = cursor;

    const bool stop_inside = stopped_ && s_stop <= e_end;
    post_note_offs_until(stopped_ && s_stop < e_end ? s_stop : e_end, f);
    if (stop_inside) {
        const int32_t after_stop = std::min(f.at(s_stop) + 1, f.last_frame);
        for (std::size_t i = pending_head_; i < pending_.size(); ++i)
            post(pending_[i].status, pending_[i].note, pending_[i].velocity, after_stop);
        clear_pending();
        cursor_ = entry_count_;
    }
    if (cursor_ == entry_count_ && pending_.empty()) {
        const double end = stopped_ ? s_stop : last_posted_;
        const int32_t frame = std::min(f.at(end) + 1, f.last_frame);
        if (pedal_state_ & 2) post(uint8_t(0xB0), 64, 0, frame);
        if (pedal_state_ & 4) post(uint8_t(0xB0), 66, 0, frame);
        pedal_state_ = 0;
        active_ = false;
    }
    position_ = e_end;
    stop_position_ -= b;
}

void midi_play_back_track::note_entry(const play_list_event& e, double w, int32_t frame, const block_frame& f) {
    int32_t length = e.length;
    if (use_settings_) length = std::max(1, int32_t(block_.note_length * length + 0.5));
    int32_t shifted = int32_t(e.data1) + block_.transpose;
    // Row 0 corrects nothing.
    if (scale_index_ != 0) {
        const int32_t pitch_class = ((shifted - scale_root_) % 12 + 12) % 12;
        shifted += k_scale_table.offsets[scale_index_][pitch_class];
    }
    const uint8_t note = uint8_t(std::clamp(shifted, 0, 127));

    if (pending_head_ < pending_.size() && double(pending_[pending_head_].time) <= w) post_note_offs_until(w, f);

    // A dropped note-on queues no note-off: it would end a sounding note of the same pitch.
    int32_t velocity = velocity_table_[e.data2 & 0x7F];
    if (velocity < 0) return;
    if (settings_) velocity += int32_t(block_.randomisation * (unit() * 254.0 - 127.0) * 0.01);
    velocity = std::clamp(velocity, 1, 127);
    if (settings_ && unit() * 100.0 < block_.skipping * 0.4) return;
    if (pending_.size() == pending_.capacity()) {
        // Room is reserved for every note of the list; what went out in front is reused.
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pending_head_));
        pending_head_ = 0;
        if (pending_.size() == pending_.capacity()) return;
    }

    const pending_off off{clamp_int(w + double(length) + 0.1, INT32_MIN, INT32_MAX),
                          uint8_t(0x80 | (e.status & 0x0F)), note, e.data3};
    // After every note-off due at or before it: most notes end after the ones queued.
    if (pending_head_ == pending_.size() || pending_.back().time <= off.time) {
        pending_.push_back(off); // capacity reserved: no allocation
    } else {
        const auto at = std::upper_bound(pending_.begin() + std::ptrdiff_t(pending_head_), pending_.end(), off.time,
                                         [](int32_t time, const pending_off& x) { return time < x.time; });
        pending_.insert(at, off); // capacity reserved: no allocation
    }
    post(e.status, note, uint8_t(velocity), frame);
    last_posted_ = w;
}

void midi_play_back_track::read_block_settings() noexcept {
    const bool s = use_settings_;
    block_.transpose = transpose_ + (s ? settings_->transpose.get() : region_->transpose.get());
    block_.velocity_offset = s ? settings_->velocity_offset.get() : region_->velocity_offset.get();
    block_.in_low = s ? settings_->input_velocity_low.get() : region_->input_velocity_low.get();
    block_.in_high = s ? settings_->input_velocity_high.get() : region_->input_velocity_high.get();
    block_.out_low = s ? settings_->output_velocity_low.get() : region_->output_velocity_low.get();
    block_.out_high = s ? settings_->output_velocity_high.get() : region_->output_velocity_high.get();
    block_.note_length = s ? double(settings_->note_length.get()) * 0.01 : 1.0;
    block_.randomisation = settings_ ? double(settings_->velocity_randomisation.get()) : 0.0;
    block_.skipping = settings_ ? double(settings_->skipping.get()) : 0.0;
    const block_settings& b = block_;
    if (!table_valid_ || b.velocity_offset != table_key_[0] || b.in_low != table_key_[1] ||
        b.in_high != table_key_[2] || b.out_low != table_key_[3] || b.out_high != table_key_[4])
        refresh_velocity_table();
}

void midi_play_back_track::refresh_velocity_table() noexcept {
    const block_settings& b = block_;
    table_key_ = {b.velocity_offset, b.in_low, b.in_high, b.out_low, b.out_high};
    table_valid_ = true;
    for (int32_t data2 = 0; data2 < 128; ++data2) {
        const int32_t v = (data2 + b.velocity_offset) * velocity_scale_;
        const int32_t scaled = v < 127 ? 1 : std::min(v / 127, 127);
        int32_t velocity = -1; // outside the input range: dropped
        if (scaled >= b.in_low && scaled <= b.in_high) {
            if (b.in_low == b.in_high)
                velocity = b.out_low + (b.out_high - b.out_low) / 2;
            else
                velocity = b.out_low + int32_t(float(scaled - b.in_low) / float(b.in_high - b.in_low) *
                                                   float(b.out_high - b.out_low) +
                                               0.5f);
        }
        velocity_table_[std::size_t(data2)] = int16_t(velocity);
    }
}

void midi_play_back_track::cut() noexcept {
    if (!active_) return;
    for (std::size_t i = pending_head_; i < pending_.size(); ++i)
        post(pending_[i].status, pending_[i].note, pending_[i].velocity, 0);
    clear_pending();
    if (pedal_state_ & 2) post(uint8_t(0xB0), 64, 0, 0);
    if (pedal_state_ & 4) post(uint8_t(0xB0), 66, 0, 0);
    pedal_state_ = 0;
    stopped_ = true;
    active_ = false;
}

void midi_play_back_track::note_off(int32_t frame_offset, int32_t release_velocity) {
    if (stopped_ || !clock_) return;
    stopped_ = true;
    double stop = double(frame_offset) / clock_->get_frames_per_beat();
    if (stop > 0.0 && resolution_ > 0)
        stop = std::floor(stop * resolution_ * speed_ + rounding) / speed_ / resolution_;
    stop_position_ = stop;
    release_velocity_ = release_velocity;
}

} // namespace midi
