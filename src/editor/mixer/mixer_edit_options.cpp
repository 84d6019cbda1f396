#include "editor/mixer/mixer_edit_options.h"

#include "base/platform/dialogs.h"
#include "controls/vst_control.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

mixer_edit_options::mixer_edit_options(void* owner, sampler_engine& engine_ref,
                                       VST::Controls::CVSTControlListener* listener_ref)
    : menu_ex<int>(owner), engine(engine_ref), listener(listener_ref) {}

void mixer_edit_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, "remove all unused custom channels", remove_custom);
    add_item(nullptr, "remove all unused bus channels", remove_buses);
    add_item(nullptr, "remove all unused bus & custom channels", remove_buses_and_custom);
}

std::string mixer_edit_options::question_of(int value) {
    switch (value) {
    case remove_buses_and_custom: return "Are you sure to delete all unused Bus and Custom Channels?";
    case remove_buses: return "Are you sure to delete all unused Bus Channels?";
    case remove_custom: return "Are you sure to delete all unused Custom Channels?";
    default: return {};
    }
}

void mixer_edit_options::item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) {
    if (const int* value = data_of(item)) remove(view, *value);
    menu::item_selected(view, item);
}

void mixer_edit_options::remove(platform::option_menu::native_view* view, int value) {
    // Without one selected layer the choice is ignored: no question, no message.
    if (!engine.get_layer(0)) return;
    const std::string question = question_of(value);
    if (!question.empty() && platform::message_box_ok_cancel(question, platform::alert_title, view)) {
        // The question was open without any lock: the selection may have moved meanwhile.
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
            if (dsp::sampler::layer_audio* layer = engine.get_layer(0)) layer->set_modified(true);
        }
        if (value == remove_custom)
            engine.remove_unused_custom_channels();
        else if (value == remove_buses)
            engine.remove_unused_bus_channels();
        else
            engine.remove_unused_bus_and_custom_channels();
        if (listener) listener->message(message_mixer_changed, nullptr);
    }
    if (listener) listener->message(message_rebuild_strips, nullptr);
}

} // namespace VST::quendel
