// The section page's volume envelope: ten value displays, the envelope picture and three
// buttons, from the common values of the sections selected for editing.
#include <algorithm>
#include <array>

#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

using namespace VST::quendel::update;
using VST::quendel::no_value;

namespace {

using envelope_getter = float (dsp::sampler::layer_audio::*)() const;
using envelope_layer = dsp::sampler::layer_audio;

struct envelope_row {
    int32_t tag;
    envelope_getter get;
};
constexpr std::array<envelope_row, 10> envelope_rows{{
    {-62, &envelope_layer::get_selected_sections_envelope_attack_time},
    {-63, &envelope_layer::get_selected_sections_envelope_attack_curve},
    {-64, &envelope_layer::get_selected_sections_envelope_hold_level},
    {-65, &envelope_layer::get_selected_sections_envelope_hold_time},
    {-66, &envelope_layer::get_selected_sections_envelope_decay_time},
    {-67, &envelope_layer::get_selected_sections_envelope_decay_curve},
    {-68, &envelope_layer::get_selected_sections_envelope_sustain_time},
    {-69, &envelope_layer::get_selected_sections_envelope_sustain_level},
    {-70, &envelope_layer::get_selected_sections_envelope_release_time},
    {-71, &envelope_layer::get_selected_sections_envelope_release_curve},
}};
constexpr int32_t tag_envelope_picture = -61;

// The ten values; -2 each without a layer. The picture is usable only when all are common.
std::array<float, 10> envelope_values(const envelope_layer* layer) {
    std::array<float, 10> values{no_value, no_value, no_value, no_value, no_value,
                                 no_value, no_value, no_value, no_value, no_value};
    if (layer)
        for (std::size_t i = 0; i < envelope_rows.size(); ++i) values[i] = (layer->*envelope_rows[i].get)();
    return values;
}

bool envelope_all_common(const std::array<float, 10>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return v >= 0.0f; });
}

} // namespace

void CVSTEffectEditor::update_section_envelope() {
    const envelope_layer* layer = lookup_selected_layer(engine);
    const bool plugin = layer && layer->is_plugin_layer();
    const int32_t selected = layer ? layer->count_edit_selected_sections() : 0;
    const std::array<float, 10> values = envelope_values(layer);

    for (const envelope_row& r : envelope_rows) set_enabled(*this, r.tag, !plugin);
    for (std::size_t i = 0; i < envelope_rows.size(); ++i) set_value(*this, envelope_rows[i].tag, values[i]);
    set_value(*this, -72, 0.0f);
    set_value(*this, -73, 0.0f);

    set_enabled(*this, tag_envelope_picture, !plugin && selected > 0 && envelope_all_common(values));
    const bool sample_layer = layer && !plugin;
    for (int32_t tag : {-72, -73, -281}) set_enabled(*this, tag, sample_layer);
    set_value(*this, -166, layer ? layer->get_selected_sections_envelope_switch_1() : no_value);
    set_enabled(*this, -166, !plugin);
    const float second = layer ? layer->get_selected_sections_envelope_switch_2() : no_value;
    set_value(*this, -242, second);
    set_shown(*this, -242, !plugin && second != no_value);
}

void CVSTEffectEditor::update_envelope_display_state() {
    const envelope_layer* layer = lookup_selected_layer(engine);
    const bool usable = layer && layer->count_edit_selected_sections() > 0 && envelope_all_common(envelope_values(layer));
    set_enabled(*this, tag_envelope_picture, usable);
}
