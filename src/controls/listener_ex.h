#pragma once
// The listener side of the editor: the listener every control reports to, holding the table of
// the editor's controls by tag. The control with tag -n sits at entry n; the construction
// appends the entries in the order of the tags (entries 0 and 1 and any tag without a control
// stay null), and a few entries hold views without a tag or controls with a positive tag, which
// are reached by their entry alone. The table holds plain pointers: the views belong to the
// frame's tree. GUI thread only.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "controls/vst_control.h"

namespace VST::Controls {

class listener_ex : public CVSTControlListener {
public:
    listener_ex() = default;
    ~listener_ex() override;
    listener_ex(const listener_ex&) = delete;
    listener_ex& operator=(const listener_ex&) = delete;

    // The entry of the negative tag, or null: tags of 0 and above find nothing (positive tags
    // are entries reached by index), and so does the smallest integer, the tag of image
    // controls, whose negation does not exist.
    CView* control_by_tag(int32_t tag) const;
    template <class T>
    T* control_as(int32_t tag) const {
        CView* view = control_by_tag(tag);
        // The commonest ask is answered without a cast through the type tree.
        if constexpr (std::is_same_v<T, platform::gui::CControl>)
            return view != nullptr ? view->asControl() : nullptr;
        else
            return dynamic_cast<T*>(view);
    }

    std::vector<CView*> controls;
};

} // namespace VST::Controls
