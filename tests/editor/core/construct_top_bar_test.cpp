// The top bar's page tabs: their constants, where a click lands, what they draw and the editor
// member that keeps them.
#include <gtest/gtest.h>

#include "construction_test_support.h"
#include "controls/switches.h"

namespace top_bar_tests {

using namespace construction_test;
using platform::gui::CCoord;

class TopBar : public ::testing::Test, public standard_editor {
protected:
    VST::Controls::vari_horizontal_switch* tabs() const { return control<VST::Controls::vari_horizontal_switch>(-302); }
};

TEST_F(TopBar, ThePageTabsKeepTheirTenBoundsAndTheEditorKeepsThem) {
    ASSERT_TRUE(open());
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(editor->page_tabs, tabs());
    EXPECT_EQ(tabs()->positions, 9);
    // Ten bounds copied, room for eleven.
    EXPECT_EQ(tabs()->bounds, (std::vector<int32_t>{0, 74, 140, 202, 295, 323, 389, 437, 529, 571, 0}));
    EXPECT_EQ(tabs()->getParentView(), editor->top_bar);
    EXPECT_EQ(tabs()->getFrameRect(), CRect(321, 24, 892, 43));
    dispatch(effEditClose);
    EXPECT_EQ(editor->page_tabs, nullptr);
}

TEST_F(TopBar, AClickTakesTheTabUnderThePointer) {
    ASSERT_TRUE(open());
    // The switch alone: the dispatcher would put the edit page back for the fifth tab.
    editor->value_changed_rows = {};
    const struct {
        CCoord x;  // from the switch's left edge
        float value;
    } rows[] = {{10, 0.0f}, {100, 0.125f}, {300, 0.5f}, {570, 1.0f}, {73, 0.0f}, {74, 0.125f}};
    for (const auto& r : rows) {
        driver.advance_ms(1000);
        driver.click(321 + r.x, 33);
        EXPECT_FLOAT_EQ(tabs()->getValue(), r.value) << r.x;
    }
}

// The shown tab's part of the handle strip, the base strip elsewhere (probe pictures of the
// sheet).
TEST_F(TopBar, TheShownTabDrawsFromTheHandleStripAndTheRestFromTheBase) {
    probe_skin probes(tmp, {2});
    ASSERT_TRUE(open());
    driver.render();
    const struct {
        CCoord x, y;
        CPoint source;
    } rows[] = {{321, 24, {1, 71}}, {394, 30, {74, 77}}, {395, 30, {75, 58}}, {600, 42, {280, 70}}, {891, 24, {571, 52}}};
    for (const auto& r : rows) EXPECT_EQ(driver.source_at(r.x, r.y), r.source) << r.x << ", " << r.y;
    tabs()->setValue(1.0f);
    driver.render();
    EXPECT_EQ(driver.source_at(321, 24), CPoint(1, 52));
    EXPECT_EQ(driver.source_at(891, 24), CPoint(571, 71));
}

} // namespace top_bar_tests
