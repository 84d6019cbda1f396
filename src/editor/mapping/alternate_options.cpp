#include "editor/mapping/alternate_options.h"

#include <memory>
#include <string>

#include "base/platform/dialogs.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

namespace {

using dsp::sampler::layer_audio;
using platform::option_menu::checked;
using platform::option_menu::disabled;

constexpr const char* alternate_delete_question = "Are you sure to delete the selected Alternate?";
constexpr const char* alternate_delete_all_question = "Are you sure to delete all Alternates?";

} // namespace

alternate_options::alternate_options(void* naming, VST::Controls::CVSTControlListener* to, void* owner,
                                     sampler_engine* for_engine, const void* parent_window)
    : menu_ex(owner), listener(to), naming_view(naming), engine(for_engine), dialog_parent(parent_window) {}

void alternate_options::send(int32_t id, intptr_t data) {
    // An alternate id travels in the data pointer itself, as the editor reads it.
    if (listener) listener->message(id, reinterpret_cast<void*>(data));
}

void alternate_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    // Without a layer the edit items stay offered; choosing them does nothing.
    const bool none = layer && (layer->get_alternates().empty() || layer->get_selected_alternate() == 0);
    const int32_t edit_flags = none ? disabled : 0;
    add_item(nullptr, "create new alternate", {command_create, 0});
    add_separator(nullptr, {command_separator, 0});
    if (layer) {
        bool any = false;
        for (const dsp::sampler::alternate& a : layer->get_alternates()) {
            const bool selected = a.get_id() == layer->get_selected_alternate();
            add_item(nullptr, a.get_name(), {command_select, a.get_id()}, selected ? checked : 0);
            any = true;
        }
        if (any) add_separator(nullptr, {command_separator, 0});
    }
    add_item(nullptr, "rename selected alternate", {command_rename, 0}, edit_flags);
    add_item(nullptr, "delete selected alternate", {command_delete, 0}, edit_flags);
    add_item(nullptr, "delete all alternates", {command_delete_all, 0}, edit_flags);
    add_separator(nullptr, {command_separator, 0});
    int32_t bypass_flags = 0;
    if (!layer) bypass_flags = disabled;
    else if ((layer->get_flags() & flag_alternates_bypassed) != 0) bypass_flags = checked;
    add_item(nullptr, "bypass all", {command_bypass_all, 0}, bypass_flags);
}

void alternate_options::item_selected(platform::option_menu::native_view*, node* item) {
    const std::pair<int, int>* value = data_of(item);
    if (!value || (item->get()->flags & platform::option_menu::separator)) return;
    run(value->first, value->second);
}

void alternate_options::run(int command, int alternate_id) {
    if (!layer || command < command_create || command > command_delete_all) return;
    layer_audio& l = *layer;
    switch (command) {
    case command_create:
        create_alternate();
        return;
    case command_rename:
        send(event_rename_alternate, l.get_selected_alternate());
        return;
    case command_delete: {
        // Asked before any lock is taken: the alert runs its own loop.
        if (!platform::message_box_ok_cancel(alternate_delete_question, platform::alert_title, dialog_parent)) return;
        if (engine) engine->get_project().delete_alternate(l.get_selected_alternate());
        if (!l.get_alternates().empty()) l.set_selected_alternate(l.get_alternates().front().get_id());
        send(event_refresh_all);
        send(event_mapping_page);
        return;
    }
    case command_select:
        l.set_selected_alternate(alternate_id);
        send(event_refresh_all);
        return;
    case command_bypass_all:
        // One atomic or / and on the flags word the audio thread reads: no other bit is lost.
        if ((l.get_flags() & flag_alternates_bypassed) != 0) l.clear_flags(flag_alternates_bypassed);
        else l.set_flags(flag_alternates_bypassed);
        l.set_modified(true);
        send(event_mapping_lists);
        send(event_alternate_page);
        return;
    case command_delete_all:
        if (!platform::message_box_ok_cancel(alternate_delete_all_question, platform::alert_title, dialog_parent))
            return;
        if (engine) engine->get_project().delete_all_alternates();
        l.set_selected_alternate(0);
        send(event_refresh_all);
        send(event_mapping_page);
        return;
    default:
        return;  // 5 and 6 name nothing
    }
}

void alternate_options::create_alternate() {
    if (!engine) return;
    layer_audio& l = *layer;
    const std::string name = l.make_unique_alternate_name(new_alternate_name);
    dsp::sampler::keygroup_settings settings;
    settings.name = name;
    const int32_t section_id =
        engine->get_project().add_keygroup_to_selected_layer(std::make_unique<dsp::sampler::keygroup>(settings));
    // Not in this layer (another is selected, or none): the section stays a free one, and no
    // alternate is made for it.
    dsp::sampler::keygroup* section = section_id != 0 ? l.find_section(section_id) : nullptr;
    if (!section) return;
    const dsp::sampler::alternate made(name, 0, section_id);
    const int32_t id = l.add_alternate(made);
    section->set_owner_alternate(id);
    l.refresh_sections();
    l.set_selected_alternate(id);
    send(event_new_alternate, id);
    send(event_alternate_page);
    send(event_mapping_lists);
}

} // namespace VST::quendel
