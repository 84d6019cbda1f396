#pragma once
// The scrolling of a mapping list's frame: the scroll range kept equal to the list's content
// height, background, scroll bar and list composed in one offscreen picture made once, the
// mouse and drags handed to the scroll bar or the list, the wheel (14 pixels a unit), and the
// scrolling by itself while a drag is held near the top or the bottom edge (200 pixels a
// second). GUI thread only.
#include <cstdint>
#include <memory>

#include "controls/mapping_lists.h"
#include "controls/offscreen_slot.h"

namespace VST::quendel {

class mapping_list_content;

class mapping_list_scroller : public mapping_list_part {
public:
    static constexpr int32_t wheel_pixels = 14;
    static constexpr int32_t edge_zone = 20;
    static constexpr int32_t auto_scroll_step_ms = 5;
    enum direction : int32_t { none = 0, up = 1, down = 2 };

    void draw_frame(mapping_sections_display_edit& frame, CDrawContext* context) override;
    bool frame_dirty(const mapping_sections_display_edit& frame) const override;
    CMouseEventResult frame_mouse(mapping_sections_display_edit& frame, mouse kind, CPoint& where,
                                  int32_t buttons) override;
    bool frame_wheel(mapping_sections_display_edit& frame, const CPoint& where, float distance) override;
    void frame_drag(mapping_sections_display_edit& frame, drag kind, CDrawContext* context,
                    platform::gui::CDragContainer* dragged, const CPoint& where) override;
    bool frame_drop(mapping_sections_display_edit& frame, CDrawContext* context, platform::gui::CDragContainer* dragged,
                    const CPoint& where) override;
    void frame_update(mapping_sections_display_edit& frame, CDrawContext* context) override;
    void layer_changed(mapping_sections_display_edit& frame) override;
    void scroll_to_end(mapping_sections_display_edit& frame) override;

    // The range from the list's content height, and the list's offset from the position.
    void update_scroll(mapping_sections_display_edit& frame);
    void set_auto_scroll(int32_t new_direction);

    int32_t auto_direction = none;
    int32_t last_auto_time = 0;
    uint32_t offscreens_made() const { return offscreen_.made(); }

private:
    // The list's offset follows the scroll position.
    static void follow_position(mapping_sections_display_edit& frame);
    static platform::gui::CView* hit_child(mapping_sections_display_edit& frame, const CPoint& local);
    void retarget_drag(platform::gui::CView* child, CDrawContext* context, platform::gui::CDragContainer* dragged,
                       const CPoint& local);

    Controls::offscreen_slot offscreen_;
    platform::gui::CView* drag_target_ = nullptr;
    platform::gui::CView* mouse_target_ = nullptr;
    const dsp::sampler::layer_audio* shown_layer_ = nullptr;
};

// The content part a list gets for its class, when it has none, and the frame's scroller.
void attach_mapping_list_parts(mapping_sections_display_edit& frame);
// The content part of the list in the frame; null without one.
mapping_list_content* mapping_list_content_of(const mapping_sections_display_edit& frame);

} // namespace VST::quendel
