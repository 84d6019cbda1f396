// The layer page: the layer strip's knobs and displays, the names of the 128 custom controls on
// the eight custom pages, the one page the layer has chosen, and the automation addresses of
// the strip's controls and of page 0's knobs and buttons.
#include <string>

#include "editor/core/construct_custom_pages.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/filters/filter2_dsp_fx_module.h"

using namespace VST::quendel::update;
using VST::quendel::fourth_root;
using VST::quendel::clamp_unit;
using VST::quendel::no_value;

namespace {

namespace pages = VST::quendel::custom_pages;

// One layer value's automation: the tags, group, number and curve.
struct layer_page_address_row {
    int32_t tags[2];
    int32_t group;
    int32_t number;
    float curve;
};
// In the order they are assigned; a 0 tag is none.
constexpr layer_page_address_row layer_page_addresses[] = {
    {{-2, -498}, 0, 0, 2.0f},   {{-3, -499}, 0, 1, 0.0f},  {{-4, -500}, 0, 2, 0.0f},  {{-505, -501}, 0, 3, 0.0f},
    {{-509, 0}, 0, 27, 0.0f},   {{-506, -502}, 1, 0, -3.0f}, {{-510, 0}, 1, -1, 0.0f}, {{-507, -503}, 1, 1, 0.0f},
    {{-516, 0}, 1, 2, 0.0f},    {{-508, -504}, 2, 6, 0.0f},  {{-511, 0}, 2, -1, 0.0f},
};

int32_t layer_page_tag(int32_t page, pages::row_kind row, int32_t column) { return -pages::entry_of(page, row, column); }

} // namespace

void CVSTEffectEditor::update_layer_page() {
    // A selected layer set the project does not have ends the update here.
    dsp::sampler::multi* set = in_engine_section(engine, [this] { return &engine.get_project().get_selected_multi(); });
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    // A page outside the eight shows none of them.
    const int32_t page = layer ? layer->get_custom_control_page() : 0;

    float volume = 0, pan = 0, tune = 0, tone = 0, frequency = 0, resonance = 0, reverb = 0;
    if (layer) {
        volume = normalized(layer->get_volume_db(), -120.0f, 12.0f);
        pan = normalized(layer->get_pan(), -100.0f, 100.0f);
        tune = normalized(layer->get_tune(), -24.0f, 24.0f);
        tone = normalized(layer->get_tone(), -100.0f, 100.0f);
        frequency = normalized(layer->get_filter().get_frequency(), 100.0f, 20000.0f);
        resonance = clamp_unit(layer->get_filter().get_resonance() / 100.0f);
        reverb = clamp_unit(layer->get_pleatra_amount());
    }
    const auto row = [&](int32_t tag, float value) { set_value(*this, tag, layer ? value : no_value); };
    row(-2, volume);
    // The volume knob turns on a cube law, the frequency knob on a fourth-root law.
    row(-498, volume * volume * volume);
    row(-3, pan);
    row(-499, pan);
    row(-4, tune);
    row(-500, tune);
    row(-501, tone);
    row(-505, tone);
    row(-502, fourth_root(frequency));
    row(-506, frequency);
    row(-503, resonance);
    row(-507, resonance);
    row(-504, reverb);
    row(-508, reverb);

    static const std::string no_name;
    for (int32_t k = 0; k < dsp::sampler::layer_audio::custom_control_count; ++k) {
        const int32_t p = k / 16, j = k % 16;
        const auto kind = j < pages::columns ? pages::row_kind::knob_label : pages::row_kind::button_label;
        set_text(*this, layer_page_tag(p, kind, j % pages::columns), layer ? layer->get_custom_control(k).name : no_name);
    }
    for (int32_t p = 0; p < pages::page_count; ++p)
        for (int32_t e = 0; e < pages::entries_per_page; ++e)
            set_shown(*this, -(pages::page_bases[std::size_t(p)] + e), p == page);

    // Without one selected layer the automation-bound controls keep their addresses.
    if (!set || !layer) return;
    using dsp::sampler::automation_item;
    const int32_t set_index = set->get_index();
    for (const layer_page_address_row& r : layer_page_addresses)
        for (int32_t tag : r.tags)
            if (tag != 0)
                set_address(*this, tag,
                            make_address(automation_item::target_layer_value, set_index, layer->get_id(), 0, r.group,
                                         r.number, r.curve));
    for (int32_t j = 0; j < pages::columns; ++j)
        set_address(*this, layer_page_tag(0, pages::row_kind::knob, j),
                    make_address(automation_item::target_custom_control, set_index, layer->get_id(), 0, 0, j));
    for (int32_t j = 0; j < pages::columns; ++j)
        set_address(*this, layer_page_tag(0, pages::row_kind::button, j),
                    make_address(automation_item::target_custom_control, set_index, layer->get_id(), 0, 0, 8 + j));
}
