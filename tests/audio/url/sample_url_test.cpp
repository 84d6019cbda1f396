#include "audio/url/sample_url.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/files/fake_library_list.h"
#include "base/files/file_access.h"
#include "base/files/filepath.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"

namespace {

using quendel::filez::sample_url;
using testing_support::error_text;

struct parse_case {
    const char* text;
    int32_t kind;
    const char* folder;
    const char* file_name;
    const char* composed;
};

TEST(SampleUrl, ParsesEveryRootAndComposesItsPrefix) {
    const parse_case cases[] = {
        // Every accepted first element, in any letter case.
        {"com.files.audio/Strings/Violin/A3.wav", 2, "Strings/Violin", "A3.wav", "com.files.audio/Strings/Violin/A3.wav"},
        {"sample:/Strings/A3.wav", 2, "Strings", "A3.wav", "com.files.audio/Strings/A3.wav"},
        {"sample://Strings/A3.wav", 2, "Strings", "A3.wav", "com.files.audio/Strings/A3.wav"},
        {"package:/Piano/Soft/C4.ogg", 1, "Piano/Soft", "C4.ogg", "com.package.root/Piano/Soft/C4.ogg"},
        {"com.package.root/Piano/C4.ogg", 1, "Piano", "C4.ogg", "com.package.root/Piano/C4.ogg"},
        {"file:/tmp/x.wav", 3, "tmp", "x.wav", "com.files.root/tmp/x.wav"},
        {"com.files.root/tmp/x.wav", 3, "tmp", "x.wav", "com.files.root/tmp/x.wav"},
        {"com.files.home/a.wav", 4, "", "a.wav", "com.files.home/a.wav"},
        {"COM.FILES.BASE/x/y.wav", 5, "x", "y.wav", "com.files.base/x/y.wav"},
        {"com.files.qlink1/d/e.wav", 6, "d", "e.wav", "com.files.qlink1/d/e.wav"},
        {"Com.Files.QLink2/e.wav", 7, "", "e.wav", "com.files.qlink2/e.wav"},
        {"com.files.qlink3/e.wav", 8, "", "e.wav", "com.files.qlink3/e.wav"},
        {"com.files.addon/Lib/e.wav", 9, "Lib", "e.wav", "com.files.addon/Lib/e.wav"},
        {"PACKAGE:/p.wav", 1, "", "p.wav", "com.package.root/p.wav"},
        // Absolute paths and texts without any slash.
        {"/Users/a/b.wav", 0, "Users/a", "b.wav", "/Users/a/b.wav"},
        {"//Users/b.wav", 0, "Users", "b.wav", "/Users/b.wav"},
        {"b.wav", 0, "", "b.wav", "/b.wav"},
        {"com.files.audio", 0, "", "com.files.audio", "/com.files.audio"},
        // An unknown first element stays in the folder; an element of different length never matches.
        {"Foo/bar/c.wav", 10, "Foo/bar", "c.wav", "Foo/bar/c.wav"},
        {"GUID-1234/Strings/C3.wav", 10, "GUID-1234/Strings", "C3.wav", "GUID-1234/Strings/C3.wav"},
        {"com.files.audiox/c.wav", 10, "com.files.audiox", "c.wav", "com.files.audiox/c.wav"},
        {"sample/c.wav", 10, "sample", "c.wav", "sample/c.wav"},
        // Backslashes separate the file name too.
        {"com.files.audio/dir\\c.wav", 2, "dir", "c.wav", "com.files.audio/dir/c.wav"},
        {"com.files.audio/c.wav", 2, "", "c.wav", "com.files.audio/c.wav"},
    };
    for (const parse_case& c : cases) {
        const sample_url url(c.text);
        EXPECT_EQ(url.get_kind(), c.kind) << c.text;
        EXPECT_EQ(url.get_folder(), c.folder) << c.text;
        EXPECT_EQ(url.get_file_name(), c.file_name) << c.text;
        EXPECT_EQ(url.to_string(), c.composed) << c.text;
        // The composed text is the canonical form: it parses to the same sample.
        EXPECT_EQ(sample_url(url.to_string()), url) << c.text;
    }
}

TEST(SampleUrl, TextsThatNameNoFileAreRefused) {
    for (const char* text : {"com.files.audio/", "com.files.audio///", "com.files.audio/dir/", "sample:/", "/", "",
                             "//", "Foo/bar/", "com.files.audio/dir\\"})
        EXPECT_EQ(error_text([&] { sample_url{std::string(text)}; }),
                  std::string("sample url cannot be interpreted: ") + text)
            << text;
}

TEST(SampleUrl, KindAndPathSplitAtTheLastSeparator) {
    const struct {
        const char* path;
        const char* folder;
        const char* file_name;
    } cases[] = {
        {"/Drums/Kick.wav", "Drums", "Kick.wav"},
        {"Drums/Snare/Hit.wav", "Drums/Snare", "Hit.wav"},
        {"Drums\\Kick.wav", "Drums", "Kick.wav"},
        {"/Kick.wav", "", "Kick.wav"},
        {"Kick.wav", "", "Kick.wav"},
        {"//Kick.wav", "", "Kick.wav"}, // only one leading slash is dropped
    };
    for (const auto& c : cases) {
        const sample_url url(sample_url::kind_package, c.path);
        EXPECT_EQ(url.get_kind(), sample_url::kind_package) << c.path;
        EXPECT_EQ(url.get_folder(), c.folder) << c.path;
        EXPECT_EQ(url.get_file_name(), c.file_name) << c.path;
    }
}

TEST(SampleUrl, EmptyAndGivenUrlsCompose) {
    const sample_url empty;
    EXPECT_EQ(empty.get_kind(), -1);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.to_string(), "");
    EXPECT_EQ(sample_url(-1, "a", "b.wav").to_string(), "a/b.wav");
    EXPECT_EQ(sample_url(42, "a", "b.wav").to_string(), "a/b.wav");
    EXPECT_EQ(sample_url(2, "a", "").to_string(), "com.files.audio/a");
    EXPECT_EQ(sample_url(2, "", "b.wav").to_string(), "com.files.audio/b.wav");

    // Same sample only when kind and both texts are equal byte for byte.
    EXPECT_EQ(sample_url(2, "a", "b.wav"), sample_url("sample:/a/b.wav"));
    EXPECT_FALSE(sample_url(2, "a", "b.wav") == sample_url(1, "a", "b.wav"));
    EXPECT_FALSE(sample_url(2, "a", "b.wav") == sample_url(2, "A", "b.wav"));
}

// Real files below each virtual folder become URLs of that root.
class SampleUrlFromFile : public ::testing::Test {
protected:
    SampleUrlFromFile() {
        tmp.folder("home");
        tmp.folder("base");
        tmp.folder("libhome");
        for (const char* link : {"q1", "q2", "q3", "libraries/strings", "libraries/drums"}) tmp.folder(link);
        libraries.add("Strings", "GUID-1234", tmp / "libraries/strings");
        libraries.add("Drums", "", tmp / "libraries/drums");
        access = std::make_unique<files::file_access>(path("base"), path("home"), path("libhome"), path("q1"),
                                                      path("q2"), path("q3"), &libraries);
    }

    files::filepath path(const std::string& relative) const { return files::filepath(tmp / relative); }
    sample_url url_of(const std::string& relative) {
        tmp.file(relative, "x");
        return sample_url(path(relative), *access);
    }

    testing_support::temp_folder tmp;
    testing_support::fake_library_list libraries{};
    std::unique_ptr<files::file_access> access;
};

TEST_F(SampleUrlFromFile, EachVirtualFolderGivesItsKind) {
    const parse_case cases[] = {
        {"home/audio files/Strings/A3.wav", 2, "Strings", "A3.wav", "com.files.audio/Strings/A3.wav"},
        {"home/audio files/A3.wav", 2, "", "A3.wav", "com.files.audio/A3.wav"},
        {"home/projects/a.wav", 4, "projects", "a.wav", "com.files.home/projects/a.wav"},
        {"base/presets/b.wav", 5, "presets", "b.wav", "com.files.base/presets/b.wav"},
        {"q1/c.wav", 6, "", "c.wav", "com.files.qlink1/c.wav"},
        {"q2/d/c.wav", 7, "d", "c.wav", "com.files.qlink2/d/c.wav"},
        {"q3/c.wav", 8, "", "c.wav", "com.files.qlink3/c.wav"},
        {"libraries/drums/Kick.wav", 9, "Drums", "Kick.wav", "com.files.addon/Drums/Kick.wav"},
        {"libraries/strings/v/C3.wav", 10, "GUID-1234/v", "C3.wav", "GUID-1234/v/C3.wav"},
        {"libhome/e.wav", 10, "com.files.Libraries.home", "e.wav", "com.files.Libraries.home/e.wav"},
    };
    for (const parse_case& c : cases) {
        const sample_url url = url_of(c.text);
        EXPECT_EQ(url.get_kind(), c.kind) << c.text;
        EXPECT_EQ(url.get_folder(), c.folder) << c.text;
        EXPECT_EQ(url.get_file_name(), c.file_name) << c.text;
        EXPECT_EQ(url.to_string(), c.composed) << c.text;
        // And file access finds the file again under the composed text.
        EXPECT_EQ(access->get_file_reference_for_url(url.to_string()), path(c.text)) << c.text;
    }
}

TEST_F(SampleUrlFromFile, FilesUnderNoRootAreFileSystemUrlsAndNoFileIsEmpty) {
    const sample_url outside = url_of("elsewhere/x.wav");
    EXPECT_EQ(outside.get_kind(), sample_url::kind_root);
    EXPECT_EQ(outside.to_string(), "com.files.root" + tmp.path() + "/elsewhere/x.wav");

    const sample_url none(files::filepath(), *access);
    EXPECT_EQ(none.get_kind(), -1);
    EXPECT_EQ(none.get_folder(), "");
    EXPECT_EQ(none.get_file_name(), "");
}

} // namespace
