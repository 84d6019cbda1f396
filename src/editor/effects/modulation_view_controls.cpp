#include "editor/effects/modulation_view_controls.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_option_menu.h"
#include "editor/effects/fx_edit_view_list.h"

namespace VST::quendel {

automation_vst_option_menu* make_tempo_menu(const module_fx_edit_view& view, const filter_view_looks& looks,
                                            const fx_view_args& args, const CRect& rect, int32_t tag,
                                            int32_t parameter, int32_t default_position) {
    const automation_item address = control_address(view, parameter, 0.0f);
    memory::intrusive_ptr<time_sync_menu> notes(
        new time_sync_menu(view.get_engine(), args.preset_context, address, default_position, false));
    return make_menu_control(view, looks, rect, tag, notes.get(), address);
}

void fx_visibility::set(VST::Controls::CVSTControl* control, fx_shown when) {
    for (auto& [c, w] : rule_)
        if (c == control) w = when;
}

bool fx_visibility::apply(bool open, bool synced, bool stereo) const {
    bool changed = false;
    for (const auto& [c, when] : rule_) {
        bool shown = open;
        switch (when) {
        case fx_shown::open:
            break;
        case fx_shown::free_running:
            shown = open && !synced;
            break;
        case fx_shown::synced:
            shown = open && synced;
            break;
        case fx_shown::stereo:
            shown = open && stereo;
            break;
        case fx_shown::always:
            shown = true;
            break;
        }
        if (c->isVisible() == shown) continue;
        c->setVisible(shown);
        changed = true;
    }
    return changed;
}

bool fx_is_stereo(const dsp::sampler::dsp_fx_module& module) {
    return module.get_channel_info().get_layout_id() == 1;
}

} // namespace VST::quendel
