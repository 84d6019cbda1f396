// Clicks on the whole editor: on every page, left list and settings tab, a press at the centre
// of each visible control of the table reaches that control and no other. The editor's
// listener writes down who reported and passes nothing on, so no click changes the engine or
// the page; a control that takes the press without reporting is the one the frame saw take it,
// and where no control takes it, the first view the containers offer it to counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "controls/buttons.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/main_view.h"
#include "update_fixture.h"

namespace whole_editor_clicks_tests {

using namespace update_test;
using platform::gui::CControl;
using platform::gui::CView;
using platform::gui::CViewContainer;

// The editor whose listener only writes down, while a click is made, what reached it.
class click_recording_editor : public CVSTEffectEditor {
public:
    using CVSTEffectEditor::CVSTEffectEditor;
    void valueChanged(platform::gui::CDrawContext* context, CControl* control) override {
        if (!recording) return CVSTEffectEditor::valueChanged(context, control);
        reported.push_back(control);
    }
    void controlBeginEdit(platform::gui::CDrawContext* context, CControl* control) override {
        if (!recording) return CVSTEffectEditor::controlBeginEdit(context, control);
        reported.push_back(control);
    }
    void controlEndEdit(platform::gui::CDrawContext* context, CControl* control) override {
        if (!recording) return CVSTEffectEditor::controlEndEdit(context, control);
        reported.push_back(control);
    }
    int32_t message(int32_t id, void* data) override {
        if (!recording) return CVSTEffectEditor::message(id, data);
        return 0;
    }
    bool recording = false;
    std::vector<CControl*> reported;
};

class click_recording_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override {
        return std::make_unique<click_recording_editor>(&effect);
    }
};

click_recording_factory& clicks_factory() {
    static click_recording_factory factory;
    return factory;
}

// The layer's option bits that show the left lists and panels in place of the left strip.
constexpr uint32_t left_list_1_flag = 0x2000;
constexpr uint32_t left_list_2_flag = 0x1000;
constexpr uint32_t left_list_3_flag = 0x4000;
constexpr uint32_t page_6_left_flag = 0x20;
constexpr uint32_t page_2_left_flag = 0x80000;
constexpr uint32_t left_flags =
    left_list_1_flag | left_list_2_flag | left_list_3_flag | page_6_left_flag | page_2_left_flag;

// The selected layer: a new one (its own section only, none edited), one with an edited
// section, one that hosts the test instrument, or none at all.
enum class layer_kind { plain, with_section, plugin, none };

struct page_state {
    const char* name;
    int32_t page;
    uint32_t flags;
    int settings_tab;          // 0 to 4 on page 7, else -1
    int32_t browser_type = -1; // 0 to 5 on page 5
    layer_kind layer = layer_kind::plain;
    // The left list of page 0, which the page switch never shows by itself: shown by the test.
    bool left_list_0 = false;
    // The layer's tuning flags on page 12: bit 0x2 clear tunes by steps (the step editors
    // shown), set by the other controls; -1 leaves the new layer's.
    int32_t tuning_flags = -1;
};

const page_state page_states[] = {
    {"page 0", 0, 0, -1},
    {"page 1", 1, 0, -1},
    {"page 1 with its left list", 1, left_list_1_flag, -1},
    {"page 2", 2, 0, -1},
    {"page 2 with its left list", 2, left_list_2_flag, -1},
    {"page 2 with its left panel", 2, page_2_left_flag, -1},
    {"page 3", 3, 0, -1},
    {"page 3 with its left list", 3, left_list_3_flag, -1},
    {"page 5 with layers", 5, 0, -1, 0},
    {"page 5 with layer sets", 5, 0, -1, 1},
    {"page 5 with projects", 5, 0, -1, 2},
    {"page 5 with sections", 5, 0, -1, 3},
    {"page 5 with audio files", 5, 0, -1, 4},
    {"page 5 with MIDI files", 5, 0, -1, 5},
    {"page 6", 6, 0, -1},
    {"page 6 with its left panel", 6, page_6_left_flag, -1},
    {"settings tab A", 7, 0, 0},
    {"settings tab B", 7, 0, 1},
    {"settings tab C", 7, 0, 2},
    {"settings tab D", 7, 0, 3},
    {"settings tab E", 7, 0, 4},
    {"page 8", 8, 0, -1},
    {"page 9", 9, 0, -1},
    {"page 10", 10, 0, -1},
    {"page 11", 11, 0, -1},
    {"page 12", 12, 0, -1},
    {"page 0 with its left list", 0, 0, -1, -1, layer_kind::plain, true},
    {"page 0 with a section", 0, 0, -1, -1, layer_kind::with_section},
    {"page 1 with a section", 1, 0, -1, -1, layer_kind::with_section},
    {"page 2 with a section", 2, 0, -1, -1, layer_kind::with_section},
    {"page 3 with a section", 3, 0, -1, -1, layer_kind::with_section},
    {"page 12 with a section", 12, 0, -1, -1, layer_kind::with_section},
    {"page 12 tuned by steps", 12, 0, -1, -1, layer_kind::plain, false, 0},
    {"page 12 tuned otherwise", 12, 0, -1, -1, layer_kind::plain, false, 0x2},
    {"page 0 of a plug-in layer", 0, 0, -1, -1, layer_kind::plugin},
    {"page 1 of a plug-in layer", 1, 0, -1, -1, layer_kind::plugin},
    {"page 2 of a plug-in layer", 2, 0, -1, -1, layer_kind::plugin},
    {"page 6 of a plug-in layer", 6, page_6_left_flag, -1, -1, layer_kind::plugin},
    {"page 5 without a layer", 5, 0, -1, 1, layer_kind::none},
    {"page 6 without a layer", 6, 0, -1, -1, layer_kind::none},
    {"settings tab A without a layer", 7, 0, 0, -1, layer_kind::none},
};

// The views a construction puts over others on purpose, while they are shown.
constexpr int32_t covers[] = {365, 394, 395, 520, 651, 652, 653};

// The rectangle of the view in the frame's coordinates.
CRect frame_rect(const CView* view, const platform::gui::CFrame* frame) {
    CRect r = view->getViewSize();
    for (const CView* p = view->getParentView(); p && p != frame; p = p->getParentView())
        r.offset(p->getViewSize().left, p->getViewSize().top);
    return r;
}

bool shown_in(const CView* view, const platform::gui::CFrame* frame) {
    for (const CView* v = view; v && v != frame; v = v->getParentView())
        if (!v->isVisible()) return false;
    return in_tree(view, frame);
}

bool is_ancestor(const CView* maybe, const CView* view) {
    for (const CView* v = view ? view->getParentView() : nullptr; v; v = v->getParentView())
        if (v == maybe) return true;
    return false;
}

std::string describe(const CView* view, const std::vector<CView*>& table) {
    if (!view) return "nothing";
    const auto it = std::find(table.begin(), table.end(), view);
    char text[160];
    const CRect r = view->getViewSize();
    std::snprintf(text, sizeof text, "%s%d %s (%lld, %lld, %lld, %lld)",
                  it == table.end() ? "view outside the table " : "entry ",
                  it == table.end() ? 0 : int(it - table.begin()), typeid(*view).name(), (long long)r.left,
                  (long long)r.top, (long long)r.right, (long long)r.bottom);
    return text;
}

// The editor of the opened project (its full update run, so that the pages show what the
// engine's state asks for) and the clicks.
class clicks_fixture : public update_editor {
public:
    clicks_fixture() : update_editor(&clicks_factory()) {}

    click_recording_editor& recorder() const { return static_cast<click_recording_editor&>(*editor); }

    void apply_state(const page_state& s) {
        if (layer) {
            layer->set_selected(true);
            layer->clear_flags(left_flags);
            layer->set_flags(s.flags);
        }
        editor->main_view->set_page(s.page);
        editor->main_view->update_pages();
        if (s.left_list_0) {
            // In the place of the left header and the left strip, as the other left lists.
            editor->main_view->get_slot(21)->setVisible(true);
            for (int32_t n : {16, 17})
                editor->main_view->get_slot(n)->setVisible(false);
        }
        if (s.tuning_flags >= 0 && layer && layer->get_tuning().get_flags() != s.tuning_flags) {
            layer->get_tuning().set_flags(s.tuning_flags);
            editor->update_tuning_area();
        }
        if (s.browser_type >= 0 && editor->global_browser_info->browser_type != s.browser_type) {
            editor->global_browser_info->browser_type = s.browser_type;
            editor->update_browser_controls();
        }
        if (s.settings_tab < 0) return;
        CViewContainer* tabs[] = {editor->settings_tab_a, editor->settings_tab_b, editor->settings_tab_c,
                                  editor->settings_tab_d, editor->settings_tab_e};
        for (int i = 0; i < 5; ++i)
            tabs[i]->setVisible(i == s.settings_tab);
    }

    // The table entry that holds the view (itself or its nearest ancestor in the table), or the
    // view itself when none does.
    CView* table_owner(CView* view) const {
        for (CView* v = view; v; v = v->getParentView())
            if (table.count(v)) return v;
        return view;
    }

    // The views the containers offer a press at the point to, topmost first (a container
    // offers it to its children before the views below it), down to the table's entries; a
    // table entry is entered only on the way to `target`.
    void offered(CView* view, const CPoint& where, const CView* target, std::vector<CView*>& out) const {
        auto* c = dynamic_cast<CViewContainer*>(view);
        if (!c || (table.count(view) && !is_ancestor(view, target))) {
            out.push_back(view);
            return;
        }
        CPoint local = where;
        if (view != editor->getFrame()) local.offset(-c->getViewSize().left, -c->getViewSize().top);
        for (int32_t i = c->getNbViews() - 1; i >= 0; --i) {
            CView* child = c->getView(i);
            if (child->isVisible() && child->getMouseEnabled() &&
                child->hitTest(local, platform::gui::kLButton))
                offered(child, local, target, out);
        }
    }

    // Where the press went: the control that reported from inside the control the frame saw
    // take the press (a view may pass presses to children of its own), else that control, else
    // none.
    CView* press_taker(platform::gui::CMouseEventResult result) const {
        if (result != platform::gui::kMouseEventHandled &&
            result != platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return nullptr;
        CView* took = editor->getFrame()->getLastPressedControl();
        const auto& reported = recorder().reported;
        for (auto it = reported.rbegin(); it != reported.rend(); ++it)
            if (!took || *it == took || is_ancestor(took, *it)) return *it;
        return took;
    }

    // Whether the expected control lies under a cover that is shown: what a click there
    // reaches is for the cover's own tests to say.
    bool under_a_shown_cover(const CView* expected, const CPoint& centre) const {
        const platform::gui::CFrame* frame = editor->getFrame();
        for (int32_t entry : covers) {
            const CView* cover = editor->controls[size_t(entry)];
            if (cover && cover != expected && shown_in(cover, frame) &&
                frame_rect(cover, frame).pointInside(centre))
                return true;
        }
        return false;
    }

    // Whether the taker is the later of two table entries in the same place, which takes the
    // press.
    bool later_in_the_same_place(CView* taker, CView* expected) const {
        const platform::gui::CFrame* frame = editor->getFrame();
        if (!table.count(taker)) return false;
        if (frame_rect(taker, frame) != frame_rect(expected, frame)) return false;
        auto* parent = dynamic_cast<CViewContainer*>(expected->getParentView());
        if (!parent || taker->getParentView() != parent) return false;
        int32_t taker_at = -1, expected_at = -1;
        for (int32_t i = 0; i < parent->getNbViews(); ++i) {
            if (parent->getView(i) == taker) taker_at = i;
            if (parent->getView(i) == expected) expected_at = i;
        }
        return taker_at > expected_at;
    }

    // Whether the view's own hit test refuses the point (frame coordinates).
    bool declines_at(CView* view, const CPoint& where) const {
        const CRect parent = frame_rect(view->getParentView(), editor->getFrame());
        CPoint local = where;
        local.offset(-parent.left, -parent.top);
        return !view->hitTest(local, platform::gui::kLButton);
    }

    static bool reports_nothing(const CView* view) {
        auto* control = dynamic_cast<const VST::Controls::CVSTControl*>(view);
        if (control && !control->isEnabled()) return true;
        auto* button = dynamic_cast<const VST::Controls::CVSTOnOffButton*>(view);
        return button && button->getValue() == VST::Controls::CVSTOnOffButton::undefined_value;
    }

    // Every fault of the state, one line each.
    std::vector<std::string> click_every_control(const page_state& s, int& clicked) {
        std::vector<std::string> faults;
        platform::gui::CFrame* frame = editor->getFrame();
        const CRect window = frame->getViewSize();
        for (size_t entry = 0; entry < editor->controls.size(); ++entry) {
            apply_state(s);
            CView* expected = editor->controls[entry];
            if (!expected || !shown_in(expected, frame) || !expected->getMouseEnabled()) continue;
            const CRect r = frame_rect(expected, frame);
            const CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            if (!window.pointInside(centre)) continue;
            ++clicked;
            std::vector<CView*> order;
            offered(frame, centre, expected, order);
            CView* first = order.empty() ? nullptr : table_owner(order.front());

            auto& rec = recorder();
            rec.reported.clear();
            rec.recording = true;
            driver.advance_ms(1000); // no double click
            const platform::gui::CMouseEventResult result = driver.mouse_down(centre.x, centre.y);
            CView* taker = press_taker(result);
            driver.mouse_up(centre.x, centre.y);
            frame->setFocusView(nullptr);
            rec.recording = false;

            CView* reached = taker ? table_owner(taker) : first;
            if (reached == expected) continue;
            if (reached && later_in_the_same_place(reached, expected)) continue;
            if (under_a_shown_cover(expected, centre)) continue;
            // A control that lets presses through by its own hit test (a picture, a disabled
            // field): the press is the business of what lies below.
            if (declines_at(expected, centre)) continue;
            // A disabled control, or a button that shows no value, takes a click only to clear
            // the focus and tells nobody: inside a view that hands presses to its own children,
            // the press that view passed on looks like one it kept.
            if (reached && is_ancestor(reached, expected) && reports_nothing(expected)) continue;
            char line[512];
            std::snprintf(line, sizeof line, "%s: %s at (%lld, %lld) reached %s (%s)", s.name,
                          describe(expected, editor->controls).c_str(), (long long)centre.x,
                          (long long)centre.y, describe(reached, editor->controls).c_str(),
                          taker ? "took the press" : "offered first");
            faults.push_back(line);
        }
        return faults;
    }

    void open_with(layer_kind kind) {
        switch (kind) {
        case layer_kind::plain:
            layer = add_layer();
            break;
        case layer_kind::with_section:
            layer = add_layer_with_sections(1, 1);
            break;
        case layer_kind::plugin:
            layer = add_plugin_layer();
            break;
        case layer_kind::none:
            break;
        }
        ASSERT_TRUE(open());
        for (CView* v : editor->controls)
            if (v) table.insert(v);
    }

    dsp::sampler::layer_audio* layer = nullptr;
    std::set<CView*> table;
};

class WholeEditorClicks : public ::testing::TestWithParam<page_state>, public clicks_fixture {
protected:
    void SetUp() override { open_with(GetParam().layer); }
};

TEST_P(WholeEditorClicks, AClickAtTheCentreOfEachVisibleControlReachesIt) {
    const page_state& s = GetParam();
    apply_state(s);
    ASSERT_EQ(editor->main_view->get_page(), s.page);
    EXPECT_EQ(layer && layer->is_plugin_layer(), s.layer == layer_kind::plugin);
    if (s.tuning_flags >= 0) {
        EXPECT_EQ(shown(-378), (s.tuning_flags & 0x2) == 0);
    }
    int clicked = 0;
    const std::vector<std::string> faults = click_every_control(s, clicked);
    EXPECT_GT(clicked, 0);
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << clicked << " clicks missed:\n" << all;
    EXPECT_TRUE(ui.alerts_asked().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryPage, WholeEditorClicks, ::testing::ValuesIn(page_states),
                         [](const ::testing::TestParamInfo<page_state>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A control that takes every press.
class press_taking_control : public VST::Controls::CVSTControl {
public:
    using CVSTControl::CVSTControl;
    platform::gui::CMouseEventResult onMouseDown(CPoint&, const int32_t&) override {
        return platform::gui::kMouseEventHandled;
    }
};

class WholeEditorClicksFaults : public ::testing::Test, public clicks_fixture {};

// The check finds a view laid over a control after the construction: the control's click is
// reported as reaching the view, and no other control's.
TEST_F(WholeEditorClicksFaults, AViewOverAControlIsReportedByTheControlsEntry) {
    open_with(layer_kind::plain);
    CView* volume = editor->controls.at(2);
    ASSERT_NE(volume, nullptr);
    editor->root_container->addView(new press_taking_control(volume->getViewSize(), nullptr, 0));
    int clicked = 0;
    const std::vector<std::string> faults = click_every_control(page_states[0], clicked);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("entry 2 "), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("view outside the table"), std::string::npos) << faults[0];
}

} // namespace whole_editor_clicks_tests
