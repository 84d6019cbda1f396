#include "base/tools/mark_pos_list.h"

#include "base/err/exception.h"

namespace tools {

void mark_pos_list::insert(const mark_pos& entry) {
    iterator it = entries_.begin();
    while (it != entries_.end() && it->id < entry.id) ++it;
    if (it != entries_.end() && it->id == entry.id)
        throw err::runtime_error("mark_pos_list::insert() the given ID already exists!");
    entries_.insert(it, entry);
}

mark_pos_list::iterator mark_pos_list::find(uint64_t id) noexcept {
    for (iterator it = entries_.begin(); it != entries_.end(); ++it)
        if (it->id == id) return it;
    return entries_.end();
}

} // namespace tools
