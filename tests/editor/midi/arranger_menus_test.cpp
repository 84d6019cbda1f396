// The arranger's key type, keyswitch, mode and bank menus on real arranger modules: the texts and
// checks, the keys of other banks held back, the slot a mode change leaves, and the bank list,
// its commands and bank files through temporary preset folders (the factory's, a library's and
// the user's), the scripted save panel and alerts.
#include "editor/midi/arranger_menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/replacement_file.h"
#include "base/private_mounts.h"
#include "editor/menus/preset_menu_fixture.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region.h"

namespace arranger_menus_tests {

using dsp::sampler::arranger_dsp_module;
using VST::quendel::arranger_bank_option_menu;
using VST::quendel::arranger_keyswitch_menu;
using VST::quendel::arranger_mode_option_menu;
using VST::quendel::key_type_option_menu;

std::unique_ptr<arranger_dsp_module> menus_arranger(int32_t mode = arranger_dsp_module::mode_medium, int32_t key = 0) {
    return std::make_unique<arranger_dsp_module>("ARRANGER 1", 1, 0, nullptr, 0,
                                                 dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), mode,
                                                 key, 0);
}

midi::midi_region menus_pattern(const std::string& name, uint8_t note) {
    midi::midi_region r(960);
    r.add_event(midi::region_event::kind_note, 0, 480, 0, note, 100);
    r.end = 1920;
    r.name = name;
    return r;
}

// The node whose value passes the test, depth first.
platform::option_menu::node* key_node(platform::option_menu::menu& m, int value) {
    return platform::option_menu::find_item_by_int(m, value);
}

TEST(ArrangerKeyTypeMenu, TextCheckAndChoice) {
    auto m = menus_arranger(arranger_dsp_module::mode_complex, 5);
    memory::intrusive_ptr<key_type_option_menu> menu(new key_type_option_menu(nullptr, m.get(), nullptr));
    EXPECT_EQ(menu->get_text(), "F / D m");
    menu->prepare(nullptr, {});
    for (platform::option_menu::node* n = menu->items().first(); n; n = menu->items().next_of(n))
        EXPECT_EQ((n->get()->flags & platform::option_menu::checked) != 0, n->get()->label == "F major = D minor")
            << n->get()->label;
    preset_test::preset_fixture f;
    ASSERT_TRUE(f.choose(*menu, "B major = G# minor"));
    EXPECT_EQ(m->get_key(), 11);
    EXPECT_EQ(menu->get_text(), "B / G# m");
    EXPECT_EQ(m->get_mode(), arranger_dsp_module::mode_complex) << "nothing else is touched";

    // A stored key outside the twelve reaches the module as C, which the menu names.
    const std::string bytes = [&] {
        std::string b(m->get_chunk_size(), '\0');
        EXPECT_TRUE(m->save_chunk(b.data(), uint32_t(b.size())));
        chunks::write_be32(reinterpret_cast<uint8_t*>(b.data()) + 108, 14);
        return b;
    }();
    auto loaded = arranger_dsp_module::create(*VST::quendel::preset_chunk_of(bytes), nullptr);
    ASSERT_NE(loaded, nullptr);
    memory::intrusive_ptr<key_type_option_menu> again(
        new key_type_option_menu(nullptr, static_cast<arranger_dsp_module*>(loaded.get()), nullptr));
    EXPECT_EQ(again->get_text(), "C / A m");
}

TEST(ArrangerKeyswitchMenu, OtherBanksKeysAreHeldBack) {
    auto m = menus_arranger();
    memory::intrusive_ptr<arranger_keyswitch_menu> menu(new arranger_keyswitch_menu(nullptr, m.get(), nullptr, 0));
    // One bank: no text whatever its key.
    m->set_bank_keyswitch(0, 36);
    menu->update();
    EXPECT_EQ(menu->get_text(), "");
    m->add_bank(1, 37);
    m->add_bank(2, 38);
    m->set_edit_bank(1);
    menu->update();
    EXPECT_EQ(menu->get_text(), "C# 1");
    menu->prepare(nullptr, {});
    const auto flags = [&](int key) { return key_node(*menu, key)->get()->flags; };
    EXPECT_NE(flags(37) & platform::option_menu::checked, 0);
    EXPECT_NE(key_node(*menu, 37)->get_parent()->get()->flags & platform::option_menu::checked, 0);
    EXPECT_NE(flags(36) & platform::option_menu::disabled, 0);
    EXPECT_NE(flags(38) & platform::option_menu::disabled, 0);
    EXPECT_EQ(flags(40) & platform::option_menu::disabled, 0);
    preset_test::preset_fixture f;
    ASSERT_TRUE(f.choose(*menu, "E / E 1"));
    ASSERT_EQ(m->get_banks().size(), 3u);
    EXPECT_EQ(m->get_banks()[0].keyswitch, 36);
    EXPECT_EQ(m->get_banks()[1].keyswitch, 40);
    EXPECT_EQ(m->get_banks()[2].keyswitch, 38);
    EXPECT_EQ(m->get_edit_bank(), 1);
    // A disabled key cannot be chosen.
    EXPECT_FALSE(f.choose(*menu, "C / C 1"));
    EXPECT_EQ(m->get_banks()[1].keyswitch, 40);
    // A key outside 0..127 selects nothing and keeps the text.
    m->set_bank_keyswitch(1, -3);
    menu->update();
    EXPECT_EQ(menu->get_text(), "E 1");
}

TEST(ArrangerModeMenu, TheSlotFollowsTheMode) {
    struct row {
        int32_t from_mode, slot, to_mode, slot_after;
        bool message;
    };
    const row rows[] = {
        {arranger_dsp_module::mode_medium, 517, arranger_dsp_module::mode_medium, 517, false},
        {arranger_dsp_module::mode_complex, 517, arranger_dsp_module::mode_medium, 1, true},
        {arranger_dsp_module::mode_complex, 200, arranger_dsp_module::mode_medium, 200, true},
        {arranger_dsp_module::mode_medium, 6, arranger_dsp_module::mode_easy, 6, true},
        {arranger_dsp_module::mode_medium, 7, arranger_dsp_module::mode_easy, 1, true},
        {arranger_dsp_module::mode_single, 3120, arranger_dsp_module::mode_complex, 1, true},
        {arranger_dsp_module::mode_easy, 6, arranger_dsp_module::mode_single, 3120, true},
    };
    const char* labels[] = {"easy", "medium", "complex", "single"};
    for (const row& r : rows) {
        auto m = menus_arranger(r.from_mode);
        m->set_edit_slot(r.slot);
        preset_test::preset_fixture f;
        memory::intrusive_ptr<arranger_mode_option_menu> menu(
            new arranger_mode_option_menu(nullptr, m.get(), &f.engine, &f.listener));
        EXPECT_EQ(menu->get_text(), labels[r.from_mode]);
        ASSERT_TRUE(f.choose(*menu, labels[r.to_mode]));
        EXPECT_EQ(m->get_mode(), r.to_mode);
        EXPECT_EQ(m->get_edit_slot(), r.slot_after) << labels[r.from_mode] << " -> " << labels[r.to_mode];
        EXPECT_EQ(f.listener.messages.size(), r.message ? 1u : 0u);
    }
}

struct bank_case : preset_test::preset_fixture {
    bank_case() : module(menus_arranger()) {
        library = add_library("Grooves", "grooves-lib");
        menu = new arranger_bank_option_menu(sources(), nullptr, "com.files.main/presets/Arranger Bank", module.get(),
                                             engine, &listener);
    }
    std::string home_folder() { return tmp / "home/presets/Arranger Bank"; }
    std::unique_ptr<arranger_dsp_module> module;
    std::string library;
    memory::intrusive_ptr<arranger_bank_option_menu> menu;
};

TEST(ArrangerBankMenu, OneBankListsTheDefaultBankOnly) {
    bank_case f;
    const std::string shown = f.shown(*f.menu);
    EXPECT_EQ(shown.substr(0, shown.find("[ ] import")),
              "[x] default bank *\n-----\n[ ] create new bank\n[ ] remove selected bank (disabled)\n-----\n");
    EXPECT_TRUE(std::filesystem::is_directory(f.home_folder())) << "the user's folder is made";
    EXPECT_EQ(f.menu->get_text(), "default bank");
}

TEST(ArrangerBankMenu, BanksWithTheirKeysAndThePlayingMark) {
    bank_case f;
    f.module->set_bank_keyswitch(0, 36);
    f.module->add_bank(1, -1);
    f.module->add_bank(2, 60);
    f.module->set_playing_bank(1);
    f.module->set_edit_bank(2);
    const std::string shown = f.shown(*f.menu);
    EXPECT_EQ(shown.substr(0, shown.find("-----")), "[ ] default bank (C1)\n[ ] bank 2 * (--)\n[x] bank 3 (C3)\n");
    EXPECT_NE(shown.find("[ ] remove selected bank\n"), std::string::npos);
    EXPECT_EQ(f.menu->get_text(), "bank 3");
    EXPECT_TRUE(f.menu->items().empty()) << "emptied after the pop-up";
    EXPECT_EQ(arranger_bank_option_menu::bank_key_name(0), "C-2");
    EXPECT_EQ(arranger_bank_option_menu::bank_key_name(127), "G8");
}

TEST(ArrangerBankMenu, CreateAndRemove) {
    bank_case f;
    f.module->set_bank_keyswitch(0, 36);
    f.module->add_bank(1, 40);
    ASSERT_TRUE(f.choose(*f.menu, "create new bank"));
    ASSERT_EQ(f.module->get_banks().size(), 3u);
    EXPECT_EQ(f.module->get_banks()[2].id, 2);
    EXPECT_EQ(f.module->get_banks()[2].keyswitch, 41);
    EXPECT_EQ(f.module->get_edit_bank(), 2);
    EXPECT_NE(f.shown(*f.menu).find("[x] bank 3 (F1)"), std::string::npos);

    // Removing bank 1 of three: the former bank 2 becomes bank 1 with its patterns.
    f.module->set_track_region(1, 5, menus_pattern("one", 50));
    f.module->set_track_region(2, 5, menus_pattern("two", 52));
    f.module->set_edit_bank(1);
    ASSERT_TRUE(f.choose(*f.menu, "remove selected bank"));
    ASSERT_EQ(f.module->get_banks().size(), 2u);
    EXPECT_EQ(f.module->get_banks()[1].id, 1);
    EXPECT_EQ(f.module->get_banks()[1].keyswitch, 41);
    EXPECT_EQ(f.module->get_edit_bank(), 1);
    EXPECT_EQ(f.module->get_track_region_name(1, 5), "two");
    EXPECT_EQ(f.module->get_track_region_count(), 1u);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1003D, 0x1003D}));
}

TEST(ArrangerBankMenu, ImportAddsTheFilesBankAsTheEditedOne) {
    bank_case f;
    auto source = menus_arranger();
    source->set_bank_keyswitch(0, 48);
    source->set_track_region(0, 3, menus_pattern("Funk", 60));
    source->set_track_region(0, 6, menus_pattern("Soul", 62));
    f.file("home/presets/Arranger Bank/Funk Set.qwp", source->export_bank(0));
    f.file(f.library.substr(f.tmp.path().size() + 1) + "/presets/Arranger Bank/Library Set.qwp", source->export_bank(0));
    f.module->add_bank(1, 40);
    const std::string shown = f.shown(*f.menu);
    EXPECT_NE(shown.find("[ ] import >\n  [ ] Library Set\n  -----\n  [ ] Funk Set\n"), std::string::npos) << shown;
    ASSERT_TRUE(f.choose(*f.menu, "import / Funk Set"));
    ASSERT_EQ(f.module->get_banks().size(), 3u);
    EXPECT_EQ(f.module->get_banks()[2].id, 2);
    EXPECT_EQ(f.module->get_banks()[2].keyswitch, 48);
    EXPECT_EQ(f.module->get_edit_bank(), 2);
    EXPECT_EQ(f.module->get_track_region_name(2, 3), "Funk");
    EXPECT_EQ(f.module->get_track_region_name(2, 6), "Soul");
    EXPECT_TRUE(f.alert_texts().empty());
}

TEST(ArrangerBankMenu, BadBankFilesAddNothing) {
    auto source = menus_arranger();
    source->set_bank_keyswitch(0, 48);
    source->set_track_region(0, 3, menus_pattern("Funk", 60));
    const std::string good = source->export_bank(0);
    struct row {
        const char* name;
        std::string bytes;
        bool alert;
    };
    std::string newer = good;
    chunks::write_be32(reinterpret_cast<uint8_t*>(newer.data()) + 8, 1001);
    std::string past_end = good;
    // The pattern chunk announces more than the file holds, the header agrees with the file.
    chunks::write_be32(reinterpret_cast<uint8_t*>(past_end.data()) + 64 + 4, uint32_t(good.size()));
    std::string newer_pattern = good;
    chunks::write_be32(reinterpret_cast<uint8_t*>(newer_pattern.data()) + 64 + 8, 1001);
    const row rows[] = {
        {"Newer", newer, false},
        {"Truncated", good.substr(0, good.size() - 10), true},
        {"Past end", past_end, true},
        {"Header only", good.substr(0, 20), true},
        {"Newer pattern", newer_pattern, true},
    };
    for (const row& r : rows) {
        bank_case f;
        f.file(std::string("home/presets/Arranger Bank/") + r.name + ".qwp", r.bytes);
        ASSERT_TRUE(f.choose(*f.menu, std::string("import / ") + r.name)) << r.name;
        EXPECT_EQ(f.module->get_banks().size(), 1u) << r.name;
        EXPECT_EQ(f.module->get_track_region_count(), 0u) << r.name;
        EXPECT_EQ(f.module->get_edit_bank(), 0) << r.name;
        const auto alerts = f.alert_texts();
        ASSERT_EQ(alerts.size(), r.alert ? 1u : 0u) << r.name;
        if (r.alert) {
            EXPECT_EQ(alerts[0].rfind("Holvo Oberlune: ", 0), 0u) << alerts[0];
        }
        EXPECT_EQ(f.listener.messages, std::vector<int32_t>{0x1003D}) << r.name;
    }
}

TEST(ArrangerBankMenu, ExportNamesAndSafety) {
    struct row {
        const char* typed;
        const char* written;
    };
    const row rows[] = {{"MyBank.QWP", "MyBank.QWP"}, {"MyBank", "MyBank.qwp"}, {"My.Bank", "My.Bank.qwp"}};
    for (const row& r : rows) {
        bank_case f;
        f.module->set_track_region(0, 3, menus_pattern("Funk", 60));
        f.shown(*f.menu); // the user's folder exists from the first pop-up on
        f.frame.responder.queue_file_dialog_answer({true, {f.home_folder() + "/" + r.typed}});
        ASSERT_TRUE(f.choose(*f.menu, "export selected bank"));
        EXPECT_EQ(testing_support::temp_folder::read(f.home_folder() + "/" + r.written), f.module->export_bank(0))
            << r.typed;
    }

    // A rename that fails leaves the older file whole and no other file behind.
    bank_case f;
    f.module->set_track_region(0, 3, menus_pattern("Funk", 60));
    f.shown(*f.menu);
    f.file("home/presets/Arranger Bank/Old.qwp", "older bank");
    f.menu->put_in_place = [](files::replacement_file&) { return false; };
    f.frame.responder.queue_file_dialog_answer({true, {f.home_folder() + "/Old.qwp"}});
    ASSERT_TRUE(f.choose(*f.menu, "export selected bank"));
    EXPECT_EQ(testing_support::temp_folder::read(f.home_folder() + "/Old.qwp"), "older bank");
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.home_folder())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(f.alert_texts().empty()) << "export fails silently";
}

std::vector<std::string> g_logged;
void keep_logged(const std::string& message, int, int) { g_logged.push_back(message); }

TEST(ArrangerBankMenu, AnExportOnAFullDiskSaysTheChosenFileAndLeavesNothingBehind) {
    bank_case f;
    f.module->set_track_region(0, 3, menus_pattern("Funk", 60));
    f.shown(*f.menu);
    f.file("home/presets/Arranger Bank/Old.qwp", "older bank");
    testing_support::full_folder full(f.home_folder());
    ASSERT_TRUE(full.made());
    const std::vector<std::string> before = full.files();
    f.frame.responder.queue_file_dialog_answer({true, {f.home_folder() + "/Old.qwp"}});
    g_logged.clear();
    err::set_log_hook(&keep_logged);
    ASSERT_TRUE(f.choose(*f.menu, "export selected bank"));
    err::set_log_hook(nullptr);
    EXPECT_EQ(testing_support::temp_folder::read(f.home_folder() + "/Old.qwp"), "older bank");
    EXPECT_EQ(full.files(), before) << "no hidden file left beside it";
    // The export's own line, the last, names the file chosen (the file layer's lines before it
    // say what they met).
    ASSERT_FALSE(g_logged.empty());
    const std::string& said = g_logged.back();
    EXPECT_EQ(said.find("arranger bank export: "), 0u) << said;
    EXPECT_NE(said.find(f.home_folder() + "/Old.qwp: the disk is full"), std::string::npos) << said;
    EXPECT_EQ(said.find("/."), std::string::npos) << "names no hidden file: " << said;
}

TEST(ArrangerBankMenu, ExportedBanksComeBackByteForByte) {
    bank_case f;
    f.module->add_bank(1, 52);
    f.module->set_track_region(1, 3, menus_pattern("Funk", 60));
    f.module->set_track_region(1, 300, menus_pattern("Soul", 62));
    f.module->toggle_track_region_bypass(1, 300);
    // The playing bank goes out, not the checked one.
    f.module->set_playing_bank(1);
    f.module->set_edit_bank(0);
    f.shown(*f.menu);
    f.frame.responder.queue_file_dialog_answer({true, {f.home_folder() + "/Round"}});
    ASSERT_TRUE(f.choose(*f.menu, "export selected bank"));
    const std::string written = testing_support::temp_folder::read(f.home_folder() + "/Round.qwp");
    EXPECT_EQ(written, f.module->export_bank(1));

    auto target = menus_arranger();
    arranger_bank_option_menu::import_bank_bytes(*target, written);
    ASSERT_EQ(target->get_banks().size(), 2u);
    EXPECT_EQ(target->get_banks()[1].keyswitch, 52);
    EXPECT_EQ(target->export_bank(1), written);
}

} // namespace arranger_menus_tests
