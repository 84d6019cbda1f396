#pragma once
// The zone page's playback mode menu: how the selected zones of the edited layer play their
// samples. Its item tree is built once, here; the control that shows it reads the text of the
// selected zones' common mode, and a choice sets the mode of every selected zone. GUI thread
// only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class playback_mode : public platform::option_menu::menu_ex<int> {
public:
    // The values are the zones' play modes; -1 stands for selected zones whose modes differ and
    // 0 for no selected zone, both hidden items that only give the control its text.
    static constexpr int multiple_modes = -1;
    static constexpr int no_mode = 0;
    static constexpr int sample = 1;
    static constexpr int loop_forward = 2;
    static constexpr int one_shot = 3;
    static constexpr int note_off = 4;
    static constexpr int fg_mode = 5;
    static constexpr int loop_forward_backward = 6;
    static constexpr int last_note_off = 7;
    // The layer's data mode that plays through the pitch and time kit, which loops forward only.
    static constexpr int32_t pitch_and_time_data_mode = 1;

    // menu_owner: the pop-up's owner data; owner: the zone page's editing object, kept for the
    // operations that act on the zones.
    playback_mode(void* menu_owner, void* owner);

    void set_layer(dsp::sampler::layer_audio* edited);
    // The short label of the shown mode; empty without a layer.
    std::string get_text() override;
    // Modes enabled only with a selection; "loop forward/backward" shown unless the layer plays
    // through the pitch and time kit; the shown mode checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // Notes the choice in last_choice and gives a real mode to every selected zone.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The selected zones' common mode as the menu shows it: forward/backward reads as forward
    // on a layer that plays through the pitch and time kit.
    int32_t shown_mode() const;

    void* owner;
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's full update
    int32_t last_choice = 0;                      // the mode chosen last
};

} // namespace VST::quendel
