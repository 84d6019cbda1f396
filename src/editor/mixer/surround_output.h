#pragma once
// The menu of one channel slot of a surround output on the settings page: " off " or one of the
// plug-in's mono outputs by number. The choice goes straight into the mixer's assignment table
// (one atomic store; the next block routes the slot); the control shows "off" or the output's
// number. 27 of them, nine slots for each of the three surround outputs. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::quendel {

class surround_output : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int separator_value = -2;

    // output_count: the mono outputs the menu offers (the setting as the editor was built);
    // output 1 to 3 and channel 0 to 8 name the slot.
    surround_output(int32_t output_count, void* owner, sampler_engine* engine, int32_t output, int32_t channel);

    std::string get_text() override;
    // " off ", a separator and "1" to the output count, checked where the table points.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The slot's entry now: a mono output from 0, -1 for none or for no such slot.
    int32_t current_entry() const;

    sampler_engine* const engine;
    const int32_t output_count;
    const int32_t output;
    const int32_t channel;

private:
    bool names_a_slot() const { return output >= 1 && output <= 3 && channel >= 0 && channel < 9; }
};

} // namespace VST::quendel
