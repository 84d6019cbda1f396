// The whole editor as its openings leave it: page 0 is the page seen in either window and
// after reopening, and an opening that fails in its last area leaves an open editor with one
// alert and a table of entries that are null or in the tree; the next opening builds it all.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "construction_test_support.h"
#include "editor/core/main_view.h"

namespace whole_editor_opening_tests {

using namespace construction_test;
using platform::gui::CView;

// What an opening built at one entry: enough to tell two openings apart.
struct built_entry {
    std::type_index type = typeid(void);
    CRect rect;
    bool visible = false;
    int32_t parent_slot = -1;
    CRect parent_rect;
    friend bool operator==(const built_entry& a, const built_entry& b) {
        return a.type == b.type && a.rect == b.rect && a.visible == b.visible &&
               a.parent_slot == b.parent_slot && a.parent_rect == b.parent_rect;
    }
};

class WholeEditorOpening : public ::testing::Test, public standard_editor {
protected:
    // The slot of the main view (1 to 34) whose tree holds the view, 0 for the lower strip's,
    // -1 for none.
    int32_t slot_of(const CView* view) const {
        for (const CView* v = view; v; v = v->getParentView()) {
            if (v == editor->extension_strip) return 0;
            for (int32_t n = 1; n <= VST::quendel::main_view::view_count; ++n)
                if (editor->main_view->get_slot(n) == v) return n;
        }
        return -1;
    }
    std::vector<built_entry> signature() const {
        std::vector<built_entry> s;
        for (CView* v : editor->controls) {
            built_entry b;
            if (v) {
                b.type = typeid(*v);
                b.rect = v->getViewSize();
                b.visible = v->isVisible();
                b.parent_slot = slot_of(v->getParentView());
                if (v->getParentView()) b.parent_rect = v->getParentView()->getViewSize();
            }
            s.push_back(b);
        }
        return s;
    }
    // The page containers the page switch shows on page 0 of a single selected layer, and the
    // ones it hides.
    void expect_page_0_shown() {
        VST::quendel::main_view* m = editor->main_view;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->get_page(), 0);
        EXPECT_EQ(m->get_slot(5), editor->root_container);
        // page 0, top bar, top-left panel, left header, left strip
        for (int32_t n : {5, 14, 15, 16, 17})
            EXPECT_TRUE(m->get_slot(n)->isVisible()) << "slot " << n;
        // the other pages, panels, left lists, overlays and covers
        for (int32_t n : {1,  2,  3,  4,  6,  7,  8,  10, 11, 12, 13, 18, 19,
                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32})
            if (m->get_slot(n)) {
                EXPECT_FALSE(m->get_slot(n)->isVisible()) << "slot " << n;
            }
        EXPECT_TRUE(editor->extension_strip->isVisible());
        EXPECT_EQ(editor->getFrame()->getView(1), editor->extension_strip);
    }
};

TEST_F(WholeEditorOpening, PageZeroIsShownAfterEveryOpeningInEitherWindow) {
    add_layer();
    for (const bool tall : {true, false, true}) {
        SCOPED_TRACE(tall ? "tall" : "short");
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        expect_page_0_shown();
        // A page left for another stays its own until the next opening, which shows page 0.
        editor->main_view->set_page(5);
        dispatch(effEditIdle);
        dispatch(effEditClose);
    }
}

TEST_F(WholeEditorOpening, AnOpeningThatFailsInItsLastAreaLeavesAnOpenEditorAndTheNextBuildsItAll) {
    add_layer();
    ASSERT_TRUE(open());
    const std::vector<built_entry> whole = signature();
    ASSERT_EQ(whole.size(), 991u);
    dispatch(effEditClose);

    // The test's own area comes after the editor's: it throws once they are all built.
    construction_fails = true;
    ASSERT_TRUE(open());
    EXPECT_TRUE(editor->is_editor_open());
    const std::vector<platform::ui::alert> alerts = ui.alerts_asked();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
    EXPECT_EQ(alerts[0].message, "construction refused");
    ASSERT_EQ(editor->controls.size(), 991u);
    size_t built = 0;
    for (size_t i = 0; i < editor->controls.size(); ++i) {
        CView* v = editor->controls[i];
        if (!v) continue;
        ++built;
        EXPECT_TRUE(in_tree(v, editor->getFrame())) << "entry " << i;
    }
    // Every area before the failing one is there, and the editor runs and draws with it.
    EXPECT_GT(built, 700u);
    dispatch(effEditIdle);
    driver.render();
    dispatch(effEditClose);
    EXPECT_TRUE(editor->controls.empty());

    construction_fails = false;
    ASSERT_TRUE(open());
    EXPECT_EQ(ui.alerts_asked().size(), 1u);
    const std::vector<built_entry> again = signature();
    ASSERT_EQ(again.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i)
        EXPECT_TRUE(again[i] == whole[i]) << "entry " << i;
    expect_page_0_shown();
}

// The last of the editor's own areas failing before it builds anything: its container and
// entries are missing, the rest opens, and the next opening builds the whole editor again.
TEST_F(WholeEditorOpening, ALastAreaThatFailsBeforeItsControlsLeavesTheRestOpen) {
    add_layer();
    std::vector<VST::quendel::construction_area> areas = VST::quendel::standard_construction_areas();
    areas.back() = [](VST::quendel::construction_plan&) { throw err::runtime_error("area refused"); };
    editor->construction_areas = areas;
    ASSERT_TRUE(open());
    EXPECT_TRUE(editor->is_editor_open());
    ASSERT_EQ(ui.alerts_asked().size(), 1u);
    EXPECT_EQ(ui.alerts_asked()[0].message, "area refused");
    ASSERT_EQ(editor->controls.size(), 991u);
    for (size_t i = 0; i < editor->controls.size(); ++i)
        if (editor->controls[i]) {
            EXPECT_TRUE(in_tree(editor->controls[i], editor->getFrame())) << "entry " << i;
        }
    // The lower strip's own controls are not there; page 0's are.
    EXPECT_EQ(editor->controls.at(661), nullptr);
    EXPECT_NE(editor->controls.at(2), nullptr);
    dispatch(effEditIdle);
    driver.render();
    dispatch(effEditClose);

    with_standard_areas();
    ASSERT_TRUE(open());
    EXPECT_EQ(ui.alerts_asked().size(), 1u);
    EXPECT_NE(editor->controls.at(661), nullptr);
    EXPECT_TRUE(in_tree(editor->controls.at(661), editor->getFrame()));
    expect_page_0_shown();
}

} // namespace whole_editor_opening_tests
