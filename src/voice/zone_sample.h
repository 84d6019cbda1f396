#pragma once
// A zone's view of its sample file: the crossfading source over the shared sample, and what
// the zone keeps about it (URL text, frame range, volume, pan, pitch, loop, play count, the
// pitch marks of the time-stretch mode, tempo and slice markers). Stored as the "smpl" chunk:
// a fixed big-endian record, then "strn" with the URL and, as present, "mrkc" and "spmd".
#include <cstdint>
#include <memory>
#include <string>

#include "audio/pitchtime/pitch_marks_data.h"
#include "audio/pools/audio_load_context.h"
#include "audio/tools/loop_region.h"
#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "sys/spin_lock.h"
#include "voice/slice_marker_data.h"
#include "voice/x_fade_audio_sample_source.h"

namespace dsp::sampler {

class zone_sample {
public:
    static constexpr uint32_t chunk_tag = chunks::make_tag("smpl");
    static constexpr uint32_t chunk_version = 2010;
    // Versions below this use the old fixed layout with the URL at a fixed place.
    static constexpr uint32_t first_chunked_version = 2000;
    // From this version the record carries the tempo.
    static constexpr uint32_t first_tempo_version = 1001;
    static constexpr uint64_t record_bytes = 188;
    // The Elastique word after the record, from the current version on.
    static constexpr uint64_t elastique_bytes = 4;
    // Old layout: the URL's length and bytes.
    static constexpr uint64_t old_url_length_offset = 216;
    static constexpr uint64_t old_url_offset = 220;
    // Block size of the pitch-mark analysis.
    static constexpr int64_t analysis_block = 1024;

    // The part of an imported file: its source (may be null), then reset from the source, the
    // loop applied and the pitch marks brought up to date. The allocator gives the crossfade
    // pages (null: the heap) and must outlive the part.
    zone_sample(audio::audio_sample_source* source, memory::dynamic_memory* allocator, const std::string& url);
    // The part of a MIDI-file zone: no source, everything at its default.
    explicit zone_sample(memory::dynamic_memory* allocator);
    zone_sample(const zone_sample& other);
    zone_sample& operator=(const zone_sample&) = delete;
    ~zone_sample();

    // The part as the sample source voices read.
    x_fade_audio_sample_source& get_source() noexcept { return source_; }
    const x_fade_audio_sample_source& get_source() const noexcept { return source_; }
    bool has_source() const { return !source_.is_empty(); }

    void reset_from_source();
    // The loop to the crossfading source; with Elastique on, a forward/backward loop plays
    // forward there while the stored loop keeps its mode.
    void apply_loop();
    void set_elastique_mode(int32_t mode);
    void update_pitch_marks();
    void set_loop_mode(int32_t mode);
    void set_loop(const audio::loop_region& loop);
    void set_source(audio::audio_sample_source* source);
    // The inner file's type (audiofiles::format_type), 0 when it is not a file.
    int32_t get_file_type() const;
    void release_audio();
    // Asks the pools again for the sample of the URL text (nothing to do when it is empty);
    // a sample the pools cannot give leaves the part without a source, the URL kept.
    void reload_audio(quendel::filez::audio_load_context& context, bool whole_sample);
    // The same in two steps, for a part that voices may play: what the pools give (they may
    // ask the person where a sample went) and the pitch marks analysed over it are found aside,
    // with no lock held; taking them in is a few swaps, under whatever keeps voices off the part.
    struct found_audio {
        ::audio::counted_hold<::audio::audio_sample_source> source;
        std::string url;
        std::unique_ptr<elastique::soloist_pitch_marks_data> marks;
        memory::counted_ptr<elastique::pitch_mark_instance> instance;
        explicit operator bool() const noexcept { return bool(source); }
    };
    // Empty when the URL text is empty or names no sample the pools give.
    found_audio find_audio(quendel::filez::audio_load_context& context, bool whole_sample) const;
    // Nothing for an empty find. What the part lets go of is left in `found`, to be freed
    // after the lock; the slices learn the new length in finish_take, outside it (they publish
    // themselves).
    void take_audio(found_audio& found) noexcept;
    void finish_take();
    // The same for another URL, whose sample the part then starts from afresh (range, loop,
    // tempo and slices of the new sample); the URL text is kept even when nothing is found.
    found_audio find_replacement(const std::string& url, quendel::filez::audio_load_context& context,
                                 bool whole_sample) const;
    void take_replacement(found_audio& found) noexcept;
    void finish_replacement();
    // The pitch marks a time-stretch mode asks for, analysed aside over the part as it plays
    // (none outside the mode or without a source); the mode and the marks then change together
    // in a few swaps, what the part let go of left in `analysed`.
    found_audio analyse_for_mode(int32_t mode) const;
    void set_elastique_mode_with(int32_t mode, found_audio& analysed) noexcept;
    void replace_audio(const std::string& url, quendel::filez::audio_load_context& context, bool whole_sample);
    // Volume = -6 log2 of the peak over the crossfaded sample: 0 dB for a peak of 1 or more,
    // the top of the range for silence.
    void normalize();
    // One more voice was started on the part.
    void count_play() noexcept;
    // The RAM cleaner starts counting again.
    void reset_play_count() noexcept;

    // Reads a "smpl" chunk into a new part. Refuses another tag ("not a valid sample chunk!"),
    // a newer version ("cannot load sample chunk! newer version needed!"), a payload too short
    // for its record or URL and broken sub-chunks (the chunk stream's and string chunk's
    // errors): all err::runtime_error, and nothing of the part survives.
    static std::unique_ptr<zone_sample> load_chunk(quendel::filez::audio_load_context& context,
                                                   const chunks::chunk& stored, bool whole_sample, bool only_played,
                                                   bool skip_audio);
    // Same, without the pools: the audio is never looked up (for readers that only inspect).
    static std::unique_ptr<zone_sample> load_chunk(const chunks::chunk& stored, memory::dynamic_memory* allocator);
    // Appends the whole chunk, header first; returns the bytes appended.
    uint64_t write_chunk(std::string& out) const;

    const std::string& get_url() const noexcept { return url_; }
    void set_url(const std::string& url) { url_ = url; }
    int32_t get_start_frame() const noexcept { return start_frame_; }
    int32_t get_end_frame() const noexcept { return end_frame_; }
    void set_range(int32_t start, int32_t end) noexcept {
        start_frame_ = start;
        end_frame_ = end;
    }
    // The editors' setters, each held within the source. Callers outside the render hold the
    // layer lock exclusively, so no voice starts between two of them.
    // At or past the length (unsigned): length - 1 (-1 without a source).
    void set_start_frame(int32_t frame) noexcept;
    // Past the length (unsigned): the length (0 without a source).
    void set_end_frame(int32_t frame) noexcept;
    // Each recomputes the loop in force and, when it fades, the pitch marks.
    void set_loop_start(int32_t frame);
    void set_loop_end(int32_t frame);
    // The smallest of the value, the loop start and the loop length; an equal value: nothing.
    void set_loop_crossfade(int32_t frames);
    // Frames of the source, 0 without one.
    int64_t get_source_length() const;
    values::volume<-120, 12, 10>& volume() noexcept { return volume_; }
    const values::volume<-120, 12, 10>& volume() const noexcept { return volume_; }
    values::straight_float<-100, 100, 1>& pan() noexcept { return pan_; }
    const values::straight_float<-100, 100, 1>& pan() const noexcept { return pan_; }
    values::pitch<-60, 60, 100>& pitch() noexcept { return pitch_; }
    const values::pitch<-60, 60, 100>& pitch() const noexcept { return pitch_; }
    values::straight_float<0, 999, 1000>& tempo() noexcept { return tempo_; }
    const values::straight_float<0, 999, 1000>& tempo() const noexcept { return tempo_; }
    uint32_t get_reserved(int index) const noexcept { return reserved_[index & 1]; }
    void set_reserved(int index, uint32_t value) noexcept { reserved_[index & 1] = value; }
    const audio::loop_region& get_loop() const noexcept { return loop_; }
    int32_t get_file_loop_mode() const noexcept { return file_loop_mode_; }
    int32_t get_play_count() const noexcept { return play_count_; }
    int32_t get_elastique_mode() const noexcept { return elastique_mode_; }
    const elastique::soloist_pitch_marks_data* get_pitch_marks() const noexcept { return pitch_marks_.get(); }
    const memory::counted_ptr<elastique::pitch_mark_instance>& get_pitch_mark_instance() const noexcept {
        return pitch_mark_instance_;
    }
    VST::quendel::slice_marker_data& slices() noexcept { return slices_; }
    const VST::quendel::slice_marker_data& slices() const noexcept { return slices_; }

private:
    void read_record(const uint8_t* record, uint32_t version);
    // reset_from_source in its two parts: the fields, and the slices (which allocate and
    // publish themselves under their own lock).
    void reset_fields_from_source() noexcept;
    void reset_slices_from_source();
    // The loop a sample brings: its file's, else the whole sample (mode 0).
    static audio::loop_region loop_of(const audio::audio_sample_source& source);
    // The loop as the crossfading source plays it in the given time-stretch mode.
    static audio::loop_region played_loop(audio::loop_region loop, int32_t mode) noexcept;
    // Marks and the kit's copy over the source, or none when the analysis fails (logged).
    static void analyse(x_fade_audio_sample_source& over, found_audio& into);
    // The pitch marks of an "spmd" chunk: fitted to the source when there is one.
    void take_pitch_marks(const chunks::chunk& stored);
    void set_pitch_marks(std::unique_ptr<elastique::soloist_pitch_marks_data> marks);
    void drop_pitch_marks() noexcept;

    x_fade_audio_sample_source source_;
    std::string url_;
    int32_t start_frame_ = 0;
    int32_t end_frame_ = 0;
    values::volume<-120, 12, 10> volume_{0.0f};
    values::straight_float<-100, 100, 1> pan_{0.0f};
    values::pitch<-60, 60, 100> pitch_{0.0f};
    uint32_t reserved_[2] = {};
    audio::loop_region loop_;
    int32_t file_loop_mode_ = 0;
    platform::sys::spin_lock play_count_lock_;
    // Counted under the lock by the render; copies and the editor read it without.
    shared_field<int32_t> play_count_{0};
    std::unique_ptr<elastique::soloist_pitch_marks_data> pitch_marks_;
    memory::counted_ptr<elastique::pitch_mark_instance> pitch_mark_instance_;
    int32_t elastique_mode_ = 0;
    values::straight_float<0, 999, 1000> tempo_{0.0f};
    VST::quendel::slice_marker_data slices_;
};

} // namespace dsp::sampler
