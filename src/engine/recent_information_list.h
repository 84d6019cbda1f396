#pragma once
// A short most-recent-first list (the browser's recent search texts): adding what is first
// already changes nothing, an entry found further down moves to the front, and past the
// maximum the oldest entry goes.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/containers/item_list.h"
#include "base/sync/locks.h"

template <class T>
class recent_information_list {
public:
    explicit recent_information_list(std::size_t maximum) noexcept : maximum_(maximum) {}
    recent_information_list(const recent_information_list&) = delete;
    recent_information_list& operator=(const recent_information_list&) = delete;

    void add(const T& item) {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        auto found = std::find(items_.begin(), items_.end(), item);
        if (found == items_.begin() && !items_.empty()) return;
        if (found != items_.end()) {
            items_.link_node(items_.begin(), list::unlink_node(found));
            return;
        }
        items_.push_front(item);
        ++count_;
        for (; count_ > maximum_; --count_) items_.erase(typename list::iterator(items_.last_node()));
    }

    // A copy, most recent first.
    std::vector<T> get_items() const {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        return std::vector<T>(items_.begin(), items_.end());
    }
    void clear() {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        items_.clear();
        count_ = 0;
    }
    std::size_t size() const noexcept {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        return count_;
    }
    std::size_t get_maximum() const noexcept { return maximum_; }

private:
    using list = Container::value_list<T>;

    list items_;
    std::size_t count_ = 0;
    const std::size_t maximum_;
    mutable synchronization::spin_lock lock_;
};
