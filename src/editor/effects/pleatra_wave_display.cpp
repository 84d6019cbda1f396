#include "editor/effects/pleatra_wave_display.h"

#include <algorithm>
#include <cmath>

#include "controls/clip_scope.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"

namespace VST::quendel {

namespace {

// The whole impulse at one amplitude per lane; 512 columns of scroll room.
constexpr double pleatra_display_columns = 512.0;

int32_t pleatra_trunc(double x) { return int32_t(std::trunc(x)); }

} // namespace

double pleatra_fade_value(double k, int32_t i, int32_t n) {
    if (n <= 0) return 0.0;
    const double p = 9.0 * std::fabs(k) + 1.0;
    const double t = double(i) / double(n);
    if (k > 0.0) return std::pow(1.0 - t, p);
    if (k < 0.0) return 1.0 - std::pow(t, p);
    return 1.0 - t;
}

pleatra_impulse_display::pleatra_impulse_display(const CRect& size, VST::Controls::CControlListener* listener,
                                                 CBitmap* background, const CPoint& background_offset,
                                                 dsp::sampler::pleatra_dsp_fx_module_base& m, const CColor& curve,
                                                 const CColor& wave, const CColor& marker, const CColor& separator)
    : audio_display_draw(size, listener, background, background_offset, 0, nullptr, wave, wave, marker, separator,
                         separator),
      curve_colour(curve), module(&m) {}

void pleatra_impulse_display::show_impulse() {
    const dsp::sampler::pleatra_source impulse = module->copy_impulse();
    if (!impulse) {
        feed.drop();
        take_draw_data();
        return;
    }
    // The overview is read on the feed's worker, never here: a long impulse costs the GUI
    // thread nothing.
    if (feed.show(*this, *impulse, *impulse, 0.0, float(pleatra_display_columns), 1.0f) || get_length() > 0)
        set_zoom(get_frames_per_pixel());
    setDirty(true);
}

bool pleatra_impulse_display::poll_overview() {
    if (!feed.poll(*this)) return false;
    setDirty(true);
    return true;
}

bool pleatra_impulse_display::isDirty() const {
    // The idle pass asks every view: the place to take a finished overview.
    const_cast<pleatra_impulse_display*>(this)->poll_overview();
    return module->is_shape_changed() || audio_display_draw::isDirty();
}

void pleatra_impulse_display::draw(CDrawContext* context) { drawRect(context, size_); }

void pleatra_impulse_display::drawRect(CDrawContext* context, const CRect& update) {
    module->clear_shape_changed();
    draw_background_bitmap(context);
    const VST::Controls::audio_draw_data_ref data = get_draw_data();
    audio_display_draw::drawRect(context, update);
    if (data) {
        const VST::Controls::clip_scope clip(context, update);
        draw_overlay(context);
    }
    setDirty(false);
}

void pleatra_impulse_display::draw_overlay(CDrawContext* context) {
    const auto left = int32_t(size_.left), top = int32_t(size_.top);
    const auto right = int32_t(size_.right), bottom = int32_t(size_.bottom);
    const VST::Controls::audio_draw_data_ref data = get_draw_data();
    if (!data) return;

    // Lane separators, one pixel row above every shown lane after the first.
    std::size_t count = 0;
    const uint32_t channels = get_channel_count();
    for (uint32_t i = 1; i < channels && i < max_lanes; ++i) {
        if (!is_channel_shown(i)) continue;
        const int32_t y = top + data->get_area().top + data->get_row_offset(i);
        spans[count++] = CRect(left, y - 1, right, y);
    }
    if (count) {
        context->setFillColor(selection_color);
        context->fillRects(spans.data(), count);
    }

    const double n = get_length();
    const double size = double(module->get_size()), tail = double(module->get_tail());
    const double a = std::trunc(n * 0.01 * size + 0.5);
    const double b = a + std::trunc((n - a) * 0.01 * tail + 0.5);
    // Rounded to the nearest column, then scrolled.
    const double scroll = get_scroll_offset();
    fade_a = left + pleatra_trunc(std::floor(frame_to_column(a) + 0.5) - scroll);
    fade_b = left + pleatra_trunc(std::floor(frame_to_column(b) + 0.5) - scroll);
    const int32_t xa = fade_a, xb = fade_b;

    // Everything in the curve colour as one fill of disjoint one-pixel spans (the draw
    // context then fills plain boxes): the left edge, the base line, the full-level line to the
    // size point, and the fade column by column, each column joining the previous row to its
    // own, so the line stays connected where it falls fast.
    count = 0;
    spans[count++] = CRect(left, top, left + 1, bottom - 1);
    spans[count++] = CRect(left, bottom - 1, right, bottom);
    if (xa > left + 1) spans[count++] = CRect(left + 1, top, xa, top + 1);
    const int32_t length = xb - xa;
    const double k = double(module->get_tail_curve()) * 0.01;
    const double span = double(bottom - top - 1);
    int32_t previous = top;
    auto column = [&](int32_t x, int32_t from, int32_t to) {
        // Rows from..to inclusive, above the base line, never in the left edge's column.
        to = std::min(to, bottom - 2);
        if (x <= left || x >= right || from > to || count >= spans.size()) return;
        spans[count++] = CRect(x, from, x + 1, to + 1);
    };
    if (length <= 0) {
        column(xa, top, bottom - 2);
    } else {
        for (int32_t i = 1; i < length; ++i) {
            const double v = pleatra_fade_value(k, i, length);
            const int32_t y = bottom - 1 - pleatra_trunc(span * v + 0.5);
            column(xa + i - 1, std::min(previous, y), std::max(previous, y));
            previous = y;
        }
        // The last step down to the base line.
        column(xb - 1, previous, bottom - 2);
    }
    context->setFillColor(curve_colour);
    context->fillRects(spans.data(), count);

    dot_count = 0;
    add_dotted_line(xa, top, bottom, 2);
    add_dotted_line(xb, top, bottom, 2);
    context->setFillColor(marker_color);
    context->fillRects(dots.data(), dot_count);
}

void pleatra_impulse_display::add_dotted_line(int32_t x, int32_t top, int32_t bottom, int32_t step) {
    for (int32_t y = top; y < bottom - 1 && dot_count < dots.size() - 1; y += step)
        dots[dot_count++] = CRect(x, y, x + 1, y + 1);
    if (dot_count < dots.size()) dots[dot_count++] = CRect(x, bottom - 1, x + 1, bottom);
}

pleatra_wave_display::pleatra_wave_display(const CRect& size, VST::Controls::CControlListener* listener,
                                           CBitmap* background, const CPoint& background_offset,
                                           dsp::sampler::pleatra_dsp_fx_module& m, const CColor& curve,
                                           const CColor& wave, const CColor& marker, const CColor& separator)
    : pleatra_impulse_display(size, listener, background, background_offset, m, curve, wave, marker, separator) {}

pleatra_pro_wave_display::pleatra_pro_wave_display(const CRect& size, VST::Controls::CControlListener* listener,
                                                   CBitmap* background, const CPoint& background_offset,
                                                   dsp::sampler::pleatra_pro_dsp_fx_module& m, const CColor& curve,
                                                   const CColor& wave, const CColor& marker, const CColor& separator)
    : pleatra_impulse_display(size, listener, background, background_offset, m, curve, wave, marker, separator) {}

} // namespace VST::quendel
