#include "editor/panels/panel_values.h"

#include <algorithm>
#include <cmath>

#include "base/strings/conversions.h"
#include "modulation/note_names.h"

namespace quendel {

namespace panel_values_detail {

struct named_target {
    const char* name;
    int32_t target;
};

// In the order the names are compared.
constexpr named_target named_targets[] = {
    {"volume", panel_target::volume},
    {"panorama", panel_target::panorama},
    {"pitch", panel_target::pitch},
    {"output vu meter", panel_target::output_vu_meter},
    {"output vu meter left", panel_target::output_vu_meter_left},
    {"output vu meter right", panel_target::output_vu_meter_right},
    {"ahdsr value", panel_target::ahdsr_value},
    {"attack fader", panel_target::attack_fader},
    {"hold fader", panel_target::hold_fader},
    {"decay fader", panel_target::decay_fader},
    {"sustain fader", panel_target::sustain_fader},
    {"release fader", panel_target::release_fader},
};

// (kind, number, curve) of the targets 128 to 139.
constexpr target_binding parameter_bindings[12] = {
    {9, 30, 0.0f}, {9, 14, -2.0f}, {9, 15, 1.0f}, {9, 16, -2.0f}, {9, 17, 1.0f}, {9, 18, -2.0f},
    {0, 0, 0.0f},  {9, 0, 2.0f},   {9, 1, 0.0f},  {9, 2, 0.0f},   {9, 28, 0.0f}, {9, 29, 0.0f},
};

bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// N of "prefix N" when the text starts with the prefix (ASCII case ignored) and has at least
// one character behind it; 0 otherwise.
int32_t number_after(std::string_view id, std::string_view prefix) noexcept {
    if (id.size() <= prefix.size() || !strings::equal_no_case(id.substr(0, prefix.size()), prefix)) return 0;
    return leading_int(id.substr(prefix.size()));
}

// Bank arithmetic: knobs are slots 0 to 7 of each bank of sixteen, buttons 8 to 15.
int32_t bank_slot(int32_t n, int32_t within) noexcept { return (n - 1) % 8 + 16 * ((n - 1) / 8) + within; }

} // namespace panel_values_detail

using namespace panel_values_detail;

int32_t parse_target(std::string_view id) noexcept {
    if (const int32_t n = number_after(id, "custom control "); n != 0) return n >= 1 && n <= 64 ? bank_slot(n, 0) : -1;
    if (id.size() > 15 && strings::equal_no_case(id.substr(0, 15), "custom control ")) return -1;
    if (const int32_t n = number_after(id, "custom button "); n != 0) return n >= 1 && n <= 64 ? bank_slot(n, 8) : -1;
    for (const named_target& t : named_targets)
        if (strings::equal_no_case(id, t.name)) return t.target;
    return panel_target::none;
}

target_binding binding_of(int32_t target) noexcept {
    if (panel_target::is_custom(target)) return {10, target, 0.0f};
    if (panel_target::is_layer_parameter(target)) return parameter_bindings[target - 128];
    return {};
}

dsp::sampler::automation_item bound_item(int32_t target, int32_t layer_set, int32_t layer_id, int32_t note) {
    dsp::sampler::automation_item item;
    item.maximum = 0.0f;
    const target_binding b = binding_of(target);
    if (b.kind == 0) return item;
    item.target_type = b.kind;
    item.set_index = layer_set;
    item.layer_id = layer_id;
    item.address = note;
    item.parameter = b.number;
    item.maximum = 1.0f;
    item.curve = b.curve;
    return item;
}

dsp::sampler::automation_item unbound_button_item() {
    dsp::sampler::automation_item item;
    item.maximum = 1.0f;
    return item;
}

int32_t leading_int(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (text[i] - '0'), int64_t(1) << 32);
    n = negative ? -n : n;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

CPoint parse_point(std::string_view text) noexcept {
    if (text.empty()) return CPoint(0, 0);
    const std::size_t comma = text.find(',');
    const int32_t x = leading_int(text.substr(0, comma));
    const int32_t y = comma == std::string_view::npos ? 0 : leading_int(text.substr(comma + 1));
    return CPoint(coordinate(x), coordinate(y));
}

CColor parse_color(std::string_view text, const CColor& default_colour) noexcept {
    if (text.empty()) return default_colour;
    int32_t parts[4] = {0, 0, 0, 255};
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',');
        parts[i] = std::clamp(leading_int(text.substr(0, comma)), 0, 255);
        if (comma == std::string_view::npos) {
            // Three given: the alpha stays opaque.
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return CColor{uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]), uint8_t(parts[3])};
}

int32_t coordinate(int64_t v) noexcept { return int32_t(std::clamp<int64_t>(v, min_coordinate, max_coordinate)); }

CRect panel_rect(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept {
    return CRect(coordinate(left), coordinate(top), coordinate(right), coordinate(bottom));
}

CRect rect_of_size(int64_t x, int64_t y, int64_t w, int64_t h) noexcept {
    const int64_t l = coordinate(x), t = coordinate(y);
    return panel_rect(l, t, l + std::clamp<int64_t>(w, -65536, 65536), t + std::clamp<int64_t>(h, -65536, 65536));
}

CRect ordered(const CRect& r) noexcept {
    CRect o = r;
    if (o.right < o.left) o.right = o.left;
    if (o.bottom < o.top) o.bottom = o.top;
    return o;
}

double held_value(double v) noexcept {
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, -max_value_magnitude, max_value_magnitude);
}

double initial_fraction(double minimum, double maximum, double default_value, double k) noexcept {
    const double span = maximum - minimum;
    if (span == 0.0 || !std::isfinite(span)) return 0.0;
    double n = (default_value - minimum) / span;
    if (!std::isfinite(n)) return 0.0;
    n = std::clamp(n, 0.0, 1.0);
    if (k != 1.0) n = std::pow(n, k);
    return std::isfinite(n) ? n : 0.0;
}

double curve_of(double value_curve) noexcept {
    if (std::isnan(value_curve)) return 1.0;
    return std::clamp(value_curve, 0.001, 4.0);
}

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<int32_t> parse_note_list(std::string_view text) {
    std::vector<int32_t> notes;
    while (!text.empty() && notes.size() < max_notes) {
        const std::size_t comma = text.find(',');
        const std::string_view part = trimmed(text.substr(0, comma));
        // A name longer than any note name is no note; it is not copied.
        if (!part.empty() && part.size() <= 16) {
            const int32_t note = midi::note_from_name(std::string(part));
            if (note >= 0 && note <= 127) notes.push_back(note);
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return notes;
}

std::vector<std::string_view> url_elements(std::string_view url) {
    std::vector<std::string_view> elements;
    while (!url.empty()) {
        const std::size_t slash = url.find('/');
        const std::string_view element = url.substr(0, slash);
        if (!element.empty()) elements.push_back(element);
        if (slash == std::string_view::npos) break;
        url.remove_prefix(slash + 1);
    }
    return elements;
}

std::string normalize_url(std::string_view url) {
    std::string out;
    for (std::string_view e : url_elements(url)) {
        if (!out.empty()) out += '/';
        out.append(e);
    }
    return out;
}

} // namespace quendel
