// The value controls of panel descriptions: knob, fader, switch, parameter_display,
// on_off_button, kick_button, step_button, text_display / custom_control_text and vu_meter.
#include <algorithm>
#include <cmath>

#include "base/strings/conversions.h"
#include "controls/bitmap_cache.h"
#include "controls/control_bounds.h"
#include "controls/layer_vu_meter.h"
#include "controls/number_pattern.h"
#include "controls/value_formatters.h"
#include "editor/core/editor_palette.h"
#include "editor/menus/preset_kick_buttons.h"
#include "editor/panels/custom_panel_controls.h"
#include "editor/panels/custom_panel_loader.h"
#include "editor/panels/panel_values.h"
#include "gui/bitmap.h"
#include "modulation/note_names.h"
#include "voice/sampler_mappings.h"

namespace quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;
using VST::Controls::menu_ref;

namespace panel_value_detail {

namespace bounds = VST::Controls::bounds;
using dsp::sampler::automation_item;

// The bitmaps the panel controls fall back on, by number.
constexpr uint32_t knob_strip = 122;
constexpr uint32_t parameter_knob_strip = 111;
constexpr uint32_t parameter_knob_strip_2 = 112;
constexpr uint32_t button_strip = 121;
constexpr uint32_t envelope_sheet = 2;
constexpr uint32_t display_background = 8;
constexpr uint32_t display_second = 37;
constexpr int32_t knob_frames = 75;
constexpr int32_t knob_frame_height = 40;
constexpr int32_t knob_style_step = 40;
constexpr int32_t button_style_step = 62;
constexpr int32_t panel_tag = 0;
constexpr int32_t text_length = 128;
constexpr int32_t display_text_length = 32;

// Direction and bar bits of the faders, switches and meters.
constexpr uint32_t left_to_right = 8, right_to_left = 16, top_to_bottom = 32, bottom_to_top = 64;
constexpr uint32_t bar_bit = 0x40000000u, centred_bit = 0x20000000u;

// The release time's initial position: a twentieth of a second on the envelope time scale.
float release_initial() { return float(std::cbrt(double(dsp::sampler::time_to_normalized(1.0f / 3300.0f, 1000000.0f)))); }

constexpr float volume_knob_initial = 0.75131488f;
constexpr float volume_display_initial = 0.90909094f;

// The automation menu offers custom-control learning on layer parameters and the custom
// controls' own entries on custom controls.
struct learn_offer {
    bool custom_learn;
    bool extended;
};
learn_offer offer_for(int32_t target) {
    if (panel_target::is_custom(target)) return {false, true};
    if (panel_target::is_layer_parameter(target)) return {true, false};
    return {false, false};
}

// A view made but not yet given to its container.
template <class T>
class made {
public:
    explicit made(T* view) : view_(view) {}
    ~made() {
        if (view_) view_->forget();
    }
    made(const made&) = delete;
    made& operator=(const made&) = delete;
    T* operator->() const { return view_; }
    T* get() const { return view_; }
    T* release() { return std::exchange(view_, nullptr); }

private:
    T* view_;
};

// A bitmap reference the loader holds until the control has taken its own.
class loaded {
public:
    loaded() = default;
    explicit loaded(CBitmap* b) : bitmap_(b) {}
    ~loaded() {
        if (bitmap_) bitmap_->forget();
    }
    loaded(const loaded&) = delete;
    loaded& operator=(const loaded&) = delete;
    CBitmap* get() const { return bitmap_; }
    explicit operator bool() const { return bitmap_ != nullptr; }

private:
    CBitmap* bitmap_ = nullptr;
};

// The frame height of a strip: at least 1 and at most the picture.
int32_t frame_height_in(const CBitmap* bitmap, int64_t height) {
    const int64_t most = bitmap != nullptr ? std::max<int64_t>(int64_t(bitmap->getHeight()), 1) : bounds::max_pixels;
    return int32_t(std::clamp<int64_t>(height, 1, most));
}

int32_t angle_of(double degrees) { return int32_t(std::clamp(degrees, -3600.0, 3600.0)); }

std::string decimals_pattern(int32_t d) {
    std::string p = "#";
    if (d > 0) {
        p += ',';
        p.append(std::size_t(std::min(d, 9)), '#');
    }
    return p;
}

double power_of_ten(int32_t d) { return std::pow(10.0, double(std::clamp(d, 0, 9))); }

CColor palette_or(int32_t x, int32_t y, const CColor& fallback) {
    const CColor* c = VST::quendel::palette_variable(x, y);
    return c != nullptr ? *c : fallback;
}

constexpr CColor transparent{0, 0, 0, 0};
constexpr CColor opaque_black{0, 0, 0, 255};

} // namespace panel_value_detail

using namespace panel_value_detail;

// ---- knob -------------------------------------------------------------------------------------------

void custom_panel_loader::read_knob() {
    element e;
    read_common_attributes(e);
    const double minimum = number("min_value", 0), maximum = number("max_value", 100);
    const double k = curve_of(number("value_curve", 1));
    const double n = initial_fraction(minimum, maximum, number("default_value", 0), k);
    const int32_t start = angle_of(number("min_degree", -150)), end = angle_of(number("max_degree", 150));
    const bool continuous = flag("continuous", false);
    const int32_t target = parse_target(e.id);
    read_children(e);
    if (!big_enough(e.rect) || target == panel_target::ahdsr_value) return;

    uint32_t strip = knob_strip;
    double scale = maximum - minimum, offset = minimum;
    double initial = n, taper = k;
    bool has_initial = true;
    switch (target) {
    case panel_target::output_vu_meter:
    case panel_target::volume:
    case panel_target::output_vu_meter_left:
    case panel_target::output_vu_meter_right:
        strip = parameter_knob_strip, scale = 1320, offset = 0, initial = volume_knob_initial, taper = 3;
        break;
    case panel_target::attack_fader:
    case panel_target::decay_fader:
        strip = parameter_knob_strip, scale = 1000000, offset = 0, initial = 0, taper = 1.0 / 3.0;
        break;
    case panel_target::release_fader:
        strip = parameter_knob_strip, scale = 1000000, offset = 0, initial = release_initial(), taper = 1.0 / 3.0;
        break;
    case panel_target::hold_fader:
    case panel_target::sustain_fader:
        strip = parameter_knob_strip, scale = 1200, offset = 0, initial = 1, taper = 2;
        break;
    case panel_target::panorama:
        strip = parameter_knob_strip_2, scale = 200, offset = 0, has_initial = false, taper = 1;
        break;
    case panel_target::pitch:
        strip = parameter_knob_strip_2, scale = 4800, offset = 0, has_initial = false, taper = 1;
        break;
    default: break;
    }
    const automation_item item = item_for(target);
    const learn_offer offer = offer_for(target);
    const menu_ref menu(env_.automation_menu);
    CBitmap* bitmap = default_bitmap(strip);
    // A default strip shorter than the frames asked of it gives the frames it holds, so that no
    // value points below the picture.
    const int32_t frames = bitmap != nullptr
        ? int32_t(std::clamp<int64_t>(int64_t(bitmap->getHeight()) / knob_frame_height, 1, knob_frames))
        : knob_frames;
    const auto arguments = [&](auto make) {
        return make(e.rect, env_.listener, panel_tag, env_.automation, menu, CPoint(), item, frames,
                    knob_frame_height, float(scale), float(offset), bitmap, nullptr, start, end, CPoint(), false, 0u,
                    offer.custom_learn, offer.extended);
    };
    made<VST::quendel::obl_automation_knob> knob(
        panel_target::is_custom(target)
            ? arguments([&](auto&&... a) -> VST::quendel::obl_automation_knob* {
                  return new VST::quendel::custom_automation_knob(env_.engine, knob_style_step, a...);
              })
            : arguments([](auto&&... a) { return new VST::quendel::obl_automation_knob(a...); }));
    if (has_initial) knob->setValue(float(initial));
    if (has_initial && taper != 1.0) knob->taper = taper;

    const loaded picture(load_bitmap(e.background.url));
    if (picture) {
        const int32_t height = frame_height_in(picture.get(), e.background.height);
        const int64_t most = std::max<int64_t>(int64_t(picture.get()->getHeight()) / height, 1);
        knob->set_strip(picture.get(), height, int32_t(std::clamp<int64_t>(e.background.num_images, 1, most)));
        knob->bitmap_offsets[0] = e.background.offset;
    }
    if (auto* custom = dynamic_cast<VST::quendel::custom_automation_knob*>(knob.get()))
        custom->base_offset = knob->bitmap_offsets[0];
    knob->allow_wrap = continuous;
    finish(knob.release(), e);
}

// ---- fader ------------------------------------------------------------------------------------------

void custom_panel_loader::read_fader() {
    element e;
    read_common_attributes(e);
    const std::string type = attribute("type");
    const bool horizontal = strings::equal_no_case(type, "left_to_right") || strings::equal_no_case(type, "right_to_left");
    const bool vertical = strings::equal_no_case(type, "top_to_bottom") || strings::equal_no_case(type, "bottom_to_top");
    if (!horizontal && !vertical) {
        skip_this_element();
        return;
    }
    const uint32_t direction = strings::equal_no_case(type, "left_to_right")   ? left_to_right
                               : strings::equal_no_case(type, "right_to_left") ? right_to_left
                               : strings::equal_no_case(type, "top_to_bottom") ? top_to_bottom
                                                                               : bottom_to_top;
    const auto animation_of = [](const std::string& text, int32_t previous) {
        if (strings::equal_no_case(text, "slide")) return 1;
        if (strings::equal_no_case(text, "center slide")) return 2;
        return previous;
    };
    int32_t animation = animation_of(attribute("animation"), 0);
    const double minimum = number("min_value", 0), maximum = number("max_value", 100);
    const double k = curve_of(number("value_curve", 1));
    const double n = initial_fraction(minimum, maximum, number("default_value", 0), k);
    const int32_t snap = vertical ? bounds::count(integer("snap_raster", 0)) : 0;
    const int32_t target = parse_target(e.id);
    read_children(e);
    // Faders take any rectangle; one turned inside out is empty there.
    e.rect = ordered(e.rect);
    if (!e.background.animation.empty()) animation = animation_of(e.background.animation, animation);
    if (target == panel_target::output_vu_meter || target == panel_target::ahdsr_value) return;

    uint32_t background_number = knob_strip;
    uint32_t style = 0;
    double scale = maximum - minimum, offset = minimum, initial = n, taper = k;
    bool has_initial = true;
    const bool envelope_time = target == panel_target::attack_fader || target == panel_target::decay_fader ||
                               target == panel_target::release_fader;
    if (envelope_time || target == panel_target::hold_fader || target == panel_target::sustain_fader) {
        background_number = envelope_sheet;
        style = (horizontal ? left_to_right : bottom_to_top) | bar_bit;
        offset = 0;
        if (envelope_time) {
            scale = 1000000, taper = 1.0 / 3.0, initial = target == panel_target::release_fader ? release_initial() : 0;
        } else {
            scale = 1200, taper = 2, initial = 1;
        }
    } else if (target == panel_target::volume) {
        style = horizontal ? left_to_right : bottom_to_top;
        scale = 1320, offset = 0, initial = volume_knob_initial, taper = 3;
    } else if (target == panel_target::panorama || target == panel_target::pitch) {
        scale = target == panel_target::panorama ? 200 : 4800, offset = 0, has_initial = false, taper = 1;
    }
    // Meters and unbound faders keep their range and take no binding.
    const bool unbound = target == panel_target::none || target == panel_target::output_vu_meter_left ||
                         target == panel_target::output_vu_meter_right;
    const automation_item item = item_for(unbound ? panel_target::none : target);
    const learn_offer offer = offer_for(unbound ? panel_target::none : target);
    const menu_ref menu(env_.automation_menu);
    CBitmap* background = default_bitmap(background_number);
    CBitmap* handle = default_bitmap(knob_strip);
    const int32_t low = horizontal ? int32_t(e.rect.left) : int32_t(e.rect.top);
    const int32_t high = horizontal ? int32_t(e.rect.right) : int32_t(e.rect.bottom);
    const auto arguments = [&](auto make) {
        return make(e.rect, env_.listener, panel_tag, env_.automation, menu, CPoint(), item, low, high, float(scale),
                    float(offset), background, nullptr, handle, nullptr, CPoint(), CPoint(), false, false, style, 128,
                    CPoint(), offer.custom_learn, offer.extended);
    };
    const bool custom = panel_target::is_custom(target);
    const loaded picture(load_bitmap(e.background.url));
    const loaded handle_picture(load_bitmap(e.handle.url));
    // The handle: the description's, else one image of the strip as large as fits.
    const auto handle_size = [&]() {
        CBitmap* b = handle_picture ? handle_picture.get() : handle;
        const int32_t w = handle_picture && e.handle.width > 0 ? e.handle.width
                          : handle_picture ? int32_t(std::max<platform::gui::CCoord>(b->getWidth(), 1))
                                           : int32_t(std::clamp<int64_t>(int64_t(e.rect.width()), 1, knob_style_step));
        const int32_t h = handle_picture && e.handle.height > 0 ? e.handle.height
                          : handle_picture ? int32_t(std::max<platform::gui::CCoord>(b->getHeight(), 1))
                                           : int32_t(std::clamp<int64_t>(int64_t(e.rect.height()), 1, knob_frame_height));
        return std::pair<int32_t, int32_t>(std::max(w, 1), std::max(h, 1));
    };
    const auto finish_slider = [&](auto* slider, auto* custom_form) {
        slider->style = (slider->style & ~(left_to_right | right_to_left | top_to_bottom | bottom_to_top)) | direction;
        if (animation == 1) slider->style |= bar_bit;
        else if (animation == 2) slider->style |= bar_bit | centred_bit;
        else slider->style &= ~bar_bit;
        if (has_initial) slider->setValue(float(initial));
        if (has_initial && taper != 1.0) slider->taper = taper;
        if (picture) {
            slider->setBackground(picture.get());
            slider->bitmap_offsets[0] = e.background.offset;
            slider->fill_offset = CPoint(e.background.offset.x, e.background.offset.y + e.background.height);
        }
        const auto [w, h] = handle_size();
        // A bar fader shows its bar; it gets a handle only when the description gives one.
        CBitmap* b = handle_picture ? handle_picture.get() : animation != 0 ? nullptr : handle;
        if constexpr (requires { slider->min_position; })
            slider->set_handle(b, w, h, e.handle.offset, e.handle.min_offset, e.handle.max_offset);
        else {
            slider->set_handle(b, w, h, e.handle.min_offset, e.handle.max_offset);
            slider->bitmap_offsets[1] = e.handle.offset;
        }
        if (custom_form != nullptr) {
            custom_form->image_slot = 1;
            custom_form->style_step = w;
            custom_form->base_offset = e.handle.offset;
        }
    };
    if (horizontal) {
        made<VST::quendel::obl_automation_horizontal_slider> slider(
            custom ? arguments([&](auto&&... a) -> VST::quendel::obl_automation_horizontal_slider* {
                return new VST::quendel::custom_automation_horizontal_slider(env_.engine, knob_style_step, a...);
            })
                   : arguments([](auto&&... a) { return new VST::quendel::obl_automation_horizontal_slider(a...); }));
        finish_slider(slider.get(), dynamic_cast<VST::quendel::custom_automation_horizontal_slider*>(slider.get()));
        finish(slider.release(), e);
    } else {
        made<VST::quendel::obl_automation_vertical_slider> slider(
            custom ? arguments([&](auto&&... a) -> VST::quendel::obl_automation_vertical_slider* {
                return new VST::quendel::custom_automation_vertical_slider(env_.engine, knob_style_step, a...);
            })
                   : arguments([](auto&&... a) { return new VST::quendel::obl_automation_vertical_slider(a...); }));
        finish_slider(slider.get(), dynamic_cast<VST::quendel::custom_automation_vertical_slider*>(slider.get()));
        if (snap > 0) {
            slider->quantize = true;
            slider->quantize_steps = snap;
        }
        finish(slider.release(), e);
    }
}

// ---- switch -----------------------------------------------------------------------------------------

void custom_panel_loader::read_switch() {
    element e;
    read_common_attributes(e);
    const std::string type = attribute("type");
    uint32_t style = 0;
    if (strings::equal_no_case(type, "left_to_right")) style = left_to_right;
    else if (strings::equal_no_case(type, "right_to_left")) style = right_to_left;
    else if (strings::equal_no_case(type, "top_to_bottom")) style = top_to_bottom;
    else if (strings::equal_no_case(type, "bottom_to_top")) style = bottom_to_top;
    if (style == 0) {
        skip_this_element();
        return;
    }
    const double minimum = number("min_value", 0), maximum = number("max_value", 100);
    const double k = curve_of(number("value_curve", 1));
    const double n = initial_fraction(minimum, maximum, number("default_value", 0), k);
    const int32_t target = parse_target(e.id);
    read_children(e);
    // There is no custom switch.
    if (panel_target::is_custom(target)) return;
    const int32_t positions = bounds::count(std::max<int64_t>(int64_t(maximum - minimum + 1.1), 1));
    const loaded picture(load_bitmap(e.background.url));
    const int32_t step = picture || e.background.given ? e.background.height : 2;
    const CPoint first = e.background.offset;
    const CPoint second(first.x, coordinate(int64_t(first.y) + step));
    const menu_ref menu(env_.automation_menu);
    made<VST::quendel::obl_automation_horizontal_switch> control(new VST::quendel::obl_automation_horizontal_switch(
        ordered(e.rect), env_.listener, panel_tag, env_.automation, menu, CPoint(), item_for(panel_target::none),
        positions, default_bitmap(knob_strip), nullptr, first, second, style, false, false));
    control->value_scale = maximum - minimum;
    control->value_offset = minimum;
    if (picture) control->setBackground(picture.get());
    control->setValue(float(n));
    if (k != 1.0) control->taper = k;
    finish(control.release(), e);
}

// ---- parameter_display ---------------------------------------------------------------------------------

void custom_panel_loader::read_parameter_display() {
    element e;
    read_common_attributes(e);
    e.format.align = 1;
    const double minimum = number("min_value", 0), maximum = number("max_value", 100);
    const double default_value = number("default_value", 0);
    const double k = curve_of(number("value_curve", 1));
    const int32_t target = parse_target(e.id);
    read_children(e);
    if (!big_enough(e.rect) || target == panel_target::output_vu_meter || target == panel_target::ahdsr_value) return;
    const text_format f = e.format.given ? e.format : default_format(e.format.align);

    const std::string pattern = f.pattern.substr(0, VST::Controls::number_pattern::max_pattern);
    int32_t d = target == panel_target::panorama ? 0 : target == panel_target::pitch ? 2 : 1;
    if (!pattern.empty()) d = VST::Controls::parse_number_pattern(pattern).decimals;
    const double units = power_of_ten(d);

    // The shown range and format: the layer parameter's, or the description's range.
    double display_scale = maximum - minimum, display_offset = minimum;
    VST::Controls::string_convert convert = VST::Controls::format_by_pattern;
    double initial = initial_fraction(minimum, maximum, default_value, 1.0);
    bool has_initial = true;
    double taper = k;
    switch (target) {
    case panel_target::attack_fader:
    case panel_target::release_fader:
        display_scale = 1000, display_offset = 0, convert = VST::Controls::format_time;
        initial = target == panel_target::release_fader ? dsp::sampler::time_to_normalized(1.0f / 3300.0f, 1000000.0f) : 0;
        taper = 1;
        break;
    case panel_target::decay_fader:
        display_scale = 4000, display_offset = 0, convert = VST::Controls::format_time, initial = 0, taper = 1;
        break;
    case panel_target::hold_fader:
    case panel_target::sustain_fader:
        display_scale = 120, display_offset = -120, convert = VST::Controls::format_decibel, initial = 1, taper = 1;
        break;
    case panel_target::volume:
        display_scale = 132, display_offset = -120, convert = VST::Controls::format_decibel;
        initial = volume_display_initial, taper = 1;
        break;
    case panel_target::panorama:
        display_scale = 200, display_offset = -100, convert = VST::Controls::format_pan, has_initial = false, taper = 1;
        break;
    case panel_target::pitch:
        display_scale = 48, display_offset = -24, convert = VST::Controls::format_semitones_fine, has_initial = false;
        taper = 1;
        break;
    default: break;
    }
    // A pattern the description gives shows every value in its form.
    if (!pattern.empty()) convert = VST::Controls::format_by_pattern;
    const bool layer_parameter = panel_target::is_layer_parameter(target) && target != panel_target::output_vu_meter_left &&
                                 target != panel_target::output_vu_meter_right;
    const int32_t bound_target = panel_target::is_custom(target) || layer_parameter ? target : panel_target::none;
    const automation_item item = item_for(bound_target);
    const learn_offer offer = offer_for(bound_target);
    const menu_ref menu(env_.automation_menu);

    const loaded picture(load_bitmap(e.background.url));
    CBitmap* background = picture ? picture.get() : default_bitmap(display_background);
    CBitmap* second = picture ? picture.get() : nullptr;
    const CPoint at = picture ? e.background.offset : CPoint();
    const CPoint second_at(at.x, coordinate(int64_t(at.y) + e.background.height));
    const CColor assigned = palette_or(117, 2, f.editing_colour);
    const CColor bypassed = palette_or(32, 2, f.default_colour);
    const CColor learn = palette_or(112, 2, f.editing_colour);
    const std::string no_text;
    const auto arguments = [&](auto make) {
        return make(e.rect, env_.listener, panel_tag, env_.automation, menu, CPoint(), item, background, second,
                    display_scale, display_offset, display_scale * units, display_offset * units, 1.0, nullptr, 0u, 2, 3,
                    f.font, f.default_colour, assigned, bypassed, learn, transparent, transparent, f.offset, f.size,
                    f.align, convert, true, at, second_at, CPoint(), f.editing_colour, nullptr, CPoint(), nullptr,
                    CPoint(), no_text, display_text_length, opaque_black, 0, -1, 0, nullptr, offer.custom_learn,
                    offer.extended);
    };
    made<VST::quendel::obl_automation_param_display> display(
        panel_target::is_custom(target)
            ? arguments([&](auto&&... a) -> VST::quendel::obl_automation_param_display* {
                  return new VST::quendel::custom_automation_param_display(env_.engine, assigned, f.default_colour, a...);
              })
            : arguments([](auto&&... a) { return new VST::quendel::obl_automation_param_display(a...); }));
    display->convert_text = pattern.empty() && convert == VST::Controls::format_by_pattern ? decimals_pattern(d) : pattern;
    if (has_initial) display->setValue(float(initial));
    if (taper != 1.0) display->taper = taper;
    finish(display.release(), e);
}

// ---- buttons -----------------------------------------------------------------------------------------

void custom_panel_loader::read_on_off_button() {
    element e;
    read_common_attributes(e);
    const bool on = flag("default_value", false);
    const int32_t target = parse_target(e.id);
    read_children(e);
    if (!big_enough(e.rect)) return;
    if (target >= panel_target::output_vu_meter && target <= panel_target::pitch) return;

    automation_item item = item_for(panel_target::none);
    bool keyswitch = false;
    if (!panel_target::is_custom(target)) {
        const std::vector<std::string_view> parts = url_elements(e.id);
        if (parts.size() >= 2 && strings::equal_no_case(parts[0], "keyswitch active")) {
            const int32_t note = parts[1].size() <= 16 ? midi::note_from_name(std::string(parts[1])) : -1;
            if (note >= 0 && note <= 127) {
                item = bound_item(panel_target::none, 0, 0);
                item.target_type = dsp::sampler::automation_item::target_layer_value;
                item.set_index = layer_set_;
                item.layer_id = layer_id_;
                item.address = note;
                item.parameter = 26;
                item.maximum = 1.0f;
                keyswitch = true;
            }
        }
    } else {
        item = item_for(target);
    }
    const learn_offer offer = panel_target::is_custom(target) ? offer_for(target) : keyswitch ? learn_offer{true, false}
                                                                                                 : learn_offer{false, false};
    const loaded picture(load_bitmap(e.background.url));
    CBitmap* strip = picture ? picture.get() : default_bitmap(button_strip);
    const CPoint at = picture ? e.background.offset : CPoint();
    const int32_t height = frame_height_in(strip, picture ? int64_t(e.background.height) : int64_t(e.rect.height()));
    const menu_ref menu(env_.automation_menu);
    const auto arguments = [&](auto make) {
        return make(e.rect, env_.listener, panel_tag, env_.automation, menu, CPoint(), item, strip, nullptr, 0u, at,
                    height, false, offer.custom_learn, offer.extended);
    };
    made<VST::quendel::obl_automation_on_off_button> button(
        panel_target::is_custom(target)
            ? arguments([&](auto&&... a) -> VST::quendel::obl_automation_on_off_button* {
                  return new VST::quendel::custom_automation_on_off_button(env_.engine, button_style_step, a...);
              })
            : arguments([](auto&&... a) { return new VST::quendel::obl_automation_on_off_button(a...); }));
    if (auto* custom = dynamic_cast<VST::quendel::custom_automation_on_off_button*>(button.get())) custom->base_offset = at;
    button->setValue(on ? 1.0f : 0.0f);
    finish(button.release(), e);
}

void custom_panel_loader::read_kick_button() {
    element e;
    read_common_attributes(e);
    const std::string address = attribute("adress");
    const std::string section = attribute("section");
    const std::string data_source = attribute("data_source");
    const int32_t target = parse_target(e.id);
    read_children(e);
    if (!big_enough(e.rect)) return;
    const std::string folder = resolve_folder(data_source);

    struct folder_button {
        const char* id;
        const char* class_name;
        bool section;
        int32_t direction;
    };
    static constexpr folder_button folder_buttons[] = {
        {"replace section menu previous", "VST::quendel::section_replace_kick_button", true, 0},
        {"replace section menu next", "VST::quendel::section_replace_kick_button", true, 1},
        {"small presets menu previous", "VST::quendel::small_presets_kick_button", false, 0},
        {"small presets menu next", "VST::quendel::small_presets_kick_button", false, 1},
    };
    const loaded picture(load_bitmap(e.background.url));
    CBitmap* strip = picture ? picture.get() : default_bitmap(button_strip);
    const CPoint at = picture ? e.background.offset : CPoint();
    const int32_t height = frame_height_in(strip, picture ? e.background.height : 2);
    for (const folder_button& b : folder_buttons) {
        if (!strings::equal_no_case(e.id, b.id)) continue;
        if (env_.engine == nullptr) {
            // Without an engine there is no layer to step: what it would be handed is kept.
            pending_creation p;
            p.element = e.tag;
            p.class_name = b.class_name;
            p.rect = e.rect;
            p.folder = folder;
            p.address = b.section ? section : address;
            p.direction = b.direction;
            pending_.push_back(std::move(p));
            return;
        }
        // The folder buttons step through the preset or section files of their folder; each is
        // its own listener and tells the editor what it loaded. No automation.
        auto* to = dynamic_cast<VST::Controls::CVSTControlListener*>(env_.listener);
        VST::Controls::CVSTKickButton* button =
            b.section ? static_cast<VST::Controls::CVSTKickButton*>(new VST::quendel::section_replace_kick_button(
                            *env_.engine, section, to, folder, b.direction, e.rect, 0, height, strip, nullptr, at, 0u,
                            false))
                      : new VST::quendel::small_presets_kick_button(*env_.engine, address, to, folder, b.direction,
                                                                    e.rect, 0, height, strip, nullptr, at, 0u, false);
        finish(button, e);
        return;
    }
    const menu_ref menu(env_.automation_menu);
    const bool custom = panel_target::is_custom(target);
    const automation_item item = custom ? item_for(target) : unbound_button_item();
    const learn_offer offer = offer_for(custom ? target : panel_target::none);
    made<VST::quendel::obl_automation_kick_button> button(
        custom ? new VST::quendel::custom_automation_kick_button(e.rect, env_.listener, panel_tag, env_.automation, menu,
                                                                 CPoint(), item, height, strip, nullptr, at, 0u, false,
                                                                 offer.custom_learn, offer.extended)
               : new VST::quendel::obl_automation_kick_button(e.rect, env_.listener, panel_tag, env_.automation, menu,
                                                              CPoint(), item, height, strip, nullptr, at, 0u, false,
                                                              offer.custom_learn, offer.extended));
    finish(button.release(), e);
}

void custom_panel_loader::read_step_button() {
    element e;
    read_common_attributes(e);
    const bool decrement = strings::equal_no_case(attribute("type", "increment"), "decrement");
    const double minimum = number("min_value", 0), maximum = number("max_value", 1000);
    const int32_t target = parse_target(e.id);
    read_children(e);
    if (!big_enough(e.rect)) return;
    if (target >= panel_target::output_vu_meter && target <= panel_target::pitch) return;
    const bool custom = panel_target::is_custom(target);
    const loaded picture(load_bitmap(e.background.url));
    CBitmap* strip = picture ? picture.get() : default_bitmap(button_strip);
    const CPoint at = picture ? e.background.offset : CPoint();
    const int32_t height = frame_height_in(strip, picture ? e.background.height : 2);
    const automation_item item = custom ? item_for(target) : unbound_button_item();
    const learn_offer offer = offer_for(custom ? target : panel_target::none);
    const menu_ref menu(env_.automation_menu);
    const auto arguments = [&](auto make) {
        return make(e.rect, env_.listener, panel_tag, env_.automation, menu, CPoint(), item, height, strip,
                    float(maximum - minimum), float(minimum), nullptr, at, decrement ? 1 : 0, 0u, false,
                    offer.custom_learn, offer.extended);
    };
    made<VST::quendel::obl_automation_step_button> button(
        custom ? arguments([&](auto&&... a) -> VST::quendel::obl_automation_step_button* {
            return new VST::quendel::custom_automation_step_button(env_.engine, button_style_step, a...);
        })
               : arguments([](auto&&... a) { return new VST::quendel::obl_automation_step_button(a...); }));
    if (auto* c = dynamic_cast<VST::quendel::custom_automation_step_button*>(button.get())) c->base_offset = at;
    finish(button.release(), e, true, false);
}

// ---- text_display, custom_control_text -------------------------------------------------------------------

void custom_panel_loader::read_text_display() {
    element e;
    read_common_attributes(e);
    const int32_t target = parse_target(e.id);
    read_children(e);
    if (!big_enough(e.rect) || panel_target::is_layer_parameter(target)) return;
    text_format f;
    if (e.format.given) f = e.format;
    if (e.has_text_colour) f.default_colour = parse_color(trimmed(e.text_colour), f.default_colour);

    const loaded picture(load_bitmap(e.background.url));
    CBitmap* background = picture ? picture.get() : default_bitmap(display_background);
    const CPoint at = picture ? e.background.offset : CPoint();
    CBitmap* second = default_bitmap(display_second);
    const std::string no_text;
    const auto arguments = [&](auto make) {
        return make(e.rect, env_.listener, panel_tag, background, at, 0.0, 0.0, second, CPoint(), nullptr, CPoint(),
                    f.default_colour, f.editing_colour, transparent, transparent, opaque_black, 0u, false, no_text,
                    text_length, f.font, f.size, f.offset, f.align, 0, -1, nullptr, CPoint(), 0, nullptr, no_text);
    };
    CView* view = nullptr;
    if (panel_target::is_custom(target)) {
        VST::quendel::custom_text_edit::colour_table colours;
        colours.fill(f.default_colour);
        if (env_.colours != nullptr)
            for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = env_.colours->entries[22 + i];
        view = arguments([&](auto&&... a) { return new VST::quendel::custom_text_edit(env_.engine, colours, target, a...); });
    } else {
        view = arguments([&](auto&&... a) { return new VST::quendel::into_text_edit(env_.engine, e.id, a...); });
    }
    made<CView> text(view);
    finish(text.release(), e, false, false);
}

// ---- vu_meter --------------------------------------------------------------------------------------------

void custom_panel_loader::read_vu_meter() {
    element e;
    read_common_attributes(e);
    const std::string type = attribute("type");
    const int32_t target = parse_target(e.id);
    if (e.id.empty() || target == panel_target::none) {
        skip_this_element();
        return;
    }
    enum { ltr, rtl, ttb, btt, none } direction = none;
    if (strings::equal_no_case(type, "left_to_right")) direction = ltr;
    else if (strings::equal_no_case(type, "right_to_left")) direction = rtl;
    else if (strings::equal_no_case(type, "top_to_bottom")) direction = ttb;
    else if (strings::equal_no_case(type, "bottom_to_top")) direction = btt;
    if (direction == none) {
        skip_this_element();
        return;
    }
    read_children(e);
    if (target != panel_target::output_vu_meter) return;
    // Our sheet's meter images: unlit, and lit 85 rows lower.
    made<VST::quendel::layer_vu_meter> meter(new VST::quendel::layer_vu_meter(
        ordered(e.rect), panel_tag, env_.listener, default_bitmap(envelope_sheet), CPoint(420, 340), 85, 1.0f, 0.0f, 2,
        0u, env_.engine, true));
    uint32_t style = meter->style;
    switch (direction) {
    case ltr: style = (style & ~uint32_t(2 | 8 | 16)) | 1 | 8; break;
    case rtl: style = (style & ~uint32_t(2 | 8 | 16)) | 1 | 16; break;
    case ttb: style = (style & ~uint32_t(1 | 32 | 64)) | 2 | 64; break;
    case btt: style = (style & ~uint32_t(1 | 32 | 64)) | 2 | 32; break;
    default: break;
    }
    meter->style = style;
    const loaded picture(load_bitmap(e.background.url));
    if (picture) {
        meter->setBackground(picture.get());
        meter->bitmap_offsets[0] = e.background.offset;
        meter->lit_offset = frame_height_in(picture.get(), e.background.height);
    }
    finish(meter.release(), e, false, false);
}

} // namespace quendel
