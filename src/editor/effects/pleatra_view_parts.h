#pragma once
// What the two convolution reverb panels share: the impulse texts (used length and format),
// the drop rule for impulse files, the info page's web link, and the panel frame itself
// (pleatra_panel): the impulse row, the EQ block, the output fader, the position pad with its
// switch, the page buttons, the info lines with their link button, the impulse and channel
// menus, the wave display with its two text lines, the page backgrounds and the drop
// handling. Each edition adds its own rows and page rule.
//
// Pages are module state (option bits 0, 1 and 3), so a stored effect reopens on its page.
// The panel reads the module's strings only as copies taken under the module's lock.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "editor/effects/ir_model_menu.h"
#include "editor/effects/pleatra_wave_display.h"
#include "fx/convolution/pleatra_dsp_fx_module_base.h"

namespace platform::gui {
class CDragContainer;
}

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTKickButton;
class CVSTSlaveControl;
class text_edit;
class trapez_2d_control;
class vst_option_menu;
class vu_meter_edit;
} // namespace VST::Controls

namespace VST::quendel {

// "%.3f sec" of frames / rate x (size + (100 - size) x 0.01 x tail) x 0.01.
std::string pleatra_length_text(double frames, double rate, double size, double tail);
// "C ch. / B bit / rate / type": the rate in Hz below 1000, else kHz with the remainder's
// digits, trailing zeros dropped; type 1 wav, 2 aiff, 3 ogg, anything else nothing.
std::string pleatra_format_text(uint32_t channels, uint32_t bits, uint32_t rate, int32_t file_type);
// The file type of a URL by its extension: 1 wav, 2 aiff, 3 ogg, 0 otherwise.
int32_t pleatra_file_type(const std::string& url);
// The address info line 5 opens: a text without a scheme gets "http://", one beginning
// "http://" or "https://" stands; another scheme, spaces or control characters: none.
std::optional<std::string> pleatra_web_address(const std::string& text);

// What a drop onto a panel comes to.
struct pleatra_drop {
    bool accepted = false;  // a file item gave a path
    std::string url;        // the impulse to load; empty when nothing loads
};
// The first file item whose path can be made decides: a file inside a virtual folder gives its
// URL (a regular one also goes to the front of the recent audio files; any other kind is left
// for the load to refuse); one outside every folder shows "Cannot load file(s)!"; a folder or a
// missing file loads nothing. Items that are not files, and file items whose path throws, are
// skipped.
pleatra_drop pleatra_resolve_drop(platform::gui::CDragContainer* drag, ::quendel::settings::global_settings* settings,
                                  ::quendel::filez::audio_pools* pools);

// The module's shared values as the controls show them (0..1).
struct pleatra_positions {
    static double pre_delay(const dsp::sampler::pleatra_dsp_fx_module_base& m, double minimum, double maximum) {
        return (double(m.get_pre_delay_ms()) - minimum) / (maximum - minimum);
    }
    static double percent(float value) { return double(value) * 0.01; }
    static double curve(float value) { return (double(value) + 100.0) * 0.005; }
    static double hi_cut(float hz) { return (double(hz) - 200.0) / 19800.0; }
    static double gain_120(float db) { return (double(db) + 120.0) / 120.0; }
    static double gain_24(float db) { return (double(db) + 24.0) / 48.0; }
    static double frequency(float hz) { return (double(hz) - 20.0) / 19980.0; }
};

class pleatra_panel : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 330;
    // Rows below the open look where the position page's background lies.
    static constexpr int32_t position_page_rows = 348;
    enum tag : int32_t {
        tag_impulse_menu = 11,
        tag_pre_delay = 12,
        tag_size = 13,
        tag_tail = 14,
        tag_tail_curve = 15,
        tag_hi_cut = 16,
        tag_wet = 17,
        tag_dry = 19,
        tag_wet_fader = 27,
        tag_page = 28,
        tag_dry_fader = 29,
        tag_pad = 30,
        tag_pad_x = 31,
        tag_pad_y = 32,
        tag_positioning = 33,
        tag_eq = 41,
        tag_band_1 = 42,
        tag_band_2 = 43,
        tag_low_shelf = 44,
        tag_hi_shelf = 45,
        tag_output = 61,
        tag_output_fader = 62,
        tag_info = 71,
        tag_length = 100,
        tag_format = 101,
        tag_channels = 120,
        tag_info_first = 130,
        tag_info_last = 134,
        tag_link = 135,
    };
    static constexpr CPoint page_look{238, 201};
    static constexpr CPoint page_look_positioning{352, 201};
    static constexpr CPoint info_look{295, 201};
    static constexpr CPoint info_page_look{0, 696};

    ~pleatra_panel() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    // Every drag is welcome; the drop decides.
    void onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    // Refreshes on 0x10048 (an impulse loaded, a layout chosen) and 0x1003D (a preset).
    int32_t message(int32_t id, void* data) override;
    // The display never reports; a preset (tag 2) also brings its impulse and page.
    void valueChanged(CDrawContext* context, platform::gui::CControl* control) override;

    // The module's impulse into the wave display, whole; nothing without one.
    void update_wave_display();
    // The shown page's controls (and the pad only while positioning is active).
    virtual void update_visibility() = 0;

    dsp::sampler::pleatra_dsp_fx_module_base* get_reverb() const { return reverb; }
    pleatra_impulse_display* get_wave_display() const { return wave; }
    ir_model_menu* get_impulse_menu() const { return impulse_menu; }
    VST::Controls::CVSTControl* control_of(int32_t tag) const;

protected:
    pleatra_panel(const fx_view_args& args, dsp::sampler::pleatra_dsp_fx_module_base& module);

    // The page bits: 0 position, 3 info (only with an impulse URL).
    bool position_page() const { return reverb->has_option(dsp::sampler::pleatra_dsp_fx_module_base::bit_view_page); }
    bool info_page() const { return reverb->has_option(dsp::sampler::pleatra_dsp_fx_module_base::bit_view_page_2); }
    bool positioning() const { return reverb->has_option(dsp::sampler::pleatra_dsp_fx_module_base::bit_room); }

    // Builders of the shared controls, each added to the child list in call order.
    VST::Controls::vst_option_menu* add_impulse_menu(const CRect& rect, ir_model_menu* menu);
    VST::Controls::vst_option_menu* add_channel_menu(const CRect& rect, platform::option_menu::menu* menu);
    VST::Controls::CVSTOnOffButton* add_switch(const CRect& rect, int32_t tag, CPoint look, int32_t frame_height,
                                               uint32_t style = 0);
    VST::Controls::CVSTKickButton* add_kick(const CRect& rect, int32_t tag, CPoint look);
    void add_wave_display(pleatra_impulse_display* display);
    void add_pad(CBitmap* background);
    void add_eq_switches();
    // The impulse display, then the pad, the EQ and the output, in the order both editions
    // keep them in the child list.
    void add_display_pad_eq_and_output(pleatra_impulse_display* display, CBitmap* background);
    // A colour the type table gives, or the panel's own where it gives none.
    static CColor colour_or(const CColor& given, const CColor& fallback) { return given.alpha == 0 ? fallback : given; }
    void add_file_lines(const CRect& length, const CRect& format);
    void add_info_lines();
    VST::Controls::vu_meter_edit* add_output_fader();
    // The step rules of the frequency displays, once the child list is built.
    void set_frequency_steps(std::initializer_list<int32_t> tags, double step_offset);

    // The shared part of update_controls: switches, pad, EQ switches, info lines, the page
    // button's look and the two file lines.
    void update_shared_controls();
    // The shared part of valueChanged; false for a tag it does not know.
    bool shared_control_changed(platform::gui::CControl* control);
    // Hides every control of the panel that is not in the title strip (folded).
    void hide_all();
    void show(std::initializer_list<int32_t> tags, bool on);
    void show_info_lines(bool on);
    void show_eq(bool on);

    // The loaded impulse: the URL from a drop or menu, through the module (failures alert).
    void load_dropped(const std::string& url);
    virtual void after_impulse_loaded() = 0;

    using base_row = fx_pair_row<dsp::sampler::pleatra_dsp_fx_module_base>;
    // The value pairs both editions share: size, tail, curve, hi cut, the EQ, output.
    void add_rows(const std::vector<base_row>& rows);
    static std::vector<base_row> shape_rows();
    static std::vector<base_row> eq_rows();
    static base_row output_row();

    dsp::sampler::pleatra_dsp_fx_module_base* reverb;
    fx_view_pairs<dsp::sampler::pleatra_dsp_fx_module_base> pairs;
    ::quendel::settings::global_settings* settings = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
    const filter_view_looks looks;
    CColor text_colour;
    CBitmap* panel_bitmap = nullptr;

    VST::Controls::vst_option_menu* impulse_control = nullptr;
    ir_model_menu* impulse_menu = nullptr;
    VST::Controls::vst_option_menu* channel_control = nullptr;
    VST::Controls::CVSTOnOffButton* info_button = nullptr;
    VST::Controls::CVSTOnOffButton* page_button = nullptr;
    pleatra_impulse_display* wave = nullptr;
    VST::Controls::text_edit* length_line = nullptr;
    VST::Controls::text_edit* format_line = nullptr;
    VST::Controls::trapez_2d_control* pad = nullptr;
    VST::Controls::CVSTSlaveControl* pad_x = nullptr;
    VST::Controls::CVSTSlaveControl* pad_y = nullptr;
    VST::Controls::CVSTOnOffButton* positioning_switch = nullptr;
    VST::Controls::CVSTOnOffButton* eq_switch = nullptr;
    std::array<VST::Controls::CVSTOnOffButton*, 4> band_switches{};  // band 1, band 2, low, hi
    std::array<VST::Controls::text_edit*, 5> info_lines{};
    VST::Controls::CVSTKickButton* link_button = nullptr;
    VST::Controls::vu_meter_edit* output_fader = nullptr;
    // Controls of the title strip an edition adds (the pro panel's preset steps): never hidden.
    std::vector<VST::Controls::CVSTControl*> title_controls;
};

} // namespace VST::quendel
