#pragma once
// One channel strip of the mixer page: fader and dB display, pan, mute and solo, five sends
// (target button, level, meter), the output menu, one level meter per audio channel, the peak
// readout, the group label and the name field; the button on top opens the effect panel, where
// the strip widens and shows the channel's insert chain with its chooser, bank presets, remove
// button and bypass. The children are not toolkit subviews: the strip draws them and routes
// the mouse, the wheel and file drags to them. It exists only while its channel does (the row
// rebuilds every strip when the mixer changes). GUI thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "editor/mixer/channel_edit_listener.h"
#include "editor/mixer/channel_edit_view.h"

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTKickButton;
class dynamic_option_menu_ex;
class text_edit;
class vu_meter;
class vst_option_menu;
}

namespace VST::quendel {

class automation_on_off_button;
class automation_param_display;
class bus_send_ouput_options_button;
class mixer_peak_info;
class mixer_volume_display;
class mixer_volume_slider;

// Where the meters of n audio channels stand, from the strip's left edge: (a, b) of each.
struct meter_column {
    CCoord left;
    CCoord right;
};
// The first n columns for 1 to 9 channels; a count outside that range gives at most nine.
std::vector<meter_column> meter_columns(int32_t channels);

class channel_edit : public channel_strip {
public:
    static constexpr int32_t sends = 5;
    static constexpr int32_t tag_volume_display = 0;
    static constexpr int32_t tag_pan = 1;
    static constexpr std::array<int32_t, sends> tag_send_levels{26, 27, 81, 82, 83};
    static constexpr std::array<int32_t, sends> tag_send_buttons{28, 30, 84, 85, 86};
    static constexpr int32_t tag_panel = 29;
    static constexpr int32_t tag_mute = 31;
    static constexpr int32_t tag_solo = 32;
    static constexpr int32_t tag_output = 34;
    static constexpr int32_t tag_first_meter = 41;
    static constexpr int32_t tag_peak = 52;
    static constexpr int32_t tag_fader = 53;
    static constexpr int32_t tag_chooser = 90;
    static constexpr int32_t tag_remove = 91;
    static constexpr int32_t tag_presets = 92;
    static constexpr int32_t tag_bypass = 93;
    static constexpr int32_t tag_first_send_meter = 101;
    static constexpr int32_t tag_name = 130;
    static constexpr int32_t flag_panel_open = 0x10;
    static constexpr const char* placeholder = "click here to enter your info text...";
    static constexpr const char* all_channels_label = "ALL";
    // Looks in the strip's pictures.
    static constexpr CPoint mute_look{29, 216};
    static constexpr CPoint silenced_look{56, 216};
    static constexpr CPoint solo_look{1, 216};
    static constexpr CPoint empty_panel_look{1, 85};
    static constexpr CPoint filled_panel_look{58, 85};
    static constexpr CPoint meter_look{124, 1};
    static constexpr CPoint tall_meter_look{142, 1};
    static constexpr CPoint send_meter_look{1, 120};
    static constexpr int32_t meter_lit_offset = 290;

    channel_edit(dsp::mixer::channel* channel, const CRect& rect, const channel_strip_parameters& parameters,
                 channel_edit_view* view, dsp::mixer::mixer* mixer);
    ~channel_edit() override;

    // ---- what the row asks ------------------------------------------------------------------
    bool effect_panel_open() const override;
    bool hit_child(const CPoint& where) override { return child_at(where) != nullptr; }
    bool is_selected() const override;
    void set_selected(bool on) override;
    int32_t get_channel_id() const override;
    dsp::mixer::channel* get_channel() const { return channel_; }

    // The volume display, the fader and the five send levels from the channel.
    void refresh_levels();
    // The mute button from the channel, in the silenced-by-solo look when a peer solos and
    // this channel does not; outputs always in the normal look.
    void set_mute_look(bool solo_active);
    void refresh_solo_button();
    // max(6 x log2(peak), -120) dB; silence is -120 ("-inf").
    void refresh_peak_readout();
    void recolour_sends();
    // The child under the point (row coordinates), in the hit order; null for none.
    VST::Controls::CVSTControl* child_at(const CPoint& where);
    // The child with the tag that the strip shows and hits now, or null.
    VST::Controls::CVSTControl* control(int32_t tag) const;
    dsp_fx_module_edit_view* get_effects() const { return effects_; }
    channel_edit_listener& get_listener() { return listener_; }
    // The group label drawn last, "" for none.
    const std::string& get_group_label() const { return group_label_; }
    // The text colour of the peak readout and the panel button's look as last drawn.
    CPoint get_panel_look() const;
    int32_t get_meter_count() const;

    // ---- the control ---------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setParentView(platform::gui::CView* parent) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    void update(CDrawContext* context) override;

private:
    bool is_output() const;
    bool has_sends() const;
    bool has_pan() const;
    // Every child the strip shows and hits now, in the hit order.
    std::vector<VST::Controls::CVSTControl*> shown_children() const;
    void layout(const CRect& r);
    void draw_group_label(CDrawContext* context);
    // The idle pass: the readout follows the channel's held peak as the meters follow its level.
    void follow_peak_readout();
    void bind_effects();
    template <class Control>
    Control* own(Control* child);

    dsp::mixer::channel* channel_;
    dsp::mixer::mixer* mixer_;
    channel_strip_parameters parameters_;
    channel_edit_listener listener_;
    // Every child, in the order made; destroyed in reverse.
    std::vector<VST::Controls::CVSTControl*> children_;
    VST::Controls::CVSTOnOffButton* panel_button_ = nullptr;
    std::array<bus_send_ouput_options_button*, sends> send_buttons_{};
    std::array<automation_param_display*, sends> send_levels_{};
    std::array<VST::Controls::vu_meter*, sends> send_meters_{};
    VST::Controls::vst_option_menu* output_ = nullptr;
    automation_on_off_button* solo_ = nullptr;
    automation_on_off_button* mute_ = nullptr;
    std::array<VST::Controls::vu_meter*, 9> meters_{};
    mixer_peak_info* peak_ = nullptr;
    mixer_volume_slider* fader_ = nullptr;
    mixer_volume_display* volume_ = nullptr;
    automation_param_display* pan_ = nullptr;
    VST::Controls::text_edit* name_ = nullptr;
    dsp_fx_module_edit_view* effects_ = nullptr;
    dsp_fx_module_listener effects_listener_;
    VST::Controls::dynamic_option_menu_ex* chooser_ = nullptr;
    VST::Controls::CVSTKickButton* remove_ = nullptr;
    VST::Controls::dynamic_option_menu_ex* presets_ = nullptr;
    VST::Controls::CVSTOnOffButton* bypass_ = nullptr;
    VST::Controls::CVSTControl* capture_ = nullptr;
    platform::gui::CView* drag_child_ = nullptr;
    std::string group_label_;
};

} // namespace VST::quendel
