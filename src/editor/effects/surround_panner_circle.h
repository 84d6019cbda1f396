#pragma once
// The surround panner's speaker circle: the lit speakers of a channel layout on a circle
// background, and a handle at an angle (degrees clockwise from the top) and a distance (a
// fraction of the radius, negative on the opposite side). Dragging moves the handle: a press
// on the handle keeps the grab offset, a press elsewhere makes it jump to the pointer; the
// distance a drag gives is held to 0..1. The drag follows the toolkit's mouse events, so it
// ends with the release, and a circle that leaves the tree (its frame closing) ends its drag.
//
// The surround form draws the two attenuance rings around the handle, clipped to the control.
#include <cstdint>

#include "controls/vst_control.h"
#include "fx/core/audio_channel_info.h"

namespace dsp::sampler {
class surround_panner_dsp_fx_module;
}

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;

class circle_2d_control : public VST::Controls::CVSTControl {
public:
    static constexpr CPoint center{65, 65};
    static constexpr int32_t radius = 56;
    static constexpr int32_t handle_width = 14;
    static constexpr int32_t handle_height = 14;
    static constexpr CPoint handle_anchor{7, 7};
    static constexpr CPoint speaker_images{1, 1611};
    static constexpr CPoint background_look{133, 1611};
    // The lit speaker of positions 0..10, relative to the control.
    static const CRect speaker_rects[11];

    // The background and the handle images come from the bitmap at the two offsets.
    circle_2d_control(const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag, CBitmap* bitmap,
                      CPoint handle_look);

    void draw(CDrawContext* context) override;
    // draw() in two layers: what stays while the handle moves (the background and the lit
    // speakers), then what moves with it (the overlay and the handle), which ends the drawing.
    void draw_still(CDrawContext* context);
    void draw_moving(CDrawContext* context);
    // What draw_still() draws from: a picture kept of it stays right while this is unchanged.
    struct still_look {
        CRect size;
        CPoint background;
        CBitmap* bitmap = nullptr;
        uint32_t bitmap_changes = 0;
        int32_t layout = 0;
        int32_t channels = 0;
        friend bool operator==(const still_look&, const still_look&) = default;
    };
    still_look still_now() const;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;

    // The handle's centre for the angle and distance, relative to the control.
    CPoint handle_center() const;
    CRect handle_rect() const;
    // Angle (0..360, 360 as 0) and distance (0..1) of a point relative to the centre, screen y
    // growing downward; the centre itself gives angle 0.
    static void polar_of(double x, double y, float& angle, float& distance);

    // When only the handle moved since the last drawing: its old and new places (with what
    // moves along, the surround form's rings), in the parent's coordinates. False when anything
    // else changed or nothing was drawn yet: then the whole circle is drawn again.
    bool moved_parts(CRect& before, CRect& now) const;
    // Something other than the handle's place differs from the last drawing (or none was made).
    bool look_changed() const { return !drawn_once || !(look_now() == drawn); }

    float angle = 0.0f;
    float distance = 0.0f;
    dsp::sampler::audio_channel_info configuration{-1, 0};

protected:
    // Between the speakers and the handle.
    virtual void draw_overlay(CDrawContext* context) { (void)context; }
    // What moves with the handle, relative to the control: the handle's rectangle.
    virtual CRect moving_area() const { return handle_rect(); }
    // Another value the overlay draws (the rings' size): 0 without one.
    virtual float overlay_value() const { return 0.0f; }
    void gesture_cancelled() override;

private:
    void follow(const CPoint& where);
    // What the last drawing showed, but for where the handle stood.
    struct drawn_look {
        CRect size;
        CPoint background;
        CPoint handle;
        int32_t layout = 0;
        int32_t channels = 0;
        float overlay = 0.0f;
        CBitmap* bitmap = nullptr;
        friend bool operator==(const drawn_look&, const drawn_look&) = default;
    };
    drawn_look look_now() const;

    CPoint grab_offset;
    bool dragging = false;
    bool drawn_once = false;
    drawn_look drawn;
    CRect drawn_moving;
};

class surround_panner_circle_2d_control : public circle_2d_control {
public:
    static constexpr CColor outer_ring{255, 0, 0, 255};

    surround_panner_circle_2d_control(const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag,
                                      CBitmap* bitmap, CPoint handle_look,
                                      const dsp::sampler::surround_panner_dsp_fx_module& module, CColor inner);
    ~surround_panner_circle_2d_control() override;
    // The outer ring's radius for an attenuance of 0..100 (held there; NaN counts as 0).
    static int32_t ring_radius(float attenuance);

protected:
    void draw_overlay(CDrawContext* context) override;
    // The handle with both rings around it.
    CRect moving_area() const override;
    float overlay_value() const override;

private:
    // Both rings drawn once around the centre of a transparent picture, blended at the
    // handle's place while their size stays: the same pixels without stroking them each time.
    static constexpr int32_t max_kept_radius = 160;
    void draw_rings(CDrawContext* context, const CRect& outer_rect, int32_t outer, int32_t inner);
    // Whether every pixel of the picture is the stroke's or empty.
    void check_ring_pixels();

    const dsp::sampler::surround_panner_dsp_fx_module* module;
    CColor inner_ring;
    platform::gui::COffscreenContext* rings = nullptr;
    int32_t rings_outer = -1;
    bool rings_solid = false;
};

} // namespace VST::quendel
