#include "controls/display_move_area.h"

#include <cmath>
#include <iterator>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"

namespace VST::quendel {

using VST::Controls::whole_part;

namespace {

constexpr uint32_t bit(int32_t i) { return uint32_t(1) << i; }
constexpr uint32_t middle_of_ten = bit(5);
constexpr uint32_t even_of_ten = bit(2) | bit(4) | bit(6) | bit(8);
constexpr uint32_t middle_of_eight = bit(4);

// From 1 s down, each finer step is taken while it still spans more than the label spacing.
constexpr ruler_step fine_steps[] = {
    {1.0, 10, middle_of_ten},    {0.5, 10, even_of_ten},    {0.2, 8, middle_of_eight},
    {0.1, 10, middle_of_ten},    {0.05, 10, even_of_ten},   {0.02, 8, middle_of_eight},
    {0.01, 10, middle_of_ten},   {0.005, 10, even_of_ten},  {0.002, 8, middle_of_eight},
    {0.001, 10, middle_of_ten},
};
constexpr ruler_step coarse_steps[] = {
    {2.0, 8, middle_of_eight}, {5.0, 10, even_of_ten}, {10.0, 10, middle_of_ten},
};
constexpr ruler_step widest_step{30.0, 6, bit(2) | bit(4)};

// Beyond this a time in units no longer has whole-unit precision in a double.
constexpr double largest_major_index = 4503599627370496.0; // 2^52

} // namespace

int32_t ruler_step::tick_height(int32_t i) const {
    if (i == 0) return ruler_major_tick;
    if (i > 0 && i < 32 && (medium_ticks & bit(i))) return ruler_medium_tick;
    return ruler_small_tick;
}

ruler_step choose_ruler_step(double pixels_per_second) {
    if (pixels_per_second >= ruler_label_spacing) {
        size_t i = 0;
        while (i + 1 < std::size(fine_steps) && pixels_per_second * fine_steps[i + 1].seconds > ruler_label_spacing)
            ++i;
        return fine_steps[i];
    }
    for (const ruler_step& s : coarse_steps)
        if (pixels_per_second * s.seconds >= ruler_label_spacing) return s;
    return widest_step;
}

std::string format_ruler_label(double time, double units_per_second) {
    const int64_t s = whole_part(time / units_per_second + 0.01);
    const int64_t ms = whole_part(1000.0 * (time - double(s) * units_per_second) / units_per_second + 0.01);
    const int64_t parts[] = {s / 3600, (s % 3600) / 60, s % 60, ms};
    const char* const units[] = {"h", "m", "s", "ms"};
    std::string text = " ";
    for (size_t i = 0; i < std::size(parts); ++i)
        if (parts[i] != 0) text += std::to_string(parts[i]) + units[i];
    if (text.size() == 1) text += "0";
    return text;
}

ruler_layout layout_ruler(double units_per_second, const time_view_info& view, int32_t x_offset, int64_t position,
                          int64_t width) {
    ruler_layout out;
    const double upp = view.units_per_pixel;
    const double ups = units_per_second;
    if (!(std::isfinite(ups) && ups > 0.0 && std::isfinite(upp) && upp > 0.0 && std::isfinite(view.origin)))
        return out;
    const double pps = ups / upp;
    if (!std::isfinite(pps)) return out;
    out.step = choose_ruler_step(pps);
    const double span = pps * out.step.seconds; // pixels per step
    if (!(span >= 1.0)) return out;
    const double u = out.step.seconds * ups;
    const double spacing = u / out.step.ticks;
    const auto x_of = [&](double t) {
        return whole_part(double(x_offset) + (t - view.origin) / upp - double(position));
    };

    // The first major position at or after -span pixels, straight from the mapping; the
    // corrections only absorb rounding.
    const double estimate = std::ceil(((double(position) - double(x_offset) - span) * upp + view.origin) / u);
    if (!(estimate <= largest_major_index)) return out;
    double k = std::max(0.0, estimate);
    for (int i = 0; i < 4 && k > 0.0 && double(x_of((k - 1.0) * u)) >= -span; ++i) k -= 1.0;
    for (int i = 0; i < 4 && double(x_of(k * u)) < -span; ++i) k += 1.0;

    // Each major lies at least span - 1 pixels after the one before: this many are visible.
    const int64_t most = whole_part(double(width) / span) + 2;
    for (;;) {
        const double t = k * u;
        const int64_t x = x_of(t);
        ++out.majors_tried;
        if (x >= width || out.majors_tried > most + 1) break;
        for (int32_t i = 0; i < out.step.ticks; ++i)
            out.ticks.push_back({x_of(t + i * spacing), out.step.tick_height(i)});
        out.labels.push_back({x, t});
        k += 1.0;
    }
    return out;
}

display_move_area::display_move_area(const CRect& size, platform::gui::CControlListener* listener, int32_t tag,
                                     platform::gui::CBitmap* background, const CPoint& background_offset,
                                     float units, uint32_t style_word, uint8_t reserved_flag, int64_t first,
                                     int64_t end, int64_t page, int64_t start_position, const time_view_info* view,
                                     const std::string& font, int32_t size_of_font, const CColor& colour,
                                     int32_t offset)
    : touch_slider(size, listener, tag, background, nullptr, nullptr, background_offset, false, style_word,
                   reserved_flag, first, end, page, start_position, 0, 0, CPoint()),
      view_info(view), font_name(font), font_size(Controls::bounds::font_size(size_of_font)), color(colour),
      x_offset(Controls::bounds::pixels(offset)),
      units_per_second(units) {}

void display_move_area::draw_handle(CDrawContext* context) {
    draw_background(context);
    if (!view_info) return;
    const int64_t height = size_.height();
    const ruler_layout layout = layout_ruler(units_per_second, *view_info, x_offset, model->position, size_.width());
    context->setFont(font_name, font_size, platform::gui::kNormalFace);
    context->setFillColor(color);
    context->setFontColor(color);
    const size_t per_major = size_t(layout.step.ticks);
    for (size_t m = 0; m < layout.labels.size(); ++m) {
        for (size_t i = m * per_major; i < (m + 1) * per_major && i < layout.ticks.size(); ++i) {
            const auto& tick = layout.ticks[i];
            context->fillRect(CRect(tick.x, height - tick.height, tick.x + 1, height));
        }
        const auto& major = layout.labels[m];
        label = format_ruler_label(major.time, units_per_second);
        context->drawString(label, CRect(major.x, 2, major.x + 100, height - 2), false, platform::gui::kLeftText);
    }
}

} // namespace VST::quendel
