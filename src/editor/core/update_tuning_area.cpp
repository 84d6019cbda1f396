// The tuning page: the selected layer's tuning in the two step editors and the two keyboards,
// its steps per octave and its switch, and which of the page's two sets of controls shows.
#include <algorithm>

#include "controls/tune_item_edit.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/view_container.h"

using namespace VST::quendel::update;
using VST::quendel::clamp_unit;
using VST::quendel::no_value;

namespace {

constexpr int32_t tuning_step_editors[] = {-378, -379};
constexpr int32_t tuning_keyboards[] = {-380, -381};
// Shown while the layer tunes by steps, and the two shown instead.
constexpr int32_t tuning_step_controls[] = {-378, -379, -376, -377, -360};
constexpr int32_t tuning_other_controls[] = {-394, -395};
constexpr int32_t tuning_max_steps = 24;

} // namespace

void CVSTEffectEditor::update_tuning_area() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    ::tuning* tuning = layer ? &layer->get_tuning() : nullptr;

    for (int32_t tag : tuning_step_editors)
        if (auto* editor = control_as<VST::quendel::tune_item_edit>(tag)) {
            editor->set_tuning(tuning);
            editor->setDirty(true);
        }
    for (int32_t tag : tuning_keyboards)
        if (auto* keyboard = control_as<VST::quendel::tune_item_scale>(tag)) {
            keyboard->set_first_key(tuning ? tuning->get_root_key() : -1);
            keyboard->setDirty(true);
        }
    // Held to 1..24, so a tuning read from a file never shows past the display's range.
    const int32_t steps = tuning ? std::clamp(tuning->get_steps(), 1, tuning_max_steps) : 0;
    set_value(*this, -377, tuning ? clamp_unit(float(steps - 1) / float(tuning_max_steps - 1)) : no_value);
    redraw(*this, -338);
    redraw(*this, -339);
    set_value(*this, -360, tuning ? bit_value(uint32_t(tuning->get_flags()), 0x1) : no_value);

    const bool by_steps = tuning && (tuning->get_flags() & 0x2) == 0;
    for (int32_t tag : tuning_step_controls) set_shown(*this, tag, by_steps);
    for (int32_t tag : tuning_other_controls) set_shown(*this, tag, !by_steps);
    if (page_12_container) page_12_container->setDirty(true);
}
