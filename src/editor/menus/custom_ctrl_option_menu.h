#pragma once
// Which of the layer's 64 custom knobs and 64 custom buttons drives a modulation assignment.
// Knobs and buttons interleave in blocks of sixteen numbers: eight knobs, then eight buttons.
// The 138 items are built once. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

namespace dsp::sampler {
class dsp_modifier;
}

namespace VST::quendel {

// The custom control number of knob n or button n (1 to 64).
constexpr int custom_knob_number(int n) noexcept { return 16 * ((n - 1) / 8) + (n - 1) % 8; }
constexpr int custom_button_number(int n) noexcept { return custom_knob_number(n) + 8; }

class custom_ctrl_option_menu : public platform::option_menu::menu_ex<int> {
public:
    custom_ctrl_option_menu(void* owner, dsp::sampler::dsp_modifier& modifier);

    // Checks the control of the assignment's number with its range and kind titles.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The item's number, held to 0..127.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // "k # n" or "b # n"; " -- " for a number no item holds.
    std::string get_text() override;

    dsp::sampler::dsp_modifier& modifier;
};

} // namespace VST::quendel
