// What the layer menu's file items and its load, save, save as, clear, revert and rebuild
// commands do to the menu's layer. Every replacement lies between the events 0x10025 and
// 0x10026, on every path; nothing changes before a question is answered; a save writes a new
// file renamed onto the target, and the layer takes its new name and URL only once the file
// is whole.
#include <memory>
#include <string>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_error.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"
#include "controls/vst_control.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/mapping/layer_options.h"
#include "editor/mapping/layer_options_reports.h"
#include "editor/menus/preset_files.h"
#include "engine/import/dropped_files.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"

namespace VST::quendel {

namespace {

constexpr const char* layer_actions_moved_text =
    "Looks like this file has recently been moved or deleted. Please rebuild the menu and choose another file to "
    "load.\n";
constexpr const char* layer_actions_clear_question = "Are you sure to clear the Layer?";
constexpr const char* layer_actions_revert_question = "Are you sure to revert the Layer?";
constexpr const char* layer_actions_unknown_error = "unknown error in Oberlune!";
constexpr const char* layer_actions_file_type = "qwil";

} // namespace

namespace layer_menu_reports {

void alert(const std::string& message, const void* parent) noexcept {
    try {
        platform::message_box(message, platform::alert_title, parent);
    } catch (...) {
        log_unexpected("layer_options_ex", "an alert could not be shown");
    }
}

void report_load(const void* parent) noexcept {
    try {
        throw;
    } catch (const files::error::file_path& e) {
        alert(std::string(layer_actions_moved_text) + e.what(), parent);
    } catch (const files::error::file_access_error& e) {
        alert(std::string(layer_actions_moved_text) + e.what(), parent);
    } catch (const err::exception& e) {
        alert(e.what(), parent);
    } catch (...) {
        log_unexpected("layer_options_ex load", "no err::exception");
    }
}

void report_save(const void* parent, const char* unsaved) noexcept {
    std::string message;
    try {
        try {
            throw;
        } catch (const err::exception& e) {
            message = std::string(unsaved) + e.what();
        } catch (...) {
            message = std::string(unsaved) + layer_actions_unknown_error;
        }
    } catch (...) {
        // No room even for the text: the fixed one says at least that something failed.
        message = layer_actions_unknown_error;
    }
    alert(message, parent);
}

std::string base_name(const files::filepath& file) { return files::file_name(file.get_name()).get_base_name(); }

bool modified_allowed(dsp::sampler::layer_audio& layer, const char* question, const void* parent) {
    return !layer.is_modified() || platform::message_box_ok_cancel(question, platform::alert_title, parent);
}

replace_scope::replace_scope(const layer_options_ex& menu, bool announce) : menu_(menu) {
    if (announce) menu_.send(layer_options_ex::event_replace_begins);
}

void replace_scope::end() noexcept {
    if (std::exchange(ended_, true)) return;
    try {
        menu_.send(layer_options_ex::event_replace_ends);
    } catch (...) {
        log_unexpected("layer_options_ex", "the end of a replacement could not be sent");
    }
}

} // namespace layer_menu_reports

void layer_options_ex::send(int32_t event) const {
    if (auto* target = dynamic_cast<VST::Controls::CVSTControlListener*>(listener)) target->message(event, nullptr);
}

void layer_options_ex::item_selected(platform::option_menu::native_view* view, node* n) {
    const layer_item* chosen = data_of(n);
    if (!chosen) return;
    dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    if (!layer) return;
    const int32_t id = layer->get_id();
    // Copies: a rebuild during the action destroys the item.
    const layer_item item = *chosen;
    const std::string label = n->get()->label;
    if (!item.url.empty()) {
        load_file_item(view, id, item.url, label);
        return;
    }
    switch (item.id) {
    case cmd_load: load_chosen(view, id); break;
    case cmd_save: save(view, id); break;
    case cmd_save_as: save_as(view, id); break;
    case cmd_clear: clear_layer(view, id); break;
    case cmd_revert: revert(view, id); break;
    case cmd_rebuild: rebuild(); break;
    case cmd_save_to_favorites: save_to_favorites(view, id); break;
    case cmd_save_as_program: save_as_program(view, id); break;
    case cmd_instrument:
        if (item.value != 0) load_instrument(view, id, item.value, label);
        break;
    case cmd_refresh: refresh_plugins(view); break;
    case cmd_import_audio: import_audio(view, id); break;
    case cmd_import_midi: import_midi(view, id); break;
    case cmd_keep_layer_settings:
    case cmd_keep_custom_settings:
    case cmd_show_custom_edit: switch_option(id, item.id); break;
    default: break;
    }
}

void layer_options_ex::load_file_item(platform::option_menu::native_view* view, int32_t layer, const std::string& url,
                                      const std::string& name) {
    files::filepath file;
    std::string bytes;
    try {
        if (!sources.files) return;
        file = sources.files->get_file_reference_for_url(url);
        if (!file.is_valid()) return;
        // An empty file asks nothing.
        bytes = ::quendel::read_whole_layer_file(file);
        if (bytes.empty()) return;
        dsp::sampler::layer_audio* current = engine.get_layer(layer);
        if (!current || !layer_menu_reports::modified_allowed(*current, ::quendel::layer_modified_question, view)) return;
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    replace_from_bytes(view, layer, bytes, file, url, name);
}

void layer_options_ex::load_chosen(platform::option_menu::native_view* view, int32_t layer) {
    if (!sources.hd) return;
    files::filepath file;
    std::string bytes;
    try {
        file = sources.hd->choose_layer_file(view);
        if (!file.is_valid()) return;
        dsp::sampler::layer_audio* current = engine.get_layer(layer);
        if (!current || !layer_menu_reports::modified_allowed(*current, ::quendel::layer_modified_question, view)) return;
        bytes = ::quendel::read_whole_layer_file(file);
        if (bytes.empty()) return;
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    const std::string url = sources.files ? sources.files->get_url_for_file(file) : std::string();
    replace_from_bytes(view, layer, bytes, file, url, layer_menu_reports::base_name(file));
}

void layer_options_ex::replace_from_bytes(platform::option_menu::native_view* view, int32_t layer,
                                          const std::string& bytes, const files::filepath& file,
                                          const std::string& url, const std::string& name, bool silent) {
    layer_menu_reports::replace_scope replacing(*this);
    try {
        if (sources.hd) sources.hd->add_recent_layer(file);
        std::unique_ptr<::quendel::filez::audio_load_context> context;
        if (sources.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*sources.pools, true, view);
        // Stopped in the missing-sample dialog, or the layer gone while a dialog was open: the
        // old layer stays, or nothing.
        patch_files::load_layer_file(engine, layer, bytes, url, name, context.get());
    } catch (...) {
        replacing.end();
        if (!silent) layer_menu_reports::report_load(view);
    }
}

bool layer_options_ex::write_layer(int32_t layer, const std::string& path, const std::string& name) {
    if (!engine.get_layer(layer)) return false;
    send(event_store_panel);
    std::string bytes;
    bytes.reserve(layer_chunk_reserve);
    const bool written = in_engine_section(engine, [&] {
        dsp::sampler::layer_audio* current = engine.get_layer(layer);
        if (!current) return false;
        // The file holds the new name; the layer takes it only once the file is whole.
        const std::string old_name = current->get_name();
        current->set_name(name);
        try {
            patch_files::create_layer_chunk(bytes, *current);
        } catch (...) {
            current->set_name(old_name);
            throw;
        }
        current->set_name(old_name);
        return true;
    });
    if (!written) return false;
    patch_files::write_patch_file(path, bytes);
    return true;
}

void layer_options_ex::save(platform::option_menu::native_view* view, int32_t layer) {
    dsp::sampler::layer_audio* current = engine.get_layer(layer);
    if (!current) return;
    const std::string url = current->get_file_url();
    if (url.empty()) {
        save_as(view, layer);
        return;
    }
    try {
        if (!sources.files) return;
        // The file as the folder spells it; one that went is written anew where it was.
        files::filepath existing;
        try {
            existing = sources.files->get_file_reference_for_url(url);
        } catch (const err::exception&) {
        }
        const std::string path = existing.is_valid() ? existing.get_path() : path_for_url(*sources.files, url);
        if (!write_layer(layer, path, current->get_name())) return;
    } catch (...) {
        layer_menu_reports::report_save(view);
        return;
    }
    if (dsp::sampler::layer_audio* saved = engine.get_layer(layer)) saved->set_modified(false);
    send(event_layer_written);
    rebuild();
}

void layer_options_ex::save_as(platform::option_menu::native_view* view, int32_t layer) {
    dsp::sampler::layer_audio* current = engine.get_layer(layer);
    if (!current) return;
    const save_place place = choose_save_place(view, current->get_name(), "layers", false);
    if (place.path.empty()) return;
    const std::string& path = place.path;
    const std::string& base = place.base_name;
    std::string url;
    try {
        if (!write_layer(layer, path, base)) return;
        if (sources.files) url = sources.files->get_url_for_file(files::filepath(path));
    } catch (...) {
        layer_menu_reports::report_save(view);
        return;
    }
    if (dsp::sampler::layer_audio* saved = engine.get_layer(layer)) {
        saved->set_name(base);
        saved->set_file_url(url);
        saved->set_modified(false);
    }
    send(event_layer_written);
    rebuild();
}

layer_options_ex::save_place layer_options_ex::choose_save_place(platform::option_menu::native_view* view,
                                                                std::string name, const std::string& library_folder,
                                                                bool favorites) {
    files::filepath folder;
    const filter_library filter = find_filter_library();
    bool chosen = false;
    try {
        if (!filter.own_folders()) {
            // The library's folder as the user may have spelled it; made only when missing.
            std::string spelled;
            folder = files::find_folder_ignoring_case(filter.user_folder, library_folder, spelled);
            if (!folder.is_valid()) folder = files::get_or_create_folder_path(filter.user_folder, library_folder);
            chosen = folder.is_valid() &&
                     platform::save_file_dialog(std::string(), folder, name, layer_actions_file_type, view);
        } else if (sources.hd) {
            chosen = favorites ? sources.hd->choose_favorite_save_location(folder, name, view, layer_actions_file_type)
                               : sources.hd->choose_layer_save_location(folder, name, view, layer_actions_file_type);
        }
    } catch (...) {
        layer_menu_reports::report_save(view);
        return {};
    }
    if (!chosen || name.empty() || !folder.is_valid()) return {};
    files::file_name file(name);
    file.ensure_extension(layer_actions_file_type);
    return {folder.get_path() + "/" + file.get_file_name(), file.get_base_name()};
}

std::unique_ptr<dsp::sampler::layer_audio> layer_options_ex::fresh_layer(
    const std::string& name, ::quendel::filez::audio_load_context* context) const {
    auto fresh = std::make_unique<dsp::sampler::layer_audio>(name, 0, engine.get_project().get_host_objects(), context);
    if (sources.hd) {
        const ::quendel::settings::global_settings& settings = sources.hd->get_settings();
        fresh->get_info().set(patch_info::author_name, settings.default_author_name);
        fresh->get_info().set(patch_info::author_weblink, settings.default_author_weblink);
    }
    return fresh;
}

bool layer_options_ex::carry_into(int32_t layer, dsp::sampler::layer_audio& fresh) {
    const dsp::sampler::layer_audio* old = engine.get_layer(layer);
    if (!old) return false;
    fresh.clear_flags(dsp::sampler::replaced_layer_carried_flags);
    fresh.set_flags(old->get_flags() & dsp::sampler::replaced_layer_carried_flags);
    fresh.set_midi_input(old->get_midi_input_port(), old->get_midi_input_channel());
    return true;
}

void layer_options_ex::clear_layer(platform::option_menu::native_view* view, int32_t layer) {
    try {
        if (!platform::message_box_ok_cancel(layer_actions_clear_question, platform::alert_title, view)) return;
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    dsp::sampler::layer_audio* old = engine.get_layer(layer);
    if (!old) return;
    layer_menu_reports::replace_scope replacing(*this);
    try {
        std::unique_ptr<::quendel::filez::audio_load_context> context;
        if (sources.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*sources.pools, true, view);
        auto fresh = fresh_layer("new layer", context.get());
        if (!carry_into(layer, *fresh)) return;
        dsp::sampler::layer_audio* made = fresh.get();
        if (engine.insert_layer(layer, std::move(fresh)) != 0) made->set_modified(true);
    } catch (...) {
        replacing.end();
        layer_menu_reports::report_load(view);
    }
}

void layer_options_ex::revert(platform::option_menu::native_view* view, int32_t layer) {
    // Silent on every failure: there may be nothing to revert to.
    files::filepath file;
    std::string bytes;
    try {
        dsp::sampler::layer_audio* current = engine.get_layer(layer);
        if (!current || current->get_file_url().empty() || !sources.files) return;
        file = sources.files->get_file_reference_for_url(current->get_file_url());
        if (!file.is_valid()) return;
        if (!platform::message_box_ok_cancel(layer_actions_revert_question, platform::alert_title, view)) return;
        bytes = ::quendel::read_whole_layer_file(file);
        if (bytes.empty()) return;
    } catch (...) {
        return;
    }
    std::string url;
    try {
        url = sources.files->get_url_for_file(file);
    } catch (...) {
        return;
    }
    replace_from_bytes(view, layer, bytes, file, url, layer_menu_reports::base_name(file), true);
}

} // namespace VST::quendel
