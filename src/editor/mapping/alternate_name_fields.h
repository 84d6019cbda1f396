#pragma once
// The name fields at the top of the alternate page and of the legato page. While they only
// show, each names the layer's selected alternate (or legato entry) and takes no keys, no
// clicks and no focus. The page's menus start an edit through the editor's events; when the
// field lets the focus go with a changed text, the entry is renamed through the project (an
// alternate with its own section and that section's mixer channel). GUI thread only.
#include <cstdint>
#include <string>

#include "controls/quendel_names.h"
#include "controls/text_edit.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

// What the two fields share: show mode refusing keys, clicks and focus, the shown name drawn
// in place of the text, and the commit through the project when the focus goes.
class entry_name_field : public Controls::text_edit {
public:
    using Controls::text_edit::text_edit;

    static constexpr int32_t event_alternate_page = 0x10012;

    // The layer may go: back to showing, without it and without committing an edit.
    void detach();

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    void looseFocus() override;
    void takeFocus() override;
    void update(CDrawContext* context) override;
    int32_t onArrowKey(VstKeyCode& key) override;
    void draw_text(CDrawContext* context) override;

    // 0 shows the selected entry's name; otherwise an edit runs.
    int32_t mode = 0;
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's update
    sampler_engine* engine = nullptr;

protected:
    // The selected entry's name, shown while not editing; layer is set.
    virtual std::string shown_name() const = 0;
    // Renames the edited entry through the project.
    virtual void rename(const std::string& name) = 0;
};

class alternate_text_edit : public entry_name_field {
public:
    // Every argument of text_edit in its order, then the object the construction hands the
    // field and the engine through whose project alternates are renamed.
    alternate_text_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                        const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
                        const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset,
                        const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
                        const Controls::CColor& background_color, const Controls::CColor& selection_color,
                        const Controls::CColor& extra_color, uint32_t style, bool enabled, const std::string& text,
                        int32_t max_length, const std::string& font_name, int32_t font_size,
                        const CPoint& text_offset, int32_t alignment, int32_t font_style, int32_t font_style2,
                        CBitmap* alt_bitmap, const CPoint& alt_offset, int32_t message_id, void* owner,
                        const std::string& hint_text, void* name_owner, sampler_engine* engine);

    // Starts editing (1 a new alternate's name, 2 a rename) the alternate of that id: its name
    // becomes the text; an id that names no alternate leaves the text as it is.
    void begin_edit(int32_t edit_mode, int32_t id);
    // Marks itself dirty while editing, so that the caret blinks.
    void update(CDrawContext* context) override;

    // mode: 1 names a new alternate, 2 renames one. Named apart from the base's `editing`, the
    // caret's state.
    int32_t alternate_id = 0;
    void* name_owner;            // as given
    int32_t blink_phase = 0;     // 0..3 while editing

protected:
    std::string shown_name() const override;
    void rename(const std::string& name) override;
};

class legato_text_edit : public entry_name_field {
public:
    // Every argument of text_edit in its order, then the engine through whose project legato
    // entries are renamed.
    legato_text_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                     const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
                     const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset,
                     const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
                     const Controls::CColor& background_color, const Controls::CColor& selection_color,
                     const Controls::CColor& extra_color, uint32_t style, bool enabled, const std::string& text,
                     int32_t max_length, const std::string& font_name, int32_t font_size, const CPoint& text_offset,
                     int32_t alignment, int32_t font_style, int32_t font_style2, CBitmap* alt_bitmap,
                     const CPoint& alt_offset, int32_t message_id, void* owner, const std::string& hint_text,
                     sampler_engine* engine);

    // Without a layer nothing; else edits the name of the entry of that id: its name becomes
    // the text when the entry exists.
    void begin_edit(int32_t id);
    // mode 1 renames the entry legato_id.
    int32_t legato_id = 0;
    int32_t count = 0;

protected:
    std::string shown_name() const override;
    void rename(const std::string& name) override;
};

} // namespace VST::quendel
