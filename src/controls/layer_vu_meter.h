#pragma once
// The selected layer's level meter: one band per output channel of the layer, each drawn as
// a level bar of the channel's held peak. The editor's idle reads the layer's channel count and
// peaks; the meter redraws only when one of them changed. A shift-click switches it on and
// off; switched off it shows its off picture (with a second bitmap) and follows nothing.
// GUI thread only; the peaks are the audio thread's, read without waiting for it.
#include <array>
#include <cstdint>

#include "controls/vu_meter.h"

class sampler_engine;

namespace VST::quendel {

class layer_vu_meter : public VST::Controls::vu_meter {
public:
    // The layer meters of the engine hold nine channels; a layer with more shows its first nine.
    static constexpr int32_t max_channels = 9;

    layer_vu_meter(const platform::gui::CRect& size, int32_t tag, platform::gui::CControlListener* listener,
                   platform::gui::CBitmap* meter, const platform::gui::CPoint& offset, int32_t lit_offset,
                   float range, float minimum, int32_t segment_size, uint32_t style, sampler_engine* engine,
                   bool on);
    ~layer_vu_meter() override;

    // Reads the selected layer's channel count and held peaks (none: one empty bar).
    void update(platform::gui::CDrawContext* context) override;
    bool isDirty() const override;
    void draw(platform::gui::CDrawContext* context) override;
    platform::gui::CMouseEventResult onMouseDown(platform::gui::CPoint& where, const int32_t& buttons) override;

    // One band: the unlit rest, then the lit part from the band's edge the style names.
    virtual void draw_bar(platform::gui::CDrawContext* context, const platform::gui::CRect& band,
                          const platform::gui::CPoint& band_offset, float level);

    sampler_engine* engine;  // not owned
    bool on;
    int32_t drawn_count = 0;
    int32_t channel_count = 1;
    std::array<float, max_channels> levels{};
    std::array<float, max_channels> drawn_levels{};
};

} // namespace VST::quendel
