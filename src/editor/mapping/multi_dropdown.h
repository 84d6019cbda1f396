#pragma once
// The header's layer-set control: the set's letter ('A' for the first) and its name, cut with
// "..." to the room beside the letter, over the control's background; a click opens the
// layer-set menu, which the control makes for its set and holds alone, so the menu lives as
// long as the control. The editor's update points it at the project's selected set. GUI
// thread only; the set's name is read inside the engine's critical section, one read at a
// time.
#include <cstdint>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu_control.h"
#include "editor/core/view_bindings.h"
#include "editor/mapping/multi_option_menu.h"

class sampler_engine;

namespace VST::quendel {

// How a layer-set control looks; the construction's row gives the values.
struct multi_dropdown_look {
    platform::gui::CBitmap* background = nullptr;
    platform::gui::CBitmap* pressed_bitmap = nullptr;
    platform::gui::CPoint back_offset;
    platform::gui::CColor back_colour;
    platform::gui::CColor text_colour;
    platform::gui::CColor disabled_text_colour;
    std::string font_name;
    int32_t font_size = 12;
    platform::gui::CPoint text_offset;
};

class multi_dropdown : public VST::Controls::vst_option_menu, public layer_set_chooser {
public:
    // What the name gets beside the letter.
    static constexpr platform::gui::CCoord letter_room = 15;

    multi_dropdown(const platform::gui::CRect& size, platform::gui::CControlListener* listener, int32_t tag,
                   const multi_dropdown_look& look, sampler_engine& engine, int32_t layer_set_index,
                   const document_menu_sources& sources, void* menu_owner);
    ~multi_dropdown() override;

    void draw(platform::gui::CDrawContext* context) override;
    void set_selected_index(int32_t index) override;

    multi_option_menu_ex* get_layer_set_menu() const;
    int32_t get_index() const noexcept { return index; }

    sampler_engine& engine;
    platform::gui::CColor disabled_text_colour;

private:
    multi_dropdown(const platform::gui::CRect& size, platform::gui::CControlListener* listener, int32_t tag,
                   const multi_dropdown_look& look, sampler_engine& engine, int32_t layer_set_index,
                   const memory::intrusive_ptr<multi_option_menu_ex>& made);
    // The set's name now; "" without a set.
    std::string set_name();

    int32_t index;
};

} // namespace VST::quendel
