#include "editor/mixer/channel_edit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"
#include "controls/vu_meter.h"
#include "editor/effects/insert_effect_chooser.h"
#include "editor/menus/bus_send_options.h"
#include "editor/menus/insert_fx_presets_menu.h"
#include "editor/menus/output_options.h"
#include "editor/mixer/channel_edit_send_button.h"
#include "editor/mixer/mixer_volume.h"
#include "engine/mixer/mixer.h"
#include "engine/sampler_engine.h"
#include "gui/draw_context.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using dsp::mixer::channel;
using strip_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;

// A send as the strip reads it, without the mixer lock: the non-const lookup marks the send
// for the audio thread's block, which only an edit under that lock may do.
const dsp::sampler::smoothed_volume& strip_send(const channel& c, int32_t k) { return c.get_send(k); }
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;

constexpr CColor strip_black{0, 0, 0, 255};
constexpr CColor strip_well{21, 26, 32, 255};
constexpr CColor strip_well_lit{38, 54, 70, 255};
constexpr int32_t strip_meter_style = 0;  // vertical, from the bottom
constexpr int32_t strip_send_meter_style = VST::Controls::meter_style::horizontal;
constexpr int32_t strip_display_style = 0x100000;
constexpr CCoord strip_label_narrow = 52;
constexpr int32_t strip_view_menu_flag = 0;
// The background columns of layer and custom channels, buses and outputs; selected strips
// draw from the rows below.
constexpr CCoord strip_column_plain = 0;
constexpr CCoord strip_column_bus = 382;
constexpr CCoord strip_column_output = 764;
constexpr CCoord strip_selected_row = 408;

automation_item strip_address(int32_t channel_id, int32_t index) {
    automation_item a;
    a.target_type = automation_item::target_mixer_parameter;
    a.address = channel_id;
    a.parameter = index;
    a.minimum = 0.0f;
    a.maximum = 1.0f;
    // The levels take the curve the automation menus name "faster 4x".
    a.curve = (index == 0 || index >= 4) ? 3.0f : 0.0f;
    return a;
}

automation_item strip_effect_address(int32_t channel_id) {
    automation_item a;
    a.target_type = automation_item::target_mixer_effect;
    a.address = channel_id;
    a.minimum = 0.0f;
    a.maximum = 1.0f;
    return a;
}

float strip_peak_db(float peak) {
    if (!(peak > 0.0f) || !std::isfinite(peak)) return -120.0f;
    return std::max(6.0f * std::log2(peak), -120.0f);
}

} // namespace

std::vector<meter_column> meter_columns(int32_t channels) {
    static const std::vector<std::vector<meter_column>> table = {
        {{13, 30}},
        {{13, 21}, {22, 30}},
        {{13, 18}, {19, 24}, {25, 30}},
        {{14, 17}, {18, 21}, {22, 25}, {26, 29}},
        {{12, 15}, {16, 19}, {20, 23}, {24, 27}, {28, 31}},
        {{13, 15}, {16, 18}, {19, 21}, {22, 24}, {25, 27}, {28, 30}},
        {{11, 13}, {14, 16}, {17, 19}, {20, 22}, {23, 25}, {26, 28}, {29, 31}},
        {{14, 15}, {16, 17}, {18, 19}, {20, 21}, {22, 23}, {24, 25}, {26, 27}, {28, 29}},
        {{13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}},
    };
    if (channels < 1) return {};
    return table[std::size_t(std::min(channels, 9) - 1)];
}

template <class Control>
Control* channel_edit::own(Control* child) {
    children_.push_back(child);
    return child;
}

channel_edit::channel_edit(channel* c, const CRect& rect, const channel_strip_parameters& p, channel_edit_view* view,
                           dsp::mixer::mixer* mixer)
    : channel_strip(rect), channel_(c), mixer_(mixer), parameters_(p) {
    listener_.channel = c;
    listener_.strip = this;
    listener_.engine = p.engine;
    listener_.view = view;
    listener_.mixer = mixer;
    listener_.editor = p.listener;
    auto* l = &listener_;
    const int32_t id = c->get_id();
    const int32_t kind = c->get_kind();
    const bool output = kind == channel::kind_output;
    automation_access* access = p.effect_views.automation;
    const VST::Controls::menu_ref automation_menu(p.effect_views.automation_menu);
    const CColor assigned = p.effect_views.colour_values[3];
    const CColor bypassed = p.effect_views.colour_values[4];
    const CColor learn = p.effect_views.colour_values[5];
    const std::string& font = p.font_name;
    const CRect none(0, 0, 1, 1);
    const std::string no_text;

    try {
        panel_button_ = own(new VST::Controls::CVSTOnOffButton(none, l, tag_panel, p.buttons, nullptr, 0,
                                                              empty_panel_look, 14, false));
        for (int32_t k = 0; k < sends; ++k) {
            memory::intrusive_ptr<bus_send_options> menu;
            if (mixer) menu = new bus_send_options(*mixer, l, p.menu_owner, c, k);
            const bool off = (strip_send(*c, k).flags & dsp::sampler::smoothed_volume::off) != 0;
            send_buttons_[std::size_t(k)] = own(new bus_send_ouput_options_button(
                mixer, id, k, off, p.send_off_colour, none, l, tag_send_buttons[std::size_t(k)], nullptr, nullptr,
                CPoint(), 0, strip_well, strip_well_lit, font, p.label_colour, CPoint(0, 0), p.font_size, 1,
                menu.get(), "off", false, 1, CPoint(), CPoint(), p.label_colour, CPoint(), CPoint(), CRect()));
            send_levels_[std::size_t(k)] = own(new automation_param_display(
                none, l, tag_send_levels[std::size_t(k)], access, automation_menu, CPoint(), strip_address(id, 4 + k),
                nullptr, nullptr, strip_volume::range_db, strip_volume::floor_db, strip_volume::steps, 0.0, 1.0,
                nullptr, strip_display_style, 2, 3, font, p.label_colour, assigned, bypassed, learn, strip_well,
                strip_well_lit, CPoint(), p.font_size, 1, VST::Controls::format_decibel, true, CPoint(), CPoint(),
                CPoint(), p.label_colour, nullptr, CPoint(), nullptr, CPoint(), no_text, 16, strip_black, 0, 0, 0,
                nullptr, true, false));
            send_meters_[std::size_t(k)] =
                own(new VST::Controls::vu_meter(none, tag_first_send_meter + k, p.meters, send_meter_look,
                                                meter_lit_offset, 1.0f, 0.0f, 3, strip_send_meter_style, nullptr));
        }
        memory::intrusive_ptr<output_options> outputs;
        if (p.engine) outputs = new output_options(*p.engine, p.menu_owner, c);
        output_ = own(new VST::Controls::vst_option_menu(
            none, l, tag_output, nullptr, nullptr, CPoint(), 0, strip_well, strip_well_lit, font, p.label_colour,
            CPoint(), p.font_size, 1, outputs.get(), "off", false, 1, CPoint(), CPoint(), p.label_colour, CPoint(),
            CPoint(), CRect()));
        solo_ = own(new automation_on_off_button(none, l, tag_solo, access, automation_menu, CPoint(),
                                                 strip_address(id, 2), p.buttons, nullptr, 0, solo_look, 14, false,
                                                 true, false));
        mute_ = own(new automation_on_off_button(none, l, tag_mute, access, automation_menu, CPoint(),
                                                 strip_address(id, 1), p.buttons, nullptr, 0, mute_look, 14, false,
                                                 true, false));
        for (int32_t i = 0; i < channel::meter_count; ++i)
            meters_[std::size_t(i)] = own(new VST::Controls::vu_meter(
                none, tag_first_meter + i, p.meters, output ? tall_meter_look : meter_look, meter_lit_offset, 1.0f,
                0.0f, std::max(p.meter_segment, 1), strip_meter_style, nullptr));
        peak_ = own(new mixer_peak_info(none, l, tag_peak, nullptr, CPoint(), nullptr, CPoint(), CPoint(), font,
                                        p.label_colour, p.name_colours[5], p.font_size));
        fader_ = own(new mixer_volume_slider(mixer, none, l, tag_fader, access, automation_menu, CPoint(),
                                             strip_address(id, 0), 0, 1, 1.0f, 0.0f, p.ground, nullptr, p.ground,
                                             nullptr, CPoint(), CPoint(), false, false, 0, 128, CPoint(), true,
                                             false));
        fader_->handle_width = 22;
        fader_->handle_height = output ? 12 : 14;
        volume_ = own(new mixer_volume_display(
            mixer, none, l, tag_volume_display, access, automation_menu, CPoint(), strip_address(id, 0), nullptr,
            nullptr, strip_volume::range_db, strip_volume::floor_db, strip_volume::steps, 0.0, 1.0, nullptr,
            strip_display_style, 2, 3, font, p.label_colour, assigned, bypassed, learn, strip_well, strip_well_lit,
            CPoint(), p.font_size, 1, VST::Controls::format_decibel, true, CPoint(), CPoint(), CPoint(),
            p.label_colour, nullptr, CPoint(), nullptr, CPoint(), no_text, 16, strip_black, 0, 0, 0, nullptr, true,
            false));
        pan_ = own(new automation_param_display(
            none, l, tag_pan, access, automation_menu, CPoint(), strip_address(id, 3), nullptr, nullptr, 200.0, -100.0,
            200.0, 0.0, 1.0, nullptr, strip_display_style, 2, 3, font, p.label_colour, assigned, bypassed, learn,
            strip_well, strip_well_lit, CPoint(), p.font_size, 1, VST::Controls::format_pan, true, CPoint(), CPoint(),
            CPoint(), p.label_colour, nullptr, CPoint(), nullptr, CPoint(), no_text, 16, strip_black, 0, 0, 0,
            nullptr, true, false));
        const CColor name_colour = kind == channel::kind_output ? p.name_colours[4]
                                   : kind == channel::kind_bus  ? p.name_colours[3]
                                   : kind == channel::kind_custom ? p.name_colours[2]
                                                                  : p.name_colours[1];
        name_ = own(new VST::Controls::text_edit(none, l, tag_name, nullptr, CPoint(), 1.0, 0.0, nullptr, CPoint(),
                                                 nullptr, CPoint(), name_colour, name_colour, strip_well,
                                                 strip_well_lit, strip_black, 0, true, c->get_name(), 64, font,
                                                 p.font_size, CPoint(), 1, 0, 0, nullptr, CPoint(), 0, nullptr,
                                                 placeholder));
        fx_view_context views = p.effect_views;
        views.listener = l;
        fx_scroll_bar_setup bar = p.effect_scroll_bar;
        bar.listener = &effects_listener_;
        // The bar stands along the column's right edge, in the column's own coordinates.
        const CCoord bar_width = std::max<CCoord>(bar.rect.width(), 1);
        bar.rect = CRect(315 - bar_width, 0, 315, 390);
        effects_ = own(new dsp_fx_module_edit_view(CRect(0, 0, 315, 390), p.effect_ground, p.effect_ground_origin, 0,
                                                  views, bar));
        effects_listener_.owner = effects_;
        memory::intrusive_ptr<dsp_fx_insert_modules_mixer_channel> chooser;
        memory::intrusive_ptr<channel_insert_fx_presets> presets;
        if (p.engine) {
            chooser = new dsp_fx_insert_modules_mixer_channel(p.menu_owner, *p.engine, c,
                                                              p.engine->get_services().host.plugin_libraries,
                                                              p.engine->get_services().host.effect_windows, l);
            presets = new channel_insert_fx_presets(*p.engine, l, "com.files.main/presets/insert fx bank",
                                                    p.menu_owner, "", "qwp", id);
        }
        chooser_ = own(new VST::Controls::dynamic_option_menu_ex(
            none, l, tag_chooser, chooser.get(), nullptr, nullptr, CPoint(), 0, strip_well, strip_well_lit, font,
            p.label_colour, CPoint(), p.font_size, 1, CPoint(), CPoint(), p.label_colour, CPoint(), CPoint()));
        remove_ = own(new VST::Controls::CVSTKickButton(none, l, tag_remove, 12, p.buttons, nullptr, CPoint(116, 104),
                                                       0, false));
        presets_ = own(new VST::Controls::dynamic_option_menu_ex(
            none, l, tag_presets, presets.get(), nullptr, nullptr, CPoint(), 0, strip_well, strip_well_lit, font,
            p.label_colour, CPoint(), p.font_size, 1, CPoint(), CPoint(), p.label_colour, CPoint(), CPoint()));
        bypass_ = own(new VST::Controls::CVSTOnOffButton(none, l, tag_bypass, p.buttons, nullptr, 0, CPoint(116, 85),
                                                        9, false));
    } catch (...) {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->forget();
        children_.clear();
        throw;
    }

    // The values as the channel has them.
    fader_->setDefaultValue(strip_volume::fader_of_db(0.0f));
    volume_->setDefaultValue(strip_volume::normalized_of_db(0.0f));
    pan_->setDefaultValue(0.5f);
    for (automation_param_display* s : send_levels_) s->setDefaultValue(strip_volume::normalized_of_db(0.0f));
    refresh_levels();
    pan_->setValue(std::clamp((c->get_pan() + 100.0f) * 0.005f, 0.0f, 1.0f));
    const int32_t flags = c->get_flags();
    panel_button_->setValue((flags & flag_panel_open) != 0 ? 1.0f : 0.0f);
    bypass_->setValue((flags & channel::flag_inserts_bypassed) != 0 ? 1.0f : 0.0f);
    refresh_solo_button();
    mute_->setValue(c->is_muted() ? 1.0f : 0.0f);
    for (VST::Controls::vu_meter* m : meters_) m->setValue(0.0f);
    for (VST::Controls::vu_meter* m : send_meters_) m->setValue(0.0f);
    peak_->setValue(-120.0f);
    for (int32_t k = 0; k < sends; ++k) send_levels_[std::size_t(k)]->setEnabled(strip_send(*c, k).target_id != 0);
    recolour_sends();
    bind_effects();
    layout(rect);
}

channel_edit::~channel_edit() {
    // The children go in reverse order of their making, the effect column's with it.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        (*it)->setParentView(nullptr);
        (*it)->setParentFrame(nullptr);
        (*it)->forget();
    }
}

void channel_edit::bind_effects() {
    if (effects_) effects_->set_modules(&channel_->get_chain(), strip_effect_address(channel_->get_id()),
                                        strip_view_menu_flag);
}

// ---- state -------------------------------------------------------------------------------------

bool channel_edit::is_output() const { return channel_->get_kind() == channel::kind_output; }

bool channel_edit::has_sends() const {
    const int32_t kind = channel_->get_kind();
    return kind == channel::kind_layer || kind == channel::kind_custom;
}

bool channel_edit::has_pan() const {
    if (is_output()) return false;
    // Mono or stereo outputs only: a surround configuration has its own panning.
    return channel_->get_configuration().get_layout_id() <= 1;
}

bool channel_edit::effect_panel_open() const { return (channel_->get_flags() & flag_panel_open) != 0; }

bool channel_edit::is_selected() const { return (channel_->get_flags() & channel::flag_selected) != 0; }

void channel_edit::set_selected(bool on) {
    if (on == is_selected()) return;
    channel_->set_flag_bits(channel::flag_selected, on);
    setDirty(true);
}

int32_t channel_edit::get_channel_id() const { return channel_->get_id(); }

int32_t channel_edit::get_meter_count() const {
    return std::clamp(channel_->get_channel_count(), 0, channel::meter_count);
}

CPoint channel_edit::get_panel_look() const { return channel_->get_chain().is_empty() ? empty_panel_look : filled_panel_look; }

void channel_edit::refresh_levels() {
    const float db = channel_->get_volume_db();
    volume_->setValue(strip_volume::normalized_of_db(db));
    fader_->setValue(strip_volume::fader_of_db(db));
    for (int32_t k = 0; k < sends; ++k)
        send_levels_[std::size_t(k)]->setValue(strip_volume::normalized_of_db(strip_send(*channel_, k).level.get_db()));
    setDirty(true);
}

void channel_edit::set_mute_look(bool solo_active) {
    mute_->setValue(channel_->is_muted() ? 1.0f : 0.0f);
    const bool silenced = !is_output() && solo_active && !channel_->is_soloed();
    mute_->bitmap_offsets[0] = silenced ? silenced_look : mute_look;
    mute_->setDirty(true);
}

void channel_edit::refresh_solo_button() {
    solo_->setValue(channel_->is_soloed() ? 1.0f : 0.0f);
    solo_->setDirty(true);
}

void channel_edit::refresh_peak_readout() {
    peak_->setValue(strip_peak_db(channel_->get_peak()));
    peak_->setDirty(true);
}

void channel_edit::follow_peak_readout() {
    // Drawn again only when the held peak moved: a steady level costs the idle pass nothing.
    const float db = strip_peak_db(channel_->get_peak());
    if (db == peak_->getValue()) return;
    peak_->setValue(db);
    peak_->setDirty(true);
}

void channel_edit::recolour_sends() {
    for (int32_t k = 0; k < sends; ++k) {
        const bool off = (strip_send(*channel_, k).flags & dsp::sampler::smoothed_volume::off) != 0;
        automation_param_display* d = send_levels_[std::size_t(k)];
        const CColor colour = off ? parameters_.send_off_colour : parameters_.label_colour;
        if (!(d->font_color == colour)) {
            d->font_color = colour;
            d->setDirty(true);
        }
        send_buttons_[std::size_t(k)]->send_off = off;
        send_buttons_[std::size_t(k)]->setDirty(true);
    }
}

// ---- the children by place ------------------------------------------------------------------------

std::vector<VST::Controls::CVSTControl*> channel_edit::shown_children() const {
    std::vector<VST::Controls::CVSTControl*> shown{volume_, fader_, name_};
    if (has_pan()) shown.push_back(pan_);
    if (has_sends()) {
        shown.insert(shown.end(), send_levels_.begin(), send_levels_.end());
        shown.insert(shown.end(), send_buttons_.begin(), send_buttons_.end());
        shown.insert(shown.end(), send_meters_.begin(), send_meters_.end());
    }
    shown.push_back(panel_button_);
    shown.push_back(mute_);
    if (!is_output()) shown.push_back(solo_);
    for (int32_t i = 0; i < get_meter_count(); ++i) shown.push_back(meters_[std::size_t(i)]);
    if (!is_output()) shown.push_back(output_);
    // The peak readout takes its clicks after the meters, as it lies beside them.
    shown.push_back(peak_);
    if (effect_panel_open()) {
        shown.push_back(effects_);
        shown.push_back(chooser_);
        shown.push_back(remove_);
        shown.push_back(presets_);
        shown.push_back(bypass_);
    }
    return shown;
}

VST::Controls::CVSTControl* channel_edit::child_at(const CPoint& where) {
    for (VST::Controls::CVSTControl* c : shown_children())
        if (c->getViewSize().pointInside(where)) return c;
    return nullptr;
}

VST::Controls::CVSTControl* channel_edit::control(int32_t tag) const {
    for (VST::Controls::CVSTControl* c : shown_children())
        if (c != effects_ && c->getTag() == tag) return c;
    return nullptr;
}

// ---- layout ------------------------------------------------------------------------------------

void channel_edit::setViewSize(const CRect& rect, bool invalidate) {
    CVSTControl::setViewSize(rect, invalidate);
    layout(rect);
}

void channel_edit::layout(const CRect& r) {
    const CCoord L = r.left;
    const CCoord T = r.top;
    const CCoord k = is_output() ? 1 : 0;
    const auto at = [&](VST::Controls::CVSTControl* c, CCoord l, CCoord t, CCoord rr, CCoord b) {
        const CRect placed(L + l, T + t, L + rr, T + b);
        if (!(c->getViewSize() == placed)) {
            c->setViewSize(placed, false);
            c->setMouseableArea(placed);
        }
    };
    at(panel_button_, 4, 2, 60, 16);
    for (int32_t n = 0; n < sends; ++n) {
        const CCoord d = 27 * n;
        at(send_buttons_[std::size_t(n)], 5, 46 + d, 59, 57 + d);
        at(send_levels_[std::size_t(n)], 5, 58 + d, 59, 69 + d);
        at(send_meters_[std::size_t(n)], 5, 69 + d, 59, 72 + d);
    }
    at(output_, 5, 193, 59, 204);
    at(solo_, 4, 207, 31, 221);
    at(mute_, 33 - 14 * k, 207 - 162 * k, 60 - 14 * k, 221 - 162 * k);
    at(peak_, 5, 224 - 162 * k, 59, 235 - 162 * k);
    const std::vector<meter_column> columns = meter_columns(channel::meter_count);
    const std::vector<meter_column> shown = meter_columns(get_meter_count());
    for (int32_t i = 0; i < channel::meter_count; ++i) {
        // Meters past the channel count keep a place of their own and are never drawn or hit.
        const meter_column m = i < int32_t(shown.size()) ? shown[std::size_t(i)] : columns[std::size_t(i)];
        at(meters_[std::size_t(i)], m.left, k ? 77 : 239, m.right, k ? 361 : 334);
    }
    at(fader_, 38, k ? 75 : 237, 60, k ? 363 : 339);
    fader_->min_position = int32_t(T + (k ? 75 : 237));
    fader_->max_position = int32_t(T + (k ? 351 : 325));
    at(volume_, 5, 350 + 27 * k, 59, 361 + 27 * k);
    at(pan_, 5, 377, 59, 388);
    const CCoord h = r.height();
    at(name_, 4, h - 16, 60, h - 5);
    at(effects_, 65, 18, 380, 408);
    at(bypass_, 74, 5, 83, 14);
    at(chooser_, 88, 3, 166, 15);
    at(presets_, 166, 3, 250, 15);
    at(remove_, 335, 3, 379, 15);
}

// ---- drawing -----------------------------------------------------------------------------------

void channel_edit::draw(CDrawContext* context) {
    if (channel_->take_changed()) {
        refresh_levels();
        refresh_solo_button();
        pan_->setValue(std::clamp((channel_->get_pan() + 100.0f) * 0.005f, 0.0f, 1.0f));
        if (listener_.view) listener_.view->refresh_mute_looks();
    }
    if (!context) {
        setDirty(false);
        return;
    }
    const bool selected = is_selected();
    const int32_t kind = channel_->get_kind();
    const CCoord column = kind == channel::kind_output ? strip_column_output
                          : kind == channel::kind_bus  ? strip_column_bus
                                                       : strip_column_plain;
    const CCoord row = selected ? strip_selected_row : 0;
    if (CBitmap* ground = parameters_.ground) ground->draw(context, size_, CPoint(column, row));
    panel_button_->bitmap_offsets[0] = get_panel_look();
    panel_button_->draw(context);
    volume_->draw(context);
    if (has_sends()) {
        for (automation_param_display* d : send_levels_) d->draw(context);
        for (bus_send_ouput_options_button* b : send_buttons_) b->draw(context);
        for (VST::Controls::vu_meter* m : send_meters_) m->draw(context);
    }
    mute_->draw(context);
    const CCoord k = is_output() ? 1 : 0;
    fader_->bitmap_offsets[0] = CPoint(k ? 802 : 38, row + 237 - 162 * k);
    fader_->bitmap_offsets[1] = CPoint(k ? 1171 : 1147, !selected ? 1 : k ? 290 : 105);
    fader_->draw(context);
    for (int32_t i = 0; i < get_meter_count(); ++i) meters_[std::size_t(i)]->draw(context);
    if (!is_output()) {
        output_->draw(context);
        solo_->draw(context);
        if (has_pan()) pan_->draw(context);
    }
    if (effect_panel_open()) {
        effects_->draw(context);
        chooser_->draw(context);
        remove_->draw(context);
        presets_->draw(context);
        bypass_->draw(context);
    }
    name_->draw(context);
    peak_->draw(context);
    draw_group_label(context);
    setDirty(false);
}

void channel_edit::draw_group_label(CDrawContext* context) {
    group_label_.clear();
    if (!mixer_) return;
    std::vector<dsp::mixer::channel_group> groups;
    {
        // The groups' section, which the block never takes: the copy allocates.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer_->get_edit_section());
        groups = mixer_->get_groups().get_groups();
    }
    const int32_t id = channel_->get_id();
    bool all_active = false;
    for (const dsp::mixer::channel_group& g : groups) {
        const bool active = (g.flags & dsp::mixer::channel_group::flag_active) != 0;
        if (g.id == dsp::mixer::channel_group::all_channels_id) {
            all_active = all_active || active;
            continue;
        }
        if (!active) continue;
        if (std::any_of(g.members.begin(), g.members.end(), [id](const auto& m) { return m.channel_id == id; })) {
            group_label_ = g.name;
            break;
        }
    }
    bool centred = true;
    if (group_label_.empty()) {
        if (!all_active) return;
        group_label_ = all_channels_label;
    }
    const CRect area(size_.left + 5, size_.top + 31, size_.left + (is_output() ? 58 : 60), size_.top + 42);
    context->setFont(parameters_.font_name, parameters_.font_size);
    context->setFontColor(parameters_.label_colour);
    if (context->getStringWidth(group_label_) > strip_label_narrow) centred = false;
    context->drawString(group_label_, area, false, centred ? platform::gui::kCenterText : platform::gui::kLeftText);
}

bool channel_edit::isDirty() const {
    if (channel_->is_changed() || CVSTControl::isDirty()) return true;
    for (VST::Controls::CVSTControl* c : shown_children())
        if (c->isDirty()) return true;
    return false;
}

// ---- the idle pass -------------------------------------------------------------------------------

void channel_edit::update(CDrawContext* context) {
    float peak = 0.0f;
    for (int32_t i = 0; i < get_meter_count(); ++i) {
        const float held = VST::Controls::clamp_level(channel_->get_meter(i).get_peak());
        meters_[std::size_t(i)]->setValue(held);
        peak = std::max(peak, held);
    }
    for (int32_t k = 0; k < sends; ++k) {
        const dsp::sampler::smoothed_volume& s = strip_send(*channel_, k);
        const bool target = s.target_id != 0;
        const bool off = (s.flags & dsp::sampler::smoothed_volume::off) != 0;
        if (target && !off) send_meters_[std::size_t(k)]->setValue(VST::Controls::clamp_level(s.level.get_gain() * peak));
        automation_param_display* d = send_levels_[std::size_t(k)];
        d->setEnabled(target);
        const CColor colour = off ? parameters_.send_off_colour : parameters_.label_colour;
        if (!(d->font_color == colour)) {
            d->font_color = colour;
            d->setDirty(true);
        }
    }
    follow_peak_readout();
    for (VST::Controls::CVSTControl* c : children_) c->update(context);
}

// ---- the mouse, the wheel and drags ----------------------------------------------------------------

CMouseEventResult channel_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    capture_ = nullptr;
    VST::Controls::CVSTControl* child = child_at(where);
    if (!child) {
        if (platform::gui::CFrame* f = getFrame()) f->setFocusView(nullptr);
        return kMouseEventNotHandled;
    }
    capture_ = child;
    listener_.buttons = buttons;
    platform::gui::reference_hold hold(child);
    const CMouseEventResult result = child->onMouseDown(where, buttons);
    // A click that wants no further events ends here: its modifiers end with it.
    if (result != kMouseEventHandled) {
        capture_ = nullptr;
        listener_.buttons = 0;
    }
    return result;
}

CMouseEventResult channel_edit::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (VST::Controls::CVSTControl* child = std::exchange(capture_, nullptr)) {
        platform::gui::reference_hold hold(child);
        child->onMouseUp(where, buttons);
    }
    listener_.buttons = 0;
    return kMouseEventHandled;
}

CMouseEventResult channel_edit::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (capture_) {
        platform::gui::reference_hold hold(capture_);
        capture_->onMouseMoved(where, buttons);
    }
    return kMouseEventHandled;
}

bool channel_edit::onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) {
    if (!effect_panel_open() || !effects_->getViewSize().pointInside(where)) return false;
    return effects_->onWheel(where, axis, distance, buttons);
}

void channel_edit::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    drag_child_ = child_at(where);
    if (drag_child_) drag_child_->onDragEnter(context, drag, where);
}

void channel_edit::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    platform::gui::CView* child = child_at(where);
    if (child != drag_child_) {
        if (drag_child_) drag_child_->onDragLeave(context, drag, where);
        drag_child_ = child;
        if (child) child->onDragEnter(context, drag, where);
        return;
    }
    if (child) child->onDragMove(context, drag, where);
}

void channel_edit::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    if (platform::gui::CView* child = std::exchange(drag_child_, nullptr)) child->onDragLeave(context, drag, where);
}

bool channel_edit::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    platform::gui::CView* child = child_at(where);
    if (platform::gui::CView* old = std::exchange(drag_child_, nullptr); old && old != child)
        old->onDragLeave(context, drag, where);
    if (!child) return false;
    const bool taken = child->onDrop(context, drag, where);
    child->onDragLeave(context, drag, where);
    return taken;
}

// ---- the tree ----------------------------------------------------------------------------------

void channel_edit::setParentView(platform::gui::CView* parent) {
    CVSTControl::setParentView(parent);
    for (VST::Controls::CVSTControl* c : children_) c->setParentView(parent);
}

void channel_edit::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    for (VST::Controls::CVSTControl* c : children_) c->setParentFrame(frame);
}

} // namespace VST::quendel
