// The top bar right of the left column: the row of page tabs, nine positions of their own
// widths over one picture strip, the shown page's tab drawn from the handle strip below it.
// The editor keeps the switch; the controller moves it when the page changes.
#include <array>

#include "controls/switches.h"
#include "editor/core/construction_areas.h"
#include "editor/core/construction_plan.h"
#include "editor/core/vst_effect_editor.h"

namespace VST::quendel {

namespace {

constexpr int32_t top_bar_tabs_tag = -302;
constexpr int32_t top_bar_tab_positions = 9;
// Left edges of the nine tabs from the switch's left edge, and its right end; the fifth tab
// (295 to 323) has no page.
constexpr std::array<int32_t, top_bar_tab_positions + 1> top_bar_tab_bounds{0, 74, 140, 202, 295, 323, 389, 437, 529, 571};
constexpr CRect top_bar_tabs_rect{1, 24, 572, 43};
constexpr CPoint top_bar_base_strip{1, 52};
constexpr CPoint top_bar_handle_strip{1, 71};

} // namespace

void construct_top_bar(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    auto* tabs = new VST::Controls::vari_horizontal_switch(top_bar_tabs_rect, plan.listener(), top_bar_tabs_tag,
                                                           top_bar_tab_positions, plan.bitmap(2), nullptr,
                                                           top_bar_base_strip, top_bar_handle_strip, top_bar_tab_bounds);
    plan.place(-top_bar_tabs_tag, container_id::top_bar, tabs, set_values(0.0f, 0.0f));
    plan.keep(e.page_tabs, tabs);
}

} // namespace VST::quendel
