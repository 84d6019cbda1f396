#include "base/files/directory_iterator.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/files/file_error.h"

namespace files {

directory_iterator::directory_iterator(const filepath& folder) : root_(folder) {
    if (root_.is_alias()) root_ = resolve_file_path(root_);
    if (!root_.is_valid())
        throw error::file("directory_iterator::directory_iterator() root folder is empty!", root_.get_path(),
                          root_.get_name());
    if (!root_.is_folder())
        throw error::file("directory_iterator::directory_iterator() root folder is no folder at all!",
                          root_.get_path(), root_.get_name());
    DIR* folder_stream = ::opendir(root_.get_path().c_str());
    if (!folder_stream)
        throw error::cannot_list_folder("directory_iterator: cannot list the folder!",
                                        root_.get_path(), errno);
    enumerator_ = std::make_shared<enumerator>();
    while (const dirent* item = ::readdir(folder_stream)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") enumerator_->names.push_back(name);
    }
    ::closedir(folder_stream);
    std::sort(enumerator_->names.begin(), enumerator_->names.end());
    ++*this;
}

directory_iterator& directory_iterator::operator++() {
    current = filepath();
    while (enumerator_ && enumerator_->next < enumerator_->names.size()) {
        try {
            current = filepath(root_, enumerator_->names[enumerator_->next++]);
            break;
        } catch (const error::file_path&) {
            // Deleted since the folder was read: it is no longer an item of the folder.
        }
    }
    return *this;
}

namespace {

// Tables of constants, never destroyed: a browser's worker may still read them while the
// exit handlers of a host that never closed the plug-in destroy the process's statics.
template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, const std::string& type) {
    return std::find(names.begin(), names.end(), type) != names.end();
}

// File systems that hold no files of a person's: the kernel's views and the system's memory.
constexpr std::array<std::string_view, 23> pseudo_file_systems = {
    "autofs",   "binfmt_misc", "bpf",        "cgroup",    "cgroup2", "configfs", "debugfs",  "devpts",
    "devtmpfs", "efivarfs",    "fusectl",    "hugetlbfs", "mqueue",  "nsfs",     "proc",     "pstore",
    "ramfs",    "rpc_pipefs",  "securityfs", "sysfs",     "tmpfs",   "tracefs",  "squashfs",
};

constexpr std::array<std::string_view, 15> network_file_systems = {
    "9p",         "afs",       "ceph",  "cifs", "davfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs",
    "fuse.sshfs", "glusterfs", "ncpfs", "nfs",  "nfs4",  "smb3",        "smbfs",
};

bool is_pseudo_file_system(const std::string& type) { return is_one_of(pseudo_file_systems, type); }

bool is_network_file_system(const std::string& type) { return is_one_of(network_file_systems, type); }

bool is_at_or_below(const std::string& path, std::string_view folder) {
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool is_system_mount_point(const std::string& path) {
    for (const char* prefix : {"/proc", "/sys", "/dev"})
        if (is_at_or_below(path, prefix)) return true;
    return false;
}

// The root and the mounts of the installed system: whatever is mounted below its programs',
// boot files' and run-time folders, and the mounts of its state folders themselves (a folder
// below /var or /tmp may be any mount of a person's).
constexpr std::array<std::string_view, 5> system_trees = {"/boot", "/efi", "/run", "/snap", "/usr"};
constexpr std::array<std::string_view, 9> system_folders = {
    "/etc", "/opt", "/root", "/tmp", "/var", "/var/cache", "/var/lib", "/var/log", "/var/tmp",
};

bool is_system_file_system(const std::string& path) {
    if (path == "/") return true;
    // Removable media a desktop mounts for its person.
    if (is_at_or_below(path, "/run/media")) return false;
    return std::any_of(system_trees.begin(), system_trees.end(),
                       [&](std::string_view tree) { return is_at_or_below(path, tree); }) ||
           is_one_of(system_folders, path);
}

// The table writes blanks, tabs, line ends and backslashes as three octal digits.
std::string decode_mount_field(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string octal = field.substr(i + 1, 3);
            if (std::all_of(octal.begin(), octal.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += char(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

volume_iterator::volume_iterator() {
    std::ifstream table("/proc/self/mounts");
    std::stringstream text;
    text << table.rdbuf();
    parse(text.str());
}

volume_iterator::volume_iterator(const std::string& mount_table) {
    parse(mount_table);
}

void volume_iterator::parse(const std::string& mount_table) {
    std::istringstream lines(mount_table);
    std::string line;
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount_point, type;
        if (!(fields >> device >> mount_point >> type)) continue;
        mount_point = decode_mount_field(mount_point);
        if (is_pseudo_file_system(type) || is_system_mount_point(mount_point)) continue;
        if (!seen.insert(mount_point).second) continue;
        const std::size_t slash = mount_point.rfind('/');
        std::string name = mount_point == "/" ? mount_point : mount_point.substr(slash + 1);
        volumes_.push_back({mount_point, name, !is_network_file_system(type), is_system_file_system(mount_point)});
    }
}

void volume_iterator::next() {
    if (!at_end()) ++index_;
}

bool volume_iterator::has_path() const {
    if (at_end()) return false;
    try {
        filepath(volumes_[index_].mount_point);
        return true;
    } catch (...) {
        return false;
    }
}

filepath volume_iterator::get_path() const {
    return at_end() ? filepath() : filepath(volumes_[index_].mount_point);
}

} // namespace files
