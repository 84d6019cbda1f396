#pragma once
// Level meters: bars drawn from a bitmap that holds an unlit image and, lit_offset rows lower,
// a lit image. The value lights whole segments; between new values the value drifts back on
// its own in the frame's update pass.
//
// The editor may hand a meter its value from any thread (the host's parameter calls): setValue
// then only stores it atomically; the GUI thread takes it over in its next update or draw.
// Everything else, drift and drawing included, is GUI thread only.
#include <atomic>
#include <cstdint>

#include "controls/vst_control.h"

namespace VST::Controls {

// Style bits as the meters read them.
namespace meter_style {
inline constexpr uint32_t horizontal = 0x1;          // else vertical
inline constexpr uint32_t from_right = 0x10;         // horizontal, filling from the right
inline constexpr uint32_t from_top = 0x40;           // vertical, filling from the top
inline constexpr uint32_t complement = 0x10000;      // show maximum - value
inline constexpr uint32_t no_bitmap = 0x20000;       // the draw only records the state as drawn
inline constexpr uint32_t no_default_click = 0x40000;
inline constexpr uint32_t drift_up = 0x02000000;     // the idle drift raises the value
inline constexpr uint32_t no_drift = 0x04000000;     // difference meter only
} // namespace meter_style

// Where one bar's lit and unlit parts lie and where they come from in the bitmap.
struct meter_parts {
    CRect lit;
    CPoint lit_source;
    CRect unlit;
    CPoint unlit_source;
    CCoord lit_length = 0;
};

// Counts whole segments along the bar's axis; level is the shown level (the complement already
// taken), a NaN counts as 0 and the lit part never leaves the bar. A segment size of 0 or
// less lights nothing.
CCoord meter_lit_length(const CRect& bar, uint32_t style, int32_t segment_size, double level);
// The layout of one bar: the lit part at the edge the style names.
meter_parts layout_meter(const CRect& bar, const CPoint& unlit_source, int32_t lit_offset, uint32_t style,
                         CCoord lit_length);
// Unlit, then lit, each transparently when asked.
void draw_meter_parts(CDrawContext* context, CBitmap* bitmap, const meter_parts& parts, bool transparent);
// Clamps to 0..1; a NaN gives 0.
float clamp_level(float level);
// What every meter's constructor sets of the base: where the unlit image lies, the style and
// the range (minimum to minimum + range).
void set_meter_base(CVSTControl& meter, const CPoint& offset, uint32_t style, float range, float minimum);
// The idle drift starts this long after a new value...
inline constexpr int32_t meter_drift_delay_ms = 200;
// ...and moves the level by 0.0005 per elapsed ms (a full scale in two seconds): down, or up
// with the drift_up bit; clamped to 0..1.
float drift_level(float level, int32_t elapsed_ms, uint32_t style);

class vu_meter : public CVSTControl {
public:
    vu_meter(const CRect& size, int32_t tag, CBitmap* meter, const CPoint& offset, int32_t lit_offset,
             float range, float minimum, int32_t segment_size, uint32_t style, CControlListener* listener);
    ~vu_meter() override;

    void draw(CDrawContext* context) override;
    // The parts draw() paints, the value taken up and held as draw() does; false where it
    // paints none. For a caller that copies the parts of many meters at once and then marks
    // each clean.
    bool take_parts(meter_parts& parts);
    // The drift (GUI thread).
    void update(CDrawContext* context) override;
    // Any thread: an atomic store of value^taper, nothing else.
    void setValue(float value) override;
    float getValue() const override;
    bool isDirty() const override;

    int32_t segment_size;
    int32_t lit_offset;
    int32_t last_update_ms;
    int32_t last_set_ms;

protected:
    // Takes a value posted since the last call over (GUI thread): the drift then starts 200 ms
    // after the update pass before it.
    void take_posted_value();

private:
    std::atomic<float> posted_value_{0.0f};
    std::atomic<uint32_t> posts_{0};
    uint32_t posts_taken_ = 0;
};

// A bar the user drags: the value follows the mouse continuously; no drift.
class vu_meter_edit : public vu_meter {
public:
    using vu_meter::vu_meter;
    ~vu_meter_edit() override;

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    void update(CDrawContext* context) override;
    int32_t onArrowKey(VstKeyCode& key) override;

    CPoint last_mouse{-1, -1};
};

} // namespace VST::Controls

namespace VST::quendel {

// The mixer strips' meter: shift-click switches it off, and then it shows its off picture
// (the meter bitmap from its top-left corner) when the control holds a second bitmap. With
// plain_meter set it draws and takes the mouse as the plain meter (the effect views' bars).
class vu_meter : public VST::Controls::vu_meter {
public:
    using VST::Controls::vu_meter::vu_meter;
    ~vu_meter() override;

    void draw(platform::gui::CDrawContext* context) override;
    platform::gui::CMouseEventResult onMouseDown(platform::gui::CPoint& where, const int32_t& buttons) override;
    platform::gui::CMouseEventResult onMouseUp(platform::gui::CPoint& where, const int32_t& buttons) override;
    platform::gui::CMouseEventResult onMouseMoved(platform::gui::CPoint& where, const int32_t& buttons) override;

    bool meter_on = true;
    bool plain_meter = false;
};

} // namespace VST::quendel
