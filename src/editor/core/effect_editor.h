#pragma once
// The editor base of the plug-in: the toolkit's editor (the frame while the host's window is
// open) and the listener every control reports to, with the table of controls by tag. It
// shares the process's bitmap cache, and keeps whether it is open behind a spin lock, because
// the host may set a meter's parameter from any thread.
#include <cstdint>

#include "controls/bitmap_cache.h"
#include "controls/listener_ex.h"
#include "gui/gui_editor.h"
#include "sys/spin_lock.h"

namespace VST {

class CEffectEditor : public platform::gui::AEffGUIEditor, public Controls::listener_ex {
public:
    static constexpr platform::gui::CCoord window_width = 898;
    static constexpr platform::gui::CCoord tall_height = 765;
    static constexpr platform::gui::CCoord short_height = 646;

    explicit CEffectEditor(platform::vst::audio_effect* effect);
    ~CEffectEditor() override;

    // A control's change: the editor's own valueChanged (the base: nothing).
    void valueChanged(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;
    // Reads the skin and builds the controls into the open frame.
    virtual void initializeGui() = 0;

    // True from the end of a successful open to the start of close; any thread.
    bool is_editor_open() const;
    // The process's bitmaps, shared by every editor.
    Controls::bitmap_cache& get_bitmaps() const { return *bitmaps; }

protected:
    void set_editor_open(bool open);

    Controls::bitmap_cache* bitmaps;
    // Written only under open_lock.
    bool is_open = false;
    mutable platform::sys::spin_lock open_lock;
};

} // namespace VST
