#include "base/platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/err/exception.h"
#include "base/private_mounts.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"

namespace {

using testing_support::scoped_environment;
using testing_support::temp_folder;

// Every variable the folders read, cleared or pointed into tmp, so no test sees the real home.
void isolate(scoped_environment& env, const temp_folder& tmp) {
    for (const char* name : {"OBERLUNE_PREFS_DIR", "OBERLUNE_LOG_DIR", "OBERLUNE_CONTENT_DIR", "OBERLUNE_DOCUMENTS_DIR",
                             "OBERLUNE_RESOURCES_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS",
                             "XDG_DOCUMENTS_DIR"})
        env.clear(name);
    env.set("HOME", tmp.folder("home"));
}

TEST(Folders, OverridesAreHonoured) {
    temp_folder tmp;
    scoped_environment env;
    isolate(env, tmp);
    env.set("OBERLUNE_PREFS_DIR", tmp / "prefs/made/on/demand");
    env.set("OBERLUNE_LOG_DIR", tmp / "logs");
    env.set("OBERLUNE_CONTENT_DIR", tmp.folder("content"));
    env.set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("documents"));
    env.set("OBERLUNE_RESOURCES_DIR", tmp.folder("resources"));

    struct row {
        const char* what;
        files::filepath (*get)();
        std::string expected;
    };
    const row rows[] = {
        {"preferences", &platform::get_preferences_path, tmp / "prefs/made/on/demand"},
        {"logs", &platform::get_log_path, tmp / "logs"},
        {"content", &platform::get_factory_content_path, tmp / "content"},
        {"documents", &platform::get_user_documents_path, tmp / "documents"},
        {"resources", [] { return platform::get_bundle_resources_path(platform::bundle_identifier); },
         tmp / "resources"},
    };
    for (const row& r : rows) {
        const files::filepath p = r.get();
        EXPECT_EQ(p.get_path(), r.expected) << r.what;
        EXPECT_TRUE(p.is_folder()) << r.what;
    }
    EXPECT_FALSE(platform::get_bundle_resources_path("com.other.bundle").is_valid());
}

TEST(Folders, DesktopDefaultsApplyWithoutOverrides) {
    temp_folder tmp;
    scoped_environment env;
    isolate(env, tmp);
    env.set("XDG_CONFIG_HOME", tmp / "config");
    env.set("XDG_STATE_HOME", tmp / "state");
    tmp.folder("share2/Holvo/Oberlune");
    env.set("XDG_DATA_DIRS", tmp / "share1:relative/ignored:" + tmp / "share2");
    tmp.folder("home/Papers");
    tmp.file("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");

    EXPECT_EQ(platform::get_preferences_path().get_path(), tmp / "config/Holvo/Oberlune");
    EXPECT_EQ(platform::get_log_path().get_path(), tmp / "state/Holvo/logs");
    EXPECT_EQ(platform::get_factory_content_path().get_path(), tmp / "share2/Holvo/Oberlune");
    EXPECT_EQ(platform::get_user_documents_path().get_path(), tmp / "home/Papers");

    // Folders we make are private to the user.
    struct stat info;
    ASSERT_EQ(stat((tmp / "state/Holvo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Without the desktop's settings: ~/.config, ~/.local/state and ~/Documents.
    env.clear("XDG_CONFIG_HOME");
    env.clear("XDG_STATE_HOME");
    tmp.folder("home/Documents");
    EXPECT_EQ(platform::get_preferences_path().get_path(), tmp / "home/.config/Holvo/Oberlune");
    EXPECT_EQ(platform::get_log_path().get_path(), tmp / "home/.local/state/Holvo/logs");
    EXPECT_EQ(platform::get_user_documents_path().get_path(), tmp / "home/Documents");
}

TEST(Folders, MissingContentIsEmptyAndAnUnmakeablePreferencesFolderAnError) {
    temp_folder tmp;
    scoped_environment env;
    isolate(env, tmp);
    env.set("XDG_DATA_DIRS", tmp / "nothing-here");
    EXPECT_FALSE(platform::get_factory_content_path().is_valid());
    env.set("OBERLUNE_CONTENT_DIR", tmp / "not-installed");
    EXPECT_FALSE(platform::get_factory_content_path().is_valid());
    // A preferences override that cannot become a folder is an error.
    tmp.file("blocker", "");
    env.set("OBERLUNE_PREFS_DIR", tmp / "blocker/prefs");
    EXPECT_THROW(platform::get_preferences_path(), err::runtime_error);
}

// A minimal install or a container has no documents folder: the one the desktop rule names is
// made, private to the user, and only a folder that cannot be made is an error.
TEST(Folders, AMissingDocumentsFolderIsMadeWhereTheDesktopRuleNamesIt) {
    struct row {
        const char* what;
        const char* user_dirs; // the line of user-dirs.dirs, or none
        const char* variable;  // XDG_DOCUMENTS_DIR below tmp, or none
        const char* expected;  // below tmp; null: an error
    };
    const row rows[] = {
        {"no desktop settings", nullptr, nullptr, "home/Documents"},
        {"the desktop's settings", "XDG_DOCUMENTS_DIR=\"$HOME/Papers/2026\"", nullptr, "home/Papers/2026"},
        {"an absolute path in them", "XDG_DOCUMENTS_DIR=\"@/elsewhere/docs\"", nullptr, "elsewhere/docs"},
        {"the variable first", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "own/docs", "own/docs"},
        {"a file in the way", nullptr, nullptr, nullptr},
    };
    for (const row& r : rows) {
        temp_folder tmp;
        scoped_environment env;
        isolate(env, tmp);
        env.set("XDG_CONFIG_HOME", tmp / "config");
        if (r.user_dirs) {
            std::string line = r.user_dirs;
            if (const auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, tmp.path());
            tmp.file("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n" + line + "\n");
        }
        if (r.variable) env.set("XDG_DOCUMENTS_DIR", tmp / r.variable);
        if (!r.expected) {
            tmp.file("home/Documents", "not a folder");
            try {
                platform::get_user_documents_path();
                ADD_FAILURE() << r.what << ": a documents folder that cannot be made was accepted";
            } catch (const err::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("get_user_documents_path() cannot get the documents path!", 0), 0u);
                EXPECT_NE(std::string(e.what()).find(tmp / "home/Documents"), std::string::npos) << e.what();
            }
            continue;
        }
        const files::filepath documents = platform::get_user_documents_path();
        EXPECT_EQ(documents.get_path(), tmp / r.expected) << r.what;
        EXPECT_TRUE(documents.is_folder()) << r.what;
        struct stat info;
        ASSERT_EQ(stat((tmp / r.expected).c_str(), &info), 0) << r.what;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << r.what;
        // Asked again, the folder is there: nothing changes.
        EXPECT_EQ(platform::get_user_documents_path().get_path(), tmp / r.expected) << r.what;
    }
}

// A home that is missing (HOME=/nonexistent, as system users have) is never made, nor anything
// in it; one that cannot be written makes nothing either. Either is one line, and once said it
// is not the first any more: callers say only the first.
TEST(Folders, AMissingOrUnwritableHomeIsLeftAsItIsAndSaidInOneLine) {
    temp_folder tmp;
    scoped_environment env;
    isolate(env, tmp);
    const std::string read_only = tmp.folder("read-only home");
    testing_support::read_only_folder locked(read_only);
    struct row {
        const char* name;
        std::string home;
    };
    std::vector<row> rows = {{"missing", tmp / "gone/home"}};
    if (locked.made()) rows.push_back({"unwritable", read_only});
    int firsts = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        env.set("HOME", r.home);
        for (files::filepath (*get)() : {&platform::get_preferences_path, &platform::get_log_path,
                                         &platform::get_user_documents_path}) {
            try {
                get();
                ADD_FAILURE() << "a folder was had in " << r.home;
            } catch (const platform::home_folder_error& e) {
                EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(r.home), std::string::npos) << e.what();
                firsts += e.is_first() ? 1 : 0;
            }
        }
    }
    EXPECT_LE(firsts, 1);
    EXPECT_FALSE(std::filesystem::exists(tmp / "gone"));
    EXPECT_TRUE(std::filesystem::is_empty(read_only));
    // Outside the home a folder is made with its parents, as before.
    env.set("OBERLUNE_LOG_DIR", tmp / "elsewhere/logs");
    EXPECT_EQ(platform::get_log_path().get_path(), tmp / "elsewhere/logs");
    // Where the folders would be is told without making them.
    EXPECT_EQ(platform::find_preferences_folder(), rows.back().home + "/.config/Holvo/Oberlune");
    EXPECT_EQ(platform::find_user_documents_folder(), rows.back().home + "/Documents");
    EXPECT_FALSE(std::filesystem::exists(rows.back().home + "/.config"));
}

TEST(Folders, BundleIsTheObjectHoldingThisCode) {
    const files::filepath bundle = platform::get_bundle_path(platform::bundle_identifier);
    ASSERT_TRUE(bundle.is_valid());
    EXPECT_FALSE(bundle.is_folder());
    EXPECT_TRUE(platform::get_bundle_folder(platform::bundle_identifier) == bundle.parent());
    EXPECT_FALSE(platform::get_bundle_path("com.other.bundle").is_valid());
    EXPECT_FALSE(platform::get_bundle_folder("com.other.bundle").is_valid());

    // Without an override the resources are the "Resources" folder beside it, when there is one.
    scoped_environment env;
    env.clear("OBERLUNE_RESOURCES_DIR");
    const files::filepath resources = platform::get_bundle_resources_path(platform::bundle_identifier);
    if (resources.is_valid()) {
        EXPECT_EQ(resources.get_path(), bundle.parent().get_path() + "/Resources");
    }
}

} // namespace
