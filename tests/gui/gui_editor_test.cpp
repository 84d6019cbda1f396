// The editor base through the driver and through the host's dispatcher: opening, edits reaching
// the host, keys, reopening and closing.
#include "gui/gui_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "gui/frame.h"
#include "gui_driver.h"
#include "probe_control.h"
#include "vst/audio_effect.h"

namespace {

using namespace platform::gui;
using gui_test::event_log;
using gui_test::gui_driver;
using gui_test::host_call;
using gui_test::host_calls;
using gui_test::probe_control;

int g_live_controls = 0;

// A control that, like a knob, frames its change with beginEdit and endEdit.
class edit_control : public probe_control {
public:
    edit_control(const CRect& size, int32_t tag, CControlListener* listener)
        : probe_control("knob", size, tag, listener) {
        ++g_live_controls;
    }
    ~edit_control() override { --g_live_controls; }
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override {
        probe_control::onMouseDown(where, buttons);
        beginEdit();
        setValue(0.25f);
        if (listener_) listener_->valueChanged(nullptr, this);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override {
        probe_control::onMouseUp(where, buttons);
        endEdit();
        return kMouseEventHandled;
    }
};

class test_plugin : public platform::vst::audio_effect {
public:
    test_plugin() : audio_effect(&gui_test::recording_host, 1, 4) {}
    void processReplacing(float**, float**, int32_t) override {}
};

// Builds a knob with tag -5 and a key-taking view into every frame it opens.
class test_editor : public AEffGUIEditor {
public:
    explicit test_editor(platform::vst::audio_effect* effect) : AEffGUIEditor(effect) {
        setRect(CRect(0, 0, 120, 80));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        ++opens;
        knob = new edit_control(CRect(10, 10, 50, 50), -5, &listener);
        knob->colour = {220, 120, 0, 255};
        frame_->addView(knob);
        field = new probe_control("field", CRect(60, 10, 110, 30));
        field->key_result = 1;
        frame_->addView(field);
        return true;
    }
    gui_test::recording_listener listener;
    edit_control* knob = nullptr;
    probe_control* field = nullptr;
    int opens = 0;
};

struct GuiEditorOpen : ::testing::Test {
    gui_driver driver;
    test_plugin* plugin = new test_plugin;
    test_editor* editor = new test_editor(plugin);
    AEffect* effect = plugin->getAeffect();

    GuiEditorOpen() {
        plugin->setEditor(std::unique_ptr<platform::vst::effect_editor>(editor));
        host_calls().clear();
        event_log().clear();
    }
    ~GuiEditorOpen() override { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
};

TEST_F(GuiEditorOpen, AClickOnAControlReachesTheListenerAndTheHost) {
    ASSERT_TRUE(driver.open(*editor));
    ASSERT_TRUE(editor->isOpen());
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_TRUE(editor->getFrame()->hasNativeView());
    driver.click(20, 20);
    EXPECT_EQ(event_log(), (std::vector<std::string>{"knob.down 20,20 b=0x2", "beginEdit tag=-5",
                                                     "valueChanged tag=-5 v=0.25", "knob.up 20,20 b=0x2",
                                                     "endEdit tag=-5"}));
    EXPECT_EQ(host_calls(), (std::vector<host_call>{{audioMasterBeginEdit, -5, 0}, {audioMasterEndEdit, -5, 0}}));

    driver.idle();
    EXPECT_EQ(driver.pixel(30, 30), (CColor{220, 120, 0, 255}));
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/editor.png"));
    EXPECT_TRUE(std::filesystem::file_size(std::string(OBERLUNE_REVIEW_DIR) + "/editor.png") > 0);
}

TEST_F(GuiEditorOpen, KeysThroughTheDispatcherAnswerWhetherAViewTookThem) {
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);  // closed
    driver.open(*editor);
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);  // no focus view
    editor->getFrame()->setFocusView(editor->field);
    struct row {
        int32_t character;
        intptr_t virt;
        float modifiers;
        const char* expected;
    };
    const row rows[] = {
        {'a', 0, 0.0f, "field.key c=97 v=0 m=0"},
        {0, VKEY_LEFT, float(MODIFIER_SHIFT | MODIFIER_COMMAND), "field.key c=0 v=11 m=5"},
        {'z', 0, -3.0f, "field.key c=122 v=0 m=0"},   // no modifiers from a value outside a byte
        {'z', 0, 1e9f, "field.key c=122 v=0 m=0"},
    };
    for (const row& r : rows) {
        event_log().clear();
        EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, r.character, r.virt, nullptr, r.modifiers), 1);
        EXPECT_EQ(event_log(), std::vector<std::string>{r.expected});
    }
    editor->field->key_result = -1;
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyUp, 'a', 0, nullptr, 0.0f), 0);
}

TEST_F(GuiEditorOpen, OpenTwiceReopenAndCloseLeaveNothingBehind) {
    editor->close();  // never opened
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(g_live_controls, 0);

    driver.open(*editor);
    CFrame* first = editor->getFrame();
    editor->getFrame()->setFocusView(editor->knob);
    driver.mouse_move(20, 20);
    driver.open(*editor);  // closes first
    EXPECT_EQ(editor->opens, 2);
    EXPECT_EQ(g_live_controls, 1);
    EXPECT_TRUE(editor->isOpen());
    (void)first;

    editor->close();
    EXPECT_EQ(g_live_controls, 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_FALSE(editor->isOpen());
    editor->idle();  // closed: nothing to do
    editor->doIdleStuff();

    // Through the host's dispatcher, and a host window is needed.
    EXPECT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f), 0);
    int window = 0;
    EXPECT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, &window, 0.0f), 1);
    EXPECT_EQ(g_live_controls, 1);
    ERect* rect = nullptr;
    EXPECT_EQ(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(CRect(*rect), CRect(0, 0, 120, 80));
    EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 120, 80));
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(g_live_controls, 0);
}

TEST_F(GuiEditorOpen, ClosingInsideAHandlersPollingLoopEndsTheLoop) {
    driver.open(*editor);
    int polls = 0;
    editor->knob->on_down = [&](probe_control& self) {
        CFrame* frame = self.getFrame();
        while (frame->getCurrentMouseButtons() & kLButton) {
            if (++polls == 2) editor->close();  // the host closes the window meanwhile
            frame->doIdleStuff();
        }
    };
    driver.script_pointer({{{1, 1}, kLButton}, {{2, 2}, kLButton}, {{3, 3}, kLButton}, {{4, 4}, kLButton}});
    driver.mouse_down(20, 20);
    EXPECT_EQ(polls, 2);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(g_live_controls, 0);  // the tree went when the handler returned
}

TEST_F(GuiEditorOpen, SizeWindowAndEditsGoThroughThePluginObject) {
    driver.open(*editor);
    EXPECT_TRUE(editor->sizeWindow(898, 646));
    editor->setParameter(3, 0.5f);  // nothing, from any thread
    EXPECT_EQ(host_calls(), (std::vector<host_call>{{audioMasterSizeWindow, 898, 646}}));
}

TEST(GuiEditor, DestroyedWhileOpenReleasesTheFrame) {
    gui_driver driver;
    {
        test_plugin plugin;
        auto* editor = new test_editor(&plugin);
        plugin.setEditor(std::unique_ptr<platform::vst::effect_editor>(editor));
        driver.open(*editor);
        EXPECT_EQ(g_live_controls, 1);
    }
    EXPECT_EQ(g_live_controls, 0);
}

} // namespace
