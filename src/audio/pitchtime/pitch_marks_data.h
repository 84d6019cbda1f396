#pragma once
// The pitch marks of one sample: analysed once from the whole sample, stored with it as an
// "spmd" chunk, and loaded into a kit container that every renderer of the sample shares.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/pitchtime/kit.h"
#include "audio/pitchtime/synthesis_instances.h"
#include "base/chunks/chunk.h"

namespace elastique {

class soloist_pitch_marks_data {
public:
    static constexpr uint32_t chunk_tag = chunks::make_tag("spmd");
    static constexpr uint32_t chunk_version = 1000;
    // Version and count, then per mark its position and five floats: 4 bytes each.
    static constexpr uint64_t chunk_header_bytes = 8;
    static constexpr uint64_t chunk_mark_bytes = 24;
    static constexpr int64_t analysis_capacity = 8192;

    // Analyses the whole source in blocks of block_size frames and drops the source's cached
    // pages afterwards. The flag is not used. Throws err::runtime_error when the kit cannot
    // analyse the source (no channels, no sample rate) or fails.
    soloist_pitch_marks_data(audio::audio_sample_source& source, int64_t block_size, bool flag,
                             const kit& analyser = kit::ours());
    // Reads an "spmd" chunk; throws err::runtime_error for another tag, a newer version or a
    // count of marks that does not fit the payload.
    explicit soloist_pitch_marks_data(const chunks::chunk& stored);
    soloist_pitch_marks_data(const soloist_pitch_marks_data& other);
    soloist_pitch_marks_data& operator=(const soloist_pitch_marks_data&) = delete;
    virtual ~soloist_pitch_marks_data();

    // "spmd", version 1000, the count and the marks; positions keep their low 32 bits.
    chunks::chunk to_chunk() const;

    const pitch_mark* get_marks() const noexcept { return marks_.data(); }
    int64_t get_count() const noexcept { return int64_t(marks_.size()); }
    std::span<const pitch_mark> marks() const noexcept { return marks_; }

    // Whether the marks are fit to play a source of that many frames: ordered, consistently
    // spaced, finite and covering it from start to end.
    bool fits(int64_t source_length) const noexcept;

private:
    std::vector<pitch_mark> marks_;
};

// The marks stored with a sample when the chunk reads and its marks fit the source, else the
// source analysed anew (block size 1024): stored marks are derived data, so a bad chunk costs
// an analysis, never the sample.
std::unique_ptr<soloist_pitch_marks_data> read_or_analyse_pitch_marks(const chunks::chunk& stored,
                                                                      audio::audio_sample_source& source,
                                                                      const kit& analyser = kit::ours());

// A kit container loaded with a copy of a sample's marks; renderers of the sample share it
// through a memory::counted_ptr and their syntheses read it in place.
class pitch_mark_instance {
public:
    // For a sample of that many channels. Throws err::runtime_error when the kit refuses the
    // marks (they would play as silence). Made on loading threads: it fills the context's
    // synthesis pool for the channel count, so that the first voice finds one there.
    pitch_mark_instance(const soloist_pitch_marks_data& marks, uint32_t channels,
                        synthesis_context& context = synthesis_context::process_wide());
    pitch_mark_instance(const pitch_mark_instance&) = delete;
    pitch_mark_instance& operator=(const pitch_mark_instance&) = delete;
    virtual ~pitch_mark_instance();

    const kit_pitch_marks& get_marks() const noexcept { return marks_; }

private:
    kit_pitch_marks marks_;
};

} // namespace elastique
