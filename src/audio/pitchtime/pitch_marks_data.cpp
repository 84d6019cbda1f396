#include "audio/pitchtime/pitch_marks_data.h"

#include <bit>
#include <string>

#include "audio/pitchtime/scratch_buffers.h"
#include "audio/pitchtime/synthesis_instances.h"
#include "audio/tools/sample_readers.h"
#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/log/logbook.h"

namespace elastique {

namespace {

void check_analysis(int status) {
    if (status != PITCHTIME_OK)
        throw err::runtime_error("soloist_pitch_marks_data::soloist_pitch_marks_data() the analysis failed, kit error " +
                                 std::to_string(status) + "!");
}

// Drops the pages the analysis pulled in, whichever way it ends.
struct clear_source_pages {
    audio::audio_sample_source& source;
    ~clear_source_pages() { source.clear(); }
};

} // namespace

soloist_pitch_marks_data::soloist_pitch_marks_data(audio::audio_sample_source& source, int64_t block_size, bool,
                                                   const kit& analyser) {
    if (block_size < 1)
        throw err::out_of_range("soloist_pitch_marks_data::soloist_pitch_marks_data() block size " +
                                std::to_string(block_size) + "!");
    const uint32_t channels = source.get_channels();
    const auto sample_rate = float(source.get_sample_rate());
    const int64_t length = source.get_length();
    clear_source_pages clear_pages{source};

    kit_pitch_marks container;
    if (container.init(analysis_capacity) != PITCHTIME_OK)
        throw err::runtime_error("soloist_pitch_marks_data::soloist_pitch_marks_data() no room for pitch marks!");
    const std::unique_ptr<kit_analysis> analysis = analyser.create_analysis(container, int(channels), sample_rate);
    scratch_buffers scratch(memory::heap_memory::instance(), uint64_t(block_size), channels);

    for (int64_t position = 0; position < length;) {
        const int64_t got = Audio::tools::read(scratch.channels(), 0, source, channels, position, block_size);
        if (got <= 0) break;
        check_analysis(analysis->process(scratch.channels(), got));
        position += got;
    }
    check_analysis(analysis->finish());
    const std::span<const pitch_mark> found = container.get();
    marks_.assign(found.begin(), found.end());
}

soloist_pitch_marks_data::soloist_pitch_marks_data(const chunks::chunk& stored) {
    if (stored.get_tag() != chunk_tag)
        throw err::runtime_error("soloist_pitch_marks_data! not a pitch-mark chunk: '" +
                                 chunks::tag_to_string(stored.get_tag()) + "'!");
    const uint64_t size = stored.get_size();
    const uint8_t* bytes = stored.get_bytes();
    if (size < chunk_header_bytes)
        throw err::runtime_error("soloist_pitch_marks_data! chunk of " + std::to_string(size) + " bytes is too short!");
    if (chunks::read_be32(bytes) > chunk_version)
        throw err::runtime_error("soloist_pitch_marks_data! newer version needed!");
    // The count is only believed as far as the payload holds its marks.
    const auto count = int32_t(chunks::read_be32(bytes + 4));
    if (count < 0 || uint64_t(count) > (size - chunk_header_bytes) / chunk_mark_bytes)
        throw err::runtime_error("soloist_pitch_marks_data! " + std::to_string(count) +
                                 " marks do not fit a payload of " + std::to_string(size) + " bytes!");
    marks_.resize(size_t(count));
    const uint8_t* p = bytes + chunk_header_bytes;
    for (pitch_mark& m : marks_) {
        m.position = int32_t(chunks::read_be32(p));
        m.period = std::bit_cast<float>(chunks::read_be32(p + 4));
        m.previous_period = std::bit_cast<float>(chunks::read_be32(p + 8));
        m.voicing = std::bit_cast<float>(chunks::read_be32(p + 12));
        m.reserved[0] = std::bit_cast<float>(chunks::read_be32(p + 16));
        m.reserved[1] = std::bit_cast<float>(chunks::read_be32(p + 20));
        p += chunk_mark_bytes;
    }
}

soloist_pitch_marks_data::soloist_pitch_marks_data(const soloist_pitch_marks_data& other) = default;

soloist_pitch_marks_data::~soloist_pitch_marks_data() = default;

chunks::chunk soloist_pitch_marks_data::to_chunk() const {
    chunks::mutable_chunk out(chunk_tag);
    out.append_uint32(chunk_version);
    out.append_uint32(uint32_t(marks_.size()));
    for (const pitch_mark& m : marks_) {
        out.append_uint32(uint32_t(uint64_t(m.position)));
        out.append_float(m.period);
        out.append_float(m.previous_period);
        out.append_float(m.voicing);
        out.append_float(m.reserved[0]);
        out.append_float(m.reserved[1]);
    }
    return out;
}

bool soloist_pitch_marks_data::fits(int64_t source_length) const noexcept {
    return kit_pitch_marks::check(marks_, source_length);
}

std::unique_ptr<soloist_pitch_marks_data> read_or_analyse_pitch_marks(const chunks::chunk& stored,
                                                                      audio::audio_sample_source& source,
                                                                      const kit& analyser) {
    try {
        auto marks = std::make_unique<soloist_pitch_marks_data>(stored);
        if (marks->fits(source.get_length())) return marks;
        err::log("soloist_pitch_marks_data: stored pitch marks do not fit their sample; analysing it again",
                 corvath::log_warning, corvath::log_to_file);
    } catch (const err::runtime_error&) {
        // Already logged where it was raised; the analysis below replaces what was refused.
    }
    return std::make_unique<soloist_pitch_marks_data>(source, 1024, true, analyser);
}

pitch_mark_instance::pitch_mark_instance(const soloist_pitch_marks_data& marks, uint32_t channels,
                                         synthesis_context& context) {
    if (marks_.set(marks.marks()) != PITCHTIME_OK)
        throw err::runtime_error("pitch_mark_instance::pitch_mark_instance() the kit refused " +
                                 std::to_string(marks.get_count()) + " pitch marks!");
    context.prepare(channels);
}

pitch_mark_instance::~pitch_mark_instance() = default;

} // namespace elastique
