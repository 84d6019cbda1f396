#pragma once
// The keyboard of the editor's lower strip: all 128 keys drawn from a key image, each coloured
// by the selected layer's key state (zone ranges, keyswitches), the marked key overdrawn and the
// keys the layer holds drawn pressed; a press plays the selected layer, the velocity growing
// from a key's top edge to its bottom edge. It reads the engine only in its own update, and
// then only when a counter moved; it writes the engine only through the layer's MIDI input.
// GUI thread only.
#include <array>
#include <cstdint>

#include "controls/vst_control.h"
#include "modulation/midi_message.h"

class sampler_engine;

namespace VST::quendel {

using Controls::CBitmap;
using Controls::CControlListener;
using Controls::CCoord;
using Controls::CDrawContext;
using Controls::CMouseEventResult;
using Controls::CPoint;
using Controls::CRect;

class engine_keyboard_display : public Controls::CVSTControl {
public:
    static constexpr int32_t key_count = 128;
    static constexpr int32_t no_key = -1;
    static constexpr uint8_t note_on_status = 144;
    static constexpr uint8_t note_off_status = 128;
    using key_table_type = std::array<int32_t, 15>;

    // The key table: upper widths of the semitones from C, then the image x of the last key's
    // upper part, the image x of key 36 and the last key's upper width.
    engine_keyboard_display(const CRect& size, CControlListener* listener, CBitmap* key_image, const CPoint& offset,
                            uint32_t flags, int32_t white_key_width, int32_t black_key_height,
                            const key_table_type& key_table, sampler_engine* engine);
    ~engine_keyboard_display() override;

    void draw(CDrawContext* context) override;
    // The toolkit control's own test: moved or marked.
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    void looseFocus() override;
    // Reloads what a counter says changed, and redraws only then.
    void update(CDrawContext* context) override;

    // Key 0 starts this many pixels left of the control's left edge.
    void set_scroll(int32_t pixels);
    int32_t get_scroll() const { return scroll_; }
    // The next update reloads the key state and the held keys (after a resize).
    void invalidate_state();
    // The key under the point (the parent's coordinates), edges included; only keys inside the
    // control's rectangle are found; -1 for none.
    int32_t key_at(const CPoint& where) const;
    // 1 at the key's top edge to 127 at its bottom edge.
    int32_t velocity_at(int32_t key, CCoord y) const;

    int32_t get_played_key() const { return played_key_; }
    int32_t get_marked_key() const { return marked_key_; }
    uint8_t get_key_state(int32_t key) const { return key_state_[std::size_t(key & 127)]; }

protected:
    // Every note the display plays goes to the layer with that id, if it is still there.
    virtual void send_note(int32_t layer_id, const midi::midi_message& message);
    void gesture_cancelled() override;

private:
    struct key_place {
        int32_t key;
        bool black;
        CRect upper;  // the upper row's part
        CRect lower;  // the lower row's part; empty for a black key
        int32_t upper_image_x;
        int32_t lower_image_x;
    };
    template <class Visit>
    void for_each_key(Visit&& visit) const;
    bool holds(const CRect& part, const CPoint& where) const;
    void draw_part(CDrawContext* context, const CRect& part, int32_t image_x, int32_t image_y);
    void release_played_key();
    bool is_held(int32_t key) const { return (held_[std::size_t(key >> 5)] >> (key & 31)) & 1u; }

    int32_t scroll_ = 0;
    int32_t white_key_width_;
    int32_t black_key_height_;
    key_table_type key_table_;
    // The held keys of the selected layer, one bit a key, as the last update read them.
    std::array<uint32_t, 4> held_{};
    std::array<uint8_t, key_count> key_state_{};
    sampler_engine* engine_;
    int32_t held_stamp_ = -1;
    int32_t key_state_stamp_ = -1;
    int32_t layer_stamp_ = -1;
    int32_t engine_stamp_ = -1;
    int32_t marked_key_ = 60;
    int32_t shown_marked_key_ = 60;
    int32_t played_key_ = no_key;
    // The layer that took the played key's note-on; 0 when none did.
    int32_t played_layer_id_ = 0;
};

} // namespace VST::quendel
