#include "base/files/folder_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_error.h"
#include "base/platform/local_time.h"
#include "base/test_temp_folder.h"

namespace {

using testing_support::temp_folder;

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The message of the error that call throws, cut to the first line; empty when none.
template <class Call> std::string first_error_line(Call call) {
    try {
        call();
    } catch (const err::exception& e) {
        const std::string text = e.what();
        return text.substr(0, text.find('\n'));
    }
    return std::string();
}

// Sets an item's own modification time (a link's, not its target's) days before now.
void age(const std::string& path, int days) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= days * 86400;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(FolderOperations, CreateFileEmptiesAndMakesNoExecutable) {
    temp_folder tmp;
    const files::filepath folder(tmp.path());
    tmp.file("f.txt", "old contents");
    const files::filepath made = files::create_file(folder, "f.txt");
    EXPECT_EQ(made.get_path(), tmp / "f.txt");
    EXPECT_EQ(temp_folder::read(tmp / "f.txt"), "");
    struct stat info;
    ASSERT_EQ(stat((tmp / "f.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u);

    tmp.file("sub/x", "x");
    EXPECT_EQ(files::create_file(files::filepath(tmp.path() + "/"), "sub/y").get_path(), tmp / "sub/y");

    EXPECT_EQ(first_error_line([&] { files::create_file(folder, "missing/f.txt"); }),
              "cannot create the file! it may be opened by another application?");
    EXPECT_EQ(first_error_line([&] { files::create_file(folder, "../escaped"); }),
              "create_file() the path elements \".\" and \"..\" are not allowed!");
    EXPECT_FALSE(exists(tmp.path() + "/../escaped"));
}

TEST(FolderOperations, NewFilesNeverTakeOverAnExistingName) {
    temp_folder tmp;
    const files::filepath folder(tmp.path());
    tmp.file("taken", "keep me");
    EXPECT_FALSE(files::create_new_file(folder, "taken").is_valid());
    EXPECT_EQ(temp_folder::read(tmp / "taken"), "keep me");
    symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str());
    EXPECT_FALSE(files::create_new_file(folder, "dangling").is_valid()) << "a link is an item too";
    EXPECT_FALSE(exists(tmp / "nowhere"));
    EXPECT_TRUE(files::create_new_file(folder, "free").is_valid());
}

TEST(FolderOperations, UniqueFilesHaveTwentyLettersAndNeverCollide) {
    temp_folder tmp;
    const files::filepath folder(tmp.path());
    EXPECT_TRUE(
        std::regex_match(files::create_unique_file(folder, "wav").get_name(), std::regex("[A-Y]{20}\\.wav")));
    EXPECT_TRUE(std::regex_match(files::create_unique_file(folder, "").get_name(), std::regex("[A-Y]{20}")));

    constexpr int threads = 4;
    constexpr int per_thread = 50;
    std::vector<std::vector<std::string>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                made[t].push_back(files::create_unique_file(folder, "tmp").get_name());
        });
    for (std::thread& w : workers)
        w.join();
    std::set<std::string> names;
    for (const auto& list : made)
        names.insert(list.begin(), list.end());
    EXPECT_EQ(names.size(), std::size_t(threads * per_thread));
}

TEST(FolderOperations, GetOrCreateFile) {
    temp_folder tmp;
    const files::filepath folder(tmp.path());
    tmp.file("existing", "contents");
    tmp.folder("a-folder");
    EXPECT_EQ(files::get_or_create_file(folder, "existing").get_path(), tmp / "existing");
    EXPECT_EQ(temp_folder::read(tmp / "existing"), "contents");
    EXPECT_EQ(files::get_or_create_file(folder, "new").get_path(), tmp / "new");
    EXPECT_TRUE(exists(tmp / "new"));
    EXPECT_EQ(first_error_line([&] { files::get_or_create_file(folder, "a-folder"); }),
              "expected a file but the found path refers to a folder!");
}

TEST(FolderOperations, CreateFolderAndGetOrCreateFolder) {
    temp_folder tmp;
    const files::filepath folder(tmp.path());
    tmp.file("a-file", "f");
    tmp.folder("target");
    symlink((tmp / "target").c_str(), (tmp / "link").c_str());

    EXPECT_EQ(files::create_folder(folder, "x/y/z").get_path(), tmp / "x/y/z");
    EXPECT_EQ(files::create_folder(folder, "x/y").get_path(), tmp / "x/y") << "an existing folder is success";
    EXPECT_FALSE(files::create_folder(folder, "a-file").is_valid());
    EXPECT_FALSE(files::create_folder(folder, "a-file/below").is_valid());
    EXPECT_FALSE(files::create_folder(folder, "../outside").is_valid());
    EXPECT_FALSE(files::create_folder(files::filepath(), "x").is_valid());

    EXPECT_EQ(files::get_or_create_folder(folder, "link").get_path(), tmp / "target");
    EXPECT_EQ(files::get_or_create_folder(folder, "fresh").get_path(), tmp / "fresh");
    EXPECT_EQ(first_error_line([&] { files::get_or_create_folder(folder, "a-file"); }),
              "expected a folder but the found path refers to a file!");
}

TEST(FolderOperations, GetOrCreateFolderPathWalksBothSeparators) {
    temp_folder tmp;
    const files::filepath root(tmp.path());
    EXPECT_EQ(files::get_or_create_folder_path(root, "a/b\\c").get_path(), tmp / "a/b/c");
    EXPECT_TRUE(exists(tmp / "a/b/c"));
    EXPECT_EQ(files::get_or_create_folder_path(root, "//a\\\\b/").get_path(), tmp / "a/b");
    EXPECT_EQ(files::get_or_create_folder_path(root, ""), root);
    EXPECT_EQ(files::get_or_create_folder_path(root, strings::tokenizer("q/r", "/")).get_path(), tmp / "q/r");

    tmp.file("d/b", "a file named b");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(files::get_or_create_folder_path(root, "d/b/c").is_valid());
    EXPECT_FALSE(files::get_or_create_folder_path(root, "d/../../escape").is_valid());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.rfind("expected a folder but the found path refers to a file!", 0), 0u) << console;
    EXPECT_EQ(console.find("expected a folder"), console.rfind("expected a folder"));
    EXPECT_FALSE(exists(tmp.path() + "/../escape"));
}

TEST(FolderOperations, FoldersAreFoundWhateverTheirLetterCase) {
    temp_folder tmp;
    const files::filepath root(tmp.path());
    tmp.file("home/layers/Midi Programs/Bank 001/000 piano.qwil", "x");
    tmp.file("home/layers/notes.txt", "a file, not a folder");
    std::filesystem::create_directory_symlink(tmp / "home/layers", tmp / "linked");
    struct row {
        std::string relative, spelled;  // spelled empty: nothing found
    };
    for (const row& r : {row{"home/layers/Midi Programs", "home/layers/Midi Programs"},
                         row{"home/layers/midi programs/bank 001", "home/layers/Midi Programs/Bank 001"},
                         row{"linked/MIDI PROGRAMS", "linked/Midi Programs"},
                         row{"home/layers/notes.txt", ""},
                         row{"home/layers/midi program", ""}}) {
        SCOPED_TRACE(r.relative);
        std::string spelled = "stale";
        const files::filepath found = files::find_folder_ignoring_case(root, r.relative, spelled);
        EXPECT_EQ(found.is_valid(), !r.spelled.empty());
        if (!r.spelled.empty()) {
            EXPECT_EQ(spelled, r.spelled);
            EXPECT_TRUE(std::filesystem::equivalent(found.get_path(), tmp / r.spelled));
        }
    }
}

TEST(FolderOperations, RemoveFileTakesFoldersWholeAndNeverFollowsLinks) {
    temp_folder tmp;
    tmp.file("outside/precious.txt", "keep");
    tmp.file("doomed/a/b/c.txt", "c");
    tmp.file("doomed/top.txt", "t");
    symlink((tmp / "outside").c_str(), (tmp / "doomed/a/link-to-outside").c_str());
    symlink((tmp / "outside/precious.txt").c_str(), (tmp / "doomed/file-link").c_str());
    symlink((tmp / "outside").c_str(), (tmp / "link-itself").c_str());

    files::remove_file(files::filepath(tmp / "doomed"));
    EXPECT_FALSE(exists(tmp / "doomed"));
    files::remove_file(files::filepath(tmp / "link-itself"));
    EXPECT_FALSE(exists(tmp / "link-itself"));
    EXPECT_EQ(temp_folder::read(tmp / "outside/precious.txt"), "keep");

    tmp.file("single", "s");
    files::remove_file(files::filepath(tmp / "single"));
    EXPECT_FALSE(exists(tmp / "single"));
    files::remove_file(files::filepath());
}

TEST(FolderOperations, RemoveFolderOnlyWhenEmpty) {
    temp_folder tmp;
    tmp.folder("empty");
    tmp.file("full/x", "x");
    const files::filepath empty(tmp / "empty");
    files::remove_folder(empty);
    EXPECT_FALSE(exists(tmp / "empty"));
    const std::string message = "rmdir failed! the folder already doesn't exist any more!";
    EXPECT_EQ(first_error_line([&] { files::remove_folder(empty); }), message);
    EXPECT_EQ(first_error_line([&] { files::remove_folder(files::filepath(tmp / "full")); }), message);
    EXPECT_TRUE(exists(tmp / "full/x"));
    files::remove_folder(files::filepath());
}

TEST(FolderOperations, DeleteOldFiles) {
    temp_folder tmp;
    tmp.file("temp/old.txt", "o");
    tmp.file("temp/new.txt", "n");
    tmp.file("temp/sub/old-inside.txt", "o");
    tmp.file("temp/keep/new-inside.txt", "n");
    tmp.folder("temp/old-empty");
    tmp.file("outside/target.txt", "t");
    symlink((tmp / "outside").c_str(), (tmp / "temp/old-link").c_str());
    for (const char* old : {"temp/old.txt", "temp/sub/old-inside.txt", "temp/keep", "temp/old-empty",
                            "temp/old-link", "outside/target.txt", "outside"})
        age(tmp / old, 2);

    tools::date_time limit = platform::get_current_date_time();
    limit.get_date().add_days(-1);
    files::delete_old_files(files::filepath(tmp / "temp"), limit);

    struct row {
        const char* path;
        bool stays;
    };
    const row rows[] = {
        {"temp/old.txt", false},   {"temp/new.txt", true},   {"temp/sub/old-inside.txt", false},
        {"temp/sub", true},        {"temp/keep", true},      {"temp/keep/new-inside.txt", true},
        {"temp/old-empty", false}, {"temp/old-link", false}, {"outside/target.txt", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(exists(tmp / r.path), r.stays) << r.path;

    EXPECT_THROW(files::delete_old_files(files::filepath(tmp / "temp/new.txt"), limit), files::error::file);
}

TEST(FolderOperations, ExistenceTests) {
    temp_folder tmp;
    tmp.file("a/b/c.txt", "c");
    symlink((tmp / "a").c_str(), (tmp / "link").c_str());
    symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str());
    const files::filepath root(tmp.path());
    struct row {
        const char* relative;
        bool exists;
    };
    const row rows[] = {
        {"a/b/c.txt", true}, {"link/b/c.txt", true}, {"a/b", true},          {"", true},
        {"a/x", false},      {"dangling", false},    {"a/b/c.txt/d", false}, {"a/../a", false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(files::relative_path_exists(root, strings::tokenizer(r.relative, "/")), r.exists)
            << r.relative;
        EXPECT_EQ(files::path_exists(tmp.path() + "/" + r.relative), r.exists) << r.relative;
    }
    EXPECT_FALSE(files::relative_path_exists(files::filepath(), strings::tokenizer("a", "/")));
    EXPECT_FALSE(files::path_exists(""));
}

} // namespace
