#pragma once
// The two small views that follow the slice display through "saro_slice_changed": the slice
// pad (a key pad bound to one of the eight slots: it shows whether its slot holds a slice, is
// selected or sounds, tells the display when pressed, and takes a dropped slice payload into
// its slot) and the move area (the time ruler over the display, which paints the selected
// slot's range as a band in the slot's colour). GUI thread only.
#include <cstdint>
#include <vector>

#include "base/notifications/observer.h"
#include "controls/audio_display_draw.h"
#include "controls/display_move_area.h"
#include "controls/keyboard_key_display.h"
#include "voice/zone.h"

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

// The slot colours: bright frames the selected region and fills the band, dark fills regions.
struct saro_slot_colour {
    CColor bright;
    CColor dark;
};
const saro_slot_colour& saro_slot_colour_of(int32_t slot);

class saro_slice_keyboard_key_display : public keyboard_key_display {
public:
    // The four state images stacked in the background, each state_height high.
    enum image : int32_t { image_plain = 0, image_held = 1, image_selected = 2, image_empty = 3 };

    saro_slice_keyboard_key_display(const CRect& size, CControlListener* listener, CBitmap* background,
                                    const CPoint& offset, uint32_t style, int32_t state_height, sampler_engine* engine,
                                    const std::vector<int32_t>& keys, int32_t slot, int32_t velocity_min,
                                    int32_t velocity_max, dsp::sampler::layer_audio* layer);
    ~saro_slice_keyboard_key_display() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void update(CDrawContext* context) override;

    void on_slice_changed(const corvath::notification_ptr& message, dsp::sampler::layer_audio* of, int32_t selected,
                          int32_t mask);
    int32_t shown_image() const;

    dsp::sampler::layer_audio* const layer;
    const int32_t slot;
    int32_t selected_slot = -1;
    int32_t slot_mask = 0;
    int32_t state_height;
    // The first audio zone at the last update, kept while the layer has no zone.
    dsp::sampler::zone_ptr noted_zone;

private:
    corvath::observer_ex_3<saro_slice_keyboard_key_display, corvath::observer_default_trait<dsp::sampler::layer_audio*>,
                           corvath::observer_default_trait<int32_t>, corvath::observer_default_trait<int32_t>>
        changed_observer_;
};

class saro_slice_display_move_area : public display_move_area {
public:
    saro_slice_display_move_area(const CRect& size, platform::gui::CControlListener* listener, int32_t tag,
                                 platform::gui::CBitmap* background, const CPoint& background_offset,
                                 float units_per_second, int64_t width, const std::string& font_name,
                                 int32_t font_size, const CColor& color, int32_t ruler_offset);
    ~saro_slice_display_move_area() override;

    // The ruler, then the selected slot's band.
    void draw_handle(CDrawContext* context) override;
    void on_slice_changed(const corvath::notification_ptr& message, dsp::sampler::layer_audio* of, int32_t selected,
                          int32_t mask);
    // The display's geometry (null: the display shows nothing); the ruler reads it too.
    void set_geometry(VST::Controls::audio_draw_data_ref geometry);
    // The column of a frame in the move area's image, lined up with the display's regions.
    int64_t column_of(int32_t frame) const;

    int32_t selected_slot = -1;
    int32_t band_start = 0;
    int32_t band_end = 0;
    VST::Controls::audio_draw_data_ref geometry;

private:
    time_view_info ruler_view_;
    corvath::observer_ex_3<saro_slice_display_move_area, corvath::observer_default_trait<dsp::sampler::layer_audio*>,
                           corvath::observer_default_trait<int32_t>, corvath::observer_default_trait<int32_t>>
        changed_observer_;
};

} // namespace VST::quendel
