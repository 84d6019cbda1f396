#pragma once
// The mixer page's two channel lists: one row per mixer channel (hidden ones included), its
// name with the channel's layout and "(fx)" when it has insert effects. The channels list
// shows a row on while its channel is shown, and a click hides or shows the channel's strip;
// above the rows it carries the show menu, the MIDI input menu and the page's layout button.
// The selected-channels list shows a row on while its channel is selected, and plain, Shift
// and Command clicks choose the channels that the groups and show menus act on. GUI thread only.
#include "editor/core/view_bindings.h"
#include "editor/mixer/mixer_group_menus.h"
#include "editor/mixer/mixer_groups_edit_view.h"

class sampler_engine;

namespace dsp::mixer {
class channel;
}

namespace VST::Controls {
class CVSTOnOffButton;
class vst_option_menu;
}

namespace VST::quendel {

// A channel's row text: the name, then its layout where the kind shows one; empty for no name.
std::string mixer_channel_row_text(const dsp::mixer::channel& c);

// Rows of the channels; on by the bits chosen (on when they are clear, or when they are set).
class mixer_channels_display : public mixer_list_display {
public:
    mixer_channels_display(const CRect& size, CBitmap* background, const CPoint& background_offset,
                           const std::string& font_name, int32_t font_size, const mixer_list_colours& colours);
    std::vector<mixer_list_row> read_rows() const override;
    bool has_source() const override { return mixer != nullptr; }

    dsp::mixer::mixer* mixer = nullptr;

protected:
    // On while the row's channel is shown (the hidden bit clear).
    virtual bool row_on(int32_t flags) const;
    void row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint& where,
                     int32_t buttons) override;
    void draw_texts(CDrawContext* context, const CRect& r, const mixer_list_row& row) override;
};

class mixer_selected_channels_display : public mixer_channels_display {
public:
    using mixer_channels_display::mixer_channels_display;

    // The channel last clicked without Shift; 0 for none.
    int32_t anchor = 0;

protected:
    bool row_on(int32_t flags) const override;
    void row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint& where,
                     int32_t buttons) override;
};

class mixer_channels_display_listener : public mixer_list_view_listener {
public:
    using mixer_list_view_listener::mixer_list_view_listener;
};

class mixer_selected_channels_display_listener : public mixer_list_view_listener {
public:
    using mixer_list_view_listener::mixer_list_view_listener;
};

// The channels list's header controls.
struct mixer_channels_headers {
    sampler_engine* engine = nullptr;
    CBitmap* button_bitmap = nullptr;  // the layout button's, bitmap 32
    CPoint button_look{1, 1};
    int32_t button_frame_height = 15;
};

class mixer_channels_display_edit : public mixer_list_edit_view, public mixer_view_binding {
public:
    static constexpr int32_t tag_menu = 2;
    static constexpr int32_t tag_midi_input = -418;
    static constexpr int32_t tag_layout_button = -315;
    static constexpr CCoord top_scroll_zone = 48;

    mixer_channels_display_edit(const mixer_list_setup& setup, const mixer_channels_headers& headers);

    void set_mixer(dsp::mixer::mixer* mixer) override;
    void clear_mixer();
    dsp::mixer::mixer* get_mixer() const { return display_->mixer; }

    mixer_show_options& get_menu() const { return *menu_; }
    VST::Controls::CVSTOnOffButton* get_layout_button() const { return layout_button_; }
    VST::Controls::vst_option_menu* get_midi_input_menu() const { return midi_menu_; }

protected:
    void update_headers(CDrawContext* context) override;

private:
    mixer_channels_display* display_;
    mixer_show_options* menu_ = nullptr;
    VST::Controls::CVSTOnOffButton* layout_button_ = nullptr;
    VST::Controls::vst_option_menu* midi_menu_ = nullptr;
};

class mixer_selected_channels_display_edit : public mixer_list_edit_view, public mixer_view_binding {
public:
    static constexpr CCoord top_scroll_zone = 19;

    explicit mixer_selected_channels_display_edit(const mixer_list_setup& setup);

    void set_mixer(dsp::mixer::mixer* mixer) override;
    void clear_mixer();
    dsp::mixer::mixer* get_mixer() const { return display_->mixer; }
    mixer_selected_channels_display& get_selection_display() const { return *display_; }

private:
    mixer_selected_channels_display* display_;
};

} // namespace VST::quendel
