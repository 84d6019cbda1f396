#pragma once
// A meter of up to 32 bars side by side (or stacked), with separator strips between them, each
// bar drawn like a level meter's. The owner sets the channel count and offers each bar its
// values; the _ex form keeps the highest value offered and lets it fall back on its own.
// GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "controls/vst_control.h"

namespace VST::Controls {

class multi_vu_meter : public CVSTControl {
public:
    static constexpr int32_t max_channels = 32;

    multi_vu_meter(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* meter, const CPoint& offset,
                   float first_extra, float second_extra, const CPoint& separator_origin, int32_t lit_offset,
                   int32_t segment_size, uint32_t style, int32_t separator_width);
    ~multi_vu_meter() override;

    void draw(CDrawContext* context) override;
    // The parts draw() paints for the bars and separators, in its order, each limited to the
    // control, with draw()'s record of what it drew; the count put (at most room). For a caller
    // that copies the parts itself; bars drawn by an overridden draw_channel are not covered.
    struct part {
        CRect dest;
        CPoint source;
    };
    std::size_t take_parts(part* into, std::size_t room);
    // Dirty when the channel count or a value moved since the last draw, else the kit's rule.
    bool isDirty() const override;

    // Where bar `channel` (starting `start` pixels along the meter) lies in the bitmap.
    virtual CPoint get_channel_origin(int32_t channel, CCoord start) const;
    virtual CPoint get_separator_origin(int32_t channel) const;
    virtual void draw_separator(CDrawContext* context, const CRect& strip, int32_t channel);
    // One bar inside rect: lit from the edge the style names, in whole segments.
    virtual void draw_channel(CDrawContext* context, const CRect& rect, const CPoint& source, float value);
    // Only the strip between what drawn_value lit and what value lights: from the lit image
    // when the bar grew, else from the unlit one.
    virtual void draw_channel_change(CDrawContext* context, const CRect& rect, const CPoint& source, float value,
                                     float drawn_value);
    // Indexes outside 0..31 are ignored; a NaN counts as 0.
    virtual void set_channel_value(int32_t channel, float value);

    // The count the bars are drawn for: channel_count within 0..32.
    int32_t shown_channels() const;

    int32_t channel_count = 1;
    int32_t drawn_count = 0;
    std::array<float, max_channels> values{};
    std::array<float, max_channels> drawn_values{};
    int32_t segment_size;
    int32_t lit_offset;
    float extra[2];
    int32_t separator_width;
    CPoint separator_origin;

protected:
    // The bars' and separators' places in drawing order: bar(channel, rect, origin) and
    // separator(channel, strip).
    template <class Bar, class Separator>
    void lay_out(Bar&& bar, Separator&& separator) const;
    // The lit pixels of value in rect (the complement taken with its style bit).
    CCoord lit_pixels(const CRect& rect, float value) const;
    void draw_part(CDrawContext* context, const CRect& dest, const CPoint& source);
};

class multi_vu_meter_ex : public multi_vu_meter {
public:
    multi_vu_meter_ex(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* meter,
                      const CPoint& offset, float first_extra, float second_extra, const CPoint& separator_origin,
                      int32_t lit_offset, int32_t segment_size, uint32_t style, int32_t separator_width);
    ~multi_vu_meter_ex() override;

    // Held values fall by 0.002 per ms (a full scale in half a second) once held for 25 ms.
    void update(CDrawContext* context) override;
    // Taken only above the held value; its time starts the hold.
    void set_channel_value(int32_t channel, float value) override;

    int32_t last_update_ms;
    std::array<int32_t, max_channels> last_set_ms{};
};

} // namespace VST::Controls
