#include "modulation/midi_track.h"

namespace midi {

bool track::is_playing_region(const midi_region*, int32_t, double& end) {
    end = 0.0;
    return false;
}

bool track::is_playing_region_note(const midi_region*, int32_t, int32_t, double& end, int32_t) {
    end = 0.0;
    return false;
}

bool track::sound_off(int32_t) {
    stop();
    return true;
}

bool track::stop_after(double) { return false; }

} // namespace midi
