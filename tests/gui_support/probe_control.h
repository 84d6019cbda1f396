#pragma once
// A control that writes every call it receives to the shared event log as "name.call ..." and
// answers as the test sets. Hooks let a test act from inside a handler.
#include <functional>
#include <string>

#include "gui/control.h"
#include "gui_driver.h"

namespace gui_test {

class probe_control : public platform::gui::CControl {
public:
    probe_control(std::string name, const platform::gui::CRect& size, int32_t tag = 0,
                  platform::gui::CControlListener* listener = nullptr);

    platform::gui::CMouseEventResult down_result = platform::gui::kMouseEventHandled;
    int32_t key_result = -1;
    int32_t arrow_result = -1;
    bool wheel_result = true;
    bool drop_result = true;
    platform::gui::CColor colour{80, 80, 80, 255};
    std::function<void(probe_control&)> on_down, on_take, on_loose, on_enter, on_exit;
    int draws = 0;

    void draw(platform::gui::CDrawContext* context) override;
    platform::gui::CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    platform::gui::CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    platform::gui::CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    platform::gui::CMouseEventResult onMouseEntered(CPoint& where, const int32_t& buttons) override;
    platform::gui::CMouseEventResult onMouseExited(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onArrowKey(VstKeyCode& key) override;
    void takeFocus() override;
    void looseFocus() override;
    void onDragEnter(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const CPoint& where) override;
    void onDragLeave(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const CPoint& where) override;
    bool onDrop(platform::gui::CDrawContext*, platform::gui::CDragContainer* drag, const CPoint& where) override;

private:
    void log(const std::string& what, const CPoint& where, int32_t buttons);
    std::string name_;
};

} // namespace gui_test
