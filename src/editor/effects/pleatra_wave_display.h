#pragma once
// The convolution reverbs' impulse displays: the waveform of the loaded impulse (the base's),
// with the left edge and base line, a separator above every shown lane after the first, and
// the fade-out that size, tail and tail curve apply: the full-level line to the size point, a
// curve (power 9 |k| + 1 of the curve amount k) falling to zero at the tail's end, and dotted
// markers at both points. The display redraws whenever the module marks its shape changed.
//
// The draw data holds a counted reference to the source it shows, so a source the module lets
// go of meanwhile (a preset or a drop on another thread) stays readable until the display
// takes the next one. GUI thread only; nothing is allocated while drawing.
#include <array>
#include <cstdint>

#include "controls/audio_display_draw.h"
#include "controls/overview_feed.h"

namespace dsp::sampler {
class pleatra_dsp_fx_module_base;
class pleatra_dsp_fx_module;
class pleatra_pro_dsp_fx_module;
} // namespace dsp::sampler

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;

// The segment value of the fade at index i of n: k > 0 ((n - i) / n)^p, k < 0 1 - (i / n)^p,
// k = 0 1 - i / n, with p = 9 |k| + 1.
double pleatra_fade_value(double k, int32_t i, int32_t n);

class pleatra_impulse_display : public VST::Controls::audio_display_draw {
public:
    static constexpr int32_t max_columns = 512;

    // curve: the overlay's lines; marker and separator colours as the base keeps them.
    pleatra_impulse_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* background,
                            const CPoint& background_offset, dsp::sampler::pleatra_dsp_fx_module_base& module,
                            const CColor& curve, const CColor& wave, const CColor& marker, const CColor& separator);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& update) override;
    // The module's shape-changed mark, else the base's.
    bool isDirty() const override;
    CPoint getDrawOrigin() const override { return CPoint(0, 0); }

    // Shows the module's impulse whole, or nothing without one.
    void show_impulse();
    // Takes the impulse's overview once the worker built it; true when it went in.
    bool poll_overview();
    bool is_reading_overview() const { return feed.is_waiting(); }

    // The fade's columns of the last draw (A, B), for tests.
    int32_t get_fade_start_column() const { return fade_a; }
    int32_t get_fade_end_column() const { return fade_b; }

    CColor curve_colour;

private:
    void draw_overlay(CDrawContext* context);
    // Appends the dots of a marker: every step pixels from top while y < bottom - 1, then
    // bottom - 1; both markers are filled at once.
    void add_dotted_line(int32_t x, int32_t top, int32_t bottom, int32_t step);

    dsp::sampler::pleatra_dsp_fx_module_base* module;
    std::array<CRect, max_columns + 16> spans{};
    static constexpr std::size_t max_dots = 2 * (max_columns / 2 + 2);
    std::array<CRect, max_dots> dots{};
    std::size_t dot_count = 0;
    int32_t fade_a = 0;
    int32_t fade_b = 0;
    // Last: its worker is cancelled and joined before the rest goes.
    VST::Controls::overview_feed feed;
};

class pleatra_wave_display : public pleatra_impulse_display {
public:
    pleatra_wave_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* background,
                         const CPoint& background_offset, dsp::sampler::pleatra_dsp_fx_module& module,
                         const CColor& curve, const CColor& wave, const CColor& marker, const CColor& separator);
};

class pleatra_pro_wave_display : public pleatra_impulse_display {
public:
    pleatra_pro_wave_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* background,
                             const CPoint& background_offset, dsp::sampler::pleatra_pro_dsp_fx_module& module,
                             const CColor& curve, const CColor& wave, const CColor& marker, const CColor& separator);
};

} // namespace VST::quendel
