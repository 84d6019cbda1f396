#pragma once
// The keyboard strip under the mapping editor: a scrollable, zoomable keyboard drawn from the
// octave pictures of one bitmap, the root key of the selected zone marked on it, and notes
// played by clicking, the velocity taken from the height of the click. The notes go to the
// editor as numbered messages whose data is the press's note record; the editor turns them
// into MIDI. GUI thread only.
#include <cstdint>

#include "controls/quendel_names.h"
#include "controls/skin/octave_keyboard_layout.h"
#include "engine/layer/layer_audio.h"

class sampler_engine;

namespace VST::quendel {

class keyboard_display : public Controls::CVSTControl {
public:
    static constexpr int32_t note_on_message = 0x10020;
    static constexpr int32_t note_off_message = 0x10021;
    static constexpr int32_t project_note_on_message = 0x10034;
    static constexpr int32_t project_note_off_message = 0x10035;

    // The bitmap's layout, shared with the skin painter that draws the picture to it.
    static constexpr int32_t zoom_count = ::quendel::skin::octave_keyboard::zoom_count;
    static constexpr int32_t upper_height = ::quendel::skin::octave_keyboard::upper_height;
    static constexpr int32_t lower_height = ::quendel::skin::octave_keyboard::lower_height;
    // Where each zoom's octave picture starts in the bitmap, and the rows of its marker parts.
    static constexpr const CPoint (&octave_origin)[zoom_count] = ::quendel::skin::octave_keyboard::octave_origin;
    static constexpr const int32_t (&upper_marker_row)[zoom_count] = ::quendel::skin::octave_keyboard::upper_marker_row;
    static constexpr const int32_t (&lower_marker_row)[zoom_count] = ::quendel::skin::octave_keyboard::lower_marker_row;
    // Boundaries of the twelve keys of an octave in the bitmap: the upper part of key k spans
    // upper[zoom][k]..upper[zoom][k + 1], the lower part of a white key lower[zoom][k]..[k + 1].
    static constexpr const int32_t (&upper_bounds)[zoom_count][13] = ::quendel::skin::octave_keyboard::upper_bounds;
    static constexpr const int32_t (&lower_bounds)[zoom_count][13] = ::quendel::skin::octave_keyboard::lower_bounds;
    static constexpr uint32_t black_key_mask = ::quendel::skin::octave_keyboard::black_key_mask;
    // The layer flag that keeps the selected zone's root key off the strip.
    static constexpr uint32_t hide_root_key_flag = dsp::sampler::layer_audio::flag_hide_marked_key;

    struct note_record {
        int32_t note = 0;
        int32_t velocity = 0;
    };

    keyboard_display(const CRect& size, CControlListener* listener, CBitmap* background, const CPoint& offset,
                     uint32_t style, int32_t key_width, sampler_engine* engine);
    ~keyboard_display() override;

    // Scroll position in semitones and zoom (0..3; others are held to that range); a redraw
    // only when either changed.
    void set_view(int32_t first_key, int32_t zoom);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;

    // key_width x 2^zoom.
    int64_t key_unit() const;
    // The key under x (from the control's left edge), and the velocity of a click at y: the
    // top row 127, the bottom row 0.
    int64_t key_at(int64_t x) const;
    int32_t velocity_at(int64_t y) const;

    int32_t key_width;
    int32_t first_key = 0;
    int32_t zoom = 0;
    sampler_engine* engine;
    bool right_button = false;
    note_record played_note;

protected:
    // Leaving the tree mid-press still ends the note the press started.
    void gesture_cancelled() override;

private:
    void draw_marker(CDrawContext* context);
    // Sends the note-off of the current press once.
    void release_note();

    bool note_sent_ = false;
};

} // namespace VST::quendel
