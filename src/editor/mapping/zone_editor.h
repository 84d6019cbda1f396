#pragma once
// The zone map of the zone page (tag -28): the selected layer's zones over 128 keys and 128
// velocity rows, zoomed in steps of two and scrolled by key and by velocity row. The layer
// remembers the zoom and scroll the map showed it with, so that choosing the layer again shows
// the same part of it.
//
// The map draws the zones by state (selected, hidden, without audio, MIDI-file), their velocity
// crossfades as gradients, the sections' keyswitch keys, the held notes and, while the mouse
// works, a box with the keys and velocities. The mouse selects zones (click, Command, Shift,
// rubber band), moves them (with Alt, copies of them), pulls their edges and corners (zones
// stacked in velocity re-split, with Shift the crossfade widths) and scrolls past the edges.
//
// Threads: the GUI thread. The layer is not owned: the editor detaches it (set_layer with none)
// before it is replaced, and that ends any interaction. The zones are read through counted
// references copied under the layer's zone lock; each drag step writes them in one short hold
// of the layer's locks (layer_audio::edit_zones).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controls/offscreen_slot.h"
#include "controls/vst_control.h"
#include "gui/geometry.h"
#include "editor/mapping/velocity_split_groups.h"
#include "voice/zone.h"

class sampler_engine;

namespace platform::gui {
class COffscreenContext;
class CDrawContext;
}

namespace dsp::sampler {
class layer_audio;
class zone_clipboard;
} // namespace dsp::sampler

namespace quendel::filez {
class audio_pools;
}

namespace quendel::settings {
class global_settings;
}

namespace VST::quendel {

// What the construction hands the map besides its rectangle, listener and tag.
struct zone_editor_setup {
    platform::gui::CColor background{0, 0, 0, 255};   // also the columns of hidden zones
    platform::gui::CColor line_32{0, 0, 0, 255};      // velocity lines at 32s, key lines at Cs
    platform::gui::CColor line_16{0, 0, 0, 255};      // the other lines
    platform::gui::CColor midi_frame{0, 0, 0, 255};
    platform::gui::CColor midi_frame_selected{0, 0, 0, 255};
    dsp::sampler::zone_clipboard* clipboard = nullptr;  // the editor's; not owned
    platform::gui::CBitmap* vertical_lines = nullptr;   // required; kept, never drawn
    platform::gui::CBitmap* keyswitch_pattern = nullptr;
    std::string font_name = "DAZEvorAderizezu";
    platform::gui::CCoord font_size = 8;
    sampler_engine* engine = nullptr;
    ::quendel::settings::global_settings* settings = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
};

class zone_editor : public Controls::CVSTControl {
public:
    static constexpr int32_t keys = 128;
    static constexpr int32_t velocity_rows = 128;
    // The zoom levels are shift counts of the base key width and row height.
    static constexpr int32_t max_horizontal_zoom = 3;
    static constexpr int32_t max_vertical_zoom = 4;
    static constexpr int32_t base_key_column = 10;
    static constexpr int32_t base_velocity_row = 2;

    // Fixed colours of the map.
    static constexpr platform::gui::CColor frame_colour{170, 208, 219, 255};  // also box and held notes
    static constexpr platform::gui::CColor frame_selected_colour{227, 194, 127, 255};
    static constexpr platform::gui::CColor hidden_fill{126, 190, 212, 32};
    static constexpr platform::gui::CColor audio_fill{126, 190, 212, 128};
    static constexpr platform::gui::CColor audio_selected_fill{236, 173, 63, 128};
    static constexpr platform::gui::CColor no_audio_fill{244, 59, 59, 128};
    static constexpr platform::gui::CColor midi_fill{115, 247, 74, 128};
    static constexpr platform::gui::CColor midi_selected_fill{241, 255, 73, 128};
    static constexpr uint8_t keyswitch_alpha = 48;

    // The layer's second flags word the map reads.
    static constexpr uint32_t hide_midi_zones = 0x20;
    static constexpr uint32_t play_indication = 0x2;
    static constexpr uint32_t show_held_notes = 0x4;
    static constexpr uint32_t root_keys_follow = 0x8;

    // Messages to the listener.
    static constexpr int32_t message_zones_changed = 0x10000;
    static constexpr int32_t message_key_offset = 0x1000D;
    static constexpr int32_t message_velocity_offset = 0x1000E;

    enum class interaction { none, move, rubber_band, resize };

    zone_editor(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag, int32_t base_key_width,
                int32_t base_row_height);
    // The construction's map: key columns of 10 and velocity rows of 2 pixels at zoom 0.
    zone_editor(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag,
                const zone_editor_setup& setup);
    ~zone_editor() override;

    // Shows the layer (or none) at the zoom and scroll it remembers. The remembered values come
    // from files, so they are held to their ranges first and written back as held; without a
    // layer the view starts at zoom 0 and scroll 0 and no layer is written. A running
    // interaction ends first, so nothing is written to a layer that is going. Zones the map has
    // not seen before (all of a layer it did not show, the new ones of an import, a paste or an
    // undo) are scrolled into view when none of them is in view.
    void set_layer(dsp::sampler::layer_audio* shown);
    void bind_layer(dsp::sampler::layer_audio* shown) { set_layer(shown); }
    // The first visible key, held to 0 .. keys - visible keys; a change is remembered in the layer.
    void set_key_offset(int32_t key);
    void set_key_scroll(int32_t key) { set_key_offset(key); }
    // The first visible velocity row, held to 0 .. the largest velocity scroll.
    void set_velocity_offset(int32_t row);
    void set_velocity_scroll(int32_t row) { set_velocity_offset(row); }
    // One zoom step in (+1) or out (-1); false, with nothing changed, past the last level.
    // Zooming the keys keeps the centre key; zooming the rows out holds the first row to the
    // new range. Each new level is remembered in the layer.
    bool zoom_keys(int32_t step);
    bool zoom_rows(int32_t step);
    void zoom_keys_in() { zoom_keys(1); }
    void zoom_keys_out() { zoom_keys(-1); }
    void zoom_velocities_in() { zoom_rows(1); }
    void zoom_velocities_out() { zoom_rows(-1); }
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
    interaction get_interaction() const { return current; }
    dsp::sampler::zone_clipboard* get_clipboard() const { return clipboard; }
    sampler_engine* get_engine() const { return engine; }
    ::quendel::settings::global_settings* get_settings() const { return settings; }
    ::quendel::filez::audio_pools* get_pools() const { return pools; }

    // The zone's rectangle in view pixels: its keys across from the key scroll, its velocities
    // down from 127 at the top, after the velocity scroll.
    Controls::CRect zone_rect(const dsp::sampler::zone& z) const;
    // The key and velocity under a point relative to the view's corner, held to 0..127.
    int32_t key_at(int64_t x) const;
    int32_t velocity_at(int64_t y) const;

    // ---- the toolkit's side ----
    void draw(Controls::CDrawContext* context) override;
    // The zones go through a narrow picture where that gives the same pixels (the default);
    // off, they are drawn at full width. Whether the last drawing went narrow.
    void set_narrow_drawing(bool on) { narrow_allowed = on; }
    bool drew_narrow() const { return drew_narrow_; }
    bool isDirty() const override;
    bool onWheel(const Controls::CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    Controls::CMouseEventResult onMouseDown(Controls::CPoint& where, const int32_t& buttons) override;
    Controls::CMouseEventResult onMouseMoved(Controls::CPoint& where, const int32_t& buttons) override;
    Controls::CMouseEventResult onMouseUp(Controls::CPoint& where, const int32_t& buttons) override;
    Controls::CMouseEventResult onMouseExited(Controls::CPoint& where, const int32_t& buttons) override;
    void looseFocus() override;
    // The drag's auto-scroll on the toolkit's clock, then the drop's edge scroll.
    void update(Controls::CDrawContext* context) override;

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
    void send(int32_t id);
    bool shown(const dsp::sampler::zone& z) const;
    bool sounding(const dsp::sampler::zone& z) const;

    // ---- drawing ----
    // Ground, lines, keyswitch keys and zones; then what is drawn over them at full width.
    void draw_picture(platform::gui::CDrawContext* c);
    void draw_overlays(platform::gui::CDrawContext* c);
    void draw_background(platform::gui::CDrawContext* c);
    void draw_keyswitch_keys(platform::gui::CDrawContext* c);
    void draw_zones(platform::gui::CDrawContext* c);
    // The ground, lines and zones go into a picture of two columns per key (its border column
    // and one for the rest, whose pixels every one of those fills treats alike), kept sideways
    // so that a zone's rows run contiguously, and widened into the map afterwards: the same
    // pixels for far fewer operations. False where that would not hold (a keyswitch pattern,
    // a translucent ground or MIDI frame) or gain nothing.
    bool narrow_possible();
    bool keyswitch_keys_shown() const;
    // Fills of the map's picture: each rectangle on its own, or joined as one fill; into the
    // sideways picture while drawing narrow.
    void paint(platform::gui::CDrawContext* c, const platform::gui::CColor& colour, const Controls::CRect* rects,
               std::size_t count, bool joined = false);
    // The x of a key's border column (inner 0) or of the pixel after it (inner 1), in the map's
    // pixels or in the narrow picture's columns.
    Controls::CCoord column_x(int32_t key, int32_t inner) const;
    void draw_zone_fill(platform::gui::CDrawContext* c, const dsp::sampler::zone& z);
    // At full width the crossfade rows of one fill colour are gathered and filled a few calls at
    // a time: fills of one colour give the same pixels in any order, so only a change of colour
    // (and the end of a pass) lets them out, and rows that would overlap in one call go into
    // another.
    void add_fade_row(platform::gui::CDrawContext* c, const platform::gui::CColor& colour, const Controls::CRect& row);
    // A zone's fill joins them the same way; zones that share a key-by-velocity cell go into
    // different calls, so each still blends over the other.
    void add_zone_fill(platform::gui::CDrawContext* c, const platform::gui::CColor& colour, const Controls::CRect& rect,
                       const dsp::sampler::zone& z);
    // Drawing narrow, a crossfade goes whole: its rows over its columns of the sideways picture,
    // from row top, with the rows' alphas.
    void add_fade_strip(platform::gui::CDrawContext* c, const platform::gui::CColor& colour, Controls::CCoord left,
                        Controls::CCoord right, Controls::CCoord top, const uint8_t* alphas, int64_t count);
    // Fills, rows or strips waiting in fade_colour: a fill of another colour lets them out first,
    // whichever kind came last (a zone scrolled above the view leaves only its low fade's strip).
    bool fills_pending() const { return !fade_rows.empty() || !fade_strips.empty() || fill_layers_used != 0; }
    void flush_fade_rows(platform::gui::CDrawContext* c);
    void blend_fade_strips();
    // Frames are opaque: one call per run of one colour gives the same pixels.
    void add_frame(platform::gui::CDrawContext* c, const platform::gui::CColor& colour, const Controls::CRect& ring);
    void flush_frames(platform::gui::CDrawContext* c);
    void draw_zone_frame(platform::gui::CDrawContext* c, const dsp::sampler::zone& z);
    void draw_octave_labels(platform::gui::CDrawContext* c);
    void draw_interaction_box(platform::gui::CDrawContext* c);
    void draw_held_notes(platform::gui::CDrawContext* c);

    // ---- the mouse ----
    struct edge_hits {
        bool left = false, right = false, top = false, bottom = false;
        int32_t lowest_key = 127, highest_key = 0, highest_velocity = 0, lowest_velocity = 127;
        bool any() const { return left || right || top || bottom; }
    };
    edge_hits edge_test(const dsp::sampler::zone_vector& zones, int64_t dx, int64_t dy);
    bool start_resize(const edge_hits& hits, const Controls::CPoint& where);
    void drag_step(int64_t x, int64_t y, int32_t buttons);
    void run_move(int64_t x, int64_t y);
    void run_rubber_band(int64_t x, int64_t y);
    void run_resize(int64_t x, int64_t y, int32_t buttons);
    void set_auto_scroll(int64_t x, int64_t y);
    void run_auto_scroll();
    void take_marks();
    void select_hit(const dsp::sampler::zone_ptr& z);
    void update_hover_pointer(const Controls::CPoint& where, int32_t buttons);
    void reset_pointer();
    // The press's snapshot becomes the layer's undo step once the zones differ from it.
    void settle_undo();
    // Drops the lists of an interaction; with the layer kept, its undo settled first.
    void end_interaction(bool layer_kept);
    // The zones of the layer the map has not seen are brought into view when none of them
    // shows; all count as new when the layer is not the one seen last.
    void show_new_zones();
    // The first visible key that shows the keys low to high, centred where they fit.
    void bring_keys_into_view(int32_t low, int32_t high);
    // The clipboard's drag copies of the layer's zones, and those of the selected ones by id.
    void take_drag_copies();
    // A drag copy of the zone, or null.
    const dsp::sampler::zone* drag_copy(int32_t zone_id) const;

    dsp::sampler::layer_audio* layer = nullptr;
    // The layer (by object and id) whose zones the map has seen, and their ids, sorted.
    const dsp::sampler::layer_audio* seen_layer = nullptr;
    int32_t seen_layer_id = 0;
    std::vector<int32_t> seen_zone_ids;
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

    zone_editor_setup look;
    dsp::sampler::zone_clipboard* clipboard = nullptr;
    sampler_engine* engine = nullptr;
    ::quendel::settings::global_settings* settings = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
    Controls::offscreen_slot offscreen;
    bool narrow_allowed = true;
    bool drawing_narrow = false;
    bool drew_narrow_ = false;
    Controls::CCoord narrow_width = 0;
    std::vector<Controls::CCoord> wide_columns;  // each map x's narrow column
    std::vector<uint32_t> sideways;              // narrow column c's rows at c x height
    dsp::sampler::zone_vector drawn;  // the zones of the drawing running
    struct fade_row {
        uint8_t alpha;
        Controls::CRect rect;
    };
    // A crossfade row, kept small: there are thousands.
    struct fade_run {
        int32_t left, right, y;
        uint8_t alpha;
    };
    std::vector<fade_run> fade_rows;
    // The rows placed by alpha, lowest first.
    std::vector<uint32_t> fade_sorted;
    platform::gui::CColor fade_colour;
    // A crossfade of the narrow picture: columns [left, right), rows from top, alphas from
    // strip_alphas[alphas].
    struct fade_strip {
        int32_t left, right, top, count;
        std::size_t alphas;
    };
    std::vector<fade_strip> fade_strips;
    std::vector<uint8_t> strip_alphas;
    // Per sideways pixel while the strips blend: 0, the one alpha + 1 of its rows, or
    // zone_map_several for rows of several alphas; all 0 between flushes.
    std::vector<uint16_t> fade_marks;
    struct late_blend {
        uint32_t at;
        uint8_t alpha;
    };
    std::vector<late_blend> late_blends;
    std::vector<uint32_t> strip_sources, column_sources;
    struct fill_layer {
        std::array<uint64_t, 256> cells{};  // per key, the velocities taken (two words)
        std::vector<fade_row> fills;
    };
    std::vector<fill_layer> fill_layers;
    std::size_t fill_layers_used = 0;
    std::vector<Controls::CRect> frame_edges;
    platform::gui::CColor frame_run_colour;
    std::vector<uint8_t> sounding_ids;

    // ---- interaction state ----
    interaction current = interaction::none;
    int32_t press_buttons = 0;
    bool shift = false, alt = false, command = false;
    dsp::sampler::zone_vector snapshot;
    dsp::sampler::zone_vector undo_pending;  // copies at the press; kept as undo once changed
    bool undo_open = false;
    Controls::CPoint corner;
    int64_t last_x = 0, last_y = 0;
    int32_t press_key = 0, press_velocity = 0;
    int64_t press_canvas_x = 0, press_canvas_y = 0;
    dsp::sampler::zone_vector hits;
    dsp::sampler::zone_ptr hit_selected;
    bool moved = false;
    int32_t allowed_key_low = 0, allowed_key_high = 0, allowed_velocity_low = 0, allowed_velocity_high = 0;
    int32_t dead_zone = 0;
    int32_t band_key_low = 0, band_key_high = 0, band_velocity_low = 0, band_velocity_high = 0;
    int64_t band_left = 0, band_top = 0, band_right = 0, band_bottom = 0;
    bool drag_active = false;
    struct scroll_axis {
        int32_t interval = 200;
        int32_t next = 0;
        int32_t direction = 0;
    };
    scroll_axis key_axis, velocity_axis;
    bool scroll_happened = false;
    bool pointer_changed = false;
    bool hover_shift = false;
    int32_t move_buttons = 0;  // the buttons of the last drag step, for the steps of the scroll
    dsp::sampler::zone_vector hover_zones;
    // resize
    edge_hits resize_edges;
    bool resize_shift = false;
    int32_t reference_key = 0, reference_velocity = 0;
    std::array<uint8_t, 128> high_key_marks{};
    std::array<uint8_t, 128> low_key_marks{};
    velocity_split_groups split_groups;
    std::unordered_map<int32_t, const dsp::sampler::zone*> drag_index;
};

} // namespace VST::quendel
