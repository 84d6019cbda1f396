#include "editor/menus/section_list_options.h"

#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_data.h"
#include "plugin/hd_access.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using platform::option_menu::find_item_by_int;

struct section_list_row {
    const char* label;
    int value; // 0: a separator
    bool short_line;
};
const section_list_row section_list_rows[] = {
    {"cut", 192, false},
    {"copy", 92, false},
    {"paste", 91, false},
    {"delete", 19, false},
    {"delete incl. audio files", 93, false},
    {"duplicate", 18, false},
    {"---------", 0, false},
    {"rename", 61, false},
    {"---------", 0, false},
    {"import section(s)", 71, false},
    {"export selected section(s)", 72, false},
    {"replace incl. audio files", 271, false},
    {"-------", 0, true},
    {"delete all empty sections", 68, false},
    {"delete all sections", 62, false},
    {"-------", 0, true},
    {"show in alphabetical order", 756, false},
};

hd_access* section_list_hd(sampler_engine& engine) {
    oberlune::global_data* data = engine.get_services().host.global_data;
    return data ? &data->get_hd_access() : nullptr;
}
::quendel::filez::audio_pools* section_list_pools(sampler_engine& engine) {
    const sampler_engine::services& services = engine.get_services();
    return services.pools ? services.pools : services.host.audio_pools;
}

} // namespace

section_list_options::section_list_options(VST::Controls::CVSTControlListener& to, void* owner,
                                           sampler_engine& for_engine, const void* parent)
    : menu_ex(owner), listener(to), engine(for_engine), dialog_parent(parent) {
    for (const section_list_row& r : section_list_rows) {
        if (r.value == 0)
            append(nullptr, std::make_unique<item_type>(r.label, platform::option_menu::separator, 0));
        else
            add_item(nullptr, r.label, r.value);
    }
}

void section_list_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    int32_t ordinary = 0;
    int32_t listed = 0;
    for (const keygroup& s : layer->get_sections()) {
        if (s.get_owner_alternate() != 0) continue;
        ++ordinary;
        listed += s.has_flag(keygroup::flag_shown) ? 1 : 0;
    }
    set_enabled(find_item_by_int(*this, 62), ordinary > 0);
    set_enabled(find_item_by_int(*this, 68), layer->count_empty_sections() > 0);
    for (int v : {18, 61, 271}) set_enabled(find_item_by_int(*this, v), listed == 1);
    for (int v : {72, 19, 93, 92, 192}) set_enabled(find_item_by_int(*this, v), listed > 0);
    const hd_access* hd = section_list_hd(engine);
    set_enabled(find_item_by_int(*this, 91), hd && !hd->get_section_clipboard().empty());
    set_checked(find_item_by_int(*this, 756),
                (layer->get_view_options() & dsp::sampler::layer_audio::view_alphabetical) != 0);
}

void section_list_options::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* chosen = data_of(item);
    if (!chosen) return;
    last_command = *chosen;
    // The list that popped the menu up learns the choice before an action may change it.
    menu::item_selected(view, item);
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    if (*chosen == 756) {
        layer->set_view_options(layer->get_view_options() ^ dsp::sampler::layer_audio::view_alphabetical);
        listener.message(0x1001E, nullptr);
        return;
    }
    if (*chosen == 61) return; // the owner renames
    hd_access* hd = section_list_hd(engine);
    ::quendel::filez::audio_pools* pools = section_list_pools(engine);
    if (!hd || !pools) return;
    try {
        const section_command_setting setting{engine, *hd, *pools, listener, view, dialog_parent, true,
                                              write_section_file};
        run_section_command(setting, *chosen);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), "Holvo Oberlune", nullptr);
    } catch (const std::exception& e) {
        log_unexpected("section list menu", e.what());
    }
}

} // namespace VST::quendel
