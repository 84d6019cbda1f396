// Gallery page 2: switches and buttons. Its pictures are bitmaps 200 to 299 of the gallery
// catalogue.
//
// One row per control, its states side by side, each named above it. States are set as the
// user or the engine would leave them: the value, the enabled flag, the highlight; the kick
// and step buttons' pressed looks are those of a press being held.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "gallery_caption.h"
#include "controls/buttons.h"
#include "controls/control_style.h"
#include "controls/option_menu.h"
#include "controls/switches.h"
#include "gui/fonts.h"

namespace control_gallery {

namespace {

using namespace VST::Controls;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;

// Bitmap numbers of this page in the gallery catalogue.
enum : int32_t {
    switch_strip = 200,
    segments = 201,
    wide_segments = 202,
    grid_cells = 203,
    kick_strip = 204,
    kick_highlighted = 205,
    step_up_strip = 206,
    step_down_strip = 207,
    on_off_strip = 208,
    on_off_highlighted = 209,
    states_strip = 210,
};

// The buttons' undefined look is the frame after their states (style bit 22).
constexpr uint32_t undefined_after_states = 0x400000;

// A control's or a state's name.
void name(CViewContainer& container, const CRect& where, const std::string& text, bool heading) {
    add_caption(container, where, text, heading ? 11 : 9,
                heading ? platform::gui::CColor{232, 236, 240, 255} : platform::gui::CColor{150, 160, 172, 255});
}

// The kick button shows its pressed look only while its press is being tracked; this one
// draws as though the press were still held, for the picture.
template <class kick> class held_kick : public kick {
public:
    using kick::kick;
    void draw(CDrawContext* context) override {
        const uint8_t tracking = control_tracking;
        control_tracking = 1;
        this->setValue(1.0f);
        kick::draw(context);
        control_tracking = tracking;
    }
};

// The right-click menu of the `_ex` forms.
class switch_menu : public platform::option_menu::menu_ex<int> {
public:
    switch_menu() {
        add_item(nullptr, "Learn MIDI controller", 1);
        add_item(nullptr, "Forget MIDI controller", 2);
    }
};

// The page's menu, shared by its `_ex` controls and released after them.
struct switches_state : page_state {
    menu_ref menu{new switch_menu};
};

struct state_cell {
    std::string name;
    std::function<void(CVSTControl&)> set;
};

// Lays out the rows: the control's name at the left, then its states.
class row_layout {
public:
    static constexpr CCoord name_width = 196;
    static constexpr CCoord first_cell = 16 + name_width;
    static constexpr CCoord label_height = 13;
    static constexpr CCoord gap = 9;

    explicit row_layout(CViewContainer& container) : container_(container) {}

    void heading(const std::string& text) {
        name(container_, CRect(16, top_, page_width - 16, top_ + 16), text, true);
        top_ += 22;
    }
    // One control per cell, made in its rectangle by make, then set to the cell's state.
    void row(const std::string& name, CCoord width, CCoord height,
             const std::function<CVSTControl*(const CRect&, size_t cell)>& make,
             const std::vector<state_cell>& cells) {
        control_gallery::name(container_, CRect(16, top_ + label_height, 16 + name_width, top_ + label_height + 14),
                              name, false);
        CCoord left = first_cell;
        const CCoord pitch = std::max<CCoord>(width, 80) + 12;
        for (size_t i = 0; i < cells.size(); ++i) {
            control_gallery::name(container_, CRect(left, top_, left + pitch - 4, top_ + label_height - 1),
                                  cells[i].name, false);
            CVSTControl* control = make(CRect(left, top_ + label_height, left + width,
                                              top_ + label_height + height), i);
            cells[i].set(*control);
            container_.addView(control);
            left += pitch;
        }
        top_ += label_height + height + gap;
    }

private:
    CViewContainer& container_;
    CCoord top_ = 12;
};

std::vector<state_cell> positions(const std::vector<std::string>& names) {
    std::vector<state_cell> cells;
    const float last = float(names.size() - 1);
    for (size_t i = 0; i < names.size(); ++i)
        cells.push_back({names[i], [i, last](CVSTControl& c) { c.setValue(float(i) / last); }});
    return cells;
}

const auto enabled_flag = [](bool on) { return [on](CVSTControl& c) { c.setEnabled(on); }; };

std::vector<state_cell> kick_states() {
    return {{"released", [](CVSTControl&) {}},
            {"held", [](CVSTControl&) {}},
            {"disabled", enabled_flag(false)},
            {"highlighted", [](CVSTControl& c) { c.setHighlight(); }}};
}

std::vector<state_cell> step_states() {
    return {{"released", [](CVSTControl&) {}},
            {"held", [](CVSTControl& c) { static_cast<step_button&>(c).pressed = true; }},
            {"disabled", enabled_flag(false)}};
}

std::vector<state_cell> on_off_states() {
    const auto value = [](float v) { return [v](CVSTControl& c) { c.setValue(v); }; };
    return {{"off", value(0.0f)},
            {"on", value(1.0f)},
            {"mixed (0.5)", value(0.5f)},
            {"undefined", value(CVSTOnOffButton::undefined_value)},
            {"disabled", [](CVSTControl& c) {
                 c.setValue(1.0f);
                 c.setEnabled(false);
             }},
            {"on, highlighted", [](CVSTControl& c) {
                 c.setValue(1.0f);
                 c.setHighlight();
             }}};
}

std::unique_ptr<page_state> build(CViewContainer& container, const pictures& skin) {
    auto state = std::make_unique<switches_state>();
    const menu_ref& menu = state->menu;
    const CPoint menu_offset(0, 2);
    row_layout rows(container);

    rows.heading("Switches");
    rows.row("CVSTHorizontalSwitch", 90, 20,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 return new CVSTHorizontalSwitch(r, nullptr, 1, 0, 20, 3, skin[switch_strip], nullptr, CPoint(), 0);
             },
             positions({"position 0", "position 1", "position 2"}));
    rows.row("CVSTHorizontalSwitchEx", 90, 20,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 return new CVSTHorizontalSwitchEx(r, nullptr, 1, 3, skin[segments], nullptr, CPoint(0, 0),
                                                   CPoint(0, 20), style::horizontal_grow_right);
             },
             positions({"segment 0", "segment 1", "segment 2"}));
    rows.row("vari_horizontal_switch", 90, 20,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 const int32_t bounds[] = {0, 24, 66, 90};
                 return new vari_horizontal_switch(r, nullptr, 1, 3, skin[wide_segments], nullptr, CPoint(0, 0),
                                                   CPoint(0, 20), bounds);
             },
             positions({"segment 0", "segment 1 (wide)", "segment 2"}));
    rows.row("horizontal_switch_ex (menu)", 90, 20,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 return new horizontal_switch_ex(r, nullptr, 1, menu, menu_offset, 3, skin[segments], nullptr,
                                                 CPoint(0, 0), CPoint(0, 20), style::horizontal_grow_right);
             },
             positions({"segment 0", "segment 1", "segment 2"}));
    rows.row("switch_2d (4 x 2)", 96, 32,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 return new switch_2d(r, nullptr, 1, skin[grid_cells], skin[grid_cells], CPoint(0, 0),
                                      CPoint(0, 32), 4, 2);
             },
             {{"cell 0", [](CVSTControl& c) { c.setValue(0.0f); }},
              {"cell 5", [](CVSTControl& c) { c.setValue(5.0f / 7); }},
              {"cell 7", [](CVSTControl& c) { c.setValue(1.0f); }}});

    rows.heading("Buttons");
    // The held cell of a kick button row.
    constexpr size_t held = 1;
    rows.row("CVSTKickButton", 48, 20,
             [&](const CRect& r, size_t cell) -> CVSTControl* {
                 if (cell == held)
                     return new held_kick<CVSTKickButton>(r, nullptr, 1, 20, skin[kick_strip],
                                                          skin[kick_highlighted], CPoint(), style::disabled_look,
                                                          false);
                 return new CVSTKickButton(r, nullptr, 1, 20, skin[kick_strip], skin[kick_highlighted], CPoint(),
                                           style::disabled_look, false);
             },
             kick_states());
    rows.row("kick_button_ex (menu)", 48, 20,
             [&](const CRect& r, size_t cell) -> CVSTControl* {
                 if (cell == held)
                     return new held_kick<kick_button_ex>(r, nullptr, 1, menu, menu_offset, 20, skin[kick_strip],
                                                          skin[kick_highlighted], CPoint(), style::disabled_look,
                                                          false);
                 return new kick_button_ex(r, nullptr, 1, menu, menu_offset, 20, skin[kick_strip],
                                           skin[kick_highlighted], CPoint(), style::disabled_look, false);
             },
             kick_states());
    // Direction 0 steps up, 1 down: the up button's states, then the down button's.
    const auto step_row = [&](const std::string& name, bool with_menu) {
        std::vector<state_cell> cells;
        for (const char* direction : {"up ", "down "})
            for (state_cell cell : step_states()) {
                cell.name = direction + cell.name;
                cells.push_back(cell);
            }
        const size_t per_direction = step_states().size();
        rows.row(name, 48, 20,
                 [&](const CRect& r, size_t cell) -> CVSTControl* {
                     const bool down = cell >= per_direction;
                     CBitmap* strip = skin[down ? step_down_strip : step_up_strip];
                     if (with_menu)
                         return new step_button_ex(r, nullptr, 1, menu, menu_offset, 20, strip, 10.0f, 0.0f,
                                                   nullptr, CPoint(), down ? 1 : 0, style::disabled_look, false);
                     return new step_button(r, nullptr, 1, 20, strip, 10.0f, 0.0f, nullptr, CPoint(), down ? 1 : 0,
                                            style::disabled_look, false);
                 },
                 cells);
    };
    step_row("step_button", false);
    step_row("step_button_ex (menu)", true);
    rows.row("CVSTOnOffButton", 48, 20,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 return new CVSTOnOffButton(r, nullptr, 1, skin[on_off_strip], skin[on_off_highlighted],
                                            undefined_after_states, CPoint(), 20, false);
             },
             on_off_states());
    rows.row("on_off_button_ex (menu)", 48, 20,
             [&](const CRect& r, size_t) -> CVSTControl* {
                 return new on_off_button_ex(r, nullptr, 1, menu, menu_offset, skin[on_off_strip],
                                             skin[on_off_highlighted], undefined_after_states, CPoint(), 20, false);
             },
             on_off_states());
    {
        std::vector<state_cell> cells = positions({"state 0", "state 1", "state 2", "state 3"});
        cells.push_back({"undefined", [](CVSTControl& c) { c.setValue(CVSTOnOffButton::undefined_value); }});
        rows.row("vst_switch_button (4 states)", 48, 20,
                 [&](const CRect& r, size_t) -> CVSTControl* {
                     return new vst_switch_button(r, nullptr, 1, skin[states_strip], nullptr, undefined_after_states,
                                                  CPoint(), 20, 4, false);
                 },
                 cells);
    }
    return state;
}

} // namespace

page switches_and_buttons_page() {
    return {"switches_and_buttons", "Switches and buttons", page_width, page_height, build};
}

} // namespace control_gallery
