#include "voice/slice_marker_data.h"

#include <utility>

namespace VST::quendel {

slice_marker_data::slice_marker_data(const slice_marker_data& other)
    : lookup_(other.get_lookup()), length_(other.length_) {}

slice_marker_data::~slice_marker_data() = default;

tools::marker_lookup_ptr slice_marker_data::get_lookup() const {
    lock_.lock_shared();
    tools::marker_lookup_ptr lookup = lookup_;
    lock_.unlock_shared();
    return lookup;
}

void slice_marker_data::set_lookup(const tools::marker_lookup_ptr& lookup) {
    tools::marker_lookup_ptr old = lookup;
    lock_.lock();
    std::swap(lookup_, old);
    lock_.unlock();
    // `old` now holds the replaced lookup and lets it go here, outside the lock.
}

tools::marker_list_ptr slice_marker_data::get_markers() const {
    const tools::marker_lookup_ptr lookup = get_lookup();
    return lookup ? lookup->share_list() : tools::marker_list_ptr();
}

void slice_marker_data::create(const tools::marker_list& list) { set_lookup(tools::marker_lookup::create(list)); }

tools::marker_list_ptr slice_marker_data::copy_list() const {
    const tools::marker_lookup_ptr lookup = get_lookup();
    if (!lookup) return tools::marker_list_ptr(new tools::marker_list(length_));
    return tools::marker_list_ptr(new tools::marker_list(lookup->get_list()));
}

void slice_marker_data::set_length(int32_t length) {
    length_ = length;
    const tools::marker_lookup_ptr lookup = get_lookup();
    if (!lookup || lookup->get_list().get_length() == length) return;
    const tools::marker_list_ptr list = copy_list();
    list->set_length(length);
    list->update_ends();
    set_lookup(tools::marker_lookup_ptr(new tools::marker_lookup(list)));
}

} // namespace VST::quendel
