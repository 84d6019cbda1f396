#pragma once
// The picture that turns while the current browser reads its folders: twelve frames of a strip
// at twelve frames per second, and below them the still image. Its idle step (the frame's
// update pass) asks the browser holder whether the current browser's worker has work, through
// the worker's own atomics, and moves on whole frames of 83 ms on the toolkit's clock. After a
// long pause one step lands on the frame the elapsed time gives, never loops frame by frame,
// and times compare in wrapping 32-bit milliseconds. GUI thread only.
#include <cstdint>

#include "controls/picture_controls.h"

namespace quendel {

class global_obl_browser_info;

class files_scanning_picture : public VST::Controls::CVSTPictureControl {
public:
    // No listener. Frame k is drawn from origin + (0, k x frame_height); the still image is the
    // one after the last frame.
    files_scanning_picture(const VST::Controls::CRect& size, int32_t tag, VST::Controls::CBitmap* strip,
                           const VST::Controls::CPoint& origin, int32_t frames, int32_t frame_step,
                           int32_t frames_per_second, global_obl_browser_info* browser_info);

    void update(VST::Controls::CDrawContext* context) override;
    void draw(VST::Controls::CDrawContext* context) override;

    // The idle step at the given time in milliseconds of the toolkit's clock.
    void step(int32_t now_ms);
    // The strip's image drawn now: the frame while running, else the still image.
    int32_t drawn_image() const;
    // 1000 / frames per second, whole milliseconds.
    int32_t frame_ms() const;

    global_obl_browser_info* browser_info;  // not owned
    bool running = false;
    int32_t frame_time = 0;
    int32_t frames_per_second;
    int32_t frame_counter = 0;
};

} // namespace quendel
