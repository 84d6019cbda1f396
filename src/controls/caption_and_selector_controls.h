#pragma once
// Small controls that each add one behaviour to a base of the library: the module editor's
// caption, the browser's search field, the grid of layer sets, and the menu controls of the
// play direction and of the layer pictures. GUI thread only; each engine lookup holds the
// engine's critical section only for the lookup.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu_control.h"
#include "controls/quendel_names.h"
#include "controls/switches.h"
#include "controls/text_edit.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

// Names where the modules being edited belong: "layer", "section / <name>", "alternate /
// <name>", with the alternate between for a section inside one. Takes no input.
class modules_edit_text : public Controls::text_edit {
public:
    // The engine, then every argument of text_edit in its order.
    template <class... TextEditArguments>
    explicit modules_edit_text(sampler_engine* owner, TextEditArguments&&... arguments)
        : text_edit(std::forward<TextEditArguments>(arguments)...), engine(owner) {}

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(VstKeyCode&) override { return -1; }
    int32_t onKeyUp(VstKeyCode&) override { return -1; }
    void takeFocus() override {}
    void looseFocus() override {}
    int32_t onArrowKey(VstKeyCode&) override { return -1; }
    void update(CDrawContext*) override {}
    void draw_text(CDrawContext* context) override;

    // The caption for the selected layer; empty without one.
    std::string caption() const;
    static std::string caption_of(const dsp::sampler::layer_audio& layer);

    sampler_engine* engine;
};

// The search field: the hint "search here..." while the owner holds no search text and the
// field is not being edited.
class search_text_edit : public Controls::text_edit {
public:
    static constexpr const char* hint = "search here...";

    // The owner, then every argument of text_edit in its order.
    template <class... TextEditArguments>
    explicit search_text_edit(sampler_engine* owner, TextEditArguments&&... arguments)
        : text_edit(std::forward<TextEditArguments>(arguments)...), search_owner(owner) {}

    void draw_text(CDrawContext* context) override;
    bool shows_hint() const;

    sampler_engine* search_owner;
};

// The grid of the project's layer sets, each cell drawn as selected, used (holds a layer) or
// empty. Cells past the project's sets draw empty.
class layer_set_switch_2d : public Controls::switch_2d {
public:
    layer_set_switch_2d(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                        CBitmap* grid, const CPoint& background_offset, const CPoint& grid_offset,
                        const CPoint& used, int32_t columns, int32_t rows, sampler_engine* engine);

    void draw(CDrawContext* context) override;

    enum class cell_look { selected, used, empty };
    cell_look look_of(int32_t index) const;

    sampler_engine* engine;
    CPoint used_offset;
};

// The sections' play-direction menu control; draws as its base.
class play_direction_mode_menu : public Controls::vst_option_menu {
public:
    using vst_option_menu::vst_option_menu;
};

// Pops up the shared layer picture menu.
class layer_image_menu_control : public Controls::dynamic_option_menu_ex {
public:
    layer_image_menu_control(const CRect& size, CControlListener* listener, int32_t tag, void* owner,
                             platform::option_menu::menu* shared_menu, CBitmap* background, CBitmap* pressed_bitmap,
                             const CPoint& back_offset, uint32_t style, const std::string& font_name,
                             const Controls::CColor& text_colour, const CPoint& text_offset, int32_t font_size,
                             int32_t text_align, const CPoint& base_offset, const CPoint& pressed_offset,
                             const Controls::CColor& pressed_text_colour, const CPoint& disabled_offset,
                             const CPoint& popup_offset);

    // The selected layer's picture: its cell of the picture strip (the pressed bitmap), or the
    // background at the control's offset for no picture and for a number the strip does not
    // hold. owner is the sampler engine the layer is looked up in (none: no layer).
    void draw(CDrawContext* context) override;
    // A picture change from any source redraws the control in the next pass.
    bool isDirty() const override;
    // The selected layer's picture number; -1 without a layer.
    int32_t current_picture() const;
    // The cell of picture p in a strip of that size (10 cells a row of 108 x 76 pixels); false
    // when the strip does not hold it.
    static bool picture_cell(int32_t p, CCoord strip_width, CCoord strip_height, CPoint& at);

    static constexpr CCoord picture_width = 108;
    static constexpr CCoord picture_height = 76;
    static constexpr int32_t pictures_per_row = 10;

    void* owner;
    int32_t selected = -1;  // the picture drawn last
};

} // namespace VST::quendel
