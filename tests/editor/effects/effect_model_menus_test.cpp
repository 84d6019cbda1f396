// The surround panner's mode and motion menus on a real panner, and the mic modeler's model
// menu on setup files scrambled with the resource key in the test's own resources folder, with
// impulses generated here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "editor/effects/mic_model_menu.h"
#include "editor/effects/surround_panner_menus.h"
#include "editor/menus/routing_menu_fixture.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/impulse_test_support.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"

namespace {

using namespace VST::quendel;
using dsp::sampler::surround_panner_dsp_fx_module;

struct panner_fixture {
    surround_panner_dsp_fx_module panner{"surround panner", 1, 2, dsp::sampler::surround_panner_settings{}};
    routing_test::recording_listener listener;
    editor_test::popup_frame frame;
    std::string opened(platform::option_menu::menu& m) {
        frame.responder.dismiss();
        m.popup(frame.frame, {});
        return routing_test::tree(m);
    }
    bool choose(platform::option_menu::menu& m, const std::string& path) {
        frame.responder.choose(path);
        return m.popup(frame.frame, {});
    }
};

TEST(SurroundPannerMenus, TheItemsTextAndCheckFollowTheModule) {
    panner_fixture f;
    surround_panner_mode mode(nullptr, &f.panner, nullptr, &f.listener);
    surround_panner_type type(nullptr, &f.panner, nullptr, &f.listener);
    EXPECT_EQ(editor_test::int_item_rows(mode),
              (std::vector<editor_test::int_item_row>{{"stereo", "stereo", 0, 0},
                                                      {"mono", "mono", 0, 1},
                                                      {"--------", "--------", 2, -1},
                                                      {"surround", "surround", 0, 2}}));
    EXPECT_EQ(editor_test::int_item_rows(type),
              (std::vector<editor_test::int_item_row>{{"Free", "Free", 0, 0},
                                                      {"--------", "--------", 2, -1},
                                                      {"x - Mirror", "x - Mirror", 0, 1},
                                                      {"y - Mirror", "y - Mirror", 0, 2},
                                                      {"--------", "--------", 2, -1},
                                                      {"xy - Mirror", "xy - Mirror", 0, 3},
                                                      {"--------", "--------", 2, -1},
                                                      {"sync", "sync", 0, 4}}));
    struct shown_case {
        int32_t mode;
        int32_t type;
        const char* mode_text;
        const char* type_text;
    } cases[] = {{1, 3, "mono", "xy - Mirror"}, {0, 0, "stereo", "Free"}, {5, 5, "", ""}, {-1, -1, "", ""}};
    for (const shown_case& c : cases) {
        SCOPED_TRACE(c.mode);
        f.panner.set_mode(c.mode);
        f.panner.set_link_type(c.type);
        EXPECT_EQ(mode.get_text(), c.mode_text);
        EXPECT_EQ(type.get_text(), c.type_text);
        const std::string mode_tree = f.opened(mode);
        const std::string type_tree = f.opened(type);
        if (*c.mode_text) {
            EXPECT_NE(mode_tree.find(std::string("[x] ") + c.mode_text + "\n"), std::string::npos)
                << mode_tree;
            EXPECT_NE(type_tree.find(std::string("[x] ") + c.type_text + "\n"), std::string::npos)
                << type_tree;
        } else {
            EXPECT_EQ(mode_tree.find("[x]"), std::string::npos) << mode_tree;
            EXPECT_EQ(type_tree.find("[x]"), std::string::npos) << type_tree;
        }
    }
}

TEST(SurroundPannerMenus, AChoiceIsStoredAndToldAndSeparatorsNeverReachTheModule) {
    panner_fixture f;
    f.panner.set_mode(1);
    surround_panner_mode mode(nullptr, &f.panner, nullptr, &f.listener);
    ASSERT_TRUE(f.choose(mode, "surround"));
    EXPECT_EQ(f.panner.get_mode(), 2);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1004A}));
    surround_panner_type type(nullptr, &f.panner, nullptr, &f.listener);
    ASSERT_TRUE(f.choose(type, "y - Mirror"));
    EXPECT_EQ(f.panner.get_link_type(), 2);
    // A separator handed in directly, as no pop-up would.
    mode.item_selected(f.frame.frame, mode.items().next_of(mode.items().next_of(mode.items().first())));
    EXPECT_EQ(f.panner.get_mode(), 2);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1004A, 0x1004A}));
}

// ---- the mic models ----------------------------------------------------------------------------

std::string mic_scrambled(std::string text) {
    cryption::easy_crypt::apply(text.data(), text.size(), 0, 0, (int64_t(1) << 31) - 1,
                                cryption::resource_file_key());
    return text;
}

class mic_fixture {
public:
    mic_fixture() : installed(frame.responder) {
        const char* previous = std::getenv("OBERLUNE_RESOURCES_DIR");
        had_previous = previous != nullptr;
        if (previous) previous_dir = previous;
        setenv("OBERLUNE_RESOURCES_DIR", (content.tree.tmp / "res").c_str(), 1);
        content.tree.tmp.folder("res");
        module = dsp::sampler::mic_dsp_fx_module::create_default(&content.pools);
    }
    ~mic_fixture() {
        if (had_previous)
            setenv("OBERLUNE_RESOURCES_DIR", previous_dir.c_str(), 1);
        else
            unsetenv("OBERLUNE_RESOURCES_DIR");
    }
    mic_fixture(const mic_fixture&) = delete;
    mic_fixture& operator=(const mic_fixture&) = delete;

    // Each test names its own setup file: the process reads a file's list only once.
    std::unique_ptr<mic_model_menu> make(const std::string& file_name) {
        return std::make_unique<mic_model_menu>(nullptr, file_name, false, false, nullptr, module.get(),
                                                &listener);
    }
    void setup_file(const std::string& name, const std::string& text) {
        content.tree.file("res/" + name, mic_scrambled(text));
    }
    std::string opened(platform::option_menu::menu& m) {
        frame.responder.dismiss();
        m.popup(frame.frame, {});
        return routing_test::tree(m);
    }

    impulse_test::content content;
    std::unique_ptr<dsp::sampler::mic_dsp_fx_module> module;
    routing_test::recording_listener listener;
    editor_test::popup_frame frame;
    platform::ui::scoped_back_end installed;
    bool had_previous = false;
    std::string previous_dir;
};

TEST(MicModelMenu, TheSetupFileGivesSubmenusByPathIgnoringCaseInFileOrder) {
    mic_fixture f;
    f.setup_file("mic_tree.txt", "[Dynamic/Model A]\npath = com.files.audio/Model A.wav\npicture = 3\n"
                                 "[Tube/Model B]\npath = com.files.audio/Model B.wav\n"
                                 "[Dynamic/Model C]\npath = com.files.audio/Model C.wav\n"
                                 "[dynamic/Model D]\npath = com.files.audio/Model D.wav\n"
                                 "[-]\n"
                                 "[Ribbon]\nmenu = yes\npath = com.files.audio/Ribbon.wav\n"
                                 "[No Path]\n");
    auto m = f.make("mic_tree.txt");
    EXPECT_EQ(f.opened(*m),
              "[ ] Dynamic >\n  [ ] Model A\n  [ ] Model C\n  [ ] Model D\n[ ] Tube >\n  [ ] Model B\n"
              "-----\n[ ] Ribbon >\n  [ ] Ribbon\n[ ] No Path\n");
    EXPECT_TRUE(f.frame.responder.alerts_asked().empty());
    const auto* a = mic_model_menu::data_of(routing_test::item_at(*m, "Dynamic / Model A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->path, impulse_test::content::canonical("com.files.audio/Model A.wav"));
    EXPECT_EQ(a->picture, "3");
    // The separator cannot be chosen.
    platform::option_menu::node* separator = routing_test::item_at(*m, "---------");
    ASSERT_NE(separator, nullptr);
    m->item_selected(f.frame.frame, separator);
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(MicModelMenu, TheTextAndTheCheckFollowTheModulesModel) {
    mic_fixture f;
    f.content.impulse("Model A.wav", {impulse_test::filtered_impulse(200, 1)});
    f.setup_file("mic_check.txt", "[Dynamic/Model A]\npath = com.files.audio/Model A.wav\n"
                                  "[Tube/Model B]\npath = com.files.audio/Model B.wav\n");
    auto m = f.make("mic_check.txt");
    EXPECT_EQ(m->get_text(), "please select...");
    EXPECT_EQ(f.opened(*m).find("[x]"), std::string::npos);

    f.frame.responder.choose("Dynamic / Model A");
    ASSERT_TRUE(m->popup(f.frame.frame, {}));
    EXPECT_EQ(f.module->get_impulse_url(), impulse_test::content::canonical("com.files.audio/Model A.wav"));
    EXPECT_EQ(m->get_text(), "Model A");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10048}));
    EXPECT_EQ(f.opened(*m), "[x] Dynamic >\n  [x] Model A\n[ ] Tube >\n  [ ] Model B\n");

    // The check compares the paths ignoring case.
    f.setup_file("mic_check_case.txt", "[Other/model a]\npath = com.files.audio/MODEL A.WAV\n");
    auto other = f.make("mic_check_case.txt");
    EXPECT_EQ(f.opened(*other), "[x] Other >\n  [x] model a\n");

    // The same model again loads nothing and still refreshes the view.
    f.frame.responder.choose("Dynamic / Model A");
    ASSERT_TRUE(m->popup(f.frame.frame, {}));
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10048, 0x10048}));
}

TEST(MicModelMenu, TheControlShowsTheModelsFileName) {
    struct name_case {
        const char* path;
        const char* text;
    } cases[] = {{"com.files.audio/mics/Model A.wav", "Model A"},
                 {"", "please select..."},
                 {"plain", "plain"},
                 {"a.b/noext", "noext"},
                 {"x/.hidden", ""}};
    for (const name_case& c : cases)
        EXPECT_EQ(mic_model_menu::text_of(c.path), c.text) << c.path;
}

TEST(MicModelMenu, AMissingOrCorruptSetupFileIsToldOnceAndLeavesEmptyMenus) {
    struct fault_case {
        const char* file;
        const char* bytes; // null: no file
    } cases[] = {{"mic_missing.txt", nullptr}, {"mic_empty.txt", ""}, {"mic_corrupt.txt", "[broken\n"}};
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.file);
        mic_fixture f;
        if (c.bytes) f.setup_file(c.file, c.bytes);
        auto first = f.make(c.file);
        auto second = f.make(c.file);
        EXPECT_EQ(f.frame.responder.alerts_asked().size(), 1u);
        EXPECT_EQ(f.frame.responder.alerts_asked().at(0).title, "Holvo Oberlune");
        EXPECT_TRUE(first->items().empty());
        EXPECT_TRUE(second->items().empty());
    }
}

TEST(MicModelMenu, TheShippedSetupFileReads) {
    mic_fixture f;
    const std::filesystem::path repository =
        std::filesystem::path(OBERLUNE_TEST_DATA).parent_path().parent_path();
    std::ifstream in(repository / "resources" / "bundle" / "mic_modeler_setup.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    f.content.tree.file("res/mic_shipped.txt", bytes.str());
    auto m = f.make("mic_shipped.txt");
    EXPECT_TRUE(f.frame.responder.alerts_asked().empty());
    EXPECT_EQ(f.opened(*m),
              "[ ] Dynamic >\n  [ ] Stage 58\n  [ ] Kick 112\n[ ] Condenser >\n  [ ] Studio 87\n  -----\n"
              "  [ ] Small Diaphragm\n[ ] Ribbon >\n  [ ] Ribbon\n");
    const auto* ribbon = mic_model_menu::data_of(routing_test::item_at(*m, "Ribbon / Ribbon"));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->path,
              impulse_test::content::canonical("com.files.base/Impulses/Mic Modeler/Ribbon.wav"));
}

} // namespace
