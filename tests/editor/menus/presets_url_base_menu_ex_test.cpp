// The file commands of the preset menu base, through a subclass whose target is a text that
// its preset files hold whole.
#include "editor/menus/presets_url_base_menu_ex.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "preset_menu_fixture.h"

namespace {

using VST::quendel::presets_url_base_menu_ex;

class text_presets_menu : public presets_url_base_menu_ex {
public:
    text_presets_menu(const VST::quendel::preset_sources& s, sampler_engine& e, uint32_t tag)
        : presets_url_base_menu_ex(s, e, "com.files.main/presets/Text", nullptr, "", tag, "qwp") {}

    void load_preset(const std::string& url, platform::option_menu::native_view*, bool from_tree) override {
        state = VST::quendel::read_preset_url(*sources.files, url);
        if (from_tree) url_ = url;
        loads.push_back(url);
    }
    std::string get_preset_url() override { return url_; }
    void save_preset(const std::string& url, platform::option_menu::native_view*, bool from_tree) override {
        VST::quendel::write_preset_file(VST::quendel::path_for_url(*sources.files, url), state);
        if (from_tree) url_ = url;
    }

    // A command a subclass's own tree would offer.
    void run(int32_t kind) { item_selected(nullptr, add_item(nullptr, "command", VST::quendel::preset_item{kind, ""})); }
    void revert_for_test(void*) { run(VST::quendel::preset_revert); }
    void save_for_test(void*) { run(VST::quendel::preset_save); }

    std::string state = "TEXT state";
    std::string url_;
    std::vector<std::string> loads;
};

constexpr uint32_t text_tag = chunks::make_tag("TEXT");

struct ex_case : preset_test::preset_fixture {
    // As in a user's first session, no temporary folder yet: a copy makes it.
    ex_case() = default;
    void paste_board(const std::string& path) {
        platform::ui::pasteboard_content content;
        content.has_files = true;
        content.files.push_back(path);
        frame.responder.set_pasteboard(content);
    }
    bool paste_enabled(platform::option_menu::menu& m) { return shown(m).find("[ ] paste\n") != std::string::npos; }
};

TEST(PresetsUrlBaseMenuEx, PasteTakesOnlyARegularFileBeginningWithTheTag) {
    ex_case f;
    f.folder("clip/folder");
    f.fifo("clip/fifo");
    const struct {
        const char* what;
        uint32_t tag;
        std::string path;
        bool enabled;
    } rows[] = {
        {"the tag", text_tag, f.file("clip/a", "TEXT"), true},
        {"tag 0", 0, f.file("clip/b", std::string(4, '\0')), false},
        {"three bytes", text_tag, f.file("clip/c", "TEX"), false},
        {"another tag", text_tag, f.file("clip/d", "TEXt and more"), false},
        {"a folder", text_tag, f.tmp / "clip/folder", false},
        {"a missing file", text_tag, f.tmp / "clip/none", false},
        {"a FIFO", text_tag, f.tmp / "clip/fifo", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        f.paste_board(r.path);
        text_presets_menu m(f.sources(), f.engine, r.tag);
        EXPECT_EQ(m.can_paste(), r.enabled);
        EXPECT_EQ(f.paste_enabled(m), r.enabled);
    }
}

TEST(PresetsUrlBaseMenuEx, ChosenPastedAndRevertedPresetsLoad) {
    ex_case f;
    f.file("home/presets/Text/Mine.qwp", "TEXT mine");
    text_presets_menu m(f.sources(), f.engine, text_tag);
    m.update();
    EXPECT_EQ(m.get_text(), "please select...");
    ASSERT_TRUE(f.choose(m, "presets / Mine"));
    EXPECT_EQ(m.state, "TEXT mine");
    m.update();
    EXPECT_EQ(m.get_text(), "Mine");

    f.paste_board(f.file("home/temp/pasted.qwp", "TEXT pasted"));
    ASSERT_TRUE(f.choose(m, "paste"));
    EXPECT_EQ(m.state, "TEXT pasted");
    EXPECT_EQ(m.loads.back(), "com.files.home/temp/pasted.qwp");

    // Revert asks first; Cancel keeps what is there.
    f.frame.responder.queue_alert_answer(1);
    m.revert_for_test(nullptr);
    EXPECT_EQ(m.state, "TEXT pasted");
    f.frame.responder.queue_alert_answer(0);
    m.revert_for_test(nullptr);
    EXPECT_EQ(m.state, "TEXT mine");
    const auto asked = f.frame.responder.alerts_asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Holvo Oberlune");
    EXPECT_EQ(asked[0].message, "Are you sure?");
}

TEST(PresetsUrlBaseMenuEx, SaveOpensThePanelOnlyWithoutAFileToSaveTo) {
    ex_case f;
    text_presets_menu m(f.sources(), f.engine, text_tag);
    f.shown(m);
    const std::string user = f.tmp / "home/presets/Text";
    f.frame.responder.queue_file_dialog_answer({true, {user + "/Bright"}});
    ASSERT_TRUE(f.choose(m, "save as..."));
    EXPECT_EQ(testing_support::temp_folder::read(user + "/Bright.qwp"), "TEXT state");
    EXPECT_EQ(m.get_preset_url(), "com.files.home/presets/Text/Bright.qwp");

    // "save" writes over the current file without asking...
    m.state = "TEXT second";
    m.save_for_test(nullptr);
    EXPECT_EQ(testing_support::temp_folder::read(user + "/Bright.qwp"), "TEXT second");
    EXPECT_EQ(f.frame.responder.dialogs_asked().size(), 1u);
    // ...and asks where once that file is gone.
    std::filesystem::remove(user + "/Bright.qwp");
    f.frame.responder.queue_file_dialog_answer({true, {user + "/Bright.QWP"}});
    m.save_for_test(nullptr);
    EXPECT_EQ(f.frame.responder.dialogs_asked().size(), 2u);
    EXPECT_EQ(testing_support::temp_folder::read(user + "/Bright.QWP"), "TEXT second");
    EXPECT_FALSE(std::filesystem::exists(user + "/Bright.QWP.qwp"));
}

TEST(PresetsUrlBaseMenuEx, CopyTwiceMakesTwoFilesAndThePasteboardHoldsTheSecond) {
    ex_case f;
    text_presets_menu m(f.sources(), f.engine, text_tag);
    ASSERT_TRUE(f.choose(m, "copy"));
    m.state = "TEXT later";
    ASSERT_TRUE(f.choose(m, "copy"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/temp"), {}), 2);
    const auto board = f.frame.responder.get_pasteboard();
    ASSERT_EQ(board.files.size(), 1u);
    EXPECT_EQ(testing_support::temp_folder::read(board.files[0]), "TEXT later");
    // The name is 20 letters from A to Y.
    const std::string name = std::filesystem::path(board.files[0]).stem().string();
    EXPECT_EQ(name.size(), 20u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXY"), std::string::npos);
}

TEST(PresetsUrlBaseMenuEx, ALoadThatFailsShowsTheAlertAndLeavesNothingToTheCaller) {
    ex_case f;
    const std::string gone = f.file("home/presets/Text/Gone.qwp", "TEXT");
    // The file goes while the menu is open.
    struct vanishing : text_presets_menu {
        using text_presets_menu::text_presets_menu;
        void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override {
            text_presets_menu::prepare(view, point);
            std::filesystem::remove(file);
        }
        std::string file;
    } m(f.sources(), f.engine, text_tag);
    m.file = gone;
    f.frame.responder.choose("presets / Gone");
    EXPECT_NO_THROW(EXPECT_TRUE(m.popup(f.frame.frame, {})));
    EXPECT_EQ(m.state, "TEXT state");
    EXPECT_EQ(f.alert_texts().size(), 1u);
}

} // namespace
