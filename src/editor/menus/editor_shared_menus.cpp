#include "editor/menus/editor_shared_menus.h"

namespace VST::quendel {

editor_shared_menus::editor_shared_menus(sampler_engine& engine, void* menu_owner,
                                         dsp::sampler::obl_gui_vst_fx_gui* effect_windows)
    : access_(engine),
      // The editor's controls offer custom-control learning; the extended entries are the
      // custom panels' own.
      automation_options_(new automation_options_ex(menu_owner, &access_, true, false)),
      effect_windows_(effect_windows) {}

editor_shared_menus::~editor_shared_menus() { release(); }

void editor_shared_menus::release() noexcept {
    layer_options_.reset();
    // The menu may outlive the editor in a control that still holds it; it must not reach the
    // engine view that goes with the editor.
    if (automation_options_) automation_options_->engine = nullptr;
    automation_options_.reset();
}

} // namespace VST::quendel
