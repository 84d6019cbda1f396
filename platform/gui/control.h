#pragma once
// Controls: views with a value, a range, a default, a tag and a listener. The value a control
// last drew is kept, so a control is dirty when its value moved since then or its flag is set;
// setDirty(false) records the value as drawn. A user edit is framed by beginEdit and endEdit,
// which tell the listener and then the frame, the editor, the plug-in object and the host,
// with the tag as the parameter index.
//
// A control whose parent view and frame an owner sets, and which that owner draws and feeds
// with events itself, works outside any child list: its points and drawing are in the owner's
// coordinates, the same as the owner's own.
#include <cstdint>

#include "gui/view.h"

namespace platform::gui {

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // A click with modifiers on a control; answers 0 when it is not taken.
    virtual int32_t controlModifierClicked(CDrawContext* /*context*/, CControl* /*control*/, int32_t /*button*/) {
        return 0;
    }
    virtual void controlBeginEdit(CDrawContext* /*context*/, CControl* /*control*/) {}
    virtual void controlEndEdit(CDrawContext* /*context*/, CControl* /*control*/) {}
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0, CBitmap* background = nullptr);

    CControl* asControl() override { return this; }

    virtual void setValue(float value) { value_ = value; }
    virtual float getValue() const { return value_; }
    void setMin(float value) { min_ = value; }
    float getMin() const { return min_; }
    void setMax(float value) { max_ = value; }
    float getMax() const { return max_; }
    virtual void setDefaultValue(float value) { default_value_ = value; }
    float getDefaultValue() const { return default_value_; }
    // The value the control last drew.
    void setOldValue(float value) { old_value_ = value; }
    float getOldValue() const { return old_value_; }
    void setWheelInc(float value) { wheel_inc_ = value; }
    float getWheelInc() const { return wheel_inc_; }
    void setTag(int32_t tag) { tag_ = tag; }
    int32_t getTag() const { return tag_; }
    void setListener(CControlListener* listener) { listener_ = listener; }
    CControlListener* getListener() const { return listener_; }

    // Clamps the value into [minimum, maximum].
    virtual void bounceValue();
    virtual void beginEdit();
    virtual void endEdit();

    bool isDirty() const override;
    void setDirty(bool state = true) override;

    // An arrow key (virtual key left, up, right or down) that the focus view did not take,
    // when this control took the last press. 1 handled, -1 not; the base takes none.
    virtual int32_t onArrowKey(VstKeyCode& key);

protected:
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float default_value_ = 0.5f;
    float old_value_ = 1.0f;
    float wheel_inc_ = 0.1f;
    int32_t tag_ = 0;
    CControlListener* listener_ = nullptr;
};

} // namespace platform::gui
