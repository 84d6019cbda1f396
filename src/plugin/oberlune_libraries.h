#pragma once
// The installed content libraries: "libraries.xml" in the preferences folder lists them, each
// library folder describes itself in its own "library.xml". The list is read once at start,
// changed by the settings window (add, rescan, remove, toggle) and read by every loader and
// browser through the secure iterators, which hold the list's lock while they live.
//
// The lock admits nested use by one thread (an iterator copied, a lookup inside a walk), so
// it is a re-entrant region; readers are short and never on the audio thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/containers/secure_iterator.h"
#include "base/files/filepath.h"
#include "base/files/library_list.h"
#include "sys/critical_region.h"

namespace quendel::settings {

inline constexpr const char* libraries_file_name = "libraries.xml";
inline constexpr const char* library_file_name = "library.xml";
inline constexpr const char* addon_root = "com.files.addon/";
inline constexpr const char* libraries_home_root = "com.files.libraries.home/";

struct oberlune_library {
    static constexpr uint32_t state_active = 1;
    // The location did not resolve when the list was read; rescan drops such entries.
    static constexpr uint32_t state_missing = 2;

    std::string name;
    std::string guid;
    std::string vendor;
    // The library folder's absolute path as listed: the key the settings window uses.
    std::string location;
    // The library folder; empty while it is missing.
    files::filepath folder;
    // The guid, or "com.files.addon/" and a name unique among the libraries.
    std::string url_root;
    // Where its content lies below the folder ("" for the folder itself), and the folder.
    std::string content_path;
    files::filepath content_folder;
    // The user's own files of this library: a folder of that name in the libraries home.
    std::string user_folder_name;
    files::filepath user_folder;
    uint32_t state = state_active;
    // Chosen in the settings window's list; never stored.
    uint8_t selected = 0;

    bool is_valid() const noexcept { return (state & 3u) == state_active; }
    std::string get_user_folder_url() const { return libraries_home_root + user_folder_name; }
    files::library_entry to_entry() const;
};

// A folder that holds "image files", "layers", "presets", "libraries" or "audio".
bool is_library_folder(const files::filepath& folder);

// Re-entrant; shared and exclusive turns are one and the same.
class library_list_lock {
public:
    void lock() noexcept { region_.enter(); }
    void unlock() noexcept { region_.leave(); }
    void lock_shared() noexcept { region_.enter(); }
    void unlock_shared() noexcept { region_.leave(); }

private:
    platform::sys::critical_region region_;
};

class oberlune_libraries : public files::library_list {
public:
    using container = std::vector<oberlune_library>;
    static constexpr uint64_t max_list_file_size = 4u << 20;
    static constexpr uint64_t max_library_file_size = 64u << 10;

    // settings_folder holds "libraries.xml" (the empty path: never written); scan_folders are
    // the folders whose library sub-folders a rescan lists; libraries_home holds the users'
    // folders of the libraries (may be empty).
    oberlune_libraries(const files::filepath& settings_folder, std::vector<files::filepath> scan_folders,
                       const files::filepath& libraries_home = files::filepath());
    oberlune_libraries(const oberlune_libraries&) = delete;
    oberlune_libraries& operator=(const oberlune_libraries&) = delete;
    ~oberlune_libraries() override;

    // Reads "libraries.xml"; without one the scan folders are scanned and the list saved.
    // Never throws for the file: entries that do not read are logged and left out. A list file
    // that is there but cannot be read (or holds no list) is kept as it is: it is never written
    // over in this session, and that is logged once.
    void read();
    // The list file was there but did not read: saves leave it alone.
    bool keeps_file() const noexcept { return kept_; }
    // The list from a text (the whole file), replacing the entries.
    void read_text(const std::string& text);
    std::string write_text() const;
    // Replaces "libraries.xml" through a temporary file; throws when it cannot (the old file
    // stays).
    void save() const;

    // Drops the missing libraries, adds the library folders of the scan folders not listed
    // yet, saves.
    void rescan();
    // Adds the library of the folder (its "library.xml" read when there is one), replacing an
    // entry of the same location, and saves. False (logged) for a folder that is not a
    // library folder.
    bool add_library(const files::filepath& folder);
    bool has_selected() const;
    // Removes the selected entries and saves.
    void remove_selected();
    void deselect_all();
    bool is_selected(const std::string& location) const;
    void set_selected(const std::string& location, bool selected);
    // Flips the active bit of the entry of that location and saves.
    void toggle_active(const std::string& location);

    // Copies made under the lock; ASCII case is ignored, texts of other length differ.
    std::optional<oberlune_library> get_library_by_guid(const std::string& guid) const;
    std::optional<oberlune_library> get_library_by_name(const std::string& name) const;
    std::vector<oberlune_library> get_libraries() const;

    // What file access asks.
    std::optional<files::library_entry> find_by_guid(const std::string& guid) const override;
    std::optional<files::library_entry> find_by_name(const std::string& name) const override;
    std::vector<files::library_entry> get_valid_libraries() const override;

    // For the secure iterators: hold the lock while using these.
    library_list_lock& get_lock() const noexcept { return lock_; }
    container::iterator begin() noexcept { return libraries_.begin(); }
    container::iterator end() noexcept { return libraries_.end(); }

    // The entry a "library.xml" describes for a library folder; logged and defaulted where it
    // does not read. Public for the fuzz target and the tests.
    static oberlune_library read_library_folder(const files::filepath& folder);
    static void read_library_text(const std::string& text, oberlune_library& library);

private:
    // Under the lock: the URL roots of the entries without guid, names made unique.
    void assign_url_roots();
    void resolve_folders(oberlune_library& library) const;
    void scan_folder(const files::filepath& folder);
    bool has_location(const std::string& location) const;
    void save_locked() const;
    void keep_file(const std::string& why);

    mutable library_list_lock lock_;
    container libraries_;
    files::filepath settings_folder_;
    std::vector<files::filepath> scan_folders_;
    files::filepath libraries_home_;
    // The last text read held a library list.
    bool listed_ = false;
    bool kept_ = false;
};

// Every library, in list order.
using oberlune_libraries_secure_iterator = Container::secure_iterator<oberlune_libraries>;

// The valid libraries in list order; with a name only the library of that name.
class valid_oberlune_libraries_secure_iterator : public oberlune_libraries_secure_iterator {
public:
    explicit valid_oberlune_libraries_secure_iterator(oberlune_libraries& list, std::string name = std::string());
    valid_oberlune_libraries_secure_iterator(const valid_oberlune_libraries_secure_iterator&) = default;
    // The base assignment: the name filter is not part of it.
    valid_oberlune_libraries_secure_iterator& operator=(const valid_oberlune_libraries_secure_iterator& other) {
        oberlune_libraries_secure_iterator::operator=(other);
        return *this;
    }
    ~valid_oberlune_libraries_secure_iterator() override;

    void advance() override;
    const std::string& get_name_filter() const noexcept { return name_; }
    void set_name_filter(const std::string& name) { name_ = name; }

private:
    bool passes() const;
    void skip();

    std::string name_;
};

} // namespace quendel::settings
