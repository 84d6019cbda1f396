#pragma once
// The model every content browser shares: a tree of folders and files gathered from the kind's
// root folders (the home tree), a current folder reached by "/"-separated paths with a back and
// forward history, and the flat list of rows built from the tree under the current folder (the
// visible list) that the list display draws. One family of templates, instantiated per kind:
// Item is the kind's item class, Info its row class.
//
// Two threads share a tree: the editor's thread (navigation, selection, sorting, building and
// copying the visible list) and the tree's own worker (the scans). The tree's re-entrant region
// guards the child lists, the node flags, the change counter and the visible list, and is only
// ever held for single steps; no side touches the disk while holding it.
//
// A node holds its item through a shared hold, and an item never changes once it is in the tree:
// a file that changed on disk gets a new item, swapped in whole under the region. The flags that
// change (selected, open, missing) live in the node. A row of the visible list holds its item
// the same way, so a row stays readable whatever happens to the tree, and names its node only by
// its tree path, never by a pointer. Nodes are only ever taken out of the tree all at once (a
// home-tree update takes the root's children), and freed on the worker.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_error.h"
#include "base/files/filepath.h"
#include "base/strings/conversions.h"
#include "base/tools/date_time.h"
#include "editor/browser/browser_worker.h"
#include "sys/critical_region.h"

namespace files {

// Item flags; 0x08, 0x10, 0x20 and 0x40 belong to the item (set before it enters the tree),
// 0x01, 0x04 and 0x80 to its node.
inline constexpr uint32_t browser_flag_selected = 0x01;
inline constexpr uint32_t browser_flag_open = 0x04;
inline constexpr uint32_t browser_flag_separator_line = 0x08;
inline constexpr uint32_t browser_flag_titled_separator = 0x10;
inline constexpr uint32_t browser_flag_not_selectable = 0x20;
inline constexpr uint32_t browser_flag_alias = 0x40;
inline constexpr uint32_t browser_flag_missing = 0x80;
inline constexpr uint32_t browser_node_flags = browser_flag_selected | browser_flag_open | browser_flag_missing;
inline constexpr uint32_t browser_separator_flags = browser_flag_separator_line | browser_flag_titled_separator;

// The file's modification date to the millisecond (the link's own for a link); throws when it
// cannot be read.
tools::date_time read_modification_date(const filepath& file);

class basic_browser_item {
public:
    // Reads the modification date of a valid file (throws what that throws); an invalid one
    // (a root folder that is not there) keeps the default date.
    basic_browser_item(std::string item_path, std::string item_name, filepath item_file, uint32_t item_flags);
    // From what the scan read of the entry: its target and date, no further look at the disk.
    basic_browser_item(std::string item_path, std::string item_name, const browser_entry& entry, uint32_t item_flags);
    basic_browser_item(const basic_browser_item&) = default;
    basic_browser_item& operator=(const basic_browser_item&) = default;
    virtual ~basic_browser_item();

    // Null when the file is as it was read (now: what a scan read of its entry this time);
    // otherwise a new item read afresh, to be swapped in for this one. The base never changes.
    virtual std::shared_ptr<basic_browser_item> refresh(const browser_entry& now) const;

    bool is_folder() const noexcept { return file.is_folder(); }
    // The name found on disk: the last element of the path (the name of a titled separator is
    // its title).
    std::string disk_name() const;

    std::string path;  // "/" for the root; the parent's path, "/" (not after the root) and the name
    std::string name;
    filepath file;     // the target for an entry that was an alias
    uint32_t flags;
    tools::date_time modified;
};

// "a" under "/" is "/a", under "/a" it is "/a/b".
std::string browser_child_path(const std::string& folder_path, const std::string& name);
// "/" and "/a/" give "/", "/a/Solo" gives "/ Solo".
std::string browser_headline_path(const std::string& path);
// What one collection of files on the editor's thread may read before it stops short: a
// folder that links to a system folder, or a loop of links, would otherwise hold the host's
// window for as long as the disk has entries.
class browser_walk_bound {
public:
    static constexpr std::size_t max_entries = 10000;
    static constexpr double max_seconds = 1.0;

    // Nanoseconds of a monotonic clock; tests give one of their own.
    using clock_function = int64_t (*)() noexcept;
    static int64_t steady_now() noexcept;

    explicit browser_walk_bound(clock_function clock = nullptr);
    // Counts one entry; false once past either bound, and from then on.
    bool take_entry() noexcept;
    bool stopped_short() const noexcept { return stopped_; }

private:
    clock_function clock_;
    std::size_t entries_ = 0;
    int64_t deadline_ns_;
    bool stopped_ = false;
};

// Everything under a folder with the given alias budget, files only (folders are walked, regular
// files appended), until the bound stops it. An error on one entry skips it; an error opening
// the folder itself is thrown.
void collect_browser_folder(const filepath& folder, int32_t alias_budget, std::vector<filepath>& files,
                            browser_walk_bound& bound);

} // namespace files

namespace Container {

template <class Item>
class tree_node {
public:
    using item_type = Item;
    using child_list = std::vector<std::unique_ptr<tree_node>>;

    tree_node(std::shared_ptr<const Item> held, tree_node* up, uint32_t node_flags = 0)
        : item(std::move(held)), flags(node_flags), parent(up), file_key(item->file.get_path()) {}
    tree_node(const tree_node&) = delete;
    tree_node& operator=(const tree_node&) = delete;

    uint32_t get_flags() const noexcept { return item->flags | flags; }
    bool is_folder() const noexcept { return item->is_folder(); }

    std::shared_ptr<const Item> item;
    uint32_t flags;           // the node's: selected, open, missing
    uint64_t listed = 0;      // the worker's: the folder scan that last listed it
    tree_node* parent;
    const std::string file_key;
    child_list children;      // in sort order
    std::unordered_map<std::string_view, tree_node*> by_file;  // keys are the children's file_key
};

} // namespace Container

namespace files {

// One row of a visible list.
template <class Node>
class browser_source_item {
public:
    using item_type = typename Node::item_type;

    browser_source_item() = default;
    browser_source_item(const browser_source_item&) = default;
    browser_source_item(browser_source_item&&) noexcept = default;
    browser_source_item& operator=(const browser_source_item&) = default;
    browser_source_item& operator=(browser_source_item&&) noexcept = default;
    virtual ~browser_source_item() = default;

    // The node's place in the tree.
    const std::string& tree_path() const { return item->path; }
    bool is_folder() const noexcept { return item && item->is_folder(); }
    // The row stands for the same node as other: same place, same file.
    bool same_node(const browser_source_item& other) const {
        return item && other.item && (item == other.item || (item->path == other.item->path && item->file == other.item->file));
    }

    std::shared_ptr<const item_type> item;
    int32_t depth = 0;
    uint32_t flags = 0;  // the item's and the node's when the list was built
};

template <class Item, class Info>
class browser_tree {
public:
    using item_type = Item;
    using info_type = Info;
    using node_type = Container::tree_node<Item>;
    using node_list = typename node_type::child_list;
    // Whether the first item sorts before the second.
    using compare_function = bool (*)(const Item&, const Item&);
    static constexpr int32_t alias_budget = 3;

    // The root item: path "/", the folder's name, the folder, open. The worker starts idle.
    explicit browser_tree(const filepath& root_folder);
    browser_tree(const browser_tree&) = delete;
    browser_tree& operator=(const browser_tree&) = delete;
    // Stops the worker first (see stop_worker), then frees the tree.
    virtual ~browser_tree();

    // ---- the kinds' operations (Item, search words and sorting) -------------------------------
    virtual void update_search_words() = 0;
    // Worker: whether a scanned file becomes an item; may make it a separator.
    virtual bool accept_item(Item& /*item*/, const browser_scan_context& /*context*/) { return true; }
    virtual bool has_search_words() const { return false; }
    // Worker: the root item's own folder browsed into the root with a budget of 3.
    virtual void build_home_tree(const browser_scan_context& context);
    virtual void update_sort_function() {}
    // Worker: the root item's own folder searched into the root, then the missing check.
    virtual void search(int32_t budget, const browser_scan_context& context);
    // Editor's thread, at every posting: what the kind's scans read (words, type, libraries).
    virtual void fill_scan_context(browser_scan_context& /*context*/) {}

    // ---- the tree (each takes the region; find_node is for holders of the region) ---------------
    node_type* find_node(const std::string& path);
    node_type* find_child_by_file(node_type& folder, const filepath& file);
    node_type* insert_item(node_type& folder, std::shared_ptr<const Item> item);
    // Worker: children that the folder scan numbered listed did not list (every child for 0)
    // are tested outside the region and marked under it.
    void mark_missing_items(node_type& folder, const browser_scan_context& context, uint64_t listed = 0);
    // Every child list, stably, with the compare function.
    void sort_tree();
    bool is_folder_path(const std::string& path);
    void clear_selection();
    void set_compare_function(compare_function compare);

    // ---- postings (editor's thread; they never wait for the worker and never throw) ------------
    // Supersedes the running scan: the generation rises, the search words are rebuilt.
    void abort_scan();
    // Supersedes; the root's children go to the job, which frees them on the worker.
    void update_home_tree();
    // Supersedes; the folder at the path (the first of equal names) and its open sub-folders
    // are rescanned, or the home tree keeping its items.
    void update_visible_tree(const std::string& path);
    // Queues a rescan of the folder in the current generation, superseding nothing.
    void post_visible_tree_job(const std::string& path);
    // Jobs queued or running.
    bool is_scanning() const noexcept { return pending_jobs_.load(std::memory_order_acquire) > 0; }

    // ---- scans (worker) ------------------------------------------------------------------------
    void scan_folder(node_type& folder, const filepath& disk_folder, int32_t budget,
                     const browser_scan_context& context);
    void scan_folder_tree(node_type& folder, const filepath& disk_folder, int32_t budget,
                          const browser_scan_context& context);
    // Everything found below the folder becomes a child of the root, its path under tree_path.
    // With a bound, each entry takes one from it, and the walk stops once it is used up.
    void search_folder(const filepath& disk_folder, const std::string& tree_path, int32_t budget,
                       const browser_scan_context& context, browser_walk_bound* bound = nullptr);

    // ---- what the jobs call ----------------------------------------------------------------------
    void run_home_tree_job(const browser_scan_context& context) noexcept;
    void run_visible_tree_job(const browser_scan_context& context, const std::string& path,
                              const std::vector<filepath>& chain) noexcept;
    void job_posted() noexcept { pending_jobs_.fetch_add(1, std::memory_order_acq_rel); }
    void job_ended() noexcept { pending_jobs_.fetch_sub(1, std::memory_order_acq_rel); }
    bool is_superseded(const browser_scan_context& context) const noexcept {
        return generation_.load(std::memory_order_acquire) != context.generation;
    }

    // ---- state -----------------------------------------------------------------------------------
    platform::sys::critical_region& get_region() const noexcept { return region_; }
    int32_t get_change_count() const noexcept { return change_count_.load(std::memory_order_acquire); }
    uint64_t get_generation() const noexcept { return generation_.load(std::memory_order_acquire); }
    // Jobs that ran (a job superseded before it began does not count).
    uint64_t get_jobs_run() const noexcept { return jobs_run_.load(std::memory_order_acquire); }
    // The root; its children only under the region.
    node_type& get_root() noexcept { return root_; }
    // Tests: called on the worker; the hook must outlive the tree or be taken away first.
    void set_scan_hook(browser_scan_hook* hook) noexcept { hook_.store(hook, std::memory_order_release); }

protected:
    // Holders of the region.
    void raise_change_count() noexcept { change_count_.fetch_add(1, std::memory_order_acq_rel); }
    // Raises the generation, drops the queued jobs unrun and joins the worker, which waits at
    // most for the file read in progress. Every class that overrides an operation the worker
    // calls runs it first in its destructor; later calls do nothing.
    void stop_worker() noexcept;
    // A copy of what the worker reads, for a job of the current generation.
    browser_scan_context make_context();
    // Queues a rescan of the folder node and its open sub-folders, superseding nothing: the job
    // finds the very node again by the files on its way from the root, or does nothing.
    void post_folder_job(node_type& folder);

    node_type root_;
    mutable platform::sys::critical_region region_;
    compare_function compare_;

private:
    using region_hold = platform::sys::scoped_lock<platform::sys::critical_region>;

    void queue(synchronization::async_job* job, const std::string& what) noexcept;
    void notify_entry(const filepath& entry) const;
    // Holders of the region: the node the files lead to from the root, or none.
    node_type* find_by_chain(const std::vector<filepath>& chain);

    std::atomic<int32_t> change_count_{0};
    std::atomic<uint64_t> generation_{1};
    std::atomic<int32_t> pending_jobs_{0};
    std::atomic<uint64_t> jobs_run_{0};
    std::atomic<browser_scan_hook*> hook_{nullptr};
    uint64_t folder_scans_ = 0;  // the worker's
    std::unique_ptr<async_browser_task> task_; // last: starts once the rest is made
};

template <class Item, class Info>
class browser_tree_navigate : public browser_tree<Item, Info> {
public:
    using browser_tree<Item, Info>::browser_tree;

    // Nothing for the current path or a path that names no folder; otherwise the folder is
    // shown, its rescan posted and on_navigate called.
    void navigate_to(const std::string& path);
    // Drops the entries after the current one, appends the path (also when it changes nothing).
    void open_path(const std::string& path);
    void go_back();
    void go_forward();
    bool can_go_back() const noexcept { return history_index != 0; }
    bool can_go_forward() const noexcept { return history_index + 1 < history.size(); }
    // The history becomes the single entry "/".
    void reset_navigation();

    virtual void on_navigate() {}

    std::string current_path = "/";
    std::string headline_path = "/";
    std::vector<std::string> history{"/"};
    uint64_t history_index = 0;
};

template <class Item, class Info>
class browser_info : public browser_tree_navigate<Item, Info> {
public:
    using base = browser_tree_navigate<Item, Info>;
    using node_type = typename base::node_type;
    using base::base;

    // Clears the selection and rebuilds the rows.
    void on_navigate() override;
    // The tree's, with the rows following at once.
    void clear_selection();
    // Editor's thread, under the region: whether the node is a row at all.
    virtual bool is_item_visible(const node_type& /*node*/) const { return true; }
    virtual bool has_no_filter() const { return true; }

    void rebuild_visible_list();
    // The rows (rebuilt first when the tree changed) and the list counter they came with.
    int32_t get_visible_list(std::vector<Info>& rows);

    // Row operations. A row is an index of the current list; with seen (the row as the caller
    // drew it) the operation acts on that row's node wherever it stands now, or not at all
    // when it is gone. Invalid rows do nothing.
    void select_row(int32_t row, const Info* seen = nullptr);
    void toggle_row_selection(int32_t row, const Info* seen = nullptr);
    void extend_selection(int32_t row, const Info* seen = nullptr);
    // Selects the row, leaving other rows selected.
    void set_row_selected(int32_t row, const Info* seen = nullptr);
    void toggle_folder(int32_t row, const Info* seen = nullptr);
    void open_folder_row(int32_t row, const Info* seen = nullptr);
    // Selected file rows, and every file below a selected folder row (its rows inside passed
    // over), in row order. Errors opening a selected folder are thrown. False when the folders'
    // walk stopped short at its bound: the files found until then are there.
    bool get_selected_files(std::vector<filepath>& files);
    void set_sort_order(int32_t column, bool descending_order);

    int32_t get_row_count() const;
    int32_t get_anchor_row() const noexcept { return anchor_row; }
    void set_anchor_row(int32_t row) noexcept { anchor_row = row; }

    std::vector<Info> visible_list;
    int32_t anchor_row = -1;
    int32_t sort_column = -1;
    bool descending = false;
    int32_t list_counter = 0;

protected:
    // Editor's thread: whether a file (never a folder or separator) passes the kind's filters.
    virtual bool is_within_filters(const Item& /*item*/) const { return true; }

private:
    using region_hold = platform::sys::scoped_lock<platform::sys::critical_region>;

    // Holders of the region: rebuilds when the tree changed since the last build.
    void make_current();
    // Holders of the region, on a current list: the row the caller means, or -1.
    int32_t resolve_row(int32_t row, const Info* seen) const;
    void add_children(node_type& node, int32_t depth, bool search_mode);
    void add_row(node_type& node, int32_t depth);
    void refresh_row_flags();

    // Valid while list_counter equals the change counter, read under the region only.
    std::vector<node_type*> visible_nodes_;
};

// ---- browser_tree -------------------------------------------------------------------------------

// An entry that is neither a folder nor a regular file, and the kernel's folders, never become
// items: one log line each.
inline bool usable_entry(const filepath& entry, const browser_entry& found) {
    if (found.kind == browser_entry_kind::other) {
        log_browser_skip("an entry that is neither a folder nor a file", entry.get_path(), "");
        return false;
    }
    if (found.kind == browser_entry_kind::folder && is_system_folder(found.target)) {
        log_browser_skip("a system folder", entry.get_path(), "never entered");
        return false;
    }
    return true;
}

namespace browser_detail {

template <class Item>
bool by_path(const Item& a, const Item& b) {
    return strings::compare_no_case_lexical(a.path, b.path) < 0;
}

template <class Node>
void clear_selection_below(Node& node) {
    for (auto& child : node.children) {
        child->flags &= ~browser_flag_selected;
        clear_selection_below(*child);
    }
}

template <class Node, class Compare>
void sort_below(Node& node, Compare compare) {
    auto& children = node.children;
    if (children.size() > 1) {
        // Sorted beside their items, so that a comparison reads the items alone.
        using entry = std::pair<const typename Node::item_type*, std::unique_ptr<Node>>;
        std::vector<entry> sorted;
        sorted.reserve(children.size());
        for (auto& child : children) {
            const auto* item = child->item.get();
            sorted.emplace_back(item, std::move(child));
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [compare](const entry& a, const entry& b) { return compare(*a.first, *b.first); });
        for (std::size_t i = 0; i < sorted.size(); ++i) children[i] = std::move(sorted[i].second);
    }
    for (auto& child : children) sort_below(*child, compare);
}

} // namespace browser_detail

template <class Item, class Info>
browser_tree<Item, Info>::browser_tree(const filepath& root_folder)
    : root_(std::make_shared<const Item>("/", root_folder.get_name(), root_folder, 0), nullptr, browser_flag_open),
      compare_(&browser_detail::by_path<Item>),
      task_(std::make_unique<async_browser_task>(&generation_)) {}

template <class Item, class Info>
browser_tree<Item, Info>::~browser_tree() {
    stop_worker();
}

template <class Item, class Info>
void browser_tree<Item, Info>::stop_worker() noexcept {
    if (!task_) return;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    task_.reset();
}

template <class Item, class Info>
void browser_tree<Item, Info>::build_home_tree(const browser_scan_context& context) {
    scan_folder_tree(root_, root_.item->file, alias_budget, context);
}

template <class Item, class Info>
void browser_tree<Item, Info>::search(int32_t budget, const browser_scan_context& context) {
    search_folder(root_.item->file, "/", budget, context);
    mark_missing_items(root_, context);
}

template <class Item, class Info>
typename browser_tree<Item, Info>::node_type* browser_tree<Item, Info>::find_node(const std::string& path) {
    if (path == "/") return &root_;
    // A leading "/" is dropped, so "Strings/Solo" and "/Strings/Solo" name one node.
    std::string_view rest(path);
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    node_type* node = &root_;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view head = rest.substr(0, slash);
        const std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (head.empty()) return node;
        // The first child of that name decides, case included.
        node_type* match = nullptr;
        for (auto& child : node->children)
            if (child->item->name == head) {
                match = child.get();
                break;
            }
        if (!match || !match->is_folder()) return nullptr;
        if (tail.empty()) return match;
        node = match;
        rest = tail;
    }
}

template <class Item, class Info>
typename browser_tree<Item, Info>::node_type* browser_tree<Item, Info>::find_child_by_file(node_type& folder,
                                                                                           const filepath& file) {
    region_hold hold(region_);
    const std::string key = file.get_path();
    const auto it = folder.by_file.find(std::string_view(key));
    return it == folder.by_file.end() ? nullptr : it->second;
}

template <class Item, class Info>
typename browser_tree<Item, Info>::node_type* browser_tree<Item, Info>::insert_item(node_type& folder,
                                                                                    std::shared_ptr<const Item> item) {
    region_hold hold(region_);
    auto node = std::make_unique<node_type>(std::move(item), &folder);
    // Before the first child that does not sort before the new item: equal ones go after it.
    // A folder lists its entries in name order, so the new item mostly goes last: one compare.
    const compare_function compare = compare_;
    auto& children = folder.children;
    const auto at = children.empty() || compare(*children.back()->item, *node->item)
                        ? children.end()
                        : std::lower_bound(children.begin(), children.end(), node,
                                           [compare](const std::unique_ptr<node_type>& child,
                                                     const std::unique_ptr<node_type>& added) {
                                               return compare(*child->item, *added->item);
                                           });
    node_type* inserted = node.get();
    folder.children.insert(at, std::move(node));
    folder.by_file.emplace(std::string_view(inserted->file_key), inserted);
    raise_change_count();
    return inserted;
}

template <class Item, class Info>
void browser_tree<Item, Info>::mark_missing_items(node_type& folder, const browser_scan_context& context,
                                                  uint64_t listed) {
    std::vector<std::pair<node_type*, filepath>> tested;
    {
        region_hold hold(region_);
        if (is_superseded(context)) return;
        for (auto& child : folder.children)
            if (listed == 0 || child->listed != listed) tested.emplace_back(child.get(), child->item->file);
    }
    std::vector<node_type*> gone;
    for (auto& [node, file] : tested) {
        if (is_superseded(context)) return;
        if (!file.exists()) gone.push_back(node);
    }
    if (gone.empty()) return;
    region_hold hold(region_);
    if (is_superseded(context)) return;
    for (node_type* node : gone) {
        node->flags |= browser_flag_missing;
        raise_change_count();
    }
}

template <class Item, class Info>
void browser_tree<Item, Info>::sort_tree() {
    region_hold hold(region_);
    browser_detail::sort_below(root_, compare_);
}

template <class Item, class Info>
bool browser_tree<Item, Info>::is_folder_path(const std::string& path) {
    region_hold hold(region_);
    const node_type* node = find_node(path);
    // The root holds the kind's merged roots, whether or not the folder it is named after
    // exists: "/" is always a place to go back to.
    return node && (node == &root_ || node->is_folder());
}

template <class Item, class Info>
void browser_tree<Item, Info>::clear_selection() {
    region_hold hold(region_);
    root_.flags &= ~browser_flag_selected;
    browser_detail::clear_selection_below(root_);
}

template <class Item, class Info>
void browser_tree<Item, Info>::set_compare_function(compare_function compare) {
    region_hold hold(region_);
    compare_ = compare ? compare : &browser_detail::by_path<Item>;
}

// ---- browser_tree_navigate ----------------------------------------------------------------------

template <class Item, class Info>
void browser_tree_navigate<Item, Info>::navigate_to(const std::string& path) {
    if (path == current_path || !this->is_folder_path(path)) return;
    current_path = path;
    headline_path = browser_headline_path(path);
    this->update_visible_tree(path);
    on_navigate();
}

template <class Item, class Info>
void browser_tree_navigate<Item, Info>::open_path(const std::string& path) {
    history.resize(std::size_t(history_index) + 1);
    history.push_back(path);
    ++history_index;
    navigate_to(path);
}

template <class Item, class Info>
void browser_tree_navigate<Item, Info>::go_back() {
    if (!can_go_back()) return;
    --history_index;
    navigate_to(history[std::size_t(history_index)]);
}

template <class Item, class Info>
void browser_tree_navigate<Item, Info>::go_forward() {
    if (!can_go_forward()) return;
    ++history_index;
    navigate_to(history[std::size_t(history_index)]);
}

template <class Item, class Info>
void browser_tree_navigate<Item, Info>::reset_navigation() {
    history.assign(1, "/");
    history_index = 0;
}

// ---- browser_info -------------------------------------------------------------------------------

template <class Item, class Info>
void browser_info<Item, Info>::on_navigate() {
    this->clear_selection();
    rebuild_visible_list();
}

template <class Item, class Info>
void browser_info<Item, Info>::clear_selection() {
    region_hold hold(this->region_);
    base::clear_selection();
    if (list_counter == this->get_change_count()) refresh_row_flags();
}

template <class Item, class Info>
void browser_info<Item, Info>::add_row(node_type& node, int32_t depth) {
    Info row;
    row.item = node.item;
    row.depth = depth;
    row.flags = node.get_flags();
    visible_list.push_back(std::move(row));
    visible_nodes_.push_back(&node);
}

template <class Item, class Info>
void browser_info<Item, Info>::add_children(node_type& node, int32_t depth, bool search_mode) {
    const std::size_t count = node.children.size();
    int32_t level = depth;
    for (std::size_t k = 0; k < count; ++k) {
        node_type& child = *node.children[descending ? count - 1 - k : k];
        if (child.flags & browser_flag_missing) continue;
        if (!is_item_visible(child)) continue;
        const uint32_t item_flags = child.item->flags;
        const bool separator = (item_flags & browser_separator_flags) != 0;
        if (search_mode) {
            if (child.is_folder()) {
                add_children(child, depth, true);
                continue;
            }
            if (separator || !is_within_filters(*child.item)) continue;
            add_row(child, depth);
            continue;
        }
        const int32_t row_depth = separator ? depth : level;
        if (child.is_folder()) {
            add_row(child, row_depth);
            if (child.flags & browser_flag_open) add_children(child, row_depth + 1, false);
        } else if (separator || is_within_filters(*child.item)) {
            add_row(child, row_depth);
        }
        if (item_flags & browser_flag_titled_separator) level = depth + 1;
    }
}

template <class Item, class Info>
void browser_info<Item, Info>::rebuild_visible_list() {
    region_hold hold(this->region_);
    list_counter = this->get_change_count();
    anchor_row = -1;
    visible_list.clear();
    visible_nodes_.clear();
    node_type* node = this->find_node(this->current_path);
    if (!node) return;
    add_children(*node, 0, this->has_search_words());
}

template <class Item, class Info>
void browser_info<Item, Info>::make_current() {
    if (list_counter != this->get_change_count()) rebuild_visible_list();
}

template <class Item, class Info>
int32_t browser_info<Item, Info>::get_visible_list(std::vector<Info>& rows) {
    region_hold hold(this->region_);
    make_current();
    rows = visible_list;
    return list_counter;
}

template <class Item, class Info>
int32_t browser_info<Item, Info>::get_row_count() const {
    region_hold hold(this->region_);
    return static_cast<int32_t>(visible_list.size());
}

template <class Item, class Info>
int32_t browser_info<Item, Info>::resolve_row(int32_t row, const Info* seen) const {
    const int32_t count = static_cast<int32_t>(visible_list.size());
    if (!seen) return row >= 0 && row < count ? row : -1;
    if (!seen->item) return -1;
    if (row >= 0 && row < count && visible_list[std::size_t(row)].same_node(*seen)) return row;
    for (int32_t i = 0; i < count; ++i)
        if (visible_list[std::size_t(i)].same_node(*seen)) return i;
    return -1;
}

template <class Item, class Info>
void browser_info<Item, Info>::refresh_row_flags() {
    for (std::size_t i = 0; i < visible_list.size(); ++i) visible_list[i].flags = visible_nodes_[i]->get_flags();
}

template <class Item, class Info>
void browser_info<Item, Info>::select_row(int32_t row, const Info* seen) {
    region_hold hold(this->region_);
    make_current();
    row = resolve_row(row, seen);
    if (row < 0) return;
    this->clear_selection();
    anchor_row = row;
    visible_nodes_[std::size_t(row)]->flags |= browser_flag_selected;
    refresh_row_flags();
}

template <class Item, class Info>
void browser_info<Item, Info>::toggle_row_selection(int32_t row, const Info* seen) {
    region_hold hold(this->region_);
    make_current();
    row = resolve_row(row, seen);
    if (row < 0) return;
    anchor_row = row;
    visible_nodes_[std::size_t(row)]->flags ^= browser_flag_selected;
    refresh_row_flags();
}

template <class Item, class Info>
void browser_info<Item, Info>::extend_selection(int32_t row, const Info* seen) {
    region_hold hold(this->region_);
    make_current();
    row = resolve_row(row, seen);
    const int32_t count = static_cast<int32_t>(visible_list.size());
    if (row < 0 || anchor_row < 0 || anchor_row == row || std::max(anchor_row, row) >= count) return;
    for (int32_t i = std::min(anchor_row, row); i <= std::max(anchor_row, row); ++i)
        visible_nodes_[std::size_t(i)]->flags |= browser_flag_selected;
    refresh_row_flags();
}

template <class Item, class Info>
void browser_info<Item, Info>::set_row_selected(int32_t row, const Info* seen) {
    region_hold hold(this->region_);
    make_current();
    row = resolve_row(row, seen);
    if (row < 0) return;
    visible_nodes_[std::size_t(row)]->flags |= browser_flag_selected;
    refresh_row_flags();
}

template <class Item, class Info>
void browser_info<Item, Info>::toggle_folder(int32_t row, const Info* seen) {
    {
        region_hold hold(this->region_);
        make_current();
        row = resolve_row(row, seen);
        if (row < 0) return;
        node_type& node = *visible_nodes_[std::size_t(row)];
        if (node.is_folder()) {
            node.flags ^= browser_flag_open;
            if (node.flags & browser_flag_open) this->post_folder_job(node);
        }
    }
    on_navigate();
}

template <class Item, class Info>
void browser_info<Item, Info>::open_folder_row(int32_t row, const Info* seen) {
    std::string path;
    {
        region_hold hold(this->region_);
        make_current();
        row = resolve_row(row, seen);
        if (row < 0) return;
        path = visible_list[std::size_t(row)].item->path;
    }
    this->open_path(path);
}

template <class Item, class Info>
bool browser_info<Item, Info>::get_selected_files(std::vector<filepath>& files) {
    struct row {
        int32_t depth;
        bool selected;
        bool folder;
        filepath file;
    };
    std::vector<row> rows;
    {
        region_hold hold(this->region_);
        make_current();
        rows.reserve(visible_list.size());
        for (std::size_t i = 0; i < visible_list.size(); ++i) {
            const node_type& node = *visible_nodes_[i];
            rows.push_back({visible_list[i].depth, (node.flags & browser_flag_selected) != 0, node.is_folder(),
                            node.item->file});
        }
    }
    // The folders are walked outside the region: the disk is never read under it.
    constexpr int32_t none = std::numeric_limits<int32_t>::max();
    int32_t skip_depth = none;
    browser_walk_bound bound;
    for (const row& r : rows) {
        if (r.depth > skip_depth) continue;
        if (r.selected && r.folder) {
            if (!bound.stopped_short()) collect_browser_folder(r.file, this->alias_budget, files, bound);
            skip_depth = r.depth;
            continue;
        }
        if (r.selected) files.push_back(r.file);
        skip_depth = none;
    }
    return !bound.stopped_short();
}

template <class Item, class Info>
void browser_info<Item, Info>::set_sort_order(int32_t column, bool descending_order) {
    if (column == sort_column && descending_order == descending) return;
    const bool column_changed = column != sort_column;
    sort_column = column;
    descending = descending_order;
    this->update_sort_function();
    // A change of direction alone reverses the rows as they are built.
    if (column_changed) this->sort_tree();
    rebuild_visible_list();
}

} // namespace files

// The worker side of the tree: postings, jobs and scans.
#include "editor/browser/browser_tree_scans.h"
