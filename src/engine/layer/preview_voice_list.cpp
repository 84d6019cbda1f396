#include "engine/layer/preview_voice_list.h"

#include <cmath>
#include <utility>

#include "audio/cache/audio_sample_source.h"
#include "audio/tools/loop_region.h"
#include "modulation/ahdsr_mod.h"
#include "voice/voice.h"
#include "voice/zone.h"

namespace dsp::sampler {

namespace {

using hold = ranked_hold<ranked_spin_lock>;

// Full level at once, a linear fade over 2048 frames after the release.
std::unique_ptr<modifier::value_modifier> preview_envelope() {
    modifier::envelope_shape shape;
    shape.release = preview_voice_list::release_frames;
    shape.start_level = 0.0f;
    shape.hold_level = 1.0f;
    shape.sustain_level = 1.0f;
    return std::make_unique<modifier::ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0);
}

int32_t file_loop_mode(int32_t file_kind) noexcept { return file_kind == 2 ? 1 : file_kind == 6 ? 2 : 0; }

} // namespace

preview_voice_list::preview_voice_list(float sample_rate) : sample_rate_(sample_rate) {}

preview_voice_list::~preview_voice_list() { voices_.clear(); }

void preview_voice_list::play_file(audio::audio_sample_source& source, const std::string& url_text, int32_t file_kind,
                                   const std::atomic<float>* gain_factor, float gain) {
    if (source.is_empty()) return;
    {
        // The start of the sample comes into the cache before the voice needs it.
        audio::page_reference_list pages;
        source.pre_read(pages, 0, int64_t(pre_read_seconds * double(sample_rate_)), true);
    }
    stop();
    position_.store(0, std::memory_order_relaxed);

    voice_settings s;
    s.note = 255;
    s.velocity = 127;
    s.zone_id = -1;
    s.pitch_ratio = float(source.get_sample_rate()) / sample_rate_;
    s.rate_factor = s.pitch_ratio;
    s.volume_gain = gain;
    s.filter_sample_rate = sample_rate_;
    s.pre_read_seconds = float(pre_read_seconds);
    s.loop = audio::loop_region::from_source_loop(source.get_loop());
    s.loop.set_mode(file_loop_mode(file_kind));
    start(std::make_unique<voice>(s, &source), gain_factor, quendel::filez::sample_url(url_text));
}

void preview_voice_list::play_zone(zone& z, int32_t file_kind, const std::atomic<float>* gain_factor, float gain) {
    play_zone_frames(z, 0, -1, false, file_kind, gain_factor, gain);
}

void preview_voice_list::play_zone_range(zone& z, int32_t start_frame, int32_t end_frame, int32_t file_kind,
                                         const std::atomic<float>* gain_factor, float gain) {
    play_zone_frames(z, start_frame, end_frame, true, file_kind, gain_factor, gain);
}

int32_t preview_voice_list::zone_loop_mode(const zone& z, int32_t file_kind) noexcept {
    if (file_kind == 2) return 1;
    if (file_kind == 6) return z.sample().get_file_loop_mode() == 1 ? 1 : 2;
    return 0;
}

void preview_voice_list::play_zone_frames(zone& z, int32_t start_frame, int32_t end_frame, bool ranged,
                                          int32_t file_kind, const std::atomic<float>* gain_factor, float gain) {
    if (z.is_midi_file() || z.sample().get_source().is_empty()) return;
    stop();
    position_.store(0, std::memory_order_relaxed);

    const audio::audio_sample_source& source = z.sample().get_source();
    voice_settings s;
    s.note = 255;
    s.velocity = 127;
    s.zone_id = -1;
    s.pitch_ratio = z.pitch().get_ratio() * (float(source.get_sample_rate()) / sample_rate_);
    s.rate_factor = float(source.get_sample_rate()) / sample_rate_;
    s.volume_gain = z.volume().get_gain() * gain;
    s.pan = z.pan().get() * 0.01f;
    s.filter_sample_rate = sample_rate_;
    s.pre_read_seconds = float(pre_read_seconds);
    s.loop = z.sample().get_loop();
    s.loop.set_mode(zone_loop_mode(z, file_kind));
    s.start_frame = ranged ? start_frame : z.sample().get_start_frame();
    s.end_frame = ranged ? end_frame : z.sample().get_end_frame();
    s.play_mode = z.get_play_mode();
    start(ranged ? std::make_unique<voice>(voice::preview_range{}, s, z.sample()) : std::make_unique<voice>(s, z.sample()),
          gain_factor, quendel::filez::sample_url(z.sample().get_url()));
}

// Everything is made before the lock, which only relinks and swaps; what the swap displaces
// goes after it.
void preview_voice_list::start(std::unique_ptr<voice> v, const std::atomic<float>* gain_factor,
                               quendel::filez::sample_url item) {
    v->get_volume_list().add(preview_envelope());
    voice_list made;
    made.push_back(std::move(v));
    hold h(lock_);
    gain_factor_.store(gain_factor, std::memory_order_relaxed);
    voices_.splice(voices_.end(), made);
    std::swap(item_, item);
    count_.fetch_add(1, std::memory_order_relaxed);
}

void preview_voice_list::stop() {
    quendel::filez::sample_url none;
    hold h(lock_);
    update_position();
    for (voice& v : voices_)
        if (!v.is_released()) v.note_off(127, 0);
    std::swap(item_, none);
}

void preview_voice_list::clear() {
    voice_list gone;
    quendel::filez::sample_url none;
    {
        hold h(lock_);
        gone.splice(gone.end(), voices_);
        count_.store(0, std::memory_order_relaxed);
        std::swap(item_, none);
        position_.store(0, std::memory_order_relaxed);
    }
}

bool preview_voice_list::render(float* const* outputs, uint32_t frames, const audio_channel_info& output,
                                render_buffers& scratch, float gain_a, float gain_b) {
    hold h(lock_);
    if (voices_.empty()) return false;
    const std::atomic<float>* factor = gain_factor_.load(std::memory_order_relaxed);
    const float live = factor != nullptr ? factor->load(std::memory_order_relaxed) : 1.0f;
    for (voice& v : voices_) v.render(outputs, frames, output, {gain_a * live, gain_a * live}, {gain_b, gain_b}, scratch);
    update_position();
    remove_finished();
    return true;
}

bool preview_voice_list::idle() {
    hold h(lock_);
    if (voices_.empty()) return false;
    update_position();
    remove_finished();
    return true;
}

bool preview_voice_list::is_playing(const quendel::filez::sample_url& item) const {
    if (!has_voices() || item.empty()) return false;
    hold h(lock_);
    return !voices_.empty() && item_ == item;
}

const voice* preview_voice_list::newest() const noexcept {
    hold h(lock_);
    const voice* last = nullptr;
    for (const voice& v : voices_) last = &v;
    return last;
}

void preview_voice_list::update_position() noexcept {
    if (voices_.empty()) return;
    position_.store(int32_t(voices_.back().get_reader().position), std::memory_order_relaxed);
}

void preview_voice_list::remove_finished() noexcept {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->is_alive()) {
            ++it;
        } else {
            it = voices_.erase(it);
            count_.fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

} // namespace dsp::sampler
