#include "voice/zone_sample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "audio/cache/cached_audio_file.h"
#include "audio/pools/audio_pools.h"
#include "audio/tools/block_operations.h"
#include "audio/url/sample_url.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"

namespace dsp::sampler {

namespace {

constexpr int log_level = 8;
constexpr int log_file_and_console = 3;

// Payload offsets of the fixed record.
enum : uint64_t {
    at_version = 0,
    at_start = 4,
    at_end = 8,
    at_volume = 12,
    at_pan = 16,
    at_pitch = 20,
    at_reserved = 24,
    at_loop = 80,
    at_file_loop_mode = 176,
    at_play_count = 180,
    at_tempo = 184,
};

int32_t word(const uint8_t* record, uint64_t offset) noexcept { return int32_t(chunks::read_be32(record + offset)); }
float real(const uint8_t* record, uint64_t offset) noexcept {
    return std::bit_cast<float>(chunks::read_be32(record + offset));
}
void put(uint8_t* record, uint64_t offset, uint32_t value) noexcept { chunks::write_be32(record + offset, value); }
void put(uint8_t* record, uint64_t offset, float value) noexcept {
    chunks::write_be32(record + offset, std::bit_cast<uint32_t>(value));
}

int32_t frame_word(int64_t frames) noexcept {
    return int32_t(std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max()));
}

const audiofiles::cache::audiofile* file_of(const audio::counted_hold<audio::audio_sample_source>& source) noexcept {
    return dynamic_cast<const audiofiles::cache::audiofile*>(source.get());
}

} // namespace

// --- construction ------------------------------------------------------------------------

zone_sample::zone_sample(audio::audio_sample_source* source, memory::dynamic_memory* allocator,
                         const std::string& url)
    : source_(source, allocator, 0), url_(url), end_frame_(source ? frame_word(source->get_length()) : 0) {
    reset_from_source();
    apply_loop();
    update_pitch_marks();
}

zone_sample::zone_sample(memory::dynamic_memory* allocator) : source_(nullptr, allocator, 0) {}

zone_sample::zone_sample(const zone_sample& other)
    : source_(other.source_), url_(other.url_), start_frame_(other.start_frame_), end_frame_(other.end_frame_),
      volume_(other.volume_), pan_(other.pan_), pitch_(other.pitch_), loop_(other.loop_),
      file_loop_mode_(other.file_loop_mode_), play_count_(other.play_count_),
      pitch_marks_(other.pitch_marks_ ? std::make_unique<elastique::soloist_pitch_marks_data>(*other.pitch_marks_)
                                      : nullptr),
      pitch_mark_instance_(other.pitch_mark_instance_), elastique_mode_(other.elastique_mode_),
      tempo_(other.tempo_), slices_(other.slices_) {
    reserved_[0] = other.reserved_[0];
    reserved_[1] = other.reserved_[1];
}

zone_sample::~zone_sample() = default;

// --- source ------------------------------------------------------------------------------

void zone_sample::reset_from_source() {
    reset_fields_from_source();
    reset_slices_from_source();
}

audio::loop_region zone_sample::loop_of(const audio::audio_sample_source& source) {
    audio::loop_region loop = audio::loop_region::from_source_loop(source.get_loop());
    if (loop.get_mode() == 0) {
        loop.set_start(0);
        loop.set_end(frame_word(source.get_length()));
    }
    return loop;
}

void zone_sample::reset_fields_from_source() noexcept {
    const auto source = source_.get_source();
    start_frame_ = 0;
    if (source) {
        end_frame_ = frame_word(source->get_length());
        loop_ = loop_of(*source);
        if (const auto* file = file_of(source); file && file->get_format().tempo > 0.0f)
            tempo_.set(file->get_format().tempo);
    } else {
        end_frame_ = 0;
    }
    file_loop_mode_ = loop_.get_mode();
}

void zone_sample::reset_slices_from_source() {
    const auto source = source_.get_source();
    if (source) {
        const int64_t length = source->get_length();
        const tools::mark_pos_list& marks = source->get_markers();
        if (!marks.empty()) {
            tools::marker_list list(frame_word(length));
            for (const tools::mark_pos& m : marks)
                list.append(frame_word(int64_t(std::min<uint64_t>(m.position, INT32_MAX))),
                            frame_word(int64_t(std::min<uint64_t>(m.position, INT32_MAX))), 0, m.name);
            // Appended first, sorted and ended once: the same list as adding one by one.
            list.sort();
            list.update_ends();
            slices_.create(list);
        }
    }
    slices_.set_length(source ? frame_word(source->get_length()) : 0);
}

audio::loop_region zone_sample::played_loop(audio::loop_region loop, int32_t mode) noexcept {
    if (mode == 1 && (loop.get_mode() & 0xFF) == 2) loop.set_mode((loop.get_mode() & ~0xFF) | 1);
    return loop;
}

void zone_sample::apply_loop() { source_.set_loop(played_loop(loop_, elastique_mode_)); }

void zone_sample::set_elastique_mode(int32_t mode) {
    if (mode == elastique_mode_) return;
    elastique_mode_ = mode;
    apply_loop();
    update_pitch_marks();
}

zone_sample::found_audio zone_sample::analyse_for_mode(int32_t mode) const {
    found_audio analysed;
    if (mode != 1 || !has_source()) return analysed;
    // A copy shares the inner source and the allocator; its crossfade pages are its own.
    x_fade_audio_sample_source over(source_);
    over.set_loop(played_loop(loop_, mode));
    analyse(over, analysed);
    return analysed;
}

void zone_sample::set_elastique_mode_with(int32_t mode, found_audio& analysed) noexcept {
    if (mode == elastique_mode_) return;
    elastique_mode_ = mode;
    apply_loop();
    pitch_marks_.swap(analysed.marks);
    pitch_mark_instance_.swap(analysed.instance);
}

void zone_sample::analyse(x_fade_audio_sample_source& over, found_audio& into) {
    try {
        // The crossfaded audio is what plays, so that is what is analysed.
        auto marks = std::make_unique<elastique::soloist_pitch_marks_data>(over, analysis_block, true);
        into.instance = memory::counted_ptr<elastique::pitch_mark_instance>(
            new elastique::pitch_mark_instance(*marks, over.get_channels()));
        into.marks = std::move(marks);
    } catch (const err::exception& e) {
        // Derived data: the sample plays on without marks.
        into.marks.reset();
        into.instance.reset();
        err::log(std::string("zone_sample::update_pitch_marks() ") + e.what(), log_level, log_file_and_console);
    }
}

void zone_sample::update_pitch_marks() {
    if (elastique_mode_ != 1 || !has_source()) {
        drop_pitch_marks();
        return;
    }
    found_audio analysed;
    analyse(source_, analysed);
    pitch_marks_ = std::move(analysed.marks);
    pitch_mark_instance_ = std::move(analysed.instance);
}

void zone_sample::set_pitch_marks(std::unique_ptr<elastique::soloist_pitch_marks_data> marks) {
    // The kit's copy is made for the sample's channel count; a part without a source keeps the
    // marks alone until one comes.
    memory::counted_ptr<elastique::pitch_mark_instance> instance =
        has_source() ? memory::counted_ptr<elastique::pitch_mark_instance>(
                           new elastique::pitch_mark_instance(*marks, source_.get_channels()))
                     : memory::counted_ptr<elastique::pitch_mark_instance>();
    pitch_marks_ = std::move(marks);
    pitch_mark_instance_ = std::move(instance);
}

void zone_sample::drop_pitch_marks() noexcept {
    pitch_mark_instance_.reset();
    pitch_marks_.reset();
}

void zone_sample::set_loop_mode(int32_t mode) {
    loop_.set_mode(mode);
    apply_loop();
    if (loop_.get_crossfade() != 0) update_pitch_marks();
}

void zone_sample::set_loop(const audio::loop_region& loop) {
    const int32_t old_crossfade = loop_.get_crossfade();
    loop_ = loop;
    apply_loop();
    if (old_crossfade != 0 || loop_.get_crossfade() != 0) update_pitch_marks();
}

int64_t zone_sample::get_source_length() const {
    return source_.is_empty() ? 0 : std::max<int64_t>(source_.get_length(), 0);
}

void zone_sample::set_start_frame(int32_t frame) noexcept {
    const int64_t length = get_source_length();
    start_frame_ = uint64_t(uint32_t(frame)) >= uint64_t(length) ? int32_t(length - 1) : frame;
}

void zone_sample::set_end_frame(int32_t frame) noexcept {
    const int64_t length = get_source_length();
    end_frame_ = uint64_t(length) < uint64_t(uint32_t(frame)) ? int32_t(length) : frame;
}

void zone_sample::set_loop_start(int32_t frame) {
    audio::loop_region loop = loop_;
    loop.set_start(frame);
    set_loop(loop);
}

void zone_sample::set_loop_end(int32_t frame) {
    audio::loop_region loop = loop_;
    loop.set_end(int32_t(std::min<int64_t>(frame, get_source_length())));
    set_loop(loop);
}

void zone_sample::set_loop_crossfade(int32_t frames) {
    if (frames == loop_.get_crossfade()) return;
    audio::loop_region loop = loop_;
    const int64_t loop_length = int64_t(loop.get_end()) - int64_t(loop.get_start());
    const int64_t x = std::min<int64_t>({int64_t(frames), int64_t(loop.get_start()), std::max<int64_t>(loop_length, 0)});
    loop.set_crossfade(int32_t(std::max<int64_t>(x, 0)));
    set_loop(loop);
}

void zone_sample::set_source(audio::audio_sample_source* source) { source_.set_source(source); }

int32_t zone_sample::get_file_type() const {
    const auto* file = file_of(source_.get_source());
    return file ? file->get_file_type() : 0;
}

void zone_sample::release_audio() { set_source(nullptr); }

void zone_sample::reload_audio(quendel::filez::audio_load_context& context, bool whole_sample) {
    found_audio found = find_audio(context, whole_sample);
    if (!found) {
        set_source(nullptr);
        return;
    }
    take_audio(found);
    finish_take();
}

zone_sample::found_audio zone_sample::find_audio(quendel::filez::audio_load_context& context, bool whole_sample) const {
    found_audio found;
    if (url_.empty()) return found;
    try {
        quendel::filez::sample_url url(url_);
        found.source = context.get_pools().get_audio(context, url, whole_sample);
        if (!found.source) return found;
        found.url = url.to_string();
    } catch (const err::exception& e) {
        // A URL text that names no file: the part stays without a source and keeps the text.
        err::log(std::string("zone_sample::reload_audio() ") + e.what(), log_level, log_file_and_console);
        found.source.reset();
        return found;
    }
    if (elastique_mode_ == 1) {
        x_fade_audio_sample_source over(source_);
        over.set_source(found.source.get());
        over.set_loop(played_loop(loop_, elastique_mode_));
        analyse(over, found);
    }
    return found;
}

void zone_sample::take_audio(found_audio& found) noexcept {
    if (!found) return;
    source_.set_source(found.source.get());
    url_.swap(found.url);
    apply_loop();
    pitch_marks_.swap(found.marks);
    pitch_mark_instance_.swap(found.instance);
}

void zone_sample::finish_take() {
    if (has_source()) slices_.set_length(frame_word(source_.get_length()));
}

void zone_sample::replace_audio(const std::string& url, quendel::filez::audio_load_context& context,
                                bool whole_sample) {
    found_audio found = find_replacement(url, context, whole_sample);
    take_replacement(found);
    finish_replacement();
}

zone_sample::found_audio zone_sample::find_replacement(const std::string& url,
                                                       quendel::filez::audio_load_context& context,
                                                       bool whole_sample) const {
    found_audio found;
    found.url = url;
    if (url.empty()) return found;
    try {
        quendel::filez::sample_url parsed(url);
        found.source = context.get_pools().get_audio(context, parsed, whole_sample);
        if (found.source) found.url = parsed.to_string();
    } catch (const err::exception& e) {
        err::log(std::string("zone_sample::reload_audio() ") + e.what(), log_level, log_file_and_console);
        found.source.reset();
    }
    if (found.source && elastique_mode_ == 1) {
        // Analysed as it will play: the new sample's own loop.
        x_fade_audio_sample_source over(source_);
        over.set_source(found.source.get());
        over.set_loop(played_loop(loop_of(*found.source), elastique_mode_));
        analyse(over, found);
    }
    return found;
}

void zone_sample::take_replacement(found_audio& found) noexcept {
    source_.set_source(found.source.get());
    url_.swap(found.url);
    reset_fields_from_source();
    apply_loop();
    if (!has_source()) return;
    pitch_marks_.swap(found.marks);
    pitch_mark_instance_.swap(found.instance);
}

void zone_sample::finish_replacement() { reset_slices_from_source(); }

void zone_sample::normalize() {
    if (!has_source()) return;
    const int64_t length = source_.get_length();
    float peak = 0.0f;
    for (int64_t at = 0; at < length;) {
        const audio::float_buffers_data_page_reference r = source_.get(at);
        const uint64_t end = std::min<uint64_t>(r.get_end(), uint64_t(length));
        const uint64_t offset = uint64_t(at) - r.get_first();
        for (uint64_t k = 0; k < r.get_buffer_count(); ++k) {
            const float* samples = r.get_buffer(k) + offset;
            peak = Audio::tools::largest_magnitude(samples, end - uint64_t(at), peak);
        }
        at = int64_t(end);
    }
    // ln of 0 is -inf: a silent sample gets the top of the range from the clamping setter.
    volume_.set(float(-(6.0 / std::log(2.0)) * std::log(std::min(double(peak), 1.0))));
}

void zone_sample::count_play() noexcept {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(play_count_lock_);
    play_count_ = play_count_.load() + 1;
}

void zone_sample::reset_play_count() noexcept {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(play_count_lock_);
    play_count_ = 0;
}

// --- the chunk ---------------------------------------------------------------------------

void zone_sample::read_record(const uint8_t* record, uint32_t version) {
    start_frame_ = word(record, at_start);
    end_frame_ = word(record, at_end);
    volume_.set(real(record, at_volume));
    pan_.set(real(record, at_pan));
    pitch_.set(real(record, at_pitch));
    reserved_[0] = uint32_t(word(record, at_reserved));
    reserved_[1] = uint32_t(word(record, at_reserved + 4));
    loop_ = audio::loop_region(word(record, at_loop), word(record, at_loop + 4), word(record, at_loop + 8),
                               word(record, at_loop + 12), word(record, at_loop + 16));
    file_loop_mode_ = word(record, at_file_loop_mode);
    play_count_ = int32_t(word(record, at_play_count));
    if (version >= first_tempo_version) tempo_.set(real(record, at_tempo));
}

std::unique_ptr<zone_sample> zone_sample::load_chunk(const chunks::chunk& stored, memory::dynamic_memory* allocator) {
    if (stored.get_tag() != chunk_tag) throw err::runtime_error("not a valid sample chunk!");
    const uint64_t size = stored.get_size();
    const uint8_t* payload = stored.get_bytes();
    if (size >= 4 && chunks::read_be32(payload) > chunk_version)
        throw err::runtime_error("cannot load sample chunk! newer version needed!");
    if (size < record_bytes) chunks::throw_chunk_stream_error();
    const uint32_t version = chunks::read_be32(payload);
    auto part = std::make_unique<zone_sample>(allocator);

    if (version < first_chunked_version) {
        // The old layout: the URL of the announced length at a fixed place, no sub-chunks.
        if (size < old_url_offset) chunks::throw_chunk_stream_error();
        const uint64_t url_length = chunks::read_be32(payload + old_url_length_offset);
        if (url_length > size - old_url_offset) chunks::throw_chunk_stream_error();
        part->read_record(payload, version);
        part->url_.assign(reinterpret_cast<const char*>(payload + old_url_offset), url_length);
        return part;
    }

    const uint64_t fixed = record_bytes + (version >= chunk_version ? elastique_bytes : 0);
    if (size < fixed) chunks::throw_chunk_stream_error();
    part->read_record(payload, version);
    if (version >= chunk_version) part->elastique_mode_ = int32_t(chunks::read_be32(payload + record_bytes));
    chunks::chunk_input_stream in(stored);
    in.skip(fixed);
    part->url_ = chunks::string_chunk(in.next_chunk()).get_text();
    chunks::chunk marks;
    while (!in.at_end()) {
        const chunks::chunk sub = in.next_chunk();
        if (sub.get_size() == 0) continue;
        if (sub.get_tag() == tools::marker_list::chunk_tag) {
            const tools::marker_list_ptr list = tools::marker_list::read_chunk(sub);
            part->slices_.set_lookup(tools::marker_lookup_ptr(new tools::marker_lookup(list)));
        } else if (sub.get_tag() == elastique::soloist_pitch_marks_data::chunk_tag && part->elastique_mode_ == 1) {
            marks = sub;
        }
    }
    // Kept until the audio is known: stored marks are checked against the sample they are for.
    if (marks.get_size() != 0) part->take_pitch_marks(marks);
    return part;
}

void zone_sample::take_pitch_marks(const chunks::chunk& stored) {
    try {
        if (has_source())
            set_pitch_marks(elastique::read_or_analyse_pitch_marks(stored, source_));
        else
            set_pitch_marks(std::make_unique<elastique::soloist_pitch_marks_data>(stored));
    } catch (const err::exception& e) {
        drop_pitch_marks();
        err::log(std::string("zone_sample::load_chunk() pitch marks: ") + e.what(), log_level, log_file_and_console);
    }
}

std::unique_ptr<zone_sample> zone_sample::load_chunk(quendel::filez::audio_load_context& context,
                                                     const chunks::chunk& stored, bool whole_sample, bool only_played,
                                                     bool skip_audio) {
    quendel::filez::audio_pools& pools = context.get_pools();
    std::unique_ptr<zone_sample> part = load_chunk(stored, &pools.get_page_allocator());
    const uint32_t version = chunks::read_be32(stored.get_bytes());
    // Marks read before the audio was there are fitted again once it is.
    const bool had_marks = part->pitch_marks_ != nullptr;
    if (skip_audio) {
        part->play_count_ = 0;
    } else {
        quendel::filez::counted_source found;
        try {
            quendel::filez::sample_url url(part->url_);
            found = pools.get_audio(context, url, whole_sample);
            if (found) part->url_ = url.to_string();
        } catch (const err::exception& e) {
            err::log(std::string("zone_sample::load_chunk() ") + e.what(), log_level, log_file_and_console);
        }
        if (found && !(only_played && part->play_count_ == 0)) part->set_source(found.get());
        part->slices_.set_length(part->has_source() ? frame_word(part->source_.get_length()) : 0);
    }
    part->apply_loop();
    if (had_marks && part->has_source() && part->pitch_marks_ &&
        !part->pitch_marks_->fits(part->source_.get_length()))
        part->update_pitch_marks();
    else if (version < chunk_version || (part->elastique_mode_ == 1 && !part->pitch_marks_))
        part->update_pitch_marks();
    return part;
}

uint64_t zone_sample::write_chunk(std::string& out) const {
    uint8_t record[record_bytes] = {};
    put(record, at_version, chunk_version);
    put(record, at_start, uint32_t(start_frame_));
    put(record, at_end, uint32_t(end_frame_));
    put(record, at_volume, volume_.get());
    put(record, at_pan, pan_.get());
    put(record, at_pitch, pitch_.get());
    put(record, at_reserved, reserved_[0]);
    put(record, at_reserved + 4, reserved_[1]);
    put(record, at_loop, uint32_t(loop_.get_mode()));
    put(record, at_loop + 4, uint32_t(loop_.get_start()));
    put(record, at_loop + 8, uint32_t(loop_.get_end()));
    put(record, at_loop + 12, uint32_t(loop_.get_crossfade()));
    put(record, at_loop + 16, uint32_t(loop_.get_fifth()));
    put(record, at_file_loop_mode, uint32_t(file_loop_mode_));
    put(record, at_play_count, uint32_t(play_count_));
    put(record, at_tempo, tempo_.get());

    chunks::mutable_chunk chunk(chunk_tag);
    chunk.append_data(record, record_bytes);
    chunk.append_uint32(uint32_t(elastique_mode_));
    chunk.append_chunk(chunks::string_chunk(0, url_));
    const tools::marker_lookup_ptr lookup = slices_.get_lookup();
    if (lookup && lookup->get_list().size() != 0) chunk.append_chunk(lookup->get_list().write_chunk());
    if (elastique_mode_ == 1 && pitch_marks_ && pitch_marks_->get_count() != 0)
        chunk.append_chunk(pitch_marks_->to_chunk());

    const chunks::raw_chunk_header header = chunks::raw_chunk_header::make(chunk_tag, chunk.get_size());
    const uint64_t before = out.size();
    out.append(reinterpret_cast<const char*>(header.bytes), chunks::raw_chunk_header::header_size);
    out.append(reinterpret_cast<const char*>(chunk.get_bytes()), chunk.get_size());
    return out.size() - before;
}

} // namespace dsp::sampler
