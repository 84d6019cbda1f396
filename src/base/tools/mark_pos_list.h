#pragma once
// The numbered markers that the AIFF and Ogg readers collect: kept in ascending order of id,
// each id once.
#include <cstdint>
#include <string>

#include "base/containers/item_list.h"

namespace tools {

struct mark_pos {
    uint64_t id = 0;
    uint64_t position = 0; // sample frames
    std::string name;
};

class mark_pos_list {
public:
    using list_type = Container::value_list<mark_pos>;
    using iterator = list_type::iterator;
    using const_iterator = list_type::const_iterator;

    // Inserts a copy before the first entry with a larger id. A repeated id throws
    // err::runtime_error and leaves the list as it was.
    void insert(const mark_pos& entry);
    // The entry with this id, or end().
    iterator find(uint64_t id) noexcept;

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept { entries_.clear(); }

private:
    list_type entries_;
};

} // namespace tools
