#pragma once
// The zone page's section name field: a one-line text field above the zone map that shows
// where the selected zones lie and, on request, renames a section. Until the zone editing
// operations take its mouse, keys, focus and drawing over, it behaves as the text field it is
// built on. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/quendel_names.h"
#include "controls/text_edit.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class section_text_edit : public Controls::text_edit {
public:
    // Every argument of text_edit in its order, then the zone page's editing object and the
    // engine through whose project sections are renamed.
    section_text_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                      const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
                      const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset,
                      const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
                      const Controls::CColor& background_color, const Controls::CColor& selection_color,
                      const Controls::CColor& extra_color, uint32_t style, bool enabled, const std::string& text,
                      int32_t max_length, const std::string& font_name, int32_t font_size, const CPoint& text_offset,
                      int32_t alignment, int32_t font_style, int32_t font_style2, CBitmap* alt_bitmap,
                      const CPoint& alt_offset, int32_t message_id, void* owner, const std::string& hint_text,
                      void* zone_owner, sampler_engine* engine);

    // 0 shows the summary; 1 to 3 edit the name of the section section_id (the value records
    // which request started the edit). Named apart from the base's `editing`, the caret's state.
    int32_t mode = 0;
    int32_t section_id = 0;
    void* zone_owner;            // the zone page's editing object, as given
    int32_t blink_phase = 0;     // 0..3 while editing
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's update
    sampler_engine* engine;
};

} // namespace VST::quendel
