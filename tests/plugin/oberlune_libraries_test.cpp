#include "plugin/oberlune_libraries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../base/sync/log_capture.h"
#include "base/files/file_access.h"
#include "base/test_file_size_limit.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "platform/sys/lock_waits.h"

namespace {

using quendel::settings::oberlune_libraries;
using quendel::settings::oberlune_library;
using testing_support::temp_folder;

// Library folders below "scan", a preferences folder, and the list over both.
class Libraries : public ::testing::Test {
protected:
    Libraries() {
        tmp.folder("prefs");
        tmp.folder("scan/Strings/image files");
        tmp.file("scan/Strings/library.xml",
                 "<?xml version=\"1.0\"?>\n<library name=\"Strings &amp; Bows\" guid=\"GUID-S\" vendor=\"Holvo\" "
                 "content=\"content\"/>\n");
        tmp.folder("scan/Strings/content/layers");
        tmp.folder("scan/Drums/layers");
        tmp.folder("scan/Plain folder/docs");
        tmp.file("scan/loose.txt", "x");
    }

    std::unique_ptr<oberlune_libraries> make_list() {
        return std::make_unique<oberlune_libraries>(files::filepath(tmp / "prefs"),
                                                    std::vector<files::filepath>{files::filepath(tmp / "scan")});
    }
    static std::vector<std::string> names(const oberlune_libraries& list) {
        std::vector<std::string> out;
        for (const oberlune_library& library : list.get_libraries())
            out.push_back(library.name + (library.is_valid() ? "" : " (invalid)"));
        return out;
    }

    temp_folder tmp;
};

TEST_F(Libraries, FirstReadScansAndSaves) {
    auto list = make_list();
    list->read();
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Drums", "Strings & Bows"}));
    const auto strings = list->get_library_by_guid("guid-s");
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->vendor, "Holvo");
    EXPECT_EQ(strings->url_root, "GUID-S");
    EXPECT_EQ(strings->content_folder.get_path(), tmp / "scan/Strings/content");
    const auto drums = list->get_library_by_name("DRUMS");
    ASSERT_TRUE(drums);
    EXPECT_EQ(drums->url_root, "com.files.addon/Drums");
    EXPECT_FALSE(list->get_library_by_name("Drum")) << "a prefix is no match";

    // What was saved reads back the same.
    auto again = make_list();
    again->read();
    EXPECT_EQ(again->write_text(), list->write_text());
    EXPECT_EQ(temp_folder::read(tmp / "prefs/libraries.xml"), list->write_text());
}

TEST_F(Libraries, AddRescanToggleRemove) {
    auto list = make_list();
    list->read();
    tmp.folder("elsewhere/Keys/audio");
    EXPECT_TRUE(list->add_library(files::filepath(tmp / "elsewhere/Keys")));
    EXPECT_FALSE(list->add_library(files::filepath(tmp / "scan/Plain folder")));
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Drums", "Strings & Bows", "Keys"}));
    EXPECT_TRUE(list->add_library(files::filepath(tmp / "elsewhere/Keys"))) << "adding again replaces";
    EXPECT_EQ(list->get_libraries().size(), 3u);

    const std::string drums = tmp / "scan/Drums";
    list->toggle_active(drums);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Drums (invalid)", "Strings & Bows", "Keys"}));
    EXPECT_NE(temp_folder::read(tmp / "prefs/libraries.xml").find("active=\"no\""), std::string::npos);

    EXPECT_FALSE(list->has_selected());
    list->set_selected(tmp / "elsewhere/Keys", true);
    list->set_selected(tmp / "nowhere", true);
    EXPECT_TRUE(list->is_selected(tmp / "elsewhere/Keys"));
    EXPECT_FALSE(list->is_selected(drums));
    list->remove_selected();
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Drums (invalid)", "Strings & Bows"}));
    list->set_selected(drums, true);
    list->deselect_all();
    EXPECT_FALSE(list->has_selected());

    // A vanished library is marked missing when read, and a rescan drops it and finds new ones.
    std::filesystem::remove_all(tmp / "scan/Strings");
    tmp.folder("scan/Voices/presets");
    auto reread = make_list();
    reread->read();
    EXPECT_EQ(names(*reread), (std::vector<std::string>{"Drums (invalid)", "Strings & Bows (invalid)"}));
    EXPECT_EQ(reread->get_libraries()[1].state, oberlune_library::state_active | oberlune_library::state_missing);
    reread->rescan();
    EXPECT_EQ(names(*reread), (std::vector<std::string>{"Drums (invalid)", "Voices"}));
    reread->toggle_active(drums);
    EXPECT_EQ(names(*reread), (std::vector<std::string>{"Drums", "Voices"}));
}

TEST_F(Libraries, BrokenListFilesSkipEntriesWithALogLine) {
    const std::string strings = tmp / "scan/Strings";
    struct list_case {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        // Cut inside the second entry: the first is kept.
        {"<libraries version=\"1\"><library name=\"A\" location=\"" + strings + "\"/><library name=\"B\" loc",
         {"A"}},
        // Relative and missing locations, no name, a second entry of one location.
        {"<libraries><library name=\"R\" location=\"scan/Strings\"/><library name=\"N\"/>"
         "<library location=\"" + strings + "\"/><library name=\"A\" location=\"" + strings + "\"/>"
         "<library name=\"A2\" location=\"" + strings + "\"/></libraries>",
         {"A"}},
        {"not xml at all", {}},
        {std::string("<libraries>\0<library", 20), {}},
        {"<library name=\"outside the list\" location=\"" + strings + "\"/>", {}},
    };
    for (const list_case& c : cases) {
        auto list = make_list();
        list->read_text(c.text);
        EXPECT_EQ(names(*list), c.expected) << c.text;
    }
}

TEST_F(Libraries, LibraryFilesThatLeaveTheirFolderAreRefused) {
    struct description_case {
        std::string text;
        std::string content_path;
        std::string user_folder;
        std::string name;
    } cases[] = {
        {"<library name=\"X\" content=\"../../etc\" user_folder=\"../up\"/>", "", "", "X"},
        {"<library name=\"X\" content=\"a/./b\" user_folder=\"a/b\"/>", "", "", "X"},
        {"<library name=\"X\" content=\"sub/dir\" user_folder=\"Mine\"/>", "sub/dir", "Mine", "X"},
        {"<library name=\"Y\" content=\"sub", "", "", "folder"}, // cut short: the folder name stays
        {"", "", "", "folder"},
    };
    for (const description_case& c : cases) {
        oberlune_library library;
        library.name = "folder";
        oberlune_libraries::read_library_text(c.text, library);
        EXPECT_EQ(library.content_path, c.content_path) << c.text;
        EXPECT_EQ(library.user_folder_name, c.user_folder) << c.text;
        EXPECT_EQ(library.name, c.name) << c.text;
    }
}

TEST_F(Libraries, NamesWithoutGuidAreMadeUnique) {
    tmp.folder("other/Drums/layers");
    auto list = make_list();
    list->read();
    ASSERT_TRUE(list->add_library(files::filepath(tmp / "other/Drums")));
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Drums", "Strings & Bows", "Drums 2"}));
    EXPECT_EQ(list->get_libraries()[2].url_root, "com.files.addon/Drums 2");
}

TEST_F(Libraries, FailedSaveLeavesTheOldList) {
    auto list = make_list();
    list->read();
    const std::string good = temp_folder::read(tmp / "prefs/libraries.xml");
    {
        testing_support::scoped_file_size_limit full_disk(16);
        EXPECT_ANY_THROW(list->toggle_active(tmp / "scan/Drums"));
    }
    EXPECT_EQ(temp_folder::read(tmp / "prefs/libraries.xml"), good);
}

// A list file that is there but does not read is the user's: the next start finds it as it
// was, whatever this session changed, and its problem is said once.
TEST_F(Libraries, AListThatDoesNotReadIsNeverWrittenOver) {
    const std::string strings = tmp / "scan/Strings";
    const std::string listed = "<libraries version=\"1\"><library name=\"Mine\" location=\"" + strings + "\"/></libraries>";
    struct row {
        const char* name;
        std::function<void()> make;
    };
    const row rows[] = {
        {"larger than a list can be", [&] {
             std::filesystem::resize_file(tmp.file("prefs/libraries.xml", listed),
                                          oberlune_libraries::max_list_file_size + 1);
         }},
        {"no list in it", [&] { tmp.file("prefs/libraries.xml", std::string("\x7f\x01\xfe binary", 10)); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = tmp / "prefs/libraries.xml";
        r.make();
        const std::string before = temp_folder::read(path);
        test_support::log_capture log;
        auto list = make_list();
        list->read();
        EXPECT_TRUE(list->keeps_file());
        list->rescan();
        list->add_library(files::filepath(tmp / "scan/Drums"));
        list->toggle_active(tmp / "scan/Drums");
        list->save();
        EXPECT_EQ(temp_folder::read(path), before);
        int said = 0;
        for (const auto& entry : log.at_level(err::log_level_error))
            said += entry.message.find("is kept as it is") != std::string::npos;
        EXPECT_EQ(said, 1);
    }
    // Once it reads again, it is the list.
    tmp.file("prefs/libraries.xml", listed);
    auto list = make_list();
    list->read();
    EXPECT_FALSE(list->keeps_file());
    EXPECT_EQ(names(*list), std::vector<std::string>{"Mine"});
}

TEST_F(Libraries, ValidIteratorFiltersAndHoldsTheLock) {
    tmp.folder("scan/Keys/audio");
    auto list = make_list();
    list->read();
    list->toggle_active(tmp / "scan/Keys");
    std::vector<std::string> all, valid, named;
    for (quendel::settings::oberlune_libraries_secure_iterator it(*list); !it.at_end(); it.advance())
        all.push_back(it->name);
    for (quendel::settings::valid_oberlune_libraries_secure_iterator it(*list); !it.at_end(); it.advance())
        valid.push_back(it->name);
    for (quendel::settings::valid_oberlune_libraries_secure_iterator it(*list, "strings & BOWS"); !it.at_end();
         it.advance())
        named.push_back(it->name);
    EXPECT_EQ(all, (std::vector<std::string>{"Drums", "Keys", "Strings & Bows"}));
    EXPECT_EQ(valid, (std::vector<std::string>{"Drums", "Strings & Bows"}));
    EXPECT_EQ(named, (std::vector<std::string>{"Strings & Bows"}));

    // While an iterator (or its copy) lives, a writer on another thread waits; nested use on
    // the holding thread does not.
    std::atomic<bool> removed{false};
    std::thread writer;
    testing_support::lock_waits waits;
    {
        quendel::settings::valid_oberlune_libraries_secure_iterator it(*list);
        quendel::settings::valid_oberlune_libraries_secure_iterator copy(it);
        it.unlock();
        EXPECT_TRUE(list->get_library_by_name("Drums")) << "a lookup inside a walk";
        writer = std::thread([&] {
            list->set_selected(tmp / "scan/Drums", true);
            list->remove_selected();
            removed = true;
        });
        // Until the writer waits at the list's lock, or did not wait and is done.
        EXPECT_TRUE(testing_support::wait_until([&] { return waits.heard() > 0 || removed.load(); }));
        EXPECT_FALSE(removed);
        EXPECT_EQ(copy->name, "Drums");
        copy.advance();
        EXPECT_EQ(copy->name, "Strings & Bows");
        quendel::settings::valid_oberlune_libraries_secure_iterator assigned(*list, "Keys");
        EXPECT_TRUE(assigned.at_end());
        assigned = copy;
        EXPECT_EQ(assigned->name, "Strings & Bows");
        EXPECT_EQ(assigned.get_name_filter(), "Keys") << "the filter is not assigned";
    }
    writer.join();
    EXPECT_TRUE(removed);
}

TEST_F(Libraries, VirtualFoldersResolveLibraryRootsThroughTheList) {
    tmp.file("scan/Strings/layers/violin.qwil", "v");
    tmp.file("scan/Drums/layers/kick.qwil", "k");
    tmp.folder("home");
    tmp.folder("base");
    auto list = make_list();
    list->read();
    files::file_access access(files::filepath(tmp / "base"), files::filepath(tmp / "home"), files::filepath(),
                              files::filepath(), files::filepath(), files::filepath(), list.get());
    EXPECT_EQ(access.get_file_reference_for_url("GUID-S/layers/violin.qwil").get_path(),
              tmp / "scan/Strings/layers/violin.qwil");
    EXPECT_EQ(access.get_file_reference_for_url("com.files.addon/Drums/layers/kick.qwil").get_path(),
              tmp / "scan/Drums/layers/kick.qwil");
    EXPECT_EQ(access.get_url_for_file(files::filepath(tmp / "scan/Drums/layers/kick.qwil")),
              "com.files.addon/Drums/layers/kick.qwil");
    EXPECT_TRUE(access.is_known_root("guid-s"));

    // A library switched off is no root of file access any more.
    list->toggle_active(tmp / "scan/Strings");
    EXPECT_FALSE(access.is_known_root("GUID-S"));
}

} // namespace
