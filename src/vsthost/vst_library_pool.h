#pragma once
// The list of VST plug-ins the program knows: built from its cache file and a scan of the
// plug-in folder, every newly found plug-in asked once who it is (in a child process, see
// vst_probe.h), kept in the order of the plug-ins' paths. Effect slots find their plug-in here
// by its unique id.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/containers/item_list.h"
#include "base/files/filepath.h"
#include "vsthost/vst_library.h"

namespace files {
class file_access;
}

namespace vst {

// The list's cache file in the settings folder, and the folder the scan looks in.
inline constexpr const char* cache_file_name = "vst_settings.cfg";
inline constexpr const char* plugin_folder_url = "com.files.base/VST Plug-Ins";

// One known plug-in file.
class vst_library_pool_item {
public:
    // A plug-in file found by the scan, not asked yet; relative_path is its path below the
    // plug-in folder. The program's own file is refused ("oberlune ist not allowed as vst
    // instrument!").
    vst_library_pool_item(const files::filepath& file, const std::string& relative_path);
    vst_library_pool_item(const vst_library_pool_item&) = delete;
    vst_library_pool_item& operator=(const vst_library_pool_item&) = delete;

    const files::filepath& get_file_path() const noexcept { return file_; }
    dynamic_vst_bundle_library& get_library() noexcept { return library_; }
    int32_t get_unique_id() const noexcept { return unique_id_; }
    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_vendor() const noexcept { return vendor_; }
    const std::string& get_path() const noexcept { return path_; }
    int32_t get_category() const noexcept { return category_; }
    bool is_enabled() const noexcept { return enabled_ != 0; }

private:
    friend class vst_library_pool;

    files::filepath file_;
    dynamic_vst_bundle_library library_;
    int32_t unique_id_ = 0;
    std::string name_;
    std::string vendor_ = "unknown";
    std::string path_;
    int32_t category_ = 0;
    int32_t enabled_ = 0;
};

// One entry of the plug-in menus, copied out of the list.
struct vst_plugin_info {
    std::string file_path; // full path of the plug-in file
    int32_t unique_id = 0;
    std::string name;
    std::string vendor;
    std::string path; // relative to the plug-in folder
    int32_t category = 0;
    bool enabled = false;
};

class vst_library_pool;

// The list's owner hears of every change, to save the list.
class vst_library_pool_call_back {
public:
    virtual ~vst_library_pool_call_back();
    virtual void item_added(vst_library_pool& pool, vst_library_pool_item& item) = 0;
    virtual void item_probed(vst_library_pool& pool, vst_library_pool_item& item) = 0;
    virtual void pool_changed(vst_library_pool& pool) = 0;
};

// Built and changed on one thread at a time (start-up, then the GUI thread); no lock of its own.
class vst_library_pool {
public:
    static constexpr std::chrono::milliseconds default_probe_timeout{15000};

    explicit vst_library_pool(vst_library_pool_call_back* owner);
    vst_library_pool(const vst_library_pool&) = delete;
    vst_library_pool& operator=(const vst_library_pool&) = delete;

    // Reads the cache text (empty: nothing to read), then loads the plug-in folder that
    // plugin_folder_url names; a folder that cannot be found is passed over.
    void load(const files::file_access& access, const std::string& cache_text);
    // Drops the plug-ins no slot uses, then loads again: they are asked anew.
    void refresh(const files::file_access& access, const std::string& cache_text);
    // The same with the plug-in folder given and no cache to read: drops the plug-ins whose
    // files are gone (once no slot uses them), scans the folder (errors ignored), counts the load.
    void load(const files::filepath& plugin_folder);
    void refresh(const files::filepath& plugin_folder);

    // The library of the first plug-in with that id, with one reference added for the caller;
    // err::runtime_error "vst plugin not found/avail!" when there is none.
    vst_library& find(int32_t unique_id);
    std::vector<vst_plugin_info> get_items() const;

    // Finds the plug-in files below folder. depth limits only how many symbolic links to
    // folders are followed in a chain; plain subfolders are entered at any depth.
    void scan(const files::filepath& folder, int depth, const std::string& relative_path);
    void prune_missing();
    void drop_released();

    // Adds one item per section of a cache text, in file order, without asking the plug-ins
    // again. Every value is checked; a section that does not make a sound item, and whatever
    // follows a corrupt line, is logged and passed over: the scan finds those plug-ins anew.
    void read_cache(const std::string& text);
    // The cache text of the list. A plug-in whose texts would not read back as they are (a
    // line break in a name, say) is left out and logged; the scan finds it again.
    std::string write_cache() const;

    // The cache file in the settings folder, replaced whole: a failed write throws and leaves
    // the old file as it was.
    void save_cache(const files::filepath& settings_folder) const;
    // The text of the cache file in the settings folder; empty when there is none, or when it
    // cannot be read or is larger than max_cache_file_size (logged): the scan rebuilds the list.
    static std::string read_cache_file(const files::filepath& settings_folder);
    static constexpr uint64_t max_cache_file_size = 16u << 20;

    std::size_t size() const noexcept { return items_.size(); }
    int64_t get_load_counter() const noexcept { return load_counter_; }
    void set_probe_timeout(std::chrono::milliseconds timeout) noexcept { probe_timeout_ = timeout; }
    // The helper program that asks plug-ins who they are (find_probe_program at first).
    void set_probe_program(const std::string& program) { probe_program_ = program; }
    const std::string& get_probe_program() const noexcept { return probe_program_; }

private:
    using item_list = Container::value_list<vst_library_pool_item>;

    void scan_entry(const files::filepath& entry, int depth, const std::string& relative_path);
    void add_plugin_file(const files::filepath& file, const std::string& relative_path);
    vst_library_pool_item& insert_in_order(const files::filepath& file, const std::string& relative_path);
    bool is_listed(const files::filepath& file) const;
    void probe(vst_library_pool_item& item);
    template <class Predicate>
    void remove_if(Predicate drop);
    struct cached_values;
    // Adds the section's plug-in; answers what is wrong with the section, empty when nothing is
    // (a plug-in file that went, or one listed already, is passed over without a word).
    std::string add_cached_item(const cached_values& section);

    item_list items_;
    int64_t load_counter_ = 0;
    vst_library_pool_call_back* owner_;
    std::chrono::milliseconds probe_timeout_ = default_probe_timeout;
    std::string probe_program_;
};

} // namespace vst
