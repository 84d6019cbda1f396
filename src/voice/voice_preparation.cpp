#include "voice/voice_preparation.h"

#include <cmath>

#include "modulation/ahdsr_mod.h"
#include "voice/zone_sample.h"

namespace dsp::sampler {

namespace {

int32_t loop_mode_for(int32_t play_mode, const zone_sample* part) noexcept {
    if (play_mode == 2) return 1;
    if (play_mode == 6) return part != nullptr && part->get_elastique_mode() != 0 ? 1 : 2;
    return 0;
}

} // namespace

voice_preparation::voice_preparation(zone_sample* part, int32_t play_mode_, bool reverse_, int32_t delay_,
                                     int32_t skip_, float volume_, float pan_, float pitch_, int32_t note_)
    : loop(part != nullptr ? part->get_loop() : audio::loop_region()), sample_part(part), volume(volume_), pan(pan_),
      pitch(pitch_), start_frame(part != nullptr ? part->get_start_frame() : 0),
      end_frame(part != nullptr ? part->get_end_frame() : 0), delay(delay_), skip(skip_), note(note_),
      play_mode(play_mode_), reverse(reverse_) {
    loop.set_mode(loop_mode_for(play_mode_, part));
}

voice_preparation::~voice_preparation() = default;

void voice_preparation::set_loop(int32_t start, int32_t end) noexcept {
    loop.set_start(start);
    loop.set_end(end);
    loop.set_mode(start != -1 ? 1 : 0);
}

void voice_preparation::get_loop(int64_t& start, int64_t& end) const noexcept {
    if (loop.get_mode() == 0) {
        start = end = -1;
        return;
    }
    start = int64_t(uint32_t(loop.get_start()));
    end = int64_t(uint32_t(loop.get_end()));
}

void voice_preparation::append_volume_asr(float attack_ms, float level, float release_ms) {
    double per_ms = 0.001;
    if (sample_part != nullptr && sample_part->has_source()) per_ms = double(sample_part->get_source().get_sample_rate()) * 0.001;
    modifier::envelope_shape shape;
    shape.attack = uint64_t(std::max(0.0, std::trunc(double(attack_ms) * per_ms)));
    shape.release = uint64_t(std::max(0.0, std::trunc(double(release_ms) * per_ms)));
    shape.hold_level = level;
    shape.sustain_level = level;
    modifiers.add(std::make_unique<modifier::ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0));
}

} // namespace dsp::sampler
