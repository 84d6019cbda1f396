#include "editor/browser/browser_kind_support.h"

#include "editor/browser/browser_tree.h"

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "controls/vst_control.h"
#include "editor/browser/layer_browser_display.h"
#include "engine/sampler_engine.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/patch_files.h"

namespace quendel {

void fill_library_context(files::browser_scan_context& context, sampler_engine& engine,
                          settings::oberlune_libraries& libraries) {
    context.library_filter = engine.get_library_filter();
    // Held for the copy only: the settings page never waits for a scan.
    for (settings::valid_oberlune_libraries_secure_iterator it(libraries, context.library_filter); !it.at_end();
         it.advance())
        context.libraries.push_back({it->content_folder, it->user_folder, it->name, it->url_root});
}

std::vector<files::filepath> browser_kind_roots(files::file_access& access, const files::browser_scan_context& context,
                                                const std::string& folder, bool library_user_folders) {
    std::vector<files::filepath> roots;
    const auto add_url = [&](const std::string& url) {
        try {
            const files::filepath found = access.get_file_reference_for_url(url);
            if (found.is_valid() && found.is_folder()) roots.push_back(found);
        } catch (...) {
            // A virtual folder that does not resolve is no root.
        }
    };
    const auto add_libraries = [&](bool content) {
        for (const files::browser_library_folders& library : context.libraries) {
            const files::filepath& base = content ? library.content : library.user;
            try {
                if (base.has_sub_folder(folder)) roots.emplace_back(base, folder);
            } catch (...) {
            }
        }
    };
    add_url("com.files.base/" + folder);
    add_libraries(true);
    add_url("com.files.home/" + folder);
    if (library_user_folders) add_libraries(false);
    return roots;
}

void report_browser_error(const void* parent_frame) noexcept {
    try {
        throw;
    } catch (const files::error::file_path&) {
        platform::message_box(file_moved_message, platform::alert_title, parent_frame);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, parent_frame);
    } catch (...) {
        // A foreign error has no message a person could act on.
    }
}

// The message names the bound.
static_assert(files::browser_walk_bound::max_entries == 10000 && files::browser_walk_bound::max_seconds == 1.0);

void tell_if_stopped_short(bool complete, const void* parent_frame) noexcept {
    if (complete) return;
    try {
        platform::message_box(collection_stopped_short_message, platform::alert_title, parent_frame);
    } catch (...) {
        // The files found are taken all the same.
    }
}

int32_t tell_browser_listener(VST::Controls::CControlListener* listener, int32_t id, void* data) {
    auto* editor = dynamic_cast<VST::Controls::CVSTControlListener*>(listener);
    return editor ? editor->message(id, data) : 0;
}

browser_closing_events::~browser_closing_events() {
    for (int32_t id : events_) {
        try {
            tell_browser_listener(listener_, id, nullptr);
        } catch (...) {
            // The next event still goes.
        }
    }
}

void read_patch_item_info(const files::filepath& file, int64_t known_size, uint32_t tag, const char* placeholder,
                          patch_info& info, bool& valid) {
    info = patch_info();
    valid = false;
    if (file.is_folder()) {
        valid = true;
        return;
    }
    if (!file.is_valid()) return;
    // Shorter than a chunk header: no file of the kind, never an error.
    if (known_size >= 0 && known_size < 8) return;
    valid = patch_files::read_patch_file_info(file, tag, info);
    if (info.get(0) == placeholder) info.set(0, std::string());
}

std::string browser_sort_folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::size_t read_file_start(const files::filepath& file, char* buffer, std::size_t limit) {
    files::hdd_file in(file, files::File_Read_Access);
    return std::size_t(in.read_at(buffer, 0, limit));
}

} // namespace quendel
