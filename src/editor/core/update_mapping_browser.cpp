// The mapping page's audio browser shown in the controls around it, and the settings page's
// streaming values and surround output grid shown from the settings and the project's three
// surround outputs. Neither takes an engine lock for long nor changes engine state.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "editor/browser/audio_browser_info.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/mixer/mixer.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/core/audio_channel_info.h"
#include "gui/frame.h"
#include "plugin/global_settings.h"

using namespace VST::quendel::update;

namespace {

constexpr int32_t mapping_update_path = -396;
constexpr int32_t mapping_update_list_entry = 398;
constexpr int32_t mapping_update_scroll_bar = -531;
constexpr int32_t mapping_update_option = -410;

constexpr int32_t surround_update_preload = -75;
constexpr int32_t surround_update_cache_time = -191;
constexpr int32_t surround_update_block_size = -190;
constexpr int32_t surround_update_minimum_ram = -530;
// Shown and hidden together, in this order.
constexpr std::array<int32_t, 11> surround_update_group{-494, -495, -496, -448, -449, -450,
                                                        -451, -452, -453, -527, -599};
constexpr int32_t surround_update_outputs = 3;
constexpr int32_t surround_update_slots = 9;

// The name field of slot j (0 to 8) of surround output n (1 to 3).
int32_t surround_update_name_tag(int32_t n, int32_t j) {
    return j < 8 ? -470 - 8 * (n - 1) - j : -524 - (n - 1);
}

// The output menu of that slot: the first output's sit at the entries 251 to 259 (their tags'
// negatives are other controls), the others at their tags.
platform::gui::CView* surround_update_menu(const table& t, int32_t n, int32_t j) {
    if (n == 1) {
        const std::size_t entry = std::size_t(251 + j);
        return entry < t.controls.size() ? t.controls[entry] : nullptr;
    }
    return t.control_by_tag(j < 8 ? -454 - 8 * (n - 2) - j : -522 - (n - 2));
}

void surround_update_show(platform::gui::CView* view, bool shown) {
    if (view && view->isVisible() != shown) view->setVisible(shown);
}

} // namespace

void CVSTEffectEditor::update_mapping_browser_controls() {
    if (!mapping_browser_info) return;
    set_text(*this, mapping_update_path, mapping_browser_info->current_path);
    if (mapping_update_list_entry < int32_t(controls.size()))
        if (platform::gui::CView* list = controls[std::size_t(mapping_update_list_entry)]) list->setDirty(true);
    redraw(*this, mapping_update_scroll_bar);
    // The option button's flag, as the mapping browser's rows set it.
    set_value(*this, mapping_update_option, mapping_browser_info->show_details ? 1.0f : 0.0f);
}

void CVSTEffectEditor::update_surround_output_controls() {
    const quendel::settings::global_settings& s = settings;
    if (status_meters_enabled) {
        set_value(*this, surround_update_preload, normalized(float(s.rf_hdd_preload), 100.0f, 3000.0f));
        set_value(*this, surround_update_cache_time, normalized(float(s.rf_hdd_cache_time), 0.0f, 20000.0f));
        set_value(*this, surround_update_block_size, normalized(float(s.rf_hdd_blocksize), 4096.0f, 65536.0f));
    }
    set_value(*this, surround_update_minimum_ram, normalized(float(s.minimum_mb_ram_to_use), 0.0f, 512.0f));
    const bool surround = s.surround_mode;
    for (int32_t tag : surround_update_group) set_shown(*this, tag, surround);

    std::array<int32_t, surround_update_outputs> layouts{-1, -1, -1};
    in_engine_section(engine, [&] {
        const dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
        for (int32_t k = 0; k < surround_update_outputs; ++k)
            layouts[std::size_t(k)] = mixer.get_surround_layout(k).get_layout_id();
    });
    for (int32_t n = 1; n <= surround_update_outputs; ++n) {
        // A layout a chunk stored out of the table has no channels.
        const int32_t layout = layouts[std::size_t(n - 1)];
        const bool known = layout >= 0 && layout < dsp::sampler::audio_channel_info::layout_count;
        for (int32_t j = 0; j < surround_update_slots; ++j) {
            const int32_t position =
                known ? dsp::sampler::audio_channel_info::position_of_channel(layout, j) : -1;
            const bool shown = surround && position >= 0;
            const int32_t name_tag = surround_update_name_tag(n, j);
            set_text(*this, name_tag, shown ? dsp::sampler::audio_channel_info::position_name(position) : "");
            set_shown(*this, name_tag, shown);
            surround_update_show(surround_update_menu(*this, n, j), shown);
        }
    }
    if (frame_) frame_->setDirty(true);
}
