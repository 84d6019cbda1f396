#include "base/files/file_access.h"

#include <algorithm>

#include "base/files/directory_iterator.h"
#include "base/files/file_error.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/files/path_checks.h"
#include "base/files/whole_file.h"
#include "base/platform/console.h"
#include "base/strings/conversions.h"

namespace files {

namespace {

constexpr const char* root_home = "com.files.home";
constexpr const char* root_base = "com.files.base";
constexpr const char* root_libraries_home = "com.files.libraries.home";
// The spelling get_url_for_file writes; reading ignores case anyway.
constexpr const char* root_libraries_home_written = "com.files.Libraries.home";
constexpr const char* root_audio = "com.files.audio";
constexpr const char* root_file_system = "com.files.root";
constexpr const char* root_quick_links[3] = {"com.files.qlink1", "com.files.qlink2", "com.files.qlink3"};
constexpr const char* root_addon = "com.files.addon";
constexpr const char* root_main = "com.files.main";
constexpr const char* root_library = "com.files.library";

constexpr const char* audio_folder_name = "audio files";
constexpr int alias_depth = 5;
constexpr int error_level = err::log_level_error;
using err::log_file_and_console;

bool same(const std::string& a, const char* b) { return strings::equal_no_case(a, b); }

constexpr const char* leaving_root_message =
    "file_access: the url elements \".\" and \"..\" and NUL characters are not allowed!";

std::string access_error(const std::string& operation, const std::string& url, const char* caught) {
    return "file_access::" + operation + "() failed!\nrequested url: " + url + "\n" + caught;
}

// A URL read from a file must not climb out of its root.
void check_url_stays_inside(const std::string& url) {
    if (!stays_inside_folder(url)) throw error::file_path(leaving_root_message, url, std::string());
}

// The elements of a URL: leading, doubled and trailing separators do not count.
std::vector<std::string> split_url(const std::string& url) {
    std::vector<std::string> elements;
    for (strings::tokenizer t(url, "/"); !t.at_end(); t.next())
        elements.push_back(t.token());
    return elements;
}

std::string join_url(const std::vector<std::string>& elements, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < elements.size(); ++i)
        text += (i == from ? "" : "/") + elements[i];
    return text;
}

// "/" and the elements from the index on: a path below the file system's root.
std::string rooted_url(const std::vector<std::string>& elements, std::size_t from) {
    std::string path(1, '/');
    path += join_url(elements, from);
    return path;
}

strings::tokenizer url_tokens(const std::vector<std::string>& elements, std::size_t from) {
    return strings::tokenizer(join_url(elements, from), "/");
}

// Names in walking order: ASCII case ignored character by character, the shorter first; names
// equal but for case (distinct items here) by their bytes, so the order is total.
int compare_names(const std::string& a, const std::string& b) noexcept {
    if (const int letters = strings::compare_no_case_lexical(a, b)) return letters;
    const int bytes = a.compare(b);
    return (bytes > 0) - (bytes < 0);
}

// A folder's items in walking order. Steps position themselves by name, so the listing must
// be in the same order as that comparison, whatever the platform delivers.
std::vector<filepath> folder_listing(const filepath& folder, bool with_hidden) {
    std::vector<filepath> items;
    for (directory_iterator it(folder), end; it != end; ++it)
        if (with_hidden || !it.current.is_hidden()) items.push_back(it.current);
    std::stable_sort(items.begin(), items.end(), [](const filepath& a, const filepath& b) {
        return compare_names(a.get_name(), b.get_name()) < 0;
    });
    return items;
}

} // namespace

struct file_access::location {
    enum kind_type { none, folder, file_system } kind = none;
    filepath start;
    std::size_t rest = 1;
};

file_access::file_access(const filepath& base, const filepath& home, const filepath& libraries_home,
                         const filepath& quick_link_1, const filepath& quick_link_2,
                         const filepath& quick_link_3, const library_list* libraries, bool make_audio_folder)
    : base_(base), home_(home),
      libraries_home_(libraries_home), quick_links_{quick_link_1, quick_link_2, quick_link_3},
      libraries_(libraries) {
    if (home_.is_valid() && make_audio_folder) audio_ = get_or_create_folder(home_, audio_folder_name);
    else if (home_.is_valid() && home_.has_sub_folder(audio_folder_name)) audio_ = filepath(home_, audio_folder_name);
}

file_access::~file_access() = default;

file_access::location file_access::locate(const std::vector<std::string>& elements) const {
    location found;
    const std::string& first = elements.front();
    const auto folder = [&](const filepath& start) {
        found.kind = location::folder;
        found.start = start;
        return found;
    };
    if (same(first, root_home)) return folder(home_);
    if (same(first, root_base)) return folder(base_);
    if (libraries_home_.is_valid() && same(first, root_libraries_home)) return folder(libraries_home_);
    if (same(first, root_audio)) return folder(audio_);
    if (same(first, root_file_system)) {
        found.kind = location::file_system;
        return found;
    }
    for (int i = 0; i < 3; ++i)
        if (quick_links_[i].is_valid() && same(first, root_quick_links[i])) return folder(quick_links_[i]);
    if (!libraries_) return found;
    std::optional<library_entry> library;
    if (same(first, root_addon)) {
        if (elements.size() > 1) library = libraries_->find_by_name(elements[1]);
        found.rest = 2;
    } else {
        library = libraries_->find_by_guid(first);
    }
    if (library) return folder(library->location);
    return found;
}

filepath file_access::resolve(const std::string& url) const {
    check_url_stays_inside(url);
    const std::vector<std::string> elements = split_url(url);
    if (elements.empty()) return filepath();
    const location where = locate(elements);
    switch (where.kind) {
    case location::folder:
        return filepath(where.start, url_tokens(elements, where.rest));
    case location::file_system:
        return filepath(rooted_url(elements, where.rest));
    case location::none:
        break;
    }
    return filepath();
}

filepath file_access::get_file_reference_for_url(const std::string& url) const {
    try {
        return resolve(url);
    } catch (const err::exception& e) {
        throw error::file_access_error(access_error("get_file_reference_for_url", url, e.what()));
    }
}

memory::intrusive_ptr<hdd_file> file_access::get_file_for_url(const std::string& url) const {
    try {
        const filepath path = resolve(url);
        if (!path.is_valid()) return nullptr;
        return memory::intrusive_ptr<hdd_file>(new hdd_file(path, File_Read_Access));
    } catch (const err::exception& e) {
        throw error::file_access_error(access_error("get_file_for_url", url, e.what()));
    }
}

memory::data_ptr file_access::read_url_data(const std::string& url) const {
    memory::intrusive_ptr<hdd_file> source = get_file_for_url(url);
    if (!source) return nullptr;
    memory::data_ptr bytes = read_whole_file(*source);
    if (bytes->get_size() == 0) return nullptr;
    return bytes;
}

filepath file_access::get_folder_for_url(const std::string& url) const {
    try {
        check_url_stays_inside(url);
    } catch (const err::exception& e) {
        platform::console_log(e.what());
        return filepath();
    }
    const std::vector<std::string> elements = split_url(url);
    if (elements.empty()) return filepath();
    const location where = locate(elements);
    switch (where.kind) {
    case location::folder:
        return get_or_create_folder_path(where.start, url_tokens(elements, where.rest));
    case location::file_system:
        if (elements.size() > 1 && same(elements[1], "volumes")) {
            // A volume is mounted, never made: its absence reaches the caller.
            const filepath volume(elements.size() > 2 ? "/volumes/" + elements[2] : std::string("/volumes/"));
            return get_or_create_folder_path(volume, rooted_url(elements, 3));
        }
        return get_or_create_folder_path(filepath("/"), rooted_url(elements, 1));
    case location::none:
        break;
    }
    return filepath();
}

bool file_access::url_exists(const std::string& url) const noexcept {
    try {
        check_url_stays_inside(url);
        const std::vector<std::string> elements = split_url(url);
        if (elements.empty()) return false;
        if (same(elements.front(), root_main)) return true;
        const location where = locate(elements);
        switch (where.kind) {
        case location::folder:
            return relative_path_exists(where.start, url_tokens(elements, where.rest));
        case location::file_system:
            return path_exists(rooted_url(elements, 1));
        case location::none:
            break;
        }
    } catch (...) {
    }
    return false;
}

bool file_access::is_main_url(const std::string& url) {
    const std::vector<std::string> elements = split_url(url);
    return !elements.empty() && same(elements.front(), root_main);
}

bool file_access::is_root_url(const std::string& url) {
    const std::vector<std::string> elements = split_url(url);
    return !elements.empty() && same(elements.front(), root_file_system);
}

bool file_access::is_known_root(const std::string& text) const {
    if (text.empty()) return false;
    for (const char* root :
         {root_home, root_base, root_libraries_home, root_audio, root_file_system, root_quick_links[0],
          root_quick_links[1], root_quick_links[2], root_library, root_main, root_addon})
        if (same(text, root)) return true;
    if (!libraries_) return false;
    for (const library_entry& library : libraries_->get_valid_libraries())
        if (strings::compare_no_case(text, library.guid) == 0) return true;
    return false;
}

std::string file_access::get_url_root(const std::string& url) const {
    const std::vector<std::string> elements = split_url(url);
    if (elements.empty()) return std::string();
    const std::string& first = elements.front();
    if (same(first, root_addon) || same(first, root_file_system))
        return elements.size() > 1 ? first + "/" + elements[1] : std::string();
    return is_known_root(first) ? first : std::string();
}

std::string file_access::get_url_for_file(const filepath& path) const {
    if (!path.is_valid()) return std::string();
    const auto within = [&](const filepath& folder, const std::string& root, std::string& url) {
        if (!folder.is_valid()) return false;
        const std::string relative = get_relative_path(folder, path);
        if (relative.empty() && !(path == folder)) return false;
        url = relative.empty() ? root : root + "/" + relative;
        return true;
    };
    std::string url;
    if (within(audio_, root_audio, url)) return url;
    for (int i = 0; i < 3; ++i)
        if (within(quick_links_[i], root_quick_links[i], url)) return url;
    if (within(home_, root_home, url) || within(base_, root_base, url) ||
        within(libraries_home_, root_libraries_home_written, url))
        return url;
    if (libraries_)
        for (const library_entry& library : libraries_->get_valid_libraries())
            if (within(library.location, library.url_root, url)) return url;
    for (const alias_entry& alias : get_alias_list())
        if (within(alias.folder, alias.url, url)) return url;
    return root_file_system + path.get_path();
}

const std::vector<file_access::alias_entry>& file_access::get_alias_list() const {
    // Loaders and worker tasks may be the first to ask: the scan runs exactly once.
    std::call_once(alias_list_built_, [this] {
        if (audio_.is_valid()) scan_aliases(audio_, root_audio, alias_depth);
    });
    return alias_list_;
}

void file_access::scan_aliases(const filepath& folder, const std::string& url, int depth) const {
    std::vector<filepath> items;
    try {
        items = folder_listing(folder, true);
    } catch (const err::exception& e) {
        err::log(e.what(), error_level, log_file_and_console);
        return;
    }
    for (const filepath& item : items) {
        try {
            filepath target = item;
            int below = depth;
            const bool alias = item.is_alias();
            if (alias) {
                if (depth <= 0) continue;
                target = resolve_file_path(item);
                below = depth - 1;
            }
            if (!target.is_folder()) continue;
            const std::string item_url = url + "/" + item.get_name();
            if (alias) {
                bool listed = false;
                for (const alias_entry& entry : alias_list_)
                    listed = listed || strings::compare_no_case(entry.url, item_url) == 0;
                if (!listed) alias_list_.push_back({item_url, target});
            }
            scan_aliases(target, item_url, below);
        } catch (const error::cannot_resolve_file&) {
            // A broken alias names nothing to serve.
        } catch (const err::exception& e) {
            // This may run on a worker task: a person cannot be asked from here.
            err::log(e.what(), error_level, log_file_and_console);
        } catch (...) {
        }
    }
}

filepath file_access::find_file_in_folder_urls(const std::string& first_folder_url,
                                               const std::string& second_folder_url,
                                               const std::string& name) const noexcept {
    for (const std::string* url : {&first_folder_url, &second_folder_url}) {
        try {
            if (!url_exists(*url)) continue;
            const filepath folder = resolve(*url);
            if (folder.has_child(name)) return filepath(folder, name);
        } catch (...) {
        }
    }
    return filepath();
}

void file_access::search_file(const std::string& folder_url, const std::string& name,
                              search_callback& callback) const {
    const filepath folder = get_file_reference_for_url(folder_url);
    if (folder.is_valid()) search_tree(folder, folder_url, name, alias_depth, callback);
}

void file_access::search_tree(const filepath& folder, const std::string& url, const std::string& name,
                              int depth, search_callback& callback) const {
    if (folder.has_child(name)) {
        const filepath child(folder, name);
        const filepath target = child.is_alias() ? resolve_file_path(child) : child;
        if (!target.is_folder()) callback.found(url.empty() ? name : url + "/" + name);
    }
    std::vector<filepath> items;
    try {
        items = folder_listing(folder, true);
    } catch (const err::exception&) {
        return; // not a folder after all, or gone: nothing below it
    }
    for (const filepath& item : items) {
        try {
            filepath target = item;
            int below = depth;
            if (item.is_alias()) {
                if (depth <= 0) continue;
                target = resolve_file_path(item);
                below = depth - 1;
            }
            if (target.is_folder()) search_tree(target, url + "/" + item.get_name(), name, below, callback);
        } catch (const err::exception&) {
        }
    }
}

// Walks a root URL's tree forwards or backwards from a current URL.
class file_access::stepper {
public:
    stepper(const file_access& access, const std::string& extensions) : access_(access) {
        for (strings::tokenizer t(extensions, ":"); !t.at_end(); t.next())
            extensions_.push_back(t.token());
    }

    std::string run(const std::string& root_url, const std::string& current_url, bool forward) const {
        const std::vector<std::string> root = split_url(root_url);
        if (root.empty()) return std::string();
        const std::string url = join_url(root, 0);
        const std::vector<std::string> current = split_url(current_url);
        bool below = current.size() > root.size();
        for (std::size_t i = 0; below && i < root.size(); ++i)
            below = same(root[i], current[i].c_str());
        filepath folder = access_.resolve(url);
        if (folder.is_alias()) folder = resolve_file_path(folder);
        if (below) {
            const std::string found = step(url, folder, alias_depth, current, root.size(), forward);
            if (!found.empty()) return found;
        }
        return forward ? first_below(url, folder, alias_depth) : last_below(url, folder, alias_depth);
    }

private:
    bool accepts(const std::string& name) const {
        if (extensions_.empty()) return true;
        const std::string extension = file_name(name).get_extension();
        for (const std::string& wanted : extensions_)
            if (strings::compare_no_case(extension, wanted) == 0) return true;
        return false;
    }

    std::string first_below(const std::string& url, const filepath& folder, int depth) const {
        if (!folder.is_folder()) return std::string();
        return forwards(url, folder_listing(folder, false), 0, depth);
    }

    std::string last_below(const std::string& url, const filepath& folder, int depth) const {
        if (!folder.is_folder()) return std::string();
        const std::vector<filepath> items = folder_listing(folder, false);
        return backwards(url, items, items.size(), depth);
    }

    std::string forwards(const std::string& url, const std::vector<filepath>& items, std::size_t from,
                         int depth) const {
        for (std::size_t i = from; i < items.size(); ++i) {
            const std::string found = visit(url, items[i], depth, true);
            if (!found.empty()) return found;
        }
        return std::string();
    }

    // The items before end, the last first.
    std::string backwards(const std::string& url, const std::vector<filepath>& items, std::size_t end,
                          int depth) const {
        for (std::size_t i = end; i-- > 0;) {
            const std::string found = visit(url, items[i], depth, false);
            if (!found.empty()) return found;
        }
        return std::string();
    }

    // A matching file's URL, or the first (last) match below a folder. The URL keeps an
    // alias's own name. An item that fails is passed over.
    std::string visit(const std::string& url, const filepath& item, int depth, bool forward) const {
        try {
            filepath target = item;
            int below = depth;
            if (item.is_alias()) {
                if (depth <= 0) return std::string();
                target = resolve_file_path(item);
                below = depth - 1;
            }
            const std::string item_url = url + "/" + item.get_name();
            if (target.is_folder())
                return forward ? first_below(item_url, target, below) : last_below(item_url, target, below);
            return accepts(item.get_name()) ? item_url : std::string();
        } catch (const err::exception&) {
            return std::string();
        }
    }

    // The next (previous) file after the element at index, inside folder (url).
    std::string step(const std::string& url, const filepath& folder, int depth,
                     const std::vector<std::string>& elements, std::size_t index, bool forward) const {
        if (!folder.is_folder()) return std::string();
        const std::vector<filepath> items = folder_listing(folder, false);
        const std::string wanted = item_named(items, elements[index++]);
        if (index < elements.size()) {
            try {
                filepath child(folder, wanted);
                int below = depth;
                bool enter = true;
                if (child.is_alias()) {
                    enter = depth >= 1;
                    if (enter) {
                        child = resolve_file_path(child);
                        below = depth - 1;
                    }
                }
                if (enter && child.is_folder()) {
                    const std::string found =
                        step(url + "/" + wanted, child, below, elements, index, forward);
                    if (!found.empty()) return found;
                }
            } catch (const err::exception&) {
            }
        }
        std::size_t position = 0;
        if (forward) {
            while (position < items.size() && compare_names(items[position].get_name(), wanted) <= 0)
                ++position;
            return forwards(url, items, position, depth);
        }
        // When every item sorts before the wanted name (it was deleted), they all come before it.
        while (position < items.size() && compare_names(items[position].get_name(), wanted) < 0)
            ++position;
        return backwards(url, items, position, depth);
    }

    // The name as the folder spells it: a URL written in another letter case still names
    // its item, unless an item of exactly that name exists.
    static std::string item_named(const std::vector<filepath>& items, const std::string& name) {
        const filepath* other_case = nullptr;
        for (const filepath& item : items) {
            if (item.get_name() == name) return name;
            if (!other_case && strings::compare_no_case(item.get_name(), name) == 0) other_case = &item;
        }
        return other_case ? other_case->get_name() : name;
    }

    const file_access& access_;
    std::vector<std::string> extensions_;
};

namespace {

std::string step_error(const char* operation, const std::string& root_url, const std::string& current_url,
                       const char* caught) {
    return std::string("file_access::") + operation + "() failed!\nrequested url: " + current_url +
           "\nroot url: " + root_url + "\n" + caught;
}

} // namespace

std::string file_access::get_next_url(const std::string& root_url, const std::string& current_url,
                                      const std::string& extensions) const {
    try {
        return stepper(*this, extensions).run(root_url, current_url, true);
    } catch (const err::exception& e) {
        throw error::file_access_error(step_error("get_next_url", root_url, current_url, e.what()));
    }
}

std::string file_access::get_previous_url(const std::string& root_url, const std::string& current_url,
                                          const std::string& extensions) const {
    try {
        return stepper(*this, extensions).run(root_url, current_url, false);
    } catch (const err::exception& e) {
        throw error::file_access_error(step_error("get_previous_url", root_url, current_url, e.what()));
    }
}

} // namespace files
