// The information pages as the construction builds them: headlines that are labels, info texts
// with their prompts, the author and keyword lines by their family rule with their limits, texts
// longer than a line cut between characters, the web-link buttons, the version line; the skin's
// regions for their pictures; the review pictures of pages 9, 10 and 11.
#include "editor/core/construct_info_pages.h"

#include <gtest/gtest.h>

#include "base/product_version.h"
#include "construction_test_support.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "gui/bitmap_recorder.h"
#include "page_skin_check.h"

namespace info_pages_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::CCoord;
using VST::Controls::text_edit;

constexpr CPoint page_origin{320, 49};
constexpr int32_t page_numbers[3] = {9, 10, 11};

class InfoPages : public ::testing::Test, public standard_editor {
protected:
    void open_pages() {
        add_layer();
        ASSERT_TRUE(open());
    }
    void show(int32_t page) {
        editor->main_view->set_page(page);
        driver.render();
    }
    text_edit* field(int32_t tag) const { return control<text_edit>(tag); }
    // Empties the field, clicks into it and types n letters.
    void type_into(int32_t tag, int n) {
        text_edit* f = field(tag);
        f->set_text("");
        const CRect r = f->getFrameRect();
        driver.advance_ms(1000);
        driver.click(r.left + 20, (r.top + r.bottom) / 2);
        for (int i = 0; i < n; ++i) driver.key('a');
        driver.key(0, VKEY_RETURN);
    }
    // How many pixels of the rectangle differ between two renderings around a change.
    template <class Change>
    int32_t pixels_changed_by(const CRect& r, Change change) {
        driver.render();
        std::vector<CColor> before;
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) before.push_back(driver.pixel(x, y));
        change();
        driver.render();
        int32_t changed = 0;
        size_t i = 0;
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) changed += !(driver.pixel(x, y) == before[i++]);
        return changed;
    }
};

TEST_F(InfoPages, TheHeadlinesAreLabelsThatNoClickEdits) {
    open_pages();
    for (const info_pages::headline_row& r : info_pages::headlines()) {
        SCOPED_TRACE(r.tag);
        text_edit* f = field(r.tag);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getParentView(), editor->main_view->get_slot(std::array{10, 12, 13}[size_t(r.page)]));
        EXPECT_EQ(f->get_text(), r.text);
        EXPECT_FALSE(f->isEnabled());
        EXPECT_EQ(f->font_style, 1);
        show(page_numbers[r.page]);
        const CRect at = f->getFrameRect();
        driver.click(at.left + 5, at.top + 5);
        EXPECT_FALSE(f->editing);
        driver.key('x');
        EXPECT_EQ(f->get_text(), r.text);
    }
}

// An info text shows "text" until the update writes the model's, and its prompt while empty and
// not edited.
TEST_F(InfoPages, TheInfoTextsShowTheirPromptsWhileEmptyAndNotEdited) {
    open_pages();
    for (const info_pages::info_text_row& r : info_pages::info_texts()) {
        SCOPED_TRACE(r.tag);
        text_edit* f = field(r.tag);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->get_text(), "text");
        EXPECT_EQ(f->hint_text, r.prompt);
        show(page_numbers[r.page]);
        f->set_text("");
        const CRect area = f->getFrameRect();
        // The prompt is drawn: taking it away changes the field's pixels ...
        const std::string prompt = f->hint_text;
        EXPECT_GT(pixels_changed_by(area, [&] { f->hint_text.clear(); }), 20);
        f->hint_text = prompt;
        // ... and so does editing, which hides it.
        EXPECT_GT(pixels_changed_by(area, [&] {
                      driver.click(area.left + 20, area.top + 5);
                      f->caret_visible = false;
                  }),
                  20);
        driver.key(0, VKEY_RETURN);
    }
}

// The lines stand where the family rule puts them and take their limits: the author names 63
// bytes, every other line 128.
TEST_F(InfoPages, TheLinesFollowTheFamilyRuleAndRefuseTheCharacterPastTheirLimit) {
    open_pages();
    for (int32_t p = 0; p < 3; ++p) {
        show(page_numbers[p]);
        for (int32_t j = 0; j < 3; ++j) {
            const int32_t author = -382 - 3 * p - j, keyword = -589 - 3 * p - j;
            SCOPED_TRACE("page " + std::to_string(page_numbers[p]) + " line " + std::to_string(j));
            ASSERT_NE(field(author), nullptr);
            ASSERT_NE(field(keyword), nullptr);
            EXPECT_EQ(field(keyword)->getViewSize(), CRect(17, 223 + 38 * j, 556, 234 + 38 * j));
            EXPECT_EQ(field(keyword)->getParentView(), field(author)->getParentView());
            EXPECT_EQ(field(author)->get_text(), "text");
            const int32_t author_limit = j == 1 ? 63 : 128;
            type_into(author, author_limit + 5);
            EXPECT_EQ(field(author)->get_text(), std::string(size_t(author_limit), 'a'));
            type_into(keyword, 133);
            EXPECT_EQ(field(keyword)->get_text(), std::string(128, 'a'));
        }
        type_into(info_pages::info_texts()[size_t(p)].tag, 133);
        EXPECT_EQ(field(info_pages::info_texts()[size_t(p)].tag)->get_text(), std::string(128, 'a'));
    }
    // The keyword lines of the first page and the attributes of the last, by the rule.
    EXPECT_EQ(field(-589)->getViewSize(), CRect(17, 223, 556, 234));
    EXPECT_EQ(field(-597)->getViewSize(), CRect(17, 299, 556, 310));
    EXPECT_EQ(field(-597)->getParentView(), editor->main_view->get_slot(13));
    // The web link's line leaves 72 pixels for its button.
    EXPECT_EQ(field(-382)->getViewSize().width() - field(-384)->getViewSize().width(), 72);
}

// What a file brings is cut to the line's limit at a character boundary when it is written in.
TEST_F(InfoPages, ATextLongerThanItsLineIsCutBetweenCharacters) {
    open_pages();
    const std::string a_umlaut = "\xC3\xA4", euro = "\xE2\x82\xAC";
    const auto repeated = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const struct {
        int32_t tag;
        std::string text, kept;
    } rows[] = {
        {-383, repeated(a_umlaut, 40), repeated(a_umlaut, 31)},  // 80 bytes into 63
        {-386, std::string(64, 'n'), std::string(63, 'n')},
        {-389, "Jos" + repeated(euro, 30), "Jos" + repeated(euro, 20)},
        {-589, repeated(euro, 50), repeated(euro, 42)},          // 150 bytes into 128
        {-597, repeated(a_umlaut, 65), repeated(a_umlaut, 64)},
        {-267, std::string(200, 'i'), std::string(128, 'i')},
    };
    for (const auto& r : rows) {
        field(r.tag)->set_text(r.text);
        EXPECT_EQ(field(r.tag)->get_text(), r.kept) << r.tag;
    }
}

TEST_F(InfoPages, TheWebLinkButtonsDrawTheirPictureBesideTheirLines) {
    probe_skin probes(tmp, {8});
    open_pages();
    for (const info_pages::button_row& r : info_pages::web_buttons()) {
        SCOPED_TRACE(r.tag);
        auto* button = control<VST::Controls::CVSTKickButton>(r.tag);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getViewSize(), CRect(495, 172, 557, 186));
        show(page_numbers[r.page]);
        EXPECT_EQ(driver.source_at(page_origin.x + 495, page_origin.y + 172), CPoint(140, 89));
        EXPECT_EQ(driver.source_at(page_origin.x + 556, page_origin.y + 185), CPoint(201, 102));
    }
}

// The version line names only this project, fits its limit and takes no editing.
TEST_F(InfoPages, TheVersionLineIsOursAndNotEditable) {
    open_pages();
    text_edit* version = field(-367);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->getParentView(), editor->settings_page);
    const std::string text = version->get_text();
    // The build's one version, the one the log and the host are told.
    EXPECT_EQ(text, std::string("Version ") + oberlune::version_text +
                        " - Oberlune by Holvo, pitch and time kit by Holvo (64 bit)");
    EXPECT_TRUE(text.ends_with("(64 bit)"));
    EXPECT_LE(text.size(), size_t(version->max_length));
    EXPECT_EQ(version->max_length, 256);
    show(7);
    const CRect at = version->getFrameRect();
    driver.click(at.left + 30, at.top + 5);
    EXPECT_FALSE(version->editing);
    driver.key('x');
    EXPECT_EQ(version->get_text(), text);
}

// Every picture the information pages and the version line read lies inside one region of its
// bitmap in the catalogue.
TEST(InfoPagesSkin, EveryLinesPictureLiesInsideARegionOfItsBitmap) {
    using namespace info_pages;
    skin_regions skin;
    const auto own = [](const CRect& r) { return CPoint(r.left, r.top); };
    skin.expect_inside("headline", page_bitmap, skin.at(own(headline_rect), headline_rect));
    skin.expect_inside("info text", page_bitmap, skin.at(own(info_text_rect), info_text_rect));
    skin.expect_inside("info text's selection", selection_look.bitmap, skin.at(selection_look.at, info_text_rect));
    for (const auto& lines : {author_lines(), keyword_lines()})
        for (const line_row& r : lines) {
            skin.expect_inside("line " + std::to_string(r.tag), page_bitmap, skin.at(r.look, r.rect));
            skin.expect_inside("line " + std::to_string(r.tag) + "'s selection", selection_look.bitmap,
                               skin.at(selection_look.at, r.rect));
        }
    skin.expect_inside("web link", button_bitmap, skin.at(web_button_look, web_button_rect, 2));
    skin.expect_inside("version", 4, skin.at(own(version_rect), version_rect));
}

// Drawing the three pages uses only pictures of the generated skin.
TEST_F(InfoPages, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    open_pages();
    skin_regions skin;
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.catalogue().bitmaps())
        ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    for (int32_t page : {9, 10, 11, 7}) show(page);
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {4u, 6u, 8u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Pages 9, 10 and 11 in the tall and the short window.
TEST_F(InfoPages, ReviewPicturesOfTheInformationPagesInBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    add_layer();
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        // The layer's page as the update will leave it: one line written, one empty.
        field(-267)->set_text("Warm felt piano, four velocity layers");
        field(-269)->set_text("");
        for (int32_t page : page_numbers) {
            show(page);
            const std::string name = "/page_" + std::to_string(page) + (tall ? "_tall.png" : "_short.png");
            EXPECT_TRUE(driver.save_png(folder + name));
        }
        dispatch(effEditClose);
    }
}

} // namespace info_pages_tests
