#pragma once
// The families of the construction: every control of a family is made from a spec that holds
// only what its area gives for it; what the whole family shares (drag increments, font, the
// automation state colours, the last colour, the trailing values) is filled in here, and the
// landed constructors get their arguments in their own order. Also here: the colours by
// palette point and the fixed colours, automation items, and menu models made for a control.
// GUI thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"
#include "editor/core/construction_plan.h"
#include "engine/automation/automation_item.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace VST::Controls {
class CVSTParamDisplayDeluxe;
class CVSTKickButton;
class CVSTOnOffButton;
class CVSTPeakMeter;
class dynamic_option_menu_ex;
class vst_option_menu;
} // namespace VST::Controls

namespace VST::quendel {

using platform::gui::CColor;

// ---- colours and font ------------------------------------------------------------------------------

// The colour of pixel (x, y) of the palette bitmap, as the opening read it; a point that no
// palette variable is read from is a construction error.
CColor palette(int32_t x, int32_t y);

namespace fixed_colour {
inline constexpr CColor white{255, 255, 255, 255};
inline constexpr CColor grey_182{182, 182, 182, 255};
inline constexpr CColor grey_192{192, 192, 192, 255};
inline constexpr CColor dark_grey{51, 54, 56, 255};
inline constexpr CColor black{0, 0, 0, 255};
inline constexpr CColor green{5, 133, 0, 255};
inline constexpr CColor light_green{55, 233, 0, 255};
// The pale fill of the project's own displays.
inline constexpr CColor pale_green{241, 250, 202, 255};
} // namespace fixed_colour

inline constexpr const char* construction_font = platform::gui::bundle_font_name;
inline constexpr int32_t construction_font_size = 8;

// The entry of a control's tag: -tag, or the tag itself where it is positive (the settings
// page's controls whose tag is their entry).
constexpr int32_t entry_of_tag(int32_t tag) { return tag > 0 ? tag : -tag; }

// A bitmap of the cache and the point its picture starts at; bitmap 0 is none.
struct picture {
    uint32_t bitmap = 0;
    CPoint at;
};

// ---- automation items and menus ------------------------------------------------------------------

// A target of the editor's controls: type, group and index; every other word 0, range 0 to 1.
struct automation_target {
    int32_t type = 0;
    int32_t group = 0;
    int32_t index = 0;
};
dsp::sampler::automation_item make_automation_item(const automation_target& target);

// A model made for one control with the construction's reference; the control takes its own
// and the construction's goes with the holder.
using menu_holder = memory::intrusive_ptr<platform::option_menu::menu>;
template <class Menu, class... Arguments>
menu_holder make_menu(Arguments&&... arguments) {
    return menu_holder(new Menu(std::forward<Arguments>(arguments)...));
}

// ---- value displays --------------------------------------------------------------------------------

enum class display_kind { plain, automation, obl_automation };

struct value_display_spec {
    int32_t tag = 0;
    container_id into = container_id::page_0;
    CRect rect;
    display_kind kind = display_kind::plain;
    // The shown value is value x scale + offset; steps of the whole range, their origin and
    // the steps of one drag increment.
    double scale = 1.0;
    double offset = 0.0;
    double steps = 1.0;
    double origin = 0.0;
    double coarse = 1.0;
    VST::Controls::string_convert formatter = nullptr;
    int32_t align = 2;
    int32_t max_length = 8;
    CColor text_colour = fixed_colour::white;
    CColor fill = fixed_colour::grey_182;
    CColor highlight_fill = fixed_colour::grey_182;
    CColor active_colour = fixed_colour::white;  // the text colour while highlighted
    CPoint text_offset;
    picture background;   // with the point of the control's area in it
    picture extra;        // drawn in place of the background while highlighted
    picture second;       // the selection look
    picture third;        // the edit look
    // The extra bitmap's point when it differs from the background's.
    std::optional<CPoint> extra_at;
    uint32_t style = 0;
    // Family values an area may change.
    int32_t drag_pixels = 2;
    int32_t fine_drag_pixels = 3;
    int32_t font_size = construction_font_size;
    CColor last_colour = fixed_colour::white;
    // Automation-bound displays.
    automation_target target;
    after_adding then = {};
};

// Made and placed at its entry (-tag); the automation-bound kinds read through the editor's
// engine view and pop up its shared automation menu.
VST::Controls::CVSTParamDisplayDeluxe* build_value_display(construction_plan& plan, const value_display_spec& spec);

// ---- option menus ------------------------------------------------------------------------------------

struct option_menu_spec {
    int32_t tag = 0;
    container_id into = container_id::left_strip;
    CRect rect;
    picture background;
    uint32_t pressed_bitmap = 0;  // drawn while the menu is pressed
    uint32_t style = 0;
    CColor fill = fixed_colour::grey_182;
    CColor pressed_fill = fixed_colour::grey_182;
    CColor text_colour = fixed_colour::black;
    CPoint text_offset;
    int32_t font_size = construction_font_size;
    int32_t align = 1;
    std::string initial_text;
    bool drag_stepping = false;
    int32_t step_pixels = 1;
    // The pressed look and the hover look, at the background's point unless given.
    std::optional<CPoint> pressed_at;
    std::optional<CPoint> hover_at;
    CColor hover_text_colour = fixed_colour::black;
    CPoint disabled_at;
    CPoint popup_offset;
    // Where the text goes; empty: the rectangle moved by the text offset.
    CRect text_rect;
    after_adding then = {};
};

// The menu may be null: a model of a subsystem that has not landed; the caption shows and
// nothing pops up.
VST::Controls::vst_option_menu* build_option_menu(construction_plan& plan, const option_menu_spec& spec,
                                                  platform::option_menu::menu* menu);
VST::Controls::dynamic_option_menu_ex* build_dynamic_option_menu(construction_plan& plan,
                                                                 const option_menu_spec& spec,
                                                                 platform::option_menu::menu* menu);

// ---- buttons and lamps -----------------------------------------------------------------------------

struct button_spec {
    int32_t tag = 0;
    container_id into = container_id::left_strip;
    CRect rect;
    // The strip of state images and the first image in it; one image is as high as the button
    // unless the area says otherwise.
    picture strip;
    int32_t image_height = 0;  // 0: the rectangle's height
    uint32_t style = 0;
    after_adding then = {};
};
VST::Controls::CVSTKickButton* build_kick_button(construction_plan& plan, const button_spec& spec);
VST::Controls::CVSTOnOffButton* build_on_off_button(construction_plan& plan, const button_spec& spec);

struct peak_lamp_spec {
    int32_t tag = 0;
    container_id into = container_id::left_strip;
    CRect rect;
    picture strip;
    int32_t images = 2;
    int32_t image_height = 15;
    int32_t hold = 0;
    int32_t fall = 0;
    after_adding then = {};
};
VST::Controls::CVSTPeakMeter* build_peak_lamp(construction_plan& plan, const peak_lamp_spec& spec);

// ---- text fields -------------------------------------------------------------------------------------

struct text_field_spec {
    int32_t tag = 0;
    container_id into = container_id::top_left;
    CRect rect;
    picture background;
    picture second;
    CColor text_colour = fixed_colour::white;
    CColor editing_colour = fixed_colour::white;
    CColor fill = fixed_colour::black;
    CColor selection = fixed_colour::grey_182;
    CColor fifth_colour = fixed_colour::white;
    uint32_t style = 0;
    bool editable = true;
    std::string initial_text;
    int32_t max_length = 31;
    int32_t font_size = construction_font_size;
    CPoint text_offset;
    int32_t align = 0;
    std::string prompt;
    after_adding then = {};
};

// A text_edit or a subclass that takes its own arguments first (`before`), then those of
// text_edit; placed at its entry.
template <class Field, class... Before>
Field* build_text_field(construction_plan& plan, const text_field_spec& s, Before&&... before) {
    const auto bitmap_of = [&](const picture& p) { return p.bitmap != 0 ? plan.bitmap(p.bitmap) : nullptr; };
    auto* field = new Field(std::forward<Before>(before)..., s.rect, plan.listener(), s.tag, bitmap_of(s.background),
                            s.background.at, 1.0, 0.0, nullptr, CPoint(), bitmap_of(s.second), s.second.at,
                            s.text_colour, s.editing_colour, s.fill, s.selection, s.fifth_colour, s.style, s.editable,
                            s.initial_text, s.max_length, construction_font, s.font_size, s.text_offset, s.align, 0, -1,
                            nullptr, CPoint(), 0, nullptr, s.prompt);
    return plan.place(entry_of_tag(s.tag), s.into, field, s.then);
}

} // namespace VST::quendel
