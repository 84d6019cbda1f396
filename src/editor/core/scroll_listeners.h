#pragma once
// The listeners that the scroll bars of the routing editor and of the mixer's channel row
// report to, each owned by the editor with a pointer to its view: a move of the bar lays the
// view out again at the new position. Both views stay unset until the construction sets them,
// and the editor's close clears them again, so no listener reaches a view after it went.
// The routing editor's listener also passes two of the editor's events on. GUI thread only.
#include <cstdint>

#include "controls/vst_control.h"

namespace VST::quendel {

class channel_edit_view;

// What the routing editor does when its scroll bar moves: its content height, its bar's range
// and its rows moved by the scroll offset. The routing editor implements it.
class modifier_view_layout {
public:
    virtual void relayout() = 0;

protected:
    ~modifier_view_layout() = default;
};

class dsp_modifier_listener : public VST::Controls::CVSTControlListener {
public:
    // The events by which the routing rows add and remove an entry of the layer's effect
    // modulation list; the editor's event handler does it.
    static constexpr int32_t event_add_effect_modulation = 0x1002E;
    static constexpr int32_t event_remove_effect_modulation = 0x1002F;

    void valueChanged(VST::Controls::CDrawContext* context, VST::Controls::CControl* control) override;
    // Only the two events above reach forward, unchanged; every other id is dropped (0).
    int32_t message(int32_t id, void* data) override;

    modifier_view_layout* view = nullptr;
    VST::Controls::CVSTControlListener* forward = nullptr;
};

class mixer_view_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(VST::Controls::CDrawContext* context, VST::Controls::CControl* control) override;
    int32_t message(int32_t, void*) override { return 0; }

    channel_edit_view* view = nullptr;
};

} // namespace VST::quendel
