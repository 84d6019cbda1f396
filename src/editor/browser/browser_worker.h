#pragma once
// The worker side of a content browser: every browser tree has one worker thread that scans its
// root folders, makes items and reads file headers, so that the editor's thread never waits for
// the disk. The editor's thread asks for work with two jobs, the home-tree update (the whole tree
// anew, or the search result) and the visible-tree update (a folder rescanned in place).
//
// Work is superseded by generation, not by waiting: every posting that replaces earlier work
// raises the tree's generation and hands its job a copy of all the worker must read (the search
// words and type, the libraries' folders). A scan compares its generation before every entry,
// before every sub-folder and, under the tree's region, before every step on a node; once
// superseded it touches nothing and returns. What the scans meet on disk (FIFOs, sockets,
// devices, link loops, vanished entries, unreadable folders, the kernel's folders) ends in one
// log line and a skipped entry or folder, never a stop of the rest.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/filepath.h"
#include "base/tools/date_time.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_job.h"
#include "base/sync/async_task.h"

namespace files {

// The folders of one valid library, copied on the editor's thread while the library list is held
// only for the copy.
struct browser_library_folders {
    filepath content;
    filepath user;
    // The audio browser's roots: the library's name and its location URL.
    std::string name;
    std::string url;
};

// What a job's scan reads, copied when the job is posted: the editor's thread may change the
// originals at any time afterwards.
struct browser_scan_context {
    uint64_t generation = 0;
    std::vector<std::string> words;
    int32_t search_type = -1;
    std::string library_filter;
    std::vector<browser_library_folders> libraries;
    // The audio browser's volumes: a mount table in the form of /proc/self/mounts, empty for
    // the volumes mounted now.
    std::string mount_table;
    // The audio browser's folder shown when a search began (empty for none): searched besides
    // the roots when it lies on the system's own file system, which no search walks whole.
    filepath shown_folder;
    // The clock of a search's walk bound (nanoseconds, monotonic); null for the steady clock.
    int64_t (*walk_clock)() noexcept = nullptr;

    bool has_search_words() const noexcept { return !words.empty(); }
};

// Test hooks, called on the worker (never under the tree's region). A test may hold the worker
// in them as long as it likes; the editor's thread does not wait for it.
class browser_scan_hook {
public:
    virtual ~browser_scan_hook() = default;
    // A job begins to run.
    virtual void job_started() {}
    // An entry has been listed and is about to be handled (resolved, classified, read).
    virtual void entry(const filepath& /*entry*/) {}
};

// One worker thread with room for 1024 waiting jobs, at the default priority; it runs from
// construction until destruction, which drops the queued jobs unrun and joins the thread.
//
// A host may end its process without closing the plug-in, the editor and its browsers still
// alive: the exit handlers then destroy statics a running scan reads. So every live worker is
// known to the process, and a handler registered as the first of them starts (later than the
// statics made before it, which therefore outlive it) raises each tree's generation, so the
// scan ends at its next step, and joins the workers before those statics go.
class async_browser_task : public synchronization::async_task {
public:
    static constexpr std::size_t job_capacity = 1024;

    // generation: the tree's, raised at exit; it must outlive the task.
    explicit async_browser_task(std::atomic<uint64_t>* generation = nullptr);
    ~async_browser_task() override;

    // What the exit handler does (tests): supersedes and joins every live worker; they run
    // no job afterwards. The workers stopped so far.
    static std::size_t stop_all_at_exit() noexcept;

private:
    std::atomic<uint64_t>* generation_;
    // The process's list of live workers (under its lock).
    async_browser_task* next_live_ = nullptr;
    async_browser_task* previous_live_ = nullptr;
};

// What an entry is once links are followed.
enum class browser_entry_kind { folder, file, other };

// stat of the path: a folder, a regular file, or something that is neither (a FIFO, a socket,
// a device) and must never be opened. Throws files::error::file_path when it cannot be read.
browser_entry_kind classify_browser_entry(const filepath& target);

// What one lstat of a listed entry (and for a link its resolution and the target's stat) tells:
// the scans ask the disk nothing more before they make an item or refresh one.
struct browser_entry {
    filepath target;  // the entry, or the link's target
    browser_entry_kind kind = browser_entry_kind::other;
    bool alias = false;
    tools::date_time modified;  // the target's, to the millisecond
    int64_t size = 0;
};
// False for a link when links are not followed. Throws for an entry that cannot be read, a
// dangling link or a link loop.
bool read_browser_entry(const filepath& entry, bool follow_links, browser_entry& out);
// A file time as a local date and time, to the millisecond.
tools::date_time browser_file_date(int64_t seconds, int64_t nanoseconds);
// The kernel's folders (/proc, /sys, /dev) and folders on pseudo file systems: never entered.
bool is_system_folder(const filepath& folder);
// Inside a catch block: the message of the error being handled.
std::string current_error_text() noexcept;
// One line for the log: what was skipped, where, and why.
void log_browser_skip(const std::string& what, const std::string& path, const std::string& reason) noexcept;

// The home-tree update: the root's children that its posting took away are freed on the
// worker first, then the tree is scanned anew, or searched while there are search words.
template <class Tree>
class browser_update_home_tree_job : public synchronization::async_job {
public:
    using node_list = typename Tree::node_list;

    browser_update_home_tree_job(Tree& owner, browser_scan_context scan, node_list detached)
        : tree_(owner), context_(std::move(scan)), detached_(std::move(detached)) {
        tree_.job_posted();
    }
    ~browser_update_home_tree_job() override {
        // Unrun at shutdown the subtrees still go here, on the worker.
        detached_.clear();
        tree_.job_ended();
    }

    void execute() override {
        detached_.clear();
        tree_.run_home_tree_job(context_);
    }

private:
    Tree& tree_;
    browser_scan_context context_;
    node_list detached_;
};

// The visible-tree update: a folder and its open sub-folders rescanned in place, or the home
// tree rescanned keeping its items. A folder row opened gives the chain of files from the
// root's child down to the folder, so the very node opened is found again, or none.
template <class Tree>
class browser_update_visible_tree_job : public synchronization::async_job {
public:
    browser_update_visible_tree_job(Tree& owner, browser_scan_context scan, std::string folder_path,
                                    std::vector<filepath> folder_chain = {})
        : tree_(owner), context_(std::move(scan)), path_(std::move(folder_path)), chain_(std::move(folder_chain)) {
        tree_.job_posted();
    }
    ~browser_update_visible_tree_job() override { tree_.job_ended(); }

    void execute() override { tree_.run_visible_tree_job(context_, path_, chain_); }

    const std::string& get_path() const noexcept { return path_; }

private:
    Tree& tree_;
    browser_scan_context context_;
    std::string path_;
    std::vector<filepath> chain_;
};

} // namespace files
