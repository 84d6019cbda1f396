// The construction manifest: one row per entry of the control table, 0 to 990, written from
// the construction's tables: the empty entries, the entries of areas and classes still to come
// (pending: they stay empty until their issue turns them into checks), and the controls built
// now with their class, container, rectangle, visibility, default value, value and text as
// they stand right after the construction, before any update.
#include <gtest/gtest.h>

#include <map>
#include <typeindex>

#include "base/product_version.h"
#include "construction_test_support.h"
#include "controls/ahdsr_display.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/color_view.h"
#include "controls/keyboard_display.h"
#include "controls/knob.h"
#include "controls/layer_vu_meter.h"
#include "controls/mapping_lists.h"
#include "controls/option_menu_control.h"
#include "controls/peak_lamp.h"
#include "controls/picture_controls.h"
#include "controls/slider.h"
#include "controls/switches.h"
#include "controls/tune_item_edit.h"
#include "controls/vu_meter.h"
#include "controls/xy_pad.h"
#include "controls/zone_param_display.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/browser_search_controls.h"
#include "editor/browser/files_scanning_picture.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/layer_set_browser_display.h"
#include "editor/browser/mapping_browser_display.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/obl_browser_headline.h"
#include "editor/browser/project_browser_display.h"
#include "editor/browser/section_browser_display.h"
#include "editor/core/construction_areas.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor/menus/preset_kick_buttons.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "editor/panels/custom_panel_controls.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mapping/layer_edit_view.h"
#include "editor/mapping/multi_dropdown.h"
#include "editor/mapping/zone_editor.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/alternate_step_tables.h"
#include "editor/mapping/alternate_options.h"
#include "editor/mapping/alternates_section_select.h"
#include "editor/mapping/legato_menus.h"
#include "editor/mixer/avail_libraries_display_edit.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor/mixer/mixer_channels_display_edit.h"

namespace manifest_tests {

using namespace construction_test;
using VST::quendel::container_id;

enum state { empty, pending, checked };
constexpr auto member_of_260 = container_id::count;  // added by the view at entry 260
constexpr int32_t window_height_switch_entry = 659;
using enum VST::quendel::container_id;

struct manifest_row {
    int32_t entry;
    state kind;
    const char* class_name = nullptr;  // checked: the class; pending: the class when it is named
    container_id container = member_of_260;
    CRect rect = {};
    bool hidden = false;
    // What a control starts with until the construction sets it: default 0.5 and value 0; the
    // buttons' own default is 0.
    float default_value = 0.5f;
    float value = 0.0f;
    const char* text = nullptr;  // the text shown, where the control shows one
};

const manifest_row manifest[] = {
    {0, empty},
    {1, empty},
    {2, checked, "automation_param_display", page_0, {41, 121, 115, 140}, false, 120.0f / 132, 0, "-120.0 dB"},
    {3, checked, "automation_param_display", page_0, {222, 121, 296, 140}, false, 0.5f, 0, "100 L"},
    {4, checked, "automation_param_display", page_0, {315, 121, 389, 140}, false, 0.5f, 0, "-24.00 st"},
    {5, checked, "vst_option_menu", left_strip, {44, 117, 122, 132}, false, 0.5f, 0, " -- "},
    {6, checked, "vst_option_menu", left_strip, {57, 228, 89, 243}, false, 0.5f, 0, ""},
    {7, checked, "vst_option_menu", left_strip, {91, 228, 122, 243}, false, 0.5f, 0, ""},
    {8, empty},
    {9, empty},
    {10, empty},
    {11, empty},
    {12, empty},
    {13, empty},
    {14, empty},
    {15, checked, "CVSTParamDisplayDeluxe", left_strip, {57, 246, 89, 261}, false, 0, 0, "0"},
    {16, checked, "CVSTParamDisplayDeluxe", left_strip, {91, 246, 122, 261}, false, 1, 0, "0"},
    {17, checked, "obl_automation_param_display", left_strip, {60, 210, 122, 224}, false, 0, 0, "0.00 ms"},
    {18, checked, "automation_param_display", left_strip, {67, 339, 122, 354}, false, 0.5f, 0, "-60.0 dB"},
    {19, checked, "obl_automation_param_display", left_strip, {67, 357, 122, 372}, false, 0.5f, 0, "-100.0 %"},
    {20, checked, "obl_automation_param_display", left_strip, {67, 192, 122, 206}, false, 0.5f, 0, "-100.0 %"},
    {21, empty},
    {22, checked, "obl_automation_param_display", left_strip, {67, 174, 122, 189}, false, 0.5f, 0, "-60 st"},
    {23, checked, "CVSTParamDisplayDeluxe", left_strip, {59, 264, 89, 279}, false, 0, 0, "0"},
    {24, checked, "CVSTParamDisplayDeluxe", left_strip, {91, 264, 122, 279}, false, 1, 0, "0"},
    {25, empty},
    {26, checked, "dynamic_option_menu_ex", page_1, {5, 213, 82, 228}, false, 0.5f, 0, nullptr},
    {27, empty},
    {28, checked, "zone_editor", page_2, {0, 292, 561, 549}, false, 0.5f, 0, nullptr},
    {29, checked, "CVSTKickButton", page_2, {562, 559, 571, 568}, false, 0, 0, nullptr},
    {30, checked, "CVSTKickButton", page_2, {562, 570, 571, 579}, false, 0, 0, nullptr},
    {31, checked, "CVSTKickButton", page_2, {562, 581, 571, 590}, false, 0, 0, nullptr},
    {32, checked, "CVSTKickButton", page_2, {551, 581, 560, 590}, false, 0, 0, nullptr},
    {33, checked, "CVSTKickButton", page_2, {540, 581, 549, 590}, false, 0, 0, nullptr},
    {34, checked, "zone_options_param_display", page_2, {7, 269, 57, 283}, false, 0.5f, 0, ""},
    {35, checked, "zone_options_param_display", page_2, {58, 269, 85, 283}, false, 0.5f, 0, ""},
    {36, checked, "zone_options_param_display", page_2, {92, 269, 119, 283}, false, 0.5f, 0, ""},
    {37, checked, "zone_param_display", page_2, {120, 269, 140, 283}, false, 0, 0, "0"},
    {38, checked, "zone_param_display", page_2, {146, 269, 166, 283}, false, 1, 0, "0"},
    {39, checked, "zone_param_display", page_2, {167, 269, 216, 283}, false, 120.0f / 132, 0, "-120.0 dB"},
    {40, checked, "zone_param_display", page_2, {217, 269, 251, 283}, false, 0.5f, 0, "100 L"},
    {41, checked, "zone_param_display", page_2, {252, 269, 302, 283}, false, 0.5f, 0, "-60.00 st"},
    {42, checked, "zone_param_display", page_2, {303, 269, 342, 283}, false, 0, 0, "0 vel"},
    {43, checked, "zone_param_display", page_2, {343, 269, 387, 283}, false, 0.5f, 0, "-100.0 %"},
    {44, checked, "zone_param_display", page_2, {388, 269, 427, 283}, false, 1, 0, "0 vel"},
    {45, checked, "zone_param_display", page_2, {428, 269, 473, 283}, false, 0.5f, 0, "-100.0 %"},
    {46, empty},
    {47, empty},
    {48, empty},
    {49, empty},
    {50, checked, "dynamic_option_menu_ex", page_2, {5, 228, 82, 243}, false, 0.5f, 0, nullptr},
    {51, checked, "section_text_edit", page_2, {95, 229, 420, 242}, false, 0.5f, 0, "edit me"},
    {52, checked, "dynamic_slider", page_2, {3, 581, 537, 590}, false, 0.5f, 0, nullptr},
    {53, checked, "dynamic_slider", page_2, {562, 292, 571, 556}, false, 0.5f, 0, nullptr},
    {54, checked, "CVSTOnOffButton", left_strip, {37, 264, 58, 279}, false, 1, 0, nullptr},
    {55, empty},
    {56, empty},
    {57, checked, "vst_option_menu", page_2, {517, 251, 566, 261}, false, 0.5f, 0, ""},
    {58, checked, "CVSTOnOffButton", page_2, {477, 263, 513, 273}, false, 0, 0, nullptr},
    {59, checked, "CVSTOnOffButton", page_2, {477, 251, 513, 261}, false, 0, 0, nullptr},
    {60, checked, "CVSTOnOffButton", page_2, {477, 275, 513, 285}, false, 0, 0, nullptr},
    {61, checked, "vst_ahdsr_display", page_1, {232, 87, 568, 164}, false, 0.5f, 0, nullptr},
    {62, checked, "CVSTParamDisplayDeluxe", page_1, {232, 178, 297, 189}, false, 0, 0, "0.00 ms"},
    {63, checked, "CVSTParamDisplayDeluxe", page_1, {232, 190, 297, 201}, false, 0.5f, 0.5f, "0.0 %"},
    {64, checked, "CVSTParamDisplayDeluxe", page_1, {298, 190, 365, 201}, false, 120.0f / 132, 120.0f / 132, "0.0 dB"},
    {65, checked, "CVSTParamDisplayDeluxe", page_1, {298, 178, 365, 189}, false, 0, 0, "0.00 ms"},
    {66, checked, "CVSTParamDisplayDeluxe", page_1, {366, 178, 433, 189}, false, 0, 0, "0.00 ms"},
    {67, checked, "CVSTParamDisplayDeluxe", page_1, {366, 190, 433, 201}, false, 0.5f, 0.5f, "0.0 %"},
    {68, checked, "CVSTParamDisplayDeluxe", page_1, {434, 178, 502, 189}, false, 0, 0, "inf"},
    {69, checked, "CVSTParamDisplayDeluxe", page_1, {434, 190, 502, 201}, false, 120.0f / 132, 120.0f / 132, "0.0 dB"},
    {70, checked, "CVSTParamDisplayDeluxe", page_1, {503, 178, 568, 189}, false, 30.0f / 99000, 30.0f / 99000, "30.00 ms"},
    {71, checked, "CVSTParamDisplayDeluxe", page_1, {503, 190, 568, 201}, false, 0.5f, 0.5f, "0.0 %"},
    {72, checked, "CVSTParamDisplayDeluxe", page_1, {418, 71, 468, 83}, false, 0, 0, "100 %"},
    {73, checked, "CVSTParamDisplayDeluxe", page_1, {366, 71, 417, 83}, false, 0, 0, "100 %"},
    {74, checked, "CVSTParamDisplayDeluxe", left_strip, {85, 375, 122, 390}, false, 0, 0, "0"},
    {75, checked, "CVSTParamDisplayDeluxe", settings_tab_a, {102, 127, 154, 138}, false, 1.0f / 29, 1.0f / 29, "200 ms"},
    {76, empty},
    {77, checked, "CVSTOnOffButton", settings_tab_c, {101, 102, 143, 116}, false, 1, 0, nullptr},
    {78, checked, "CVSTParamDisplayDeluxe", settings_tab_c, {118, 19, 171, 32}, false, 0, 0, "0"},
    {79, checked, "CVSTParamDisplayDeluxe", settings_tab_c, {118, 42, 171, 55}, false, 0, 1.0f / 64, "1"},
    {80, checked, "vst_option_menu", left_strip, {67, 81, 122, 96}, false, 0.5f, 0, ""},
    {81, empty},
    {82, checked, "dynamic_option_menu_ex", page_3, {5, 4, 82, 19}, false, 0.5f, 0, nullptr},
    {83, checked, "alternate_text_edit", page_3, {95, 5, 320, 18}, false, 0.5f, 0, "edit me"},
    {84, empty},
    {85, empty},
    {86, checked, "step_edit", page_3, {32, 88, 272, 408}, false, 0.5f, 0, nullptr},
    {87, checked, "step_edit", page_3, {301, 88, 541, 408}, false, 0.5f, 0, nullptr},
    {88, checked, "vst_option_menu", page_3, {52, 44, 79, 60}, false, 0.5f, 0, ""},
    {89, checked, "vst_option_menu", page_3, {86, 44, 113, 60}, false, 0.5f, 0, ""},
    {90, empty},
    {91, checked, "CVSTParamDisplayDeluxe", page_3, {114, 44, 143, 60}, false, 0, 0, "1"},
    {92, checked, "CVSTParamDisplayDeluxe", page_3, {144, 44, 179, 60}, false, 0, 0, "0 %"},
    {93, checked, "CVSTParamDisplayDeluxe", page_3, {180, 44, 229, 60}, false, 0.30303f, 0, "0 ms"},
    {94, checked, "CVSTParamDisplayDeluxe", page_3, {240, 44, 288, 60}, false, 0, 0, "0 ms"},
    {95, checked, "CVSTParamDisplayDeluxe", page_3, {289, 44, 336, 60}, false, 0.0030303f, 0, "0 ms"},
    {96, checked, "vst_option_menu", page_3, {389, 44, 416, 60}, false, 0.5f, 0, ""},
    {97, checked, "vst_option_menu", page_3, {423, 44, 450, 60}, false, 0.5f, 0, ""},
    {98, empty},
    {99, checked, "CVSTParamDisplayDeluxe", page_3, {451, 44, 480, 60}, false, 0, 0, "1"},
    {100, checked, "CVSTParamDisplayDeluxe", page_3, {481, 44, 516, 60}, false, 0, 0, "0 %"},
    {101, checked, "CVSTParamDisplayDeluxe", page_3, {517, 44, 568, 60}, false, 0, 0, "0 ms"},
    {102, checked, "alternate_position", page_3, {11, 88, 23, 408}, false, 0.5f, 0, nullptr},
    {103, checked, "alternate_position", page_3, {550, 88, 562, 408}, false, 0.5f, 0, nullptr},
    {104, empty},
    {105, checked, "dynamic_option_menu_ex", page_3, {5, 416, 82, 431}, false, 0.5f, 0, nullptr},
    {106, checked, "vst_option_menu", page_3, {321, 497, 561, 512}, false, 0.5f, 0, "unused"},
    {107, checked, "vst_option_menu", page_3, {13, 465, 40, 479}, false, 0.5f, 0, ""},
    {108, checked, "vst_option_menu", page_3, {47, 465, 74, 479}, false, 0.5f, 0, ""},
    {109, empty},
    {110, checked, "CVSTParamDisplayDeluxe", page_3, {75, 465, 136, 479}, false, 0.000505051f, 0, "0.00 ms"},
    {111, checked, "CVSTParamDisplayDeluxe", page_3, {137, 465, 199, 479}, false, 0.5f, 0, "-9.000 s"},
    {112, checked, "CVSTParamDisplayDeluxe", page_3, {200, 465, 263, 479}, false, 0.00033334f, 0, "2.00 ms"},
    {113, checked, "CVSTParamDisplayDeluxe", page_3, {264, 465, 315, 479}, false, 0.5f, 0, "-100.0 %"},
    {114, checked, "CVSTParamDisplayDeluxe", page_3, {75, 514, 136, 529}, false, 0, 0, "0.00 ms"},
    {115, checked, "CVSTParamDisplayDeluxe", page_3, {200, 514, 263, 529}, false, 0, 0, "2.00 ms"},
    {116, checked, "CVSTParamDisplayDeluxe", page_3, {75, 564, 136, 579}, false, 0.000383846f, 0, "2.00 ms"},
    {117, checked, "CVSTParamDisplayDeluxe", page_3, {137, 564, 199, 579}, false, 0.5f, 0, "-100.0 %"},
    {118, checked, "vst_option_menu", page_3, {200, 564, 263, 579}, false, 0.5f, 0, ""},
    {119, checked, "CVSTParamDisplayDeluxe", page_3, {137, 514, 199, 529}, false, 0, 0, "0.0 %"},
    {120, checked, "automation_on_off_button", page_3, {526, 416, 568, 431}, false, 0, 0, nullptr},
    {121, empty},
    {122, empty},
    {123, empty},
    {124, empty},
    {125, empty},
    {126, empty},
    {127, empty},
    {128, empty},
    {129, empty},
    {130, empty},
    {131, empty},
    {132, empty},
    {133, empty},
    {134, empty},
    {135, empty},
    {136, empty},
    {137, empty},
    {138, empty},
    {139, empty},
    {140, empty},
    {141, empty},
    {142, empty},
    {143, empty},
    {144, empty},
    {145, empty},
    {146, empty},
    {147, empty},
    {148, empty},
    {149, empty},
    {150, empty},
    {151, empty},
    {152, empty},
    {153, empty},
    {154, empty},
    {155, empty},
    {156, empty},
    {157, empty},
    {158, empty},
    {159, empty},
    {160, empty},
    {161, empty},
    {162, empty},
    {163, empty},
    {164, empty},
    // The edit-scope menu has no text of its own, and the control takes it over "layer".
    {165, checked, "vst_option_menu", page_1, {5, 4, 82, 19}, false, 0.5f, 0, ""},
    {166, checked, "automation_on_off_button", page_1, {232, 72, 241, 81}, false, 0, 0, nullptr},
    {167, checked, "vst_option_menu", page_3, {321, 515, 561, 530}, false, 0.5f, 0, "unused"},
    {168, checked, "vst_option_menu", page_3, {321, 547, 561, 562}, false, 0.5f, 0, "unused"},
    {169, checked, "vst_option_menu", page_3, {321, 565, 561, 580}, false, 0.5f, 0, "unused"},
    {170, checked, "CVSTParamDisplayDeluxe", page_3, {3, 44, 51, 60}, false, 1.0f / 300, 0, "0 ms"},
    {171, checked, "CVSTParamDisplayDeluxe", page_3, {339, 44, 388, 60}, false, 1.0f / 300, 0, "0 ms"},
    {172, checked, "automation_param_display", page_1, {256, 45, 311, 59}, false, 1, 0, "1"},
    {173, checked, "automation_param_display", page_1, {312, 45, 367, 59}, false, 0.01f, 0, "0 ms"},
    {174, empty},
    {175, empty},
    {176, empty},
    {177, empty},
    {178, empty},
    {179, empty},
    {180, empty},
    {181, empty},
    {182, empty},
    {183, checked, "automation_param_display", page_1, {368, 45, 423, 59}, false, 0.00292969f, 0, "1"},
    {184, checked, "automation_param_display", page_1, {424, 45, 479, 59}, false, 0.01f, 0, "0 ms"},
    {185, checked, "automation_on_off_button", page_1, {4, 117, 13, 126}, false, 0, 0, nullptr},
    {186, empty},
    {187, checked, "automation_param_display", page_1, {3, 147, 80, 161}, false, 0.00502513f, 0, "100 Hz"},
    {188, empty},
    {189, checked, "automation_vst_option_menu", page_1, {3, 133, 80, 147}, false, 0.5f, 0, ""},
    {190, checked, "CVSTParamDisplayDeluxe", settings_tab_a, {102, 173, 154, 184}, false, 0.2f, 1.0f / 3, "24576 fr"},
    {191, checked, "CVSTParamDisplayDeluxe", settings_tab_a, {102, 150, 154, 161}, false, 0.25f, 0, "0 ms"},
    {192, checked, "CVSTKickButton", settings_page, {446, 557, 556, 573}, false, 0, 0, nullptr},
    {193, checked, "automation_param_display", page_1, {142, 188, 222, 200}, false, 0.5f, 0, "-9.900 s"},
    {194, empty},
    {195, empty},
    {196, empty},
    {197, empty},
    {198, empty},
    {199, empty},
    {200, empty},
    {201, empty},
    {202, empty},
    {203, empty},
    {204, empty},
    {205, empty},
    {206, empty},
    {207, empty},
    {208, empty},
    {209, empty},
    {210, empty},
    {211, empty},
    {212, empty},
    {213, empty},
    {214, empty},
    {215, empty},
    {216, empty},
    {217, empty},
    {218, empty},
    {219, empty},
    {220, empty},
    {221, empty},
    {222, checked, "automation_on_off_button", page_3, {430, 4, 472, 19}, false, 0, 0, nullptr},
    {223, checked, "automation_kick_button", page_3, {476, 4, 518, 19}, false, 0, 0, nullptr},
    {224, checked, "automation_param_display", page_1, {8, 45, 63, 59}, false, 120.0f / 132, 0, "-120.0 dB"},
    {225, checked, "automation_param_display", page_1, {64, 45, 119, 59}, false, 0.5f, 0, "100 L"},
    {226, checked, "automation_param_display", page_1, {120, 45, 175, 59}, false, 0.5f, 0, "-60.00 st"},
    {227, empty},
    {228, checked, "automation_param_display", page_1, {176, 45, 232, 59}, false, 0, 0, "0.00 ms"},
    {229, empty},
    {230, empty},
    {231, empty},
    {232, empty},
    {233, empty},
    {234, checked, "dsp_module_edit_view", page_1, {229, 233, 572, 592}, false, 0.5f, 0, nullptr},
    {235, checked, "dsp_modifier_edit_view", page_1, {0, 233, 225, 592}, false, 0.5f, 0, nullptr},
    {236, empty},
    {237, empty},
    {238, checked, "text_edit", settings_tab_a, {250, 40, 306, 55}, false, 0.5f, 0, "0.0 MB"},
    {239, checked, "text_edit", settings_tab_a, {250, 63, 306, 78}, false, 0.5f, 0, "0.0 MB"},
    {240, checked, "channel_edit_view", channel_panel, {1, 0, 572, 418}, false, 0.5f, 0, nullptr},
    {241, empty},
    {242, checked, "CVSTOnOffButton", page_1, {316, 70, 361, 84}, false, 0, 0, nullptr},
    {243, empty},
    {244, empty},
    {245, empty},
    {246, empty},
    {247, empty},
    {248, checked, "CVSTOnOffButton", page_1, {53, 116, 76, 128}, false, 0, 0, nullptr},
    {249, checked, "CVSTOnOffButton", page_1, {53, 188, 76, 200}, false, 0, 0, nullptr},
    {250, checked, "CVSTOnOffButton", page_1, {542, 71, 567, 83}, false, 1, 0, nullptr},
    {251, checked, "vst_option_menu", settings_tab_c, {279, 175, 307, 188}, false, 0.5f, 0, "off"},
    {252, checked, "vst_option_menu", settings_tab_c, {310, 175, 338, 188}, false, 0.5f, 0, "off"},
    {253, checked, "vst_option_menu", settings_tab_c, {341, 175, 369, 188}, false, 0.5f, 0, "off"},
    {254, checked, "vst_option_menu", settings_tab_c, {372, 175, 400, 188}, false, 0.5f, 0, "off"},
    {255, checked, "vst_option_menu", settings_tab_c, {403, 175, 431, 188}, false, 0.5f, 0, "off"},
    {256, checked, "vst_option_menu", settings_tab_c, {434, 175, 462, 188}, false, 0.5f, 0, "off"},
    {257, checked, "vst_option_menu", settings_tab_c, {465, 175, 493, 188}, false, 0.5f, 0, "off"},
    {258, checked, "vst_option_menu", settings_tab_c, {496, 175, 524, 188}, false, 0.5f, 0, "off"},
    {259, checked, "vst_option_menu", settings_tab_c, {527, 175, 555, 188}, false, 0.5f, 0, "off"},
    {260, checked, "mixer_channels_display_edit", mixer_upper_panel, {289, 3, 568, 169}},
    {261, checked, "mixer_groups_edit_view", mixer_upper_panel, {5, 3, 283, 169}},
    {262, checked, "CVSTParamDisplayDeluxe", left_strip, {67, 300, 122, 314}, false, 65.0f / 128, 0, "off"},
    {263, empty},
    {264, checked, "CVSTKickButton", settings_tab_b, {18, 45, 60, 59}, false, 0, 0, nullptr},
    {265, checked, "text_edit", settings_tab_b, {115, 46, 543, 57}, false, 0.5f, 0, nullptr},
    {266, checked, "text_edit", page_9, {5, 7, 131, 17}, false, 0.5f, 0, "Layer Info:"},
    {267, checked, "text_edit", page_9, {17, 49, 556, 60}, false, 0.5f, 0, "text"},
    {268, checked, "text_edit", page_10, {5, 7, 131, 17}, false, 0.5f, 0, "Layer Set Info:"},
    {269, checked, "text_edit", page_10, {17, 49, 556, 60}, false, 0.5f, 0, "text"},
    {270, checked, "text_edit", page_11, {5, 7, 131, 17}, false, 0.5f, 0, "Project Info:"},
    {271, checked, "text_edit", page_11, {17, 49, 556, 60}, false, 0.5f, 0, "text"},
    {272, checked, "CVSTOnOffButton", settings_tab_a, {399, 126, 441, 140}, false, 1, 1, nullptr},
    {273, checked, "CVSTOnOffButton", settings_tab_a, {399, 149, 441, 163}, false, 0, 0, nullptr},
    {274, checked, "vst_option_menu", page_3, {321, 456, 561, 471}, false, 0.5f, 0, "unused"},
    {275, checked, "legato_text_edit", page_3, {95, 417, 300, 430}, false, 0.5f, 0, "edit me"},
    {276, empty},
    {277, checked, "CVSTKickButton", page_1, {167, 213, 213, 228}, false, 0, 0, nullptr},
    {278, empty},
    {279, empty},
    {280, empty},
    {281, checked, "CVSTKickButton", page_1, {469, 71, 486, 83}, false, 0, 0, nullptr},
    {282, empty},
    {283, empty},
    {284, checked, "keyboard_display", page_2, {0, 551, 561, 579}, false, 0.5f, 0, nullptr},
    {285, checked, "automation_param_display", page_1, {3, 161, 80, 175}, false, 0, 0, "0.0 %"},
    {286, empty},
    {287, checked, "CVSTOnOffButton", page_1, {4, 189, 13, 198}, false, 0, 0, nullptr},
    {288, checked, "CVSTOnOffButton", page_2, {517, 263, 566, 273}, false, 1, 0, nullptr},
    {289, checked, "CVSTParamDisplayDeluxe", top_left, {45, 58, 100, 73}, false, 120.0f / 132, 120.0f / 132, "0.0 dB"},
    {290, checked, "CVSTParamDisplayDeluxe", top_left, {135, 58, 187, 73}, false, 0.5f, 0.5f, "0.00 st"},
    {291, checked, "CVSTParamDisplayDeluxe", settings_page, {259, 58, 310, 73}, true, 0, 0, "0"},
    {292, checked, "vu_meter", top_left, {11, 43, 308, 49}, false, 0, 0, nullptr},
    {293, checked, "vu_meter", top_left, {11, 49, 308, 55}, false, 0, 0, nullptr},
    {294, empty},
    {295, checked, "CVSTKickButton", top_left, {286, 6, 309, 21}, false, 0, 0, nullptr},
    {296, checked, "vst_option_menu", top_left, {5, 8, 155, 40}, false, 0.5f, 0, "new project"},
    {297, checked, "multi_dropdown", left_header, {5, 1, 207, 32}, false, 0.5f, 0, "A new layer set"},
    {298, checked, "CVSTParamDisplayDeluxe", left_header, {45, 37, 100, 52}, false, 120.0f / 132, 0, "-120.0 dB"},
    {299, checked, "CVSTParamDisplayDeluxe", left_header, {135, 37, 187, 52}, false, 0.5f, 0, "-60.00 st"},
    {300, checked, "layer_set_switch_2d", left_header, {216, 22, 304, 51}, false, 0, 0, nullptr},
    {301, checked, "CVSTKickButton", left_header, {286, 0, 309, 15}, false, 0, 0, nullptr},
    {302, checked, "vari_horizontal_switch", top_bar, {1, 24, 572, 43}, false, 0, 0, nullptr},
    {303, checked, "CVSTPeakMeter", left_strip, {61, 81, 66, 96}, false, 0, 0, nullptr},
    {304, checked, "layer_edit_view", left_strip, {130, 23, 314, 505}, false, 0.5f, 0, nullptr},
    {305, empty},
    {306, checked, "CVSTKickButton", left_strip, {181, 5, 220, 20}, false, 0, 0, nullptr},
    {307, checked, "CVSTKickButton", left_strip, {286, 5, 309, 20}, false, 0, 0, nullptr},
    {308, empty},
    {309, empty},
    {310, checked, "mapping_sections_display_edit", left_list_2, {7, 18, 314, 562}, false, 0.5f, 0, nullptr},
    {311, empty},
    {312, checked, "CVSTOnOffButton", page_1, {522, 4, 568, 19}, false, 0, 0, nullptr},
    {313, checked, "CVSTOnOffButton", page_3, {522, 4, 568, 19}, false, 0, 0, nullptr},
    {314, empty},
    {315, checked, "CVSTOnOffButton", member_of_260, {209, 0, 279, 15}, false, 0, 0, nullptr},
    {316, checked, "mapping_sections_display_edit", left_list_1, {7, 18, 314, 562}, false, 0.5f, 0, nullptr},
    {317, checked, "mapping_sections_display_edit", left_list_3, {7, 18, 314, 381}, false, 0.5f, 0, nullptr},
    {318, checked, "mapping_sections_display_edit", left_list_3, {7, 408, 314, 562}, false, 0.5f, 0, nullptr},
    {319, checked, "mapping_sections_display_edit", left_list_0, {7, 18, 314, 562}, false, 0.5f, 0, nullptr},
    {320, checked, "CVSTKickButton", left_strip, {129, 5, 175, 20}, false, 0, 0, nullptr},
    {321, checked, "dynamic_option_menu_ex", top_left, {187, 58, 199, 73}, false, 0.5f, 0, nullptr},
    {322, checked, "CVSTParamDisplayDeluxe", top_left, {137, 58, 187, 73}, true, 0.5f, 0.5f, "440.00 Hz"},
    {323, checked, "dynamic_option_menu_ex", left_header, {187, 37, 199, 52}, false, 0.5f, 0, nullptr},
    {324, checked, "CVSTParamDisplayDeluxe", left_header, {137, 37, 187, 52}, true, 0.5f, 0, "380.00 Hz"},
    {325, checked, "vst_option_menu", page_1, {501, 45, 563, 59}, false, 0.5f, 0, ""},
    {326, checked, "dynamic_option_menu_ex", page_1, {487, 71, 536, 83}, false, 0.5f, 0, nullptr},
    {327, checked, "CVSTOnOffButton", left_strip, {242, 5, 280, 20}, false, 0, 0, nullptr},
    {328, checked, "mixer_selected_channels_display_edit", page_6_left, {11, 30, 311, 218}},
    {329, checked, "search_text_edit", top_left, {210, 26, 297, 41}, false, 0.5f, 0, "empty"},
    {330, checked, "CVSTKickButton", top_left, {297, 26, 309, 41}, false, 0, 0, nullptr},
    {331, checked, "CVSTKickButton", top_left, {268, 27, 309, 40}, true, 0, 0, nullptr},
    {332, checked, "CVSTOnOffButton", top_left, {211, 58, 264, 73}, false, 0, 0, nullptr},
    {333, checked, "CVSTParamDisplayDeluxe", top_left, {264, 58, 309, 73}, false, 119.0f / 998, 119.0f / 998, "120.000"},
    {334, checked, "CVSTParamDisplayDeluxe", top_left, {264, 58, 309, 73}, true, 120, 120, "120.000"},
    {335, checked, "CVST2DControl", page_1, {85, 117, 218, 174}, false, 0.5f, 0, nullptr},
    {336, checked, "CVSTSlaveControl", page_1, {0, 0, 0, 0}, true, 0.5f, 0, nullptr},
    {337, empty},
    {338, checked, "vst_option_menu", left_strip, {34, 99, 122, 114}, false, 0.5f, 0, "standard"},
    {339, checked, "vst_option_menu", page_12, {5, 4, 582, 19}, false, 0.5f, 0, "standard"},
    {340, checked, "CVSTKickButton", page_12, {523, 5, 567, 20}, false, 0, 0, nullptr},
    {341, checked, "play_direction_mode_menu", page_1, {81, 89, 221, 103}, false, 0.5f, 0, ""},
    {342, checked, "vst_option_menu", page_1, {3, 89, 80, 103}, false, 0.5f, 0, ""},
    {343, checked, "CVSTOnOffButton", page_1, {4, 73, 13, 82}, false, 0, 0, nullptr},
    {344, empty},
    {345, empty},
    {346, empty},
    {347, empty},
    {348, empty},
    {349, empty},
    {350, empty},
    {351, empty},
    {352, empty},
    {353, empty},
    {354, empty},
    {355, empty},
    {356, empty},
    {357, empty},
    {358, empty},
    {359, empty},
    {360, checked, "CVSTOnOffButton", page_12, {346, 60, 355, 69}, false, 0, 0, nullptr},
    {361, empty},
    {362, empty},
    {363, checked, "dynamic_option_menu_ex", page_6_left, {10, 5, 97, 20}, false, 0.5f, 0, nullptr},
    {364, checked, "modules_edit_text", page_1, {95, 4, 498, 19}, false, 0.5f, 0, "edit me"},
    {365, checked, "CVSTImageControl", page_1, {0, 209, 573, 592}, true, 0.5f, 0, nullptr},
    {366, empty},
    {367, checked, "text_edit", settings_page, {21, 557, 436, 573}, false, 0.5f, 0, "Version " OBERLUNE_VERSION_TEXT " - Oberlune by Holvo, pitch and time kit by Holvo (64 bit)"},
    {368, checked, "CVSTOnOffButton", page_1, {515, 213, 568, 228}, false, 0, 0, nullptr},
    {369, checked, "dsp_fx_module_edit_view", page_1, {244, 249, 572, 592}, true, 0.5f, 0, nullptr},
    {370, checked, "dynamic_option_menu_ex", page_1, {253, 235, 331, 247}, true, 0.5f, 0, nullptr},
    {371, checked, "CVSTKickButton", page_1, {527, 235, 571, 247}, true, 0, 0, nullptr},
    {372, checked, "dynamic_option_menu_ex", page_1, {331, 235, 415, 247}, true, 0.5f, 0, nullptr},
    {373, checked, "CVSTOnOffButton", page_1, {239, 237, 248, 246}, true, 0, 0, nullptr},
    {374, empty},
    {375, checked, "vst_option_menu", page_12, {90, 35, 133, 49}, false, 0.5f, 0, ""},
    {376, checked, "vst_option_menu", page_12, {393, 35, 461, 49}, false, 0.5f, 0, ""},
    {377, checked, "CVSTParamDisplayDeluxe", page_12, {215, 36, 256, 48}, false, 11.0f / 23, 0, "1"},
    {378, checked, "tune_item_edit", page_12, {47, 76, 257, 551}, false, 0.5f, 0, nullptr},
    {379, checked, "tune_item_edit", page_12, {316, 76, 527, 551}, false, 0.5f, 0, nullptr},
    {380, checked, "tune_item_scale", page_12, {11, 76, 37, 551}, false, 0.5f, 0, nullptr},
    {381, checked, "tune_item_scale", page_12, {536, 76, 562, 551}, false, 0.5f, 0, nullptr},
    {382, checked, "text_edit", page_9, {17, 98, 556, 109}, false, 0.5f, 0, "text"},
    {383, checked, "text_edit", page_9, {17, 136, 556, 147}, false, 0.5f, 0, "text"},
    {384, checked, "text_edit", page_9, {17, 174, 484, 185}, false, 0.5f, 0, "text"},
    {385, checked, "text_edit", page_10, {17, 98, 556, 109}, false, 0.5f, 0, "text"},
    {386, checked, "text_edit", page_10, {17, 136, 556, 147}, false, 0.5f, 0, "text"},
    {387, checked, "text_edit", page_10, {17, 174, 484, 185}, false, 0.5f, 0, "text"},
    {388, checked, "text_edit", page_11, {17, 98, 556, 109}, false, 0.5f, 0, "text"},
    {389, checked, "text_edit", page_11, {17, 136, 556, 147}, false, 0.5f, 0, "text"},
    {390, checked, "text_edit", page_11, {17, 174, 484, 185}, false, 0.5f, 0, "text"},
    {391, checked, "CVSTKickButton", page_9, {495, 172, 557, 186}, false, 0, 0, nullptr},
    {392, checked, "CVSTKickButton", page_10, {495, 172, 557, 186}, false, 0, 0, nullptr},
    {393, checked, "CVSTKickButton", page_11, {495, 172, 557, 186}, false, 0, 0, nullptr},
    {394, checked, "CVSTImageControl", page_12, {158, 23, 573, 56}, true, 0.5f, 0, nullptr},
    {395, checked, "CVSTImageControl", page_12, {0, 56, 573, 592}, true, 0.5f, 0, nullptr},
    {396, checked, "text_edit", page_2_left, {7, 18, 315, 30}, false, 0.5f, 0, "text"},
    {397, empty},
    {398, checked, "mapping_browser_display", page_2_left, {7, 32, 305, 532}, false, 0.5f, 0, nullptr},
    {399, checked, "CVSTKickButton", page_2_left, {246, 2, 276, 15}, false, 0, 0, nullptr},
    {400, checked, "CVSTKickButton", page_2_left, {171, 2, 201, 15}, false, 0, 0, nullptr},
    {401, checked, "vst_option_menu", page_2_left, {74, 544, 202, 559}, false, 0.5f, 0, "chromatic"},
    {402, checked, "vst_option_menu", page_2_left, {207, 544, 253, 559}, false, 0.5f, 0, ""},
    {403, checked, "CVSTKickButton", page_2_left, {260, 544, 309, 559}, false, 0, 0, nullptr},
    {404, checked, "vst_option_menu", settings_tab_a, {163, 125, 236, 140}, false, 0.5f, 0, "average"},
    {405, checked, "vst_option_menu", settings_tab_a, {163, 148, 236, 163}, false, 0.5f, 0, "immediately"},
    {406, checked, "vst_option_menu", settings_tab_a, {163, 171, 236, 186}, false, 0.5f, 0, "fast"},
    {407, empty},
    {408, checked, "CVSTPeakMeter", top_left, {268, 6, 280, 21}, false, 0.5f, 0, nullptr},
    {409, checked, "CVSTOnOffButton", top_left, {198, 6, 268, 21}, false, 0, 0, nullptr},
    {410, checked, "CVSTOnOffButton", page_2_left, {279, 2, 309, 15}, false, 0, 0, nullptr},
    {411, empty},
    {412, checked, "CVSTOnOffButton", left_strip, {88, 156, 122, 171}, false, 0, 0, nullptr},
    {413, empty},
    {414, checked, "vst_option_menu", settings_tab_d, {158, 23, 202, 38}, false, 0.5f, 0, "C 3"},
    {415, checked, "CVSTOnOffButton", left_strip, {88, 27, 122, 42}, false, 0, 0, nullptr},
    {416, checked, "CVSTOnOffButton", left_strip, {88, 45, 122, 60}, false, 0, 0, nullptr},
    {417, checked, "CVSTOnOffButton", page_1, {233, 213, 289, 228}, false, 0, 0, nullptr},
    {418, empty},
    {419, empty},
    {420, checked, "layer_image_menu_control", left_strip, {11, 424, 119, 500}, false, 0.5f, 0, nullptr},
    {421, checked, "CVSTOnOffButton", page_3, {432, 74, 441, 83}, false, 0, 0, nullptr},
    {422, checked, "vst_option_menu", page_3, {230, 72, 273, 86}, false, 0.5f, 0, ""},
    {423, checked, "CVSTKickButton", left_list_2, {260, 0, 309, 15}, false, 0, 0, nullptr},
    {424, checked, "automation_on_off_button", page_3, {99, 72, 141, 86}, false, 0, 0, nullptr},
    {425, checked, "CVSTKickButton", page_2_left, {204, 2, 243, 15}, false, 0, 0, nullptr},
    {426, empty},
    {427, checked, "CVSTKickButton", page_8, {200, 120, 262, 134}, false, 0, 0, nullptr},
    {428, checked, "CVSTKickButton", page_8, {200, 188, 262, 202}, false, 0, 0, nullptr},
    {429, checked, "CVSTKickButton", page_8, {200, 256, 262, 270}, false, 0, 0, nullptr},
    {430, checked, "CVSTKickButton", page_8, {200, 324, 262, 338}, false, 0, 0, nullptr},
    {431, checked, "CVSTKickButton", page_8, {480, 188, 542, 202}, false, 0, 0, nullptr},
    {432, empty},
    {433, empty},
    {434, empty},
    {435, checked, "CVSTKickButton", page_8, {480, 256, 542, 270}, false, 0, 0, nullptr},
    {436, checked, "CVSTKickButton", page_8, {480, 120, 542, 134}, false, 0, 0, nullptr},
    {437, empty},
    {438, empty},
    {439, checked, "CVSTKickButton", page_8, {480, 324, 542, 338}, false, 0, 0, nullptr},
    {440, empty},
    {441, checked, "CVSTOnOffButton", left_list_3, {260, 0, 309, 15}, false, 0, 0, nullptr},
    {442, checked, "CVSTOnOffButton", left_list_3, {260, 390, 309, 405}, false, 0, 0, nullptr},
    {443, checked, "vst_option_menu", page_2_left, {5, 2, 160, 15}, false, 0.5f, 0, ""},
    {444, checked, "CVSTOnOffButton", top_left, {98, 8, 168, 21}, true, 0, 0, nullptr},
    {445, checked, "CVSTKickButton", left_strip, {114, 406, 122, 412}, false, 0, 0, nullptr},
    {446, checked, "CVSTKickButton", left_strip, {114, 412, 122, 418}, false, 0, 0, nullptr},
    {447, checked, "obl_automation_param_display", left_strip, {69, 282, 114, 297}, false, 0.5f, 0.5f, "0 vel"},
    {448, checked, "vst_option_menu", settings_tab_c, {81, 152, 159, 167}, false, 0.5f, 0, "LCR"},
    {449, checked, "vst_option_menu", settings_tab_c, {81, 169, 159, 184}, false, 0.5f, 0, "4.0 Quad"},
    {450, checked, "vst_option_menu", settings_tab_c, {81, 186, 159, 201}, false, 0.5f, 0, "5.0 DD Film"},
    {451, checked, "vst_option_menu", settings_tab_c, {81, 203, 159, 218}, false, 0.5f, 0, "6.0 DS EX"},
    {452, checked, "vst_option_menu", settings_tab_c, {81, 220, 159, 235}, false, 0.5f, 0, "7.0 Film"},
    {453, checked, "vst_option_menu", settings_tab_c, {81, 237, 159, 252}, false, 0.5f, 0, "7.1 Film"},
    {454, checked, "vst_option_menu", settings_tab_c, {279, 215, 307, 228}, false, 0.5f, 0, "off"},
    {455, checked, "vst_option_menu", settings_tab_c, {310, 215, 338, 228}, false, 0.5f, 0, "off"},
    {456, checked, "vst_option_menu", settings_tab_c, {341, 215, 369, 228}, false, 0.5f, 0, "off"},
    {457, checked, "vst_option_menu", settings_tab_c, {372, 215, 400, 228}, false, 0.5f, 0, "off"},
    {458, checked, "vst_option_menu", settings_tab_c, {403, 215, 431, 228}, false, 0.5f, 0, "off"},
    {459, checked, "vst_option_menu", settings_tab_c, {434, 215, 462, 228}, false, 0.5f, 0, "off"},
    {460, checked, "vst_option_menu", settings_tab_c, {465, 215, 493, 228}, false, 0.5f, 0, "off"},
    {461, checked, "vst_option_menu", settings_tab_c, {496, 215, 524, 228}, false, 0.5f, 0, "off"},
    {462, checked, "vst_option_menu", settings_tab_c, {279, 255, 307, 268}, false, 0.5f, 0, "off"},
    {463, checked, "vst_option_menu", settings_tab_c, {310, 255, 338, 268}, false, 0.5f, 0, "off"},
    {464, checked, "vst_option_menu", settings_tab_c, {341, 255, 369, 268}, false, 0.5f, 0, "off"},
    {465, checked, "vst_option_menu", settings_tab_c, {372, 255, 400, 268}, false, 0.5f, 0, "off"},
    {466, checked, "vst_option_menu", settings_tab_c, {403, 255, 431, 268}, false, 0.5f, 0, "off"},
    {467, checked, "vst_option_menu", settings_tab_c, {434, 255, 462, 268}, false, 0.5f, 0, "off"},
    {468, checked, "vst_option_menu", settings_tab_c, {465, 255, 493, 268}, false, 0.5f, 0, "off"},
    {469, checked, "vst_option_menu", settings_tab_c, {496, 255, 524, 268}, false, 0.5f, 0, "off"},
    {470, checked, "text_edit", settings_tab_c, {279, 159, 307, 173}, false, 0.5f, 0, "L"},
    {471, checked, "text_edit", settings_tab_c, {310, 159, 338, 173}, false, 0.5f, 0, "R"},
    {472, checked, "text_edit", settings_tab_c, {341, 159, 369, 173}, false, 0.5f, 0, "C"},
    {473, checked, "text_edit", settings_tab_c, {372, 159, 400, 173}, false, 0.5f, 0, "LFE"},
    {474, checked, "text_edit", settings_tab_c, {403, 159, 431, 173}, false, 0.5f, 0, "RL"},
    {475, checked, "text_edit", settings_tab_c, {434, 159, 462, 173}, false, 0.5f, 0, "RR"},
    {476, checked, "text_edit", settings_tab_c, {465, 159, 493, 173}, false, 0.5f, 0, "L2"},
    {477, checked, "text_edit", settings_tab_c, {496, 159, 524, 173}, false, 0.5f, 0, "R2"},
    {478, checked, "text_edit", settings_tab_c, {279, 199, 307, 213}, false, 0.5f, 0, "L"},
    {479, checked, "text_edit", settings_tab_c, {310, 199, 338, 213}, false, 0.5f, 0, "R"},
    {480, checked, "text_edit", settings_tab_c, {341, 199, 369, 213}, false, 0.5f, 0, "C"},
    {481, checked, "text_edit", settings_tab_c, {372, 199, 400, 213}, false, 0.5f, 0, "LFE"},
    {482, checked, "text_edit", settings_tab_c, {403, 199, 431, 213}, false, 0.5f, 0, "RL"},
    {483, checked, "text_edit", settings_tab_c, {434, 199, 462, 213}, false, 0.5f, 0, "RR"},
    {484, checked, "text_edit", settings_tab_c, {465, 199, 493, 213}, false, 0.5f, 0, "L2"},
    {485, checked, "text_edit", settings_tab_c, {496, 199, 524, 213}, false, 0.5f, 0, "R2"},
    {486, checked, "text_edit", settings_tab_c, {279, 239, 307, 253}, false, 0.5f, 0, "L"},
    {487, checked, "text_edit", settings_tab_c, {310, 239, 338, 253}, false, 0.5f, 0, "R"},
    {488, checked, "text_edit", settings_tab_c, {341, 239, 369, 253}, false, 0.5f, 0, "C"},
    {489, checked, "text_edit", settings_tab_c, {372, 239, 400, 253}, false, 0.5f, 0, "LFE"},
    {490, checked, "text_edit", settings_tab_c, {403, 239, 431, 253}, false, 0.5f, 0, "RL"},
    {491, checked, "text_edit", settings_tab_c, {434, 239, 462, 253}, false, 0.5f, 0, "RR"},
    {492, checked, "text_edit", settings_tab_c, {465, 239, 493, 253}, false, 0.5f, 0, "L2"},
    {493, checked, "text_edit", settings_tab_c, {496, 239, 524, 253}, false, 0.5f, 0, "R2"},
    {494, checked, "vst_option_menu", settings_tab_c, {188, 174, 266, 189}, false, 0.5f, 0, "5.0 DD Film"},
    {495, checked, "vst_option_menu", settings_tab_c, {188, 214, 266, 229}, false, 0.5f, 0, "5.1 DD Film"},
    {496, checked, "vst_option_menu", settings_tab_c, {188, 254, 266, 269}, false, 0.5f, 0, "7.1 Film"},
    {497, checked, "vst_option_menu", left_strip, {67, 63, 122, 78}, false, 0.5f, 0, ""},
    {498, checked, "automation_knob", page_0, {50, 59, 106, 112}, false, 0.7513149f, 0, nullptr},
    {499, checked, "automation_knob", page_0, {231, 59, 287, 112}, false, 0.5f, 0, nullptr},
    {500, checked, "automation_knob", page_0, {324, 59, 380, 112}, false, 0.5f, 0, nullptr},
    {501, checked, "automation_knob", page_0, {467, 59, 523, 112}, false, 0.5f, 0, nullptr},
    {502, checked, "automation_knob", page_0, {118, 486, 174, 539}, false, 0.2662482f, 0, nullptr},
    {503, checked, "automation_knob", page_0, {203, 486, 259, 539}, false, 0, 0, nullptr},
    {504, checked, "automation_knob", page_0, {396, 486, 452, 539}, false, 0, 0, nullptr},
    {505, checked, "automation_param_display", page_0, {458, 121, 532, 140}, false, 0.5f, 0, "-100.0 %"},
    {506, checked, "automation_param_display", page_0, {109, 548, 183, 567}, false, 0.005025126f, 0, "100 Hz"},
    {507, checked, "automation_param_display", page_0, {194, 548, 268, 567}, false, 0, 0, "0.0 %"},
    {508, checked, "automation_param_display", page_0, {387, 548, 461, 567}, false, 0, 0, "0.0 %"},
    {509, checked, "obl_automation_on_off_button", page_0, {515, 35, 534, 53}, false, 0, 0, nullptr},
    {510, checked, "obl_automation_on_off_button", page_0, {223, 369, 276, 390}, false, 0, 0, nullptr},
    {511, checked, "obl_automation_on_off_button", page_0, {499, 369, 552, 390}, false, 0, 0, nullptr},
    {512, checked, "small_presets_kick_button", page_0, {236, 412, 255, 433}, false, 0, 0, nullptr},
    {513, checked, "small_presets_kick_button", page_0, {256, 412, 275, 433}, false, 0, 0, nullptr},
    {514, checked, "small_presets_kick_button", page_0, {514, 412, 533, 433}, false, 0, 0, nullptr},
    {515, checked, "small_presets_kick_button", page_0, {534, 412, 553, 433}, false, 0, 0, nullptr},
    {516, checked, "automation_vst_option_menu", page_0, {22, 507, 90, 528}, false, 0.5f, 0, ""},
    {517, checked, "vst_option_menu", page_0, {21, 412, 228, 433}, false, 0.5f, 0, "please select..."},
    {518, checked, "vst_option_menu", page_0, {299, 412, 506, 433}, false, 0.5f, 0, "please select..."},
    {519, checked, "layer_vu_meter", page_0, {146, 33, 184, 143}, false, 0.5f, 0, nullptr},
    {520, checked, "CVSTColorView", settings_tab_c, {11, 120, 563, 278}, true, 0.5f, 0, nullptr},
    {521, checked, "vst_option_menu", settings_tab_c, {117, 64, 173, 79}, false, 0.5f, 0, "Stereo"},
    {522, checked, "vst_option_menu", settings_tab_c, {527, 215, 555, 228}, false, 0.5f, 0, "off"},
    {523, checked, "vst_option_menu", settings_tab_c, {527, 255, 555, 268}, false, 0.5f, 0, "off"},
    {524, checked, "text_edit", settings_tab_c, {527, 159, 555, 173}, false, 0.5f, 0, "R2"},
    {525, checked, "text_edit", settings_tab_c, {527, 199, 555, 213}, false, 0.5f, 0, "R2"},
    {526, checked, "text_edit", settings_tab_c, {527, 239, 555, 253}, false, 0.5f, 0, "R2"},
    {527, checked, "vst_option_menu", settings_tab_c, {81, 254, 159, 269}, false, 0.5f, 0, "8.1 Film"},
    {528, checked, "vst_option_menu", settings_tab_a, {479, 40, 552, 55}, false, 0.5f, 0, "off"},
    {529, checked, "vst_option_menu", settings_tab_a, {100, 63, 156, 78}, false, 0.5f, 0, "off"},
    {530, checked, "CVSTParamDisplayDeluxe", settings_tab_a, {41, 65, 93, 76}, false, 0.5f, 0, "0 MB"},
    {531, checked, "slider", page_2_left, {305, 33, 314, 532}, false, 0.5f, 0, nullptr},
    {532, checked, "CVSTOnOffButton", page_5, {5, 7, 73, 22}, false, 0, 0, nullptr},
    {533, checked, "CVSTOnOffButton", page_5, {78, 7, 146, 22}, false, 0, 0, nullptr},
    {534, checked, "CVSTOnOffButton", page_5, {151, 7, 219, 22}, false, 0, 0, nullptr},
    {535, checked, "CVSTOnOffButton", page_5, {224, 7, 292, 22}, false, 0, 0, nullptr},
    {536, checked, "CVSTOnOffButton", page_5, {297, 7, 365, 22}, false, 0, 0, nullptr},
    {537, checked, "CVSTOnOffButton", page_5, {370, 7, 438, 22}, false, 0, 0, nullptr},
    {538, checked, "CVSTKickButton", page_5, {108, 32, 140, 51}, false, 0, 0, nullptr},
    {539, checked, "CVSTKickButton", page_5, {72, 32, 104, 51}, false, 0, 0, nullptr},
    {540, checked, "CVSTKickButton", page_5, {5, 32, 37, 51}, false, 0, 0, nullptr},
    {541, checked, "CVSTOnOffButton", page_5, {223, 32, 291, 49}, false, 0, 0, nullptr},
    {542, checked, "CVSTOnOffButton", page_5, {6, 573, 55, 588}, false, 0, 0, nullptr},
    {543, checked, "filter_options_display", page_5, {482, 5, 569, 20}, true, 0.5f, 0, ""},
    {544, checked, "vst_option_menu", page_5, {370, 34, 386, 49}, false, 0.5f, 0, ""},
    {545, checked, "browser_search_text", page_5, {386, 34, 553, 49}, false, 0.5f, 0, "search here..."},
    {546, checked, "CVSTKickButton", page_5, {553, 34, 568, 49}, false, 0, 0, nullptr},
    {547, checked, "text_edit", page_5, {160, 34, 344, 49}, false, 0.5f, 0, "text"},
    {548, checked, "audio_browser_display", page_5, {6, 77, 557, 558}, false, 0.5f, 0, nullptr},
    {549, checked, "slider", page_5, {558, 78, 567, 557}, false, 0.5f, 0, nullptr},
    {550, checked, "layer_browser_display", page_5, {6, 77, 557, 558}, false, 0.5f, 0, nullptr},
    {551, checked, "slider", page_5, {558, 78, 567, 557}, false, 0.5f, 0, nullptr},
    {552, checked, "layer_set_browser_display", page_5, {6, 77, 557, 558}, false, 0.5f, 0, nullptr},
    {553, checked, "slider", page_5, {558, 78, 567, 557}, false, 0.5f, 0, nullptr},
    {554, checked, "project_browser_display", page_5, {6, 77, 557, 558}, false, 0.5f, 0, nullptr},
    {555, checked, "slider", page_5, {558, 78, 567, 557}, false, 0.5f, 0, nullptr},
    {556, checked, "section_browser_display", page_5, {6, 77, 557, 558}, false, 0.5f, 0, nullptr},
    {557, checked, "slider", page_5, {558, 78, 567, 557}, false, 0.5f, 0, nullptr},
    {558, checked, "midi_browser_display", page_5, {6, 77, 557, 558}, false, 0.5f, 0, nullptr},
    {559, checked, "slider", page_5, {558, 78, 567, 557}, false, 0.5f, 0, nullptr},
    {560, checked, "vst_option_menu", page_5, {334, 573, 462, 588}, false, 0.5f, 0, "chromatic"},
    {561, checked, "vst_option_menu", page_5, {467, 573, 513, 588}, false, 0.5f, 0, ""},
    {562, checked, "CVSTKickButton", page_5, {520, 573, 569, 588}, false, 0, 0, nullptr},
    {563, checked, "vst_option_menu", top_left, {198, 26, 210, 41}, false, 0.5f, 0, ""},
    {564, checked, "CVSTKickButton", page_5, {37, 32, 68, 51}, false, 0, 0, nullptr},
    {565, checked, "CVSTParamDisplayDeluxe", page_5, {174, 573, 289, 588}, false, 0.95f, 0, "-120.0 dB"},
    {566, checked, "CVSTOnOffButton", page_5, {174, 573, 241, 588}, false, 0, 0, nullptr},
    {567, checked, "obl_browser_headline<project_browser_info>", page_5, {6, 61, 568, 76}, false, 0.5f, 0, nullptr},
    {568, checked, "obl_browser_headline<layer_set_browser_info>", page_5, {6, 61, 568, 76}, false, 0.5f, 0, nullptr},
    {569, checked, "obl_browser_headline<layer_browser_info>", page_5, {6, 61, 568, 76}, false, 0.5f, 0, nullptr},
    {570, checked, "obl_browser_headline<section_browser_info>", page_5, {6, 61, 568, 76}, false, 0.5f, 0, nullptr},
    {571, checked, "obl_browser_headline<audio_browser_info>", page_5, {6, 61, 568, 76}, false, 0.5f, 0, nullptr},
    {572, checked, "obl_browser_headline<midi_files_browser_info>", page_5, {6, 61, 568, 76}, false, 0.5f, 0, nullptr},
    {573, empty},
    {574, empty},
    {575, empty},
    {576, empty},
    {577, empty},
    {578, empty},
    {579, checked, "CVSTKickButton", page_5, {520, 573, 569, 588}, false, 0, 0, nullptr},
    {580, checked, "CVSTKickButton", page_5, {62, 573, 111, 588}, false, 0, 0, nullptr},
    {581, checked, "CVSTKickButton", page_5, {118, 573, 167, 588}, false, 0, 0, nullptr},
    {582, checked, "slider", page_5, {7, 559, 556, 568}, false, 0.5f, 0, nullptr},
    {583, checked, "slider", page_5, {7, 559, 556, 568}, false, 0.5f, 0, nullptr},
    {584, checked, "slider", page_5, {7, 559, 556, 568}, false, 0.5f, 0, nullptr},
    {585, checked, "slider", page_5, {7, 559, 556, 568}, false, 0.5f, 0, nullptr},
    {586, checked, "slider", page_5, {7, 559, 556, 568}, false, 0.5f, 0, nullptr},
    {587, checked, "slider", page_5, {7, 559, 556, 568}, false, 0.5f, 0, nullptr},
    {588, checked, "CVSTKickButton", page_5, {464, 573, 513, 588}, false, 0, 0, nullptr},
    {589, checked, "text_edit", page_9, {17, 223, 556, 234}, false, 0.5f, 0, "text"},
    {590, checked, "text_edit", page_9, {17, 261, 556, 272}, false, 0.5f, 0, "text"},
    {591, checked, "text_edit", page_9, {17, 299, 556, 310}, false, 0.5f, 0, "text"},
    {592, checked, "text_edit", page_10, {17, 223, 556, 234}, false, 0.5f, 0, "text"},
    {593, checked, "text_edit", page_10, {17, 261, 556, 272}, false, 0.5f, 0, "text"},
    {594, checked, "text_edit", page_10, {17, 299, 556, 310}, false, 0.5f, 0, "text"},
    {595, checked, "text_edit", page_11, {17, 223, 556, 234}, false, 0.5f, 0, "text"},
    {596, checked, "text_edit", page_11, {17, 261, 556, 272}, false, 0.5f, 0, "text"},
    {597, checked, "text_edit", page_11, {17, 299, 556, 310}, false, 0.5f, 0, "text"},
    {598, checked, "files_scanning_picture", page_5, {346, 34, 362, 50}, false, 0.5f, 0, nullptr},
    {599, checked, "dynamic_option_menu_ex", settings_tab_c, {310, 130, 361, 144}, false, 0.5f, 0, nullptr},
    {600, checked, "text_edit", settings_tab_d, {21, 82, 298, 93}, false, 0.5f, 0, ""},
    {601, checked, "text_edit", settings_tab_d, {21, 128, 298, 139}, false, 0.5f, 0, ""},
    {602, checked, "vst_option_menu", page_5, {241, 573, 289, 588}, false, 0.5f, 0, "1 x"},
    {603, checked, "vst_option_menu", page_5, {5, 573, 133, 588}, false, 0.5f, 0, "select batch"},
    {604, checked, "text_edit", page_5, {137, 573, 253, 588}, false, 0.5f, 0, ""},
    {605, checked, "CVSTKickButton", page_5, {253, 573, 268, 588}, false, 0, 0, nullptr},
    {606, checked, "CVSTKickButton", page_5, {272, 573, 321, 588}, false, 0, 0, nullptr},
    {607, checked, "CVSTOnOffButton", page_2, {423, 228, 493, 243}, false, 0, 0, nullptr},
    {608, checked, "CVSTOnOffButton", page_2, {498, 228, 568, 243}, false, 0, 0, nullptr},
    {609, checked, "CVSTOnOffButton", page_3, {452, 416, 522, 431}, false, 0, 0, nullptr},
    {610, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, false, 0.5f, 0, ""},
    {611, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, false, 0.5f, 0, ""},
    {612, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, false, 0.5f, 0, ""},
    {613, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, false, 0.5f, 0, ""},
    {614, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, false, 0.5f, 0, ""},
    {615, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, false, 0.5f, 0, ""},
    {616, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, false, 0.5f, 0, ""},
    {617, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, false, 0.5f, 0, ""},
    {618, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, false, 0, 0, nullptr},
    {619, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, false, 0, 0, nullptr},
    {620, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, false, 0, 0, nullptr},
    {621, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, false, 0, 0, nullptr},
    {622, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, false, 0, 0, nullptr},
    {623, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, false, 0, 0, nullptr},
    {624, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, false, 0, 0, nullptr},
    {625, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, false, 0, 0, nullptr},
    {626, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, false, 0.5f, 0, ""},
    {627, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, false, 0.5f, 0, ""},
    {628, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, false, 0.5f, 0, ""},
    {629, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, false, 0.5f, 0, ""},
    {630, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, false, 0.5f, 0, ""},
    {631, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, false, 0.5f, 0, ""},
    {632, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, false, 0.5f, 0, ""},
    {633, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, false, 0.5f, 0, ""},
    {634, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, false, 0, 0, nullptr},
    {635, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, false, 0, 0, nullptr},
    {636, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, false, 0, 0, nullptr},
    {637, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, false, 0, 0, nullptr},
    {638, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, false, 0, 0, nullptr},
    {639, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, false, 0, 0, nullptr},
    {640, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, false, 0, 0, nullptr},
    {641, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, false, 0, 0, nullptr},
    {642, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, false, 0, 0, "0.0 %"},
    {643, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, false, 0, 0, "0.0 %"},
    {644, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, false, 0, 0, "0.0 %"},
    {645, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, false, 0, 0, "0.0 %"},
    {646, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, false, 0, 0, "0.0 %"},
    {647, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, false, 0, 0, "0.0 %"},
    {648, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, false, 0, 0, "0.0 %"},
    {649, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, false, 0, 0, "0.0 %"},
    {650, checked, "vst_option_menu", page_0, {353, 181, 560, 202}, false, 0.5f, 0, "please select..."},
    {651, checked, "CVSTImageControl", page_1, {0, 0, 573, 206}, true, 0.5f, 0, nullptr},
    {652, checked, "CVSTImageControl", left_strip, {0, 4, 124, 117}, true, 0.5f, 0, nullptr},
    {653, checked, "CVSTImageControl", left_strip, {0, 320, 124, 395}, true, 0.5f, 0, nullptr},
    {654, empty},
    {655, empty},
    {656, empty},
    {657, empty},
    {658, empty},
    {659, checked, "CVSTOnOffButton", top_left, {158, 6, 192, 21}, false, 0, 1, nullptr},
    {660, checked, "engine_keyboard_display", bottom_strip, {94, 11, 873, 100}, false, 0.5f, 0, nullptr},
    {661, checked, "CVSTKnob", bottom_strip, {28, 30, 40, 86}, false, 0.5f, 0.5f, nullptr},
    {662, checked, "CVSTKnob", bottom_strip, {57, 30, 69, 86}, false, 0, 0, nullptr},
    {663, empty},
    {664, empty},
    {665, empty},
    {666, empty},
    {667, empty},
    {668, empty},
    {669, checked, "dynamic_slider", bottom_strip, {94, 105, 873, 114}, false, 20.0f / 127, 20.0f / 127, nullptr},
    {670, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {671, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {672, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {673, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {674, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {675, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {676, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {677, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {678, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {679, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {680, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {681, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {682, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {683, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {684, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {685, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {686, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {687, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {688, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {689, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {690, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {691, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {692, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {693, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {694, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {695, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {696, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {697, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {698, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {699, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {700, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {701, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {702, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {703, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {704, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {705, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {706, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {707, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {708, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {709, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {710, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {711, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {712, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {713, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {714, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {715, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {716, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {717, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {718, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {719, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {720, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {721, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {722, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {723, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {724, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {725, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {726, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {727, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {728, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {729, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {730, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {731, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {732, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {733, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {734, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {735, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {736, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {737, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {738, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {739, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {740, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {741, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {742, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {743, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {744, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {745, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {746, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {747, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {748, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {749, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {750, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {751, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {752, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {753, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {754, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {755, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {756, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {757, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {758, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {759, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {760, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {761, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {762, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {763, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {764, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {765, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {766, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {767, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {768, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {769, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {770, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {771, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {772, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {773, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {774, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {775, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {776, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {777, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {778, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {779, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {780, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {781, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {782, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {783, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {784, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {785, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {786, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {787, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {788, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {789, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {790, checked, "vst_option_menu", page_0, {141, 181, 209, 202}, false, 0.5f, 0, ""},
    {791, checked, "CVSTOnOffButton", page_1, {471, 5, 517, 19}, false, 0, 0, nullptr},
    {792, checked, "zone_param_display", page_2, {517, 275, 566, 285}, true, 0, 0, "undefined"},
    {793, checked, "CVSTOnOffButton", page_1, {410, 5, 466, 19}, false, 0, 0, nullptr},
    {794, checked, "CVSTKickButton", page_2, {477, 275, 517, 285}, true, 0, 0, nullptr},
    {795, checked, "CVSTKickButton", settings_tab_b, {112, 17, 154, 31}, false, 0, 0, nullptr},
    {796, checked, "CVSTKickButton", settings_tab_b, {65, 45, 107, 59}, false, 0, 0, nullptr},
    {797, checked, "CVSTOnOffButton", settings_tab_d, {158, 166, 200, 180}, false, 0, 0, nullptr},
    {798, checked, "CVSTKickButton", settings_tab_b, {18, 112, 60, 126}, true, 0, 0, nullptr},
    {799, checked, "text_edit", settings_tab_b, {115, 113, 543, 124}, true, 0.5f, 0, ""},
    {800, checked, "CVSTKickButton", settings_tab_b, {112, 84, 154, 98}, true, 0, 0, nullptr},
    {801, checked, "CVSTKickButton", settings_tab_b, {65, 112, 107, 126}, true, 0, 0, nullptr},
    {802, checked, "CVSTKickButton", settings_tab_b, {18, 177, 60, 191}, true, 0, 0, nullptr},
    {803, checked, "text_edit", settings_tab_b, {115, 178, 543, 189}, true, 0.5f, 0, ""},
    {804, checked, "CVSTKickButton", settings_tab_b, {112, 149, 154, 163}, true, 0, 0, nullptr},
    {805, checked, "CVSTKickButton", settings_tab_b, {65, 177, 107, 191}, true, 0, 0, nullptr},
    {806, checked, "CVSTKickButton", settings_tab_b, {18, 242, 60, 256}, true, 0, 0, nullptr},
    {807, checked, "text_edit", settings_tab_b, {115, 243, 543, 254}, true, 0.5f, 0, ""},
    {808, checked, "CVSTKickButton", settings_tab_b, {112, 214, 154, 228}, true, 0, 0, nullptr},
    {809, checked, "CVSTKickButton", settings_tab_b, {65, 242, 107, 256}, true, 0, 0, nullptr},
    {810, checked, "CVSTOnOffButton", settings_page, {5, 7, 73, 22}, false, 0, 1, nullptr},
    {811, checked, "CVSTOnOffButton", settings_page, {151, 7, 219, 22}, false, 0, 0, nullptr},
    {812, checked, "CVSTOnOffButton", settings_page, {224, 7, 292, 22}, false, 0, 0, nullptr},
    {813, checked, "CVSTOnOffButton", settings_page, {297, 7, 365, 22}, false, 0, 0, nullptr},
    {814, empty},
    {815, checked, "CVSTOnOffButton", settings_page, {78, 7, 146, 22}, false, 0, 0, nullptr},
    {816, checked, "avail_libraries_display_edit", settings_tab_e, {12, 58, 561, 504}},
    {817, checked, "CVSTKickButton", settings_tab_e, {18, 17, 60, 31}, false, 0, 0, nullptr},
    {818, checked, "CVSTKickButton", settings_tab_e, {68, 17, 152, 31}, false, 0, 0, nullptr},
    {819, checked, "text_edit", page_9, {17, 337, 556, 348}, false, 0.5f, 0, "text"},
    {820, checked, "text_edit", page_10, {17, 337, 556, 348}, false, 0.5f, 0, "text"},
    {821, checked, "text_edit", page_11, {17, 337, 556, 348}, false, 0.5f, 0, "text"},
    {822, checked, "text_edit", page_9, {17, 375, 556, 386}, false, 0.5f, 0, "text"},
    {823, checked, "text_edit", page_10, {17, 375, 556, 386}, false, 0.5f, 0, "text"},
    {824, checked, "text_edit", page_11, {17, 375, 556, 386}, false, 0.5f, 0, "text"},
    {825, checked, "vst_option_menu", page_3, {321, 530, 561, 545}, true, 0.5f, 0, "unused"},
    {826, checked, "CVSTParamDisplayDeluxe", page_3, {137, 529, 199, 544}, true, 0, 0, "0.0 %"},
    {827, empty},
    {828, empty},
    {829, empty},
    {830, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {831, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {832, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {833, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {834, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {835, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {836, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {837, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {838, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {839, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {840, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {841, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {842, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {843, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {844, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {845, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {846, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {847, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {848, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {849, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {850, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {851, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {852, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {853, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {854, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {855, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {856, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {857, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {858, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {859, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {860, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {861, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {862, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {863, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {864, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {865, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {866, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {867, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {868, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {869, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {870, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {871, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {872, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {873, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {874, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {875, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {876, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {877, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {878, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {879, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {880, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {881, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {882, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {883, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {884, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {885, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {886, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {887, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {888, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {889, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {890, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {891, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {892, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {893, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {894, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {895, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {896, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {897, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {898, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {899, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {900, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {901, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {902, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {903, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {904, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {905, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {906, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {907, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {908, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {909, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {910, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {911, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {912, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {913, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {914, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {915, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {916, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {917, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {918, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {919, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {920, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {921, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {922, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {923, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {924, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {925, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {926, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {927, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {928, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {929, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {930, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {931, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {932, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {933, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {934, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {935, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {936, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {937, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {938, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {939, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {940, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {941, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {942, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {943, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {944, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {945, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {946, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {947, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {948, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {949, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {950, checked, "custom_text_edit", page_0, {7, 209, 74, 221}, true, 0.5f, 0, ""},
    {951, checked, "custom_text_edit", page_0, {77, 209, 144, 221}, true, 0.5f, 0, ""},
    {952, checked, "custom_text_edit", page_0, {147, 209, 214, 221}, true, 0.5f, 0, ""},
    {953, checked, "custom_text_edit", page_0, {217, 209, 284, 221}, true, 0.5f, 0, ""},
    {954, checked, "custom_text_edit", page_0, {287, 209, 354, 221}, true, 0.5f, 0, ""},
    {955, checked, "custom_text_edit", page_0, {357, 209, 424, 221}, true, 0.5f, 0, ""},
    {956, checked, "custom_text_edit", page_0, {427, 209, 494, 221}, true, 0.5f, 0, ""},
    {957, checked, "custom_text_edit", page_0, {497, 209, 564, 221}, true, 0.5f, 0, ""},
    {958, checked, "custom_automation_knob", page_0, {21, 230, 61, 270}, true, 0, 0, nullptr},
    {959, checked, "custom_automation_knob", page_0, {91, 230, 131, 270}, true, 0, 0, nullptr},
    {960, checked, "custom_automation_knob", page_0, {161, 230, 201, 270}, true, 0, 0, nullptr},
    {961, checked, "custom_automation_knob", page_0, {231, 230, 271, 270}, true, 0, 0, nullptr},
    {962, checked, "custom_automation_knob", page_0, {301, 230, 341, 270}, true, 0, 0, nullptr},
    {963, checked, "custom_automation_knob", page_0, {371, 230, 411, 270}, true, 0, 0, nullptr},
    {964, checked, "custom_automation_knob", page_0, {441, 230, 481, 270}, true, 0, 0, nullptr},
    {965, checked, "custom_automation_knob", page_0, {511, 230, 551, 270}, true, 0, 0, nullptr},
    {966, checked, "custom_automation_param_display", page_0, {7, 278, 76, 291}, true, 0, 0, "0.0 %"},
    {967, checked, "custom_automation_param_display", page_0, {77, 278, 146, 291}, true, 0, 0, "0.0 %"},
    {968, checked, "custom_automation_param_display", page_0, {147, 278, 216, 291}, true, 0, 0, "0.0 %"},
    {969, checked, "custom_automation_param_display", page_0, {217, 278, 286, 291}, true, 0, 0, "0.0 %"},
    {970, checked, "custom_automation_param_display", page_0, {287, 278, 356, 291}, true, 0, 0, "0.0 %"},
    {971, checked, "custom_automation_param_display", page_0, {357, 278, 426, 291}, true, 0, 0, "0.0 %"},
    {972, checked, "custom_automation_param_display", page_0, {427, 278, 496, 291}, true, 0, 0, "0.0 %"},
    {973, checked, "custom_automation_param_display", page_0, {497, 278, 566, 291}, true, 0, 0, "0.0 %"},
    {974, checked, "custom_text_edit", page_0, {7, 305, 74, 317}, true, 0.5f, 0, ""},
    {975, checked, "custom_text_edit", page_0, {77, 305, 144, 317}, true, 0.5f, 0, ""},
    {976, checked, "custom_text_edit", page_0, {147, 305, 214, 317}, true, 0.5f, 0, ""},
    {977, checked, "custom_text_edit", page_0, {217, 305, 284, 317}, true, 0.5f, 0, ""},
    {978, checked, "custom_text_edit", page_0, {287, 305, 354, 317}, true, 0.5f, 0, ""},
    {979, checked, "custom_text_edit", page_0, {357, 305, 424, 317}, true, 0.5f, 0, ""},
    {980, checked, "custom_text_edit", page_0, {427, 305, 494, 317}, true, 0.5f, 0, ""},
    {981, checked, "custom_text_edit", page_0, {497, 305, 564, 317}, true, 0.5f, 0, ""},
    {982, checked, "custom_automation_on_off_button", page_0, {14, 324, 69, 343}, true, 0, 0, nullptr},
    {983, checked, "custom_automation_on_off_button", page_0, {84, 324, 139, 343}, true, 0, 0, nullptr},
    {984, checked, "custom_automation_on_off_button", page_0, {154, 324, 209, 343}, true, 0, 0, nullptr},
    {985, checked, "custom_automation_on_off_button", page_0, {224, 324, 279, 343}, true, 0, 0, nullptr},
    {986, checked, "custom_automation_on_off_button", page_0, {294, 324, 349, 343}, true, 0, 0, nullptr},
    {987, checked, "custom_automation_on_off_button", page_0, {364, 324, 419, 343}, true, 0, 0, nullptr},
    {988, checked, "custom_automation_on_off_button", page_0, {434, 324, 489, 343}, true, 0, 0, nullptr},
    {989, checked, "custom_automation_on_off_button", page_0, {504, 324, 559, 343}, true, 0, 0, nullptr},
    {990, checked, "CVSTKickButton", settings_tab_e, {160, 17, 244, 31}, false, 0, 0, nullptr},
};
static_assert(std::size(manifest) == 991);

bool is_class(const platform::gui::CView* view, const std::string& name) {
    static const std::map<std::string, std::type_index> classes = {
        {"CVSTParamDisplayDeluxe", typeid(VST::Controls::CVSTParamDisplayDeluxe)},
        {"automation_param_display", typeid(VST::quendel::automation_param_display)},
        {"obl_automation_param_display", typeid(VST::quendel::obl_automation_param_display)},
        {"vst_option_menu", typeid(VST::Controls::vst_option_menu)},
        {"multi_dropdown", typeid(VST::quendel::multi_dropdown)},
        {"dynamic_option_menu_ex", typeid(VST::Controls::dynamic_option_menu_ex)},
        {"CVSTKickButton", typeid(VST::Controls::CVSTKickButton)},
        {"CVSTOnOffButton", typeid(VST::Controls::CVSTOnOffButton)},
        {"CVSTPeakMeter", typeid(VST::Controls::CVSTPeakMeter)},
        {"vu_meter", typeid(VST::quendel::vu_meter)},
        {"layer_set_switch_2d", typeid(VST::quendel::layer_set_switch_2d)},
        {"vari_horizontal_switch", typeid(VST::Controls::vari_horizontal_switch)},
        {"search_text_edit", typeid(VST::quendel::search_text_edit)},
        {"layer_image_menu_control", typeid(VST::quendel::layer_image_menu_control)},
        {"zone_options_param_display", typeid(VST::quendel::zone_options_param_display)},
        {"zone_param_display", typeid(VST::quendel::zone_param_display)},
        {"zone_editor", typeid(VST::quendel::zone_editor)},
        {"layer_edit_view", typeid(VST::quendel::layer_edit_view)},
        {"dynamic_slider", typeid(VST::Controls::dynamic_slider)},
        {"section_text_edit", typeid(VST::quendel::section_text_edit)},
        {"keyboard_display", typeid(VST::quendel::keyboard_display)},
        {"mapping_sections_display_edit", typeid(VST::quendel::mapping_sections_display_edit)},
        {"tune_item_edit", typeid(VST::quendel::tune_item_edit)},
        {"tune_item_scale", typeid(VST::quendel::tune_item_scale)},
        {"CVSTImageControl", typeid(VST::Controls::CVSTImageControl)},
        {"automation_on_off_button", typeid(VST::quendel::automation_on_off_button)},
        {"text_edit", typeid(VST::Controls::text_edit)},
        {"slider", typeid(VST::Controls::slider)},
        {"filter_options_display", typeid(quendel::filter_options_display)},
        {"browser_search_text", typeid(quendel::browser_search_text)},
        {"files_scanning_picture", typeid(quendel::files_scanning_picture)},
        {"layer_browser_display", typeid(quendel::layer_browser_display)},
        {"audio_browser_display", typeid(quendel::audio_browser_display)},
        {"layer_set_browser_display", typeid(quendel::layer_set_browser_display)},
        {"project_browser_display", typeid(quendel::project_browser_display)},
        {"section_browser_display", typeid(quendel::section_browser_display)},
        {"midi_browser_display", typeid(quendel::midi_browser_display)},
        {"mapping_browser_display", typeid(quendel::mapping_browser_display)},
        {"obl_browser_headline<audio_browser_info>", typeid(quendel::obl_browser_headline<quendel::audio_browser_info>)},
        {"obl_browser_headline<layer_set_browser_info>",
         typeid(quendel::obl_browser_headline<quendel::layer_set_browser_info>)},
        {"obl_browser_headline<project_browser_info>",
         typeid(quendel::obl_browser_headline<quendel::project_browser_info>)},
        {"obl_browser_headline<section_browser_info>",
         typeid(quendel::obl_browser_headline<quendel::section_browser_info>)},
        {"obl_browser_headline<midi_files_browser_info>",
         typeid(quendel::obl_browser_headline<quendel::midi_files_browser_info>)},
        {"obl_browser_headline<layer_browser_info>", typeid(quendel::obl_browser_headline<quendel::layer_browser_info>)},
        {"alternate_text_edit", typeid(VST::quendel::alternate_text_edit)},
        {"legato_text_edit", typeid(VST::quendel::legato_text_edit)},
        {"step_edit", typeid(VST::quendel::step_edit)},
        {"alternate_position", typeid(VST::quendel::alternate_position)},
        {"automation_kick_button", typeid(VST::quendel::automation_kick_button)},
        {"CVSTColorView", typeid(VST::Controls::CVSTColorView)},
        {"vst_ahdsr_display", typeid(VST::Controls::vst_ahdsr_display)},
        {"automation_vst_option_menu", typeid(VST::quendel::automation_vst_option_menu)},
        {"play_direction_mode_menu", typeid(VST::quendel::play_direction_mode_menu)},
        {"modules_edit_text", typeid(VST::quendel::modules_edit_text)},
        {"CVST2DControl", typeid(VST::Controls::CVST2DControl)},
        {"mixer_channels_display_edit", typeid(VST::quendel::mixer_channels_display_edit)},
        {"mixer_groups_edit_view", typeid(VST::quendel::mixer_groups_edit_view)},
        {"mixer_selected_channels_display_edit", typeid(VST::quendel::mixer_selected_channels_display_edit)},
        {"avail_libraries_display_edit", typeid(VST::quendel::avail_libraries_display_edit)},
        {"CVSTSlaveControl", typeid(VST::Controls::CVSTSlaveControl)},
        {"dsp_module_edit_view", typeid(VST::quendel::dsp_module_edit_view)},
        {"dsp_modifier_edit_view", typeid(VST::quendel::dsp_modifier_edit_view)},
        {"dsp_fx_module_edit_view", typeid(VST::quendel::dsp_fx_module_edit_view)},
        {"channel_edit_view", typeid(VST::quendel::channel_edit_view)},
        {"automation_knob", typeid(VST::quendel::automation_knob)},
        {"obl_automation_on_off_button", typeid(VST::quendel::obl_automation_on_off_button)},
        {"small_presets_kick_button", typeid(VST::quendel::small_presets_kick_button)},
        {"layer_vu_meter", typeid(VST::quendel::layer_vu_meter)},
        {"custom_text_edit", typeid(VST::quendel::custom_text_edit)},
        {"custom_automation_knob", typeid(VST::quendel::custom_automation_knob)},
        {"custom_automation_param_display", typeid(VST::quendel::custom_automation_param_display)},
        {"custom_automation_on_off_button", typeid(VST::quendel::custom_automation_on_off_button)},
        {"engine_keyboard_display", typeid(VST::quendel::engine_keyboard_display)},
        {"CVSTKnob", typeid(VST::Controls::CVSTKnob)},
    };
    const auto it = classes.find(name);
    return it != classes.end() && std::type_index(typeid(*view)) == it->second;
}

// The text a control shows, for the classes that show one.
std::string text_of(platform::gui::CView* view) {
    if (auto* d = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(view)) return shown_text(d);
    if (auto* m = dynamic_cast<VST::Controls::vst_option_menu*>(view)) return m->text;
    if (auto* t = dynamic_cast<VST::Controls::text_edit*>(view)) return t->get_text();
    return "<no text>";
}

class ConstructionManifest : public ::testing::Test, public standard_editor {
protected:
    platform::gui::CView* container_view(container_id c) const {
        VST::quendel::main_view* m = editor->main_view;
        switch (c) {
        case page_1: return m->get_slot(1);
        case page_2: return m->get_slot(2);
        case page_5: return m->get_slot(3);
        case page_3: return m->get_slot(4);
        case page_0: return m->get_slot(5);
        case page_4: return m->get_slot(6);
        case mixer_upper_panel: return m->get_slot(7);
        case member_of_260: return editor->controls.at(260);
        case channel_panel: return m->get_slot(8);
        case page_9: return m->get_slot(10);
        case settings_page: return m->get_slot(11);
        case page_10: return m->get_slot(12);
        case page_11: return m->get_slot(13);
        case left_list_1: return m->get_slot(19);
        case left_list_0: return m->get_slot(21);
        case top_bar: return m->get_slot(14);
        case top_left: return m->get_slot(15);
        case left_header: return m->get_slot(16);
        case left_strip: return m->get_slot(17);
        case left_list_2: return m->get_slot(18);
        case left_list_3: return m->get_slot(20);
        case page_6_left: return m->get_slot(22);
        case page_12: return m->get_slot(26);
        case page_2_left: return m->get_slot(27);
        case page_8: return m->get_slot(28);
        case settings_tab_a: return editor->settings_tab_a;
        case settings_tab_b: return editor->settings_tab_b;
        case settings_tab_c: return editor->settings_tab_c;
        case settings_tab_d: return editor->settings_tab_d;
        case settings_tab_e: return editor->settings_tab_e;
        case bottom_strip: return editor->extension_strip;
        default: return nullptr;
        }
    }
    // Every row of the manifest against the table as the opening left it.
    void expect_manifest() {
        ASSERT_EQ(editor->controls.size(), 991u);
        for (const manifest_row& row : manifest) {
            SCOPED_TRACE("entry " + std::to_string(row.entry));
            platform::gui::CView* view = editor->controls[size_t(row.entry)];
            if (row.kind != checked) {
                EXPECT_EQ(view, nullptr);
                continue;
            }
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(is_class(view, row.class_name)) << typeid(*view).name() << ", not " << row.class_name;
            EXPECT_EQ(view->getParentView(), container_view(row.container));
            EXPECT_EQ(view->getViewSize(), row.rect);
            EXPECT_EQ(view->isVisible(), !row.hidden);
            auto* control = dynamic_cast<platform::gui::CControl*>(view);
            ASSERT_NE(control, nullptr);
            // -entry, or the tag the entry takes for a view without one of its own.
            EXPECT_TRUE(VST::quendel::construction_plan::tag_allowed(row.entry, control->getTag())) << control->getTag();
            EXPECT_FLOAT_EQ(control->getDefaultValue(), row.default_value);
            // The window-height switch shows the height the editor opened with: on in the tall
            // window (the row's value), off in the short one.
            const bool short_switch = row.entry == window_height_switch_entry && !editor->tall_window;
            EXPECT_FLOAT_EQ(control->getValue(), short_switch ? 0.0f : row.value);
            if (row.text) {
                EXPECT_EQ(text_of(view), row.text);
            }
        }
    }
    // Every entry in the main view's or the lower strip's tree, none twice; 315 lies inside 260.
    void expect_entries_in_the_tree() {
        std::set<platform::gui::CView*> seen;
        for (size_t i = 0; i < editor->controls.size(); ++i) {
            platform::gui::CView* v = editor->controls[i];
            if (!v) continue;
            EXPECT_TRUE(seen.insert(v).second) << "entry " << i << " twice";
            platform::gui::CView* top = v;
            while (top->getParentView() && top->getParentView() != editor->getFrame()) top = top->getParentView();
            EXPECT_TRUE(top == editor->main_view || top == editor->extension_strip) << "entry " << i;
        }
    }
};

TEST_F(ConstructionManifest, EveryOpeningInEitherWindowBuildsTheManifestsTable) {
    for (const bool tall : {true, false, true}) {
        SCOPED_TRACE(tall ? "tall" : "short");
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        EXPECT_EQ(editor->getFrame()->getViewSize().bottom, tall ? 765 : 646);
        expect_manifest();
        expect_entries_in_the_tree();
        EXPECT_TRUE(ui.alerts_asked().empty());
        dispatch(effEditClose);
        EXPECT_TRUE(editor->controls.empty());
    }
    // Opening an open editor builds the table once again, not on top of the first.
    ASSERT_TRUE(open());
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->controls.size(), 991u);
    expect_manifest();
}

// The entries the areas leave to classes that have not landed, by class.
TEST_F(ConstructionManifest, TheAreasLeaveTheirPendingEntriesEmptyByClass) {
    VST::quendel::construction_plan plan(*editor);
    VST::quendel::construct_frame(plan);
    for (const VST::quendel::construction_area& area : VST::quendel::standard_construction_areas()) area(plan);
    std::map<int32_t, std::string> listed;
    for (const auto& p : plan.pending_entries()) listed[p.entry] = p.class_name;
    std::map<int32_t, std::string> named;
    for (const manifest_row& row : manifest)
        if (row.kind == pending && row.class_name) named[row.entry] = row.class_name;
    EXPECT_EQ(listed, named);
    for (const auto& [entry, name] : listed) EXPECT_EQ(plan.entry(entry), nullptr) << entry;
}

// The alternates and legato page: the menu model each option-menu control of the page holds.
TEST_F(ConstructionManifest, TheAlternatesAndLegatoPagesMenusHoldTheirModels) {
    ASSERT_TRUE(open());
    const auto model = [&](int32_t entry) -> platform::option_menu::menu* {
        platform::gui::CView* view = editor->controls[size_t(entry)];
        if (auto* d = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(view)) return d->get_menu();
        if (auto* m = dynamic_cast<VST::Controls::vst_option_menu*>(view)) return m->get_menu();
        return nullptr;
    };
    EXPECT_NE(dynamic_cast<VST::quendel::alternate_options*>(model(82)), nullptr);
    EXPECT_NE(dynamic_cast<VST::quendel::legato_section_edit_select*>(model(105)), nullptr);
    const struct {
        int32_t entry;
        int32_t target;
    } targets[] = {{106, 0}, {167, 1}, {168, 2}, {169, 3}, {274, 4}, {825, 5}};
    for (const auto& t : targets) {
        auto* m = dynamic_cast<VST::quendel::legato_section_select*>(model(t.entry));
        ASSERT_NE(m, nullptr) << t.entry;
        EXPECT_EQ(m->target_index, t.target) << t.entry;
    }
    for (const int32_t entry : {86, 87}) {
        auto* list = dynamic_cast<VST::quendel::step_edit*>(editor->controls[size_t(entry)]);
        ASSERT_NE(list, nullptr) << entry;
        auto* m = dynamic_cast<VST::quendel::alternates_section_select*>(list->section_select.get());
        ASSERT_NE(m, nullptr) << entry;
        EXPECT_EQ(m->table_index, entry - 86);
    }
}

// Without the skin's pictures (no resources at all) the editor still opens with every control
// of the manifest, and every page draws.
TEST_F(ConstructionManifest, WithoutASkinEveryControlIsBuiltAndEveryPageDraws) {
    VST::Controls::bitmap_cache& bitmaps = VST::Controls::bitmap_cache::process_wide();
    platform::gui::CBitmap::setResourcesFolder(tmp.folder("no resources"));
    bitmaps.init();
    add_layer();
    ASSERT_TRUE(open());
    for (const manifest_row& row : manifest)
        if (row.kind == checked) {
            EXPECT_NE(editor->controls[size_t(row.entry)], nullptr) << row.entry;
        }
    for (int32_t page = 0; page <= 12; ++page) {
        editor->main_view->set_page(page);
        dispatch(effEditIdle);
        driver.render();
    }
    dispatch(effEditClose);
    platform::gui::CBitmap::setResourcesFolder(skin_folder());
    bitmaps.init();
}

// The whole editor: every row of the manifest is a check, an empty entry of the table's own
// list or a pending entry named by its class, row i for entry i.
TEST(ConstructionManifestRows, EveryEntryIsACheckAnEmptyEntryOrANamedPendingOne) {
    for (size_t i = 0; i < std::size(manifest); ++i) {
        const manifest_row& row = manifest[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(row.entry, int32_t(i));
        EXPECT_EQ(row.kind == empty, VST::quendel::construction_plan::is_null_entry(row.entry));
        if (row.kind != empty) {
            EXPECT_NE(row.class_name, nullptr);
        }
    }
}

} // namespace manifest_tests
