// The section page's edit-scope menu clicked in the open editor: each command that selects or
// deselects a group of sections (the alternates' own entries, every section, one alternate's,
// the free ones, the alternates' members) leaves the layer with the sections it names, the
// page's heading and the menu's marks show them, and the next drag on a section value reaches
// exactly those sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/caption_and_selector_controls.h"
#include "editor/core/update_fixture.h"
#include "gui_support/menu_responder.h"

namespace edit_scope_in_editor_tests {

using namespace update_test;
using dsp::sampler::alternate;

constexpr int32_t tag_scope_menu = -165;
constexpr int32_t tag_heading = -364;
constexpr int32_t tag_volume = -224;
constexpr int32_t volume_parameter = 14;

CRect frame_rect(const platform::gui::CView* view, const platform::gui::CFrame* frame) {
    CRect r = view->getViewSize();
    for (const platform::gui::CView* p = view->getParentView(); p && p != frame; p = p->getParentView())
        r.offset(p->getViewSize().left, p->getViewSize().top);
    return r;
}

// Two alternates (A holds s1 and s2, B holds s3) and a free section s4, on the section page.
class EditScopeInEditor : public ::testing::Test, public update_editor {
protected:
    void SetUp() override {
        layer = add_layer();
        for (int32_t i = 1; i <= 4; ++i) ids.push_back(layer->add_keygroup(test_support::section(0, numbered("s", i))));
        add_alternate("A", {ids[0], ids[1]});
        add_alternate("B", {ids[2]});
        ASSERT_TRUE(open());
        current().set_edit_page(1);
        editor->full_gui_update();
        dispatch(effEditIdle);
    }
    void add_alternate(const std::string& name, const std::vector<int32_t>& sections) {
        auto own = test_support::section(0, name + " entry");
        const int32_t own_id = layer->add_keygroup(std::move(own));
        alternate a(name, 0, own_id);
        for (std::size_t i = 0; i < sections.size(); ++i) a.main_slots[i].section_id = sections[i];
        const int32_t id = layer->add_alternate(a);
        layer->find_section(own_id)->set_owner_alternate(id);
    }
    // The layer entry, s2 and s4 edited, as a musician may have left them, and the entries named.
    void start_from_a_mixed_selection(const std::set<std::string>& also = {}) {
        for (keygroup& s : layer->get_sections()) {
            const bool on = s.is_layer_section() || s.get_name() == "s2" || s.get_name() == "s4" ||
                            also.count(s.get_name()) != 0;
            s.set_flag(keygroup::flag_edit_selected, on);
        }
    }
    CPoint centre_of(int32_t tag) {
        const CRect r = frame_rect(control<platform::gui::CView>(tag), editor->getFrame());
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A click on the scope menu, answered with the path (or dismissed), then the editor's idle.
    void click_scope_menu(const std::string& path) {
        if (path.empty()) responder.dismiss();
        else responder.choose(path);
        const CPoint c = centre_of(tag_scope_menu);
        driver.advance_ms(1000);  // no two clicks make a double click
        driver.click(c.x, c.y);
        dispatch(effEditIdle);
    }
    static std::string name_of(const keygroup& s) { return s.is_layer_section() ? "layer" : s.get_name(); }
    // The names of the edit-selected entries, the layer entry as "layer".
    std::set<std::string> selected() {
        std::set<std::string> names;
        for (const keygroup& s : layer->get_sections())
            if (s.has_flag(keygroup::flag_edit_selected)) names.insert(name_of(s));
        return names;
    }
    std::string heading() { return control<VST::quendel::modules_edit_text>(tag_heading)->caption(); }
    static std::string review_folder() {
        const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/modulation";
        std::filesystem::create_directories(folder);
        return folder;
    }

    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    layer_audio* layer = nullptr;
    std::vector<int32_t> ids;  // of s1 to s4
};

TEST_F(EditScopeInEditor, EachGroupCommandSelectsItsSectionsAndTheNextEditReachesExactlyThose) {
    const struct {
        const char* path;
        std::set<std::string> selected;
        const char* heading;
        std::set<std::string> also_at_start;  // besides the layer entry, s2 and s4
    } cases[] = {
        {"select all alternates", {"A entry", "B entry"}, "multiple selection", {}},
        {"deselect all alternates", {"layer", "s2", "s4"}, "multiple selection", {"A entry"}},
        {"select all sections", {"s1", "s2", "s3", "s4"}, "multiple selection", {"B entry"}},
        {"deselect all sections", {"layer", "B entry"}, "multiple selection", {"B entry"}},
        {"select all sections in alternate / A", {"s1", "s2"}, "multiple selection", {}},
        {"deselect all sections in alternate / A", {"layer", "s4"}, "multiple selection", {}},
        {"select all free sections", {"s4"}, "section / s4", {}},
        {"deselect all free sections", {"layer", "s2"}, "multiple selection", {}},
        {"select all sections in alternate / all alternates", {"s1", "s2", "s3"}, "multiple selection", {}},
        {"deselect all sections in alternate / all alternates", {"layer", "s4"}, "multiple selection", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        start_from_a_mixed_selection(c.also_at_start);
        // Every section at -54 dB, room for the drag to raise it.
        for (keygroup& s : layer->get_sections()) s.set_automation_value(volume_parameter, 0.5f);
        std::map<std::string, double> before;
        for (const keygroup& s : layer->get_sections()) before[name_of(s)] = s.get_automation_value(volume_parameter).value;
        click_scope_menu(c.path);
        ASSERT_TRUE(responder.unresolved().empty()) << responder.last_menu();
        EXPECT_EQ(selected(), c.selected);
        // The heading names the selection; the menu, opened again, marks its sections.
        EXPECT_EQ(heading(), c.heading);
        click_scope_menu("");
        const std::string menu = responder.last_menu();
        for (const char* name : {"s1", "s2", "s3", "s4"}) {
            const std::string mark = (c.selected.count(name) ? "[x] " : "[ ] ") + std::string(name) + "\n";
            EXPECT_NE(menu.find(mark), std::string::npos) << mark << menu;
        }
        // A drag up on the section volume: the selected sections take one new value, no other
        // section changes.
        const CPoint v = centre_of(tag_volume);
        driver.advance_ms(1000);
        driver.drag({v, CPoint(v.x, v.y - 10), CPoint(v.x, v.y - 30)});
        dispatch(effEditIdle);
        std::set<double> edited;
        for (const keygroup& s : layer->get_sections()) {
            const std::string name = name_of(s);
            const double volume = s.get_automation_value(volume_parameter).value;
            if (c.selected.count(name)) {
                EXPECT_GT(volume, before[name]) << name;
                edited.insert(volume);
            } else {
                EXPECT_EQ(volume, before[name]) << name;
            }
        }
        EXPECT_EQ(edited.size(), 1u);
    }
    // The page after the last command, its heading naming the selection.
    driver.render();
    EXPECT_TRUE(driver.save_png(review_folder() + "/edit_scope_in_alternates.png"));
}

// The group commands keep what the musician had selected outside their group, and a command on
// an alternate that holds no section selects nothing, so the heading says so.
TEST_F(EditScopeInEditor, DeselectingAGroupKeepsTheRestAndAnEmptyAlternateSelectsNothing) {
    add_alternate("C", {});
    start_from_a_mixed_selection();
    click_scope_menu("deselect all sections in alternate / B");
    EXPECT_EQ(selected(), (std::set<std::string>{"layer", "s2", "s4"}));
    click_scope_menu("select all sections in alternate / C");
    EXPECT_EQ(selected(), std::set<std::string>{});
    EXPECT_EQ(heading(), "no selection");
}

} // namespace edit_scope_in_editor_tests
