#pragma once
// The worker side of the browser tree (included by browser_tree.h): the postings that supersede
// work by generation, what the jobs run, and the three scans. A scan touches a node only under
// the tree's region after checking its generation there, and reads the disk only outside it.
#include "editor/browser/browser_tree.h"

namespace files {

// ---- postings -----------------------------------------------------------------------------------

template <class Item, class Info>
browser_scan_context browser_tree<Item, Info>::make_context() {
    browser_scan_context context;
    context.generation = generation_.load(std::memory_order_acquire);
    fill_scan_context(context);
    return context;
}

template <class Item, class Info>
void browser_tree<Item, Info>::queue(synchronization::async_job* job, const std::string& what) noexcept {
    // Held from here, so a refused job is freed with the hold.
    const memory::intrusive_ptr<synchronization::async_job> held(job);
    if (!task_) return;
    try {
        task_->add_job(held);
    } catch (...) {
        log_browser_skip(what, root_.item->file.get_path(), current_error_text());
    }
}

template <class Item, class Info>
void browser_tree<Item, Info>::abort_scan() {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    update_search_words();
}

template <class Item, class Info>
void browser_tree<Item, Info>::update_home_tree() {
    abort_scan();
    browser_scan_context context = make_context();
    node_list detached;
    {
        region_hold hold(region_);
        detached.swap(root_.children);
        root_.by_file.clear();
        raise_change_count();
    }
    queue(new browser_update_home_tree_job<browser_tree>(*this, std::move(context), std::move(detached)),
          "a home-tree update");
}

template <class Item, class Info>
void browser_tree<Item, Info>::update_visible_tree(const std::string& path) {
    abort_scan();
    browser_scan_context context = make_context();
    {
        region_hold hold(region_);
        raise_change_count();
    }
    queue(new browser_update_visible_tree_job<browser_tree>(*this, std::move(context), path), "a rescan of " + path);
}

template <class Item, class Info>
void browser_tree<Item, Info>::post_visible_tree_job(const std::string& path) {
    queue(new browser_update_visible_tree_job<browser_tree>(*this, make_context(), path), "a rescan of " + path);
}

template <class Item, class Info>
void browser_tree<Item, Info>::post_folder_job(node_type& folder) {
    std::vector<filepath> chain;
    std::string path;
    {
        region_hold hold(region_);
        for (const node_type* n = &folder; n && n != &root_; n = n->parent) chain.push_back(n->item->file);
        std::reverse(chain.begin(), chain.end());
        path = folder.item->path;
    }
    if (chain.empty()) return post_visible_tree_job(path);
    queue(new browser_update_visible_tree_job<browser_tree>(*this, make_context(), path, std::move(chain)),
          "a rescan of " + path);
}

// ---- jobs ---------------------------------------------------------------------------------------

template <class Item, class Info>
void browser_tree<Item, Info>::notify_entry(const filepath& entry) const {
    if (browser_scan_hook* hook = hook_.load(std::memory_order_acquire)) hook->entry(entry);
}

template <class Item, class Info>
void browser_tree<Item, Info>::run_home_tree_job(const browser_scan_context& context) noexcept {
    // A superseded job (every queued job once destruction began) does not run at all.
    if (is_superseded(context)) return;
    jobs_run_.fetch_add(1, std::memory_order_acq_rel);
    try {
        if (browser_scan_hook* hook = hook_.load(std::memory_order_acquire)) hook->job_started();
        if (context.has_search_words())
            search(alias_budget, context);
        else
            build_home_tree(context);
    } catch (...) {
        log_browser_skip("a scan", root_.item->file.get_path(), current_error_text());
    }
}

template <class Item, class Info>
typename browser_tree<Item, Info>::node_type* browser_tree<Item, Info>::find_by_chain(
    const std::vector<filepath>& chain) {
    node_type* node = &root_;
    for (const filepath& file : chain) {
        const auto it = node->by_file.find(std::string_view(file.get_path()));
        if (it == node->by_file.end()) return nullptr;
        node = it->second;
    }
    return node;
}

template <class Item, class Info>
void browser_tree<Item, Info>::run_visible_tree_job(const browser_scan_context& context, const std::string& path,
                                                    const std::vector<filepath>& chain) noexcept {
    if (is_superseded(context)) return;
    jobs_run_.fetch_add(1, std::memory_order_acq_rel);
    std::string concerned = path;
    try {
        if (browser_scan_hook* hook = hook_.load(std::memory_order_acquire)) hook->job_started();
        if (context.has_search_words()) {
            search(alias_budget, context);
            return;
        }
        node_type* node = nullptr;
        filepath folder;
        {
            region_hold hold(region_);
            if (is_superseded(context)) return;
            if (!chain.empty())
                node = find_by_chain(chain);
            else if (!path.empty())
                node = find_node(path);
            if (node && node != &root_) folder = node->item->file;
        }
        // An opened folder that is gone (the tree was rebuilt meanwhile): nothing to do.
        if (!chain.empty() && !node) return;
        if (node && node != &root_) {
            concerned = folder.get_path();
            scan_folder_tree(*node, folder, alias_budget, context);
        } else {
            build_home_tree(context);
        }
    } catch (...) {
        log_browser_skip("a rescan", concerned, current_error_text());
    }
}

// ---- scans --------------------------------------------------------------------------------------

template <class Item, class Info>
void browser_tree<Item, Info>::scan_folder(node_type& folder, const filepath& disk_folder, int32_t budget,
                                           const browser_scan_context& context) {
    bool had_children = false;
    std::string folder_path;
    {
        region_hold hold(region_);
        if (is_superseded(context)) return;
        had_children = !folder.children.empty();
        folder_path = folder.item->path;
    }
    if (is_system_folder(disk_folder)) {
        log_browser_skip("a system folder", disk_folder.get_path(), "never entered");
        return;
    }
    const uint64_t listed = ++folder_scans_;
    const directory_iterator end;
    for (directory_iterator it(disk_folder); it != end; ++it) {
        if (is_superseded(context)) return;
        const filepath& entry = it.current;
        const std::string& name = entry.get_name();
        if (!name.empty() && name[0] == '.') continue;
        notify_entry(entry);
        if (is_superseded(context)) return;
        try {
            browser_entry found;
            if (!read_browser_entry(entry, budget > 0, found) || !usable_entry(entry, found)) continue;
            const bool alias = found.alias;
            const browser_entry_kind kind = found.kind;
            node_type* existing = nullptr;
            std::shared_ptr<const Item> existing_item;
            if (had_children) {
                region_hold hold(region_);
                if (is_superseded(context)) return;
                existing = find_child_by_file(folder, found.target);
                if (existing) {
                    existing_item = existing->item;
                    existing->listed = listed;
                }
            }
            if (!existing) {
                auto item = std::make_shared<Item>(browser_child_path(folder_path, name), name, found,
                                                   alias ? browser_flag_alias : 0);
                if (kind == browser_entry_kind::file && !accept_item(*item, context)) continue;
                region_hold hold(region_);
                if (is_superseded(context)) return;
                insert_item(folder, std::move(item))->listed = listed;
                continue;
            }
            std::shared_ptr<basic_browser_item> renewed = existing_item->refresh(found);
            if (!renewed) continue;
            auto fresh = std::static_pointer_cast<Item>(renewed);
            // A file that no longer passes (no longer a file of the kind) leaves the rows.
            const bool accepted = fresh->is_folder() || accept_item(*fresh, context);
            region_hold hold(region_);
            if (is_superseded(context)) return;
            existing->item = std::move(fresh);
            if (!accepted) existing->flags |= browser_flag_missing;
            raise_change_count();
        } catch (...) {
            log_browser_skip("an entry", entry.get_path(), current_error_text());
        }
    }
    mark_missing_items(folder, context, listed);
}

template <class Item, class Info>
void browser_tree<Item, Info>::scan_folder_tree(node_type& folder, const filepath& disk_folder, int32_t budget,
                                                const browser_scan_context& context) {
    scan_folder(folder, disk_folder, budget, context);
    struct open_folder {
        node_type* node;
        filepath file;
        bool alias;
    };
    std::vector<open_folder> open;
    {
        region_hold hold(region_);
        if (is_superseded(context)) return;
        for (auto& child : folder.children)
            if (child->is_folder() && (child->flags & browser_flag_open) && !(child->flags & browser_flag_missing))
                open.push_back({child.get(), child->item->file, (child->item->flags & browser_flag_alias) != 0});
    }
    for (const open_folder& f : open) {
        if (is_superseded(context)) return;
        if (f.alias && budget <= 0) continue;
        // A sub-folder that cannot be read is skipped alone.
        try {
            scan_folder_tree(*f.node, f.file, f.alias ? budget - 1 : budget, context);
        } catch (...) {
            log_browser_skip("a folder", f.file.get_path(), current_error_text());
        }
    }
}

template <class Item, class Info>
void browser_tree<Item, Info>::search_folder(const filepath& disk_folder, const std::string& tree_path,
                                             int32_t budget, const browser_scan_context& context,
                                             browser_walk_bound* bound) {
    if (is_superseded(context)) return;
    if (is_system_folder(disk_folder)) {
        log_browser_skip("a system folder", disk_folder.get_path(), "never entered");
        return;
    }
    struct below {
        filepath file;
        std::string path;
        bool alias;
    };
    std::vector<below> folders;
    folders.reserve(256);
    const directory_iterator end;
    for (directory_iterator it(disk_folder); it != end; ++it) {
        if (is_superseded(context)) return;
        if (bound && !bound->take_entry()) {
            log_browser_skip("the rest of a search", disk_folder.get_path(), "the search reached its bound");
            return;
        }
        const filepath& entry = it.current;
        const std::string& name = entry.get_name();
        if (!name.empty() && name[0] == '.') continue;
        notify_entry(entry);
        if (is_superseded(context)) return;
        try {
            browser_entry found;
            if (!read_browser_entry(entry, budget > 0, found) || !usable_entry(entry, found)) continue;
            const bool alias = found.alias;
            const browser_entry_kind kind = found.kind;
            const filepath& target = found.target;
            bool existing = false;
            bool existing_folder = false;
            std::string existing_path;
            {
                region_hold hold(region_);
                if (is_superseded(context)) return;
                if (const node_type* found = find_child_by_file(root_, target)) {
                    existing = true;
                    existing_folder = found->is_folder();
                    existing_path = found->item->path;
                }
            }
            if (existing) {
                // Searched again; a file found before stays as it is.
                if (existing_folder) folders.push_back({target, existing_path, alias});
                continue;
            }
            auto item = std::make_shared<Item>(browser_child_path(tree_path, name), name, found,
                                               alias ? browser_flag_alias : 0);
            const bool is_folder = kind == browser_entry_kind::folder;
            if (!is_folder && !accept_item(*item, context)) continue;
            const std::string item_path = item->path;
            region_hold hold(region_);
            if (is_superseded(context)) return;
            insert_item(root_, std::move(item));
            if (is_folder) folders.push_back({target, item_path, alias});
        } catch (...) {
            log_browser_skip("an entry", entry.get_path(), current_error_text());
        }
    }
    for (const below& f : folders) {
        if (is_superseded(context) || (bound && bound->stopped_short())) return;
        if (f.alias && budget <= 0) continue;
        try {
            search_folder(f.file, f.path, f.alias ? budget - 1 : budget, context, bound);
        } catch (...) {
            log_browser_skip("a folder", f.file.get_path(), current_error_text());
        }
    }
}

} // namespace files
