#include "controls/caption_and_selector_controls.h"

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;

namespace {

// Draws the field as its base would with another text in place of its own.
template <class Field>
void draw_with_text(Field& field, CDrawContext* context, const std::string& shown, const std::string& hint) {
    std::string own = std::exchange(field.text, shown);
    std::string own_hint = std::exchange(field.hint_text, hint);
    const bool was_editing = std::exchange(field.editing, false);
    field.Controls::text_edit::draw_text(context);
    field.text = std::move(own);
    field.hint_text = std::move(own_hint);
    field.editing = was_editing;
}

} // namespace

// ---- modules_edit_text ---------------------------------------------------------------------------

CMouseEventResult modules_edit_text::onMouseDown(CPoint&, const int32_t&) {
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

std::string modules_edit_text::caption_of(const dsp::sampler::layer_audio& layer) {
    using dsp::sampler::keygroup;
    auto& l = const_cast<dsp::sampler::layer_audio&>(layer);
    const keygroup* entry = nullptr;
    int32_t count = 0;
    for (const keygroup& s : l.get_sections()) {
        if (!s.has_flag(keygroup::flag_edit_selected)) continue;
        if (++count == 1) entry = &s;
    }
    if (count == 0) return "no selection";
    if (count > 1) return "multiple selection";
    if (entry->get_id() == keygroup::layer_section_id) return "layer";
    if (entry->get_owner_alternate() != 0) {
        const dsp::sampler::alternate* owner = l.find_alternate(entry->get_owner_alternate());
        return owner ? "alternate / " + owner->get_name() : "no selection";
    }
    for (const dsp::sampler::alternate& a : l.get_alternates())
        if (a.contains_section(entry->get_id())) return "section / " + a.get_name() + " / " + entry->get_name();
    return "section / " + entry->get_name();
}

std::string modules_edit_text::caption() const {
    dsp::sampler::layer_audio* layer = engine ? lookup_selected_layer(*engine) : nullptr;
    return layer ? caption_of(*layer) : std::string();
}

void modules_edit_text::draw_text(CDrawContext* context) { draw_with_text(*this, context, caption(), {}); }

// ---- search_text_edit ----------------------------------------------------------------------------

bool search_text_edit::shows_hint() const {
    return !editing && (!search_owner || search_owner->get_search_text().empty());
}

void search_text_edit::draw_text(CDrawContext* context) {
    if (!shows_hint()) {
        text_edit::draw_text(context);
        return;
    }
    draw_with_text(*this, context, {}, hint);
}

// ---- layer_set_switch_2d -------------------------------------------------------------------------

layer_set_switch_2d::layer_set_switch_2d(const CRect& size, CControlListener* listener, int32_t tag,
                                         CBitmap* background, CBitmap* grid, const CPoint& background_offset,
                                         const CPoint& grid_offset, const CPoint& used, int32_t columns,
                                         int32_t rows, sampler_engine* owner)
    : switch_2d(size, listener, tag, background, grid, background_offset, grid_offset, columns, rows),
      engine(owner), used_offset(Controls::bounds::offset(used)) {}

layer_set_switch_2d::cell_look layer_set_switch_2d::look_of(int32_t index) const {
    if (!engine || index < 0) return cell_look::empty;
    return in_engine_section(*engine, [&] {
        project& p = engine->get_project();
        if (index == p.get_selected_multi_position()) return cell_look::selected;
        // A grid larger than the project's sets: the cells past them stand for nothing.
        if (std::size_t(index) >= p.get_multi_count()) return cell_look::empty;
        return p.get_multi(std::size_t(index)).size() > 0 ? cell_look::used : cell_look::empty;
    });
}

void layer_set_switch_2d::draw(CDrawContext* context) {
    if (columns > 0 && rows > 0) {
        const int64_t w = size_.width();
        const int64_t h = size_.height();
        for (int64_t r = 0; r < rows; ++r) {
            for (int64_t k = 0; k < columns; ++k) {
                const CRect cell(size_.left + k * w / columns, size_.top + r * h / rows,
                                 size_.left + (k + 1) * w / columns, size_.top + (r + 1) * h / rows);
                if (cell.isEmpty()) continue;  // more cells than pixels: this one shows nothing
                const cell_look look = look_of(int32_t(k + columns * r));
                const CPoint& base = look == cell_look::selected ? bitmap_offsets[3]
                                     : look == cell_look::used   ? used_offset
                                                                 : bitmap_offsets[0];
                Controls::draw_bitmap_part(context, getBackground(), cell,
                                           CPoint(base.x + cell.left - size_.left, base.y + cell.top - size_.top),
                                           size_);
            }
        }
    }
    setDirty(false);
}

// ---- layer_image_menu_control --------------------------------------------------------------------

layer_image_menu_control::layer_image_menu_control(
    const CRect& size, CControlListener* listener, int32_t tag, void* owner_object,
    platform::option_menu::menu* shared_menu, CBitmap* background, CBitmap* pressed_bitmap, const CPoint& back_offset,
    uint32_t style_word, const std::string& font_name, const Controls::CColor& text_colour, const CPoint& text_offset,
    int32_t font_size, int32_t text_align, const CPoint& base_offset, const CPoint& pressed_offset,
    const Controls::CColor& pressed_text_colour, const CPoint& disabled_offset, const CPoint& popup_offset)
    : dynamic_option_menu_ex(size, listener, tag, shared_menu, background, pressed_bitmap, back_offset, style_word,
                             Controls::CColor{0, 0, 0, 255}, Controls::CColor{0, 0, 0, 255}, font_name, text_colour,
                             text_offset, font_size, text_align, base_offset, pressed_offset, pressed_text_colour,
                             disabled_offset, popup_offset),
      owner(owner_object) {}

int32_t layer_image_menu_control::current_picture() const {
    if (!owner) return -1;
    dsp::sampler::layer_audio* layer = lookup_selected_layer(*static_cast<sampler_engine*>(owner));
    return layer ? layer->get_picture() : -1;
}

bool layer_image_menu_control::picture_cell(int32_t p, CCoord strip_width, CCoord strip_height, CPoint& at) {
    if (p < 0) return false;
    const int64_t x = int64_t(p % pictures_per_row) * int64_t(picture_width);
    const int64_t y = int64_t(p / pictures_per_row) * int64_t(picture_height);
    if (x + int64_t(picture_width) > int64_t(strip_width) || y + int64_t(picture_height) > int64_t(strip_height))
        return false;
    at = CPoint(CCoord(x), CCoord(y));
    return true;
}

void layer_image_menu_control::draw(CDrawContext* context) {
    selected = current_picture();
    CBitmap* strip = get_bitmap(3);
    CPoint cell;
    if (context) {
        if (strip && picture_cell(selected, strip->getWidth(), strip->getHeight(), cell))
            strip->draw(context, size_, cell);
        else if (CBitmap* ground = getBackground())
            ground->draw(context, size_, bitmap_offsets[0]);
    }
    setDirty(false);
}

bool layer_image_menu_control::isDirty() const {
    return current_picture() != selected || dynamic_option_menu_ex::isDirty();
}

} // namespace VST::quendel
