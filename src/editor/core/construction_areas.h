#pragma once
// The areas of the editor's construction, one function each, in a file of its own
// (construct_<area>.cpp). Each makes its views and places them on the plan with their entries,
// containers and places in the run; the order the areas run in changes nothing of the table or
// the drawing order. The frame (the containers, the main view and the closing steps) always
// runs first; the editor runs the others from its list of areas.
#include <functional>
#include <vector>

namespace VST::quendel {

class construction_plan;

using construction_area = std::function<void(construction_plan&)>;

// The containers of the editor at their places in the run, and the closing steps that hand
// them to the main view and the frame (construct_frame.cpp).
void construct_frame(construction_plan& plan);

// The left column: the layer strip with the page-0 level displays, the project panel and the
// layer-set header with their tempo, reference pitch and search controls
// (construct_left_column.cpp).
void construct_left_column(construction_plan& plan);

// The top bar's page tabs (construct_top_bar.cpp).
void construct_top_bar(construction_plan& plan);

// The zone page: the zone row, the zone map's zoom buttons and scroll bars, the section menu
// and name, the playback mode and zone switches, the keyboard strip and the section list; and
// the further switches of pages 1 and 3 and the left lists (construct_zone_page.cpp).
void construct_zone_page(construction_plan& plan);

// The tuning page with its menus, step lists and scales, and the tuning menu of the layer
// strip (construct_tuning_page.cpp).
void construct_tuning_page(construction_plan& plan);

// The browser page: the type tabs, navigation, search, filter caption and scanning picture,
// each type's list with its headline and scroll bars, the bottom bar's two layouts; and the
// recent layer searches and the layer switches of pages 2 and 3 (construct_browser_page.cpp).
void construct_browser_page(construction_plan& plan);

// The zone page's mapping browser panel over the audio files (construct_mapping_browser.cpp).
void construct_mapping_browser(construction_plan& plan);

// The areas every opening builds, in the order of the construction's run.
std::vector<construction_area> standard_construction_areas();

} // namespace VST::quendel
