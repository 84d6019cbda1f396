#include "controls/keyboard_key_display.h"

#include <algorithm>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;

keyboard_key_display::keyboard_key_display(const CRect& size, CControlListener* listener, CBitmap* background,
                                           const CPoint& offset, uint32_t style_word, int32_t lit_by,
                                           sampler_engine* owner, const std::vector<int32_t>& key_list,
                                           int32_t minimum, int32_t maximum)
    : CVSTControl(size, listener, 0, background),
      keys(key_list.begin(), key_list.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(key_list.size()),
                                                                         Controls::bounds::max_count)),
      velocity_min(std::clamp(minimum, 0, 127)), velocity_max(std::clamp(maximum, 0, 127)),
      lit_offset(Controls::bounds::pixels(lit_by)), engine(owner) {
    if (keys.empty()) keys.push_back(-1);
    bitmap_offsets[0] = Controls::bounds::offset(offset);
    style = style_word;
    alpha = 255;
}

keyboard_key_display::~keyboard_key_display() {
    // Destroyed mid-press (the editor closed): the note must not stay on.
    release_key();
}

void keyboard_key_display::draw(CDrawContext* context) {
    CPoint source = bitmap_offsets[0];
    if (lit) source.y += lit_offset;
    Controls::draw_bitmap_part(context, getBackground(), size_, source, size_);
    setDirty(false);
}

int32_t keyboard_key_display::velocity_at(int64_t y) const {
    const int64_t height = size_.bottom - size_.top;
    if (height <= 0) return velocity_min;
    const int64_t span = int64_t(velocity_max) - velocity_min + 1;
    const int64_t d = (style & velocity_top_to_bottom) ? y - size_.top : size_.bottom - y - 1;
    const int64_t f = span * d / height;
    const int64_t v = f < 0 ? velocity_min : std::min<int64_t>(velocity_min + f, velocity_max);
    return int32_t(std::clamp<int64_t>(v, 0, 127));
}

int32_t keyboard_key_display::key_index_at(int64_t x) const {
    const int64_t width = size_.right - size_.left;
    const int64_t n = int64_t(keys.size());
    if (width <= 0) return 0;
    return int32_t(std::clamp<int64_t>((x - size_.left) * n / width, 0, n - 1));
}

void keyboard_key_display::send(dsp::sampler::layer_audio& layer, uint8_t status, int32_t velocity) const {
    layer.receive_midi_message(midi::midi_message(status, uint8_t(played_key), uint8_t(velocity), 0, 0), false);
}

CMouseEventResult keyboard_key_display::onMouseDown(CPoint& where, const int32_t&) {
    dsp::sampler::layer_audio* layer = engine ? lookup_selected_layer(*engine) : nullptr;
    if (!layer || !enabled) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (in_drag()) {
        release_key();
        end_drag();
    }
    const int32_t velocity = velocity_at(where.y);
    const int32_t key = keys[size_t(key_index_at(where.x))];
    played_key = key >= 0 && key <= 127 ? key : -1;
    begin_drag();
    if (played_key != -1) {
        played_layer_id_ = layer->get_id();
        note_sent_ = true;
        send(*layer, 0x90, velocity);
    }
    return kMouseEventHandled;
}

CMouseEventResult keyboard_key_display::onMouseMoved(CPoint&, const int32_t&) { return kMouseEventHandled; }

CMouseEventResult keyboard_key_display::onMouseUp(CPoint&, const int32_t&) {
    release_key();
    end_drag();
    return kMouseEventHandled;
}

void keyboard_key_display::release_key() {
    if (!note_sent_) return;
    note_sent_ = false;
    if (!engine) return;
    // The layer may have gone meanwhile; then its notes went with it.
    if (dsp::sampler::layer_audio* layer = engine->get_layer(played_layer_id_)) send(*layer, 0x80, 0);
}

void keyboard_key_display::gesture_cancelled() {
    release_key();
    CVSTControl::gesture_cancelled();
}

void keyboard_key_display::update(CDrawContext*) {
    dsp::sampler::layer_audio* layer = engine ? lookup_selected_layer(*engine) : nullptr;
    if (!layer) return;
    const int32_t e = engine->get_change_counter();
    const int32_t id = layer->get_id();
    const int32_t mapping = layer->get_zone_change_count();
    const int32_t notes = layer->get_held_key_counter();
    const bool other_layer = e != seen_engine_counter || id != seen_layer_id;
    if (other_layer || mapping != seen_mapping_counter) {
        key_state.fill(0);
        layer->get_keyboard_state(key_state.data());
        seen_mapping_counter = mapping;
        setDirty(true);
    }
    if (other_layer || notes != seen_note_counter) {
        lit = std::any_of(keys.begin(), keys.end(), [layer](int32_t k) { return layer->is_key_held(k); });
        seen_note_counter = notes;
        setDirty(true);
    }
    seen_engine_counter = e;
    seen_layer_id = id;
}

} // namespace VST::quendel
