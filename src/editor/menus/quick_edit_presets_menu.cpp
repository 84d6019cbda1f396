#include "editor/menus/quick_edit_presets_menu.h"

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

quick_edit_presets_base_menu::quick_edit_presets_base_menu(sampler_engine& engine,
                                                           VST::Controls::CVSTControlListener* to,
                                                           const std::string& folder, void* owner,
                                                           const std::string& filter, const std::string& extension_list)
    : quick_edit_presets_base_menu(preset_sources_of(engine), engine, to, folder, owner, filter, extension_list) {}

quick_edit_presets_base_menu::quick_edit_presets_base_menu(const preset_sources& with, sampler_engine& engine,
                                                           VST::Controls::CVSTControlListener* to,
                                                           const std::string& folder, void* owner,
                                                           const std::string& filter, const std::string& extension_list)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, true), event_target(to) {
    display_text = please_select_text;
}

void quick_edit_presets_base_menu::notify_changed() {
    if (event_target) event_target->message(changed_event, nullptr);
}

void quick_edit_presets_base_menu::update() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    const std::string url = layer ? layer->get_quick_edit_preset_url() : std::string();
    if (url == current_url) return;
    current_url = url;
    display_text = preset_display_text(url);
}

void quick_edit_presets_base_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    node* presets = add_submenu(nullptr, "automation presets", preset_item{quick_remove_automation, ""});
    add_preset_roots(presets, false);
    add_separator(nullptr, preset_item{0, ""});
    add_item(nullptr, "remove all custom automation", preset_item{quick_remove_automation, ""});
    add_item(nullptr, "remove all custom knob automation", preset_item{quick_remove_knob_automation, ""});
    add_item(nullptr, "remove all custom button automation", preset_item{quick_remove_button_automation, ""});
    add_separator(nullptr, preset_item{0, ""});
    add_item(nullptr, "remove all custom assignments", preset_item{quick_remove_assignments, ""});
    add_item(nullptr, "remove all custom knob assignments", preset_item{quick_remove_knob_assignments, ""});
    add_item(nullptr, "remove all custom button assignments", preset_item{quick_remove_button_assignments, ""});
    add_separator(nullptr, preset_item{0, ""});
    add_item(nullptr, "save as...", preset_item{quick_save_as, ""});
    select_item_by_url();
}

void quick_edit_presets_base_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen) return;
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    if (!chosen->url.empty()) {
        load(chosen->url);
        return;
    }
    switch (chosen->kind) {
    case quick_remove_automation: layer->remove_custom_automation(); break;
    case quick_remove_knob_automation: layer->remove_custom_knob_automation(); break;
    case quick_remove_button_automation: layer->remove_custom_button_automation(); break;
    case quick_remove_knob_assignments: layer->remove_custom_knob_assignments(); break;
    case quick_remove_button_assignments: layer->remove_custom_button_assignments(); break;
    case quick_remove_assignments:
        layer->remove_custom_knob_assignments();
        layer->remove_custom_button_assignments();
        break;
    case quick_save_as: save_as(view); return;
    default: return;
    }
    notify_changed();
}

void quick_edit_presets_base_menu::load(const std::string& url) {
    try {
        if (sources.files == nullptr) return;
        const std::string bytes = read_preset_url(*sources.files, url);
        if (bytes.empty()) return;
        // Tag, version and size are checked before the layer sees a byte.
        const std::optional<chunks::chunk> stored = preset_chunk_of(bytes);
        if (!stored || stored->get_tag() != dsp::sampler::layer_audio::quick_edit_tag)
            throw err::runtime_error("quick edit presets chunk is not valid!");
        if (stored->get_size() < 4 || chunks::read_be32(stored->get_bytes()) > dsp::sampler::layer_audio::quick_edit_version)
            throw err::runtime_error("version of quick edit presets chunk is not valid!");
        dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
        if (!layer) return;
        layer->read_quick_edit_chunk(*stored);
        layer->set_quick_edit_preset_url(url);
        notify_changed();
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("automation presets menu", e.what());
    } catch (...) {
        log_unexpected("automation presets menu", "an unknown error");
    }
}

void quick_edit_presets_base_menu::save_as(platform::option_menu::native_view* view) {
    try {
        if (sources.files == nullptr) return;
        files::filepath folder = sources.files->get_file_reference_for_url(std::string("com.files.home") + sub_path);
        std::string name;
        if (!platform::save_file_dialog("", folder, name, "qwp", view)) return;
        files::file_name chosen(name);
        chosen.ensure_extension("qwp");
        // The layer may have gone while the panel was open.
        dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
        if (!layer) return;
        std::string bytes(layer->get_quick_edit_chunk_size(), '\0');
        if (!layer->write_quick_edit_chunk(bytes.data(), bytes.size()))
            throw err::runtime_error("cannot write the quick edit presets chunk!");
        write_preset_file(folder.get_path() + "/" + chosen.get_file_name(), bytes);
        layer->set_quick_edit_preset_url(url_for_file_in(*sources.files, folder, chosen.get_file_name()));
        notify_changed();
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("automation presets menu save as", e.what());
    } catch (...) {
        log_unexpected("automation presets menu save as", "an unknown error");
    }
}

} // namespace VST::quendel
