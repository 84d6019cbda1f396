#include "gui/drag_container.h"

namespace platform::gui {

void CDragContainer::addItem(int32_t type, std::string data) { items_.push_back({type, std::move(data)}); }

const void* CDragContainer::item(int32_t index, int32_t& size, int32_t& type) const {
    if (index < 0 || index >= getCount()) {
        size = 0;
        type = kUnknown;
        return nullptr;
    }
    const entry& e = items_[size_t(index)];
    size = static_cast<int32_t>(e.data.size());
    type = e.type;
    return e.data.data();
}

std::string CDragContainer::itemText(int32_t index) const {
    return index >= 0 && index < getCount() ? items_[size_t(index)].data : std::string();
}

int32_t CDragContainer::itemType(int32_t index) const {
    return index >= 0 && index < getCount() ? items_[size_t(index)].type : int32_t(kUnknown);
}

} // namespace platform::gui
