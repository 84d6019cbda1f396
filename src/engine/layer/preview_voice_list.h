#pragma once
// Auditioning outside the note handling: a sample file from the browser, a whole zone or a
// frame range of a zone. The project has one list and every layer its own. Starting a preview
// releases the previous one, so one item is auditioned at a time while released voices fade
// out over 2048 frames.
//
// Threads: the editor starts and stops previews; the project's block renders every list after
// the mixer, on the audio thread. The voice is built outside the lock and linked under it; stop
// and render hold the lock for their whole work, which is bounded and takes nothing from the
// heap. A voice's reader holds a count on the source it reads, so no purge of the pools takes
// a file's source from under it; a zone's voice reads the zone's sample, and whoever removes
// the zone clears the list first.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/url/sample_url.h"
#include "base/containers/item_list.h"
#include "engine/engine_locks.h"
#include "fx/core/audio_channel_info.h"

namespace audio {
class audio_sample_source;
}

namespace dsp::sampler {

class render_buffers;
class voice;
class zone;

class preview_voice_list {
public:
    static constexpr uint64_t release_frames = 2048;
    static constexpr double pre_read_seconds = 0.3;

    explicit preview_voice_list(float sample_rate = 44100.0f);
    preview_voice_list(const preview_voice_list&) = delete;
    preview_voice_list& operator=(const preview_voice_list&) = delete;
    ~preview_voice_list();

    // An empty source starts nothing and leaves the previous preview playing. gain_factor,
    // when given, is read live in every block (the project's preview volume).
    void play_file(audio::audio_sample_source& source, const std::string& url_text, int32_t file_kind,
                   const std::atomic<float>* gain_factor, float gain);
    // A zone without sample source starts nothing.
    void play_zone(zone& z, int32_t file_kind, const std::atomic<float>* gain_factor, float gain);
    // The frames from start to end of the zone's sample.
    void play_zone_range(zone& z, int32_t start_frame, int32_t end_frame, int32_t file_kind,
                         const std::atomic<float>* gain_factor, float gain);
    // Releases every voice not yet released; the item becomes empty.
    void stop();
    // Every voice goes at once.
    void clear();
    // Adds the voices' block into the outputs (the project's own buffers, frames rounded up to
    // 4 as the voices write them); false when there were none. Audio thread.
    bool render(float* const* outputs, uint32_t frames, const audio_channel_info& output, render_buffers& scratch,
                float gain_a, float gain_b);
    // The bookkeeping of render without rendering.
    bool idle();

    bool has_voices() const noexcept { return count_.load(std::memory_order_relaxed) != 0; }
    std::size_t get_voice_count() const noexcept { return count_.load(std::memory_order_relaxed); }
    // Whether the item is the one auditioned and its voice still sounds: a bounded compare
    // under the lock, for any thread.
    bool is_playing(const quendel::filez::sample_url& item) const;
    // The item being auditioned; the empty URL when none. Editor thread, for tests.
    const quendel::filez::sample_url& get_item() const noexcept { return item_; }
    int32_t get_position() const noexcept { return position_.load(std::memory_order_relaxed); }
    float get_sample_rate() const noexcept { return sample_rate_; }
    void set_sample_rate(float rate) noexcept { sample_rate_ = rate; }
    // The newest voice, for tests and the sample editor's cursor; null when none.
    const voice* newest() const noexcept;

private:
    using voice_list = Container::owning_list<voice>;

    void start(std::unique_ptr<voice> v, const std::atomic<float>* gain_factor, quendel::filez::sample_url item);
    void update_position() noexcept;
    void remove_finished() noexcept;
    static int32_t zone_loop_mode(const zone& z, int32_t file_kind) noexcept;
    void play_zone_frames(zone& z, int32_t start_frame, int32_t end_frame, bool ranged, int32_t file_kind,
                          const std::atomic<float>* gain_factor, float gain);

    voice_list voices_;
    std::atomic<const std::atomic<float>*> gain_factor_{nullptr};
    mutable ranked_spin_lock lock_{lock_rank::layer_preview};
    // Written under the lock (swapped, so nothing is freed there), read by the editor.
    quendel::filez::sample_url item_;
    float sample_rate_;
    std::atomic<int32_t> position_{0};
    std::atomic<std::size_t> count_{0};
};

} // namespace dsp::sampler
