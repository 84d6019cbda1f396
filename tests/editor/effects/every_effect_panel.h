#pragma once
// A module of every effect type that has a panel, as a new insert starts: through the insert
// menu's start values where the chooser offers the type, through the module's own start values
// for the types only presets, layers and older projects bring.
#include <memory>
#include <vector>

#include "editor/effects/fx_edit_view_list.h"
#include "fx/core/every_effect_type.h"

namespace effect_test {

inline std::unique_ptr<dsp::sampler::dsp_fx_module> new_panel_module(int32_t type,
                                                                      const dsp::sampler::fx_load_context& context) {
    std::unique_ptr<dsp::sampler::dsp_fx_module> made = new_effect_module(type, context);
    if (made) made->set_flags(dsp::sampler::fx_open);
    return made;
}

// The types whose panel the effect list builds.
inline std::vector<int32_t> panel_types() {
    std::vector<int32_t> types;
    for (const VST::quendel::fx_view_type_row& row : VST::quendel::fx_view_types)
        if (row.create) types.push_back(row.type);
    return types;
}

} // namespace effect_test
