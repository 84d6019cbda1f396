#pragma once
// The editor base of a plug-in with a toolkit editor: it owns the frame while the host window
// is open. open makes the frame on the window port the process chose, close closes and
// releases it with its tree, idle runs the frame's update pass, and the host's keys go through
// the frame to the focus view. Edits and window sizes go to the plug-in object and on to the
// host.
#include <cstdint>

#include "gui/geometry.h"
#include "vst/effect_editor.h"

namespace platform::vst {
class audio_effect;
}

namespace platform::gui {

class CControl;
class CFrame;

class AEffGUIEditor : public platform::vst::effect_editor {
public:
    explicit AEffGUIEditor(platform::vst::audio_effect* effect);
    ~AEffGUIEditor() override;

    // Opening an open editor closes it first; false without a host window.
    bool open(void* parent) override;
    void close() override;
    // The window's events, the frame's update pass and the flush.
    void idle() override;
    // True when a view used the key.
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;

    // May come from any thread: the base touches nothing.
    virtual void setParameter(int32_t /*index*/, float /*value*/) {}
    // Through the plug-in object to the host: an edit of the host parameter index.
    virtual void beginEdit(int32_t index);
    virtual void endEdit(int32_t index);
    // A control's edit (its drag, its click): the host parameter of the control's tag here; an
    // editor that knows what its controls drive says which parameters the edit changes.
    virtual void beginEdit(CControl* control);
    virtual void endEdit(CControl* control);
    // Inside handlers: the window's events, an update pass and a flush.
    void doIdleStuff();
    // Asks the host for a window of this size.
    bool sizeWindow(int32_t width, int32_t height);

    CFrame* getFrame() const { return frame_; }
    // The rectangle the host asks for (and the frame's size at open).
    void setRect(const CRect& rect);

protected:
    CFrame* frame_ = nullptr;
};

} // namespace platform::gui
