#include "base/files/file_access.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files/fake_library_list.h"
#include "base/files/file_error.h"
#include "base/sync/log_capture.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"
#include "base/test_without_dac_override.h"
#include "ui/scripted_back_end.h"

namespace {

using testing_support::error_text;
using testing_support::temp_folder;

class FileAccess : public ::testing::Test {
protected:
    FileAccess() {
        tmp.folder("home/projects");
        tmp.folder("base/presets");
        tmp.folder("libhome/shared");
        tmp.folder("links");
        tmp.file("libraries/strings/violin/C3.wav", "c3");
        tmp.file("libraries/drums/Kick.wav", "kick");
        tmp.folder("libraries/old");
        tmp.file("outside/loose.wav", "loose");
        libraries.add("Strings", "GUID-1234", tmp / "libraries/strings");
        libraries.add("Drums", "", tmp / "libraries/drums");
        libraries.add("Old", "GUID-dead", tmp / "libraries/old", false);
        access =
            std::make_unique<files::file_access>(path("base"), path("home"), path("libhome"), path("links"),
                                                 files::filepath(), files::filepath(), &libraries);
    }

    files::filepath path(const std::string& relative) const { return files::filepath(tmp / relative); }
    // The resolved path below the test folder, "(empty)" for the empty path.
    std::string resolved(const std::string& url) const {
        const files::filepath found = access->get_file_reference_for_url(url);
        if (!found.is_valid()) return "(empty)";
        const std::string text = found.get_path();
        return text.compare(0, tmp.path().size(), tmp.path()) == 0 ? text.substr(tmp.path().size() + 1)
                                                                   : text;
    }

    temp_folder tmp;
    testing_support::fake_library_list libraries;
    std::unique_ptr<files::file_access> access;
};

TEST_F(FileAccess, TheConstructorMakesTheAudioFolderInHome) {
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "home/audio files"));

    temp_folder other;
    other.file("home/audio files", "a file in the way");
    EXPECT_THROW((files::file_access{files::filepath(), files::filepath(other / "home"), files::filepath(),
                                     files::filepath(), files::filepath(), files::filepath(), nullptr}),
                 files::error::folder_not_found);

    // Without a home there is no audio root, and no library list means no libraries.
    const files::file_access bare(files::filepath(), files::filepath(), files::filepath(), files::filepath(),
                                  files::filepath(), files::filepath(), nullptr);
    EXPECT_FALSE(bare.url_exists("com.files.audio"));
    EXPECT_FALSE(bare.get_file_reference_for_url("GUID-1234").is_valid());
}

TEST_F(FileAccess, RootsResolveRegardlessOfCaseAndSeparators) {
    const std::string outside = tmp / "outside/loose.wav";
    const struct {
        std::string url;
        std::string expected;
    } cases[] = {
        {"com.files.home", "home"},
        {"com.files.home/", "home"},
        {"/com.files.home", "home"},
        {"//com.files.home//projects//", "home/projects"},
        {"COM.FILES.HOME/projects", "home/projects"},
        {"com.files.homes/projects", "(empty)"}, // no root: looked up as a guid
        {"com.files.base/presets", "base/presets"},
        {"com.files.libraries.home/shared", "libhome/shared"},
        {"com.files.audio", "home/audio files"},
        {"com.files.qlink1", "links"},
        {"com.files.qlink2/anything", "(empty)"}, // not set
        {"com.files.addon/Drums/Kick.wav", "libraries/drums/Kick.wav"},
        {"com.files.addon/drums/Kick.wav", "libraries/drums/Kick.wav"},
        {"com.files.addon/Nobody/Kick.wav", "(empty)"},
        {"com.files.addon", "(empty)"},
        {"GUID-1234/violin/C3.wav", "libraries/strings/violin/C3.wav"},
        {"guid-1234/violin/C3.wav", "libraries/strings/violin/C3.wav"},
        {"GUID-dead", "libraries/old"}, // a library that is not valid is still found by guid
        {"com.files.main/violin/C3.wav", "(empty)"},
        {"", "(empty)"},
        {"///", "(empty)"},
        {"com.files.root" + outside, "outside/loose.wav"},
        {"com.files.ROOT/" + outside, "outside/loose.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolved(c.url), c.expected) << c.url;
}

TEST_F(FileAccess, AMissingElementThrowsWithTheUrl) {
    const std::string text =
        error_text([&] { access->get_file_reference_for_url("com.files.home/missing/x.wav"); });
    EXPECT_EQ(text.rfind("file_access::get_file_reference_for_url() failed!\nrequested url: "
                         "com.files.home/missing/x.wav\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(
        error_text([&] {
            access->get_file_for_url("com.files.home/missing/x.wav");
        }).rfind("file_access::get_file_for_url() failed!\nrequested url: com.files.home/missing/x.wav\n", 0),
        0u);
    EXPECT_THROW(access->get_file_reference_for_url("com.files.home/missing"),
                 files::error::file_access_error);
    EXPECT_FALSE(access->url_exists("com.files.home/missing/x.wav"));
}

TEST_F(FileAccess, UnsetQuickLinksAndUnknownRootsGiveNothingWithoutAnError) {
    for (const std::string url : {"com.files.qlink2/x.wav", "com.files.qlink3", "no.such.guid/x.wav"}) {
        EXPECT_FALSE(access->get_file_reference_for_url(url).is_valid()) << url;
        EXPECT_EQ(access->get_file_for_url(url), nullptr) << url;
        EXPECT_EQ(access->read_url_data(url), nullptr) << url;
        EXPECT_FALSE(access->url_exists(url)) << url;
        EXPECT_FALSE(access->get_folder_for_url(url).is_valid()) << url;
    }
}

TEST_F(FileAccess, FilesAndTheirBytes) {
    tmp.file("home/projects/song.qwip", "song bytes");
    tmp.file("home/projects/empty.qwip", "");
    const auto file = access->get_file_for_url("com.files.home/projects/song.qwip");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 10u);
    const memory::data_ptr bytes = access->read_url_data("com.files.home/projects/song.qwip");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->get_data()), bytes->get_size()), "song bytes");
    EXPECT_EQ(access->read_url_data("com.files.home/projects/empty.qwip"), nullptr);
}

TEST_F(FileAccess, EscapeAttemptsAreRefusedAndCreateNothing) {
    const std::string root_made = tmp / "made";
    const std::string escapes[] = {
        "com.files.home/../outside/loose.wav",
        "com.files.home/projects/../../outside/loose.wav",
        "com.files.home/..\\outside/loose.wav",
        "com.files.home/./projects",
        "GUID-1234/../../outside/loose.wav",
        "com.files.addon/Drums/../../outside/loose.wav",
        "com.files.root" + tmp.path() + "/home/../outside/loose.wav",
        std::string("com.files.home/..\0/outside/loose.wav", 36),
    };
    for (const std::string& url : escapes) {
        EXPECT_THROW(access->get_file_reference_for_url(url), files::error::file_access_error) << url;
        EXPECT_THROW(access->get_file_for_url(url), files::error::file_access_error) << url;
        EXPECT_FALSE(access->url_exists(url)) << url;
        EXPECT_FALSE(access->find_file_in_folder_urls(url, url, "loose.wav").is_valid()) << url;
    }
    const std::string creations[] = {
        "com.files.home/../escaped/deeper",
        "com.files.home/projects/../../escaped",
        "com.files.home/..\\escaped",
        "com.files.root" + tmp.path() + "/home/../escaped",
        "com.files.root/volumes/../" + tmp.path() + "/escaped",
        std::string("com.files.home/..\0/escaped", 26),
    };
    for (const std::string& url : creations)
        EXPECT_FALSE(access->get_folder_for_url(url).is_valid()) << url;
    EXPECT_FALSE(std::filesystem::exists(tmp / "escaped"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "home/escaped"));
    EXPECT_FALSE(std::filesystem::exists("/escaped"));
}

TEST_F(FileAccess, FoldersAreMadeOnDemand) {
    const files::filepath made = access->get_folder_for_url("com.files.home/new one/new two");
    ASSERT_TRUE(made.is_valid());
    EXPECT_EQ(made.get_path(), tmp / "home/new one/new two");
    EXPECT_EQ(access->get_folder_for_url("GUID-1234/violin").get_path(), tmp / "libraries/strings/violin");
    EXPECT_EQ(access->get_folder_for_url("com.files.root" + tmp.path() + "/rooted/here").get_path(),
              tmp / "rooted/here");
    EXPECT_EQ(access->get_folder_for_url("com.files.home").get_path(), tmp / "home");

    // A volume is never made: its absence reaches the caller and nothing appears below it.
    EXPECT_THROW(access->get_folder_for_url("com.files.root/volumes/NotMountedOberlune/sub"),
                 files::error::file_path);
    EXPECT_FALSE(std::filesystem::exists("/volumes/NotMountedOberlune"));
}

TEST_F(FileAccess, UrlExists) {
    EXPECT_TRUE(access->url_exists("com.files.main/nothing/at/all"));
    EXPECT_TRUE(access->url_exists("COM.FILES.MAIN"));
    EXPECT_TRUE(access->url_exists("com.files.home/projects"));
    EXPECT_TRUE(access->url_exists("com.files.addon/Drums/Kick.wav"));
    EXPECT_TRUE(access->url_exists("GUID-1234/violin/C3.wav"));
    EXPECT_TRUE(access->url_exists("com.files.root" + tmp.path() + "/outside/loose.wav"));
    EXPECT_FALSE(access->url_exists("com.files.root" + tmp.path() + "/outside/gone.wav"));
    EXPECT_FALSE(access->url_exists(""));
    EXPECT_FALSE(access->url_exists("GUID-1234/violin/D3.wav"));
}

TEST_F(FileAccess, UrlRootsAndKnownRoots) {
    const struct {
        std::string url;
        std::string root;
    } cases[] = {
        {"com.files.addon/Drums/Kick.wav", "com.files.addon/Drums"},
        {"com.files.addon", ""},
        {"com.files.root/usr/share", "com.files.root/usr"},
        {"com.files.home/projects/a.qwip", "com.files.home"},
        {"/COM.FILES.HOME/", "COM.FILES.HOME"},
        {"GUID-1234/violin/C3.wav", "GUID-1234"},
        {"GUID-dead/x", ""}, // not a valid library
        {"nobody/x", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(access->get_url_root(c.url), c.root) << c.url;

    for (const char* root :
         {"com.files.home", "com.files.base", "com.files.libraries.home", "com.files.audio", "com.files.root",
          "com.files.qlink1", "com.files.qlink2", "com.files.qlink3", "com.files.LIBRARY", "com.files.main",
          "com.files.addon", "guid-1234"})
        EXPECT_TRUE(access->is_known_root(root)) << root;
    for (const char* text : {"", "com.files.homes", "GUID-dead", "com.files"})
        EXPECT_FALSE(access->is_known_root(text)) << text;

    EXPECT_TRUE(files::file_access::is_main_url("/com.files.Main/x"));
    EXPECT_FALSE(files::file_access::is_main_url("com.files.home"));
    EXPECT_TRUE(files::file_access::is_root_url("com.files.root/tmp"));
    EXPECT_FALSE(files::file_access::is_root_url(""));
}

TEST_F(FileAccess, PathsBecomeUrls) {
    tmp.file("home/audio files/drums/snare.wav", "s");
    tmp.file("home/projects/song.qwip", "p");
    tmp.file("links/linked.wav", "l");
    tmp.file("samples elsewhere/hat.wav", "h");
    symlink((tmp / "samples elsewhere").c_str(), (tmp / "home/audio files/drums/more").c_str());
    const struct {
        std::string relative;
        std::string url;
    } cases[] = {
        {"home/audio files/drums/snare.wav", "com.files.audio/drums/snare.wav"},
        {"home/audio files", "com.files.audio"},
        {"home/projects/song.qwip", "com.files.home/projects/song.qwip"},
        {"home", "com.files.home"},
        {"base/presets", "com.files.base/presets"},
        {"libhome/shared", "com.files.Libraries.home/shared"},
        {"links/linked.wav", "com.files.qlink1/linked.wav"},
        {"libraries/strings/violin/C3.wav", "GUID-1234/violin/C3.wav"},
        {"libraries/drums/Kick.wav", "com.files.addon/Drums/Kick.wav"},
        {"libraries/old", "com.files.root" + tmp.path() + "/libraries/old"}, // not a valid library
        {"samples elsewhere/hat.wav", "com.files.audio/drums/more/hat.wav"}, // through the alias
        {"outside/loose.wav", "com.files.root" + tmp.path() + "/outside/loose.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(access->get_url_for_file(path(c.relative)), c.url) << c.relative;
    EXPECT_EQ(access->get_url_for_file(files::filepath()), "");

    // And back again.
    for (const auto& c : cases)
        EXPECT_EQ(access->get_file_reference_for_url(c.url), path(c.relative)) << c.url;
}

TEST_F(FileAccess, AQuickLinkInsideHomeWinsOverHome) {
    tmp.file("home/favourites/pad.wav", "p");
    const files::file_access nested(path("base"), path("home"), files::filepath(), path("home/favourites"),
                                    files::filepath(), files::filepath(), &libraries);
    EXPECT_EQ(nested.get_url_for_file(path("home/favourites/pad.wav")), "com.files.qlink1/pad.wav");
}

TEST_F(FileAccess, AnAliasBackToTheAudioFolderEndsTheScan) {
    symlink((tmp / "home/audio files").c_str(), (tmp / "home/audio files/loop").c_str());
    EXPECT_EQ(access->get_url_for_file(path("outside/loose.wav")),
              "com.files.root" + tmp.path() + "/outside/loose.wav");
    // Below the root a URL may still pass the alias any number of times.
    EXPECT_EQ(access->get_file_reference_for_url("com.files.audio/loop/loop/loop/loop/loop/loop"),
              path("home/audio files/loop"));
}

TEST_F(FileAccess, TheAliasListIsBuiltOnceWhileManyThreadsAsk) {
    tmp.file("elsewhere/tom.wav", "t");
    symlink((tmp / "elsewhere").c_str(), (tmp / "home/audio files/linked").c_str());
    std::vector<std::string> urls(4);
    std::vector<std::thread> threads;
    const files::filepath tom = path("elsewhere/tom.wav");
    for (std::size_t i = 0; i < urls.size(); ++i)
        threads.emplace_back([&, i] { urls[i] = access->get_url_for_file(tom); });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& url : urls)
        EXPECT_EQ(url, "com.files.audio/linked/tom.wav");
}

TEST_F(FileAccess, AScanErrorIsLoggedNotAskedAbout) {
    const std::string locked = tmp.folder("home/audio files/locked");
    chmod(locked.c_str(), 0);
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end installed(ui);
    test_support::log_capture log;
    std::string url;
    {
        testing_support::scoped_without_dac_override unprivileged;
        DIR* probe = opendir(locked.c_str());
        if (probe) {
            closedir(probe);
            chmod(locked.c_str(), 0755);
            GTEST_SKIP() << "this process reads folders whatever their modes";
        }
        url = access->get_url_for_file(path("outside/loose.wav"));
    }
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(url, "com.files.root" + tmp.path() + "/outside/loose.wav");
    EXPECT_TRUE(ui.alerts_asked().empty());
    EXPECT_FALSE(log.at_level(4).empty());
}

// The stepping tree: a.qwis B.qwis c.wav d.qwis m/{x.qwis y.qwis} z.qwis, plus hidden items.
class FileAccessSteps : public FileAccess {
protected:
    FileAccessSteps() {
        for (const char* name : {"a.qwis", "B.qwis", "c.wav", "d.qwis", "m/x.qwis", "m/y.QWIS", "z.qwis",
                                 ".hidden.qwis", ".folder/h.qwis"})
            tmp.file(std::string("home/steps/") + name, name);
    }
    std::string next(const std::string& current, const std::string& extensions = "qwis") const {
        return access->get_next_url("com.files.home/steps", current, extensions);
    }
    std::string previous(const std::string& current, const std::string& extensions = "qwis") const {
        return access->get_previous_url("com.files.home/steps", current, extensions);
    }

    const std::string root = "com.files.home/steps/";
};

TEST_F(FileAccessSteps, AFullWalkVisitsEveryMatchOnceInNameOrder) {
    const std::vector<std::string> order = {"a.qwis", "B.qwis", "d.qwis", "m/x.qwis", "m/y.QWIS", "z.qwis"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string here = root + order[i];
        EXPECT_EQ(next(here), root + order[(i + 1) % order.size()]) << here;
        EXPECT_EQ(previous(here), root + order[(i + order.size() - 1) % order.size()]) << here;
    }
}

// Preset lists step in the browsers' order: the bytes of non-ASCII letters come before ASCII.
TEST_F(FileAccess, StepsPutNonAsciiNamesFirst) {
    const std::vector<std::string> order = {"\xC3\xA9t\xC3\xA9.qwis", "\xC3\xBC" "ber.qwis", "a.qwis", "B.qwis", "z.qwis"};
    for (const std::string& name : order) tmp.file("home/accents/" + name, name);
    const std::string root = "com.files.home/accents/";
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(access->get_next_url("com.files.home/accents", root + order[i], "qwis"),
                  root + order[(i + 1) % order.size()])
            << order[i];
}

TEST_F(FileAccessSteps, StepsFromOutsideTheTreeOrFromGoneFiles) {
    const struct {
        std::string current;
        std::string next;
        std::string previous;
    } cases[] = {
        {"com.files.home/projects/song.qwip", "a.qwis", "z.qwis"}, // outside the root: first or last
        {"com.files.home/steps", "a.qwis", "z.qwis"},              // the root itself
        {"", "a.qwis", "z.qwis"},
        {root + "b.qwis", "d.qwis", "a.qwis"}, // written in another case
        {root + "M/X.qwis", "m/y.QWIS", "d.qwis"},
        {root + "c.qwis", "d.qwis", "B.qwis"},      // gone, between two matches
        {root + "m/zz.qwis", "z.qwis", "m/y.QWIS"}, // gone, after the last of its folder
        {root + "gone/x.qwis", "m/x.qwis", "d.qwis"},
        {root + "../outside/loose.wav", "a.qwis", "z.qwis"}, // positions by name only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next(c.current), root + c.next) << c.current;
        EXPECT_EQ(previous(c.current), root + c.previous) << c.current;
    }
}

TEST_F(FileAccessSteps, ExtensionListsAndEmptyTrees) {
    EXPECT_EQ(next(root + "B.qwis", ""), root + "c.wav");
    EXPECT_EQ(next(root + "B.qwis", "WAV:ogg"), root + "c.wav");
    EXPECT_EQ(next(root + "c.wav", "wav"), root + "c.wav"); // the only one: wraps to itself
    EXPECT_EQ(next(root + "a.qwis", "ogg"), "");
    EXPECT_EQ(access->get_next_url("", root + "a.qwis", "qwis"), "");
    EXPECT_EQ(access->get_next_url("//com.files.home//steps/m/", root + "m/x.qwis", "qwis"),
              root + "m/y.QWIS");
    EXPECT_EQ(access->get_next_url("no.such.root", "no.such.root/a", ""), "");
}

TEST_F(FileAccessSteps, AliasesAreSteppedThroughByTheirOwnName) {
    tmp.file("elsewhere/n1.qwis", "n");
    symlink((tmp / "elsewhere").c_str(), (tmp / "home/steps/n").c_str());
    EXPECT_EQ(next(root + "m/y.QWIS"), root + "n/n1.qwis");
    EXPECT_EQ(next(root + "n/n1.qwis"), root + "z.qwis");
    EXPECT_EQ(previous(root + "z.qwis"), root + "n/n1.qwis");
}

TEST_F(FileAccessSteps, AMissingRootThrowsNamingBothUrls) {
    const std::string text =
        error_text([&] { access->get_next_url("com.files.home/none", "com.files.home/none/a", ""); });
    EXPECT_EQ(text.rfind("file_access::get_next_url() failed!\nrequested url: com.files.home/none/a\n"
                         "root url: com.files.home/none\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(
        error_text([&] { access->get_previous_url("com.files.home/none", "x", ""); })
            .rfind(
                "file_access::get_previous_url() failed!\nrequested url: x\nroot url: com.files.home/none\n",
                0),
        0u);
    EXPECT_THROW(access->get_next_url("com.files.home/../outside", "", ""), files::error::file_access_error);
}

TEST_F(FileAccess, FindInTwoFolders) {
    tmp.file("base/projects/Autoload.qwip", "factory");
    EXPECT_EQ(access->find_file_in_folder_urls("com.files.home/projects", "com.files.base/projects",
                                               "Autoload.qwip"),
              path("base/projects/Autoload.qwip"));
    tmp.file("home/projects/Autoload.qwip", "mine");
    EXPECT_EQ(access->find_file_in_folder_urls("com.files.home/projects", "com.files.base/projects",
                                               "Autoload.qwip"),
              path("home/projects/Autoload.qwip"));
    EXPECT_EQ(access->find_file_in_folder_urls("com.files.home/missing", "com.files.base/projects",
                                               "Autoload.qwip"),
              path("base/projects/Autoload.qwip"));
    EXPECT_FALSE(
        access->find_file_in_folder_urls("com.files.home", "com.files.qlink2", "Autoload.qwip").is_valid());
    EXPECT_FALSE(access->find_file_in_folder_urls("com.files.home", "com.files.base", "../outside/loose.wav")
                     .is_valid());
}

class collected_urls : public files::search_callback {
public:
    void found(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

TEST_F(FileAccess, SearchReportsEveryMatchInTheTree) {
    tmp.file("home/kits/one/snare.wav", "1");
    tmp.file("home/kits/two/Snare.wav", "not this name");
    tmp.file("home/kits/two/deeper/snare.wav", "2");
    tmp.file("home/kits/.hidden/snare.wav", "3");
    tmp.folder("home/kits/three/snare.wav"); // a folder of that name is no match
    collected_urls found;
    access->search_file("com.files.home/kits", "snare.wav", found);
    EXPECT_EQ(found.urls, (std::vector<std::string>{"com.files.home/kits/.hidden/snare.wav",
                                                    "com.files.home/kits/one/snare.wav",
                                                    "com.files.home/kits/two/deeper/snare.wav"}));
    collected_urls none;
    EXPECT_THROW(access->search_file("com.files.home/nothing", "snare.wav", none),
                 files::error::file_access_error);
    access->search_file("com.files.qlink2", "snare.wav", none);
    EXPECT_TRUE(none.urls.empty());
}

} // namespace
