#include "editor/mapping/alternate_step_tables.h"

#include <algorithm>

#include "controls/control_bounds.h"
#include "editor/core/view_bindings.h"
#include "editor/mapping/alternates_section_select.h"
#include "engine/layer/layer_audio.h"
#include "gui/draw_context.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace bounds = Controls::bounds;

namespace {

using dsp::sampler::alternate;

constexpr const char* step_no_section = "--";
constexpr const char* step_missing_section = "N / A";
constexpr int32_t step_modifier_toggle = platform::gui::kAlt;
// The text inside its row: 4 pixels in from the left, 3 from the top, 4 from the bottom.
constexpr CCoord step_text_left = 4;
constexpr CCoord step_text_top = 3;
constexpr CCoord step_text_bottom = 4;

const dsp::sampler::alternate_slot* step_slot(dsp::sampler::layer_audio* layer, int32_t table, int32_t row) {
    const alternate* a = selected_alternate_of(layer);
    return a ? a->find_slot(table, row) : nullptr;
}

} // namespace

step_edit::step_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* row_bitmap,
                     CBitmap* highlight_bitmap, const CPoint& row_offset, const CPoint& highlight_offset,
                     uint32_t style_word, int32_t table_index, platform::option_menu::menu* menu, int32_t height,
                     const std::string& font, int32_t size_of_font, const Controls::CColor& off,
                     const Controls::CColor& on)
    : CVSTControl(size, listener, tag, row_bitmap,
                  {.bitmaps = {nullptr, highlight_bitmap},
                   .bitmap_offsets = {bounds::offset(row_offset), bounds::offset(highlight_offset)},
                   .style = style_word}),
      index(table_index),
      section_select(menu),
      row_height(bounds::size(height)),
      font_name(font),
      font_size(bounds::font_size(size_of_font)),
      off_colour(off),
      on_colour(on) {}

void step_edit::set_layer(dsp::sampler::layer_audio* shown) {
    layer = shown;
    if (auto* menu = dynamic_cast<layer_menu_binding*>(section_select.get())) menu->set_layer(shown);
    setDirty(true);
}

int32_t step_edit::row_at(CCoord y) const {
    const CCoord row = (y - size_.top) / std::max(row_height, 1);
    return int32_t(std::clamp<CCoord>(row, 0, step_count - 1));
}

std::string step_edit::row_text(int32_t row) const {
    const dsp::sampler::alternate_slot* slot = step_slot(layer, index, row);
    if (!slot) return {};
    const int32_t id = alternate::slot_section(*slot);
    if (id == 0) return step_no_section;
    const dsp::sampler::keygroup* s = layer->find_section(id);
    return s ? s->get_name() : std::string(step_missing_section);
}

bool step_edit::row_in_second_colour(int32_t row) const {
    const alternate* a = selected_alternate_of(layer);
    const dsp::sampler::alternate_slot* slot = a ? a->find_slot(index, row) : nullptr;
    if (!slot) return false;
    if ((alternate::slot_flags(*slot) & dsp::sampler::alternate_slot::flag_off) != 0) return true;
    return index == 1 && a->has_flag(alternate::flag_no_counter);
}

void step_edit::draw(CDrawContext* context) {
    CBitmap* rows = getBackground();
    CBitmap* highlight = get_bitmap(1);
    const auto row_rect = [&](int32_t i) {
        return CRect(size_.left, size_.top + i * row_height, size_.right, size_.top + (i + 1) * row_height);
    };
    const alternate* a = enabled ? selected_alternate_of(layer) : nullptr;
    if (!a) {
        if (rows)
            for (int32_t i = 0; i < step_count; ++i) rows->draw(context, row_rect(i), bitmap_offsets[0]);
        setDirty(false);
        return;
    }
    context->setFont(font_name, font_size);
    const int32_t edited = edited_step_of(*a, index);
    for (int32_t i = 0; i < step_count; ++i) {
        const CRect r = row_rect(i);
        if (i == edited && menu_open) {
            if (highlight) highlight->draw(context, r, bitmap_offsets[1]);
            context->setFontColor(off_colour);
        } else {
            if (rows) rows->draw(context, r, bitmap_offsets[0]);
            context->setFontColor(row_in_second_colour(i) ? on_colour : off_colour);
        }
        const std::string text = row_text(i);
        if (text.empty()) continue;
        const CRect inside(r.left + step_text_left, r.top + step_text_top, r.right, r.bottom - step_text_bottom);
        context->drawString(text, inside, false, platform::gui::kLeftText);
    }
    setDirty(false);
}

CMouseEventResult step_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    // Any edit in progress in a text field ends first.
    if (frame_) frame_->setFocusView(this);
    alternate* a = selected_alternate_of(layer);
    if (!a) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int32_t row = row_at(where.y);
    if ((buttons & step_modifier_toggle) != 0) {
        // A step a shorter table does not have changes nothing.
        if (a->toggle_slot_off(index, row)) layer->refresh_sections();
        setDirty(true);
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (index == 0) a->edited_main_step = row;
    else a->edited_counter_step = row;
    menu_open = true;
    setDirty(true);
    if (section_select && frame_) {
        // The menu and this list must outlive an item action that rebuilds the page.
        const memory::intrusive_ptr<platform::option_menu::menu> menu(section_select);
        remember();
        const CPoint origin = getFrameOrigin();
        const CPoint at(origin.x + size_.left, origin.y + size_.top + (row + 1) * row_height);
        menu->popup(frame_, at);
        menu_open = false;
        if (auto* vst_listener = dynamic_cast<Controls::CVSTControlListener*>(listener_))
            vst_listener->message(event_alternate_page, nullptr);
        setDirty(true);
        forget();
    } else {
        menu_open = false;
    }
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

alternate_position::alternate_position(const CRect& size, CBitmap* bitmap, const CPoint& background_offset,
                                       const CPoint& marker, uint32_t style_word, int32_t width, int32_t height,
                                       int32_t table_index)
    : CVSTControl(size, nullptr, 0, bitmap,
                  {.bitmap_offsets = {bounds::offset(background_offset)}, .style = style_word}),
      column_width(bounds::size(width)),
      row_height(bounds::size(height)),
      index(table_index),
      marker_offset(bounds::offset(marker)) {}

void alternate_position::set_layer(dsp::sampler::layer_audio* shown) {
    layer = shown;
    setDirty(true);
}

int32_t alternate_position::shown_step() const {
    const alternate* a = selected_alternate_of(layer);
    if (!a || a->get_active_list() != index) return -1;
    const int32_t step = index == 0 ? a->get_main_slot() : a->get_counter_slot();
    // Playback only ever stands on a step that plays a section: a new alternate's first step,
    // where the counter rests before any note, shows no mark, nor does a stale or strange one.
    if (step < 0 || step >= step_edit::step_count) return -1;
    const dsp::sampler::alternate_slot* slot = a->find_slot(index, step);
    return slot && alternate::slot_section(*slot) != 0 ? step : -1;
}

void alternate_position::draw(CDrawContext* context) {
    if (CBitmap* picture = getBackground()) {
        picture->draw(context, size_, bitmap_offsets[0]);
        const int32_t step = shown_step();
        if (step >= 0) {
            const CRect mark(size_.left, size_.top + step * row_height, size_.right, size_.top + (step + 1) * row_height);
            picture->draw(context, mark, CPoint(marker_offset.x, marker_offset.y + step * row_height));
        }
    }
    const alternate* a = selected_alternate_of(layer);
    if (a) {
        last_step = index == 0 ? a->get_main_slot() : a->get_counter_slot();
        last_table = a->get_active_list();
    } else {
        last_table = -1;
    }
    setDirty(false);
}

bool alternate_position::isDirty() const {
    if (const alternate* a = selected_alternate_of(layer)) {
        const int32_t step = index == 0 ? a->get_main_slot() : a->get_counter_slot();
        if (step != last_step || a->get_active_list() != last_table) return true;
    }
    return CVSTControl::isDirty();
}

CMouseEventResult alternate_position::onMouseDown(CPoint&, const int32_t&) {
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::quendel
