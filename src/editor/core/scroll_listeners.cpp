#include "editor/core/scroll_listeners.h"

#include "editor/mixer/channel_edit_view.h"

namespace VST::quendel {

void dsp_modifier_listener::valueChanged(VST::Controls::CDrawContext*, VST::Controls::CControl*) {
    if (view) view->relayout();
}

int32_t dsp_modifier_listener::message(int32_t id, void* data) {
    if (id != event_add_effect_modulation && id != event_remove_effect_modulation) return 0;
    return forward ? forward->message(id, data) : 0;
}

void mixer_view_listener::valueChanged(VST::Controls::CDrawContext*, VST::Controls::CControl*) {
    if (view) view->relayout();
}

} // namespace VST::quendel
