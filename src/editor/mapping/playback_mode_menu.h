#pragma once
// The zone page's playback mode menu: how the selected zones of the edited layer play their
// samples. Its item tree is built once, here; the control that shows it reads the text, and the
// zone editing operations that fill in get_text, prepare and item_selected act on the layer.
// GUI thread only.
#include <cstdint>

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

    // menu_owner: the pop-up's owner data; owner: the zone page's editing object, kept for the
    // operations that act on the zones.
    playback_mode(void* menu_owner, void* owner);

    void* owner;
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor before use
    int32_t last_choice = 0;                      // the mode chosen last
};

} // namespace VST::quendel
