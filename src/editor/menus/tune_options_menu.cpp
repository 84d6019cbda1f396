#include "editor/menus/tune_options_menu.h"

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "voice/tuning_file.h"

namespace VST::quendel {

namespace {

constexpr const char* tune_standard_text = "standard";
constexpr const char* tune_edited_mark = " (e)";

std::string tune_display_text(const std::string& url, bool edited) {
    std::string text = url.empty() ? std::string(tune_standard_text) : preset_display_text(url);
    if (edited) text += tune_edited_mark;
    return text;
}

} // namespace

tune_options_menu_ex::tune_options_menu_ex(sampler_engine& engine, VST::Controls::CVSTControlListener* to,
                                           const std::string& folder, void* owner, const std::string& filter,
                                           int32_t menu_mode, const std::string& extension_list)
    : tune_options_menu_ex(preset_sources_of(engine), engine, to, folder, owner, filter, menu_mode, extension_list) {}

tune_options_menu_ex::tune_options_menu_ex(const preset_sources& with, sampler_engine& engine,
                                           VST::Controls::CVSTControlListener* to, const std::string& folder,
                                           void* owner, const std::string& filter, int32_t menu_mode,
                                           const std::string& extension_list)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, true), event_target(to),
      mode(menu_mode) {
    display_text = tune_standard_text;
}

void tune_options_menu_ex::send(int32_t id) const {
    if (event_target) event_target->message(id, nullptr);
}

void tune_options_menu_ex::update() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    const std::string& url = layer->get_tuning_url();
    const bool edited = layer->get_tuning().is_modified();
    if (url == current_url && edited == shown_edited) return;
    current_url = url;
    shown_edited = edited;
    display_text = tune_display_text(url, edited);
}

void tune_options_menu_ex::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    using platform::option_menu::separator;
    remove_all_items();
    node* standard = add_item(nullptr, tune_standard_text, preset_item{tune_standard, ""});
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_preset_roots(nullptr, false);
    add_separator(nullptr, preset_item{preset_separator, ""});
    if (mode == 1) {
        add_item(nullptr, "save as...", preset_item{tune_save_as, ""});
        add_separator(nullptr, preset_item{preset_separator, ""});
        add_item(nullptr, "exit", preset_item{tune_exit, ""});
    } else if (mode == 0) {
        add_item(nullptr, "edit", preset_item{tune_edit, ""});
    }
    if (current_url.empty())
        set_checked_path(standard, true);
    else
        select_item_by_url();
}

void tune_options_menu_ex::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen) return;
    switch (chosen->kind) {
    case tune_edit:
    case tune_exit: send(tuning_page_event); return;
    case tune_standard: choose_standard(); return;
    case tune_save_as: save_as(view); return;
    default: break;
    }
    if (!chosen->url.empty()) load_tuning(chosen->url);
}

void tune_options_menu_ex::choose_standard() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    tuning standard;
    standard.reset();
    standard.update_table();
    // The layer's tuning takes the new tables with one swap; a sounding voice keeps its own.
    layer->get_tuning() = standard;
    layer->get_tuning().set_modified(false);
    layer->set_tuning_url({});
    send(tuning_changed_event);
    layer->set_modified(true);
}

void tune_options_menu_ex::load_tuning(const std::string& url) {
    try {
        if (sources.files == nullptr || !lookup_selected_layer(engine)) return;
        // Read and checked whole before the layer changes: a file of other data leaves it as it was.
        tuning loaded = dsp::sampler::read_tuning_file(read_preset_url(*sources.files, url));
        loaded.update_table();
        dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
        if (!layer) return;
        layer->get_tuning() = loaded;
        layer->get_tuning().set_modified(false);
        layer->set_tuning_url(url);
        send(tuning_changed_event);
        layer->set_modified(true);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("tuning menu load", e.what());
    } catch (...) {
        log_unexpected("tuning menu load", "an unknown error");
    }
}

void tune_options_menu_ex::save_as(platform::option_menu::native_view* view) {
    try {
        if (sources.files == nullptr || !lookup_selected_layer(engine)) return;
        files::filepath folder = sources.files->get_file_reference_for_url(std::string("com.files.home") + sub_path);
        std::string name;
        if (!platform::save_file_dialog("", folder, name, "qwp", view)) return;
        files::file_name chosen(name);
        chosen.ensure_extension("qwp");
        // The layer may have changed while the panel was open.
        dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
        if (!layer) return;
        std::string scale_name = chosen.get_file_name();
        strings::remove_extension(scale_name);
        const std::string url = url_for_file_in(*sources.files, folder, chosen.get_file_name());
        // The file holds the new name; the layer takes URL and name once the file is whole.
        tuning saved(layer->get_tuning());
        saved.set_name(scale_name);
        write_preset_file(folder.get_path() + "/" + chosen.get_file_name(), dsp::sampler::write_tuning_file(saved));
        layer->set_tuning_url(url);
        layer->get_tuning().set_name(scale_name);
        layer->get_tuning().set_modified(false);
        send(tuning_changed_event);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("tuning menu save as", e.what());
    } catch (...) {
        log_unexpected("tuning menu save as", "an unknown error");
    }
}

} // namespace VST::quendel
