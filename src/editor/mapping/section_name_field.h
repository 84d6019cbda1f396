#pragma once
// The zone page's section name field: a one-line text field above the zone map. While it only
// shows, it names where the selected zones lie ("multiple sections", "not in sections", the
// section's name, with the layer's zone-name flag also the zone's name) and takes no keys, no
// clicks and no focus. On request it renames a section: it then edits like the text field it
// is built on, and a changed text renames the section through the project when the field lets
// the focus go. GUI thread only.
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
    static constexpr int32_t event_section_names_changed = 0x1001D;
    static constexpr int32_t event_sections_changed = 0x1001E;
    // Bit 0 of the layer's second flags word: the summary also names the zone.
    static constexpr uint32_t zone_name_flag = 0x1;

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

    // Starts renaming (mode 1 to 3) the section of that id: its name becomes the text; an id
    // that names no section leaves the text as it is.
    void begin_edit(int32_t edit_mode, int32_t id);
    // What the field shows while it only shows: where the selected zones of the layer lie.
    std::string summary() const;

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    void looseFocus() override;
    void takeFocus() override;
    void update(CDrawContext* context) override;
    int32_t onArrowKey(VstKeyCode& key) override;
    void draw_text(CDrawContext* context) override;

    // 0 shows the summary; 1 to 3 edit the name of the section section_id (the value records
    // which request started the edit). Named apart from the base's `editing`, the caret's state.
    int32_t mode = 0;
    int32_t section_id = 0;
    void* zone_owner;            // the zone page's editing object, as given
    int32_t blink_phase = 0;     // 0..3 while editing
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's update
    sampler_engine* engine;

private:
    // Lets the focus go while only showing (the frame ignores a change inside its own).
    void refuse_focus();
};

} // namespace VST::quendel
