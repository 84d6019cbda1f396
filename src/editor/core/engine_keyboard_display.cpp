#include "editor/core/engine_keyboard_display.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/bitmap_parts.h"
#include "controls/skin/engine_keyboard_layout.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace layout = ::quendel::skin::engine_keyboard;

using Controls::draw_bitmap_part;

engine_keyboard_display::engine_keyboard_display(const CRect& size, CControlListener* listener, CBitmap* key_image,
                                                 const CPoint& offset, uint32_t flags, int32_t white_key_width,
                                                 int32_t black_key_height, const key_table_type& key_table,
                                                 sampler_engine* engine)
    : CVSTControl(size, listener, 0, key_image),
      white_key_width_(white_key_width),
      black_key_height_(black_key_height),
      key_table_(key_table),
      engine_(engine) {
    bitmap_offsets[0] = offset;
    style = flags;
}

engine_keyboard_display::~engine_keyboard_display() = default;

// Keys from 0 to 127, laid out from scroll pixels left of the control: each takes its
// semitone's upper width (the last key its own), a white key also a lower part; the image
// positions restart with every octave, with key 36 and the last key drawn from pictures of
// their own.
template <class Visit>
void engine_keyboard_display::for_each_key(Visit&& visit) const {
    const CCoord top = size_.top, split = size_.top + black_key_height_, bottom = size_.bottom;
    CCoord upper_x = size_.left - scroll_, lower_x = upper_x;
    int32_t g = 0, e = 0;
    for (int32_t k = 0; k < key_count; ++k) {
        const int32_t semitone = k % 12;
        if (semitone == 0) g = e = 0;
        const bool last = k == key_count - 1;
        const int32_t width = last ? key_table_[14] : key_table_[std::size_t(semitone)];
        const bool black = layout::is_black(k);
        key_place place{k, black, CRect(upper_x, top, upper_x + width, split), CRect(), g, e};
        if (!black) place.lower = CRect(lower_x, split, lower_x + white_key_width_, bottom);
        if (k == 36) place.upper_image_x = place.lower_image_x = key_table_[13];
        if (last) {
            place.upper_image_x = key_table_[12];
            place.lower_image_x = 7 * white_key_width_;
        }
        if (visit(place)) return;
        if (!black) {
            lower_x += white_key_width_;
            e += white_key_width_;
        }
        upper_x += width;
        g += width;
    }
}

// Edges belong to the part, and only what lies inside the control counts.
bool engine_keyboard_display::holds(const CRect& part, const CPoint& where) const {
    if (part.isEmpty()) return false;
    const auto within = [](CCoord v, CCoord from, CCoord to) { return v >= from && v <= to; };
    return within(where.x, std::max(part.left, size_.left), std::min(part.right, size_.right)) &&
           within(where.y, std::max(part.top, size_.top), std::min(part.bottom, size_.bottom));
}

int32_t engine_keyboard_display::key_at(const CPoint& where) const {
    int32_t found = no_key;
    for_each_key([&](const key_place& place) {
        if (holds(place.upper, where) || (!place.black && holds(place.lower, where))) found = place.key;
        return found != no_key;
    });
    return found;
}

int32_t engine_keyboard_display::velocity_at(int32_t key, CCoord y) const {
    const int64_t height = layout::is_black(key) ? black_key_height_ : size_.height();
    // A key one pixel high has no gradient: it plays at full velocity.
    if (height <= 1) return 127;
    const double v = std::floor(double(y - size_.top - 1) * 127.0 / double(height - 1) + 0.5);
    return int32_t(std::clamp(v, 1.0, 127.0));
}

void engine_keyboard_display::draw_part(CDrawContext* context, const CRect& part, int32_t image_x, int32_t image_y) {
    draw_bitmap_part(context, getBackground(), part,
                     CPoint(bitmap_offsets[0].x + image_x, bitmap_offsets[0].y + image_y), size_);
}

void engine_keyboard_display::draw(CDrawContext* context) {
    setDirty(false);
    if (!getBackground()) return;
    const std::array<uint32_t, 4> held = held_;
    const bool marked_shown = marked_key_ >= 0 && marked_key_ < key_count;
    for_each_key([&](const key_place& place) {
        const int32_t column = layout::state_column(key_state_[std::size_t(place.key)]);
        const int32_t row = (held[std::size_t(place.key >> 5)] >> (place.key & 31)) & 1u ? int32_t(size_.height()) : 0;
        const bool marked = marked_shown && place.key == marked_key_;
        draw_part(context, place.upper, column + place.upper_image_x, row);
        if (marked) draw_part(context, place.upper, layout::column_marked + place.upper_image_x, row);
        if (!place.black) {
            draw_part(context, place.lower, column + place.lower_image_x, row + black_key_height_);
            if (marked) draw_part(context, place.lower, layout::column_marked + place.lower_image_x, row + black_key_height_);
        }
        return place.upper.left >= size_.right;
    });
}

bool engine_keyboard_display::isDirty() const { return platform::gui::CControl::isDirty(); }

void engine_keyboard_display::update(CDrawContext*) {
    if (!engine_) return;
    dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine_);
    if (!layer) {
        if (engine_stamp_ != 0) {
            engine_stamp_ = 0;
            key_state_.fill(0);
            held_.fill(0);
            setDirty(true);
        }
        return;
    }
    const int32_t changes = engine_->get_change_counter(), id = layer->get_id();
    const int32_t key_state = layer->get_zone_change_count(), held = layer->get_held_key_counter();
    const int32_t marked = layer->get_marked_key();
    const bool other_layer = changes != engine_stamp_ || id != layer_stamp_;
    if (other_layer || key_state != key_state_stamp_) {
        layer->get_keyboard_state(key_state_.data());
        key_state_stamp_ = key_state;
        setDirty(true);
    }
    if (other_layer || held != held_stamp_) {
        for (int32_t k = 0; k < key_count; ++k) {
            uint32_t& word = held_[std::size_t(k >> 5)];
            const uint32_t bit = 1u << (k & 31);
            word = layer->is_key_held(k) ? word | bit : word & ~bit;
        }
        held_stamp_ = held;
        setDirty(true);
    }
    if (marked != shown_marked_key_) {
        marked_key_ = shown_marked_key_ = marked;
        setDirty(true);
    }
    engine_stamp_ = changes;
    layer_stamp_ = id;
}

void engine_keyboard_display::set_scroll(int32_t pixels) {
    if (pixels == scroll_) return;
    scroll_ = pixels;
    setDirty(true);
}

void engine_keyboard_display::invalidate_state() { held_stamp_ = key_state_stamp_ = layer_stamp_ = engine_stamp_ = -1; }

CMouseEventResult engine_keyboard_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (frame_) frame_->setFocusView(this);
    begin_drag();
    played_key_ = no_key;
    onMouseMoved(where, buttons);
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult engine_keyboard_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & platform::gui::kLButton) || !in_drag()) return platform::gui::kMouseEventHandled;
    const int32_t key = key_at(where);
    if (key == played_key_) return platform::gui::kMouseEventHandled;
    release_played_key();
    if (key == no_key) return platform::gui::kMouseEventHandled;
    played_key_ = key;
    dsp::sampler::layer_audio* layer = engine_ ? lookup_selected_layer(*engine_) : nullptr;
    if (!layer) return platform::gui::kMouseEventHandled;
    played_layer_id_ = layer->get_id();
    send_note(played_layer_id_,
              midi::midi_message(note_on_status, uint8_t(key), uint8_t(velocity_at(key, where.y)), 0, 0));
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult engine_keyboard_display::onMouseUp(CPoint&, const int32_t&) {
    release_played_key();
    if (in_drag()) end_drag();
    if (frame_ && frame_->getFocusView() == this) frame_->setFocusView(nullptr);
    return platform::gui::kMouseEventHandled;
}

void engine_keyboard_display::looseFocus() {
    CVSTControl::looseFocus();
    release_played_key();
}

void engine_keyboard_display::gesture_cancelled() {
    release_played_key();
    CVSTControl::gesture_cancelled();
}

void engine_keyboard_display::release_played_key() {
    const int32_t key = std::exchange(played_key_, no_key);
    const int32_t layer_id = std::exchange(played_layer_id_, 0);
    if (key == no_key || layer_id == 0) return;
    send_note(layer_id, midi::midi_message(note_off_status, uint8_t(key), 0, 0, 0));
}

// The note-off goes to the layer that took the note-on, wherever the selection went since;
// a layer that is gone takes nothing.
void engine_keyboard_display::send_note(int32_t layer_id, const midi::midi_message& message) {
    if (!engine_ || layer_id == 0) return;
    if (dsp::sampler::layer_audio* layer = engine_->get_layer(layer_id)) layer->receive_midi_message(message, false);
}

} // namespace VST::quendel
