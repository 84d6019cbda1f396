// A small instrument with an editor on the toolkit, opened on X11 exactly as a host opens it:
// one control bound to the "Level" parameter, and a "Tall" parameter that the editor's next
// idle applies as the window size (898 x 765 tall, 898 x 646 short) through sizeWindow.
#include <atomic>
#include <cstring>

#include "gui/control.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/x11/x11_port.h"
#include "vst/audio_effect.h"

namespace {

using namespace platform::gui;

enum { param_level, param_tall, num_params };
constexpr CCoord editor_width = 898;
constexpr CCoord tall_height = 765;
constexpr CCoord short_height = 646;

// The level: a filled box in its colour with a white bar for the value along its bottom edge.
// A press flips the value between 0 and 1, framed by beginEdit and endEdit.
class level_box : public CControl {
public:
    static constexpr CColor colour{40, 160, 220, 255};
    using CControl::CControl;

    void draw(CDrawContext* context) override {
        context->setFillColor(colour);
        context->fillRect(size_);
        CRect bar(size_.left, size_.bottom - 8, size_.left + CCoord(float(size_.width()) * value_), size_.bottom);
        context->setFillColor(kWhiteCColor);
        if (!bar.isEmpty()) context->fillRect(bar);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint&, const int32_t& buttons) override {
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        beginEdit();
        value_ = value_ > 0.5f ? 0.0f : 1.0f;
        if (listener_) listener_->valueChanged(nullptr, this);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const int32_t&) override {
        endEdit();
        return kMouseEventHandled;
    }
};

class editor : public AEffGUIEditor, public CControlListener {
public:
    explicit editor(platform::vst::audio_effect* effect) : AEffGUIEditor(effect) {
        setRect(CRect(0, 0, editor_width, tall_height));
    }

    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        frame_->setBackgroundColor(CColor{30, 30, 30, 255});
        level_ = new level_box(CRect(40, 40, 200, 120), this, param_level);
        frame_->addView(level_);
        shown_tall_ = true;
        return true;
    }

    void idle() override {
        const bool tall = tall_.load();
        if (frame_ && tall != shown_tall_) {
            shown_tall_ = tall;
            const CCoord height = tall ? tall_height : short_height;
            setRect(CRect(0, 0, editor_width, height));
            frame_->setSize(editor_width, height);
            sizeWindow(int32_t(editor_width), int32_t(height));
        }
        AEffGUIEditor::idle();
    }

    void setParameter(int32_t index, float value) override {
        if (index == param_tall) tall_.store(value >= 0.5f);
    }

    void valueChanged(CDrawContext*, CControl* control) override {
        effect_->setParameterAutomated(control->getTag(), control->getValue());
    }

private:
    level_box* level_ = nullptr;
    std::atomic<bool> tall_{true};
    bool shown_tall_ = true;
};

class test_instrument : public platform::vst::audio_effect {
public:
    explicit test_instrument(audioMasterCallback master) : audio_effect(master, 1, num_params) {
        setUniqueID(VST_FOUR_CC('O', 'l', 'E', 'd'));
        setNumInputs(0);
        setNumOutputs(2);
        isSynth(true);
        canProcessReplacing(true);
        setEditor(std::make_unique<editor>(this));
    }

    void setParameter(int32_t index, float value) override {
        if (index < 0 || index >= num_params) return;
        values_[index] = value;
        if (auto* e = static_cast<AEffGUIEditor*>(getEditor())) e->setParameter(index, value);
    }
    float getParameter(int32_t index) override { return index >= 0 && index < num_params ? values_[index] : 0.0f; }
    void getParameterName(int32_t index, char* text) override {
        std::strcpy(text, index == param_level ? "Level" : "Tall");
    }
    void processReplacing(float**, float** outputs, int32_t frames) override {
        for (int c = 0; c < 2; ++c) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
    }

private:
    float values_[num_params] = {0.0f, 1.0f};
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master) {
    if (!master) return nullptr;
    x11::use_x11_ports();
    return (new test_instrument(master))->getAeffect();
}
