#include "gui/gui_editor.h"

#include <memory>

#include "gui/control.h"
#include "gui/frame.h"
#include "vst/audio_effect.h"

namespace platform::gui {

AEffGUIEditor::AEffGUIEditor(platform::vst::audio_effect* effect) : effect_editor(effect) {}

AEffGUIEditor::~AEffGUIEditor() { AEffGUIEditor::close(); }

void AEffGUIEditor::setRect(const CRect& rect) {
    rect_.left = static_cast<int16_t>(rect.left);
    rect_.top = static_cast<int16_t>(rect.top);
    rect_.right = static_cast<int16_t>(rect.right);
    rect_.bottom = static_cast<int16_t>(rect.bottom);
}

bool AEffGUIEditor::open(void* parent) {
    if (isOpen()) close();
    if (!effect_editor::open(parent)) return false;
    const CRect size(rect_);
    // A host window the port cannot use (a bad window id) fails the open, nothing more.
    std::unique_ptr<window_port> port = make_window_port(parent, size.width(), size.height());
    if (!port) {
        effect_editor::close();
        return false;
    }
    frame_ = new CFrame(CRect(0, 0, size.width(), size.height()), std::move(port), this);
    return true;
}

void AEffGUIEditor::close() {
    if (frame_) {
        CFrame* frame = frame_;
        frame_ = nullptr;
        frame->close();
        frame->forget();
    }
    effect_editor::close();
}

void AEffGUIEditor::idle() {
    // The host's idle is the editor's only turn on the GUI thread: events, update pass, show.
    if (frame_) frame_->doIdleStuff();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) { return frame_ && frame_->dispatchKeyDown(key) == 1; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& key) { return frame_ && frame_->dispatchKeyUp(key) == 1; }

void AEffGUIEditor::beginEdit(int32_t index) {
    if (effect_) effect_->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (effect_) effect_->endEdit(index);
}

void AEffGUIEditor::beginEdit(CControl* control) {
    if (control) beginEdit(control->getTag());
}

void AEffGUIEditor::endEdit(CControl* control) {
    if (control) endEdit(control->getTag());
}

void AEffGUIEditor::doIdleStuff() {
    if (frame_) frame_->doIdleStuff();
}

bool AEffGUIEditor::sizeWindow(int32_t width, int32_t height) {
    return effect_ && effect_->sizeWindow(width, height);
}

} // namespace platform::gui
