#pragma once
// The stacked channel bars of the level meter, level meter pro and calibration views: one bar
// per channel of the chain, dividing a fixed band by a table of breakpoints per channel count,
// centred in the band, each bar drawing the rows of the one meter picture it covers so that the
// stack shows a single picture. The level meter and the calibration share the 22-row table, the
// level meter pro has its own of 43 rows.
//
// Counts outside the tables: a chain without channels shows no bar; more than nine channels
// are laid out as nine. Nothing here reads past the tables or the nine bars. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/effects/module_fx_edit_view.h"

namespace VST::quendel {

class mixer_peak_info;
class vu_meter;

inline constexpr std::size_t stack_bars = 9;
// Row n: the breakpoints 0..n of a band divided for n channels (cells past n are 0).
using stack_table = std::array<std::array<int32_t, stack_bars + 1>, stack_bars + 1>;
extern const stack_table narrow_stack_rows;  // the 22-row band
extern const stack_table wide_stack_rows;    // the level meter pro's 43-row band

struct stack_form {
    const stack_table* rows = &narrow_stack_rows;
    int32_t band = 22;
    // The band's first row and the bars' left and right edges, in view coordinates.
    CCoord top = 28;
    CCoord left = 5;
    CCoord right = 241;
    // The meter picture's top-left in the sheet.
    CPoint picture{1, 172};
};

struct stack_bar {
    CRect rect;      // in view coordinates; kept from the last layout for bars not placed
    CPoint picture;  // where the bar's unlit image starts
    bool placed = false;
};
struct stack_layout {
    int32_t channels = 0;  // the count laid out, 0..9
    int32_t margin = 0;    // rows above the stack that centre it in the band
    std::array<stack_bar, stack_bars> bars{};
};

// The stack for a channel count; rects of bars beyond the count come from `previous`.
stack_layout layout_stack(const stack_form& form, int32_t channel_count,
                          const std::array<CRect, stack_bars>& previous);

// Lays the bars out in the view at its current place (with redraw where a rectangle moves),
// gives each its picture offset and shows the used ones while the view is open. Returns the
// count laid out.
int32_t place_stack(const module_fx_edit_view& view, const stack_form& form,
                    const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t channel_count,
                    bool open);

// A bar of the level meter or the calibration: the plain level meter over the header sheet's
// picture, its lit image lit_rows below, horizontal, no listener.
vu_meter* make_stack_bar(const module_fx_edit_view& view, const CRect& rect, int32_t tag, const CPoint& picture);
// A peak readout listening to the view: the level in dB, "inf" at -120 and below, drawn in
// over_colour above 0 dB; its background the view's picture at its own place.
mixer_peak_info* make_stack_readout(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                    CBitmap* background, const CColor& over_colour);

// The view's own dirty question without its children: true when the view itself or its height
// is dirty. Visible bars waiting to be drawn go to the frame as one rectangle around them all,
// other dirty children (the readouts) each as its own, so that a new level redraws the band
// and not the panel (true where the view has no frame or list to tell).
bool stack_view_dirty(const module_fx_edit_view& view,
                      const std::array<VST::Controls::CVSTControl*, stack_bars>& bars);

// The channels a chain's configuration lays out: 0 without a layout, else its count.
int32_t stack_channels(const dsp::sampler::audio_channel_info& info);

// A redraw of the bars alone, made of copies: the view's look under the stack and the bars'
// images, each kept as an opaque picture (drawn over anything, an opaque picture gives its own
// pixels, so a copy of it is what drawing it gives), and a new level copies the look once and
// each bar's parts from the images in one go, without the set-up of a drawing per part. The
// pictures are made again when the look, the images' bitmap (its pixels or keying), the view's
// size or place in its look, the stack's layout or the fold state changed; while a picture is
// not opaque, or the clip reaches beyond the stack or over another control, the view draws as
// usual. GUI thread only.
class kept_stack {
public:
    struct part {
        CRect dest;      // list coordinates, as the bar draws
        CPoint source;   // in the bars' bitmap
    };
    // Puts bar i's parts (empty ones skipped) into the list and returns how many it put.
    using take_parts = std::size_t (*)(VST::Controls::CVSTControl& bar, part* into);
    static constexpr std::size_t parts_per_bar = 3;

    kept_stack() = default;
    ~kept_stack();
    kept_stack(const kept_stack&) = delete;
    kept_stack& operator=(const kept_stack&) = delete;

    // Draws the view in the clip from the pictures; false (nothing drawn) where it draws as usual.
    // images: how many images lie lit_offset rows apart in the bitmap under each bar's own.
    bool draw(module_fx_edit_view& view, CDrawContext* context, bool open,
              const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t images, int32_t lit_offset,
              take_parts take);

    // Whether draw() would draw from the pictures now (making them first where needed): it then
    // paints every pixel of the clip, and nothing under the view there needs drawing.
    bool ready(module_fx_edit_view& view, CDrawContext* context, bool open,
               const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t images, int32_t lit_offset);

    bool kept() const { return look_ != nullptr; }
    // Pictures made so far: once per look, layout and fold state in which the stack drew.
    int32_t made() const { return made_; }

private:
    struct key : kept_look_key {
        bool open = false;
        bool transparent = false;
        int32_t image_count = 0;
        int32_t lit_offset = 0;
        std::array<CRect, stack_bars> bars{};  // view coordinates, empty for hidden bars
        std::array<CPoint, stack_bars> sources{};
        friend bool operator==(const key&, const key&) = default;
    };
    void drop();
    void make(module_fx_edit_view& view, const key& k, const CRect& area);

    key key_;
    bool tried_ = false;
    CRect area_;    // the stack in view coordinates
    CRect clip_;    // the clip ready() found, in view coordinates
    CRect images_;  // the bitmap's rectangle kept in images
    platform::gui::COffscreenContext* look_ = nullptr;
    platform::gui::COffscreenContext* image_picture_ = nullptr;
    int32_t made_ = 0;
};

} // namespace VST::quendel
