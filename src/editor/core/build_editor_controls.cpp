#include "editor/core/build_editor_controls.h"

#include "base/err/exception.h"
#include "editor/core/construction_areas.h"
#include "editor/core/construction_plan.h"
#include "editor/core/vst_effect_editor.h"

namespace VST::quendel {

std::vector<construction_area> standard_construction_areas() {
    return {
        construct_left_column,
        construct_top_bar,
        construct_zone_page,
        construct_tuning_page,
        construct_mapping_browser,
        construct_browser_page,
        construct_alternates_page,
        construct_left_lists,
        construct_info_pages,
        construct_late_additions,
        construct_section_page,
        construct_mixer_page,
        construct_settings_page,
        construct_help_page,
        construct_quick_edit_page,
        construct_custom_pages,
        construct_keyboard_strip,
    };
}

void build_editor_controls(CVSTEffectEditor& editor) {
    err::log("constructing gui controls", err::log_level_debug, err::log_file_and_console);
    construction_plan plan(editor);
    construct_frame(plan);
    try {
        for (const construction_area& area : editor.construction_areas) area(plan);
    } catch (...) {
        // What was placed goes into the tree, so that the editor opens with it and closes.
        try {
            plan.commit(true);
        } catch (...) {
        }
        throw;
    }
    plan.commit();
}

} // namespace VST::quendel
