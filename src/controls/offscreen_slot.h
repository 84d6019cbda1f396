#pragma once
// The offscreen a control draws through: made at the control's size on first use, kept
// between drawings, dropped on a size change (and made again at the next drawing) and at the
// control's destruction. GUI thread only.
#include <cstdint>

#include "gui/bitmap.h"
#include "gui/draw_context.h"

namespace VST::Controls {

class offscreen_slot {
public:
    offscreen_slot() = default;
    ~offscreen_slot() { drop(); }
    offscreen_slot(const offscreen_slot&) = delete;
    offscreen_slot& operator=(const offscreen_slot&) = delete;

    // The offscreen of the size, made with an opaque black background when there is none or
    // the one kept has another size; null for an empty size.
    platform::gui::COffscreenContext* get(platform::gui::CCoord width, platform::gui::CCoord height);
    // As get, then cleared to opaque black with the background (when there is one) drawn at
    // (0, 0) from its offset: a fresh start for a drawing, whatever the last one left.
    platform::gui::COffscreenContext* fresh(platform::gui::CCoord width, platform::gui::CCoord height,
                                            platform::gui::CBitmap* background,
                                            const platform::gui::CPoint& background_offset);
    // Frees the offscreen; the next get makes a new one.
    void drop();

    platform::gui::COffscreenContext* current() const { return offscreen_; }
    // How many offscreens this slot has made.
    uint32_t made() const { return made_; }

private:
    platform::gui::COffscreenContext* offscreen_ = nullptr;
    uint32_t made_ = 0;
};

} // namespace VST::Controls
