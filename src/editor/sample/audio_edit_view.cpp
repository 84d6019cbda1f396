#include "editor/sample/audio_edit_view.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "base/memory/intrusive_ptr.h"
#include "base/strings/conversions.h"
#include "controls/buttons.h"
#include "controls/decade_step.h"
#include "controls/display_move_area.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/slider.h"
#include "controls/slider_scrolling.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"
#include "editor/sample/sample_edit_menus.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "voice/zone_sample.h"

namespace VST::quendel {

namespace {

using VST::Controls::CVSTParamDisplayDeluxe;
using VST::Controls::string_convert;

constexpr CColor page_black{0, 0, 0, 255};

void page_write(char* buffer, const std::string& text) {
    const std::size_t n = std::min(text.size(), VST::Controls::formatter_buffer_size - 1);
    text.copy(buffer, n);
    buffer[n] = '\0';
}

std::string page_fixed(double v, int decimals) {
    std::string s;
    strings::append_fixed(s, decimals, v);
    return s;
}

// Each display shows value * scale + offset, written without the process locale.
void format_page_vertical(char* b, std::string_view, double value, double scale, double offset) {
    std::string s;
    strings::append_number(s, int64_t(std::trunc((value * scale + offset) * 100.0)));
    page_write(b, s + " %");
}
void format_page_db(char* b, std::string_view, double value, double scale, double offset) {
    page_write(b, page_fixed(value * scale + offset, 1) + " dB");
}
void format_page_pan(char* b, std::string_view, double value, double scale, double offset) {
    const int64_t v = int64_t(std::lround(value * scale + offset));
    std::string s;
    if (v == 0) {
        s = "< C >";
    } else {
        strings::append_number(s, v < 0 ? -v : v);
        s += v < 0 ? " L" : " R";
    }
    page_write(b, s);
}
void format_page_pitch(char* b, std::string_view, double value, double scale, double offset) {
    const double v = value * scale + offset;
    const std::string digits = page_fixed(std::fabs(v), 2);
    std::string text = digits == "0.00" ? std::string() : std::string(1, v < 0 ? '-' : '+');
    text += digits;
    text += " st";
    page_write(b, text);
}
void format_page_percent(char* b, std::string_view, double value, double scale, double offset) {
    page_write(b, page_fixed(value * scale + offset, 1) + " %");
}

float page_unit(double x) {
    if (!(x > 0.0)) return 0.0f;
    return x >= 1.0 ? 1.0f : float(x);
}

void page_range(VST::Controls::slider_info& info, int64_t end, int64_t page) {
    info.set_page_size(std::max<int64_t>(page, 1));
    info.set_end(end);
}

int32_t page_frame(double v) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

} // namespace

// ---- the listener -----------------------------------------------------------------------------

void audio_view_listener::valueChanged(VST::Controls::CDrawContext*, platform::gui::CControl* control) {
    if (page && control) page->value_changed(*control);
}

int32_t audio_view_listener::message(int32_t id, void* data) {
    if (!page) return 0;
    if (id == 1) page->scroll_bar_moved();
    if (id == wave_display::message_preview && data) {
        const auto* range = static_cast<const int32_t*>(data);
        if (page->get_sample() && range[0] < range[1]) page->preview_range(range[0], range[1]);
    }
    return 0;
}

// ---- construction -----------------------------------------------------------------------------

template <class Control>
Control* audio_edit_view::add(Control* control) {
    if (!addView(control)) {
        control->forget();
        throw err::runtime_error("audio_edit_view: a control could not be added");
    }
    return control;
}

audio_edit_view::audio_edit_view(const audio_edit_view_setup& s)
    : CViewContainer(s.rect, nullptr, s.empty_background), look(s), info_flags(info_flags::initial) {
    for (CBitmap* b : {look.sample_background, look.empty_background})
        if (b) b->remember();
    setBackgroundOffset(s.background_origin);
    VST::Controls::CControlListener* to = s.listener;
    if (s.listener) s.listener->page = this;

    // The wave display's scroller moves the scroll bar, made right after it.
    scroller = new audio_scrolling(nullptr, this);
    wave = add(new wave_display(CRect(2, 84, 571, 211), to, s.wave, scroller));
    wave->setTag(tag_wave);
    scroll_bar = add(new VST::Controls::dynamic_slider(CRect(3, 213, 570, 222), to, tag_scroll_bar, s.sample_background,
                                                       s.page_buttons, nullptr, CPoint(3, 213), false,
                                                       VST::Controls::slider_style::horizontal, 0, 0, 567, 567, 0, 7,
                                                       9, CPoint(425, 1)));
    scroller->target = scroll_bar;

    const auto display = [&](int32_t tag, const CRect& rect, double scale, double offset, string_convert format) {
        const CPoint under(s.background_origin.x + rect.left, s.background_origin.y + rect.top);
        return add(new CVSTParamDisplayDeluxe(rect, to, tag, s.sample_background, nullptr, scale, offset, 1000.0, 0.0,
                                              1.0, nullptr, 0, 10, 10, s.font_name, s.text_colour, s.back_colour,
                                              s.back_colour, CPoint(-2, 0), s.font_size, platform::gui::kRightText,
                                              format, true, under, CPoint(), CPoint(), s.active_colour, nullptr,
                                              CPoint(), nullptr, CPoint(), "", 16, page_black, 0, 0, 0, nullptr));
    };
    zoom_display = display(tag_zoom, CRect(253, 45, 297, 59), 1, 0, &VST::Controls::format_multiplier);
    zoom_display->step_callback = &VST::Controls::step_value_by_decade;
    vertical_zoom = display(tag_vertical_zoom, CRect(298, 45, 342, 59), 1, 0, &format_page_vertical);
    volume = display(tag_volume, CRect(120, 45, 169, 59), 132, -120, &format_page_db);
    pan = display(tag_pan, CRect(170, 45, 201, 59), 200, -100, &format_page_pan);
    pitch = display(tag_pitch, CRect(202, 45, 252, 59), 120, -60, &format_page_pitch);
    start = display(tag_start, CRect(7, 45, 55, 59), 1, 0, &VST::Controls::format_integer);
    end = display(tag_end, CRect(56, 45, 119, 59), 1, 0, &VST::Controls::format_integer);
    loop_start = display(tag_loop_start, CRect(485, 30, 563, 44), 1, 0, &VST::Controls::format_integer);
    loop_end = display(tag_loop_end, CRect(485, 44, 563, 57), 1, 0, &VST::Controls::format_integer);
    crossfade = display(tag_crossfade, CRect(431, 28, 485, 59), 1, 0, &VST::Controls::format_integer);

    const auto kick = [&](int32_t tag, const CRect& rect, const CPoint& look_at) {
        return add(new VST::Controls::CVSTKickButton(rect, to, tag, int32_t(rect.height()), s.controls, nullptr,
                                                     look_at, 0, true));
    };
    play = kick(tag_play, CRect(394, 28, 428, 44), CPoint(0, 120));
    stop = kick(tag_stop, CRect(394, 45, 428, 59), CPoint(35, 120));
    all = kick(tag_show_all, CRect(345, 45, 391, 59), CPoint(70, 120));

    ruler_view = new time_view_info();
    ruler = add(new display_move_area(CRect(1, 68, 572, 80), to, tag_ruler, s.sample_background, CPoint(1, 68), 44100.0f,
                                      VST::Controls::slider_style::horizontal, 0, 0, 571, 571, 0, nullptr, s.font_name,
                                      s.font_size, s.text_colour, 0));

    const auto menu_control = [&](const CRect& rect, int32_t tag, platform::option_menu::menu* menu,
                                  const CPoint& at) {
        return add(new VST::Controls::vst_option_menu(rect, to, tag, s.controls, s.controls, at, 0, page_black,
                                                      page_black, s.font_name, s.text_colour, CPoint(2, 0), s.font_size,
                                                      platform::gui::kCenterText, menu, "", false, 1, at, at,
                                                      s.text_colour, at, CPoint(), CRect()));
    };
    memory::intrusive_ptr<audio_zoom_options> zooms(new audio_zoom_options(this, s.menu_owner));
    zoom_options = zooms.get();
    zoom_menu = menu_control(CRect(345, 28, 391, 44), tag_zoom_menu, zooms.get(), CPoint(117, 120));
    memory::intrusive_ptr<audio_info_display_options> infos(new audio_info_display_options(this, s.menu_owner));
    info_options = infos.get();
    info_menu = menu_control(CRect(5, 4, 82, 19), tag_info_menu, infos.get(), CPoint(164, 120));

    // Light text straight on the page's dark well.
    constexpr CColor see_through{0, 0, 0, 0};
    info = add(new VST::Controls::text_edit(
        CRect(95, 6, 460, 17), to, tag_info, nullptr, CPoint(), 1.0, 0.0, nullptr, CPoint(), nullptr, CPoint(),
        s.active_colour, s.active_colour, see_through, see_through, page_black, VST::Controls::style::no_mouse, true,
        "edit me", 256, s.font_name, s.font_size, CPoint(), platform::gui::kLeftText, 0, 0, nullptr, CPoint(), 0,
        nullptr, std::string()));
    info->setTransparency(true);

    const auto on_off = [&](int32_t tag, const CRect& rect, const CPoint& look_at) {
        return add(new VST::Controls::CVSTOnOffButton(rect, s.editor_listener, tag, s.page_buttons, nullptr, 0, look_at,
                                                      15, false));
    };
    panel_1 = on_off(tag_panel_1, CRect(522, 4, 568, 19), CPoint(1, 95));
    sensitivity = display(tag_sensitivity, CRect(431, 28, 570, 59), 100, 0, &format_page_percent);
    panel_2 = on_off(tag_panel_2, CRect(471, 4, 517, 19), CPoint(372, 95));

    zoom_display->setMin(1.0f);
    zoom_display->setMax(max_zoom);
    zoom_display->setDefaultValue(1.0f);
    vertical_zoom->setMin(1.0f);
    vertical_zoom->setMax(8.0f);
    vertical_zoom->setDefaultValue(1.0f);
    volume->setDefaultValue(120.0f / 132.0f);
    pan->setDefaultValue(0.5f);
    pitch->setDefaultValue(0.5f);
    clear();
}

audio_edit_view::~audio_edit_view() {
    // The listener is not touched: it may go first (its editor's members go before the
    // frame), and only the page's own controls, which go with it, ever call it.
    for (CBitmap* b : {look.sample_background, look.empty_background})
        if (b) b->forget();
    removeAll();
    delete scroller;
    delete ruler_view;
}

VST::Controls::CVSTControl* audio_edit_view::control_of(int32_t tag) const {
    for (platform::gui::CView* v : children_) {
        auto* c = dynamic_cast<VST::Controls::CVSTControl*>(v);
        if (c && c->getTag() == tag) return c;
    }
    return nullptr;
}

dsp::sampler::audio_channel_info audio_edit_view::get_channel_layout() const {
    return layer ? dsp::sampler::audio_channel_info(layout_id) : dsp::sampler::audio_channel_info();
}

std::vector<VST::Controls::CVSTControl*> audio_edit_view::editable_controls() const {
    return {zoom_display, vertical_zoom, volume, pan, pitch, start, end, loop_start, loop_end, crossfade, sensitivity,
            zoom_menu, info_menu};
}

std::vector<platform::gui::CView*> audio_edit_view::sample_only_views() const { return {play, stop, all, info_menu}; }

dsp::sampler::layer_audio* audio_edit_view::live_layer() const {
    if (!layer) return nullptr;
    if (!look.engine) return layer;
    // A program change may have replaced the shown layer on another thread; the page is
    // cleared at the next idle pass, and until then it never reaches the old one.
    dsp::sampler::layer_audio* selected = lookup_selected_layer(*look.engine);
    return selected == layer && selected->get_id() == layer_id ? selected : nullptr;
}

int64_t audio_edit_view::length() const { return sample ? sample->get_source_length() : 0; }

double audio_edit_view::rate() const {
    if (!sample || !sample->has_source()) return 1.0;
    const uint32_t r = sample->get_source().get_sample_rate();
    return r > 0 ? double(r) : 1.0;
}

void audio_edit_view::redraw() {
    setDirty(true);
    invalid();
}

// ---- showing a sample -------------------------------------------------------------------------

void audio_edit_view::set_zone(dsp::sampler::zone_sample* shown_sample, dsp::sampler::layer_audio* of_layer,
                               bool loop_enabled, dsp::sampler::zone* shown) {
    if (shown_sample && shown_sample == sample) {
        refresh_volume();
        if (of_layer) layout_id = of_layer->get_output_configuration().get_layout_id();
    } else {
        clear();
        if (!shown_sample || !shown || !shown_sample->has_source()) return;
        // Counted first: the zone keeps its sample part for as long as the page shows it.
        zone = dsp::sampler::zone_ptr(shown);
        sample = shown_sample;
        layer = of_layer;
        layer_id = of_layer ? of_layer->get_id() : 0;
        layout_id = of_layer ? of_layer->get_output_configuration().get_layout_id() : 0;
        zone_id = shown->get_id();
        wave->show_sample(sample, loop_enabled, this);
        sync_scroll_ranges();
        ruler->units_per_second = float(rate());
        vertical_zoom->setValue(1.0f);

        refresh_volume();
        pan->setValue(page_unit((sample->pan().get() + 100.0) * 0.005));
        pitch->setValue(page_unit((sample->pitch().get() + 60.0) / 120.0));
        const float n = float(length());
        for (CVSTParamDisplayDeluxe* d : {start, end, loop_start, loop_end}) d->setMax(n);
        end->setDefaultValue(n);
        refresh_markers();
        show_all();
        zoom_display->setDefaultValue(zoom_display->getValue());
        channel_mask = ~0u;
        info_options->channel_mask = channel_mask;
        info_options->channel_count = sample->get_source().get_channels();
        for (VST::Controls::CVSTControl* c : editable_controls()) c->setEnabled(true);
        sensitivity->setValue(0.5f);
        set_loop_enabled(true);
        if (slice_memory.on && slice_memory.file_name == sample->get_url() && layer &&
            slice_memory.layer_id == layer_id && slice_memory.zone_id == zone_id) {
            info_flags |= info_flags::slice_edit;
            update_info_line();
            set_slice_edit(true);
        }
        update_info_line();
    }
    wave->set_show_loop(loop_enabled);
    for (CVSTParamDisplayDeluxe* d : {loop_start, loop_end, crossfade}) d->setEnabled(loop_enabled);
    update_visibility();
    redraw();
}

void audio_edit_view::clear() {
    zone.reset();
    sample = nullptr;
    layer = nullptr;
    layer_id = 0;
    layout_id = 0;
    zone_id = 0;
    wave->clear();
    const int64_t width = int64_t(scroll_bar->getWidth());
    for (VST::Controls::slider_info* info_of : {&scroll_bar->info, &ruler->info}) {
        page_range(*info_of, width, width);
        info_of->set_position(0);
    }
    ruler->view_info = nullptr;
    zoom_display->setValue(1.0f);
    zoom_display->setDefaultValue(1.0f);
    vertical_zoom->setValue(1.0f);
    for (CVSTParamDisplayDeluxe* d : {volume, pan, pitch, start, end, loop_start, loop_end, crossfade}) {
        if (d != volume && d != pan && d != pitch) d->setMax(0.0f);
        d->setValue(empty_value);
    }
    end->setDefaultValue(0.0f);
    for (VST::Controls::CVSTControl* c : editable_controls()) c->setEnabled(false);
    for (platform::gui::CView* v : sample_only_views()) v->setVisible(false);
    info_flags &= ~info_flags::slice_edit;
    info->set_text("");
    update_visibility();
    redraw();
}

void audio_edit_view::set_loop_enabled(bool on) {
    if (!sample || !layer) return;
    for (CVSTParamDisplayDeluxe* d : {loop_start, loop_end, crossfade}) d->setEnabled(on);
    if (on) refresh_markers();
    wave->set_show_loop(on);
    redraw();
}

void audio_edit_view::refresh_range(int64_t first, int64_t last) {
    if (!sample) return;
    const int64_t n = length();
    if (last < 0 || last > n) last = n;
    wave->refresh_range(std::max<int64_t>(first, 0), last);
}

void audio_edit_view::set_first_option(float value) {
    panel_1->setValue(value);
    panel_1->setDirty(true);
}

void audio_edit_view::set_second_option(float value) {
    panel_2->setValue(value);
    panel_2->setDirty(true);
}

void audio_edit_view::refresh_markers() {
    dsp::sampler::layer_audio* layer = live_layer();
    if (!sample || !layer) return;
    const audio::loop_region& loop = sample->get_loop();
    start->setValue(float(sample->get_start_frame()));
    end->setValue(float(sample->get_end_frame()));
    loop_start->setValue(float(loop.get_start()));
    loop_end->setValue(float(loop.get_end()));
    crossfade->setMax(float(std::max<int64_t>(int64_t(sample->get_end_frame()) - sample->get_start_frame(), 0)));
    crossfade->setValue(float(loop.get_crossfade()));
    if (zone) layer->rebuild_zone_lookup_for(*zone);
    wave->reload_markers();
    redraw();
}

void audio_edit_view::refresh_volume() {
    if (!sample) return;
    volume->setValue(page_unit((double(sample->volume().get_db()) + 120.0) / 132.0));
}

void audio_edit_view::update_info_line() {
    if (!sample) {
        info->set_text("");
        info->setDirty(true);
        return;
    }
    info_options->flags = info_flags;
    info_options->channel_count = sample->get_source().get_channels();
    info_line_facts f;
    f.file_name = sample->get_url();
    f.bits_per_sample = sample->get_source().get_bits_per_sample();
    f.sample_rate = rate();
    f.file_type = sample->get_file_type();
    f.length = length();
    f.channels = sample->get_source().get_channels();
    info->set_text(compose_info_line(info_flags, f));
    info->setDirty(true);
}

void audio_edit_view::update_visibility() {
    // Without an engine (a page on its own) the shown sample decides alone.
    dsp::sampler::layer_audio* selected = look.engine ? lookup_selected_layer(*look.engine) : layer;
    const bool hidden_page = look.engine ? !selected || selected->is_plugin_layer() : false;
    setBackground(!hidden_page && sample ? look.sample_background : look.empty_background);
    if (hidden_page) {
        for (platform::gui::CView* v : children_) v->setVisible(false);
        return;
    }
    const bool slicing = in_slice_edit();
    for (platform::gui::CView* v : children_) v->setVisible(true);
    for (platform::gui::CView* v : sample_only_views()) v->setVisible(sample != nullptr);
    for (platform::gui::CView* v : {loop_start, loop_end, crossfade}) v->setVisible(!slicing);
    sensitivity->setVisible(slicing);
}

void audio_edit_view::update(CDrawContext* context) {
    // A finished overview or slicing is taken here too, also while the display is clean.
    wave->poll_overview();
    wave->poll_slicing();
    const bool pan_active = (!layer || layout_id < 2) && (!sample || sample->get_source().get_channels() < 3);
    pan->setEnabled(pan_active);
    if (scroller && scroller->is_auto_scrolling()) {
        if (const int64_t pixels = scroller->take_auto_pixels(); pixels != 0) {
            scroll_bar->info.set_position(scroll_bar->info.position + pixels);
            scroll_bar_moved();
        }
    }
    CViewContainer::update(context);
}

// ---- edits ------------------------------------------------------------------------------------

void audio_edit_view::value_changed(VST::Controls::CControl& control) {
    const int32_t tag = control.getTag();
    const float v = control.getValue();
    switch (tag) {
    case tag_scroll_bar: scroll_bar_moved(); return;
    case tag_ruler: ruler_moved(); return;
    case wave_display::tag_scroll: display_scrolled(double(v)); return;
    case wave_display::tag_zoom: display_zoomed(double(v)); return;
    case tag_zoom: zoom_display_changed(); return;
    case tag_show_all:
        if (v == 1.0f) show_all();
        return;
    default: break;
    }
    if (!sample) return;
    switch (tag) {
    case tag_vertical_zoom:
        if (v > 0.0f) wave->set_gain(1.0 / double(v));
        return;
    case tag_volume: sample->volume().set_normalized(v); return;
    case tag_pan: sample->pan().set(float(int(std::clamp(v, 0.0f, 1.0f) * 200.0f + 0.5f) - 100)); return;
    case tag_pitch: sample->pitch().set_normalized(v); return;
    case tag_play:
        if (v == 1.0f) preview_sample();
        return;
    case tag_stop:
        if (v == 1.0f) stop_preview();
        return;
    case tag_sensitivity: run_auto_slice(); return;
    case tag_end:
    case tag_start:
    case tag_loop_start:
    case tag_loop_end:
    case tag_crossfade:
    case tag_crossfade_handle: apply_frame_edit(tag, double(v)); return;
    default: return;
    }
}

void audio_edit_view::apply_frame_edit(int32_t tag, double value) {
    dsp::sampler::layer_audio* layer = live_layer();
    // A number that is none changes nothing.
    if (!(value == value) || !sample || !layer) return;
    const int64_t n = length();
    const int32_t frame = page_frame(value);
    const audio::loop_region before = sample->get_loop();
    {
        // No voice starts between two of these values.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        switch (tag) {
        case tag_end: {
            const int32_t e = int32_t(std::clamp<int64_t>(frame, 1, std::max<int64_t>(n, 1)));
            if (e <= sample->get_start_frame()) sample->set_start_frame(e - 1);
            sample->set_end_frame(e);
            break;
        }
        case tag_start: {
            const int32_t s = int32_t(std::clamp<int64_t>(frame, 0, std::max<int64_t>(n - 1, 0)));
            sample->set_start_frame(s);
            if (sample->get_start_frame() >= sample->get_end_frame()) sample->set_end_frame(s + 1);
            break;
        }
        case tag_loop_start:
            sample->set_loop_start(int32_t(std::clamp<int64_t>(frame, 0, std::max<int64_t>(n - 1, 0))));
            break;
        case tag_loop_end: sample->set_loop_end(int32_t(std::clamp<int64_t>(frame, 1, std::max<int64_t>(n, 1)))); break;
        case tag_crossfade: sample->set_loop_crossfade(std::max(frame, 0)); break;
        case tag_crossfade_handle:
            sample->set_loop_crossfade(int32_t(std::max<int64_t>(int64_t(before.get_end()) - frame, 0)));
            break;
        default: break;
        }
    }
    refresh_markers();
    if (tag == tag_start || tag == tag_end) return;
    const audio::loop_region& after = sample->get_loop();
    const int64_t first = std::min<int64_t>(int64_t(after.get_end()) - after.get_crossfade(),
                                            int64_t(before.get_end()) - before.get_crossfade());
    const int64_t last = std::max<int64_t>(int64_t(after.get_end()) + after.get_crossfade(),
                                           int64_t(before.get_end()) + before.get_crossfade());
    refresh_range(first, last);
}

// ---- slicing ----------------------------------------------------------------------------------

void audio_edit_view::run_auto_slice() {
    if (!sample || !wave->get_slice_mode()) return;
    ++detections;
    wave->auto_slice(float(std::clamp(double(sensitivity->getValue()), 0.0, 1.0) * 100.0));
}

void audio_edit_view::set_slice_edit(bool on) {
    if (!sample) return;
    wave->set_slice_mode(on);
    const bool same = slice_memory.file_name == sample->get_url() && layer && slice_memory.layer_id == layer_id &&
                      slice_memory.zone_id == zone_id;
    if (on && !same) {
        if (!sample->slices().get_markers()) run_auto_slice();
        slice_memory.file_name = sample->get_url();
        slice_memory.layer_id = layer_id;
        slice_memory.zone_id = zone_id;
        slice_memory.on = true;
    } else if (on) {
        slice_memory.on = true;
    } else if (same) {
        slice_memory.on = false;
    }
    show_all();
    update_visibility();
    redraw();
}

// ---- channels ---------------------------------------------------------------------------------

void audio_edit_view::toggle_channel(uint32_t bit) { set_channel_mask(channel_mask ^ bit); }

void audio_edit_view::set_channel_mask(uint32_t mask) {
    channel_mask = mask;
    info_options->channel_mask = mask;
    wave->set_channel_mask(mask);
    redraw();
}

// ---- preview ----------------------------------------------------------------------------------

void audio_edit_view::preview_sample() {
    dsp::sampler::layer_audio* layer = live_layer();
    if (!sample || !layer) return;
    const dsp::sampler::zone_ptr found = layer->get_zone_by_id(zone_id);
    if (!found) return;
    const int32_t mode = found->get_play_mode();
    layer->preview_zone(zone_id, mode == 2 ? 2 : mode == 6 ? 6 : 1, nullptr, 1.0f);
}

void audio_edit_view::preview_range(int32_t first, int32_t last) {
    dsp::sampler::layer_audio* layer = live_layer();
    if (!sample || !layer) return;
    layer->preview_zone_range(zone_id, first, last, nullptr, 1.0f);
}

void audio_edit_view::stop_preview() {
    dsp::sampler::layer_audio* layer = live_layer();
    if (sample && layer) layer->stop_preview();
}

// ---- zoom and scroll --------------------------------------------------------------------------

void audio_edit_view::sync_scroll_ranges() {
    const int64_t visible = int64_t(wave->getWidth());
    const int64_t total = std::max<int64_t>(int64_t(std::ceil(wave->get_total_width())), visible);
    for (VST::Controls::slider_info* info_of : {&scroll_bar->info, &ruler->info}) page_range(*info_of, total, visible);
    if (const VST::Controls::audio_draw_data_ref g = wave->get_view_geometry()) {
        ruler_view->origin = g->get_frame_offset();
        ruler_view->units_per_pixel = g->get_frames_per_column();
        ruler->view_info = ruler_view;
    }
    scroll_bar->setDirty(true);
    ruler->setDirty(true);
}

void audio_edit_view::set_scroll_position(double position) {
    const double at = std::clamp(position, 0.0, std::max(wave->get_max_scroll_offset(), 0.0));
    wave->set_scroll_offset(std::trunc(at));
    scroll_bar->info.set_position(int64_t(at));
    ruler->info.set_position(int64_t(at));
    scroll_bar->setDirty(true);
    ruler->setDirty(true);
}

void audio_edit_view::show_all() {
    if (!sample) return;
    const float fit = wave->get_frames_per_pixel();
    wave->set_zoom(fit);
    zoom_display->setValue(fit);
    sync_scroll_ranges();
    set_scroll_position(0.0);
    wave->set_gain(1.0);
    vertical_zoom->setValue(1.0f);
    redraw();
}

void audio_edit_view::display_zoomed(double frames_per_pixel) {
    if (!sample || !(frames_per_pixel == frames_per_pixel)) return;
    const double left_frame = wave->pixel_to_frame(0.0);
    const double z = std::clamp(std::min(frames_per_pixel, double(wave->get_frames_per_pixel())), 1.0, double(max_zoom));
    wave->set_zoom(float(z));
    zoom_display->setValue(float(z));
    sync_scroll_ranges();
    set_scroll_position(std::min(wave->frame_to_column(left_frame), wave->get_max_scroll_offset()));
    redraw();
}

void audio_edit_view::zoom_display_changed() { display_zoomed(double(zoom_display->getValue())); }

void audio_edit_view::display_scrolled(double position) {
    if (!sample || !(position == position)) return;
    set_scroll_position(position);
}

void audio_edit_view::scroll_bar_moved() {
    if (!sample) return;
    set_scroll_position(double(scroll_bar->info.position));
}

void audio_edit_view::ruler_moved() {
    if (!sample) return;
    set_scroll_position(double(ruler->info.position));
}

void audio_edit_view::show_start() {
    if (!sample) return;
    wave->set_zoom(1.0f);
    zoom_display->setValue(1.0f);
    sync_scroll_ranges();
    set_scroll_position(double(start->getValue()) - wave->get_draw_width() / 2.0);
    redraw();
}

void audio_edit_view::show_end() {
    if (!sample) return;
    wave->set_zoom(1.0f);
    zoom_display->setValue(1.0f);
    sync_scroll_ranges();
    set_scroll_position(double(end->getValue()) - wave->get_draw_width() / 2.0);
    redraw();
}

void audio_edit_view::update_audio_file_information() {
    if (dsp::sampler::layer_audio* layer = live_layer()) {
        // The shown zone reads its sample again (a file changed on disk); the layer's
        // sections are refreshed either way.
        if (zone) layer->update_zone_file_info(zone.get());
        else layer->refresh_sections();
    }
    refresh_markers();
    if (look.editor_listener)
        if (auto* to = dynamic_cast<VST::Controls::CVSTControlListener*>(look.editor_listener)) to->message(0x10000, nullptr);
}

} // namespace VST::quendel
