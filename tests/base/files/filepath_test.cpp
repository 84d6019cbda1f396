#include "base/files/filepath.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/files/file_error.h"
#include "base/files/file_name.h"
#include "base/test_temp_folder.h"

namespace {

using files::filepath;

// A tree with a folder link, a file link and a dangling link:
//   a/b/c/  a/b/file.txt  target/inner.txt  .profile  profile
//   link_dir -> target   link_file -> target/inner.txt   dangling -> missing
struct tree {
    testing_support::temp_folder tmp;
    filepath root;

    tree() {
        tmp.folder("a/b/c");
        tmp.file("a/b/file.txt", "x");
        tmp.file("target/inner.txt", "inner");
        tmp.file(".profile", "");
        tmp.file("profile", "");
        symlink((tmp / "target").c_str(), (tmp / "link_dir").c_str());
        symlink((tmp / "target/inner.txt").c_str(), (tmp / "link_file").c_str());
        symlink((tmp / "missing").c_str(), (tmp / "dangling").c_str());
        root = filepath(tmp.path());
    }
};

TEST(Filepath, RootIsAFolderWithAnEmptyParent) {
    const filepath root("/");
    EXPECT_TRUE(root.is_valid());
    EXPECT_TRUE(root.is_folder());
    EXPECT_FALSE(root.is_hidden());
    EXPECT_EQ(root.get_path(), "/");
    EXPECT_FALSE(root.parent().is_valid());
    EXPECT_TRUE(root.parent() == filepath());
    EXPECT_TRUE(filepath("//") == root);

    const filepath empty;
    EXPECT_FALSE(empty.is_valid());
    EXPECT_EQ(empty.get_path(), "");
    EXPECT_FALSE(empty.exists());
    EXPECT_FALSE(empty.is_alias());
    EXPECT_FALSE(empty.has_item("a"));
}

TEST(Filepath, EverySpellingOfOnePathComparesEqual) {
    tree t;
    const filepath expected = filepath(filepath(filepath(t.root, "a"), "b"), "c");
    const std::vector<std::function<filepath()>> spellings = {
        [&] { return filepath(t.root, "a/b/c"); },
        [&] { return filepath(t.root, "/a/b/c"); },
        [&] { return filepath(t.root, "a/b/c/"); },
        [&] { return filepath(t.root, "//a/b/c"); },
        [&] { return filepath(t.root, "a//b///c//"); },
        [&] { return filepath(t.root, strings::tokenizer("a/b/c", "/")); },
        [&] { return filepath(t.tmp / "a/b/c"); },
        [&] { return filepath(t.tmp / "a/b/c/"); },
        [&] { return filepath(t.tmp.path() + "//a//b/c"); },
    };
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const filepath p = spellings[i]();
        EXPECT_TRUE(p == expected) << "spelling " << i << ": " << p.get_path();
        EXPECT_EQ(p.get_name(), "c");
        EXPECT_TRUE(p.is_folder());
    }
    EXPECT_TRUE(filepath(t.root, "///") == t.root);
    EXPECT_TRUE(filepath(t.root, "") == t.root);
    EXPECT_FALSE(filepath(t.root, "a") == filepath(t.root, "a/b"));
}

TEST(Filepath, MissingItemsThrowWhileTheExistenceTestsSayFalse) {
    tree t;
    const std::string names[] = {"nothing", "a/nothing", "a/b/file.txt/below", "nothing/c"};
    for (const std::string& name : names) {
        EXPECT_THROW(filepath(t.root, name), files::error::file_path) << name;
        EXPECT_FALSE(t.root.has_item(name)) << name;
        EXPECT_FALSE(t.root.has_child(name)) << name;
        EXPECT_FALSE(t.root.has_file(name)) << name;
        EXPECT_FALSE(t.root.has_sub_folder(name)) << name;
    }
    EXPECT_THROW(filepath(t.tmp / "nothing"), files::error::file_path);
    EXPECT_THROW(filepath{std::string()}, files::error::file_not_found);
    EXPECT_THROW(filepath(filepath(), "a"), files::error::folder_not_found);

    EXPECT_TRUE(t.root.has_file("a/b/file.txt"));
    EXPECT_FALSE(t.root.has_sub_folder("a/b/file.txt"));
    EXPECT_TRUE(t.root.has_sub_folder("a/b"));
    EXPECT_FALSE(t.root.has_file("a/b"));
    EXPECT_TRUE(t.root.has_item("a/b"));

    // A path keeps the facts it learnt; exists() asks again.
    const filepath file(t.root, "a/b/file.txt");
    unlink(file.get_path().c_str());
    EXPECT_TRUE(file.is_valid());
    EXPECT_FALSE(file.exists());
}

TEST(Filepath, DotElementsAndNulAreRefused) {
    tree t;
    const std::string names[] = {"..", ".", "a/..", "a/../a", "./a", "a/./b", "a/b/../../..", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        try {
            filepath p(t.root, name);
            ADD_FAILURE() << "accepted \"" << name << "\" as " << p.get_path();
        } catch (const files::error::file_path& e) {
            EXPECT_NE(std::string(e.what()).find("not allowed"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(t.root.has_item(name)) << name;
        EXPECT_FALSE(t.root.has_child(name)) << name;
    }
    EXPECT_THROW(filepath(t.tmp.path() + "/a/../a"), files::error::file_path);
    EXPECT_THROW(filepath(t.tmp.path() + "/./a"), files::error::file_path);
    EXPECT_THROW(filepath(t.root, strings::tokenizer("a/../..", "/")), files::error::file_path);
    // A walk from tokens meets the NUL only element by element: "..\0x" must not name the parent.
    EXPECT_THROW(filepath(t.root, strings::tokenizer(std::string("a/..\0x", 7), "/")), files::error::file_path);
}

TEST(Filepath, LinksResolveOnlyWhereAsked) {
    tree t;
    const filepath target(t.root, "target");
    const filepath inner(t.root, "target/inner.txt");

    // Inside a link to a folder: the path goes through the link's target.
    EXPECT_TRUE(filepath(t.root, "link_dir/inner.txt") == inner);
    EXPECT_TRUE(filepath(t.root, strings::tokenizer("link_dir/inner.txt", "/")) == inner);

    // As the last element: the link itself, also with a trailing separator.
    struct row {
        std::string name;
        bool dangling;
    };
    const row links[] = {{"link_dir", false}, {"link_dir/", false}, {"link_file", false}, {"dangling", true}};
    for (const row& r : links) {
        const filepath link(t.root, r.name);
        EXPECT_TRUE(link.is_alias()) << r.name;
        EXPECT_FALSE(link.is_folder()) << r.name;
        EXPECT_TRUE(link.exists()) << r.name;
        EXPECT_EQ(link.get_path(), t.tmp / (r.name.back() == '/' ? r.name.substr(0, r.name.size() - 1) : r.name));
        EXPECT_EQ(t.root.has_child(r.name), !r.dangling) << r.name;
        EXPECT_TRUE(t.root.has_item(r.name)) << r.name;
        if (r.dangling) {
            EXPECT_THROW(files::resolve_file_path(link), files::error::cannot_resolve_file);
        }
    }
    EXPECT_TRUE(files::resolve_file_path(filepath(t.root, "link_dir")) == target);
    EXPECT_TRUE(files::resolve_file_path(filepath(t.root, "link_file")) == inner);
    EXPECT_FALSE(t.root.has_sub_folder("link_dir")) << "the last element is not resolved";
    EXPECT_TRUE(t.root.has_file("link_dir")) << "a link is no folder";

    // The has_* tests resolve the folder they look into.
    const filepath link_dir(t.root, "link_dir");
    EXPECT_TRUE(link_dir.has_file("inner.txt"));
    EXPECT_TRUE(link_dir.has_item("inner.txt"));
    EXPECT_FALSE(link_dir.has_sub_folder("inner.txt"));

    // Neither parent nor a plain item resolves anything.
    EXPECT_TRUE(link_dir.parent() == t.root);
    EXPECT_FALSE(t.root.is_alias());
    EXPECT_THROW(files::resolve_file_path(target), files::error::cannot_resolve_file);
    EXPECT_THROW(files::resolve_file_path(filepath()), files::error::cannot_resolve_file);
}

TEST(Filepath, HiddenFlagFollowsTheLeadingDot) {
    tree t;
    const filepath hidden(t.root, ".profile");
    const filepath visible(t.root, "profile");
    EXPECT_TRUE(hidden.is_hidden());
    EXPECT_EQ(hidden.get_flags(), filepath::flag_valid | filepath::flag_hidden);
    EXPECT_FALSE(visible.is_hidden());
    EXPECT_EQ(visible.get_flags(), filepath::flag_valid);
    EXPECT_EQ(filepath(t.root, "a").get_flags(), filepath::flag_valid | filepath::flag_folder);

    filepath a = hidden, b = visible;
    a.swap(b);
    EXPECT_TRUE(a == visible);
    EXPECT_TRUE(b.is_hidden());
}

TEST(Filepath, RelativePathsLeadDownFromTheFolder) {
    tree t;
    const filepath file(t.root, "a/b/file.txt");
    struct row {
        filepath folder, item;
        std::string expected;
    };
    const row rows[] = {
        {t.root, file, "a/b/file.txt"},
        {filepath(t.root, "a"), file, "b/file.txt"},
        {t.root, t.root, ""},
        {filepath(t.root, "target"), file, ""},
        {file, t.root, ""},
        {filepath(), file, ""},
        {filepath("/"), filepath(t.root, "a"), t.tmp.path().substr(1) + "/a"},
    };
    for (const row& r : rows)
        EXPECT_EQ(files::get_relative_path(r.folder, r.item), r.expected)
            << r.folder.get_path() << " -> " << r.item.get_path();
}

TEST(Filepath, LastModifiedIsTheItemsLocalDate) {
    tree t;
    const filepath file(t.root, "a/b/file.txt");
    // 29 February 2024 12:34:56 UTC.
    const timespec times[2] = {{1709210096, 0}, {1709210096, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.get_path().c_str(), times, 0), 0);
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    const tools::date_time got = file.last_modified();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(got.compare(tools::date_time(29, 2, 2024, 12, 34, 56, 0), tools::precision_millisecond), 0);
    EXPECT_THROW(filepath().last_modified(), err::runtime_error);
}

TEST(FileName, SplitsBaseNameAndExtension) {
    struct row {
        std::string text, name, base, extension;
    };
    const row rows[] = {
        {"/a/b/readme", "readme", "readme", ""}, {"x.tar.gz", "x.tar.gz", "x.tar", "gz"},
        {"name.", "name.", "name", ""},          {"C:\\songs\\song.WAV", "song.WAV", "song", "WAV"},
        {".profile", ".profile", "", "profile"}, {"", "", "", ""},
    };
    for (const row& r : rows) {
        const files::file_name n(r.text);
        EXPECT_EQ(n.get_file_name(), r.name) << r.text;
        EXPECT_EQ(n.get_base_name(), r.base) << r.text;
        EXPECT_EQ(n.get_extension(), r.extension) << r.text;
    }
}

TEST(FileName, EnsureExtensionIgnoresCaseButNotLength) {
    struct row {
        std::string name, extension, result;
    };
    const row rows[] = {
        {"song.wav", "ogg", "song.wav.ogg"}, {"song.WAV", "wav", "song.WAV"}, {"song", "wav", "song.wav"},
        {"song.wa", "wav", "song.wa.wav"},   {"song.", "", "song."},
    };
    for (const row& r : rows) {
        files::file_name n(r.name);
        n.ensure_extension(r.extension);
        EXPECT_EQ(n.get_file_name(), r.result) << r.name << " + " << r.extension;
    }
    std::string text = "a.b.c";
    strings::remove_extension(text);
    EXPECT_EQ(text, "a.b");
    text = "abc";
    strings::remove_extension(text);
    EXPECT_EQ(text, "abc");
}

std::vector<std::string> g_logged;
void capture(const std::string& message, int, int) { g_logged.push_back(message); }

TEST(FileError, TextsCarryPathAndNameLines) {
    g_logged.clear();
    err::set_log_hook(&capture);
    const files::error::file plain("plain", "", "");
    const files::error::file with_both("cannot open", "/p/q", "q");
    const files::error::file_path path_error("missing", "/p/q", "q", 0);
    const files::error::file_path with_id("missing", "/p", "", -3);
    const files::error::cannot_open_file open_error("cannot open the file! it does not exist?", "/p");
    const files::error::cannot_open_file with_reason("cannot open the file! it does not exist?", "/p", ENOSPC);
    err::set_log_hook(nullptr);

    EXPECT_STREQ(plain.what(), "plain");
    EXPECT_STREQ(with_both.what(), "cannot open\nfull path: \"/p/q\"\nfile/folder name: \"q\"");
    EXPECT_STREQ(path_error.what(), "missing\nfull path: \"/p/q\"\nfile/folder name: \"q\"\nfull path: \"/p/q\"\n"
                                    "file/folder name: \"q\"");
    EXPECT_STREQ(with_id.what(), "missing\nfull path: \"/p\"\nerror id: -3\nfull path: \"/p\"");
    EXPECT_STREQ(open_error.what(), "cannot open the file! it does not exist?\nfull path: \"/p\"");
    EXPECT_STREQ(with_reason.what(), "cannot open the file! it does not exist?\nfull path: \"/p\"\n"
                                     "reason: the disk is full: No space left on device (error id 28)");
    EXPECT_EQ(path_error.get_full_path(), "/p/q");
    EXPECT_EQ(path_error.get_name(), "q");
    EXPECT_EQ(with_id.get_error_id(), -3);
    // Each logs its final text once when it is made.
    ASSERT_EQ(g_logged.size(), 6u);
    EXPECT_EQ(g_logged[2], path_error.what());
}

} // namespace
