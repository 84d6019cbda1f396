#pragma once
// A key pad: stands for a list of keys; a click plays one of them (by where it lands) straight
// into the selected layer's MIDI input, its velocity from the click height between a minimum
// and a maximum. The pad lights while one of its keys is held in the layer, and keeps the
// layer's per-key display state for the pads derived from it. GUI thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "controls/quendel_names.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class keyboard_key_display : public Controls::CVSTControl {
public:
    // Style bit: the velocity grows from the top edge down (clear: from the bottom edge up).
    static constexpr uint32_t velocity_top_to_bottom = 0x10000;

    // An empty key list stands for one entry -1; keys outside 0..127 play nothing, and both
    // velocities are held to 0..127.
    keyboard_key_display(const CRect& size, CControlListener* listener, CBitmap* background, const CPoint& offset,
                         uint32_t style, int32_t lit_offset, sampler_engine* engine, const std::vector<int32_t>& keys,
                         int32_t velocity_min, int32_t velocity_max);
    ~keyboard_key_display() override;

    // The background from bitmap_offsets 0, lowered by lit_offset while lit.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // From the editor's idle: the key states when the layer or its mapping changed, the light
    // when its held keys changed.
    void update(CDrawContext* context) override;

    // The velocity of a click at y and the entry of keys under x (both in the parent's
    // coordinates).
    int32_t velocity_at(int64_t y) const;
    int32_t key_index_at(int64_t x) const;

    std::vector<int32_t> keys;
    int32_t velocity_min;
    int32_t velocity_max;
    int32_t lit_offset;
    std::array<uint8_t, 128> key_state{};
    sampler_engine* engine;
    int32_t seen_note_counter = -1;
    int32_t seen_mapping_counter = -1;
    int32_t seen_layer_id = -1;
    int32_t seen_engine_counter = -1;
    bool lit = false;
    int32_t played_key = -1;

protected:
    // Leaving the tree mid-press (a page switched, the editor closed) ends the note.
    void gesture_cancelled() override;

private:
    // The note-off of the press, into the layer it was played into, found again by its id
    // (the selection may have moved meanwhile).
    void release_key();
    void send(dsp::sampler::layer_audio& layer, uint8_t status, int32_t velocity) const;

    int32_t played_layer_id_ = 0;
    bool note_sent_ = false;
};

} // namespace VST::quendel
