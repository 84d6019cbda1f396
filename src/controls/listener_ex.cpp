#include "controls/listener_ex.h"

namespace VST::Controls {

listener_ex::~listener_ex() = default;

CView* listener_ex::control_by_tag(int32_t tag) const {
    if (tag >= 0 || tag == INT32_MIN) return nullptr;
    const auto index = static_cast<std::size_t>(-int64_t(tag));
    return index < controls.size() ? controls[index] : nullptr;
}

} // namespace VST::Controls
