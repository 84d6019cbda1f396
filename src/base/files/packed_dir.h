#pragma once
// A whole tree of files kept inside one container file: a list of folders and a table of
// items with their places in the container. The package formats derive from it, fill the two
// lists from their own directories and open items as windows of the container.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/files/filepath.h"
#include "sys/spin_lock.h"

namespace files::package {

// {folder id, key}; {-1, -1} is the invalid handle.
struct item_handle {
    int64_t folder_id = -1;
    int64_t key = -1;

    bool valid() const noexcept { return key != -1; }
};

class search_callback {
public:
    virtual ~search_callback() = default;
    virtual void found(const std::string& folder_path, const std::string& file_name) = 0;
};

class packed_dir {
public:
    struct folder_record {
        std::string path; // "/"-separated inside the container; empty for the root
        int64_t id;       // -1: no id
    };
    struct item_record {
        std::string name;
        int64_t folder_id;
        int64_t key;    // the position in the item table
        int64_t offset; // from the container's data base, as each format defines it
        int64_t size;
    };

    packed_dir() = default;
    virtual ~packed_dir();
    packed_dir(const packed_dir&) = delete;
    packed_dir& operator=(const packed_dir&) = delete;

    // The item's bytes; null when the format has none for the handle. A handle must be valid.
    virtual file_ptr open_file(const item_handle& _item) = 0;
    // In the first folder whose path matches (ASCII case ignored), the first item of that name.
    virtual item_handle find_item(const std::string& folder_path, const std::string& file_name);
    // Reports the folder of every item of that name, in table order.
    virtual void enumerate(const std::string& file_name, search_callback& callback);
    // Writes every item below target, each in its folder. An item that fails is logged and
    // left out; the others are still written. Names and folder paths that would lead out of
    // target are refused.
    virtual void unpack(const filepath& target);

    const std::list<folder_record>& get_folders() const noexcept { return folders_; }
    const std::vector<item_record>& get_items() const noexcept { return items_; }

protected:
    void add_folder(const std::string& path, int64_t id);
    // Appends an item with the next key; an offset or size that is negative or together
    // overflows is refused (logged, false).
    bool add_item(const std::string& name, int64_t folder_id, int64_t offset, int64_t size);

    // Taken by the formats while they fill the lists on first use.
    platform::sys::spin_lock lock_;

private:
    const folder_record* find_folder(int64_t id) const noexcept;
    void unpack_item(const item_record& item, const filepath& target);

    std::list<folder_record> folders_;
    std::vector<item_record> items_;
};

} // namespace files::package
