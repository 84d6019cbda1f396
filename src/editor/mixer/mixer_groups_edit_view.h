#pragma once
// The mixer page's groups list: one row per channel group of the project's mixer ("all
// channels" included), on while the group is active; a click makes the group active or not.
// Above the rows it carries the groups menu and the group-name field. GUI thread only.
#include "editor/core/view_bindings.h"
#include "editor/mixer/mixer_group_menus.h"
#include "editor/mixer/mixer_list_edit_view.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class mixer_groups_display : public mixer_list_display {
public:
    using mixer_list_display::mixer_list_display;
    std::vector<mixer_list_row> read_rows() const override;
    bool has_source() const override { return mixer != nullptr; }

    dsp::mixer::mixer* mixer = nullptr;

protected:
    void row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint& where,
                     int32_t buttons) override;
};

class mixer_groups_view_listener : public mixer_list_view_listener {
public:
    using mixer_list_view_listener::mixer_list_view_listener;
};

// What the construction gives a mixer list besides its places.
struct mixer_list_setup {
    CRect rect;
    CBitmap* background = nullptr;
    CPoint background_origin;
    CRect display_rect;
    CPoint display_origin;
    mixer_list_bar_setup bar;
    std::string font_name = "DAZEvorAderizezu";
    int32_t font_size = 8;
    mixer_list_colours colours;
    void* menu_owner = nullptr;
    // The editor, which hears the header controls with negative tags.
    VST::Controls::CControlListener* editor = nullptr;
};

class mixer_groups_edit_view : public mixer_list_edit_view, public mixer_view_binding {
public:
    static constexpr int32_t tag_menu = 2;
    static constexpr int32_t tag_name_field = 3;
    static constexpr CCoord top_scroll_zone = 48;

    // name_text and name_ground: the group-name field's colours.
    mixer_groups_edit_view(const mixer_list_setup& setup, const CColor& name_ground, const CColor& name_text);

    // The mixer to the view, its display, the menu and the name field (a naming ends unstored).
    void set_mixer(dsp::mixer::mixer* mixer) override;
    // Detaches the view, the display, the menu and the name field.
    void clear_mixer();
    dsp::mixer::mixer* get_mixer() const { return mixer_; }

    mixer_groups_options& get_menu() const { return *menu_; }
    mixer_group_text_edit& get_name_field() const { return *name_field_; }
    VST::Controls::dynamic_option_menu_ex& get_menu_control() const { return *menu_control_; }

protected:
    void update_headers(CDrawContext* context) override;

private:
    dsp::mixer::mixer* mixer_ = nullptr;
    mixer_groups_display* groups_display_;
    VST::Controls::dynamic_option_menu_ex* menu_control_ = nullptr;
    mixer_group_text_edit* name_field_ = nullptr;
    // Referenced by its control; kept here as a plain pointer.
    mixer_groups_options* menu_ = nullptr;
};

} // namespace VST::quendel
