#pragma once
// The small readers of custom panel descriptions: automation targets named by id texts, points,
// colours, rectangles and note lists, numbers held to what the program can use, and the
// automation items bound controls take. Descriptions come from content libraries, so every
// text here may be anything: nothing overflows, and out-of-range numbers are held to bounds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/automation_item.h"
#include "gui/geometry.h"

namespace quendel {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

// Targets an id names: 0 to 127 the layer's custom controls (custom controls and custom buttons
// in alternating banks of eight), 128 to 139 named layer parameters, -1 none.
namespace panel_target {
inline constexpr int32_t none = -1;
inline constexpr int32_t output_vu_meter = 128;
inline constexpr int32_t attack_fader = 129;
inline constexpr int32_t hold_fader = 130;
inline constexpr int32_t decay_fader = 131;
inline constexpr int32_t sustain_fader = 132;
inline constexpr int32_t release_fader = 133;
inline constexpr int32_t ahdsr_value = 134;
inline constexpr int32_t volume = 135;
inline constexpr int32_t panorama = 136;
inline constexpr int32_t pitch = 137;
inline constexpr int32_t output_vu_meter_left = 138;
inline constexpr int32_t output_vu_meter_right = 139;

constexpr bool is_custom(int32_t t) noexcept { return t >= 0 && t < 128; }
constexpr bool is_layer_parameter(int32_t t) noexcept { return t >= 128 && t <= 139; }
} // namespace panel_target

// "custom control N" and "custom button N" (N 1 to 64, ASCII case ignored) and the twelve
// parameter names; -1 for anything else.
int32_t parse_target(std::string_view id) noexcept;

// How a target is bound: the kind of its automation item (10 custom control, 9 layer
// parameter, 0 none), the number and the curve value.
struct target_binding {
    int32_t kind = 0;
    int32_t number = 0;
    float curve = 0.0f;
};
target_binding binding_of(int32_t target) noexcept;

// The fifteen values a bound control takes: 0, 0, 0, kind, layer set, layer id, 0, note, 0,
// number, 0.0, 1.0, 0, 0.0, curve. An unbound target gives fifteen zeros.
dsp::sampler::automation_item bound_item(int32_t target, int32_t layer_set, int32_t layer_id, int32_t note = 0);
// The item of unbound kick and step buttons: 1.0 as its twelfth value, zeros elsewhere.
dsp::sampler::automation_item unbound_button_item();

// The leading integer of a text as atoi reads it (blanks, a sign, digits), saturated to 32
// bits; 0 without digits.
int32_t leading_int(std::string_view text) noexcept;

// "x, y" read with leading_int per part; (0, 0) for an empty text, missing parts 0. Held to
// the editor's coordinates.
CPoint parse_point(std::string_view text) noexcept;
// "r, g, b" or "r, g, b, a" (alpha 255 when missing), each held to 0..255; the default for
// an empty text.
CColor parse_color(std::string_view text, const CColor& default_colour) noexcept;

// The editor's views take 16-bit coordinates.
inline constexpr int32_t min_coordinate = -32768;
inline constexpr int32_t max_coordinate = 32767;
int32_t coordinate(int64_t v) noexcept;
// (left, top, right, bottom), each held to the coordinates.
CRect panel_rect(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept;
// (x, y, x + w, y + h) in 64 bits, then held.
CRect rect_of_size(int64_t x, int64_t y, int64_t w, int64_t h) noexcept;
// A rectangle whose right or bottom edge lies before its left or top edge is made empty there.
CRect ordered(const CRect& r) noexcept;

// Values of value attributes are held within this far of 0, so spans stay finite.
inline constexpr double max_value_magnitude = 1.0e9;
double held_value(double v) noexcept;

// The initial value of a value range: ((default - min) / (max - min)) ^ k within 0..1; 0 when
// the range is empty or the result is not a number.
double initial_fraction(double minimum, double maximum, double default_value, double k) noexcept;
// value_curve held to 0.001..4.
double curve_of(double value_curve) noexcept;

// Note names or numbers separated by commas (blanks allowed around each), each read with
// midi::note_from_name; notes 0 to 127 in the order written, duplicates kept, at most
// max_notes of them.
inline constexpr std::size_t max_notes = 128;
std::vector<int32_t> parse_note_list(std::string_view text);

// The elements of a "/"-separated URL without the empty ones, joined again by "/".
std::string normalize_url(std::string_view url);
// The elements of a "/"-separated text, empty ones dropped.
std::vector<std::string_view> url_elements(std::string_view url);

// The text without ASCII blanks and line ends at either end.
std::string_view trimmed(std::string_view text) noexcept;

} // namespace quendel
