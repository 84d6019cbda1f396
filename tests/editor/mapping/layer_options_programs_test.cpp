// The layer menu's "save to my favorites..." and "save as midi program...": the folders and
// file names, the program dialog's refusals, the replace question and what it replaces, and
// the old programs kept when the new one cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layer_options_fixture.h"

namespace layer_menu_test {
namespace {

namespace fs = std::filesystem;

// The names in a folder, sorted.
strings_list listing(const std::string& folder) {
    strings_list names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The layer name a layer file holds.
std::string stored_name(const std::string& path) {
    layer_patch_reader reader(testing_support::temp_folder::read(path), {}, layer_patch_reader::layer_chunk, true,
                              nullptr);
    if (reader.failed()) return std::string("(unreadable: ") + reader.get_error() + ")";
    return reader.release_layer()->get_name();
}

constexpr const char* programs = "home/layers/Midi Programs";

struct program_case {
    const char* what;
    const char* existing_folder; // the MIDI-programs folder as the user has it; "" for none
    int32_t bank;
    int32_t program;
    const char* name;
    const char* file; // below the MIDI-programs folder
    const char* url;
};

TEST(LayerMenuPrograms, TheBankFolderAndTheFileNameComeFromTheNumbers) {
    const std::vector<program_case> cases = {
        {"bank 7, program 3", "", 7, 3, "Warm Strings", "Bank 007/003 Warm Strings.qwil",
         "com.files.home/layers/Midi Programs/Bank 007/003 Warm Strings.qwil"},
        {"the lowest numbers", "", 0, 0, "Low", "Bank 000/000 Low.qwil",
         "com.files.home/layers/Midi Programs/Bank 000/000 Low.qwil"},
        {"the highest numbers", "", 16383, 127, "High", "Bank 16383/127 High.qwil",
         "com.files.home/layers/Midi Programs/Bank 16383/127 High.qwil"},
        {"the menu's spelling of the folder is used, not doubled", "home/layers/midi programs", 42, 5, "Soft Pad",
         "Bank 042/005 Soft Pad.qwil", "com.files.home/layers/midi programs/Bank 042/005 Soft Pad.qwil"},
        {"any spelling of the folder is used, not doubled", "home/layers/MIDI programs", 100, 12, "Organ",
         "Bank 100/012 Organ.qwil", "com.files.home/layers/MIDI programs/Bank 100/012 Organ.qwil"},
    };
    for (const program_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_name("Pad");
        layer->set_modified(true);
        const std::string folder = *c.existing_folder ? f.tmp.folder(c.existing_folder) : f.tmp / programs;
        f.make();
        f.typed.push_back({c.name, c.bank, c.program});
        f.choose("save as midi program...");
        ASSERT_EQ(f.opened.size(), 1u);
        EXPECT_EQ(f.opened[0].name, "Pad");
        EXPECT_EQ(f.opened[0].bank, 0);
        EXPECT_EQ(f.opened[0].program, 0);
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(stored_name(path), c.name);
        EXPECT_EQ(listing(f.tmp / "home/layers"), strings_list{fs::path(folder).filename().string()});
        EXPECT_EQ(layer->get_name(), c.name);
        EXPECT_EQ(layer->get_file_url(), c.url);
        EXPECT_FALSE(layer->is_modified());
        EXPECT_TRUE(f.alerts().empty());
        // The panel stores its state first; no layer-browser refresh is asked for.
        EXPECT_EQ(f.listener.events, std::vector<int32_t>{store_panel});
        // Rebuilt: the new program is listed at once, and checked.
        const std::string bank = fs::path(c.file).parent_path().string();
        const std::string stem = fs::path(c.file).stem().string();
        EXPECT_EQ(f.submenu("[x] midi programs >"), std::string("[x] midi programs >\n  [x] ") + bank + " >\n    [x] " + stem + "\n");
    }
}

struct refusal_case {
    const char* what;
    fixture::typed_program typed;
    const char* alert;
};

TEST(LayerMenuPrograms, WrongValuesAreRefusedAndTheDialogOpensAgainWithThem) {
    const std::vector<refusal_case> cases = {
        {"an empty name, before the numbers", {"", 16384, 128}, "You must enter a Program Name!"},
        {"bank 16384", {"Lead", 16384, 3}, "The Bank Number must be between 0 and 16383!"},
        {"bank -1", {"Lead", -1, 3}, "The Bank Number must be between 0 and 16383!"},
        {"program 128", {"Lead", 7, 128}, "The Program Number must be between 0 and 127!"},
        {"program -1", {"Lead", 7, -1}, "The Program Number must be between 0 and 127!"},
        {"a name that climbs out of the bank folder", {"a/../b", 7, 3}, layer_options_ex::bad_program_name_text},
        {"a backslash", {"a\\b", 7, 3}, layer_options_ex::bad_program_name_text},
        {"a dot", {".", 7, 3}, layer_options_ex::bad_program_name_text},
        {"two dots", {"..", 7, 3}, layer_options_ex::bad_program_name_text},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_name("Pad");
        f.make();
        f.typed.push_back(c.typed);
        // Then Cancel.
        f.choose("save as midi program...");
        EXPECT_EQ(f.alerts(), strings_list{std::string("Holvo Oberlune: ") + c.alert});
        ASSERT_EQ(f.opened.size(), 2u);
        EXPECT_EQ(f.opened[1].name, c.typed.name);
        EXPECT_EQ(f.opened[1].bank, c.typed.bank);
        EXPECT_EQ(f.opened[1].program, c.typed.program);
        EXPECT_FALSE(fs::exists(f.tmp / programs));
        EXPECT_EQ(layer->get_name(), "Pad");
        EXPECT_TRUE(f.listener.events.empty());
    }
}

TEST(LayerMenuPrograms, AfterARefusalTheCorrectedValuesAreSaved) {
    fixture f;
    f.add_layer();
    f.make();
    f.typed.push_back({"", 7, 3});
    f.typed.push_back({"Warm Strings", 7, 3});
    f.choose("save as midi program...");
    EXPECT_EQ(f.alerts(), strings_list{"Holvo Oberlune: You must enter a Program Name!"});
    EXPECT_TRUE(fs::exists(f.tmp / (std::string(programs) + "/Bank 007/003 Warm Strings.qwil")));
}

TEST(LayerMenuPrograms, TheProductsDialogAsksAgainWithTheTypedValues) {
    fixture f;
    f.scripted_program_dialog = false;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_name("Pad");
    f.make();
    f.frame.responder.queue_form_answer({0, {{"name", ""}, {"bank", "7"}, {"program", "3"}}, {}});
    f.frame.responder.queue_form_answer({1, {}, {}});
    f.choose("save as midi program...");
    EXPECT_EQ(f.alerts(), strings_list{"Holvo Oberlune: You must enter a Program Name!"});
    const auto forms = f.frame.responder.forms_asked();
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].title, "Holvo Oberlune - Save Layer as Midi Program");
    strings_list shown;
    for (const auto& field : forms[1].fields) shown.push_back(field.name + "=" + field.text);
    EXPECT_EQ(shown, (strings_list{"name=", "bank=7", "program=3"}));
    EXPECT_FALSE(fs::exists(f.tmp / programs));
}

TEST(LayerMenuPrograms, OlderProgramsOfTheNumberAreReplacedAfterOneQuestion) {
    // Everything in the bank folder before; "0031 x" begins with "003" too; a text file and a
    // folder are no programs.
    const strings_list before = {"003 Old.qwil", "003 Older.SARO", "0031 x.qwil", "003 Readme.txt",
                                 "003 Warm Strings.qwil", "004 Other.qwil"};
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_name("Pad");
        layer->set_modified(true);
        const std::string bank = f.tmp.folder(std::string(programs) + "/Bank 007");
        for (const std::string& name : before) f.file(std::string(programs) + "/Bank 007/" + name, layer_bytes("old"));
        f.tmp.folder(std::string(programs) + "/Bank 007/003 Folder.qwil/inside");
        f.make();
        f.answer_alert(ok ? 0 : 1);
        f.typed.push_back({"Warm Strings", 7, 3});
        f.choose("save as midi program...");
        EXPECT_EQ(f.alerts(), strings_list{"Holvo Oberlune: Are you sure to replace the existing Midi Program?"});
        if (!ok) {
            strings_list all = before;
            all.push_back("003 Folder.qwil");
            std::sort(all.begin(), all.end());
            EXPECT_EQ(listing(bank), all);
            EXPECT_EQ(stored_name(bank + "/003 Warm Strings.qwil"), "old");
            EXPECT_EQ(layer->get_name(), "Pad");
            EXPECT_TRUE(layer->is_modified());
            EXPECT_TRUE(f.listener.events.empty());
            continue;
        }
        EXPECT_EQ(listing(bank),
                  (strings_list{"003 Folder.qwil", "003 Readme.txt", "003 Warm Strings.qwil", "004 Other.qwil"}));
        EXPECT_EQ(stored_name(bank + "/003 Warm Strings.qwil"), "Warm Strings");
        EXPECT_TRUE(fs::exists(bank + "/003 Folder.qwil/inside"));
        EXPECT_EQ(layer->get_name(), "Warm Strings");
        EXPECT_FALSE(layer->is_modified());
    }
}

TEST(LayerMenuPrograms, ANewProgramThatCannotBeWrittenKeepsTheOldOnes) {
    // A folder where the new file would go stops the rename for any user; a read-only bank
    // folder stops it where the user is not the super-user.
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "a read-only bank folder" : "a folder in the new file's place");
        if (read_only && geteuid() == 0) continue;
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_name("Pad");
        layer->set_modified(true);
        const std::string bank = f.tmp.folder(std::string(programs) + "/Bank 007");
        const std::string old_bytes = layer_bytes("old");
        f.file(std::string(programs) + "/Bank 007/003 Old.qwil", old_bytes);
        if (!read_only) f.tmp.folder(std::string(programs) + "/Bank 007/003 New.qwil/inside");
        f.make();
        f.answer_alert(0);
        f.typed.push_back({"New", 7, 3});
        if (read_only) ::chmod(bank.c_str(), 0555);
        f.choose("save as midi program...");
        if (read_only) ::chmod(bank.c_str(), 0755);
        const strings_list said = f.alerts();
        ASSERT_EQ(said.size(), 2u) << "the question, then the failure once";
        EXPECT_EQ(said[0], "Holvo Oberlune: Are you sure to replace the existing Midi Program?");
        EXPECT_GT(said[1].size(), std::string("Holvo Oberlune: ").size());
        EXPECT_EQ(testing_support::temp_folder::read(bank + "/003 Old.qwil"), old_bytes);
        EXPECT_EQ(listing(bank), read_only ? strings_list{"003 Old.qwil"} : (strings_list{"003 New.qwil", "003 Old.qwil"}));
        EXPECT_EQ(layer->get_name(), "Pad");
        EXPECT_EQ(layer->get_file_url(), "");
        EXPECT_TRUE(layer->is_modified());
    }
}

TEST(LayerMenuPrograms, ProgramsAndFavouritesOfTheFilterLibraryGoToItsUserFolder) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    f.file("libs/LibA/library.xml", "<?xml version=\"1.0\"?>\n<library name=\"LibA\" guid=\"GUID-A\"/>\n");
    f.tmp.folder("libs/LibA/layers");
    f.engine.get_project().set_library_filter("GUID-A");
    f.make();
    f.typed.push_back({"Lib Lead", 2, 9});
    f.choose("save as midi program...");
    EXPECT_TRUE(fs::exists(f.tmp / "libhome/LibA/layers/midi programs/Bank 002/009 Lib Lead.qwil"));
    EXPECT_FALSE(fs::exists(f.tmp / programs));
    EXPECT_EQ(layer->get_file_url(), "com.files.Libraries.home/LibA/layers/midi programs/Bank 002/009 Lib Lead.qwil");

    f.answer_save(f.tmp / "libhome/LibA/layers/my favorites/Fav");
    f.choose("save to my favorites...");
    const auto dialogs = f.frame.responder.dialogs_asked();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].start_folder, f.tmp / "libhome/LibA/layers/my favorites");
    EXPECT_TRUE(fs::exists(f.tmp / "libhome/LibA/layers/my favorites/Fav.qwil"));
    EXPECT_FALSE(fs::exists(f.tmp / "home/layers/my favorites"));
    EXPECT_EQ(layer->get_name(), "Fav");
}

struct favorite_case {
    const char* typed;
    const char* file;
    const char* name;
};

TEST(LayerMenuFavorites, TheLayerGoesToTheFavouritesNamedAfterTheFile) {
    for (const favorite_case& c : {favorite_case{"Lead", "Lead.qwil", "Lead"},
                                   favorite_case{"Lead.QWIL", "Lead.QWIL", "Lead"}}) {
        SCOPED_TRACE(c.typed);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_name("Pad");
        layer->set_modified(true);
        f.make();
        f.answer_save(f.tmp / (std::string("home/layers/my favorites/") + c.typed));
        f.choose("save to my favorites...");
        const auto dialogs = f.frame.responder.dialogs_asked();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].start_folder, f.tmp / "home/layers/my favorites");
        EXPECT_EQ(dialogs[0].file_name, "Pad.qwil");
        const std::string path = f.tmp / (std::string("home/layers/my favorites/") + c.file);
        EXPECT_EQ(listing(f.tmp / "home/layers/my favorites"), strings_list{c.file});
        EXPECT_EQ(stored_name(path), c.name);
        EXPECT_EQ(layer->get_name(), c.name);
        EXPECT_EQ(layer->get_file_url(), std::string("com.files.home/layers/my favorites/") + c.file);
        EXPECT_FALSE(layer->is_modified());
        EXPECT_EQ(f.listener.events, std::vector<int32_t>{store_panel});
        EXPECT_EQ(f.submenu("[x] my favorites >"), std::string("[x] my favorites >\n  [x] ") + c.name + "\n");
        // A later "save" writes the favourite again, where it is.
        layer->set_name("Renamed");
        f.choose("save");
        EXPECT_EQ(stored_name(path), "Renamed");
        EXPECT_EQ(f.frame.responder.dialogs_asked().size(), 1u);
    }
}

TEST(LayerMenuFavorites, CancelWritesNothing) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_modified(true);
    f.make();
    f.cancel_dialog();
    f.choose("save to my favorites...");
    f.choose("save as midi program...");
    EXPECT_TRUE(listing(f.tmp / "home/layers/my favorites").empty());
    EXPECT_FALSE(fs::exists(f.tmp / programs));
    EXPECT_TRUE(layer->is_modified());
    EXPECT_TRUE(f.listener.events.empty());
    EXPECT_TRUE(f.alerts().empty());
}

} // namespace
} // namespace layer_menu_test
