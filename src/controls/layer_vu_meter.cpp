#include "controls/layer_vu_meter.h"

#include <algorithm>
#include <cmath>

#include "controls/clip_scope.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/bitmap.h"

namespace VST::quendel {

using namespace platform::gui;
namespace meter_style = VST::Controls::meter_style;

layer_vu_meter::layer_vu_meter(const CRect& size, int32_t tag, CControlListener* listener, CBitmap* meter,
                               const CPoint& offset, int32_t lit, float range, float minimum, int32_t segments,
                               uint32_t style_word, sampler_engine* owner, bool on_at_start)
    : VST::Controls::vu_meter(size, tag, meter, offset, lit, range, minimum, segments, style_word, listener),
      engine(owner),
      on(on_at_start) {}

layer_vu_meter::~layer_vu_meter() = default;

void layer_vu_meter::update(CDrawContext*) {
    take_posted_value();
    int32_t count = 1;
    std::array<float, max_channels> peaks{};
    if (engine) {
        // Inside the engine's section the layer cannot be deleted; the audio thread never takes
        // it, and the peaks it writes are relaxed atomics.
        in_engine_section(*engine, [&] {
            const dsp::sampler::layer_audio* layer = engine->get_project().get_selected_layer();
            if (!layer) return;
            count = std::clamp(layer->get_output_configuration().get_channel_count(), 0, max_channels);
            for (int32_t i = 0; i < count; ++i) peaks[size_t(i)] = layer->get_channel_meter(i).get_peak();
        });
    }
    channel_count = count;
    levels = peaks;
}

bool layer_vu_meter::isDirty() const {
    // Switched off, the picture depends on neither count nor levels.
    if (on) {
        const int32_t n = std::clamp(channel_count, 0, max_channels);
        if (drawn_count != n) return true;
        for (int32_t i = 0; i < n; ++i)
            if (levels[size_t(i)] != drawn_levels[size_t(i)]) return true;
    }
    return VST::Controls::vu_meter::isDirty();
}

void layer_vu_meter::draw(CDrawContext* context) {
    take_posted_value();
    if (!on) {
        CBitmap* meter = getBackground();
        if (!get_bitmap(1) || !meter) return;  // nothing drawn: stays dirty
        if (getTransparency())
            meter->drawTransparent(context, size_, CPoint(0, 0));
        else
            meter->draw(context, size_, CPoint(0, 0));
        setDirty(false);
        return;
    }
    const int32_t n = std::clamp(channel_count, 0, max_channels);
    if (n > 0) {
        // The bands are laid out over one pixel more than the control holds: keep that pixel out.
        VST::Controls::clip_scope clip(context, size_);
        const bool stacked = style & meter_style::horizontal;
        const double extent = double((stacked ? size_.height() : size_.width()) + 1);
        const auto v = [&](int32_t i) { return CCoord(std::trunc(double(i) * extent / n + 0.5)); };
        for (int32_t i = 0; i < n; ++i) {
            const CCoord from = v(i), to = v(i + 1);
            const CRect band = stacked ? CRect(size_.left, size_.top + from, size_.right, size_.top + to)
                                       : CRect(size_.left + from, size_.top, size_.left + to, size_.bottom);
            draw_bar(context, band, stacked ? CPoint(0, from) : CPoint(from, 0), levels[size_t(i)]);
        }
    }
    drawn_count = n;
    drawn_levels = levels;
    setDirty(false);
}

void layer_vu_meter::draw_bar(CDrawContext* context, const CRect& band, const CPoint& band_offset, float level) {
    CBitmap* meter = getBackground();
    if (!meter || (style & meter_style::no_bitmap) || segment_size <= 0) return;
    const CPoint unlit(bitmap_offsets[0].x + band_offset.x, bitmap_offsets[0].y + band_offset.y);
    const double shown = (style & meter_style::complement) ? double(getMax()) - double(level) : double(level);
    const CCoord n = VST::Controls::meter_lit_length(band, style, segment_size, shown);
    VST::Controls::draw_meter_parts(context, meter, VST::Controls::layout_meter(band, unlit, lit_offset, style, n),
                                    getTransparency());
}

CMouseEventResult layer_vu_meter::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    take_posted_value();
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    if ((buttons & kLButton) && (buttons & kShift)) {
        on = !on;
        setDirty(true);
    }
    end_drag();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::quendel
