#include "editor/menus/presets_url_base_menu.h"

#include <memory>
#include <vector>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_name.h"
#include "base/strings/conversions.h"
#include "base/strings/tokenizer.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

namespace {

using platform::option_menu::menu_item_ex;
using platform::option_menu::node;
using platform::option_menu::node_list;

constexpr const char* base_root = "com.files.base";
constexpr const char* home_root = "com.files.home";
constexpr const char* marker_extension = "---";

std::string last_element(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool contains_no_case(const std::string& text, const std::string& part) {
    if (part.size() > text.size()) return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (strings::equal_no_case(std::string_view(text).substr(at, part.size()), part)) return true;
    return false;
}

// " --- text --- " for "Name (text)" with at least one character between the brackets.
std::unique_ptr<menu_item_ex<preset_item>> marker_item(const std::string& base_name, const std::string& url) {
    const std::size_t open = base_name.rfind('(');
    const std::size_t close = base_name.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open && close - open >= 2)
        return std::make_unique<menu_item_ex<preset_item>>(" --- " + base_name.substr(open + 1, close - open - 1) + " --- ",
                                                           platform::option_menu::disabled,
                                                           preset_item{preset_save_as, url});
    return std::make_unique<menu_item_ex<preset_item>>("--", platform::option_menu::separator,
                                                       preset_item{preset_save_as, url});
}

} // namespace

bool preset_item_url_equals(const preset_item& item, const std::string& text) {
    return strings::compare_no_case(item.url, text) == 0;
}

presets_url_base_menu::presets_url_base_menu(const preset_sources& with, sampler_engine& owner_engine,
                                             const std::string& folder, void* owner, const std::string& filter,
                                             const std::string& extension_list, bool rebuild)
    : menu_ex<preset_item>(owner), sources(with), engine(owner_engine), folder_url(folder), name_filter(filter),
      extensions(extension_list), rebuild_on_open(rebuild) {
    if (sources.files != nullptr) url_root = sources.files->get_url_root(folder_url);
    if (folder_url.size() > url_root.size()) sub_path = folder_url.substr(url_root.size());
}

presets_url_base_menu::~presets_url_base_menu() = default;

void presets_url_base_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    if (items().empty() || rebuild_on_open) {
        remove_all_items();
        add_preset_roots(nullptr, true);
    }
    select_item_by_url();
}

void presets_url_base_menu::popup_closed() {
    if (rebuild_on_open) remove_all_items();
}

bool presets_url_base_menu::accepts_extension(const std::string& extension) const {
    if (extension.empty()) return false;
    for (strings::tokenizer t(extensions, ":"); !t.at_end(); t.next())
        if (strings::equal_no_case(t.token(), extension)) return true;
    return false;
}

node* presets_url_base_menu::sorted_position(node_list& list, const std::string& name) {
    node* n = walk_start_ != nullptr && &list == &list_of(walk_start_) ? list.next_of(walk_start_) : list.first();
    for (; n; n = list.next_of(n)) {
        const preset_item* item = data_of(n);
        if (item && strings::compare_no_case_lexical(last_element(item->url), name) >= 0) return n;
    }
    return nullptr;
}

void presets_url_base_menu::add_folder_items(node* parent, const files::filepath& folder, const std::string& url,
                                             int depth, int32_t file_kind, bool sorted) {
    if (!folder.is_valid()) return;
    // Only a folder that cannot be listed at all throws; each entry's failure stays its own.
    for (files::directory_iterator it(folder), end; it != end; ++it) {
        try {
            add_entry(parent, it.current, url, depth, file_kind, sorted);
        } catch (const err::exception& e) {
            err::log("presets menu: " + url + "/" + it.current.get_name() + " left out: " + e.what(),
                     err::log_level_debug, err::log_file_and_console);
        } catch (const std::exception& e) {
            log_unexpected("presets menu", e.what());
        }
    }
}

void presets_url_base_menu::add_entry(node* parent, const files::filepath& entry, const std::string& url, int depth,
                                      int32_t file_kind, bool sorted) {
    const std::string& name = entry.get_name();
    if (name.empty() || name[0] == '.') return;
    const bool alias = entry.is_alias();
    if (alias && depth <= 0) return;
    const std::string entry_url = url + "/" + name;
    node_list& level = parent ? parent->children() : items();
    node* before = sorted ? sorted_position(level, name) : nullptr;
    // A link loop or a dangling link is refused here, and only this entry goes.
    const files::filepath target = alias ? files::resolve_file_path(entry) : entry;
    if (target.is_folder()) {
        node* sub = level.insert_before(before, std::make_unique<menu_item_ex<preset_item>>(
                                                    name, platform::option_menu::submenu, preset_item{0, entry_url}));
        // A folder that cannot be listed keeps its item as far as it was filled.
        add_folder_items(sub, target, entry_url, alias ? depth - 1 : depth, file_kind, false);
        if (sub->children().empty()) {
            if (name_filter.empty())
                set_enabled(sub, false);
            else
                platform::option_menu::erase_item_node(*this, sub);
        }
        return;
    }
    if (!name_filter.empty() && !contains_no_case(name, name_filter)) return;
    const files::file_name parts(name);
    if (strings::equal_no_case(parts.get_extension(), marker_extension)) {
        level.insert_before(before, marker_item(parts.get_base_name(), entry_url));
        return;
    }
    // Sockets, FIFOs and devices are no presets: opening one could hold the editor.
    if (!accepts_extension(parts.get_extension()) || !is_regular_file(target)) return;
    level.insert_before(before,
                        std::make_unique<menu_item_ex<preset_item>>(parts.get_base_name(), 0, preset_item{file_kind, entry_url}));
}

void presets_url_base_menu::add_preset_roots(node* target, bool library_filter) {
    if (sources.files == nullptr) return;
    const files::file_access& files = *sources.files;
    node_list& list = target ? target->children() : items();
    if (!files::file_access::is_main_url(folder_url)) {
        try {
            add_folder_items(target, files.get_file_reference_for_url(folder_url), folder_url, alias_depth, preset_file,
                             false);
        } catch (const err::exception&) {
            // A missing folder lists nothing.
        } catch (const std::exception& e) {
            log_unexpected("presets menu", e.what());
        }
        return;
    }
    node* const kept_last = list.last();
    walk_start_ = kept_last;
    // One root's walk; a root that does not read is left out.
    const auto add_root = [&](const std::string& root_url, bool sorted, bool make) {
        try {
            const files::filepath folder = make ? files.get_folder_for_url(root_url) : files.get_file_reference_for_url(root_url);
            if (folder.is_valid() && folder.is_folder()) add_folder_items(target, folder, root_url, alias_depth, preset_file, sorted);
        } catch (const err::exception&) {
            // Not there, or not readable: that root is left out.
        }
    };
    try {
        add_root(base_root + sub_path, true, false);
        if (sources.libraries != nullptr) {
            const std::string only = library_filter ? engine.get_library_filter() : std::string();
            // Copied under the list's lock, which is never held while folders are read.
            for (const files::library_entry& library : sources.libraries->get_valid_libraries())
                if (only.empty() || strings::equal_no_case(library.name, only)) add_root(library.url_root + sub_path, true, false);
        }
        add_separator(target, preset_item{preset_separator, ""});
        add_root(home_root + sub_path, false, true);
    } catch (const std::exception& e) {
        // The target keeps what it had.
        log_unexpected("presets menu", e.what());
        drop_after(list, kept_last);
    }
    walk_start_ = nullptr;
}

void presets_url_base_menu::drop_after(node_list& list, node* kept_last) {
    for (node* n = kept_last ? list.next_of(kept_last) : list.first(); n;) {
        node* next = list.next_of(n);
        list.remove(n);
        n = next;
    }
}

void presets_url_base_menu::select_item_by_url() {
    if (current_url.empty()) return;
    set_checked_path(platform::option_menu::find_item_by_url_if(items().first(), nullptr, current_url, preset_item_url_equals),
                     true);
}

} // namespace VST::quendel
