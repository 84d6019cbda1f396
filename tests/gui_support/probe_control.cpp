#include "probe_control.h"

#include <cstdio>

#include "gui/drag_container.h"

namespace gui_test {

using namespace platform::gui;

probe_control::probe_control(std::string name, const CRect& size, int32_t tag, CControlListener* listener)
    : CControl(size, listener, tag), name_(std::move(name)) {}

void probe_control::log(const std::string& what, const CPoint& where, int32_t buttons) {
    char text[96];
    snprintf(text, sizeof text, "%s.%s %lld,%lld b=0x%x", name_.c_str(), what.c_str(), (long long)where.x,
             (long long)where.y, unsigned(buttons));
    event_log().push_back(text);
}

void probe_control::draw(CDrawContext* context) {
    ++draws;
    context->setFillColor(colour);
    context->fillRect(size_);
    setDirty(false);
}

CMouseEventResult probe_control::onMouseDown(CPoint& where, const int32_t& buttons) {
    log("down", where, buttons);
    if (on_down) on_down(*this);
    return down_result;
}

CMouseEventResult probe_control::onMouseUp(CPoint& where, const int32_t& buttons) {
    log("up", where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult probe_control::onMouseMoved(CPoint& where, const int32_t& buttons) {
    log("moved", where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult probe_control::onMouseEntered(CPoint& where, const int32_t& buttons) {
    log("entered", where, buttons);
    if (on_enter) on_enter(*this);
    return kMouseEventHandled;
}

CMouseEventResult probe_control::onMouseExited(CPoint& where, const int32_t& buttons) {
    log("exited", where, buttons);
    if (on_exit) on_exit(*this);
    return kMouseEventHandled;
}

bool probe_control::onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) {
    char text[96];
    snprintf(text, sizeof text, "%s.wheel %lld,%lld axis=%d d=%g b=0x%x", name_.c_str(), (long long)where.x,
             (long long)where.y, axis, double(distance), unsigned(buttons));
    event_log().push_back(text);
    return wheel_result;
}

int32_t probe_control::onKeyDown(VstKeyCode& key) {
    char text[64];
    snprintf(text, sizeof text, "%s.key c=%d v=%d m=%d", name_.c_str(), key.character, key.virt, key.modifier);
    event_log().push_back(text);
    return key_result;
}

int32_t probe_control::onArrowKey(VstKeyCode& key) {
    event_log().push_back(name_ + ".arrow v=" + std::to_string(key.virt));
    return arrow_result;
}

void probe_control::takeFocus() {
    event_log().push_back(name_ + ".take");
    if (on_take) on_take(*this);
}

void probe_control::looseFocus() {
    event_log().push_back(name_ + ".loose");
    if (on_loose) on_loose(*this);
}

void probe_control::onDragEnter(CDrawContext*, CDragContainer*, const CPoint& where) { log("dragEnter", where, 0); }

void probe_control::onDragLeave(CDrawContext*, CDragContainer*, const CPoint& where) { log("dragLeave", where, 0); }

bool probe_control::onDrop(CDrawContext*, CDragContainer* drag, const CPoint& where) {
    std::string text = name_ + ".drop " + std::to_string(where.x) + "," + std::to_string(where.y);
    for (int32_t i = 0; i < drag->getCount(); ++i)
        text += " [" + std::to_string(drag->itemType(i)) + ":" + drag->itemText(i) + "]";
    event_log().push_back(text);
    return drop_result;
}

} // namespace gui_test
