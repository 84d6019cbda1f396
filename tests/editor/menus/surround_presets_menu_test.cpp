// The mixer page's surround output presets: a saved set-up comes back whole, and files that
// hold none change nothing.
#include "editor/menus/surround_presets_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/mixer/mixer.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::surround_presets_menu;

constexpr const char* surround_folder = "com.files.main/presets/Surround Format Outputs";

struct surround_case : preset_test::preset_fixture {
    std::unique_ptr<surround_presets_menu> make() {
        return std::make_unique<surround_presets_menu>(sources(), engine, &listener, surround_folder, nullptr, "", "qwp");
    }
    dsp::mixer::mixer& mixer() { return engine.get_project().get_mixer(); }
    void set_up(int32_t layout, int32_t map_offset) {
        for (int32_t k = 0; k < 3; ++k) {
            mixer().set_surround_layout(k, dsp::sampler::audio_channel_info(layout + k));
            for (int32_t i = 0; i < 9; ++i) mixer().set_speaker_map(k, i, map_offset + k * 9 + i);
        }
    }
    std::vector<int32_t> set_up_now() {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < 3; ++k) {
            out.push_back(mixer().get_surround_layout(k).get_layout_id());
            for (int32_t i = 0; i < 9; ++i) out.push_back(mixer().get_speaker_map(k, i));
        }
        return out;
    }
    std::string user() { return tmp / "home/presets/Surround Format Outputs"; }
};

TEST(SurroundPresetsMenu, ASavedSetUpComesBackWhole) {
    surround_case f;
    auto m = f.make();
    EXPECT_EQ(f.shown(*m), "[ ] presets >\n-----\n[ ] save as...\n");
    f.set_up(5, 0);
    const std::vector<int32_t> saved = f.set_up_now();
    f.frame.responder.queue_file_dialog_answer({true, {f.user() + "/Quad"}});
    ASSERT_TRUE(f.choose(*m, "save as..."));
    EXPECT_EQ(std::filesystem::file_size(f.user() + "/Quad.qwp"), 588u);
    EXPECT_TRUE(f.listener.messages.empty());
    f.set_up(2, -1);
    ASSERT_NE(f.set_up_now(), saved);
    ASSERT_TRUE(f.choose(*m, "presets / Quad"));
    EXPECT_EQ(f.set_up_now(), saved);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10012}));
    m->update();
    EXPECT_EQ(m->get_text(), "please select...");
    EXPECT_EQ(f.shown(*m).find("[x]"), std::string::npos);
}

TEST(SurroundPresetsMenu, FilesThatHoldNoSetUpChangeNothing) {
    const struct {
        const char* what;
        std::string bytes;
        bool alert;
    } rows[] = {
        {"an empty file", "", false},
        {"100 bytes", std::string("srcf") + std::string(96, '\0'), true},
        {"a whole block of another kind", std::string("dfxm") + std::string(584, '\0'), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        surround_case f;
        f.file("home/presets/Surround Format Outputs/Odd.qwp", r.bytes);
        f.set_up(3, 1);
        const std::vector<int32_t> before = f.set_up_now();
        auto m = f.make();
        ASSERT_TRUE(f.choose(*m, "presets / Odd"));
        EXPECT_EQ(f.set_up_now(), before);
        EXPECT_TRUE(f.listener.messages.empty());
        EXPECT_EQ(f.alert_texts().size(), r.alert ? 1u : 0u);
    }
}

TEST(SurroundPresetsMenu, EveryLibraryIsListedWhateverTheProjectsLibrary) {
    surround_case f;
    f.add_library("First", "g1");
    f.add_library("Second", "g2");
    f.file("lib-g1/presets/Surround Format Outputs/One.qwp");
    f.file("lib-g2/presets/Surround Format Outputs/Two.qwp");
    f.engine.get_project().set_library_filter("Second");
    EXPECT_EQ(f.shown(*f.make()), "[ ] presets >\n  [ ] One\n  [ ] Two\n-----\n[ ] save as...\n");
}

} // namespace
