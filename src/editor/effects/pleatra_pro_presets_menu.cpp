#include "editor/effects/pleatra_pro_presets_menu.h"

#include "base/chunks/chunk.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"

namespace VST::quendel {

namespace {

constexpr const char* pleatra_pro_preset_folder = "com.files.main/presets/Pleatra";

} // namespace

pleatra_pro_presets_menu_ex::pleatra_pro_presets_menu_ex(sampler_engine& engine, dsp::sampler::dsp_fx_chain& chain,
                                                         dsp::sampler::pleatra_pro_dsp_fx_module& m,
                                                         VST::Controls::CVSTControlListener* listener, void* owner)
    : standard_presets_menu_ex(engine, chain, m.get_id(), listener, pleatra_pro_preset_folder, owner, "",
                               dsp::sampler::pleatra_pro_dsp_fx_module::type_id, "qwp", chunks::make_tag("dfxm"),
                               0x1003D),
      module(&m) {}

void pleatra_pro_presets_menu_ex::prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) {
    standard_presets_menu_ex::prepare(view, point);
    // The standard tree ends with "--", "save as...": the new item goes between them, with a
    // separator of its own.
    node* save_as = nullptr;
    for (node* n = items().first(); n; n = items().next_of(n)) {
        const preset_item* data = data_of(n);
        if (data && data->kind == preset_save_as && data->url.empty()) save_as = n;
    }
    if (save_as) platform::option_menu::erase_item_node(*this, save_as);
    const bool keep = module->has_option(dsp::sampler::pleatra_pro_dsp_fx_module::bit_keep_dry_wet);
    add_item(nullptr, keep_dry_wet_title, preset_item{kind_keep_dry_wet, ""},
             keep ? int32_t(platform::option_menu::checked) : 0);
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "save as...", preset_item{preset_save_as, ""});
}

void pleatra_pro_presets_menu_ex::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (chosen && chosen->kind == kind_keep_dry_wet) {
        module->set_keep_dry_wet(
            module->has_option(dsp::sampler::pleatra_pro_dsp_fx_module::bit_keep_dry_wet) ? 0 : 1);
        return;
    }
    standard_presets_menu_ex::item_selected(view, item);
}

} // namespace VST::quendel
