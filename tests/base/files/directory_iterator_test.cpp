#include "base/files/directory_iterator.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/file_error.h"
#include "base/test_temp_folder.h"

namespace {

using testing_support::temp_folder;

std::vector<std::string> names_of(const files::filepath& folder) {
    std::vector<std::string> names;
    for (files::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it.current.get_name());
    return names;
}

TEST(DirectoryIterator, EmptyFolderStartsAtTheEnd) {
    temp_folder tmp;
    files::directory_iterator it{files::filepath(tmp.path())};
    EXPECT_FALSE(it.current.is_valid());
    EXPECT_TRUE(it == files::directory_iterator());
}

TEST(DirectoryIterator, ListsEveryItemByNameHiddenOnesIncluded) {
    temp_folder tmp;
    tmp.file("b.wav", "b");
    tmp.file("a.wav", "a");
    tmp.file(".hidden", "h");
    tmp.folder("c");
    tmp.file("c/inner", "not listed: no descent");
    symlink((tmp / "c").c_str(), (tmp / "d-link").c_str());
    EXPECT_EQ(names_of(files::filepath(tmp.path())),
              (std::vector<std::string>{".hidden", "a.wav", "b.wav", "c", "d-link"}));

    files::directory_iterator it{files::filepath(tmp.path())};
    EXPECT_TRUE(it.current.is_hidden());
    ++it;
    EXPECT_EQ(it.current.get_path(), tmp / "a.wav");
}

TEST(DirectoryIterator, LinkToAFolderListsTheTarget) {
    temp_folder tmp;
    tmp.file("target/x", "x");
    symlink((tmp / "target").c_str(), (tmp / "link").c_str());
    const files::directory_iterator it{files::filepath(tmp / "link")};
    EXPECT_EQ(it.get_root().get_path(), tmp / "target");
    EXPECT_EQ(it.current.get_path(), tmp / "target/x");
}

TEST(DirectoryIterator, RefusesWhatIsNoFolder) {
    temp_folder tmp;
    tmp.file("file", "f");
    symlink((tmp / "file").c_str(), (tmp / "file-link").c_str());
    struct row {
        files::filepath root;
        std::string message;
    };
    const row rows[] = {
        {files::filepath(), "directory_iterator::directory_iterator() root folder is empty!"},
        {files::filepath(tmp / "file"),
         "directory_iterator::directory_iterator() root folder is no folder at all!"},
        {files::filepath(tmp / "file-link"),
         "directory_iterator::directory_iterator() root folder is no folder at all!"},
    };
    for (const row& r : rows) {
        try {
            files::directory_iterator it(r.root);
            ADD_FAILURE() << "no error for " << r.root.get_path();
        } catch (const files::error::file& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, r.message.size()), r.message);
        }
    }
}

// The folder's own error, with its path and the reason: no descriptor left, or (for anyone but
// the superuser, who lists every folder) no permission. settle runs before the error is read
// (the sanitizers' checks need descriptors of their own).
template <class Settle>
std::string listing_error(const files::filepath& folder, Settle settle) {
    try {
        files::directory_iterator it(folder);
    } catch (const files::error::file& e) {
        settle();
        EXPECT_EQ(e.get_full_path(), folder.get_path());
        return e.what();
    }
    settle();
    return "no error";
}

std::string expected_listing_error(const files::filepath& folder, int error) {
    return "directory_iterator: cannot list the folder!\nfull path: \"" + folder.get_path() +
           "\"\nreason: " + std::strerror(error) + " (error id " + std::to_string(error) + ")";
}

TEST(DirectoryIterator, AFolderThatCannotBeListedIsNamedWithTheSystemsReason) {
    temp_folder tmp;
    const files::filepath plain(tmp.folder("plain"));
    // The next descriptor is past the limit.
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    const int next = ::dup(0);
    ::close(next);
    rlimit low = saved;
    low.rlim_cur = rlim_t(next);
    ::setrlimit(RLIMIT_NOFILE, &low);
    EXPECT_EQ(listing_error(plain, [&] { ::setrlimit(RLIMIT_NOFILE, &saved); }), expected_listing_error(plain, EMFILE));
    if (::geteuid() != 0) {
        const files::filepath locked(tmp.folder("locked"));
        ::chmod(locked.get_path().c_str(), 0);
        EXPECT_EQ(listing_error(locked, [&] { ::chmod(locked.get_path().c_str(), 0755); }),
                  expected_listing_error(locked, EACCES));
    }
}

// What a person would browse, and which of it is the system's own: the root, what is mounted
// below the installed system's trees, and the mounts of its state folders themselves.
TEST(VolumeIterator, ListsBrowsableVolumesOfAMountTable) {
    const std::string table = "/dev/sda2 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "sysfs /sys sysfs rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sdb1 /media/Sample\\040Drive vfat rw 0 0\n"
                              "server:/export /mnt/library nfs4 rw 0 0\n"
                              "/dev/sda3 /dev/shm/odd ext4 rw 0 0\n"
                              "/dev/sda2 / ext4 rw,relatime 0 0\n"
                              "malformed\n"
                              "/dev/sda1 /boot/efi vfat rw 0 0\n"
                              "/dev/sda4 /usr ext4 rw 0 0\n"
                              "/dev/sda5 /var ext4 rw 0 0\n"
                              "/dev/sda6 /var/tmp/scratch ext4 rw 0 0\n"
                              "/dev/sda7 /home ext4 rw 0 0\n"
                              "/dev/sdc1 /run/media/me/USB exfat rw 0 0\n"
                              "portal /run/user/1000/doc fuse.portal rw 0 0\n"
                              "/dev/sdd1 /usrdata ext4 rw 0 0\n";
    struct expected {
        std::string mount_point, name;
        bool local;
        bool system;
    };
    const std::vector<expected> rows = {
        {"/", "/", true, true},
        {"/media/Sample Drive", "Sample Drive", true, false},
        {"/mnt/library", "library", false, false},
        {"/boot/efi", "efi", true, true},
        {"/usr", "usr", true, true},
        {"/var", "var", true, true},
        {"/var/tmp/scratch", "scratch", true, false},
        {"/home", "home", true, false},
        {"/run/media/me/USB", "USB", true, false},
        {"/run/user/1000/doc", "doc", true, true},
        {"/usrdata", "usrdata", true, false},
    };
    files::volume_iterator volumes(table);
    for (const expected& e : rows) {
        ASSERT_FALSE(volumes.at_end()) << e.mount_point;
        EXPECT_EQ(volumes.get_mount_point(), e.mount_point);
        EXPECT_EQ(volumes.get_name(), e.name);
        EXPECT_EQ(volumes.is_local(), e.local);
        EXPECT_EQ(volumes.holds_the_system(), e.system) << e.mount_point;
        volumes.next();
    }
    EXPECT_TRUE(volumes.at_end());
    EXPECT_FALSE(volumes.has_path());
}

TEST(VolumeIterator, TheRootOfThisSystemHasAPath) {
    bool root_seen = false;
    for (files::volume_iterator volumes; !volumes.at_end(); volumes.next())
        if (volumes.get_mount_point() == "/") {
            root_seen = true;
            EXPECT_TRUE(volumes.has_path());
            EXPECT_TRUE(volumes.get_path().is_folder());
        }
    EXPECT_TRUE(root_seen);
}

} // namespace
