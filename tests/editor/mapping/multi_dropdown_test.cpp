// The layer-set control: its letter and fitted name drawn in the toolkit's test font, and in
// the opened editor its place in the header, its menu's loads reaching the next update, the
// loading state that ends after a failed read, and the review pictures of the header and the
// open menu in build/review/editor/documents/.
#include "editor/mapping/multi_dropdown.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/construction_test_support.h"
#include "editor/menus/menu_review.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "menu_responder.h"
#include "plugin/global_data.h"
#include "plugin/layer_set_patch.h"

namespace multi_dropdown_test {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::multi_dropdown;

using test_support::one_stereo_output;

// The look of each 5 px cell of a text in the 10 px test font from x: "X" a box, "_" none.
std::string cells(COffscreenContext& out, platform::gui::CCoord x, int count) {
    std::string pattern;
    for (int i = 0; i < count; ++i) pattern += out.getPixel(x + 5 * i + 1, 10).red > 128 ? "X" : "_";
    return pattern;
}
// Any text pixel at or right of x.
bool lit_from(COffscreenContext& out, platform::gui::CCoord x) {
    for (platform::gui::CCoord px = x; px < out.getWidth(); ++px)
        for (platform::gui::CCoord py = 0; py < out.getHeight(); ++py)
            if (out.getPixel(px, py).red > 128) return true;
    return false;
}

struct drawn_fixture {
    multi_dropdown* make(platform::gui::CCoord width) {
        VST::quendel::multi_dropdown_look look;
        look.back_colour = CColor{0, 0, 0, 255};
        look.text_colour = CColor{255, 255, 255, 255};
        look.disabled_text_colour = CColor{200, 0, 0, 255};
        look.font_name = platform::gui::test_font_name;
        look.font_size = 10;
        return new multi_dropdown(CRect(0, 0, width, 20), nullptr, -297, look, engine, 0, {}, nullptr);
    }
    sampler_engine engine{one_stereo_output(), 44100.0f, {}};
};

TEST(MultiDropdown, TheLetterWholeAndTheNameFittedBesideIt) {
    const struct {
        const char* what;
        const char* name;
        platform::gui::CCoord width;
        std::string expected; // cells from x 0: the letter, two empty cells, the name from x 15
    } rows[] = {
        {"an empty name: the background only", "", 60, "____________"},
        {"a name that fits", "ab c", 60, "X__XX_X_____"},
        {"a long name ends in ... inside the control", "abcdefghij", 45, "X__XXXXXX___"},
        {"no room for one character and ...: the letter alone", "abcdef", 30, "X___________"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        drawn_fixture f;
        f.engine.get_project()[0].set_name(r.name);
        multi_dropdown* c = f.make(r.width);
        COffscreenContext out(60, 20, CColor{0, 0, 0, 255});
        c->draw(&out);
        EXPECT_EQ(cells(out, 0, 12), r.expected);
        EXPECT_FALSE(lit_from(out, r.width)) << "drawn past the right edge";
        EXPECT_FALSE(c->isDirty());
        c->forget();
    }
}

TEST(MultiDropdown, TheIndexNamesTheLetterTheSetAndTheMenusSet) {
    drawn_fixture f;
    f.engine.get_project()[2].set_name("xy");
    multi_dropdown* c = f.make(60);
    c->set_selected_index(2);
    EXPECT_EQ(c->get_layer_set_menu()->get_index(), 2);
    EXPECT_TRUE(c->isDirty());
    c->setEnabled(false);
    COffscreenContext out(60, 20, CColor{0, 0, 0, 255});
    c->draw(&out);
    // 'C' and "xy" in the disabled colour.
    EXPECT_EQ(out.getPixel(1, 10).red, 200);
    EXPECT_EQ(out.getPixel(1, 10).green, 0);
    EXPECT_EQ(out.getPixel(16, 10).red, 200);
    EXPECT_EQ(c->get_layer_set_menu()->get_text(), "C xy");
    c->forget();
}

TEST(MultiDropdown, TheControlHoldsTheOnlyReferenceOfItsMenu) {
    drawn_fixture f;
    multi_dropdown* c = f.make(60);
    EXPECT_EQ(c->get_layer_set_menu()->get_reference_count(), 1);
    c->forget();
}

// ---- in the opened editor ------------------------------------------------------------------------

class MultiDropdownInEditor : public ::testing::Test, public construction_test::standard_editor {
protected:
    void SetUp() override {
        ASSERT_TRUE(open());
        control = dynamic_cast<multi_dropdown*>(editor->controls.at(297));
        ASSERT_NE(control, nullptr);
        files::file_access& access = plugin->get_global_data().get_file_access();
        sets = access.get_folder_for_url("com.files.home/layer sets").get_path();
        ASSERT_FALSE(sets.empty());
    }
    std::string set_bytes(const std::string& set_name, int layers) {
        dsp::sampler::multi s(set_name, std::string(), 0, 0.0f, 0.0f, 440.0f, 0, engine().get_services().host);
        for (int i = 0; i < layers; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "layer %d", i + 1);
            s.append_layer(std::make_unique<dsp::sampler::layer_audio>(name, 1));
        }
        std::string bytes;
        patch_files::create_layer_set_chunk(bytes, s);
        return bytes;
    }
    // A file below the user's "layer sets" folder.
    void write_file(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path p = std::filesystem::path(sets) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void write_set(const std::string& name, const std::string& set_name, int layers) {
        write_file(name + ".qwis", set_bytes(set_name, layers));
    }
    // A click on the control; the pop-up opens at the next update.
    void click_control() {
        driver.click(40, 90);
        dispatch(effEditIdle);
        dispatch(effEditIdle);
    }
    void save_review(const std::string& name) {
        dispatch(effEditIdle);
        driver.render();
        // The left header: 320 x 57 at (0, 78).
        COffscreenContext header(320, 57);
        for (platform::gui::CCoord y = 0; y < 57; ++y)
            for (platform::gui::CCoord x = 0; x < 320; ++x) {
                header.setFillColor(driver.pixel(x, 78 + y));
                header.fillRect(CRect(x, y, x + 1, y + 1));
            }
        EXPECT_TRUE(header.savePNG(menu_review::path("documents", name)));
    }

    gui_test::menu_responder responder;
    platform::ui::scoped_back_end responder_scope{responder};
    multi_dropdown* control = nullptr;
    std::string sets;
};

TEST_F(MultiDropdownInEditor, ALoadThroughTheMenuShowsTheNewNameAtTheNextUpdate) {
    EXPECT_EQ(control->text, "A new layer set");
    write_set("Band", "Live Band", 2);
    responder.choose("layer set / Band");
    click_control();
    EXPECT_EQ(current()[0].get_name(), "Live Band");
    dispatch(effEditIdle);
    EXPECT_EQ(control->text, "A Live Band");
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
    EXPECT_TRUE(ui.alerts_asked().empty());
    EXPECT_TRUE(responder.alerts_asked().empty());
}

TEST_F(MultiDropdownInEditor, AReadThatFailsMidWayLeavesNoBusyCover) {
    // Cut short: the reader fails once the loading state has begun.
    std::string bytes = set_bytes("Broken", 3);
    bytes.resize(bytes.size() - 40);
    write_file("Broken.qwis", bytes);
    responder.choose("layer set / Broken");
    click_control();
    dispatch(effEditIdle);
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
    EXPECT_EQ(current()[0].get_name(), "new layer set");
    EXPECT_EQ(responder.alerts_asked().size(), 1u);
}

TEST_F(MultiDropdownInEditor, ASaveNamesTheSetAfterTheFileAndRescansTheLayerSetBrowser) {
    quendel::global_obl_browser_info& browsers = *editor->global_browser_info;
    const uint64_t before = browsers.layer_sets.get_generation();
    responder.queue_file_dialog_answer({true, {sets + "/Evening"}});
    responder.choose("save as...");
    click_control();
    EXPECT_TRUE(std::filesystem::exists(sets + "/Evening.qwis"));
    EXPECT_GT(browsers.layer_sets.get_generation(), before);
    dispatch(effEditIdle);
    EXPECT_EQ(control->text, "A Evening");
    EXPECT_TRUE(responder.alerts_asked().empty());
}

TEST_F(MultiDropdownInEditor, TheUpdatePointsTheControlAtTheSelectedSet) {
    current()[3].set_name("Fourth");
    current().set_selected_multi(3);
    editor->message(0x1000F, nullptr);
    dispatch(effEditIdle);
    EXPECT_EQ(control->get_index(), 3);
    EXPECT_EQ(control->text, "D Fourth");
}

TEST_F(MultiDropdownInEditor, ReviewTheHeaderWithALongNameAndTheOpenMenu) {
    current()[0].set_name("Orchestral Strings and Warm Analogue Pads for the Second Act");
    save_review("header_long_layer_set_name.png");
    current()[0].set_name("Piano Trio");
    save_review("header_layer_set_name.png");

    // Two factory sets above the separator, the user's own below it.
    const std::string factory =
        plugin->get_global_data().get_file_access().get_folder_for_url("com.files.base/layer sets").get_path();
    for (const char* name : {"Choir", "Grand Piano"}) {
        const std::filesystem::path p = std::filesystem::path(factory) / (std::string(name) + ".qwis");
        std::ofstream(p, std::ios::binary) << set_bytes(name, 1);
    }
    write_set("Band", "Band", 1);
    write_set("Strings/Quartet", "Quartet", 1);
    write_set("Strings/Orchestra", "Orchestra", 1);
    current()[0].set_preset_url("com.files.home/layer sets/Strings/Quartet.qwis");
    const CRect screen(0, 0, 520, 420);
    // "layer set" is row 9 of the top level, "append layer set" row 10; "Strings" row 4 within.
    const struct {
        const char* file;
        std::vector<int> rows;
    } pictures[] = {{"layer_set_menu_open.png", {9, 4}}, {"layer_set_menu_append_open.png", {10, 4}}};
    for (const auto& p : pictures) {
        responder.dismiss();
        click_control();
        const auto asked = responder.menus_asked();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(menu_review::save_open(asked.back(), p.rows, screen, menu_review::path("documents", p.file)), 3u)
            << responder.last_menu();
    }
}

} // namespace multi_dropdown_test
