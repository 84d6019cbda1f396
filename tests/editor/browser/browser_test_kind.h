#pragma once
// A small browser kind for the tests of the common model and its worker: its items read the
// first bytes of their files (counted), files whose contents begin with "reject" are refused,
// names ending in ".title" become titled separators (the text in brackets their title) and
// names ending in ".line" separator lines; a search word matches the name. It browses any
// number of root folders into its one root. Beside it: a hook that holds the worker at a chosen
// entry until the test lets it go, and the waits the tests use instead of sleeping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "editor/browser/obl_browser_info.h"

namespace browser_test {

class test_item : public files::basic_browser_item {
public:
    test_item(std::string item_path, std::string item_name, files::filepath item_file, uint32_t item_flags)
        : basic_browser_item(std::move(item_path), std::move(item_name), std::move(item_file), item_flags) {
        if (file.is_valid() && !is_folder()) read();
    }
    test_item(std::string item_path, std::string item_name, const files::browser_entry& entry, uint32_t item_flags)
        : basic_browser_item(std::move(item_path), std::move(item_name), entry, item_flags) {
        if (!is_folder()) read();
    }

    std::shared_ptr<files::basic_browser_item> refresh(const files::browser_entry& now) const override {
        if (now.modified.compare(modified, tools::precision_millisecond) == 0) return nullptr;
        return std::make_shared<test_item>(path, disk_name(), now, flags & files::browser_flag_alias);
    }

    // Reads of file contents, by every item of every test.
    static std::atomic<int>& reads() {
        static std::atomic<int> count{0};
        return count;
    }

    std::string head;

private:
    void read() {
        ++reads();
        files::hdd_file in(file, files::File_Read_Access);
        if (in.size() == 0) return;
        char bytes[16];
        uint64_t got = 0;
        in.read(bytes, sizeof bytes, got);
        head.assign(bytes, std::size_t(got));
    }
};

class test_row : public files::browser_source_item<Container::tree_node<test_item>> {};

inline bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class test_browser : public quendel::obl_browser_info<test_item, test_row> {
public:
    // No first scan: the test posts it, once its hooks are in place.
    explicit test_browser(std::vector<std::string> root_folders)
        : obl_browser_info(files::filepath(root_folders.at(0))) {
        for (const std::string& r : root_folders) roots.emplace_back(r);
    }
    ~test_browser() override { stop_worker(); }

    bool accept_item(test_item& item, const files::browser_scan_context& context) override {
        for (const std::string& word : context.words)
            if (item.name.find(word) == std::string::npos) return false;
        if (ends_with(item.name, ".title")) {
            const std::size_t open = item.name.find('(');
            const std::size_t close = item.name.find(')');
            item.flags |= files::browser_flag_titled_separator | files::browser_flag_not_selectable;
            if (open != std::string::npos && close != std::string::npos && close > open)
                item.name = item.name.substr(open + 1, close - open - 1);
            return true;
        }
        if (ends_with(item.name, ".line")) {
            item.flags |= files::browser_flag_separator_line | files::browser_flag_not_selectable;
            return true;
        }
        return item.head.rfind("reject", 0) != 0;
    }
    void build_home_tree(const files::browser_scan_context& context) override {
        for (const files::filepath& r : roots) {
            try {
                scan_folder_tree(root_, r, alias_budget, context);
            } catch (const err::exception&) {
            }
        }
    }
    void search(int32_t budget, const files::browser_scan_context& context) override {
        for (const files::filepath& r : roots) {
            try {
                search_folder(r, "/", budget, context);
            } catch (const err::exception&) {
            }
        }
        mark_missing_items(root_, context);
    }
    void update_sort_function() override { set_compare_function(comparator); }

    // For tests that look at the tree itself.
    using browser_tree::find_node;
    using browser_tree::post_folder_job;

    std::vector<files::filepath> roots;
    compare_function comparator = nullptr;
};

// Holds the worker in the entry hook at the first entry of a chosen name until released; counts
// the jobs that began; records every entry it was shown. Waits use a condition, never a sleep.
class gate_hook : public files::browser_scan_hook {
public:
    void job_started() override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++jobs_;
        changed_.notify_all();
    }
    void entry(const files::filepath& entry) override {
        std::function<void(const files::filepath&)> action;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            seen_.push_back(entry.get_name());
            action = on_entry;
            if (!held_name_.empty() && entry.get_name() == held_name_) {
                held_name_.clear();
                arrived_ = true;
                changed_.notify_all();
                changed_.wait(hold, [this] { return released_; });
                released_ = false;
                arrived_ = false;
            }
        }
        if (action) action(entry);
    }

    void hold_at(const std::string& name) {
        std::lock_guard<std::mutex> hold(mutex_);
        held_name_ = name;
        released_ = false;
    }
    bool wait_arrived() {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, testing_support::hang_limit, [this] { return arrived_; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int jobs() {
        std::lock_guard<std::mutex> hold(mutex_);
        return jobs_;
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> hold(mutex_);
        return seen_;
    }
    void forget_seen() {
        std::lock_guard<std::mutex> hold(mutex_);
        seen_.clear();
    }

    // Called on the worker after each entry was shown (outside the lock), before it is read.
    std::function<void(const files::filepath&)> on_entry;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string held_name_;
    bool arrived_ = false;
    bool released_ = false;
    int jobs_ = 0;
    std::vector<std::string> seen_;
};

// Gives the worker the processor until its queue is empty and no job runs.
template <class Tree>
bool wait_idle(const Tree& tree) {
    return testing_support::wait_until([&] { return !tree.is_scanning(); }, [] { std::this_thread::yield(); });
}

// The names of the rows, indented by two spaces per depth; separators marked.
template <class Info>
std::vector<std::string> row_names(Info& info) {
    std::vector<typename Info::info_type> rows;
    info.get_visible_list(rows);
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(std::string(std::size_t(r.depth) * 2, ' ') + r.item->name);
    return names;
}

// Log lines that reach err::log while it lives.
class log_capture {
public:
    log_capture() : previous_(err::get_log_hook()) {
        instance() = this;
        err::set_log_hook(&hook);
    }
    ~log_capture() {
        err::set_log_hook(previous_);
        instance() = nullptr;
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }
    // Lines that hold every one of the texts.
    int count(const std::vector<std::string>& texts) {
        int n = 0;
        for (const std::string& line : lines()) {
            bool all = true;
            for (const std::string& t : texts) all = all && line.find(t) != std::string::npos;
            n += all;
        }
        return n;
    }

private:
    static log_capture*& instance() {
        static log_capture* current = nullptr;
        return current;
    }
    static void hook(const std::string& message, int, int) {
        if (log_capture* c = instance()) {
            std::lock_guard<std::mutex> hold(c->mutex_);
            c->lines_.push_back(message);
        }
    }

    err::log_hook previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Sets a file's modification time to the given seconds after 2001.
inline void set_file_time(const std::string& path, int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(978307200 + seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace browser_test
