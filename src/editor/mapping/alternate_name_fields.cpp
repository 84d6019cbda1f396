#include "editor/mapping/alternate_name_fields.h"

#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

// The field lets the focus go while it only shows (the frame ignores a change inside its own).
void name_field_refuse_focus(Controls::text_edit& field, platform::gui::CFrame* frame) {
    if (frame && frame->getFocusView() == &field) frame->setFocusView(nullptr);
}

// Draws the field's background and, in place of its own text for the call, the shown name.
template <class Draw>
void name_field_draw_shown(Controls::text_edit& field, const std::string& shown, Draw&& draw) {
    const std::string own = field.text;
    const bool was_editing = field.editing;
    field.text = shown;
    field.editing = false;
    draw();
    field.text = own;
    field.editing = was_editing;
}

// Ends an edit without a commit: the text before the edit back, no change reported.
void name_field_drop_edit(Controls::text_edit& field, platform::gui::CFrame* frame) {
    if (field.editing) field.text = field.saved_text;
    field.editing = false;
    field.modified = false;
    field.selection_start = field.selection_end = -1;
    name_field_refuse_focus(field, frame);
    field.setDirty(true);
}

void name_field_send(CControlListener* listener, int32_t id) {
    if (auto* vst_listener = dynamic_cast<Controls::CVSTControlListener*>(listener)) vst_listener->message(id, nullptr);
}

} // namespace

alternate_text_edit::alternate_text_edit(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& background_offset,
    double value_scale, double value_offset, CBitmap* bitmap0, const CPoint& bitmap0_offset, CBitmap* selection_bitmap,
    const CPoint& selection_offset, const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
    const Controls::CColor& background_color, const Controls::CColor& selection_color,
    const Controls::CColor& extra_color, uint32_t style_word, bool is_enabled, const std::string& initial_text,
    int32_t maximum_length, const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
    int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap, const CPoint& alternative_offset,
    int32_t message, void* owner_pointer, const std::string& hint, void* names, sampler_engine* the_engine)
    : entry_name_field(size, listener, tag, background, background_offset, value_scale, value_offset, bitmap0,
                       bitmap0_offset, selection_bitmap, selection_offset, text_color, selected_text_color,
                       background_color, selection_color, extra_color, style_word, is_enabled, initial_text,
                       maximum_length, font, size_of_font, text_offset, align, style_of_font, second_font_style,
                       alternative_bitmap, alternative_offset, message, owner_pointer, hint),
      name_owner(names) {
    engine = the_engine;
}

legato_text_edit::legato_text_edit(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& background_offset,
    double value_scale, double value_offset, CBitmap* bitmap0, const CPoint& bitmap0_offset, CBitmap* selection_bitmap,
    const CPoint& selection_offset, const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
    const Controls::CColor& background_color, const Controls::CColor& selection_color,
    const Controls::CColor& extra_color, uint32_t style_word, bool is_enabled, const std::string& initial_text,
    int32_t maximum_length, const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
    int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap, const CPoint& alternative_offset,
    int32_t message, void* owner_pointer, const std::string& hint, sampler_engine* the_engine)
    : entry_name_field(size, listener, tag, background, background_offset, value_scale, value_offset, bitmap0,
                       bitmap0_offset, selection_bitmap, selection_offset, text_color, selected_text_color,
                       background_color, selection_color, extra_color, style_word, is_enabled, initial_text,
                       maximum_length, font, size_of_font, text_offset, align, style_of_font, second_font_style,
                       alternative_bitmap, alternative_offset, message, owner_pointer, hint) {
    engine = the_engine;
}

// ---- both fields ----------------------------------------------------------------------------

void entry_name_field::detach() {
    // Show mode first, so that letting the focus go commits nothing.
    mode = 0;
    layer = nullptr;
    name_field_drop_edit(*this, frame_);
}

CMouseEventResult entry_name_field::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!layer || mode == 0) {
        // The click still ends another field's editing.
        if (frame_) frame_->setFocusView(nullptr);
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return text_edit::onMouseDown(where, buttons);
}

int32_t entry_name_field::onKeyDown(VstKeyCode& key) { return mode == 0 ? -1 : text_edit::onKeyDown(key); }

int32_t entry_name_field::onKeyUp(VstKeyCode& key) { return mode == 0 ? -1 : text_edit::onKeyUp(key); }

int32_t entry_name_field::onArrowKey(VstKeyCode& key) { return mode == 0 ? -1 : text_edit::onArrowKey(key); }

void entry_name_field::looseFocus() {
    if (mode == 0) return;
    if (!editing) {
        // The focus never arrived: back to showing.
        mode = 0;
        setDirty(true);
        return;
    }
    const bool renamed = modified && text != saved_text && layer && engine;
    if (renamed) rename(text);
    // Renamed, or nothing to rename: the base reports no change either way.
    modified = false;
    mode = 0;
    text_edit::looseFocus();
    if (renamed) name_field_send(listener_, event_alternate_page);
}

void entry_name_field::takeFocus() {
    if (mode == 0) {
        editing = false;
        name_field_refuse_focus(*this, frame_);
        setDirty(true);
        return;
    }
    text_edit::takeFocus();
}

void entry_name_field::update(CDrawContext* context) {
    if (mode == 0) name_field_refuse_focus(*this, frame_);  // a focus the frame gave inside its own change
    text_edit::update(context);
}

void entry_name_field::draw_text(CDrawContext* context) {
    if (mode != 0) {
        text_edit::draw_text(context);
        return;
    }
    const std::string shown = layer ? shown_name() : std::string();
    name_field_draw_shown(*this, shown, [&] { text_edit::draw_text(context); });
}

// ---- the alternate's name ---------------------------------------------------------------------

void alternate_text_edit::begin_edit(int32_t edit_mode, int32_t id) {
    mode = edit_mode;
    alternate_id = id;
    if (layer)
        if (const dsp::sampler::alternate* a = layer->find_alternate(id)) set_text(a->get_name());
    setDirty(true);
}

void alternate_text_edit::update(CDrawContext* context) {
    if (mode != 0) setDirty(true);
    entry_name_field::update(context);
}

std::string alternate_text_edit::shown_name() const {
    const dsp::sampler::alternate* a = layer->find_alternate(layer->get_selected_alternate());
    return a ? a->get_name() : std::string();
}

void alternate_text_edit::rename(const std::string& name) { engine->get_project().rename_alternate(alternate_id, name); }

// ---- the legato entry's name ------------------------------------------------------------------

void legato_text_edit::begin_edit(int32_t id) {
    if (!layer) return;
    mode = 1;
    legato_id = id;
    if (const dsp::sampler::legato* l = layer->find_legato_entry(id)) set_text(l->get_name());
    setDirty(true);
}

std::string legato_text_edit::shown_name() const {
    const dsp::sampler::legato* l = layer->find_legato_entry(layer->get_selected_legato());
    return l ? l->get_name() : std::string();
}

void legato_text_edit::rename(const std::string& name) { engine->get_project().rename_legato(legato_id, name); }

} // namespace VST::quendel
