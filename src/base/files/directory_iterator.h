#pragma once
// Walking a folder's items and the mounted volumes.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/files/filepath.h"

namespace files {

// The items of one folder, hidden ones included, sorted by name (the platform gives no order).
// Loop from an iterator on a folder until it equals the default-built end iterator.
class directory_iterator {
public:
    // The end iterator.
    directory_iterator() = default;
    // Starts on a folder, or on the folder a link points to; throws files::error::file when
    // there is no folder to enumerate.
    explicit directory_iterator(const filepath& folder);

    // The next item; the empty path after the last one. Items that vanished meanwhile are
    // passed over.
    directory_iterator& operator++();
    bool operator!=(const directory_iterator& other) const noexcept { return !(current == other.current); }
    bool operator==(const directory_iterator& other) const noexcept { return current == other.current; }

    const filepath& get_root() const noexcept { return root_; }

    // The current item; the empty path at the end. Callers read it directly.
    filepath current;

private:
    struct enumerator {
        std::vector<std::string> names;
        std::size_t next = 0;
    };

    filepath root_;
    std::shared_ptr<enumerator> enumerator_;
};

// The mounted volumes that a person would browse: pseudo file systems and the system's own
// mounts under /proc, /sys and /dev are left out.
class volume_iterator {
public:
    // The volumes mounted now.
    volume_iterator();
    // The volumes of a mount table in the form of /proc/self/mounts.
    explicit volume_iterator(const std::string& mount_table);

    void next();
    bool at_end() const noexcept { return index_ >= volumes_.size(); }
    // A filepath can be made from the volume's mount point.
    bool has_path() const;
    filepath get_path() const;
    bool is_local() const noexcept { return !at_end() && volumes_[index_].local; }
    // The system's own file system: the root, a mount below /boot, /efi, /run, /snap or /usr
    // (removable media under /run/media are a person's), or one on /etc, /opt, /root, /tmp or
    // /var and its state folders.
    bool holds_the_system() const noexcept { return !at_end() && volumes_[index_].system; }
    // The mount point's last element; "/" for the root.
    std::string get_name() const { return at_end() ? std::string() : volumes_[index_].name; }
    const std::string& get_mount_point() const noexcept { return volumes_[index_].mount_point; }

private:
    struct volume {
        std::string mount_point;
        std::string name;
        bool local;
        bool system;
    };

    void parse(const std::string& mount_table);

    std::vector<volume> volumes_;
    std::size_t index_ = 0;
};

} // namespace files
