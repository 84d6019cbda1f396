// The whole editor's hidden pages: controls that only poll what they show are left out of the
// idle pass while hidden, and every one of them shows what changed meanwhile (by automation,
// the host, another control or a script) in the first pass after its page is shown; the screen
// is then what a full redraw draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "editor/core/main_view.h"
#include "editor/panels/custom_panel_controls.h"
#include "gui/view_container.h"
#include "gui/window_port.h"
#include "gui_driver.h"
#include "update_fixture.h"

namespace {

using platform::gui::CView;
using platform::gui::CViewContainer;
using dsp::sampler::layer_audio;
using platform::gui::CRect;
using update_test::numbered;
using update_test::update_editor;

// Every view of the tree with whether it and every container around it are visible.
void each_view(CView* view, bool shown, const std::function<void(CView*, bool)>& visit) {
    shown = shown && view->isVisible();
    visit(view, shown);
    if (!view->isContainer()) return;
    auto* container = static_cast<CViewContainer*>(view);
    for (int32_t i = 0; i < container->getNbViews(); ++i) each_view(container->getView(i), shown, visit);
}

class HiddenPages : public ::testing::Test, public update_editor {
protected:
    void idle() { dispatch(effEditIdle); }

    size_t screen_against_full_redraw() { return gui_test::screen_against_full_redraw(editor->getFrame()); }

    // Changes made away from the editor: every custom control renamed and moved, and the
    // layer's MIDI input moved, each to a value of this round.
    void change_elsewhere(layer_audio* layer, int round) {
        for (int32_t i = 0; i < layer_audio::custom_control_count; ++i) {
            layer->set_custom_control_name(i, numbered("r", round * 1000 + i));
            layer->set_custom_control_value(i, float((round * 7 + i) % 10) / 10.0f);
        }
        layer->set_midi_input(0, round % 16);
    }

    struct shown_counts {
        int names = 0, automated = 0, menus = 0;
    };
    // Every shown control of the kinds that skip their poll while hidden agrees with its
    // model; the counts say how many were checked.
    shown_counts expect_shown_controls_current(layer_audio* layer, int round) {
        shown_counts seen;
        each_view(editor->getFrame(), true, [&](CView* v, bool shown) {
            if (!shown) return;
            if (auto* name = dynamic_cast<VST::quendel::custom_text_edit*>(v)) {
                ++seen.names;
                EXPECT_EQ(name->get_text(), numbered("r", round * 1000 + name->custom_control_index));
            } else if (auto* menu = dynamic_cast<VST::Controls::vst_option_menu*>(v);
                       menu && platform::gui::of_exact_class(menu) && menu->menu) {
                ++seen.menus;
                std::string text = menu->menu->get_text();
                if (text.empty()) text = menu->empty_text;
                EXPECT_EQ(menu->text, text) << "option menu " << menu->getTag();
            } else if (auto* knob = dynamic_cast<VST::quendel::custom_automation_knob*>(v)) {
                ++seen.automated;
                const int32_t index = knob->target.parameter;
                EXPECT_FLOAT_EQ(knob->getValue(), layer->get_custom_control(index).value) << "knob " << index;
            }
        });
        return seen;
    }
};

// The custom control pages of page 0, one shown at a time: each shows the names and values
// set while it was hidden in its first pass.
TEST_F(HiddenPages, EachCustomControlPageShowsWhatChangedWhileItWasHiddenInItsFirstPass) {
    ASSERT_TRUE(open());
    layer_audio* layer = add_layer();
    for (int i = 0; i < 3; ++i) idle();
    for (int32_t page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        change_elsewhere(layer, page + 1);
        layer->set_custom_control_page(page);
        editor->update_layer_page();
        idle();
        const shown_counts seen = expect_shown_controls_current(layer, page + 1);
        EXPECT_EQ(seen.names, 16);
        EXPECT_EQ(seen.automated, 8);
        EXPECT_EQ(screen_against_full_redraw(), 0u);
        // Shown, the page follows the next change at the next pass too.
        change_elsewhere(layer, 100 + page);
        idle();
        expect_shown_controls_current(layer, 100 + page);
        EXPECT_EQ(screen_against_full_redraw(), 0u);
    }
}

// Every page of the editor: what changed while it was hidden shows in the first pass after it
// is chosen, its option menus and text fields included.
TEST_F(HiddenPages, EveryPageShowsWhatChangedWhileItWasHiddenInItsFirstPass) {
    ASSERT_TRUE(open());
    layer_audio* layer = add_layer();
    for (int i = 0; i < 3; ++i) idle();
    int menus = 0;
    for (int32_t page = 0; page < VST::quendel::main_view::page_count; ++page) {
        SCOPED_TRACE(page);
        change_elsewhere(layer, page + 1);
        editor->main_view->set_page(page);
        idle();
        menus += expect_shown_controls_current(layer, page + 1).menus;
        EXPECT_EQ(screen_against_full_redraw(), 0u);
    }
    EXPECT_GT(menus, 20);
}

} // namespace
