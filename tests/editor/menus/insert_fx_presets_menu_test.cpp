// The insert-effect bank menus: saving, loading and adding banks, the pasteboard, removing every
// effect after a question, and the files a damaged bank or a vanished chain leave alone.
#include "editor/menus/insert_fx_presets_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/chunks/byte_order.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/project.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::channel_insert_fx_presets;
using VST::quendel::section_insert_fx_presets;
using dsp::sampler::dsp_fx_chain;

constexpr const char* bank_folder_url = "com.files.main/presets/insert fx bank";
constexpr int32_t bank_event = 0x10044;

struct bank_case : preset_test::preset_fixture {
    // As in a user's first session, no temporary folder yet: a copy makes it.
    bank_case() {
        folder("home/presets/insert fx bank");
        for (auto& s : layer->get_sections())
            if (s.is_layer_section()) section_id = s.get_id();
        channel_id = engine.get_project().get_mixer().add_bus(dsp::sampler::audio_channel_info(2));
    }
    std::unique_ptr<section_insert_fx_presets> section_menu() {
        auto m = std::make_unique<section_insert_fx_presets>(sources(), engine, &listener, bank_folder_url, nullptr, "", "qwp");
        m->section_id = section_id;
        return m;
    }
    std::unique_ptr<channel_insert_fx_presets> channel_menu() {
        return std::make_unique<channel_insert_fx_presets>(sources(), engine, &listener, bank_folder_url, nullptr, "",
                                                           "qwp", channel_id);
    }
    dsp_fx_chain& section_chain() { return layer->find_section(section_id)->effects(); }
    dsp_fx_chain& channel_chain() { return engine.get_project().get_mixer().find_channel(channel_id)->get_chain(); }
    int32_t add_delay(dsp_fx_chain& c, uint32_t flags = 0) {
        const int32_t id = c.add_module(dsp::sampler::delay_dsp_fx_module::create_default(false, nullptr));
        if (flags) c.find_by_id(id, [&](dsp::sampler::dsp_fx_module& m) { m.set_flag(flags, true); });
        return id;
    }
    int32_t add_tuner(dsp_fx_chain& c) { return c.add_module(dsp::sampler::chromatic_tuner_dsp_fx_module::create_default()); }
    // "id:type name" for every module, in order.
    static std::string modules_of(dsp_fx_chain& c) {
        std::string out;
        c.for_each_module([&](dsp::sampler::dsp_fx_module& m) {
            out += std::to_string(m.get_id()) + ":" + std::to_string(m.get_type_id()) + " ";
        });
        return out;
    }
    void save_panel(const std::string& name) {
        frame.responder.queue_file_dialog_answer({true, {tmp / ("home/presets/insert fx bank/" + name)}});
    }
    void paste_board(const std::string& path) {
        platform::ui::pasteboard_content content;
        content.has_files = true;
        content.files.push_back(path);
        frame.responder.set_pasteboard(content);
    }
    std::string shown_text(platform::option_menu::menu& m) {
        m.update();
        return m.get_text();
    }
    int32_t section_id = 0;
    int32_t channel_id = 0;
};

TEST(InsertFxPresetsMenu, SaveAsNamesTheChainAndTheFileHoldsItsOwnUrl) {
    bank_case f;
    f.add_delay(f.section_chain());
    f.add_tuner(f.section_chain());
    auto m = f.section_menu();
    EXPECT_EQ(f.shown_text(*m), "please select...");
    f.save_panel("Echoes");
    ASSERT_TRUE(f.choose(*m, "save as..."));
    const std::string url = "com.files.home/presets/insert fx bank/Echoes.qwp";
    EXPECT_EQ(f.section_chain().get_name(), url);
    EXPECT_EQ(f.shown_text(*m), "Echoes");
    const std::string bytes = testing_support::temp_folder::read(f.tmp / "home/presets/insert fx bank/Echoes.qwp");
    EXPECT_EQ(bytes.substr(0, 4), "mfxc");
    EXPECT_NE(bytes.find(url), std::string::npos);
    // Loaded into the channel's chain, it shows the same name there.
    auto channel = f.channel_menu();
    ASSERT_TRUE(f.choose(*channel, "load preset / Echoes"));
    EXPECT_EQ(f.shown_text(*channel), "Echoes");
    EXPECT_EQ(f.channel_chain().size(), 2u);
    EXPECT_EQ(f.listener.messages, std::vector<int32_t>{bank_event});
}

TEST(InsertFxPresetsMenu, LoadReplacesAndAddAppendsKeepingTheName) {
    bank_case f;
    f.add_delay(f.section_chain());
    f.save_panel("One");
    auto m = f.section_menu();
    ASSERT_TRUE(f.choose(*m, "save as..."));
    // The channel keeps a module with the kept flag and one without.
    f.add_delay(f.channel_chain(), dsp::sampler::fx_kept);
    f.add_tuner(f.channel_chain());
    f.channel_chain().set_name("com.files.home/presets/insert fx bank/Before.qwp");
    auto channel = f.channel_menu();
    ASSERT_TRUE(f.choose(*channel, "add preset / One"));
    EXPECT_EQ(f.channel_chain().size(), 3u);
    EXPECT_EQ(f.shown_text(*channel), "Before");
    ASSERT_TRUE(f.choose(*channel, "load preset / One"));
    // The kept delay stays; the tuner and the added delay give way to the bank's delay.
    EXPECT_EQ(f.channel_chain().size(), 2u);
    EXPECT_EQ(f.shown_text(*channel), "One");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{bank_event, bank_event}));
}

TEST(InsertFxPresetsMenu, SaveSelectedWithNothingSelectedWritesAnEmptyChain) {
    bank_case f;
    f.add_delay(f.section_chain());
    auto m = f.section_menu();
    f.save_panel("Nothing");
    ASSERT_TRUE(f.choose(*m, "save selected as..."));
    // The chain keeps its name.
    EXPECT_EQ(f.section_chain().get_name(), "");
    const std::string bytes = testing_support::temp_folder::read(f.tmp / "home/presets/insert fx bank/Nothing.qwp");
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12), 0u);
    // Loading it empties the channel's chain but for its kept module.
    const int32_t kept = f.add_delay(f.channel_chain(), dsp::sampler::fx_kept);
    f.add_tuner(f.channel_chain());
    auto channel = f.channel_menu();
    ASSERT_TRUE(f.choose(*channel, "load preset / Nothing"));
    EXPECT_TRUE(f.channel_chain().find_by_id(kept, [](dsp::sampler::dsp_fx_module&) {}));
    EXPECT_EQ(f.channel_chain().size(), 1u);
}

TEST(InsertFxPresetsMenu, RemoveAllAsksOnlyForAChainWithEffects) {
    bank_case f;
    auto m = f.section_menu();
    ASSERT_TRUE(f.choose(*m, "remove all insert fx"));
    EXPECT_TRUE(f.frame.responder.alerts_asked().empty());
    f.add_delay(f.section_chain());
    f.section_chain().set_name("com.files.home/presets/insert fx bank/X.qwp");
    EXPECT_EQ(f.shown_text(*m), "X");
    f.frame.responder.queue_alert_answer(1); // Cancel
    ASSERT_TRUE(f.choose(*m, "remove all insert fx"));
    EXPECT_EQ(f.section_chain().size(), 1u);
    f.frame.responder.queue_alert_answer(0); // OK
    ASSERT_TRUE(f.choose(*m, "remove all insert fx"));
    EXPECT_EQ(f.section_chain().size(), 0u);
    EXPECT_EQ(f.shown_text(*m), "please select...");
    ASSERT_EQ(f.alert_texts().size(), 2u);
    EXPECT_EQ(f.alert_texts()[0], "Holvo Oberlune: Are you sure to remove all Insert Effects?");
    EXPECT_EQ(f.listener.messages, std::vector<int32_t>{bank_event});
}

TEST(InsertFxPresetsMenu, PasteIsOfferedOnlyForAChainFile) {
    bank_case f;
    f.folder("clip/folder");
    const struct {
        const char* what;
        std::string file; // "" none, "/folder" the folder
        std::string bytes;
        bool enabled;
    } rows[] = {
        {"a chain", "p", "mfxc and more", true},
        {"other bytes", "p", "dfxm and more", false},
        {"an empty file", "p", "", false},
        {"three bytes of the tag", "p", "mfx", false},
        {"a folder", "/folder", "", false},
        {"no path", "", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.file == "p")
            f.paste_board(f.file("clip/p.qwp", r.bytes));
        else if (!r.file.empty())
            f.paste_board(f.tmp / ("clip" + r.file));
        else
            f.frame.responder.set_pasteboard({});
        auto m = f.section_menu();
        EXPECT_EQ(f.shown(*m).find("[ ] paste\n") != std::string::npos, r.enabled);
    }
}

TEST(InsertFxPresetsMenu, CopyAndPasteMoveTheChainThroughATemporaryFile) {
    bank_case f;
    f.add_delay(f.section_chain());
    const int32_t tuner = f.add_tuner(f.section_chain());
    f.section_chain().find_by_id(tuner, [](dsp::sampler::dsp_fx_module& m) { m.set_flag(dsp::sampler::fx_selected, true); });
    auto m = f.section_menu();
    ASSERT_TRUE(f.choose(*m, "copy selected"));
    ASSERT_EQ(f.frame.responder.get_pasteboard().files.size(), 1u);
    auto channel = f.channel_menu();
    ASSERT_TRUE(f.choose(*channel, "paste"));
    ASSERT_EQ(f.channel_chain().size(), 1u);
    ASSERT_TRUE(f.choose(*m, "copy"));
    ASSERT_TRUE(f.choose(*channel, "paste"));
    EXPECT_EQ(f.channel_chain().size(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/temp"), {}), 2);
}

TEST(InsertFxPresetsMenu, ADamagedBankShowsItsAlertAndLeavesTheChain) {
    bank_case f;
    f.add_delay(f.section_chain());
    f.add_tuner(f.section_chain());
    std::string whole(f.section_chain().get_chunk_size(), '\0');
    ASSERT_TRUE(f.section_chain().save_chunk(whole.data(), uint32_t(whole.size())));
    std::string newer = whole;
    chunks::write_be32(reinterpret_cast<uint8_t*>(newer.data()) + 8, 1001);
    std::string missing = whole; // counts three modules, holds two
    chunks::write_be32(reinterpret_cast<uint8_t*>(missing.data()) + 12, 3);
    std::string cut_module = whole.substr(0, 64 + 12);
    chunks::write_be32(reinterpret_cast<uint8_t*>(cut_module.data()) + 4, uint32_t(cut_module.size() - 8));
    const struct {
        const char* what;
        std::string bytes;
        const char* alert;
    } rows[] = {
        {"cut short", whole.substr(0, whole.size() - 10), "cannot load insert effects bank! the file is damaged:\nits size runs past the end of the file"},
        {"a newer version", newer, "cannot load insert effects bank! newer version needed!"},
        {"a module missing", missing, "cannot load insert effects bank! the file is damaged:\neffects are missing"},
        {"a module cut", cut_module, "cannot load insert effects bank! the file is damaged:\nan effect's chunk runs past the end"},
        {"another kind of file", "qept" + whole.substr(4), "the file holds no insert effects bank!"},
    };
    f.add_tuner(f.channel_chain());
    f.channel_chain().set_name("keep");
    const std::string before = bank_case::modules_of(f.channel_chain());
    auto channel = f.channel_menu();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        f.file("base/presets/insert fx bank/Bad.qwp", r.bytes);
        ASSERT_TRUE(f.choose(*channel, "load preset / Bad"));
        ASSERT_FALSE(f.alert_texts().empty());
        EXPECT_EQ(f.alert_texts().back(), std::string("Holvo Oberlune: ") + r.alert);
        EXPECT_EQ(bank_case::modules_of(f.channel_chain()), before);
        EXPECT_EQ(f.channel_chain().get_name(), "keep");
    }
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(InsertFxPresetsMenu, NoChainMeansEveryCommandDoesNothing) {
    bank_case f;
    f.add_delay(f.section_chain());
    f.file("base/presets/insert fx bank/A.qwp", "mfxc");
    auto m = f.section_menu();
    m->section_id = 0;
    f.frame.responder.set_pasteboard({});
    for (const char* item : {"load preset / A", "add preset / A", "copy", "copy selected", "remove all insert fx"})
        ASSERT_TRUE(f.choose(*m, item)) << item;
    EXPECT_TRUE(f.frame.responder.get_pasteboard().files.empty());
    EXPECT_TRUE(f.frame.responder.alerts_asked().empty());
    EXPECT_EQ(f.section_chain().size(), 1u);
    EXPECT_TRUE(f.listener.messages.empty());
    // A channel id no channel has finds no chain either.
    channel_insert_fx_presets gone(f.sources(), f.engine, &f.listener, bank_folder_url, nullptr, "", "qwp", 9999);
    EXPECT_EQ(gone.get_chain(), nullptr);
}

TEST(InsertFxPresetsMenu, AFolderOutsideTheMainFoldersIsListedAlone) {
    bank_case f;
    f.file("home/own banks/Mine.qwp", "mfxc");
    f.file("base/own banks/Factory.qwp", "mfxc");
    section_insert_fx_presets m(f.sources(), f.engine, &f.listener, "com.files.home/own banks", nullptr, "", "qwp");
    const std::string text = f.shown(m);
    EXPECT_EQ(text.substr(0, text.find("-----\n[ ] copy")),
              "[ ] load preset >\n  [ ] Mine\n[ ] add preset >\n  [ ] Mine\n");
}

} // namespace
