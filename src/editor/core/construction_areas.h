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

// Page 3: the alternates editor and the legato editor, the name and section link of the
// current legato section, and the list button (construct_alternates_page.cpp).
void construct_alternates_page(construction_plan& plan);

// The left lists of pages 1, 3 and 0, each list in its scrolling frame, and the page-6 left
// panel's mixer options (construct_left_lists.cpp).
void construct_left_lists(construction_plan& plan);

// The information pages of the layer, the layer set and the project (their headlines, info
// texts, author lines with the web link's button, keyword, category and attribute lines) and
// the settings page's version line (construct_info_pages.cpp).
void construct_info_pages(construction_plan& plan);

// What the construction makes among the custom control pages for other pages: the covers of
// page 1 and the layer strip, the section page's flag switches, the zone page's tempo display
// and tempo analysis, the legato editor's hidden choice and chance, the information pages'
// styles and instruments lines (construct_late_additions.cpp).
void construct_late_additions(construction_plan& plan);

// Page 1, the section page: the volume envelope, the section values and switches, the filter,
// the play direction and keyswitch, the module rack and the insert-effect column
// (construct_section_page.cpp).
void construct_section_page(construction_plan& plan);

// Page 6, the mixer page: the row of channel strips and the places of the channel and group
// lists (construct_mixer_page.cpp).
void construct_mixer_page(construction_plan& plan);

// The settings page with its five tabs, the output counts held to the engine's output limit
// (construct_settings_page.cpp).
void construct_settings_page(construction_plan& plan);

// The help page's document and web buttons (construct_help_page.cpp).
void construct_help_page(construction_plan& plan);

// Page 0, the quick edit page: the layer row with its meter, and the layer's filter and reverb
// sections with their preset menus and steps (construct_quick_edit_page.cpp).
void construct_quick_edit_page(construction_plan& plan);

// Page 0's eight custom control pages with their names, the page menu and the custom-control
// automation presets (construct_custom_pages.cpp).
void construct_custom_pages(construction_plan& plan);

// The lower strip: the keyboard with its scroll bar and the two wheels, and the top-left
// switch of the window height (construct_keyboard_strip.cpp).
void construct_keyboard_strip(construction_plan& plan);

// The areas every opening builds, in the order of the construction's run.
std::vector<construction_area> standard_construction_areas();

} // namespace VST::quendel
