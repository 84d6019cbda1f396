#pragma once
// Slice markers of a sample. A marker is never changed once shared: an edit replaces it in
// its list by a changed copy. A lookup is a read-only view over one list: the markers in
// force, in list order, and a map from name to marker.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"

namespace tools {

class marker : public memory::reference_counter_ex {
public:
    // Flag of a marker that was removed: it stays in the list and leaves every lookup.
    static constexpr uint32_t flag_removed = 2;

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

// Shared by plain counts, one thread at a time.
class marker_list : public memory::reference_counter {
public:
    marker_list() = default;
    explicit marker_list(int32_t length) noexcept : length_(length) {}
    // Shares the other's markers; id counter and length are copied too.
    marker_list(const marker_list& other)
        : memory::reference_counter(), markers_(other.markers_), last_id_(other.last_id_),
          length_(other.length_) {}
    marker_list& operator=(const marker_list&) = delete;
    virtual ~marker_list() = default;

    void push_back(const marker_ptr& m) { markers_.push_back(m); }
    // Ascending start; markers with equal starts keep no defined order.
    void sort();

    std::size_t size() const noexcept { return markers_.size(); }
    const marker_ptr& at(std::size_t index) const noexcept { return markers_[index]; }
    int32_t get_last_id() const noexcept { return last_id_; }
    int32_t get_length() const noexcept { return length_; }

    CORVATH_POOLED_CLASS(marker_list)

private:
    std::vector<marker_ptr> markers_;
    int32_t last_id_ = -1;
    int32_t length_ = 0;
};

using marker_list_ptr = memory::intrusive_ptr<marker_list>;

class marker_lookup : public memory::reference_counter {
public:
    // Accepts, in list order, every marker that is not removed and whose start and end differ.
    explicit marker_lookup(const marker_list_ptr& list);
    marker_lookup(const marker_lookup&) = delete;
    marker_lookup& operator=(const marker_lookup&) = delete;
    virtual ~marker_lookup() = default;

    // The marker in force with exactly this name (the last of several), or null.
    marker_ptr get(const std::string& name) const;
    // The markers in force.
    std::size_t size() const noexcept { return markers_.size(); }
    const marker_ptr& at(std::size_t index) const noexcept { return markers_[index]; }

    CORVATH_POOLED_CLASS(marker_lookup)

private:
    marker_list_ptr list_;
    std::vector<marker_ptr> markers_;
    std::map<std::string, marker_ptr> by_name_;
};

using marker_lookup_ptr = memory::intrusive_ptr<marker_lookup>;

} // namespace tools
