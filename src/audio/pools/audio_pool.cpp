#include "audio/pools/audio_pool.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/direct_from_mem.h"
#include "audio/files/open_audio_file.h"
#include "base/err/assert.h"
#include "base/err/exception.h"
#include "base/files/memory_file.h"

namespace quendel::filez {

namespace {

constexpr uint64_t copy_piece = 1u << 20;

// The file's bytes in memory, copied piece by piece: a sample file may be far larger than
// one buffer should be.
files::file_ptr copy_into_memory(files::file& source) {
    files::file_ptr copy(new files::memory_file());
    source.seek(0, files::seek_from_start);
    std::vector<char> piece(std::min<uint64_t>(source.size(), copy_piece));
    for (uint64_t left = source.size(); left != 0;) {
        const uint64_t count = std::min<uint64_t>(left, piece.size());
        uint64_t got = 0;
        source.read(piece.data(), count, got);
        if (got != count) throw err::runtime_error("audio_pool::create_source() the sample file ends early!");
        uint64_t put = 0;
        copy->write(piece.data(), count, put);
        left -= count;
    }
    copy->seek(0, files::seek_from_start);
    return copy;
}

// A sample wanted whole while "memory 32 bit mode" is off: the file's bytes stay in memory and
// its pages are decoded from them by the read worker, as streamed pages are read from disk.
// The memory of every page is kept ready for this source alone, off the audio thread, and the
// first page is decoded now: a note never waits for it, and the audio thread never decodes or
// allocates, however many such samples a layer plays. It costs the file's bytes and the decoded
// size of every page: three times a 16-bit file (a hundred 30 s stereo samples, 1.5 GB).
std::unique_ptr<audiofiles::cache::audiofile> make_file_bytes_source(std::unique_ptr<audiofiles::audiofile>& reader,
                                                                   paged_memory& memory,
                                                                   const source_settings& settings) {
    const uint64_t length = uint64_t(std::max<int64_t>(reader->get_length(), 0));
    const uint64_t page_frames = std::max<uint64_t>(settings.page_frames, 1);
    auto made = std::make_unique<audiofiles::cache::direct_from_disk_async_ex>(*settings.audio_task, reader.release(),
                                                                              memory, page_frames, 0);
    made->keep_every_page_ready(memory);
    if (length != 0) {
        try {
            made->get(0);
        } catch (const err::exception& e) {
            // The page is asked for again when a note needs it (a late page plays silence).
            err::log(std::string("audio_pool::create_source() ") + e.what(), err::log_level_warning,
                     err::log_file_and_console);
        }
    }
    return made;
}

} // namespace

void beaten_sources::add(std::unique_ptr<::audio::audio_sample_source> source,
                         std::unique_ptr<::audio::audio_sample_source>& gone) {
    if (!source) return;
    if (is_unused(*source)) {
        gone = std::move(source);
        return;
    }
    sources_.push_back(std::move(source));
}

void beaten_sources::take_unused(std::vector<std::unique_ptr<::audio::audio_sample_source>>& gone) {
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (is_unused(**it)) {
            gone.push_back(std::move(*it));
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

bool beaten_sources::any_held() const noexcept {
    return std::any_of(sources_.begin(), sources_.end(), [](const auto& source) { return !is_unused(*source); });
}

bool beaten_sources::leave_held() noexcept {
    bool held = false;
    for (auto& source : sources_)
        if (!is_unused(*source)) {
            (void)source.release();
            held = true;
        }
    sources_.clear();
    return held;
}

::audio::audio_sample_source* create_sample_source(const files::file_ptr& file, bool whole_sample,
                                                   const source_settings& settings) {
    paged_memory& memory = *settings.page_allocator;
    const bool may_stream = !whole_sample && settings.stream_allowed;
    // Only the file's bytes are held, and pages decoded from them as they are played.
    const bool keep_bytes = !may_stream && !settings.whole_in_memory;
    std::unique_ptr<audiofiles::audiofile> reader(
        audiofiles::open_audio_file(keep_bytes ? copy_into_memory(*file) : file));
    // The reader goes to the source only once the source's memory is there: a failed
    // allocation leaves it with us, and a failed constructor deletes it.
    std::unique_ptr<audiofiles::cache::audiofile> made;
    if (keep_bytes)
        made = make_file_bytes_source(reader, memory, settings);
    else if (may_stream && reader->get_length() >= stream_length_threshold)
        made = std::make_unique<qw_direct_from_disk_async>(*settings.audio_task, reader.release(), memory,
                                                           settings.page_frames, *settings.statistics, 0);
    else
        made = std::make_unique<audiofiles::cache::direct_from_mem>(reader.release(), memory, 0);
    made->share_allocator(settings.page_allocator);
    return made.release();
}

} // namespace quendel::filez

namespace audiofiles::cache {

using quendel::filez::counted_source;
using quendel::filez::is_unused;
using scoped_lock = platform::sys::scoped_lock<platform::sys::spin_lock>;

audio_pool::audio_pool(std::unique_ptr<files::package::packed_dir> package, int32_t kind,
                       const quendel::filez::source_settings& settings, const files::filepath& path)
    : sources_(package->get_items().size()), package_(std::move(package)), kind_(kind), settings_(settings),
      path_(path) {}

audio_pool::~audio_pool() {
    // Their files are windows of the package: they go first (the pools keep a pool whose
    // sources are still held).
    std::vector<std::unique_ptr<::audio::audio_sample_source>> beaten;
    beaten_.take_unused(beaten);
    beaten.clear();
    sources_.clear();
}

counted_source audio_pool::get_source(const files::package::item_handle& item, bool whole_sample) {
    const auto index = std::size_t(item.key);
    {
        scoped_lock hold(lock_);
        if (index < sources_.size() && sources_[index]) return get_locked(index);
    }
    // Made outside the lock: reading a sample must not hold up other lookups or a purge.
    std::unique_ptr<::audio::audio_sample_source> made(create_source(item, whole_sample));
    std::unique_ptr<::audio::audio_sample_source> gone; // deleted after the lock
    scoped_lock hold(lock_);
    if (index >= sources_.size()) sources_.resize(index + 1);
    // Another lookup may have stored the item's source meanwhile: that one stays, and ours goes
    // once nobody holds it.
    if (!sources_[index])
        sources_[index] = std::move(made);
    else
        beaten_.add(std::move(made), gone);
    return get_locked(index);
}

counted_source audio_pool::get(std::size_t _index) {
    scoped_lock hold(lock_);
    return get_locked(_index);
}

counted_source audio_pool::get_locked(std::size_t _index) {
    const auto size = [this] { return sources_.size(); };
    CORVATH_ASSERT(_index < size());
    if (!sources_[_index])
        throw err::runtime_error(
            "audio_pool::get() you tryed to get a file that doesnt exist in the file pool!");
    // Counted before the lock goes: from here on no purge can take it.
    return counted_source(sources_[_index].get());
}

std::size_t audio_pool::drop_unused() {
    std::vector<std::unique_ptr<::audio::audio_sample_source>> unused;
    {
        scoped_lock hold(lock_);
        for (auto& slot : sources_)
            if (slot && is_unused(*slot)) unused.push_back(std::move(slot));
        beaten_.take_unused(unused);
    }
    // Out of every table now, and nobody held them: deleted outside the lock.
    return unused.size();
}

std::size_t audio_pool::size() {
    scoped_lock hold(lock_);
    return sources_.size();
}

std::size_t audio_pool::get_source_count() {
    scoped_lock hold(lock_);
    return std::size_t(
        std::count_if(sources_.begin(), sources_.end(), [](const auto& slot) { return bool(slot); }));
}

bool audio_pool::has_held_sources() {
    scoped_lock hold(lock_);
    return beaten_.any_held() || std::any_of(sources_.begin(), sources_.end(),
                                             [](const auto& slot) { return slot && !is_unused(*slot); });
}

::audio::audio_sample_source* audio_pool::create_source(const files::package::item_handle& item,
                                                        bool whole_sample) {
    files::file_ptr file = package_->open_file(item);
    if (!file) throw err::runtime_error("audio_pool::create_source() the package has no file for the item!");
    return quendel::filez::create_sample_source(file, whole_sample, settings_);
}

} // namespace audiofiles::cache
