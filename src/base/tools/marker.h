#pragma once
// Slice markers of a sample. A marker is never changed once shared: an edit replaces it in
// its list by a changed copy. A lookup is a read-only view over one list: the markers in
// force, in list order, and a map from name to marker.
//
// Stored as chunks (all numbers big-endian): a list as "mrkc" (version 1000, last id, length,
// then one "mrkr" per marker in list order), a marker as "mrkr" (version 1000, source
// position, start, end, flags, id, then a "strn" with its name).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/chunks/chunk.h"
#include "base/err/assert.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"

namespace tools {

class marker : public memory::reference_counter_ex {
public:
    // Flag of a marker that automatic slicing leaves alone.
    static constexpr uint32_t flag_keep = 1;
    // Flag of a marker that was removed: it stays in the list and leaves every lookup.
    static constexpr uint32_t flag_removed = 2;
    static constexpr uint32_t chunk_tag = chunks::make_tag("mrkr");
    static constexpr uint32_t chunk_version = 1000;
    // Version, source position, start, end, flags and id.
    static constexpr uint64_t chunk_record_bytes = 24;

    marker() = default;
    marker(const std::string& name, int32_t source_position, int32_t start, int32_t end, uint32_t flags,
           int32_t id)
        : name_(name), source_position_(source_position), start_(start), end_(end), flags_(flags), id_(id) {}
    // A copy is a new unshared marker.
    marker(const marker& other) : memory::reference_counter_ex(), name_(other.name_),
          source_position_(other.source_position_), start_(other.start_), end_(other.end_),
          flags_(other.flags_), id_(other.id_) {}
    marker& operator=(const marker&) = delete;
    virtual ~marker() = default;

    const std::string& get_name() const noexcept { return name_; }
    int32_t get_source_position() const noexcept { return source_position_; }
    int32_t get_start() const noexcept { return start_; }
    int32_t get_end() const noexcept { return end_; }
    uint32_t get_flags() const noexcept { return flags_; }
    int32_t get_id() const noexcept { return id_; }

    // For a marker no list shares yet (a fresh copy being changed).
    void set_name(const std::string& name) { name_ = name; }
    void set_start(int32_t start) noexcept { start_ = start; }
    void set_end(int32_t end) noexcept { end_ = end; }
    void set_flags(uint32_t flags) noexcept { flags_ = flags; }
    void set_id(int32_t id) noexcept { id_ = id; }

    // Reads an "mrkr" chunk. Another tag throws err::runtime_error "not a valid slice marker
    // position chunk!", a newer version "slice marker position chunk! newer version needed!",
    // a payload too short for the record or the name the chunk stream's error.
    static memory::intrusive_ptr<marker> read_chunk(const chunks::chunk& stored);
    chunks::chunk write_chunk() const;

    CORVATH_POOLED_CLASS(marker)

private:
    std::string name_;
    int32_t source_position_ = -1;
    int32_t start_ = 0;
    int32_t end_ = 0;
    uint32_t flags_ = 0;
    int32_t id_ = 0;
};

using marker_ptr = memory::intrusive_ptr<marker>;

// Counted atomically: a published list (the slice data's) is shared with other threads.
class marker_list : public memory::reference_counter_ex {
public:
    marker_list() = default;
    explicit marker_list(int32_t length) noexcept : length_(length) {}
    // Shares the other's markers; id counter and length are copied too.
    marker_list(const marker_list& other)
        : memory::reference_counter_ex(), markers_(other.markers_), last_id_(other.last_id_),
          length_(other.length_) {}
    marker_list& operator=(const marker_list&) = delete;
    virtual ~marker_list() = default;

    static constexpr uint32_t chunk_tag = chunks::make_tag("mrkc");
    static constexpr uint32_t chunk_version = 1000;
    // Version, last id and length.
    static constexpr uint64_t chunk_record_bytes = 12;

    void push_back(const marker_ptr& m) { markers_.push_back(m); }
    // Moves the later entries down one place and gives back the reference of the vacated last.
    void erase(std::size_t position);
    void clear() noexcept { markers_.clear(); }
    // Ascending start; markers with equal starts keep no defined order.
    void sort();
    // A copy of the marker with the next id (named "Marker" and the id when it has no name),
    // then sorted, with the ends recomputed; returns the id.
    int32_t add(const marker& m);
    // A new marker starting and ending at start with the next id and the same naming, appended
    // without sorting; returns the id.
    int32_t append(int32_t source_position, int32_t start, uint32_t flags, const std::string& name);
    // Every marker not removed ends where the next one not removed starts, the last one at the
    // list's length; changed markers are replaced by copies.
    void update_ends();
    // Markers starting in [from, to): one placed by hand (source position -1) is erased, any
    // other replaced by a copy flagged removed; then the ends are recomputed.
    void remove_range(int32_t from, int32_t to);

    // The editors' edits. Each changes a marker by replacing it with a changed copy, so
    // lookups and snapshots that share the old one keep seeing it as it was. An id not in the
    // list changes no marker.
    // A new marker at position (start and end), appended unsorted, ends not recomputed.
    int32_t add_marker(int32_t source_position, int32_t position, uint32_t flags, const std::string& name) {
        return append(source_position, position, flags, name);
    }
    int32_t insert_copy(const marker& m) { return add(m); }
    // The marker of that id becomes a copy of m (keeping m's own id), else m is inserted.
    int32_t replace_or_insert(int32_t id, const marker& m);
    // One placed by hand is erased, any other switched off; the ends are recomputed always.
    void remove_marker(int32_t id);
    // Erases every marker that is not locked, sorts and recomputes the ends.
    void remove_unflagged();
    // Sorted and the ends recomputed afterwards; an unknown id: nothing at all.
    void move_marker(int32_t id, int32_t start);
    // Neither sorted nor the ends recomputed.
    void toggle_locked(int32_t id);
    // The ends are recomputed also for an unknown id.
    void switch_on(int32_t id);
    // Every marker starting in [first, end) is switched on; then the ends are recomputed.
    void switch_on_range(int32_t first, int32_t end);
    void sort_by_start() { sort(); }

    // Searches in list order, with a count added; null when none matches.
    // Switched on, start <= frame < end.
    marker_ptr find_at(int32_t frame) const;
    // Switched on or off, start <= frame < end.
    marker_ptr find_any_at(int32_t frame) const;
    marker_ptr find_starting_at(int32_t frame) const;
    marker_ptr find_by_origin(int32_t source_position) const;
    marker_ptr find_by_id(int32_t id) const;

    std::size_t size() const noexcept { return markers_.size(); }
    const marker_ptr& at(std::size_t index) const noexcept { return markers_[index]; }
    int32_t get_last_id() const noexcept { return last_id_; }
    int32_t get_length() const noexcept { return length_; }
    void set_length(int32_t length) noexcept { length_ = length; }
    void set_last_id(int32_t id) noexcept { last_id_ = id; }

    // Reads an "mrkc" chunk: markers in stored order, neither sorted nor their ends recomputed.
    // Errors as marker::read_chunk, against the tag "mrkc".
    static memory::intrusive_ptr<marker_list> read_chunk(const chunks::chunk& stored);
    chunks::chunk write_chunk() const;

    CORVATH_POOLED_CLASS(marker_list)

private:
    int32_t next_id() noexcept;
    // The index of the marker with the id, or size().
    std::size_t index_of(int32_t id) const noexcept;
    // The marker at index becomes a changed copy of itself.
    template <class Change>
    void replace_at(std::size_t index, Change&& change) {
        marker_ptr copy(new marker(*markers_[index]));
        change(*copy);
        markers_[index] = copy;
    }

    std::vector<marker_ptr> markers_;
    int32_t last_id_ = -1;
    int32_t length_ = 0;
};

using marker_list_ptr = memory::intrusive_ptr<marker_list>;

// Counted atomically: readers of a slice marker data take their counts side by side.
class marker_lookup : public memory::reference_counter_ex {
public:
    // Accepts, in list order, every marker that is not removed and whose start and end differ.
    explicit marker_lookup(const marker_list_ptr& list);
    // A lookup over a copy of the list (markers shared), so later edits of the list reach it not.
    static memory::intrusive_ptr<marker_lookup> create(const marker_list& list);
    marker_lookup(const marker_lookup&) = delete;
    marker_lookup& operator=(const marker_lookup&) = delete;
    virtual ~marker_lookup() = default;

    // The marker in force with exactly this name (the last of several), or null.
    marker_ptr get(const std::string& name) const;
    marker_ptr find(const std::string& name) const { return get(name); }
    // The marker in force with the id, or null.
    marker_ptr find_by_id(int32_t id) const;
    // The first marker in force with start <= frame < end, or null.
    marker_ptr find_at(int32_t frame) const;
    // The markers in force; callers keep the index below size().
    std::size_t size() const noexcept { return markers_.size(); }
    const marker_ptr& at(std::size_t index) const noexcept {
        CORVATH_ASSERT(index < size());
        return markers_[index];
    }
    // The list the lookup was built over (never null: an empty one without a list).
    const marker_list& get_list() const noexcept { return *list_; }
    // The same list with a count added; it never changes while a lookup holds it.
    marker_list_ptr share_list() const { return list_; }

    CORVATH_POOLED_CLASS(marker_lookup)

private:
    marker_list_ptr list_;
    std::vector<marker_ptr> markers_;
    std::map<std::string, marker_ptr> by_name_;
};

using marker_lookup_ptr = memory::intrusive_ptr<marker_lookup>;

} // namespace tools
