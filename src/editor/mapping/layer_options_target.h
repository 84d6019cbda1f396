#pragma once
// What a layer slot's name control tells the shared layer options menu before each use: one
// menu serves every slot, so the clicked control points it at its own layer and slot, and each
// control points its text at its own layer before it reads the name. GUI thread only.
#include <cstdint>

namespace platform::gui {
class CControlListener;
}

namespace VST::quendel {

class layer_options_target {
public:
    int32_t layer_id = 0;                                  // the layer the next choice acts on (0: the selected one)
    platform::gui::CControlListener* listener = nullptr;  // the slot the menu's messages go to
    int32_t text_layer_id = 0;                             // the layer whose name the menu's text shows

protected:
    layer_options_target() = default;
    ~layer_options_target() = default;
};

} // namespace VST::quendel
