#include "editor/menus/presets_url_base_menu_ex.h"

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"

namespace VST::quendel {

namespace {

bool names_regular_file(const files::file_access& files, const std::string& url) noexcept {
    try {
        return !url.empty() && is_regular_file(files.get_file_reference_for_url(url));
    } catch (...) {
        return false;
    }
}

} // namespace

presets_url_base_menu_ex::presets_url_base_menu_ex(const preset_sources& with, sampler_engine& engine,
                                                   const std::string& folder, void* owner, const std::string& filter,
                                                   uint32_t tag, const std::string& extension_list)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, true), preset_tag(tag) {
    display_text = please_select_text;
}

void presets_url_base_menu_ex::update() {
    const std::string url = get_preset_url();
    if (url == current_url) return;
    current_url = url;
    display_text = preset_display_text(url);
}

bool presets_url_base_menu_ex::can_paste() const {
    if (preset_tag == 0) return false;
    const std::string head = read_file_head(pasteboard_file(), 4);
    return head.size() == 4 && tag_of(head) == preset_tag;
}

void presets_url_base_menu_ex::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    add_preset_roots(add_submenu(nullptr, "presets", preset_item{preset_submenu, ""}), true);
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "copy", preset_item{preset_copy, ""});
    add_item(nullptr, "paste", preset_item{preset_paste, ""}, can_paste() ? 0 : platform::option_menu::disabled);
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "save as...", preset_item{preset_save_as, ""});
    select_item_by_url();
}

// Nothing leaves a chosen item: a load that fails shows the load alert.
void presets_url_base_menu_ex::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen) return;
    try {
        if (!chosen->url.empty()) {
            load_preset(chosen->url, view, true);
            return;
        }
        switch (chosen->kind) {
        case preset_paste: paste(view); break;
        case preset_copy: copy(view); break;
        case preset_revert: revert(view); break;
        case preset_save: save(view, false); break;
        case preset_save_as: save(view, true); break;
        default: break;
        }
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu", e.what());
    } catch (...) {
        log_unexpected("presets menu", "an unknown error");
    }
}

void presets_url_base_menu_ex::paste(platform::option_menu::native_view* view) {
    if (sources.files == nullptr) return;
    const files::filepath pasted = pasteboard_file();
    if (!pasted.is_valid()) return;
    const std::string url = sources.files->get_url_for_file(pasted);
    if (!url.empty()) load_preset(url, view, false);
}

void presets_url_base_menu_ex::copy(platform::option_menu::native_view* view) {
    try {
        if (sources.files == nullptr) return;
        const files::filepath temp = pasteboard_folder(*sources.files);
        if (!temp.is_valid()) return;
        const files::filepath file = files::create_unique_file(temp, extensions);
        const std::string url = sources.files->get_url_for_file(file);
        if (!url.empty()) save_preset(url, view, false);
        platform::copy_file_to_pasteboard(file);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu copy", e.what());
    }
}

void presets_url_base_menu_ex::revert(platform::option_menu::native_view* view) {
    try {
        if (sources.files == nullptr) return;
        const std::string url = get_preset_url();
        if (!names_regular_file(*sources.files, url)) return;
        if (platform::message_box_ok_cancel("Are you sure?", platform::alert_title, view)) load_preset(url, view, true);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu revert", e.what());
    }
}

void presets_url_base_menu_ex::save(platform::option_menu::native_view* view, bool ask) {
    try {
        if (sources.files == nullptr) return;
        std::string target;
        if (!ask) {
            const std::string url = get_preset_url();
            // A preset deleted since it was loaded is saved as a new one.
            if (names_regular_file(*sources.files, url)) target = url;
        }
        if (target.empty()) {
            files::filepath folder = sources.files->get_file_reference_for_url("com.files.home" + sub_path);
            std::string name;
            if (!platform::save_file_dialog("", folder, name, extensions, view)) return;
            files::file_name chosen(name);
            chosen.ensure_extension(extensions);
            // No file is made or emptied here: save_preset writes the whole file or nothing.
            target = url_for_file_in(*sources.files, folder, chosen.get_file_name());
        }
        if (!target.empty()) save_preset(target, view, true);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu save", e.what());
    }
}

} // namespace VST::quendel
