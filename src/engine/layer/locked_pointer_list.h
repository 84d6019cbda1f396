#pragma once
// A list that one thread changes and others read as a whole: its items and a flag byte change
// only under its spin lock, and a reader takes a copy under that lock rather than reading it
// in place.
#include <cstdint>
#include <mutex>
#include <vector>

#include "sys/spin_lock.h"

namespace dsp::sampler {

template <class T>
struct locked_pointer_list {
    mutable platform::sys::spin_lock lock;
    std::vector<T> items;
    uint8_t flag = 0;
};

// The source's items and flag into the destination, the reader's own, under the source's lock.
template <class T>
void copy_pointer_list_locked(const locked_pointer_list<T>& source, locked_pointer_list<T>& destination) {
    std::lock_guard<platform::sys::spin_lock> hold(source.lock);
    destination.items = source.items;
    destination.flag = source.flag;
}

} // namespace dsp::sampler
