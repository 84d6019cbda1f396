#pragma once
// The slice markers of one zone's sample: the current read-only lookup over a marker list and
// the sample length the slices end at. Readers take the lock only to count the lookup; every
// change builds a new list and lookup privately and swaps it in as a writer.
#include <cstdint>

#include "base/sync/ticket_lock.h"
#include "base/tools/marker.h"

namespace VST::quendel {

class slice_marker_data {
public:
    slice_marker_data() = default;
    // Shares the other's lookup and copies its length.
    slice_marker_data(const slice_marker_data& other);
    slice_marker_data& operator=(const slice_marker_data&) = delete;
    virtual ~slice_marker_data();

    // The current lookup with one more count, or null.
    tools::marker_lookup_ptr get_lookup() const;
    // Swaps the lookup in (null for none); the old one is released after the lock.
    void set_lookup(const tools::marker_lookup_ptr& lookup);
    // The current lookup's list with a count added, or null without a lookup.
    tools::marker_list_ptr get_markers() const;
    // Copies the list, builds a lookup over the copy and installs it.
    void create(const tools::marker_list& list);
    // A private copy of the current list (markers shared), or a new empty list of the slice
    // length when there is no lookup.
    tools::marker_list_ptr copy_list() const;

    // Stores the length; a lookup whose list has another length is rebuilt with the ends
    // recomputed, one with the same length stays as it is.
    void set_length(int32_t length);
    int32_t get_length() const noexcept { return length_; }

private:
    mutable synchronization::ticket_lock lock_;
    tools::marker_lookup_ptr lookup_;
    int32_t length_ = 0;
};

} // namespace VST::quendel
