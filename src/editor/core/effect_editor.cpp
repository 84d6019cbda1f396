#include "editor/core/effect_editor.h"

namespace VST {

CEffectEditor::CEffectEditor(platform::vst::audio_effect* effect)
    : AEffGUIEditor(effect), bitmaps(&Controls::bitmap_cache::process_wide()) {
    setRect(platform::gui::CRect(0, 0, window_width, tall_height));
}

CEffectEditor::~CEffectEditor() = default;

void CEffectEditor::valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) {}

bool CEffectEditor::is_editor_open() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(open_lock);
    return is_open;
}

void CEffectEditor::set_editor_open(bool open) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(open_lock);
    is_open = open;
}

} // namespace VST
