#pragma once
// The base of every option menu that lists preset files: a folder URL's files as items and its
// sub-folders as submenus. A folder below "com.files.main" is listed from the factory content,
// every valid installed library (merged with it in name order), a separator, then the user's
// own folder, made when missing. Marker files ("---") become headings or separators, the
// current preset carries a check mark, and the control shows the menu's display text. What a
// chosen item does is the subclasses'. GUI thread only; folders are read here, never on the
// audio thread, and the library list is only copied.
//
// A walk on the GUI thread has a bound (max_walk_entries entries, max_walk_seconds): past it
// the walk stops and the menu says so in a disabled last item. What add_preset_roots lists is
// kept with the stamps of every folder it read, and listed again only when one of them, the
// libraries or the library filter changed: a pop-up over folders that did not change reads
// one stamp per folder, not every entry.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/option_menu.h"
#include "editor/menus/preset_files.h"

class sampler_engine;

namespace VST::quendel {

// The value every preset menu item carries.
struct preset_item {
    int32_t kind = 0;
    std::string url; // the file, folder or marker file; "" for commands and plain separators
};

// Kinds shared by the preset menus: 0 and above are files and folders, the rest commands.
enum preset_kind : int32_t {
    preset_file = 0,
    preset_save_as = -1, // also the items made from marker files, never chosen
    preset_save = -2,
    preset_load = -3,
    preset_clear = -4,
    preset_revert = -5,
    preset_separator = -10,
    preset_copy = -11,
    preset_paste = -12,
    preset_submenu = -20,
};

// The item's URL equals the text, ASCII case ignored (texts of other lengths never do).
bool preset_item_url_equals(const preset_item& item, const std::string& text);

class presets_url_base_menu : public platform::option_menu::menu_ex<preset_item> {
public:
    using node = platform::option_menu::node;
    // How many aliases in a row a walk follows.
    static constexpr int alias_depth = 10;
    // What one walk reads at most before it stops short, and the item that then says so.
    static constexpr std::size_t max_walk_entries = 10000;
    static constexpr double max_walk_seconds = 0.5;
    static constexpr const char* walk_stopped_text = "(more entries than the menu lists)";

    // extensions are ":"-separated ("qwp"); the owner goes to the menu base unchanged.
    presets_url_base_menu(const preset_sources& sources, sampler_engine& engine, const std::string& folder_url,
                          void* owner, const std::string& name_filter, const std::string& extensions,
                          bool rebuild_on_open);
    ~presets_url_base_menu() override;

    std::string get_text() override { return display_text; }
    // Builds the tree when it is empty or rebuilt at every pop-up, then marks the current preset.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void popup_closed() override;

    // One folder's entries below parent (null: the top level), recursively. Sorted: each
    // entry before the first item, among those this walk added, whose URL's last element
    // is not below its name (ASCII case folded); otherwise in the folder's (name) order. An
    // entry that fails is left out; only a folder that cannot be listed at all throws.
    void add_folder_items(node* parent, const files::filepath& folder, const std::string& folder_url, int depth,
                          int32_t file_kind, bool sorted);
    // folder_url into target (null: the top level): one folder, or for "com.files.main" the
    // factory and library folders merged, "--", then the user's folder. library_filter keeps
    // only the project's library. What fails to read is left out; target keeps what it had.
    void add_preset_roots(node* target, bool library_filter);
    // The check mark on the first item of current_url and the submenus above it; other marks
    // stay.
    void select_item_by_url();
    void remove_all_items() { clear_children(items().first(), nullptr); }
    // The walks add_preset_roots made, a listing replayed being none (tests).
    std::size_t get_walk_count() const noexcept { return walks_; }

    preset_sources sources;
    sampler_engine& engine;
    const std::string folder_url;
    std::string url_root;
    std::string sub_path; // folder_url after url_root: "/presets/Delay"
    std::string current_url;
    std::string name_filter;
    std::string extensions;
    std::string display_text;
    bool rebuild_on_open;

private:
    bool accepts_extension(const std::string& extension) const;
    // Where a sorted entry of that name goes among the walk's own items of the list.
    node* sorted_position(platform::option_menu::node_list& list, const std::string& name);
    void drop_after(platform::option_menu::node_list& list, node* kept_last);
    void add_entry(node* parent, const files::filepath& entry, const std::string& folder_url, int depth,
                   int32_t file_kind, bool sorted);

    // During add_preset_roots: the last item of the target before the walk (null: none), so
    // sorting places among the walk's own items only.
    node* walk_start_ = nullptr;

    // A folder as a walk found it: it changed when it appears, goes, or its entries change.
    struct folder_stamp {
        std::string path;
        bool present = false;
        int64_t modified_ns = 0;
        int64_t changed_ns = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        static folder_stamp of(const std::string& path);
        bool operator==(const folder_stamp& other) const = default;
    };
    // One item as add_preset_roots made it, with its submenu.
    struct listed_item {
        std::string label;
        std::string short_label;
        int32_t flags = 0;
        preset_item data;
        std::vector<listed_item> children;
    };
    struct listing {
        bool valid = false;
        std::string filter;                  // the library filter it was made under
        std::vector<std::string> libraries;  // name, root and location of each
        std::vector<folder_stamp> folders;
        std::vector<listed_item> items;
    };
    // The running walk's bound and the stamps it records (null: none runs).
    struct walk_state {
        std::size_t entries = 0;
        int64_t deadline_ns = 0;
        bool stopped = false;
        std::vector<folder_stamp>* stamps = nullptr;
    };
    // Starts a walk's bound unless one runs; true when this call started it.
    bool begin_walk(walk_state& state, std::vector<folder_stamp>* stamps);
    // Counts one entry against the running walk's bound; false past it.
    bool take_walk_entry();
    void end_walk(walk_state& state, node* target);
    std::vector<std::string> library_key(const std::string& only) const;
    // The roots' walk itself (add_preset_roots' listing).
    void walk_roots(node* target, const std::string& only);
    bool listing_is_current(const std::string& filter, const std::vector<std::string>& libraries) const;
    void keep_listing(platform::option_menu::node_list& list, node* kept_last, std::string filter, std::vector<std::string> libraries,
                      std::vector<folder_stamp> folders);
    void replay_listing(node* target, const std::vector<listed_item>& items);

    walk_state* walk_ = nullptr;
    listing listing_;
    std::size_t walks_ = 0;
};

} // namespace VST::quendel

namespace platform::option_menu {

// Depth first, an item before its children: the first preset item whose value passes
// test(value, text) or test(value, key); null when none.
template <class Test>
node* find_item_by_url_if(node* first, node* end, const std::string& text, Test test) {
    return find_item_if<VST::quendel::preset_item>(first, end,
                                                   [&](const VST::quendel::preset_item& v) { return test(v, text); });
}
template <class Test>
node* find_item_by_kind_if(node* first, node* end, int key, Test test) {
    return find_item_if<VST::quendel::preset_item>(first, end,
                                                   [&](const VST::quendel::preset_item& v) { return test(v, key); });
}

} // namespace platform::option_menu
