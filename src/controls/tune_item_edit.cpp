#include "controls/tune_item_edit.h"

#include "controls/control_bounds.h"
#include "gui/frame.h"
#include "modulation/note_names.h"
#include "voice/tuning.h"

namespace VST::quendel {

using platform::gui::kLeftText;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;

namespace {

Controls::control_setup background_setup(CBitmap* highlight_background, const CPoint& background_offset,
                                         uint32_t style, int32_t alpha = 128) {
    Controls::control_setup setup;
    setup.bitmaps[0] = highlight_background;
    setup.bitmap_offsets[0] = background_offset;
    setup.style = style;
    setup.alpha = alpha;
    return setup;
}

} // namespace

// ---- the rows of a step table ---------------------------------------------------------------

tune_item_edit::tune_item_edit(const CRect& size, CControlListener* listener, int32_t tag,
                               CBitmap* background, CBitmap* highlight_background,
                               const CPoint& background_offset, const CPoint& field_offset, uint32_t style_,
                               tuning* shown, const CColor& text_color_, const CColor& selected_text_color,
                               const CColor& background_color, const CColor& selection_color,
                               const CColor& extra_color, const std::string& font_name_, int32_t font_size_,
                               const CColor& inactive_color_, int32_t column_, int32_t row_height_,
                               int32_t row_gap_, int32_t rows_, CBitmap* field_alt_bitmap,
                               const CPoint& field_alt_offset)
    : Controls::CVSTControl(size, listener, tag, background,
                            background_setup(highlight_background, background_offset, style_)),
      text_color(text_color_), inactive_color(inactive_color_), font_name(font_name_),
      font_size(Controls::bounds::font_size(font_size_)), column(column_), row_height(Controls::bounds::size(row_height_)),
      row_gap(Controls::bounds::pixels(row_gap_)), rows(std::min(Controls::bounds::count(rows_), tuning::key_count - 1)),
      tuning_shown(shown) {
    bitmap_offsets[0] = Controls::bounds::offset(bitmap_offsets[0]);
    bitmap_offsets[1] = Controls::bounds::offset(field_offset);
    // Over the first row until a click moves it; an unchanged commit sends message 0 to us.
    field = new Controls::text_edit(
        CRect(size.left, size.top, size.right, size.top + row_height),
        static_cast<Controls::CVSTControlListener*>(this), 1, nullptr, CPoint(), 0.0, 0.0, nullptr, CPoint(),
        nullptr, CPoint(), text_color, selected_text_color, background_color, selection_color, extra_color,
        Controls::text_style::message_when_unchanged, true, "1", max_text_length, font_name, font_size,
        CPoint(2, 0), 0, 0, 0, field_alt_bitmap, Controls::bounds::offset(field_alt_offset), 0, nullptr, "");
}

tune_item_edit::~tune_item_edit() {
    // The frame may still hold the field as its focus: it must no longer reach us.
    field->setListener(nullptr);
    if (frame_ && frame_->getFocusView() == field) frame_->setFocusView(nullptr);
    field->forget();
}

void tune_item_edit::set_tuning(tuning* shown) {
    if (editing == 0) {
        // Closed without a commit: the typed text belongs to the tuning it was typed for.
        field->setListener(nullptr);
        close_field();
        field->setListener(static_cast<Controls::CVSTControlListener*>(this));
        field->modified = false;
        editing = -1;
    }
    tuning_shown = shown;
    setDirty(true);
}

void tune_item_edit::end_edit() {
    editing = -1;
    setDirty(true);
}

bool tune_item_edit::isDirty() const {
    if (editing == 0 && field->isDirty()) return true;
    return Controls::CVSTControl::isDirty();
}

void tune_item_edit::update(CDrawContext* context) {
    Controls::CVSTControl::update(context);
    field->update(context);
}

void tune_item_edit::setParentView(CView* parent) {
    Controls::CVSTControl::setParentView(parent);
    field->setParentView(parent);
}

void tune_item_edit::setParentFrame(platform::gui::CFrame* frame) {
    Controls::CVSTControl::setParentFrame(frame);
    field->setParentFrame(frame);
}

bool tune_item_edit::entry_editable(int32_t entry) const {
    if (!tuning_shown) return false;
    if (column == 1 && (tuning_shown->get_flags() & tuning::flag_two_tables) == 0) return false;
    return entry >= 1 && entry <= tuning_shown->get_steps() && entry < tuning::key_count;
}

void tune_item_edit::draw(CDrawContext* context) {
    draw_background_bitmap(context);
    if (tuning_shown) {
        context->setFont(font_name, font_size);
        const bool table_in_use = column != 1 || (tuning_shown->get_flags() & tuning::flag_two_tables) != 0;
        const tuning::step_table& table =
            column == 1 ? tuning_shown->second_steps() : tuning_shown->first_steps();
        const CCoord pitch = CCoord(row_height) + row_gap;
        for (int32_t r = 1; r <= rows && r < tuning::key_count; ++r) {
            const std::string_view text = table[size_t(r)].view();
            if (text.empty()) continue;
            context->setFontColor(table_in_use && r <= tuning_shown->get_steps() ? text_color
                                                                                 : inactive_color);
            const CCoord top = size_.top + (r - 1) * pitch;
            context->drawString(text, CRect(size_.left + 2, top, size_.right, top + row_height), false,
                                kLeftText);
        }
        if (editing == 0) {
            field->draw(context);
            field->setDirty(false);
        }
    }
    setDirty(false);
}

CMouseEventResult tune_item_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    // A gap, or rows of no height, open nothing. Heights and gaps are held to the pixel bound:
    // their sum fits, and the row's top is reckoned in 64 bits.
    const int64_t pitch = int64_t(row_height) + row_gap;
    const CCoord dy = where.y - size_.top;
    if (!tuning_shown || pitch <= 0 || row_height <= 0 || dy < 0 || dy % pitch >= row_height)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (dy / pitch >= rows) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const auto row = int32_t(dy / pitch);
    const int32_t entry = row + 1;
    if (!entry_editable(entry)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;

    // Another row open: it ends as a click elsewhere would end it, before the field moves.
    if (editing == 0 && field->editing && field->getTag() != entry) close_field();

    const tuning::step_table& table =
        column == 1 ? tuning_shown->second_steps() : tuning_shown->first_steps();
    if (!field->editing) {
        field->text = std::string(table[size_t(entry)].view());
        field->saved_text = field->text;
        field->modified = false;
    }
    field->setDirty(true);
    const CCoord top = size_.top + CCoord(row) * pitch;
    field->setViewSize(CRect(size_.left, top, size_.right, top + row_height));
    field->setTag(entry);
    editing = 0;
    setDirty(true);
    return field->onMouseDown(where, buttons);
}

void tune_item_edit::close_field() {
    if (frame_ && frame_->getFocusView() == field)
        frame_->setFocusView(nullptr);
    else
        field->looseFocus();
}

void tune_item_edit::valueChanged(CDrawContext* context, CControl* control) {
    if (control != field) return;
    // The entry comes back from the field's tag: checked again before it indexes a table.
    const int32_t entry = field->getTag();
    if (entry_editable(entry)) {
        if (column == 1)
            tuning_shown->set_second_entry_text(entry, field->text);
        else
            tuning_shown->set_entry_text(entry, field->text);
    }
    remember(); // the listener may rebuild the page
    if (listener_) listener_->valueChanged(context, this);
    editing = -1;
    setDirty(true);
    forget();
}

int32_t tune_item_edit::message(int32_t id, void*) {
    if (id == 0) {
        editing = -1;
        setDirty(true);
    }
    return 0;
}

// ---- the key names --------------------------------------------------------------------------

tune_item_scale::tune_item_scale(const CRect& size, CControlListener* listener, CBitmap* background,
                                 CBitmap* highlight_background, const CPoint& background_offset,
                                 uint32_t style_, const CColor& text_color_, const std::string& font_name_,
                                 int32_t font_size_, int32_t row_height_)
    : Controls::CVSTControl(size, listener, 0, background,
                            background_setup(highlight_background, background_offset, style_, 128)),
      text_color(text_color_), font_name(font_name_), font_size(Controls::bounds::font_size(font_size_)),
      row_height(Controls::bounds::size(row_height_)) {
    bitmap_offsets[0] = Controls::bounds::offset(bitmap_offsets[0]);
}

tune_item_scale::~tune_item_scale() = default;

void tune_item_scale::set_first_key(int32_t key) {
    first_key = key;
    setDirty(true);
}

void tune_item_scale::draw(CDrawContext* context) {
    draw_background_bitmap(context);
    if (first_key != -1) {
        context->setFont(font_name, font_size);
        context->setFontColor(text_color);
        for (int32_t j = 0; j < shown_keys; ++j) {
            const int64_t key = int64_t(first_key) + 1 + j;
            // Names exist for the keys 0..127 only.
            if (key < 0 || key > 127) continue;
            const CCoord top = size_.top - 3 + CCoord(j) * row_height;
            context->drawString(midi::note_to_name(int32_t(key)),
                                CRect(size_.left, top, size_.right, top + row_height));
        }
    }
    setDirty(false);
}

CMouseEventResult tune_item_scale::onMouseDown(CPoint&, const int32_t&) {
    if (frame_) frame_->setFocusView(nullptr);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::quendel
