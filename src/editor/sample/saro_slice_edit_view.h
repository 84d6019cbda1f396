#pragma once
// The slice editor as one element of a layer's custom panel: the time ruler, the scroll bar and,
// in an inner container, the slice display with its three slot buttons and its hint. It routes
// the value changes of those controls, keeps ruler, scroll bar and display at one position, and
// offers zoom in, zoom out and randomize to the panel's script. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/vst_control.h"
#include "gui/view_container.h"

class sampler_engine;

namespace files {
class file_access;
}

namespace dsp::sampler {
class layer_audio;
}

namespace VST::Controls {
class CVSTOnOffButton;
class dynamic_slider;
class text_edit;
class vst_switch_button;
struct slider_info;
} // namespace VST::Controls

namespace VST::quendel {

class saro_slice_display_edit;
class saro_slice_display_move_area;

// A picture of the panel element with its offset and the height of one of its images.
struct saro_slice_picture {
    platform::gui::CBitmap* bitmap = nullptr;
    platform::gui::CPoint offset;
    int32_t height = 0;
};

struct saro_slice_edit_view_setup {
    platform::gui::CRect rect;                           // in the panel
    platform::gui::CControlListener* listener = nullptr; // the panel's, for the display
    platform::gui::CBitmap* background = nullptr;
    platform::gui::CPoint background_offset;
    saro_slice_picture scroll_handle;
    saro_slice_picture reverse;
    saro_slice_picture lock;
    saro_slice_picture play_mode;
    saro_slice_picture border_handle;
    platform::gui::CColor wave_fill{230, 230, 230, 255};
    platform::gui::CColor wave_line{190, 190, 190, 255};
    std::string font_name = "DAZEvorAderizezu";
    platform::gui::CColor font_colour{230, 230, 230, 255};
    int32_t font_size = 8;
    dsp::sampler::layer_audio* layer = nullptr;
    sampler_engine* engine = nullptr;
    const files::file_access* files = nullptr;
};

class saro_slice_edit_view : public platform::gui::CViewContainer, public VST::Controls::CVSTControlListener {
public:
    static constexpr int32_t tag_ruler = 1;
    static constexpr int32_t tag_scroll_bar = 2;
    static constexpr int32_t tag_reverse = 10;
    static constexpr int32_t tag_play_mode = 11;
    static constexpr int32_t tag_hint = 12;
    static constexpr int32_t tag_lock = 13;
    static constexpr int32_t ruler_height = 12;

    explicit saro_slice_edit_view(const saro_slice_edit_view_setup& setup);
    ~saro_slice_edit_view() override;

    void valueChanged(VST::Controls::CDrawContext* context, platform::gui::CControl* control) override;
    int32_t message(int32_t, void*) override { return 0; }

    void zoom_in();
    void zoom_out();
    void randomize();
    void set_zoom_keeping_left_edge(float frames_per_pixel);

    saro_slice_display_edit* get_display() const { return display_; }
    saro_slice_display_move_area* get_ruler() const { return ruler_; }
    VST::Controls::dynamic_slider* get_scroll_bar() const { return scroll_bar_; }
    platform::gui::CViewContainer* get_inner() const { return inner_; }
    VST::Controls::CVSTOnOffButton* get_reverse() const { return reverse_; }
    VST::Controls::CVSTOnOffButton* get_lock() const { return lock_; }
    VST::Controls::vst_switch_button* get_play_mode() const { return play_mode_; }
    VST::Controls::text_edit* get_hint() const { return hint_; }

private:
    // The display's scroll offset into the other model, held to [start, end - 1].
    void follow(VST::Controls::slider_info& model);

    saro_slice_display_move_area* ruler_ = nullptr;
    VST::Controls::dynamic_slider* scroll_bar_ = nullptr;
    platform::gui::CViewContainer* inner_ = nullptr;
    saro_slice_display_edit* display_ = nullptr;
    VST::Controls::CVSTOnOffButton* reverse_ = nullptr;
    VST::Controls::CVSTOnOffButton* lock_ = nullptr;
    VST::Controls::vst_switch_button* play_mode_ = nullptr;
    VST::Controls::text_edit* hint_ = nullptr;
};

} // namespace VST::quendel
