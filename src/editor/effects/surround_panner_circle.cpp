#include "editor/effects/surround_panner_circle.h"

#include <algorithm>
#include <cmath>

#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"

namespace VST::quendel {

namespace {

constexpr double circle_pi = 3.14159265358979323846;

VST::Controls::control_setup circle_setup(CPoint handle_look) {
    VST::Controls::control_setup s;
    s.bitmap_offsets = {circle_2d_control::background_look, handle_look, CPoint(), CPoint()};
    s.transparent_bitmaps = true;
    return s;
}

} // namespace

const CRect circle_2d_control::speaker_rects[11] = {
    {16, 17, 29, 30},   {102, 17, 115, 30}, {59, 0, 72, 13},  {50, 60, 81, 71},  {16, 103, 29, 116}, {102, 103, 115, 116},
    {0, 59, 13, 72},    {118, 59, 131, 72}, {59, 118, 72, 131}, {36, 4, 49, 17}, {83, 4, 96, 17},
};

circle_2d_control::circle_2d_control(const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag,
                                     CBitmap* bitmap, CPoint handle_look)
    : CVSTControl(size, listener, tag, bitmap, circle_setup(handle_look)) {}

CPoint circle_2d_control::handle_center() const {
    const double r = double(radius) * double(std::isfinite(distance) ? distance : 0.0f);
    const double theta = (360.0 - double(std::isfinite(angle) ? angle : 0.0f)) * circle_pi / 180.0;
    const CCoord dx = CCoord(std::floor(std::sin(theta) * r + 0.5));
    const CCoord dy = CCoord(std::floor(std::cos(theta) * r + 0.5));
    return CPoint(center.x - dx, center.y - dy);
}

CRect circle_2d_control::handle_rect() const {
    const CPoint c = handle_center();
    const CCoord left = c.x - handle_anchor.x, top = c.y - handle_anchor.y;
    return CRect(left, top, left + handle_width, top + handle_height);
}

void circle_2d_control::draw(CDrawContext* context) {
    draw_still(context);
    draw_moving(context);
}

circle_2d_control::still_look circle_2d_control::still_now() const {
    CBitmap* bitmap = getBackground();
    return still_look{size_,
                      bitmap_offsets[0],
                      bitmap,
                      bitmap ? bitmap->getChanges() : 0,
                      configuration.get_layout_id(),
                      configuration.get_channel_count()};
}

void circle_2d_control::draw_still(CDrawContext* context) {
    CBitmap* bitmap = getBackground();
    if (!context || !bitmap) return;
    bitmap->drawTransparent(context, size_, bitmap_offsets[0]);
    // The speakers of the layout, each lit at its place.
    const int32_t layout = configuration.get_layout_id();
    const int32_t channels =
        std::clamp(configuration.get_channel_count(), 0, int32_t(dsp::sampler::audio_channel_info::position_count));
    for (int32_t i = 0; i < channels; ++i) {
        const int32_t p = dsp::sampler::audio_channel_info::position_of_channel(layout, i);
        if (p < 0 || p > 10) continue;
        CRect r = speaker_rects[p];
        const CPoint from(speaker_images.x + r.left, speaker_images.y + r.top);
        r.offset(size_.left, size_.top);
        bitmap->drawTransparent(context, r, from);
    }
}

void circle_2d_control::draw_moving(CDrawContext* context) {
    if (context) {
        CBitmap* bitmap = getBackground();
        draw_overlay(context);
        if (bitmap) {
            CRect h = handle_rect();
            h.offset(size_.left, size_.top);
            if (transparent_bitmaps)
                bitmap->drawTransparent(context, h, bitmap_offsets[1]);
            else
                bitmap->draw(context, h, bitmap_offsets[1]);
        }
        drawn_once = true;
        drawn = look_now();
        drawn_moving = moving_area();
        drawn_moving.offset(size_.left, size_.top);
    }
    setDirty(false);
}

circle_2d_control::drawn_look circle_2d_control::look_now() const {
    return drawn_look{size_,
                      bitmap_offsets[0],
                      bitmap_offsets[1],
                      configuration.get_layout_id(),
                      configuration.get_channel_count(),
                      overlay_value(),
                      getBackground()};
}

bool circle_2d_control::moved_parts(CRect& before, CRect& now) const {
    if (!drawn_once || !(look_now() == drawn)) return false;
    before = intersection(drawn_moving, size_);
    now = moving_area();
    now.offset(size_.left, size_.top).bound(size_);
    return true;
}

void circle_2d_control::polar_of(double x, double y, float& a, float& d) {
    // A pointer that is no point leaves the source at the centre.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        a = 0.0f;
        d = 0.0f;
        return;
    }
    const double length = std::sqrt(x * x + y * y);
    double phi = 0.0;
    if (length > 0.0 && std::isfinite(length)) phi = std::acos(std::clamp(y / length, -1.0, 1.0)) * 180.0 / circle_pi;
    double result = x <= 0.0 ? 180.0 + phi : 180.0 - phi;
    if (length == 0.0) result = 0.0;
    result = std::fmod(result, 360.0);
    if (result < 0.0) result += 360.0;
    if (result >= 360.0) result = 0.0;
    a = float(result);
    d = float(std::clamp(std::isfinite(length) ? length / double(radius) : 1.0, 0.0, 1.0));
}

CMouseEventResult circle_2d_control::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled()) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (buttons == (platform::gui::kLButton | platform::gui::kCommand) || !(buttons & platform::gui::kLButton))
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    dragging = true;
    CRect h = handle_rect();
    h.offset(size_.left, size_.top);
    const CPoint c(h.left + handle_anchor.x, h.top + handle_anchor.y);
    grab_offset = h.pointInside(where) ? CPoint(c.x - where.x, c.y - where.y) : CPoint();
    follow(where);
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult circle_2d_control::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!dragging) return platform::gui::kMouseEventNotHandled;
    if (!(buttons & platform::gui::kLButton)) {
        dragging = false;
        end_drag();
        return platform::gui::kMouseEventHandled;
    }
    follow(where);
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult circle_2d_control::onMouseUp(CPoint&, const int32_t&) {
    if (dragging) {
        dragging = false;
        end_drag();
    }
    return platform::gui::kMouseEventHandled;
}

void circle_2d_control::gesture_cancelled() {
    dragging = false;
    CVSTControl::gesture_cancelled();
}

void circle_2d_control::follow(const CPoint& where) {
    const double x = double(where.x + grab_offset.x - size_.left - center.x);
    const double y = double(where.y + grab_offset.y - size_.top - center.y);
    polar_of(x, y, angle, distance);
    setDirty(true);
    if (listener_) listener_->valueChanged(nullptr, this);
}

// ---- the surround form ----

surround_panner_circle_2d_control::surround_panner_circle_2d_control(
    const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag, CBitmap* bitmap, CPoint handle_look,
    const dsp::sampler::surround_panner_dsp_fx_module& m, CColor inner)
    : circle_2d_control(size, listener, tag, bitmap, handle_look), module(&m), inner_ring(inner) {}

int32_t surround_panner_circle_2d_control::ring_radius(float attenuance) {
    double w = std::isfinite(attenuance) ? double(attenuance) / 100.0 : 0.0;
    w = std::clamp(w, 0.0, 1.0);
    // At w = 1 the divisor is 0.09, never 0.
    const double k = (1.015 - std::sqrt(w)) * 6.0;
    return int32_t(double(handle_width + 2 * radius) / k);
}

float surround_panner_circle_2d_control::overlay_value() const { return module->get_parameter(12); }

CRect surround_panner_circle_2d_control::moving_area() const {
    const int32_t outer = ring_radius(module->get_parameter(12) * 100.0f);
    const CPoint c = handle_center();
    const CRect h = handle_rect();
    // The rings' strokes lie inside their rectangles; one pixel more for safety.
    return CRect(std::min(h.left, c.x - outer - 1), std::min(h.top, c.y - outer - 1), std::max(h.right, c.x + outer + 1),
                 std::max(h.bottom, c.y + outer + 1));
}

void surround_panner_circle_2d_control::draw_overlay(CDrawContext* context) {
    const float attenuance = module->get_parameter(12) * 100.0f;
    const int32_t outer = ring_radius(attenuance);
    const int32_t inner = outer / 2;
    CPoint c = handle_center();
    c.offset(size_.left, size_.top);
    CRect saved;
    context->getClipRect(saved);
    CRect clip = size_;
    clip.bound(saved);
    context->setClipRect(clip);
    const CRect outer_rect(c.x - outer, c.y - outer, c.x + outer, c.y + outer);
    // Nothing of the rings reaches a clip that misses their square.
    if (!intersection(outer_rect, clip).isEmpty()) draw_rings(context, outer_rect, outer, inner);
    context->setClipRect(saved);
}

void surround_panner_circle_2d_control::check_ring_pixels() {
    rings_solid = rings->hasPixels();
    for (CCoord y = 0; rings_solid && y < rings->getHeight(); ++y)
        for (CCoord x = 0; rings_solid && x < rings->getWidth(); ++x) {
            const uint8_t a = rings->getPixel(x, y).alpha;
            rings_solid = a == 0 || a == 255;
        }
}

surround_panner_circle_2d_control::~surround_panner_circle_2d_control() {
    if (rings) rings->forget();
}

void surround_panner_circle_2d_control::draw_rings(CDrawContext* context, const CRect& outer_rect, int32_t outer,
                                                   int32_t inner) {
    // Opaque rings only: blended from the picture they give exactly the stroked pixels.
    const bool keep = outer > 0 && outer <= max_kept_radius && inner_ring.alpha == 255 && outer_ring.alpha == 255;
    if (keep && (!rings || rings_outer != outer)) {
        if (rings) rings->forget();
        rings = new platform::gui::COffscreenContext(2 * outer, 2 * outer, platform::gui::kTransparentCColor);
        rings_outer = outer;
        rings->setFrameColor(outer_ring);
        rings->drawEllipse(CRect(0, 0, 2 * outer, 2 * outer));
        rings->setFrameColor(inner_ring);
        rings->drawEllipse(CRect(outer - inner, outer - inner, outer + inner, outer + inner));
        check_ring_pixels();
    }
    if (keep && rings->hasPixels()) {
        // Strokes without smoothing: each pixel is the stroke's or empty.
        if (rings_solid)
            rings->drawSolidOver(context, outer_rect);
        else
            rings->drawOver(context, outer_rect);
        return;
    }
    const CPoint c(outer_rect.left + outer, outer_rect.top + outer);
    context->setFrameColor(outer_ring);
    context->drawEllipse(outer_rect);
    context->setFrameColor(inner_ring);
    context->drawEllipse(CRect(c.x - inner, c.y - inner, c.x + inner, c.y + inner));
}

} // namespace VST::quendel
