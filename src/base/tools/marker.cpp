#include "base/tools/marker.h"

#include <algorithm>

namespace tools {

void marker_list::sort() {
    std::sort(markers_.begin(), markers_.end(),
              [](const marker_ptr& a, const marker_ptr& b) { return a->get_start() < b->get_start(); });
}

marker_lookup::marker_lookup(const marker_list_ptr& list) : list_(list) {
    if (!list_) return;
    for (std::size_t i = 0; i < list_->size(); ++i) {
        const marker_ptr& m = list_->at(i);
        if (!m || (m->get_flags() & marker::flag_removed) || m->get_start() == m->get_end()) continue;
        markers_.push_back(m);
        if (!m->get_name().empty()) by_name_[m->get_name()] = m;
    }
}

marker_ptr marker_lookup::get(const std::string& name) const {
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? marker_ptr() : found->second;
}

} // namespace tools
