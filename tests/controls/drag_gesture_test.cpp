// A drag of any bitmap control that ends because the control leaves the tree in the middle of
// it: the drag flag clears and the end of the edit still reaches the listener and the host.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/buttons.h"
#include "controls/horizontal_slider.h"
#include "controls/knob.h"
#include "controls/switches.h"
#include "controls/vertical_slider.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui_driver.h"
#include "vst/audio_effect.h"

namespace {

using namespace VST::Controls;
using gui_test::host_call;
using gui_test::host_calls;
using platform::gui::AEffGUIEditor;
using platform::gui::kLButton;

class test_plugin : public platform::vst::audio_effect {
public:
    test_plugin() : audio_effect(&gui_test::recording_host, 1, 4) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class test_editor : public AEffGUIEditor {
public:
    explicit test_editor(platform::vst::audio_effect* effect) : AEffGUIEditor(effect) {
        setRect(CRect(0, 0, 200, 120));
    }
};

using factory = std::function<CVSTControl*(CControlListener*)>;
const CRect place(10, 10, 90, 60);
constexpr int32_t tag = 9;

TEST(DragGesture, LeavingTheTreeMidDragEndsTheEditForListenerAndHost) {
    struct row {
        const char* name;
        factory make;
    };
    const row rows[] = {
        {"knob",
         [](CControlListener* l) -> CVSTControl* {
             return new CVSTKnob(place, l, tag, 10, 10, 10.0f, 0.0f, nullptr, nullptr, -120, 120, CPoint(),
                                 false, 0);
         }},
        {"horizontal slider",
         [](CControlListener* l) -> CVSTControl* {
             return new CVSTHorizontalSlider(place, l, tag, 10, 70, 10.0f, 0.0f, nullptr, nullptr, nullptr,
                                             nullptr, CPoint(), CPoint(), false, false, 0, true, true,
                                             CPoint(), 20, 20);
         }},
        {"vertical slider",
         [](CControlListener* l) -> CVSTControl* {
             return new CVSTVerticalSlider(place, l, tag, 10, 40, 10.0f, 0.0f, nullptr, nullptr, nullptr,
                                           nullptr, CPoint(), CPoint(), false, false, 0x40, 128, true,
                                           CPoint(), 20, 20);
         }},
        {"switch",
         [](CControlListener* l) -> CVSTControl* {
             return new CVSTHorizontalSwitch(place, l, tag, 0, 10, 3, nullptr, nullptr, CPoint(), 0);
         }},
        {"variable switch",
         [](CControlListener* l) -> CVSTControl* {
             const int32_t bounds[] = {0, 20, 50, 80};
             return new vari_horizontal_switch(place, l, tag, 3, nullptr, nullptr, CPoint(), CPoint(),
                                               bounds);
         }},
        {"grid switch",
         [](CControlListener* l) -> CVSTControl* {
             return new switch_2d(place, l, tag, nullptr, nullptr, CPoint(), CPoint(), 2, 2);
         }},
        {"kick button",
         [](CControlListener* l) -> CVSTControl* {
             return new CVSTKickButton(place, l, tag, 10, nullptr, nullptr, CPoint(), 0, false);
         }},
        {"step button",
         [](CControlListener* l) -> CVSTControl* {
             return new step_button(place, l, tag, 10, nullptr, 10.0f, 0.0f, nullptr, CPoint(), 0, 0, false);
         }},
        {"on/off button",
         [](CControlListener* l) -> CVSTControl* {
             return new CVSTOnOffButton(place, l, tag, nullptr, nullptr, 0, CPoint(), 10, false);
         }},
        {"switch button",
         [](CControlListener* l) -> CVSTControl* {
             return new vst_switch_button(place, l, tag, nullptr, nullptr, 0, CPoint(), 10, 3, false);
         }},
    };
    for (const row& r : rows) {
        gui_test::gui_driver driver;
        auto* plugin = new test_plugin;
        auto* editor = new test_editor(plugin);
        plugin->setEditor(std::unique_ptr<platform::vst::effect_editor>(editor));
        AEffect* effect = plugin->getAeffect();
        ASSERT_TRUE(driver.open(*editor));
        gui_test::recording_listener listener;
        CVSTControl* control = r.make(&listener);
        control->remember(); // the test's own, so the control outlives its removal
        editor->getFrame()->addView(control);
        host_calls().clear();
        gui_test::event_log().clear();
        control_tracking = 0;

        driver.mouse_down(30, 30);
        EXPECT_EQ(control_tracking, 1) << r.name;
        editor->getFrame()->removeView(control);
        EXPECT_EQ(control_tracking, 0) << r.name;
        EXPECT_EQ(gui_test::event_log().back(), "endEdit tag=9") << r.name;
        EXPECT_EQ(host_calls(),
                  (std::vector<host_call>{{audioMasterBeginEdit, tag, 0}, {audioMasterEndEdit, tag, 0}}))
            << r.name;
        // The release that follows reaches nobody and ends nothing twice.
        driver.mouse_up(30, 30);
        EXPECT_EQ(host_calls().size(), 2u) << r.name;
        control->forget();
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

} // namespace
