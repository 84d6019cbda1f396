// The frame of the construction: every container of the editor where its area begins in the
// run, and the closing steps: the last seven containers, the main view with its pages and
// panels, then the main view and the lower strip into the frame. The containers stay the
// plan's until the main view or the frame takes them.
#include "editor/core/construction_areas.h"
#include "editor/core/construction_plan.h"
#include "editor/core/main_view.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/import_progress_view.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using platform::gui::CViewContainer;
using frame_look_row = construction_plan::container_row;
using frame_id = container_id;

constexpr CRect frame_page_area{320, 49, 893, 641};
constexpr CRect frame_left_column{0, 78, 320, 646};
constexpr CRect frame_main_view_area{0, 0, 898, 646};

struct frame_container {
    frame_id which;
    frame_look_row look;
    run_position at;
};

// In the order of the construction's container table, each where its area begins.
const frame_container frame_containers[] = {
    {frame_id::left_strip, {{0, 135, 320, 646}, 1, {0, 135}}, {-1, 1}},
    {frame_id::page_0, {frame_page_area, 28, {}}, {-1, 2}},
    {frame_id::page_1, {frame_page_area, 12, {}}, {25, 1}},
    {frame_id::page_2, {frame_page_area, 18, {}}, {27, 1}},
    {frame_id::settings_page, {frame_page_area, 4, {}}, {74, 1}},
    // Right after -80 and the empty -81: pages 4, 5, the three mixer panels and page 3.
    {frame_id::page_4, {frame_page_area, 29, {}, false}, {81, 1}},
    {frame_id::page_5, {frame_page_area, 9, {}}, {81, 2}},
    {frame_id::mixer_upper_panel, {{320, 49, 893, 221}, 31, {320, 49}}, {81, 3}},
    {frame_id::channel_panel, {{320, 221, 893, 646}, 31, {320, 221}}, {81, 4}},
    {frame_id::page_6_left, {{0, 0, 320, 221}, 31, {}, true, true}, {81, 5}},
    {frame_id::page_3, {frame_page_area, 7, {}}, {81, 6}},
    {frame_id::page_9, {frame_page_area, 6, {}}, {265, 1}},
    {frame_id::page_10, {frame_page_area, 6, {}}, {265, 2}},
    {frame_id::page_11, {frame_page_area, 6, {}}, {265, 3}},
    {frame_id::top_left, {{0, 0, 320, 78}, 1, {}}, {288, 1}},
    {frame_id::left_header, {{0, 78, 320, 135}, 1, {0, 78}}, {296, 1}},
    {frame_id::top_bar, {{320, 0, 898, 49}, 1, {320, 0}, false}, {301, 1}},
    {frame_id::left_list_2, {frame_left_column, 25, {0, 78}, false}, {309, 1}},
    {frame_id::left_list_1, {frame_left_column, 25, {0, 78}, false}, {315, 1}},
    {frame_id::left_list_3, {frame_left_column, 26, {0, 78}, false}, {315, 2}},
    {frame_id::left_list_0, {frame_left_column, 25, {0, 78}, false}, {315, 3}},
    {frame_id::page_12, {frame_page_area, 41, {}, false, false, true}, {338, 1}},
    {frame_id::page_2_left, {frame_left_column, 86, {}, false}, {395, 1}},
    {frame_id::page_8, {frame_page_area, 107, {}}, {426, 1}},
    {frame_id::bottom_strip, {{0, 646, 900, 765}, 30, {}}, {659, 1}},
    // After the last control.
    {frame_id::left_cover_2, {frame_left_column, 25, {0, 78}, false}, {990, 1}},
    {frame_id::left_cover_3, {frame_left_column, 26, {0, 78}, false}, {990, 2}},
    {frame_id::script_panel, {frame_page_area, 7, {}}, {990, 3}},
    {frame_id::plugin_overlay, {frame_page_area, 3, {}, false, false, true}, {990, 4}},
    {frame_id::no_layer_overlay, {frame_page_area, 36, {}, false, false, true}, {990, 5}},
    {frame_id::several_layers_overlay, {frame_page_area, 38, {}, false, false, true}, {990, 6}},
    {frame_id::busy_overlay, {frame_page_area, 39, {}, false}, {990, 7}},
};

// The main view's 34 slots in order; slots 9 (page 13), 30 and 31 have no view.
constexpr std::optional<frame_id> frame_main_view_slots[main_view::view_count] = {
    frame_id::page_1,        frame_id::page_2,        frame_id::page_5,         frame_id::page_3,          frame_id::page_0,
    frame_id::page_4,        frame_id::mixer_upper_panel, frame_id::channel_panel, std::nullopt,     frame_id::page_9,
    frame_id::settings_page, frame_id::page_10,       frame_id::page_11,        frame_id::top_bar,         frame_id::top_left,
    frame_id::left_header,   frame_id::left_strip,    frame_id::left_list_2,    frame_id::left_list_1,     frame_id::left_list_3,
    frame_id::left_list_0,   frame_id::page_6_left,   frame_id::no_layer_overlay, frame_id::busy_overlay,  frame_id::several_layers_overlay,
    frame_id::page_12,       frame_id::page_2_left,   frame_id::page_8,         frame_id::plugin_overlay,  std::nullopt,
    std::nullopt,      frame_id::script_panel,  frame_id::left_cover_2,   frame_id::left_cover_3,
};

void frame_closing(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    main_view::view_slots slots{};
    for (size_t i = 0; i < slots.size(); ++i)
        if (frame_main_view_slots[i]) slots[i] = plan.container(*frame_main_view_slots[i]);
    auto* view = new main_view(frame_main_view_area, e.getFrame(), &e.engine, plan.bitmap(1), slots, &e.alerts);
    for (platform::gui::CView* v : slots)
        if (v) plan.handed_over(v);
    plan.adopt(view);
    if (!e.getFrame()->addView(view)) throw construction_error(-1, "the main view cannot be added to the frame");
    plan.handed_over(view);
    CViewContainer* strip = plan.container(frame_id::bottom_strip);
    if (!e.getFrame()->addView(strip)) throw construction_error(-1, "the bottom strip cannot be added to the frame");
    plan.handed_over(strip);
    plan.keep(e.main_view, view);
}

} // namespace

void construct_frame(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    for (const frame_container& c : frame_containers) plan.make_container(c.which, c.look, c.at);
    plan.keep(e.root_container, plan.container(frame_id::page_0));
    plan.keep(e.settings_page, plan.container(frame_id::settings_page));
    plan.keep(e.mixer_upper_panel, plan.container(frame_id::mixer_upper_panel));
    plan.keep(e.channel_panel, plan.container(frame_id::channel_panel));
    plan.keep(e.top_bar, plan.container(frame_id::top_bar));
    plan.keep(e.page_12_container, plan.container(frame_id::page_12));
    plan.keep(e.extension_strip, plan.container(frame_id::bottom_strip));
    plan.keep(e.custom_panel_container, plan.container(frame_id::script_panel));
    plan.keep(e.no_layer_overlay, plan.container(frame_id::no_layer_overlay));
    plan.keep(e.several_layers_overlay, plan.container(frame_id::several_layers_overlay));
    // The import's progress lies on the busy cover, shown while an import loads.
    if (e.audio_import)
        plan.place_untabled(frame_id::busy_overlay, new import_progress_view(plan.bitmap(39), *e.audio_import),
                            {990, 8});
    plan.closing(frame_closing);
}

} // namespace VST::quendel
