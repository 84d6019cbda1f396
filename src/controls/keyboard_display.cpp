#include "controls/keyboard_display.h"

#include <algorithm>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

using Controls::draw_bitmap_part;
using platform::gui::kMouseEventHandled;
using platform::gui::kRButton;

keyboard_display::keyboard_display(const CRect& size, CControlListener* listener, CBitmap* background,
                                   const CPoint& offset, uint32_t style_word, int32_t width, sampler_engine* owner)
    : CVSTControl(size, listener, 0, background), key_width(Controls::bounds::size(width)), engine(owner) {
    bitmap_offsets[0] = Controls::bounds::offset(offset);
    style = style_word;
    alpha = 255;
}

keyboard_display::~keyboard_display() {
    // Destroyed mid-press (the editor closed): the note must not stay on.
    release_note();
}

void keyboard_display::set_view(int32_t key, int32_t new_zoom) {
    new_zoom = std::clamp(new_zoom, 0, zoom_count - 1);
    if (key == first_key && new_zoom == zoom) return;
    first_key = key;
    zoom = new_zoom;
    setDirty(true);
}

int64_t keyboard_display::key_unit() const { return int64_t(key_width) << std::clamp(zoom, 0, zoom_count - 1); }

int64_t keyboard_display::key_at(int64_t x) const {
    const int64_t unit = key_unit();
    if (unit <= 0) return -1;
    // Integer division towards zero, as the editor's key axis counts.
    return x / unit + first_key;
}

int32_t keyboard_display::velocity_at(int64_t y) const {
    const int64_t rows = size_.bottom - 1 - size_.top;
    // A strip one pixel high has no height to measure: its one row plays at full velocity.
    if (rows <= 0) return 127;
    const float v = float(size_.bottom - 1 - y) * 127.0f / float(rows) + 0.5f;
    return int32_t(std::clamp(v, 0.0f, 127.0f));
}

void keyboard_display::draw(CDrawContext* context) {
    CBitmap* picture = getBackground();
    const int32_t z = std::clamp(zoom, 0, zoom_count - 1);
    const int64_t unit = key_unit();
    const int64_t octave = 12 * unit;
    if (context && picture && octave > 0) {
        const int64_t left = size_.left;
        int64_t x = left + 1 - octave - int64_t(first_key) * unit;
        // Pictures wholly left of the strip draw nothing: start at the first that reaches it.
        if (x + octave < left) x += (left - (x + octave) + octave - 1) / octave * octave;
        for (;;) {
            const CRect dest(x, size_.top, x + octave, size_.bottom);
            draw_bitmap_part(context, picture, dest, octave_origin[z], size_);
            if (x + octave >= size_.right) break;
            x += octave;
        }
        draw_marker(context);
    }
    setDirty(false);
}

void keyboard_display::draw_marker(CDrawContext* context) {
    if (!engine) return;
    dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
    const int32_t root = layer ? layer->get_marked_key() : -1;
    if (root < 0) return;

    const int32_t z = std::clamp(zoom, 0, zoom_count - 1);
    const int64_t unit = key_unit();
    const int64_t octave_x = size_.left + 1 + int64_t(root / 12) * 12 * unit - int64_t(first_key) * unit;
    const int32_t k = root % 12;
    const int32_t* upper = upper_bounds[z];
    const CRect upper_dest(octave_x + upper[k] - upper[0], size_.top, octave_x + upper[k + 1] - upper[0],
                           size_.top + upper_height);
    draw_bitmap_part(context, getBackground(), upper_dest, CPoint(upper[k], upper_marker_row[z]), size_);
    if ((black_key_mask >> k) & 1u) return;
    const int32_t* lower = lower_bounds[z];
    const CRect lower_dest(octave_x + lower[k] - lower[0], size_.top + upper_height,
                           octave_x + lower[k + 1] - lower[0], size_.top + upper_height + lower_height);
    draw_bitmap_part(context, getBackground(), lower_dest, CPoint(lower[k], lower_marker_row[z]), size_);
}

CMouseEventResult keyboard_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (in_drag()) release_note();
    const int64_t key = key_at(where.x - size_.left);
    played_note.note = int32_t(std::clamp<int64_t>(key, -1, 128));
    played_note.velocity = velocity_at(where.y);
    right_button = (buttons & kRButton) != 0;
    begin_drag();
    // A key beyond the keyboard (a wide strip scrolled far right) plays nothing.
    note_sent_ = key >= 0 && key <= 127;
    if (note_sent_ && listener_)
        if (auto* l = dynamic_cast<Controls::CVSTControlListener*>(listener_))
            l->message(right_button ? project_note_on_message : note_on_message, &played_note);
    return kMouseEventHandled;
}

CMouseEventResult keyboard_display::onMouseMoved(CPoint&, const int32_t&) {
    // No glissando: the note of the press sounds until the release.
    return kMouseEventHandled;
}

CMouseEventResult keyboard_display::onMouseUp(CPoint&, const int32_t&) {
    release_note();
    end_drag();
    return kMouseEventHandled;
}

void keyboard_display::release_note() {
    if (!note_sent_) return;
    note_sent_ = false;
    if (listener_)
        if (auto* l = dynamic_cast<Controls::CVSTControlListener*>(listener_))
            l->message(right_button ? project_note_off_message : note_off_message, &played_note);
}

void keyboard_display::gesture_cancelled() {
    release_note();
    CVSTControl::gesture_cancelled();
}

} // namespace VST::quendel
