// The text/uri-list form of drops and the clipboard: file URIs to POSIX paths and back.
#include "gui/uri_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::gui;

TEST(UriList, FileUrisBecomePathsAndEverythingElseIsLeftOut) {
    struct row {
        const char* uri;
        bool taken;
        const char* path;
    };
    const row rows[] = {
        {"file:///tmp/a.wav", true, "/tmp/a.wav"},
        {"file:/tmp/a.wav", true, "/tmp/a.wav"},
        {"file://localhost/tmp/a.wav", true, "/tmp/a.wav"},
        {"FILE://LocalHost/tmp/a.wav", true, "/tmp/a.wav"},
        {"file:///tmp/take%20one%2Fb.wav", true, "/tmp/take one/b.wav"},
        {"file:///tmp/%C3%BC.wav", true, "/tmp/\xc3\xbc.wav"},
        {"file:///tmp/a.wav?x=1#f", true, "/tmp/a.wav"},
        {"file://otherhost/tmp/a.wav", false, ""},  // not a path on this machine
        {"file://localhostx/tmp/a.wav", false, ""},
        {"http://example.com/a.wav", false, ""},
        {"file:relative.wav", false, ""},
        {"file://", false, ""},
        // Bad escapes refuse the URI: cut short, not hexadecimal, or a NUL.
        {"file:///tmp/a%2", false, ""},
        {"file:///tmp/a%", false, ""},
        {"file:///tmp/a%zz.wav", false, ""},
        {"file:///tmp/a%00.wav", false, ""},
    };
    for (const row& r : rows) {
        std::string path = "untouched";
        EXPECT_EQ(path_from_file_uri(r.uri, path), r.taken) << r.uri;
        if (r.taken) {
            EXPECT_EQ(path, r.path) << r.uri;
        }
    }
}

TEST(UriList, ARawNulInsideAPathRefusesTheUri) {
    using namespace std::string_view_literals;
    std::string path;
    EXPECT_FALSE(path_from_file_uri("file:///tmp/ta\0e.wav"sv, path));
    EXPECT_TRUE(paths_from_uri_list("file:///tmp/ta\0e.wav\r\nfile:///tmp/b.wav\r\n"sv) ==
                std::vector<std::string>{"/tmp/b.wav"});
}

TEST(UriList, ListsSkipCommentsAndTakeBothLineEnds) {
    const std::string list = "# dropped\r\nfile:///a%20b.wav\r\nhttp://x/y\r\n\r\nfile:///c.wav\nfile:///bad%g\nfile:///d.wav";
    EXPECT_EQ(paths_from_uri_list(list), (std::vector<std::string>{"/a b.wav", "/c.wav", "/d.wav"}));
    // Some senders end the list with a NUL.
    EXPECT_EQ(paths_from_uri_list(std::string("file:///e.wav\r\n\0", 16)), (std::vector<std::string>{"/e.wav"}));
    EXPECT_TRUE(paths_from_uri_list("").empty());
    // Past the bound the whole list is refused.
    EXPECT_TRUE(paths_from_uri_list(std::string(max_uri_list_bytes + 1, '#')).empty());
}

TEST(UriList, PathsAreWrittenEscapedAndReadBackUnchanged) {
    const std::vector<std::string> paths{"/tmp/take one.wav", "/tmp/100%?#\r\n.wav", "/x/\xc3\xbc"};
    const std::string list = uri_list_from_paths(paths);
    EXPECT_EQ(list, "file:///tmp/take%20one.wav\r\nfile:///tmp/100%25%3F%23%0D%0A.wav\r\nfile:///x/%C3%BC\r\n");
    EXPECT_EQ(paths_from_uri_list(list), paths);
}

} // namespace
