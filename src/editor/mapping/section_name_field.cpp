#include "editor/mapping/section_name_field.h"

#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

constexpr const char* section_field_multiple = "multiple sections";
constexpr const char* section_field_none = "not in sections";
constexpr const char* section_field_separator = " / ";
constexpr const char* section_field_multiple_selection = "multiple selection";

const dsp::sampler::keygroup* section_field_find(const dsp::sampler::layer_audio& layer, int32_t id) {
    for (const dsp::sampler::keygroup& s : layer.get_sections())
        if (s.get_id() == id) return &s;
    return nullptr;
}

} // namespace

section_text_edit::section_text_edit(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& background_offset,
    double value_scale, double value_offset, CBitmap* bitmap0, const CPoint& bitmap0_offset, CBitmap* selection_bitmap,
    const CPoint& selection_offset, const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
    const Controls::CColor& background_color, const Controls::CColor& selection_color,
    const Controls::CColor& extra_color, uint32_t style_word, bool is_enabled, const std::string& initial_text,
    int32_t maximum_length, const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
    int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap, const CPoint& alternative_offset,
    int32_t message, void* owner_pointer, const std::string& hint, void* zones, sampler_engine* the_engine)
    : text_edit(size, listener, tag, background, background_offset, value_scale, value_offset, bitmap0,
                bitmap0_offset, selection_bitmap, selection_offset, text_color, selected_text_color, background_color,
                selection_color, extra_color, style_word, is_enabled, initial_text, maximum_length, font,
                size_of_font, text_offset, align, style_of_font, second_font_style, alternative_bitmap,
                alternative_offset, message, owner_pointer, hint),
      zone_owner(zones),
      engine(the_engine) {}

void section_text_edit::begin_edit(int32_t edit_mode, int32_t id) {
    mode = edit_mode;
    section_id = id;
    if (layer)
        if (const dsp::sampler::keygroup* s = section_field_find(*layer, id)) set_text(s->get_name());
    setDirty(true);
}

std::string section_text_edit::summary() const {
    if (!layer) return {};
    const bool with_zone = (layer->get_second_flags() & zone_name_flag) != 0;
    const auto with = [&](const char* first, const std::string& rest) {
        return with_zone ? std::string(first) + section_field_separator + rest : std::string(first);
    };
    const int32_t selected = layer->count_selected_zones();
    if (selected >= 2) {
        enum class common { unset, none, section } kind = common::unset;
        int32_t common_id = 0;
        bool mixed = false;
        for (const dsp::sampler::zone_ptr& z : layer->get_zones()) {
            if (!z->is_selected()) continue;
            const dsp::sampler::keygroup* s = section_field_find(*layer, z->get_section_id());
            if (s) {
                if (kind == common::unset) {
                    kind = common::section;
                    common_id = s->get_id();
                } else if (kind == common::none || common_id != s->get_id()) {
                    mixed = true;
                }
            } else if (kind == common::unset) {
                kind = common::none;
            } else if (kind == common::section) {
                mixed = true;
            }
            if (mixed) break;
        }
        if (mixed) return with(section_field_multiple, section_field_multiple_selection);
        if (kind == common::none) return with(section_field_none, section_field_multiple_selection);
        if (kind == common::unset) return {};
        const dsp::sampler::keygroup* s = section_field_find(*layer, common_id);
        return s ? with(s->get_name().c_str(), section_field_multiple_selection) : std::string();
    }
    if (selected == 1) {
        const dsp::sampler::zone_ptr first = layer->get_first_selected_zone();
        if (!first) return {};
        int32_t count = 0;
        const dsp::sampler::keygroup* found = nullptr;
        for (const dsp::sampler::keygroup& s : layer->get_sections())
            if (s.get_id() == first->get_section_id()) {
                if (!found) found = &s;
                ++count;
            }
        if (count >= 2) return with(section_field_multiple, first->get_name());
        if (count == 1) return with(found->get_name().c_str(), first->get_name());
        return with(section_field_none, first->get_name());
    }
    const int32_t rows = layer->count_selected_mapping_rows();
    if (rows >= 2) return with(section_field_multiple, std::string());
    if (rows != 1) return {};
    const uint32_t flags = layer->get_flags();
    if ((flags & dsp::sampler::layer_audio::flag_show_unsectioned) != 0) return with(section_field_none, std::string());
    for (const dsp::sampler::keygroup& s : layer->get_sections())
        if (s.has_flag(dsp::sampler::keygroup::flag_shown)) return with(s.get_name().c_str(), std::string());
    // The one row is the MIDI-file row.
    return {};
}

void section_text_edit::refuse_focus() {
    if (frame_ && frame_->getFocusView() == this) frame_->setFocusView(nullptr);
}

CMouseEventResult section_text_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!layer || mode == 0) {
        // The click still ends another field's editing.
        if (frame_) frame_->setFocusView(nullptr);
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return text_edit::onMouseDown(where, buttons);
}

int32_t section_text_edit::onKeyDown(VstKeyCode& key) { return mode == 0 ? -1 : text_edit::onKeyDown(key); }

int32_t section_text_edit::onKeyUp(VstKeyCode& key) { return mode == 0 ? -1 : text_edit::onKeyUp(key); }

void section_text_edit::looseFocus() {
    if (mode == 0) return;
    if (!editing) {
        // Nothing was edited (the focus never arrived): back to the summary.
        mode = 0;
        setDirty(true);
        return;
    }
    if (modified && layer && engine) {
        const std::string name = text;
        engine->get_project().rename_selected_layer_section(section_id, name);
        // The base reports no change: the rename is done.
        modified = false;
        if (auto* vst_listener = dynamic_cast<Controls::CVSTControlListener*>(listener_)) {
            vst_listener->message(event_section_names_changed, nullptr);
            vst_listener->message(event_sections_changed, nullptr);
        }
    }
    mode = 0;
    text_edit::looseFocus();
}

void section_text_edit::takeFocus() {
    if (mode == 0) {
        editing = false;
        refuse_focus();
        setDirty(true);
        return;
    }
    text_edit::takeFocus();
}

void section_text_edit::update(CDrawContext* context) {
    if (mode != 0) {
        setDirty(true);
    } else if (frame_ && frame_->getFocusView() == this) {
        // The focus arrived inside a change the frame made itself, which ignored the refusal.
        refuse_focus();
    }
    text_edit::update(context);
}

int32_t section_text_edit::onArrowKey(VstKeyCode& key) { return mode == 0 ? -1 : text_edit::onArrowKey(key); }

void section_text_edit::draw_text(CDrawContext* context) {
    if (mode != 0) {
        text_edit::draw_text(context);
        return;
    }
    // The base draws the background and a text that is not being edited: the summary in place
    // of the field's own text for the call.
    const std::string own = text;
    const bool was_editing = editing;
    text = summary();
    editing = false;
    text_edit::draw_text(context);
    text = own;
    editing = was_editing;
}

} // namespace VST::quendel
