#include "gui/control.h"

#include "gui/frame.h"

namespace platform::gui {

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), tag_(tag), listener_(listener) {
    setBackground(background);
}

void CControl::bounceValue() {
    if (value_ > max_) value_ = max_;
    if (value_ < min_) value_ = min_;
}

// The editor decides what the host hears of the edit: it knows what the control drives.
void CControl::beginEdit() {
    if (listener_) listener_->controlBeginEdit(nullptr, this);
    if (frame_) frame_->beginEdit(this);
}

void CControl::endEdit() {
    if (listener_) listener_->controlEndEdit(nullptr, this);
    if (frame_) frame_->endEdit(this);
}

bool CControl::isDirty() const { return value_ != old_value_ || CView::isDirty(); }

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    if (!state) old_value_ = value_;
}

int32_t CControl::onArrowKey(VstKeyCode&) { return -1; }

} // namespace platform::gui
