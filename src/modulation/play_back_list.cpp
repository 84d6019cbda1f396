#include "modulation/play_back_list.h"

namespace midi {

play_back_list::play_back_list(media_synchronization* clock, std::size_t passes, std::size_t events) : clock_(clock) {
    pool_.fill(passes, [] { return std::make_unique<midi_play_back_track>(); });
    // Room for every pass plus the tracks others add (arranger, arpeggiator).
    tracks_.reserve(passes * 2);
    reserve_events(events);
}

play_back_list::~play_back_list() {
    for (play_back_track* t : tracks_) t->dispose();
    tracks_.clear();
}

void play_back_list::reserve_events(std::size_t events) {
    if (events <= event_capacity_) return;
    pool_.for_each([events](midi_play_back_track& t) { t.reserve(events); });
    event_capacity_ = events;
}

void play_back_list::add(play_back_track* track) {
    if (track) tracks_.push_back(track);
}

bool play_back_list::start_pass(const midi_play_back_track::setup& s) {
    midi_play_back_track* t = pool_.take();
    if (!t) return false;
    // Every pass draws a sequence of its own from the layer's seed.
    const uint32_t seed = seed_ * 2654435761u + ++started_;
    if (!t->start(s, seed, &pool_)) {
        pool_.give_back(t);
        ++refused_;
        return false;
    }
    tracks_.push_back(t);
    return true;
}

void play_back_list::note_off_by_id(int32_t id, int32_t frame_offset, int32_t release_velocity) {
    for (play_back_track* t : tracks_)
        if (t->get_id() == id) t->note_off(frame_offset, release_velocity);
}

void play_back_list::stop_by_id(int32_t id, int32_t frame_offset, int32_t release_velocity) {
    for (play_back_track* t : tracks_)
        if (t->get_id() == id) t->stop_at(frame_offset, release_velocity);
}

void play_back_list::cut_by_id(int32_t id) noexcept {
    for (play_back_track* t : tracks_)
        if (t->get_id() == id) t->cut();
}

void play_back_list::stop_all() {
    for (play_back_track* t : tracks_) {
        t->stop();
        t->dispose();
    }
    tracks_.clear();
}

void play_back_list::process() { process_and_sweep(tracks_); }

} // namespace midi
