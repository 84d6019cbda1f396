#pragma once
// What the layer-set, project, section, MIDI-file and audio-file browsers share besides the
// generic model: the scan context with the libraries' folders, the four kinds of roots a kind's
// folder name gives, the browse and search of a root list, the alert of a failed load, and the
// bracket of a load's closing events that holds on every way out.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "base/tools/date_time.h"
#include "editor/browser/browser_date_text.h"
#include "editor/browser/browser_display.h"
#include "editor/browser/browser_worker.h"
#include "editor/browser/layer_browser_info.h"
#include "script/patch_info.h"

class sampler_engine;

namespace files {
class file_access;
}

namespace quendel::settings {
class oberlune_libraries;
}

namespace platform::gui {
class CControlListener;
}
namespace VST::Controls {
using platform::gui::CControlListener;
}

namespace quendel {

// The project's library filter and the valid libraries' folders, names and URLs, copied while
// the library list is held for the copy only.
void fill_library_context(files::browser_scan_context& context, sampler_engine& engine,
                          settings::oberlune_libraries& libraries);

// "com.files.base/<folder>", each library's content "<folder>", "com.files.home/<folder>",
// then (when asked) each library's user "<folder>"; roots that do not resolve are left out.
std::vector<files::filepath> browser_kind_roots(files::file_access& access, const files::browser_scan_context& context,
                                                const std::string& folder, bool library_user_folders = true);

// Every root browsed into the tree's root (budget 3), or searched into it from "/" and the
// missing check after; a root that cannot be read is skipped, the others follow.
template <class Tree>
void browse_browser_roots(Tree& tree, const std::vector<files::filepath>& roots,
                          const files::browser_scan_context& context) {
    for (const files::filepath& folder : roots) {
        if (tree.is_superseded(context)) return;
        try {
            tree.scan_folder_tree(tree.get_root(), folder, Tree::alias_budget, context);
        } catch (...) {
        }
    }
}
template <class Tree>
void search_browser_roots(Tree& tree, const std::vector<files::filepath>& roots, int32_t budget,
                          const files::browser_scan_context& context) {
    for (const files::filepath& folder : roots) {
        if (tree.is_superseded(context)) return;
        try {
            tree.search_folder(folder, "/", budget, context);
        } catch (...) {
        }
    }
    tree.mark_missing_items(tree.get_root(), context);
}

// Inside a catch block: the alert a browser load gives for the error being handled (the
// "moved or deleted" text for a path error, an err::exception's own message, nothing for a
// foreign error).
void report_browser_error(const void* parent_frame) noexcept;

// What a load or import says when the selected folders held more than a collection reads.
inline constexpr const char* collection_stopped_short_message =
    "The selected folders hold more than can be read at once (10000 entries or one second): "
    "only the files found until then are taken.";
// The alert with that text; nothing when the collection was complete.
void tell_if_stopped_short(bool complete, const void* parent_frame) noexcept;

// The numbered messages a display sends to its listener (the editor), when it takes them.
int32_t tell_browser_listener(VST::Controls::CControlListener* listener, int32_t id, void* data);

// Sends the events in order when it goes, whatever ended the load; an event that throws does
// not keep the next one back.
class browser_closing_events {
public:
    browser_closing_events(VST::Controls::CControlListener* listener, std::initializer_list<int32_t> events)
        : listener_(listener), events_(events) {}
    ~browser_closing_events();
    browser_closing_events(const browser_closing_events&) = delete;
    browser_closing_events& operator=(const browser_closing_events&) = delete;

private:
    VST::Controls::CControlListener* listener_;
    std::vector<int32_t> events_;
};

// The layer-set and project items' reading: a folder is valid and reads nothing; a file is valid
// when it begins with a chunk of the tag, whose first "pinf" (if any) gives the texts, the
// placeholder counting as no info text. A file that cannot be read throws.
void read_patch_item_info(const files::filepath& file, int64_t known_size, uint32_t tag, const char* placeholder,
                          patch_info& info, bool& valid);

// The search test of the kinds with descriptive texts: 0 the name, 1 the date text, 10 the
// folder, 11 to 20 the texts 0 to 9, -1 name, date and texts (not the folder); no other type.
template <class Item>
bool matches_patch_word(const Item& item, const std::string& word, int32_t search_type,
                        const tools::date_time& reference_date) {
    const auto in_date = [&] { return contains_no_case(format_date(item.modified, reference_date), word); };
    if (search_type == 0) return contains_no_case(item.name, word);
    if (search_type == 1) return in_date();
    if (search_type == 10) return contains_no_case(browser_item_folder(item.path), word);
    if (search_type >= 11 && search_type <= 20) return contains_no_case(item.info.get(std::size_t(search_type - 11)), word);
    if (search_type != -1) return false;
    if (contains_no_case(item.name, word) || in_date()) return true;
    for (std::size_t field = 0; field < 10; ++field)
        if (contains_no_case(item.info.get(field), word)) return true;
    return false;
}

// The path up to its last "/", empty when it has none: what the "Path" columns sort by.
std::string browser_sort_folder(const std::string& path);

// The file as a plain file read from its start: at most limit bytes, the count read.
std::size_t read_file_start(const files::filepath& file, char* buffer, std::size_t limit);

} // namespace quendel
