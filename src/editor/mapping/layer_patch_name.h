#pragma once
// The name field of a layer slot: shows its layer's name and pops up the shared layer options
// menu for that layer. One menu serves every slot, so the field points the menu at its own
// layer and slot right before a pop-up, and at its own layer before it reads the text. The
// field takes the mouse only on the one selected layer: on any other layer a click goes
// through to the slot and the list, which select. GUI thread only.
#include <cstdint>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu_control.h"

class sampler_engine;

namespace VST::quendel {

class layer_options_target;

// What the field looks like: its pictures, text and font.
struct layer_patch_name_look {
    Controls::CBitmap* background = nullptr;  // both backgrounds
    Controls::CPoint back_offset;
    Controls::CPoint text_offset{-17, 2};
    Controls::CColor text_colour{0, 0, 0, 255};
    std::string font_name;
    int32_t font_size = 8;
};

class layer_patch_name_ex : public Controls::vst_option_menu {
public:
    // Shown while the field's layer does not exist.
    static constexpr const char* no_layer_text = "click here...";

    // menu may be null (the shared menu has not come): the field then shows the layer's name
    // itself and pops up nothing.
    layer_patch_name_ex(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag,
                        const layer_patch_name_look& look, platform::option_menu::menu* menu, sampler_engine& engine,
                        int32_t layer_id);
    ~layer_patch_name_ex() override;

    // Only on the single selected layer, the border counting as inside.
    bool hitTest(const Controls::CPoint& where, int32_t buttons = -1) override;
    Controls::CMouseEventResult onMouseDown(Controls::CPoint& where, const int32_t& buttons) override;
    void update(Controls::CDrawContext* context) override;

    int32_t get_layer_id() const { return layer_id_; }
    // Both text colours (the slot's refresh sets them by its state).
    void set_text_colours(const Controls::CColor& colour);

private:
    layer_options_target* target() const;

    memory::intrusive_ptr<platform::option_menu::menu> own_menu_;
    // The shared menu as the layer menu it is, found once: every pass points it at the field.
    layer_options_target* const target_;
    sampler_engine& engine_;
    const int32_t layer_id_;
};

} // namespace VST::quendel
