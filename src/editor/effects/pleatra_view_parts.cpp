#include "editor/effects/pleatra_view_parts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>

#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/platform/launch.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "controls/value_steps.h"
#include "controls/vu_meter.h"
#include "controls/xy_pad.h"
#include "editor/menus/preset_files.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "plugin/global_settings.h"
#include "gui/drag_container.h"

namespace VST::quendel {

namespace {

using dsp::sampler::pleatra_dsp_fx_module_base;

constexpr CColor pleatra_black{0, 0, 0, 255};
constexpr CPoint pleatra_output_fader_look{238, 882};
constexpr CPoint pleatra_pad_handle_look{403, 44};
constexpr CPoint pleatra_pad_ground{5, 433};
constexpr CPoint pleatra_positioning_look{1, 918};
constexpr CPoint pleatra_link_look{298, 1539};
constexpr CPoint pleatra_band_look{315, 30};
constexpr CPoint pleatra_shelf_look{325, 30};
constexpr uint32_t pleatra_small_switch_style = 0x40;
constexpr int32_t pleatra_info_limit = 255;
// The info lines' grounds in the panel's bitmap, line by line.
constexpr std::array<CRect, 5> pleatra_info_rects{CRect(17, 100, 289, 113), CRect(17, 149, 289, 162),
                                                  CRect(17, 208, 289, 221), CRect(17, 246, 289, 259),
                                                  CRect(17, 284, 217, 297)};
constexpr std::array<CPoint, 5> pleatra_info_grounds{CPoint(12, 755), CPoint(12, 804), CPoint(12, 863),
                                                     CPoint(12, 901), CPoint(12, 939)};

CColor pleatra_colour_or(const CColor& given, const CColor& fallback) { return given.alpha == 0 ? fallback : given; }

// The module's file lines: the type by the URL's extension.
std::string pleatra_lower_extension(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    const std::size_t dot = url.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = url.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

float pleatra_band_position(const pleatra_dsp_fx_module_base& m, uint32_t band, int what) {
    const dsp::sampler::dsp_eq_item& b = m.get_band(band);
    switch (what) {
    case 0: return float(pleatra_positions::frequency(b.get_frequency()));
    case 1: return float(pleatra_positions::gain_24(b.get_gain_db()));
    default: return float(double(b.get_bandwidth()) * 0.2);
    }
}

} // namespace

// ---- texts ------------------------------------------------------------------------------------

std::string pleatra_length_text(double frames, double rate, double size, double tail) {
    const double seconds = rate > 0.0 ? frames / rate * (size + (100.0 - size) * 0.01 * tail) * 0.01 : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f sec", std::isfinite(seconds) ? seconds : 0.0);
    return text;
}

std::string pleatra_format_text(uint32_t channels, uint32_t bits, uint32_t rate, int32_t file_type) {
    std::string text = std::to_string(channels) + " ch. / " + std::to_string(bits) + " bit / ";
    if (rate < 1000) {
        text += std::to_string(rate) + " Hz";
    } else {
        text += std::to_string(rate / 1000);
        uint32_t r = rate % 1000;
        if (r != 0) {
            text += '.';
            // One digit per round until the rest is gone: 100 gives ".1", 50 ".05", 25 ".025".
            while (r != 0) {
                text += char('0' + r / 100);
                r = (r % 100) * 10;
            }
        }
        text += " kHz";
    }
    switch (file_type) {
    case 1: text += " / wav"; break;
    case 2: text += " / aiff"; break;
    case 3: text += " / ogg"; break;
    default: break;
    }
    return text;
}

int32_t pleatra_file_type(const std::string& url) {
    const std::string e = pleatra_lower_extension(url);
    if (e == "wav" || e == "wave") return 1;
    if (e == "aif" || e == "aiff") return 2;
    if (e == "ogg") return 3;
    return 0;
}

std::optional<std::string> pleatra_web_address(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return text;
    // Any other scheme ("file:", "javascript:", "mailto:") is not a web page.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const std::string scheme = text.substr(0, colon);
        const bool port = scheme.find('.') != std::string::npos || scheme.find('/') != std::string::npos;
        if (!port) return std::nullopt;
    }
    if (text.front() == '-' || text.front() == '/') return std::nullopt;
    return "http://" + text;
}

// ---- drops ------------------------------------------------------------------------------------

pleatra_drop pleatra_resolve_drop(platform::gui::CDragContainer* drag, ::quendel::settings::global_settings* settings,
                                  ::quendel::filez::audio_pools* pools) {
    pleatra_drop result;
    if (!drag) return result;
    for (int32_t i = 0; i < drag->getCount(); ++i) {
        if (drag->itemType(i) != platform::gui::CDragContainer::kFile) continue;
        files::filepath file;
        try {
            file = files::filepath(drag->itemText(i));
        } catch (const err::exception&) {
            // A file that does not exist (or a text that names none) loads nothing; the drop
            // still counts when the item at least read as a path.
            const std::string text = drag->itemText(i);
            if (text.empty() || text.front() != '/') continue;
            result.accepted = true;
            return result;
        }
        result.accepted = true;
        if (!file.is_valid() || file.is_folder() || !file.exists() || !pools) return result;
        const ::quendel::filez::sample_url url(file, pools->get_file_access());
        if (url.empty()) {
            pleatra_alert("Cannot load file(s)!");
            return result;
        }
        result.url = url.to_string();
        // A pipe, socket or device is tried (and refused with its reason) but never listed.
        if (settings) settings->add_recent_audio_file(file);
        return result;
    }
    return result;
}

// ---- the panel --------------------------------------------------------------------------------

pleatra_panel::pleatra_panel(const fx_view_args& args, pleatra_dsp_fx_module_base& module)
    : module_fx_edit_view(args.base(open_height_pixels)), reverb(&module),
      settings(static_cast<::quendel::settings::global_settings*>(args.file_services[0])),
      pools(static_cast<::quendel::filez::audio_pools*>(args.file_services[2])), looks(filter_looks_of(args)),
      text_colour(pleatra_colour_or(args.more_colour_1, args.colour_2)), panel_bitmap(args.background) {}

pleatra_panel::~pleatra_panel() = default;

VST::Controls::CVSTControl* pleatra_panel::control_of(int32_t tag) const {
    for (VST::Controls::CVSTControl* c : controls)
        if (c->getTag() == tag) return c;
    return nullptr;
}

void pleatra_panel::add_rows(const std::vector<base_row>& rows) {
    pairs.build(*this, looks, rows, [this](auto* c) { return add_control(c); });
}

std::vector<pleatra_panel::base_row> pleatra_panel::shape_rows() {
    using M = pleatra_dsp_fx_module_base;
    using VST::Controls::format_hertz;
    using VST::Controls::format_percent_one_decimal;
    return {
        fx_display_row<M>(
            tag_size, CRect(66, 55, 120, 66), 1, 100, 0, 1000, 1.0f, format_percent_one_decimal,
            [](M& m, float x) { m.edit_shape_normalized(M::shape_value::size, x); },
            [](const M& m) { return pleatra_positions::percent(m.get_size()); }),
        fx_display_row<M>(
            tag_tail, CRect(126, 55, 180, 66), 2, 100, 0, 1000, 0.5f, format_percent_one_decimal,
            [](M& m, float x) { m.edit_shape_normalized(M::shape_value::tail, x); },
            [](const M& m) { return pleatra_positions::percent(m.get_tail()); }),
        fx_display_row<M>(
            tag_tail_curve, CRect(186, 55, 240, 66), 3, 200, -100, 2000, 0.5f, format_percent_one_decimal,
            [](M& m, float x) { m.edit_shape_normalized(M::shape_value::tail_curve, x); },
            [](const M& m) { return pleatra_positions::curve(m.get_tail_curve()); }),
        fx_display_row<M>(
            tag_hi_cut, CRect(246, 55, 300, 66), 4, 19800, 200, 19800, 1.0f, format_hertz,
            [](M& m, float x) { m.set_hi_cut_normalized(x); },
            [](const M& m) { return pleatra_positions::hi_cut(m.get_hi_cut()); }),
    };
}

std::vector<pleatra_panel::base_row> pleatra_panel::eq_rows() {
    using M = pleatra_dsp_fx_module_base;
    using VST::Controls::format_decibel;
    using VST::Controls::format_hertz;
    using VST::Controls::format_one_decimal;
    struct column {
        int32_t frequency_tag, gain_tag, bandwidth_tag;
        CCoord left;
        int32_t parameter;  // the band's frequency parameter
        uint32_t band;
        float default_hz;
    };
    static constexpr column columns[] = {
        {57, 58, 0, 18, 13, 2, 60},
        {51, 52, 53, 90, 7, 0, 500},
        {54, 55, 56, 162, 10, 1, 4500},
        {59, 60, 0, 234, 15, 3, 12000},
    };
    std::vector<base_row> rows;
    for (const column& c : columns) {
        const CCoord l = c.left;
        const int32_t p = c.parameter;
        base_row f = fx_display_row<M>(c.frequency_tag, CRect(l, 221, l + 54, 232), p, 19980, 20, 19980,
                                       float((c.default_hz - 20.0f) / 19980.0f), format_hertz, nullptr, nullptr);
        base_row g = fx_display_row<M>(c.gain_tag, CRect(l, 235, l + 54, 246), p + 1, 48, -24, 480, 0.5f,
                                       format_decibel, nullptr, nullptr);
        // Each row's setter is the module's parameter of the row; the getter reads its band.
        switch (c.band) {
        case 0:
            f.set = [](M& m, float x) { m.set_parameter(7, x); };
            f.get = [](const M& m) { return double(pleatra_band_position(m, 0, 0)); };
            g.set = [](M& m, float x) { m.set_parameter(8, x); };
            g.get = [](const M& m) { return double(pleatra_band_position(m, 0, 1)); };
            break;
        case 1:
            f.set = [](M& m, float x) { m.set_parameter(10, x); };
            f.get = [](const M& m) { return double(pleatra_band_position(m, 1, 0)); };
            g.set = [](M& m, float x) { m.set_parameter(11, x); };
            g.get = [](const M& m) { return double(pleatra_band_position(m, 1, 1)); };
            break;
        case 2:
            f.set = [](M& m, float x) { m.set_parameter(13, x); };
            f.get = [](const M& m) { return double(pleatra_band_position(m, 2, 0)); };
            g.set = [](M& m, float x) { m.set_parameter(14, x); };
            g.get = [](const M& m) { return double(pleatra_band_position(m, 2, 1)); };
            break;
        default:
            f.set = [](M& m, float x) { m.set_parameter(15, x); };
            f.get = [](const M& m) { return double(pleatra_band_position(m, 3, 0)); };
            g.set = [](M& m, float x) { m.set_parameter(16, x); };
            g.get = [](const M& m) { return double(pleatra_band_position(m, 3, 1)); };
            break;
        }
        rows.push_back(f);
        rows.push_back(g);
        if (c.bandwidth_tag == 0) continue;
        // The display shows the bandwidth the module keeps (0..5), so a stored 1.0 reads "1.0".
        base_row w = fx_display_row<M>(c.bandwidth_tag, CRect(l, 249, l + 54, 260), p + 2, 5, 0, 50, 1.0f / 6.0f,
                                       format_one_decimal, nullptr, nullptr);
        w.coarse_steps = 1;
        if (c.band == 0) {
            w.set = [](M& m, float x) { m.set_parameter(9, x); };
            w.get = [](const M& m) { return double(pleatra_band_position(m, 0, 2)); };
        } else {
            w.set = [](M& m, float x) { m.set_parameter(12, x); };
            w.get = [](const M& m) { return double(pleatra_band_position(m, 1, 2)); };
        }
        rows.push_back(w);
    }
    return rows;
}

pleatra_panel::base_row pleatra_panel::output_row() {
    using M = pleatra_dsp_fx_module_base;
    return fx_display_row<M>(
        tag_output, CRect(246, 311, 300, 323), 17, 48, -24, 480, 0.5f, VST::Controls::format_decibel,
        [](M& m, float x) { m.set_parameter(17, x); },
        [](const M& m) { return pleatra_positions::gain_24(m.get_output_db()); });
}

VST::Controls::vst_option_menu* pleatra_panel::add_impulse_menu(const CRect& rect, ir_model_menu* menu) {
    impulse_menu = menu;
    impulse_control = add_control(make_fx_menu_control(*this, rect, tag_impulse_menu, menu, "import",
                                                       CPoint(114, 795), CPoint(114, 809)));
    return impulse_control;
}

VST::Controls::vst_option_menu* pleatra_panel::add_channel_menu(const CRect& rect, platform::option_menu::menu* menu) {
    channel_control =
        add_control(make_fx_menu_control(*this, rect, tag_channels, menu, "stereo", CPoint(272, 945), CPoint(272, 959)));
    return channel_control;
}

VST::Controls::CVSTOnOffButton* pleatra_panel::add_switch(const CRect& rect, int32_t tag, CPoint look,
                                                          int32_t frame_height, uint32_t style) {
    return add_control(
        new VST::Controls::CVSTOnOffButton(rect, this, tag, get_header_bitmap(), nullptr, style, look, frame_height, true));
}

VST::Controls::CVSTKickButton* pleatra_panel::add_kick(const CRect& rect, int32_t tag, CPoint look) {
    return add_control(new VST::Controls::CVSTKickButton(rect, this, tag, 14, get_header_bitmap(), nullptr, look, 0, true));
}

void pleatra_panel::add_wave_display(pleatra_impulse_display* display) { wave = add_control(display); }

void pleatra_panel::add_display_pad_eq_and_output(pleatra_impulse_display* display, CBitmap* background) {
    add_wave_display(display);
    add_pad(background);
    add_eq_switches();
    add_rows(eq_rows());
    add_rows({output_row()});
    add_output_fader();
}

void pleatra_panel::add_pad(CBitmap* background) {
    pad = add_control(new VST::Controls::trapez_2d_control(
        CRect(5, 85, 301, 223), this, tag_pad, background, nullptr, get_header_bitmap(), nullptr, 1, 106, 54, 221, false,
        true, 64, 128, pleatra_pad_ground, pleatra_pad_handle_look, 22, 31, -40, 39, 0, 0));
    // The vertical slave first in the list, as the pad's other views keep it.
    auto* x = new VST::Controls::CVSTSlaveControl(CRect(), this, tag_pad_x, pad);
    auto* y = new VST::Controls::CVSTSlaveControl(CRect(), this, tag_pad_y, pad);
    pad_y = add_control(y);
    pad_x = add_control(x);
    pad_x->setDefaultValue(0.5f);
    pad_y->setDefaultValue(0.37f);
    positioning_switch = add_switch(CRect(18, 225, 288, 251), tag_positioning, pleatra_positioning_look, 26,
                                    pleatra_small_switch_style);
}

void pleatra_panel::add_eq_switches() {
    eq_switch = add_switch(CRect(12, 192, 21, 201), tag_eq, pleatra_band_look, 9, pleatra_small_switch_style);
    band_switches[0] = add_switch(CRect(92, 209, 101, 218), tag_band_1, pleatra_band_look, 9, pleatra_small_switch_style);
    band_switches[1] = add_switch(CRect(164, 209, 173, 218), tag_band_2, pleatra_band_look, 9, pleatra_small_switch_style);
    band_switches[2] = add_switch(CRect(20, 209, 29, 218), tag_low_shelf, pleatra_shelf_look, 9, pleatra_small_switch_style);
    band_switches[3] = add_switch(CRect(236, 209, 245, 218), tag_hi_shelf, pleatra_shelf_look, 9, pleatra_small_switch_style);
}

void pleatra_panel::add_file_lines(const CRect& length, const CRect& format) {
    using VST::Controls::text_edit;
    length_line = add_control(new text_edit(length, this, tag_length, panel_bitmap, CPoint(length.left, length.top), 1.0,
                                            0.0, nullptr, CPoint(), nullptr, CPoint(), text_colour, text_colour,
                                            pleatra_black, pleatra_black, text_colour, 0, false, " ", 64, get_font_name(),
                                            9, CPoint(4, 0), 0, 0, 0, nullptr, CPoint(), 0, nullptr, ""));
    format_line = add_control(new text_edit(format, this, tag_format, panel_bitmap, CPoint(format.left, format.top), 1.0,
                                            0.0, nullptr, CPoint(), nullptr, CPoint(), colour_a, colour_a, pleatra_black,
                                            pleatra_black, colour_a, 0, false, " ", 96, get_font_name(), 9, CPoint(-4, 0),
                                            2, 0, 0, nullptr, CPoint(), 0, nullptr, ""));
}

void pleatra_panel::add_info_lines() {
    using VST::Controls::text_edit;
    for (std::size_t i = 0; i < info_lines.size(); ++i) {
        const CPoint ground = pleatra_info_grounds[i];
        info_lines[i] = add_control(new text_edit(
            pleatra_info_rects[i], this, tag_info_first + int32_t(i), panel_bitmap, ground, 1.0, 0.0, nullptr, CPoint(),
            nullptr, CPoint(), colour_a, text_colour, pleatra_black, pleatra_black, colour_a, 0, true, " ",
            pleatra_info_limit, get_font_name(), 9, CPoint(2, 0), 0, 0, 0, nullptr, CPoint(), 0, nullptr,
            dsp::sampler::pleatra_dsp_fx_module_base::info_placeholder));
    }
    link_button = add_kick(CRect(227, 284, 289, 298), tag_link, pleatra_link_look);
}

VST::Controls::vu_meter_edit* pleatra_panel::add_output_fader() {
    output_fader = add_control(new VST::Controls::vu_meter_edit(CRect(65, 310, 241, 324), tag_output_fader,
                                                                get_header_bitmap(), pleatra_output_fader_look, 14, 1.0f,
                                                                0.0f, 1, VST::Controls::meter_style::horizontal, this));
    output_fader->value_scale = 1000;
    output_fader->setDefaultValue(0.5f);
    return output_fader;
}

void pleatra_panel::set_frequency_steps(std::initializer_list<int32_t> tags, double step_offset) {
    for (int32_t tag : tags) {
        if (VST::Controls::CVSTControl* c = pairs.control(tag)) {
            c->step_callback = &step_value_by_magnitude;
            c->value_offset = step_offset;
        }
    }
}

void pleatra_panel::update_wave_display() {
    if (wave) wave->show_impulse();
}

void pleatra_panel::update_shared_controls() {
    bypass_button->setValue(reverb->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*reverb);
    using M = pleatra_dsp_fx_module_base;
    page_button->setValue(position_page() ? 1.0f : 0.0f);
    info_button->setValue(info_page() ? 1.0f : 0.0f);
    pad_x->setValue(fx_control_input(float((double(reverb->get_position()) + 100.0) * 0.005)));
    pad_y->setValue(fx_control_input(float(double(reverb->get_distance()) * 0.01)));
    positioning_switch->setValue(positioning() ? 1.0f : 0.0f);
    eq_switch->setValue(reverb->has_option(M::bit_eq) ? 1.0f : 0.0f);
    for (uint32_t i = 0; i < band_switches.size(); ++i)
        band_switches[i]->setValue(reverb->get_band(i).is_on() ? 1.0f : 0.0f);
    output_fader->setValue(fx_control_input(float(pleatra_positions::gain_24(reverb->get_output_db()))));
    for (uint32_t i = 0; i < info_lines.size(); ++i) {
        // A field being typed into keeps what the person types.
        if (info_lines[i]->editing) continue;
        const std::string text = reverb->copy_string(i);
        if (text != info_lines[i]->get_text()) info_lines[i]->set_text(text);
    }
    page_button->bitmap_offsets[0] = positioning() ? page_look_positioning : page_look;
    page_button->setDirty(true);

    // The lines say what the module holds: nothing once its impulse is gone.
    const dsp::sampler::pleatra_source impulse = reverb->copy_impulse();
    if (!impulse) {
        length_line->set_text("");
        format_line->set_text("");
        return;
    }
    length_line->set_text(pleatra_length_text(double(impulse->get_length()), double(impulse->get_sample_rate()),
                                              double(reverb->get_size()), double(reverb->get_tail())));
    format_line->set_text(pleatra_format_text(impulse->get_channels(), impulse->get_bits_per_sample(),
                                              impulse->get_sample_rate(),
                                              pleatra_file_type(reverb->copy_impulse_url())));
}

bool pleatra_panel::shared_control_changed(platform::gui::CControl* control) {
    using M = pleatra_dsp_fx_module_base;
    const int32_t tag = control->getTag();
    const float v = fx_control_input(control->getValue());
    const bool on = control->getValue() == 1.0f;
    switch (tag) {
    case tag_page:
        reverb->set_option(M::bit_view_page_2, false);
        reverb->set_view_flag(control->getValue());
        update_controls();
        update_visibility();
        return true;
    case tag_info:
        if (!reverb->copy_impulse_url().empty()) {
            reverb->set_option(M::bit_view_page, false);
            reverb->set_option(M::bit_view_page_2, on);
        } else {
            reverb->set_option(M::bit_view_page_2, false);
        }
        update_controls();
        update_visibility();
        return true;
    case tag_positioning:
        reverb->set_option(M::bit_room, on);
        update_controls();
        update_visibility();
        return true;
    case tag_pad_x:
        reverb->set_position_normalized(v);
        pad->setDirty(true);
        return true;
    case tag_pad_y:
        reverb->set_distance_normalized(v);
        pad->setDirty(true);
        return true;
    case tag_eq: reverb->set_option(M::bit_eq, on); return true;
    case tag_band_1: reverb->set_band_on(0, on); return true;
    case tag_band_2: reverb->set_band_on(1, on); return true;
    case tag_low_shelf: reverb->set_band_on(2, on); return true;
    case tag_hi_shelf: reverb->set_band_on(3, on); return true;
    case tag_output_fader:
        reverb->set_parameter(17, v);
        update_controls();
        send_parameter_change(17, fx_control_input(float(pleatra_positions::gain_24(reverb->get_output_db()))));
        return true;
    case tag_link:
        if (control->getValue() == 1.0f) {
            const std::string text = reverb->copy_string(4);
            if (const std::optional<std::string> address = pleatra_web_address(text)) {
                platform::open_url(*address);
            } else if (!text.empty()) {
                log_unexpected("pleatra info link", ("not a web address: " + text).c_str());
            }
        }
        return true;
    default: break;
    }
    if (tag >= tag_info_first && tag <= tag_info_last) {
        auto* line = info_lines[std::size_t(tag - tag_info_first)];
        reverb->set_string(uint32_t(tag - tag_info_first), line->get_text());
        return true;
    }
    return pairs.handle(
        *reverb, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

void pleatra_panel::hide_all() {
    for (VST::Controls::CVSTControl* c : controls) {
        const int32_t tag = c->getTag();
        if (c == bypass_button || c == fold_button || tag == tag_preset || c == channel_control) continue;
        if (std::find(title_controls.begin(), title_controls.end(), c) != title_controls.end()) continue;
        if (c == wave || tag != 0) c->setVisible(false);
    }
}

void pleatra_panel::show(std::initializer_list<int32_t> tags, bool on) {
    for (int32_t tag : tags)
        if (VST::Controls::CVSTControl* c = control_of(tag)) c->setVisible(on);
}

void pleatra_panel::show_info_lines(bool on) {
    for (VST::Controls::text_edit* line : info_lines) line->setVisible(on);
    link_button->setVisible(on);
}

void pleatra_panel::show_eq(bool on) {
    eq_switch->setVisible(on);
    for (VST::Controls::CVSTOnOffButton* b : band_switches) b->setVisible(on);
    show({51, 52, 53, 54, 55, 56, 57, 58, 59, 60}, on);
}

void pleatra_panel::draw(CDrawContext* context) {
    if (context && panel_bitmap) {
        const CPoint origin = bitmap_offsets[0];
        if (!is_open()) {
            panel_bitmap->drawTransparent(context, size_, CPoint(origin.x, origin.y + open_height_pixels));
        } else {
            const CCoord shift = position_page() ? position_page_rows : 0;
            panel_bitmap->drawTransparent(context, size_, CPoint(origin.x, origin.y + shift));
            if (info_page() && !position_page()) {
                const CRect area(size_.left + 5, size_.top + 41, size_.left + 301, size_.top + 324);
                panel_bitmap->drawTransparent(context, area, info_page_look);
            }
        }
    }
    if (context) {
        draw_controls(context);
        CBitmap* header = get_header_bitmap();
        if (is_selected() && header) {
            for (CCoord top = size_.top; top < size_.bottom; top += overlay_band) {
                const CRect band(size_.left, top, size_.right, std::min(top + overlay_band, size_.bottom));
                header->drawAlphaBlend(context, band, selection_overlay, 255);
            }
        }
    }
    setDirty(false);
}

bool pleatra_panel::isDirty() const {
    if (!reverb->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<pleatra_panel*>(this);
    reverb->clear_changed();
    // The impulse may have changed with the module (read anew, or gone).
    self->update_wave_display();
    self->update_controls();
    self->update_visibility();
    return true;
}

void pleatra_panel::load_dropped(const std::string& url) {
    try {
        reverb->select_impulse(url);
    } catch (const err::exception& e) {
        pleatra_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("pleatra drop", e.what());
    }
    after_impulse_loaded();
}

bool pleatra_panel::onDrop(CDrawContext*, platform::gui::CDragContainer* drag, const CPoint&) {
    try {
        const pleatra_drop drop = pleatra_resolve_drop(drag, settings, pools);
        if (!drop.accepted) return false;
        if (!drop.url.empty()) load_dropped(drop.url);
        setDirty(true);
        return true;
    } catch (const std::exception& e) {
        log_unexpected("pleatra drop", e.what());
    } catch (...) {
        log_unexpected("pleatra drop", "an unknown error");
    }
    return false;
}

int32_t pleatra_panel::message(int32_t id, void*) {
    if (id == message_impulse_loaded || id == message_preset_loaded) {
        after_impulse_loaded();
        setDirty(true);
    }
    return 0;
}

void pleatra_panel::valueChanged(CDrawContext* context, platform::gui::CControl* control) {
    if (!control || control == wave) return;
    try {
        module_fx_edit_view::valueChanged(context, control);
        if (control->getTag() == tag_preset) after_impulse_loaded();
    } catch (const err::exception& e) {
        pleatra_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("pleatra panel", e.what());
    }
}

} // namespace VST::quendel
