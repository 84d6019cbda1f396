#include "editor/menus/presets_url_base_menu.h"

#include <sys/stat.h>

#include <chrono>
#include <functional>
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

// A listing of a folder changed this shortly before it is not kept: the folder's clock may not
// show a change made within the same step.
constexpr int64_t settle_ns = 2000000000;

int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t wall_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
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
    walk_state own;
    const bool started = begin_walk(own, nullptr);
    try {
        if (walk_->stamps) walk_->stamps->push_back(folder_stamp::of(folder.get_path()));
        // Only a folder that cannot be listed at all throws; each entry's failure stays its own.
        for (files::directory_iterator it(folder), end; it != end; ++it) {
            if (!take_walk_entry()) break;
            try {
                add_entry(parent, it.current, url, depth, file_kind, sorted);
            } catch (const err::exception& e) {
                err::log("presets menu: " + url + "/" + it.current.get_name() + " left out: " + e.what(),
                         err::log_level_debug, err::log_file_and_console);
            } catch (const std::exception& e) {
                log_unexpected("presets menu", e.what());
            }
        }
    } catch (...) {
        if (started) walk_ = nullptr;
        throw;
    }
    if (started) end_walk(own, parent);
}

presets_url_base_menu::folder_stamp presets_url_base_menu::folder_stamp::of(const std::string& path) {
    folder_stamp s;
    s.path = path;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return s;
    s.present = true;
    s.modified_ns = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    s.changed_ns = int64_t(info.st_ctim.tv_sec) * 1000000000 + int64_t(info.st_ctim.tv_nsec);
    s.device = uint64_t(info.st_dev);
    s.inode = uint64_t(info.st_ino);
    return s;
}

bool presets_url_base_menu::begin_walk(walk_state& state, std::vector<folder_stamp>* stamps) {
    if (walk_ != nullptr) return false;
    state.deadline_ns = monotonic_ns() + int64_t(max_walk_seconds * 1.0e9);
    state.stamps = stamps;
    walk_ = &state;
    return true;
}

bool presets_url_base_menu::take_walk_entry() {
    if (walk_ == nullptr) return true;
    if (walk_->stopped) return false;
    if (++walk_->entries > max_walk_entries || monotonic_ns() >= walk_->deadline_ns) {
        walk_->stopped = true;
        err::log("presets menu: " + folder_url + " has more entries than a menu lists; the listing stops short",
                 err::log_level_warning, err::log_file_and_console);
    }
    return !walk_->stopped;
}

void presets_url_base_menu::end_walk(walk_state& state, node* target) {
    walk_ = nullptr;
    // Says where the listing stopped.
    if (state.stopped) add_item(target, walk_stopped_text, preset_item{preset_separator, ""}, platform::option_menu::disabled);
}

std::vector<std::string> presets_url_base_menu::library_key(const std::string& only) const {
    std::vector<std::string> key;
    if (sources.libraries == nullptr || !files::file_access::is_main_url(folder_url)) return key;
    for (const files::library_entry& library : sources.libraries->get_valid_libraries())
        if (only.empty() || strings::equal_no_case(library.name, only))
            key.push_back(library.name + '\0' + library.url_root + '\0' + library.location.get_path());
    return key;
}

bool presets_url_base_menu::listing_is_current(const std::string& filter, const std::vector<std::string>& libraries) const {
    if (!listing_.valid || listing_.filter != filter || listing_.libraries != libraries) return false;
    for (const folder_stamp& f : listing_.folders)
        if (!(folder_stamp::of(f.path) == f)) return false;
    return true;
}

void presets_url_base_menu::keep_listing(node_list& list, node* kept_last, std::string filter,
                                         std::vector<std::string> libraries, std::vector<folder_stamp> folders) {
    listing_ = listing();
    // A folder changed just before the walk may change again within its clock's step unseen.
    const int64_t settled = wall_clock_ns() - settle_ns;
    for (const folder_stamp& f : folders)
        if (f.present && f.modified_ns >= settled) return;
    std::vector<listed_item> items;
    const std::function<bool(node_list&, node*, std::vector<listed_item>&)> copy =
        [&](node_list& level, node* from, std::vector<listed_item>& out) {
            for (node* n = from; n; n = level.next_of(n)) {
                const auto* item = dynamic_cast<const menu_item_ex<preset_item>*>(n->get());
                if (item == nullptr) return false;
                listed_item l{item->label, item->short_label, item->flags, item->data, {}};
                if (!copy(n->children(), n->children().first(), l.children)) return false;
                out.push_back(std::move(l));
            }
            return true;
        };
    if (!copy(list, kept_last ? list.next_of(kept_last) : list.first(), items)) return;
    listing_.valid = true;
    listing_.filter = std::move(filter);
    listing_.libraries = std::move(libraries);
    listing_.folders = std::move(folders);
    listing_.items = std::move(items);
}

void presets_url_base_menu::replay_listing(node* target, const std::vector<listed_item>& items) {
    for (const listed_item& l : items) {
        node* n = append(target, std::make_unique<menu_item_ex<preset_item>>(l.label, l.short_label, l.flags, l.data));
        replay_listing(n, l.children);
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
    node_list& list = target ? target->children() : items();
    const std::string only = library_filter ? engine.get_library_filter() : std::string();
    // Everything the listing depends on besides the folders themselves.
    const std::string filter = only + '\0' + name_filter + '\0' + extensions;
    std::vector<std::string> libraries = library_key(only);
    if (listing_is_current(filter, libraries)) {
        replay_listing(target, listing_.items);
        return;
    }
    ++walks_;
    node* const kept_last = list.last();
    std::vector<folder_stamp> folders;
    walk_state state;
    if (!begin_walk(state, &folders)) {
        // Inside another walk: listed under its bound, and not kept.
        walk_roots(target, only);
        return;
    }
    walk_roots(target, only);
    end_walk(state, target);
    keep_listing(list, kept_last, filter, std::move(libraries), std::move(folders));
}

void presets_url_base_menu::walk_roots(node* target, const std::string& only) {
    const files::file_access& files = *sources.files;
    node_list& list = target ? target->children() : items();
    // A root that is missing now is stamped too: it counts as a change when it appears.
    const auto stamp = [&](const files::filepath& folder) {
        if (walk_ != nullptr && walk_->stamps != nullptr && !(folder.is_valid() && folder.is_folder()))
            walk_->stamps->push_back(folder_stamp::of(folder.get_path()));
    };
    if (!files::file_access::is_main_url(folder_url)) {
        try {
            const files::filepath folder = files.get_file_reference_for_url(folder_url);
            stamp(folder);
            add_folder_items(target, folder, folder_url, alias_depth, preset_file, false);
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
            stamp(folder);
            if (folder.is_valid() && folder.is_folder()) add_folder_items(target, folder, root_url, alias_depth, preset_file, sorted);
        } catch (const err::exception&) {
            // Not there, or not readable: that root is left out.
        }
    };
    try {
        add_root(base_root + sub_path, true, false);
        if (sources.libraries != nullptr) {
            // Copied under the list's lock, which is never held while folders are read.
            for (const files::library_entry& library : sources.libraries->get_valid_libraries())
                if (only.empty() || strings::equal_no_case(library.name, only)) add_root(library.url_root + sub_path, true, false);
        }
        // The line parts the factory's presets from the user's; with either side empty it would
        // show as an empty row.
        node* const line = list.last() != kept_last ? add_separator(target, preset_item{preset_separator, ""}) : nullptr;
        add_root(home_root + sub_path, false, true);
        if (line != nullptr && list.last() == line) platform::option_menu::erase_item_node(*this, line);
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
