#pragma once
// The zone map of the zone page (tag -28): the selected layer's zones over 128 keys and 128
// velocity rows, zoomed in steps of two and scrolled by key and by velocity row. The layer
// remembers the zoom and scroll the map showed it with, so that choosing the layer again shows
// the same part of it. What is here is the view's state and its binding to a layer; the drawing
// and the zone editing itself come with the zone editing operations.
#include <cstdint>
#include <functional>

#include "controls/vst_control.h"

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class zone_editor : public Controls::CVSTControl {
public:
    static constexpr int32_t keys = 128;
    static constexpr int32_t velocity_rows = 128;
    // The zoom levels are shift counts of the base key width and row height.
    static constexpr int32_t max_horizontal_zoom = 3;
    static constexpr int32_t max_vertical_zoom = 4;

    zone_editor(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag, int32_t base_key_width,
                int32_t base_row_height);

    // Shows the layer (or none) at the zoom and scroll it remembers. The remembered values come
    // from files, so they are held to their ranges first and written back as held; without a
    // layer the view starts at zoom 0 and scroll 0 and no layer is written.
    void bind_layer(dsp::sampler::layer_audio* shown);
    // The first visible key, held to 0 .. keys - visible keys; a change is remembered in the layer.
    void set_key_scroll(int32_t key);
    // The first visible velocity row, held to 0 .. the largest velocity scroll.
    void set_velocity_scroll(int32_t row);
    // One zoom step in (+1) or out (-1); false, with nothing changed, past the last level.
    // Zooming the keys keeps the centre key; zooming the rows out holds the first row to the
    // new range. Each new level is remembered in the layer.
    bool zoom_keys(int32_t step);
    bool zoom_rows(int32_t step);
    // Both levels back to 0; false when both were 0 already.
    bool reset_zoom();

    dsp::sampler::layer_audio* get_layer() const { return layer; }
    int32_t get_horizontal_zoom() const { return horizontal_zoom; }
    int32_t get_vertical_zoom() const { return vertical_zoom; }
    int32_t get_key_width() const { return key_width; }
    int32_t get_row_height() const { return row_height; }
    int32_t get_visible_keys() const { return visible_keys; }
    int32_t get_visible_rows() const { return visible_rows; }
    int32_t get_max_key_scroll() const { return max_key_scroll; }
    int32_t get_max_velocity_scroll() const { return max_velocity_scroll; }
    int32_t get_key_scroll() const { return key_scroll; }
    int32_t get_velocity_scroll() const { return velocity_scroll; }

    // ---- Seams for the zone options menu and the drops, filled from their own files ----
    // A secondary click pops the zone options menu up through open_zone_menu, between beginEdit
    // and endEdit, at the press point in frame coordinates; the menu reads the layer from the
    // map (get_layer). Left empty, the click only ends.
    std::function<void(zone_editor& map, const Controls::CPoint& where)> open_zone_menu;
    // update runs the drag's auto-scroll, then this step of the drop's edge scroll, if set.
    std::function<void()> drop_edge_step;

    // ---- Files dropped from the desktop (zone_editor_drop.cpp) ----
    // A drop only notes its paths and returns, so the file manager hears at once that it is
    // done; the next idle pass sorts them by their first bytes and takes them by kind: the
    // first layer file replaces the layer, else section files merge, MIDI files become
    // MIDI-file zones from a start key and audio files go to the audio import. While a drag
    // rests within 20 pixels of either side, the map scrolls a key every 50 ms.
    struct drop_target;  // what loading needs of the editor (zone_editor_drop.h)
    static constexpr int32_t drop_edge_pixels = 20;
    static constexpr int32_t drop_scroll_step_ms = 50;
    enum drop_scroll : int32_t { drop_scroll_none = 0, drop_scroll_down = 1, drop_scroll_up = 2 };
    // Given once by the construction, the map owns it from then on (with its edge step);
    // without one a drop is refused.
    void set_drop_target(drop_target* target);
    void onDragEnter(Controls::CDrawContext* context, platform::gui::CDragContainer* drag, const Controls::CPoint& where) override;
    void onDragMove(Controls::CDrawContext* context, platform::gui::CDragContainer* drag, const Controls::CPoint& where) override;
    void onDragLeave(Controls::CDrawContext* context, platform::gui::CDragContainer* drag, const Controls::CPoint& where) override;
    bool onDrop(Controls::CDrawContext* context, platform::gui::CDragContainer* drag, const Controls::CPoint& where) override;
    void set_drop_scroll(int32_t state);
    int32_t get_drop_scroll() const { return drop_scroll_state; }
    // One idle step: the edge scroll, then the files a drop left.
    void drop_step();
    bool has_pending_drop() const { return !dropped_paths.empty(); }
    // The dropped paths sorted and taken by kind.
    void handle_drop(const std::vector<std::string>& paths);
    // The branches of a handled drop, on the layer of that id, found anew after every question.
    void drop_layer_file(drop_target& target, int32_t layer_id, const std::string& path);
    void drop_section_files(drop_target& target, int32_t layer_id, const std::vector<std::string>& paths);
    void drop_midi_files(drop_target& target, int32_t layer_id, const std::vector<std::string>& paths);
    drop_target* drop_services = nullptr;
    std::vector<std::string> dropped_paths;
    int32_t drop_scroll_state = drop_scroll_none;
    int32_t drop_scroll_time = 0;

private:
    // Key width, visible keys and the largest key scroll at the current horizontal zoom; the
    // same for rows.
    void measure_keys();
    void measure_rows();

    dsp::sampler::layer_audio* layer = nullptr;
    int32_t base_key_width;
    int32_t base_row_height;
    int32_t horizontal_zoom = 0;
    int32_t vertical_zoom = 0;
    int32_t key_width = 1;
    int32_t row_height = 1;
    int32_t visible_keys = 0;
    int32_t visible_rows = 0;
    int32_t max_key_scroll = 0;
    int32_t max_velocity_scroll = 0;
    int32_t key_scroll = 0;
    int32_t velocity_scroll = 0;
};

} // namespace VST::quendel
