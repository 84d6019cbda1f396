// Gallery page 9: automation looks. Its pictures are bitmaps 900 to 999 of the gallery
// catalogue.
//
// The left half holds the automation_ controls, the right half their obl_ forms, which read
// their value back from the selected layer. The upper block shows the controls that draw their
// target's automation state, one column per state; the lower block the controls that draw as
// their base whatever the state, at a few values.
#include <memory>
#include <string>

#include "automation_page_engine.h"
#include "control_gallery.h"
#include "controls/automated_control_menu.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/control_style.h"
#include "controls/value_formatters.h"
#include "gallery_caption.h"

namespace control_gallery {

namespace {

using platform::gui::CColor;
using platform::gui::CControl;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::automation_item;
namespace vq = VST::quendel;

// The catalogue's pictures of this page.
constexpr int32_t on_off_strip = 900;      // 8 frames of 34 x 20: off and on in each state
constexpr int32_t kick_strip = 901;        // 8 frames of 40 x 20
constexpr int32_t knob_strip = 902;        // 31 frames of 32 x 32
constexpr int32_t switch_picture = 903;    // 72 x 20, the selected look 20 rows below
constexpr int32_t step_up_strip = 904;     // 3 frames of 24 x 20: normal, pressed, disabled
constexpr int32_t step_down_strip = 905;
constexpr int32_t vertical_track = 906;    // 14 x 80
constexpr int32_t vertical_handle = 907;   // 14 x 10
constexpr int32_t horizontal_track = 908;  // 72 x 14
constexpr int32_t horizontal_handle = 909; // 10 x 14
constexpr int32_t menu_picture = 910;      // 76 x 20, the pressed look 20 rows below

constexpr CColor text_colour{220, 224, 230, 255};
constexpr CColor assigned_colour{90, 220, 120, 255};
constexpr CColor bypassed_colour{240, 180, 60, 255};
constexpr CColor learn_colour{240, 80, 80, 255};
constexpr CColor display_back{20, 24, 30, 255};
constexpr CColor display_highlight{40, 44, 50, 255};

constexpr automation_look looks[] = {automation_look::not_assigned, automation_look::assigned,
                                     automation_look::bypassed, automation_look::learning};
constexpr const char* look_names[] = {"not assigned", "assigned: ctrl 7", "bypassed", "learning"};

// Two halves, each a column of names and four columns of cells.
constexpr CCoord half_width = 434;
constexpr CCoord name_width = 100;
constexpr CCoord cell_width = 80;

CCoord cell_left(int half, int column) { return 10 + half * half_width + name_width + column * cell_width; }

// The values of the lower block's columns.
constexpr float column_values[] = {0.0f, 0.5f, 1.0f};
constexpr const char* value_names[] = {"value 0", "value 0.5", "value 1"};
constexpr const char* step_names[] = {"up", "down", "disabled"};

// The controls of one half: the automation_ classes, or their obl_ forms.
class half_builder {
public:
    half_builder(CViewContainer& c, const pictures& p, gallery_automation& e, int h)
        : container(c), skin(p), engine(e), half(h), menu(new vq::automation_options_ex(nullptr, &e, true, false)) {}

    void name(CCoord top, const std::string& text, CCoord height = 20) {
        const CCoord left = 10 + half * half_width;
        add_caption(container, CRect(left, top, left + name_width - 4, top + height), text);
    }
    // A small caption over a cell of the lower block.
    void cell_caption(CCoord top, int column, const std::string& text) {
        const CCoord left = cell_left(half, column);
        add_caption(container, CRect(left, top, left + cell_width - 4, top + 12), text, 8, caption::quiet);
    }

    // Every constructor of the family takes (size, listener, tag, engine, menu, menu offset,
    // target, ...): the same arguments make either form.
    template <class Plain, class Obl, class... Rest>
    CControl* add(const CRect& size, const automation_item& target, const Rest&... rest) {
        CControl* control;
        if (half == 1)
            control = new Obl(size, nullptr, next_tag++, &engine, menu, CPoint(0, 2), target, rest...);
        else
            control = new Plain(size, nullptr, next_tag++, &engine, menu, CPoint(0, 2), target, rest...);
        container.addView(control);
        return control;
    }

    // ---- the controls that show the state ----

    void value_display(CCoord top, int column) {
        const automation_item t = engine.add_target(looks[column], 0.42f);
        const CCoord left = cell_left(half, column);
        add<vq::automation_param_display, vq::obl_automation_param_display>(
            CRect(left, top, left + 70, top + 18), t, nullptr_bitmap, nullptr_bitmap, 100.0, 0.0, 100.0, 0.0, 1.0,
            nullptr_bitmap, 0u, 2, 10, std::string(platform::gui::bundle_font_name), text_colour, assigned_colour,
            bypassed_colour, learn_colour, display_back, display_highlight, CPoint(6, 0), 11, 0,
            &VST::Controls::format_integer, true, CPoint(), CPoint(), CPoint(), text_colour, nullptr_bitmap, CPoint(),
            nullptr_bitmap, CPoint(), std::string(), 32, CColor{0, 0, 0, 255}, 0, 0, 0, nullptr_owner, true, false)
            ->setValue(0.42f);
    }

    void on_off_buttons(CCoord top, int column) {
        for (int v = 0; v < 2; ++v) {
            const automation_item t = engine.add_target(looks[column], float(v));
            const CCoord left = cell_left(half, column) + v * 37;
            add<vq::automation_on_off_button, vq::obl_automation_on_off_button>(
                CRect(left, top, left + 34, top + 20), t, skin[on_off_strip], nullptr_bitmap, 0u, CPoint(), 20, false,
                true, false)
                ->setValue(float(v));
        }
    }

    void kick_button(CCoord top, int column) {
        const automation_item t = engine.add_target(looks[column], 0.0f);
        const CCoord left = cell_left(half, column);
        add<vq::automation_kick_button, vq::obl_automation_kick_button>(CRect(left, top, left + 40, top + 20), t, 20,
                                                                        skin[kick_strip], nullptr_bitmap, CPoint(), 0u,
                                                                        false, true, false);
    }

    // An effect's filter slope on the left; a custom panel's menu, whose items it maps to its
    // value, on the right.
    void option_menu(CCoord top, int column) {
        const CCoord left = cell_left(half, column);
        const CRect size(left, top, left + 76, top + 20);
        if (half == 0) {
            const automation_item t = engine.add_target(looks[column], 3.0f / 7.0f);
            // Every slope, as the surround filters offer them.
            memory::intrusive_ptr<vq::filter_slope_menu_ex> slope(
                new vq::filter_slope_menu_ex(&engine, nullptr, t, 3, 11));
            slope->update();
            container.addView(option_menu_control<vq::automation_vst_option_menu>(size, slope.get(), t));
            return;
        }
        const automation_item t = engine.add_target(looks[column], 2.0f / 3.0f);
        memory::intrusive_ptr<vq::xml_control_menu> wave(new vq::xml_control_menu(
            &engine, nullptr, t, 0,
            "<item option_name=\"saw\" value=\"0\"/><item option_name=\"square\" value=\"1\"/>"
            "<item option_name=\"sine\" value=\"2\"/><item option_name=\"noise\" value=\"3\"/>",
            0, 3));
        wave->update();
        auto* control = option_menu_control<vq::obl_automation_vst_option_menu>(size, wave.get(), t);
        wave->delegate = control;
        control->value_offset = 0;
        control->value_scale = 3;
        control->value_step = 1;
        control->setValue(2.0f / 3.0f);
        container.addView(control);
    }

    // ---- the controls that draw as their base ----

    void knob(CCoord top, int column) {
        const float value = column_values[column];
        const CCoord left = cell_left(half, column) + 8;
        add<vq::automation_knob, vq::obl_automation_knob>(
            CRect(left, top, left + 32, top + 32), engine.add_target(automation_look::assigned, value), 31, 32, 0.0f, 0.0f,
            skin[knob_strip], nullptr_bitmap, -135, 135, CPoint(), false, 0u, true, false)
            ->setValue(value);
    }

    void horizontal_switch(CCoord top, int column) {
        const float value = column_values[column];
        const CCoord left = cell_left(half, column);
        add<vq::automation_horizontal_switch, vq::obl_automation_horizontal_switch>(
            CRect(left, top, left + 72, top + 20), engine.add_target(automation_look::assigned, value), 3,
            skin[switch_picture], nullptr_bitmap, CPoint(), CPoint(0, 20), VST::Controls::style::horizontal_grow_right,
            true, false)
            ->setValue(value);
    }

    // Up, down, and up disabled.
    void step_button(CCoord top, int column) {
        const int32_t direction = column == 1 ? 1 : 0;
        const bool enabled = column != 2;
        const CCoord left = cell_left(half, column);
        CControl* step = add<vq::automation_step_button, vq::obl_automation_step_button>(
            CRect(left, top, left + 24, top + 20), engine.add_target(automation_look::assigned, 0.5f), 20,
            skin[direction == 0 ? step_up_strip : step_down_strip], 10.0f, 0.0f, nullptr_bitmap, CPoint(), direction,
            VST::Controls::style::disabled_look, false, true, false);
        step->setValue(0.5f);
        if (!enabled) dynamic_cast<VST::Controls::CVSTControl&>(*step).setEnabled(false);
    }

    void horizontal_slider(CCoord top, int column) {
        const float value = column_values[column];
        const CCoord left = cell_left(half, column);
        add<vq::automation_horizontal_slider, vq::obl_automation_horizontal_slider>(
            CRect(left, top, left + 72, top + 14), engine.add_target(automation_look::assigned, value), int32_t(left),
            int32_t(left + 62), 1.0f, 0.0f, skin[horizontal_track], nullptr_bitmap, skin[horizontal_handle],
            nullptr_bitmap, CPoint(), CPoint(), false, false, VST::Controls::style::horizontal_grow_right, 255,
            CPoint(), true, false)
            ->setValue(value);
    }

    void vertical_slider(CCoord top, int column) {
        const float value = column_values[column];
        const CCoord left = cell_left(half, column) + 8;
        add<vq::automation_vertical_slider, vq::obl_automation_vertical_slider>(
            CRect(left, top, left + 14, top + 80), engine.add_target(automation_look::assigned, value), int32_t(top),
            int32_t(top + 70), 1.0f, 0.0f, skin[vertical_track], nullptr_bitmap, skin[vertical_handle],
            nullptr_bitmap, CPoint(), CPoint(), false, false, 0u, 255, CPoint(), true, false)
            ->setValue(value);
    }

private:
    static constexpr platform::gui::CBitmap* nullptr_bitmap = nullptr;
    static constexpr void* nullptr_owner = nullptr;

    template <class Control>
    Control* option_menu_control(const CRect& size, platform::option_menu::menu* own, const automation_item& t) {
        auto* options = static_cast<vq::automation_options_ex*>(menu.get());
        return new Control(size, nullptr, next_tag++, skin[menu_picture], skin[menu_picture], CPoint(), 0u,
                           display_back, display_highlight, std::string(platform::gui::bundle_font_name), text_colour,
                           CPoint(6, 0), 11, platform::gui::kLeftText, own, std::string(), false, 2, CPoint(),
                           CPoint(0, 20), text_colour, CPoint(), CPoint(0, 2), &engine, options, t, assigned_colour,
                           bypassed_colour, learn_colour, true, false, true);
    }

    CViewContainer& container;
    const pictures& skin;
    gallery_automation& engine;
    int half;
    VST::Controls::menu_ref menu;
    int32_t next_tag = 1;
};

// The upper block: one control (or pair) a state column.
struct state_row {
    const char* name;
    const char* obl_name;
    void (half_builder::*add)(CCoord top, int column);
};
constexpr state_row state_rows[] = {
    {"value display", "value display", &half_builder::value_display},
    {"on/off: off, on", "on/off: off, on", &half_builder::on_off_buttons},
    {"kick button", "kick button", &half_builder::kick_button},
    {"option menu", "panel menu", &half_builder::option_menu},
};

// The lower block: one control a value column, with its cell captions.
struct value_row {
    const char* name;
    const char* const* cells;
    CCoord control_height;
    void (half_builder::*add)(CCoord top, int column);
};
constexpr value_row value_rows[] = {
    {"knob", value_names, 32, &half_builder::knob},
    {"switch, 3 positions", value_names, 20, &half_builder::horizontal_switch},
    {"step buttons", step_names, 20, &half_builder::step_button},
    {"horizontal slider", value_names, 14, &half_builder::horizontal_slider},
    {"vertical slider", value_names, 80, &half_builder::vertical_slider},
};

} // namespace

page automation_page() {
    return {"automation", "Automation looks", page_width, page_height,
            [](CViewContainer& container, const pictures& skin) -> std::unique_ptr<page_state> {
                auto engine = std::make_unique<gallery_automation>();
                add_caption(container, CRect(10, 6, 868, 24), "Automation looks: the target's state on the control",
                            13, caption::heading);
                for (int half = 0; half < 2; ++half) {
                    half_builder b(container, skin, *engine, half);
                    const CCoord left = 10 + half * half_width;
                    add_caption(container, CRect(left, 30, left + half_width - 10, 44),
                                half == 0 ? "automation_ controls" : "obl_ forms: value read from the selected layer",
                                10, caption::heading);
                    for (int column = 0; column < 4; ++column)
                        b.cell_caption(48, column, look_names[column]);

                    CCoord top = 64;
                    for (const state_row& row : state_rows) {
                        b.name(top, half == 0 ? row.name : row.obl_name);
                        for (int column = 0; column < 4; ++column) (b.*row.add)(top, column);
                        top += 30;
                    }

                    top += 14;
                    add_caption(container, CRect(left, top, left + half_width - 10, top + 14),
                                "no state look: drawn as their base", 10, caption::heading);
                    top += 20;
                    for (const value_row& row : value_rows) {
                        b.name(top + 12, row.name, row.control_height);
                        for (int column = 0; column < 3; ++column) {
                            b.cell_caption(top, column, row.cells[column]);
                            (b.*row.add)(top + 14, column);
                        }
                        top += row.control_height + 22;
                    }
                }
                return engine;
            }};
}

} // namespace control_gallery
