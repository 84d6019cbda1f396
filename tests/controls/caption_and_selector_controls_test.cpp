// The small controls: the module caption's texts and its refusal of input, the search field's
// hint, and the layer-set grid's looks by probe, past the project's sets too.
#include "controls/caption_and_selector_controls.h"

#include <gtest/gtest.h>

#include "bitmap_control_bench.h"
#include "engine/project/multi.h"
#include "engine_bench.h"
#include "gui/fonts.h"
#include "voice/alternate.h"

namespace {

using namespace control_bench;
using dsp::sampler::keygroup;
using VST::quendel::layer_set_switch_2d;
using VST::quendel::modules_edit_text;
using VST::quendel::search_text_edit;
using strings = std::vector<std::string>;

constexpr CColor ink{255, 0, 0, 255};
constexpr CColor paper{0, 0, 0, 255};

// The arguments of a 150 x 20 text field at (10, 10) in the test font (5 px a character).
#define FIELD_ARGUMENTS(text)                                                                                     \
    CRect(10, 10, 160, 30), nullptr, -329, nullptr, CPoint(), 0.0, 0.0, nullptr, CPoint(), nullptr, CPoint(), ink, \
        ink, paper, paper, paper, 0u, true, std::string(text), 31, std::string(platform::gui::test_font_name), 10, \
        CPoint(), 0, 0, 0, nullptr, CPoint(), 0, nullptr, std::string()

// Where n characters of the test font drawn from the field's left edge end: each box leaves
// the last two of its five columns blank.
constexpr int64_t ink_end(int64_t n) { return 10 + 5 * n - 3; }

// The rightmost column of the field that shows text, or -1.
int64_t last_ink_column(bench& b) {
    b.driver.render();
    for (int64_t x = 159; x >= 10; --x)
        for (int64_t y = 10; y < 30; ++y)
            if (b.driver.pixel(x, y) == ink) return x;
    return -1;
}

// Sections of a layer for the caption: the layer's own, "Strings", the own section of the
// alternate "Alt 1" and "Brass", which "Alt 1" plays in a main slot.
struct caption_layer {
    caption_layer() : layer(e.add_layer()) {
        strings_id = layer.add_keygroup(test_support_section("Strings"));
        brass_id = layer.add_keygroup(test_support_section("Brass"));
        own_id = layer.add_keygroup(test_support_section("Alt 1 section"));
        dsp::sampler::alternate a("Alt 1", 0, own_id);
        a.main_slots.push_back({brass_id, 0});
        alternate_id = layer.add_alternate(a);
        layer.find_section(own_id)->set_owner_alternate(alternate_id);
    }
    static std::unique_ptr<keygroup> test_support_section(const std::string& name) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        return std::make_unique<keygroup>(s);
    }
    void select_only(std::initializer_list<int32_t> ids) {
        for (keygroup& s : layer.get_sections())
            s.set_flag(keygroup::flag_edit_selected, std::find(ids.begin(), ids.end(), s.get_id()) != ids.end());
    }

    engine_bench e;
    dsp::sampler::layer_audio& layer;
    int32_t strings_id = 0;
    int32_t brass_id = 0;
    int32_t own_id = 0;
    int32_t alternate_id = 0;
};

TEST(ModulesEditText, CaptionNamesWhereTheEditedModulesBelong) {
    struct row {
        const char* name;
        std::vector<int32_t (*)(const caption_layer&)> selected;
        int32_t owner_alternate;  // given to the alternate's own section; 0 keeps its owner
        std::string expected;
    };
    const auto layer_entry = [](const caption_layer&) { return keygroup::layer_section_id; };
    const auto strings = [](const caption_layer& c) { return c.strings_id; };
    const auto brass = [](const caption_layer& c) { return c.brass_id; };
    const auto own = [](const caption_layer& c) { return c.own_id; };
    const row rows[] = {
        {"nothing selected", {}, 0, "no selection"},
        {"two entries", {strings, brass}, 0, "multiple selection"},
        {"the layer's own entry", {layer_entry}, 0, "layer"},
        {"an alternate's own section", {own}, 0, "alternate / Alt 1"},
        {"an alternate id the layer does not have", {own}, 99, "no selection"},
        {"a section outside every alternate", {strings}, 0, "section / Strings"},
        {"a section an alternate plays", {brass}, 0, "section / Alt 1 / Brass"},
    };
    for (const row& r : rows) {
        caption_layer c;
        std::vector<int32_t> ids;
        for (auto pick : r.selected) ids.push_back(pick(c));
        for (keygroup& s : c.layer.get_sections())
            s.set_flag(keygroup::flag_edit_selected, std::find(ids.begin(), ids.end(), s.get_id()) != ids.end());
        if (r.owner_alternate != 0) c.layer.find_section(c.own_id)->set_owner_alternate(r.owner_alternate);
        EXPECT_EQ(modules_edit_text::caption_of(c.layer), r.expected) << r.name;
    }
}

TEST(ModulesEditText, DrawsTheCaptionAndTakesNoInput) {
    bench b;
    caption_layer c;
    auto* caption = b.add(new modules_edit_text(&c.e.engine, FIELD_ARGUMENTS("ignored")));
    c.select_only({c.strings_id});
    EXPECT_EQ(caption->caption(), "section / Strings");
    EXPECT_EQ(last_ink_column(b), ink_end(17)) << "17 characters";
    b.driver.click(20, 20);
    EXPECT_NE(b.frame->getFocusView(), caption);
    EXPECT_FALSE(caption->editing);
    VstKeyCode key{'a', 0, 0};
    EXPECT_EQ(caption->onKeyDown(key), -1);
    EXPECT_EQ(caption->onKeyUp(key), -1);
    EXPECT_EQ(caption->text, "ignored") << "its own text stays as it was";

    bench empty;
    engine_bench no_layer;
    auto* blank = empty.add(new modules_edit_text(&no_layer.engine, FIELD_ARGUMENTS("ignored")));
    EXPECT_EQ(blank->caption(), "");
    EXPECT_EQ(last_ink_column(empty), -1) << "without a layer only the background";
}

TEST(SearchTextEdit, ShowsTheHintWhileThereIsNoSearchTextAndTheFieldIsIdle) {
    bench b;
    engine_bench e;
    auto* field = b.add(new search_text_edit(&e.engine, FIELD_ARGUMENTS("empty")));
    const int64_t hint_end = ink_end(14);  // "search here..."
    const int64_t text_end = ink_end(5);    // "empty"
    EXPECT_TRUE(field->shows_hint());
    EXPECT_EQ(last_ink_column(b), hint_end);

    b.driver.click(20, 20);  // editing shows the field's own text
    ASSERT_TRUE(field->editing);
    EXPECT_FALSE(field->shows_hint());
    EXPECT_EQ(last_ink_column(b), text_end);

    b.frame->setFocusView(nullptr);
    e.engine.set_search_text("strings");  // what the editor does when the field commits
    EXPECT_FALSE(field->shows_hint());
    EXPECT_EQ(last_ink_column(b), text_end);

    e.engine.set_search_text("");
    EXPECT_TRUE(field->shows_hint()) << "cleared, and the field lost the focus";
    EXPECT_EQ(last_ink_column(b), hint_end);
}

// Five layer sets of the project hold a layer; set 2 is selected.
TEST(LayerSetSwitch2d, CellsDrawSelectedUsedOrEmptyAndPastTheProjectsSetsEmpty) {
    struct row {
        int32_t columns;
        int32_t rows;
    };
    for (const row& r : {row{4, 4}, row{5, 4}}) {
        bench b;
        engine_bench e;
        project& p = e.engine.get_project();
        p.set_selected_multi(1);
        e.add_layer();  // into the selected set 1
        p.set_selected_multi(2);
        held<CBitmap> probe(gui_test::make_probe_bitmap(400, 200));
        // 20 x 10 cells from (10, 10); empty look at (0, 100), selected (200, 0), used (200, 100).
        const CRect rect(10, 10, 10 + 20 * r.columns, 10 + 10 * r.rows);
        auto* grid = b.add(new layer_set_switch_2d(rect, &b.listener, 7, probe.get(), nullptr, CPoint(0, 100),
                                                   CPoint(200, 0), CPoint(200, 100), r.columns, r.rows, &e.engine));
        const auto cell_source = [&](int32_t index, int64_t dx, int64_t dy) {
            const CRect cell = grid->cell_rect(index);
            return b.source_at(cell.left + dx, cell.top + dy);
        };
        const auto at = [&](int32_t index) { return CPoint(20 * (index % r.columns), 10 * (index / r.columns)); };
        const auto plus = [](CPoint a, int64_t x, int64_t y) { return CPoint(a.x + x, a.y + y); };
        EXPECT_EQ(cell_source(2, 3, 4), plus(at(2), 203, 4)) << "selected";
        EXPECT_EQ(cell_source(1, 3, 4), plus(at(1), 203, 104)) << "used";
        EXPECT_EQ(cell_source(0, 0, 0), plus(at(0), 0, 100)) << "empty";
        EXPECT_EQ(cell_source(15, 19, 9), plus(at(15), 19, 109)) << "the project's last set";
        for (int32_t index = 16; index < r.columns * r.rows; ++index)
            EXPECT_EQ(cell_source(index, 1, 1), plus(at(index), 1, 101)) << "past the sets, cell " << index;
        // A click reports its cell as the grid switch does.
        b.driver.click(rect.left + 20 * (r.columns - 1) + 5, rect.top + 35);
        EXPECT_FLOAT_EQ(grid->getValue() * float(r.columns * r.rows - 1), float(r.columns - 1 + r.columns * 3));
    }
}

} // namespace
