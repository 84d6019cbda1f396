#include "editor/mapping/document_menu_actions.h"

#include <utility>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "controls/vst_control.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/mapping/layer_options_reports.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/presets_url_base_menu.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/patch_files.h"

namespace VST::quendel {

namespace {

constexpr const char* document_unknown_error = "unknown error in Oberlune!";
constexpr const char* document_nothing_made = "the document could not be serialised! nothing was written.";
constexpr int32_t document_folder_separator = -1;

// What a walk needs of a library, copied while the list is held for the copy only.
struct document_library_roots {
    files::filepath content;
    std::string content_url;
    files::filepath user;
    std::string user_url;
};

std::vector<document_library_roots> document_libraries(const document_menu_sources& sources, sampler_engine& engine) {
    std::vector<document_library_roots> out;
    if (!sources.libraries) return out;
    for (::quendel::settings::valid_oberlune_libraries_secure_iterator it(*sources.libraries, engine.get_library_filter());
         !it.at_end(); it.advance())
    {
        // The URL root names the library's folder; its content may lie in a folder below it.
        std::string content_url = it->url_root;
        if (!it->content_path.empty()) content_url.append("/").append(it->content_path);
        while (content_url.size() > it->url_root.size() && content_url.back() == '/') content_url.pop_back();
        out.push_back({it->content_folder, content_url, it->user_folder, it->get_user_folder_url()});
    }
    return out;
}

} // namespace

document_menu_sources document_menu_sources_of(sampler_engine& engine, ::quendel::global_obl_browser_info* browsers) {
    document_menu_sources s;
    s.browsers = browsers;
    oberlune::global_data* data = engine.get_services().host.global_data;
    if (data == nullptr) return s;
    s.files = &data->get_file_access();
    s.libraries = &data->get_libraries();
    s.hd = &data->get_hd_access();
    s.pools = &data->get_audio_pools();
    return s;
}

void add_document_folders(presets_url_base_menu& menu, platform::option_menu::node* target, const std::string& folder,
                          int32_t file_kind, const document_menu_sources& sources) {
    if (!sources.files) return;
    const int depth = presets_url_base_menu::alias_depth;
    // A root that does not resolve or cannot be listed is left out; the others follow.
    const auto add_url = [&](const std::string& url, bool sorted) {
        try {
            const files::filepath found = sources.files->get_file_reference_for_url(url);
            if (found.is_valid() && found.is_folder()) menu.add_folder_items(target, found, url, depth, file_kind, sorted);
        } catch (const err::exception& e) {
            err::log("document menu: " + url + " left out: " + e.what(), err::log_level_debug, err::log_file_and_console);
        }
    };
    const auto add_library = [&](const files::filepath& base, const std::string& url) {
        try {
            if (base.is_valid() && base.has_sub_folder(folder))
                menu.add_folder_items(target, files::filepath(base, folder), url + "/" + folder, depth, file_kind, true);
        } catch (const err::exception& e) {
            err::log("document menu: " + url + "/" + folder + " left out: " + e.what(), err::log_level_debug,
                     err::log_file_and_console);
        }
    };
    const std::vector<document_library_roots> libraries = document_libraries(sources, menu.engine);
    add_url("com.files.base/" + folder, true);
    for (const document_library_roots& library : libraries) add_library(library.content, library.content_url);
    menu.add_separator(target, preset_item{document_folder_separator, ""});
    add_url("com.files.home/" + folder, false);
    for (const document_library_roots& library : libraries) add_library(library.user, library.user_url);
}

void send_document_event(platform::gui::CControlListener* listener, int32_t id) {
    if (auto* editor = dynamic_cast<VST::Controls::CVSTControlListener*>(listener)) editor->message(id, nullptr);
}

// The layer menu's alert and save report, so that every menu tells a failure alike.
void document_alert(const std::string& message, const void* parent) noexcept {
    layer_menu_reports::alert(message, parent);
}

void report_document_error(const void* parent, const std::string& file) noexcept {
    if (file.empty()) {
        // A load's or a question's failure: the error alone, nothing was being saved.
        layer_menu_reports::report_save(parent, "");
        return;
    }
    std::string message;
    try {
        try {
            throw;
        } catch (const err::exception& e) {
            message = e.what();
        } catch (...) {
            message = document_unknown_error;
        }
        message += '\n';
        message += file;
    } catch (...) {
        // No room even for the text: the fixed one says at least that something failed.
        message = document_unknown_error;
    }
    layer_menu_reports::alert(message, parent);
}

void document_closing_events::end() noexcept {
    std::vector<int32_t> events;
    events.swap(events_);
    for (int32_t id : events) {
        try {
            send_document_event(listener_, id);
        } catch (...) {
            log_unexpected("document menu", "a closing message failed");
        }
    }
}

void send_replacement_begins(platform::gui::CControlListener* listener, bool replacing) {
    send_document_event(listener, document_mixer_views_reset);
    send_document_event(listener, document_layer_slots_emptied);
    if (replacing) send_document_event(listener, document_audio_editor_cleared);
}

bool load_document_url(const document_access& access, const std::string& url, const void* parent,
                       const document_install& install) {
    if (!access.files) return false;
    files::filepath file;
    std::string bytes;
    try {
        file = access.files->get_file_reference_for_url(url);
        if (!file.is_valid()) return false;
        bytes = ::quendel::read_whole_layer_file(file);
    } catch (...) {
        report_document_error(parent, file.get_path());
        return false;
    }
    document_closing_events closing(access.listener,
                                    {document_loading_ends, document_layer_slots_rebuilt, document_full_update});
    if (bytes.empty()) return false;
    try {
        send_document_event(access.listener, document_loading_begins);
        install(bytes, file);
        return true;
    } catch (...) {
        // The loading state ends before the alert, so the cover is not left over the editor.
        closing.end();
        report_document_error(parent, file.get_path());
        return false;
    }
}

std::string existing_document_path(const files::file_access& files, const std::string& url) noexcept {
    try {
        if (url.empty()) return std::string();
        const files::filepath file = files.get_file_reference_for_url(url);
        return is_regular_file(file) ? file.get_path() : std::string();
    } catch (...) {
        return std::string();
    }
}

document_target document_target_in(const files::filepath& folder, const std::string& name,
                                   const std::string& extension) {
    files::file_name chosen(name);
    chosen.ensure_extension(extension);
    return {folder.get_path() + "/" + chosen.get_file_name(), chosen.get_base_name()};
}

std::string document_base_name(const std::string& url_or_path) {
    const std::size_t slash = url_or_path.rfind('/');
    std::string name = slash == std::string::npos ? url_or_path : url_or_path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool save_document_chunk(platform::gui::CControlListener* listener, const std::string& path, const void* parent,
                         const char* unsaved, const std::function<void(std::string& bytes)>& make) noexcept {
    try {
        send_document_event(listener, document_store_panel);
        std::string bytes;
        bytes.reserve(document_chunk_reserve);
        make(bytes);
        if (bytes.empty()) throw err::runtime_error(document_nothing_made);
        patch_files::write_patch_file(path, bytes);
        return true;
    } catch (...) {
        layer_menu_reports::report_save(parent, unsaved);
        return false;
    }
}

} // namespace VST::quendel
