#include "editor/mapping/zone_editor.h"

#include <algorithm>

#include "engine/layer_audio.h"

namespace VST::quendel {

namespace {

// A width below one pixel counts as one, so no division by zero; the shift is held, so it is
// never negative or past the width of the type.
int32_t zone_editor_scaled(int32_t base, int32_t zoom) {
    const int64_t scaled = int64_t(std::max(base, 1)) << std::clamp(zoom, 0, 16);
    return int32_t(std::min<int64_t>(scaled, 1 << 20));
}

} // namespace

zone_editor::zone_editor(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag, int32_t base_key_width,
                         int32_t base_row_height)
    : CVSTControl(size, listener, tag), base_key_width(std::max(base_key_width, 1)),
      base_row_height(std::max(base_row_height, 1)) {
    measure_keys();
    measure_rows();
}

void zone_editor::measure_keys() {
    key_width = zone_editor_scaled(base_key_width, horizontal_zoom);
    visible_keys = std::max(int32_t(size_.width()), 0) / key_width;
    max_key_scroll = std::max(keys - visible_keys, 0);
}

void zone_editor::measure_rows() {
    row_height = zone_editor_scaled(base_row_height, vertical_zoom);
    visible_rows = std::max(int32_t(size_.height()), 0) / row_height;
    max_velocity_scroll = std::max(velocity_rows - visible_rows, 0);
}

void zone_editor::bind_layer(dsp::sampler::layer_audio* shown) {
    layer = shown;
    dsp::sampler::layer_audio::zone_editor_state remembered;
    if (layer) remembered = layer->get_zone_editor_state();
    horizontal_zoom = std::clamp(remembered.horizontal_zoom, 0, max_horizontal_zoom);
    vertical_zoom = std::clamp(remembered.vertical_zoom, 0, max_vertical_zoom);
    measure_keys();
    measure_rows();
    if (!layer) {
        key_scroll = 0;
        velocity_scroll = 0;
        invalid();
        return;
    }
    auto& state = layer->get_zone_editor_state();
    state.horizontal_zoom = horizontal_zoom;
    state.vertical_zoom = vertical_zoom;
    set_key_scroll(remembered.key_scroll);
    set_velocity_scroll(remembered.velocity_scroll);
    // A held scroll goes back to the layer even where the view already stood there.
    state.key_scroll = key_scroll;
    state.velocity_scroll = velocity_scroll;
    invalid();
}

void zone_editor::set_key_scroll(int32_t key) {
    const int32_t held = key < 0 ? 0 : std::min(key, max_key_scroll);
    if (held == key_scroll) return;
    key_scroll = held;
    invalid();
    if (layer) layer->get_zone_editor_state().key_scroll = held;
}

void zone_editor::set_velocity_scroll(int32_t row) {
    const int32_t held = row < 0 ? 0 : std::min(row, max_velocity_scroll);
    if (held == velocity_scroll) return;
    velocity_scroll = held;
    invalid();
    if (layer) layer->get_zone_editor_state().velocity_scroll = held;
}

bool zone_editor::zoom_keys(int32_t step) {
    const int32_t level = horizontal_zoom + (step > 0 ? 1 : -1);
    if (level < 0 || level > max_horizontal_zoom) return false;
    horizontal_zoom = level;
    measure_keys();
    if (layer) layer->get_zone_editor_state().horizontal_zoom = level;
    // In: half the new count further on; out: a quarter of it back.
    const int32_t first = step > 0 ? key_scroll + visible_keys / 2 : key_scroll - visible_keys / 4;
    set_key_scroll(first);
    invalid();
    return true;
}

bool zone_editor::zoom_rows(int32_t step) {
    const int32_t level = vertical_zoom + (step > 0 ? 1 : -1);
    if (level < 0 || level > max_vertical_zoom) return false;
    vertical_zoom = level;
    measure_rows();
    if (layer) layer->get_zone_editor_state().vertical_zoom = level;
    if (step < 0) set_velocity_scroll(velocity_scroll);
    invalid();
    return true;
}

bool zone_editor::reset_zoom() {
    if (horizontal_zoom == 0 && vertical_zoom == 0) return false;
    horizontal_zoom = 0;
    vertical_zoom = 0;
    measure_keys();
    measure_rows();
    if (layer) {
        layer->get_zone_editor_state().horizontal_zoom = 0;
        layer->get_zone_editor_state().vertical_zoom = 0;
    }
    set_key_scroll(key_scroll);
    set_velocity_scroll(velocity_scroll);
    invalid();
    return true;
}

} // namespace VST::quendel
