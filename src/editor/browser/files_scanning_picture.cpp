#include "editor/browser/files_scanning_picture.h"

#include "editor/browser/global_obl_browser_info.h"
#include "gui/ticks.h"

namespace quendel {

files_scanning_picture::files_scanning_picture(const VST::Controls::CRect& size, int32_t tag,
                                               VST::Controls::CBitmap* strip, const VST::Controls::CPoint& origin,
                                               int32_t frames, int32_t frame_step, int32_t rate,
                                               global_obl_browser_info* info)
    : CVSTPictureControl(size, tag, strip, frames, frame_step), browser_info(info), frames_per_second(rate) {
    bitmap_offsets[0] = origin;
}

int32_t files_scanning_picture::frame_ms() const { return frames_per_second > 0 ? 1000 / frames_per_second : 1000; }

int32_t files_scanning_picture::drawn_image() const { return getValue() != 0.0f ? frame_counter : frame_count; }

void files_scanning_picture::update(VST::Controls::CDrawContext* context) {
    step(platform::gui::current_ticks());
    CVSTPictureControl::update(context);
}

void files_scanning_picture::step(int32_t now) {
    const bool busy = browser_info && browser_info->is_scanning();
    if (busy != running) {
        running = busy;
        if (busy) {
            frame_counter = 0;
            frame_time = now;
            setValue(1.0f);
        } else {
            setValue(0.0f);
        }
        setDirty(true);
    }
    if (!running) return;
    const int32_t elapsed = platform::gui::ticks_between(frame_time, now);
    // A clock that went back (or a pause past the 32-bit range) starts the frame anew.
    if (elapsed < 0) {
        frame_time = now;
        return;
    }
    const int32_t step_ms = frame_ms();
    const int32_t frames = elapsed / step_ms;
    if (frames == 0) return;
    const int32_t count = frame_count > 0 ? frame_count : 1;
    frame_counter = int32_t((int64_t(frame_counter) + frames) % count);
    frame_time = int32_t(uint32_t(frame_time) + uint32_t(frames) * uint32_t(step_ms));
    setDirty(true);
}

void files_scanning_picture::draw(VST::Controls::CDrawContext* context) {
    VST::Controls::draw_strip_frame(context, background_bitmap(), size_, bitmap_offsets[0], frame_height,
                                    drawn_image(), getTransparency());
    setDirty(false);
}

} // namespace quendel
