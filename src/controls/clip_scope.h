#pragma once
// Saves a draw context's clip for the length of a scope, optionally narrowing it to a
// rectangle, and puts it back when the scope ends, also when the drawing leaves by an
// exception. Scopes nest: each restores what it found.
#include "gui/draw_context.h"

namespace VST::Controls {

class clip_scope {
public:
    // Saves the clip; the clip is unchanged.
    explicit clip_scope(platform::gui::CDrawContext* context);
    // Saves the clip, then clips to its intersection with rect (caller coordinates); an empty
    // intersection keeps zero width or height, so nothing is drawn.
    clip_scope(platform::gui::CDrawContext* context, const platform::gui::CRect& rect);
    ~clip_scope();
    clip_scope(const clip_scope&) = delete;
    clip_scope& operator=(const clip_scope&) = delete;

    // The saved clip, in the caller's coordinates (the form the clip setter takes).
    const platform::gui::CRect& saved() const { return saved_clip_; }

private:
    platform::gui::CDrawContext* context_;
    platform::gui::CRect saved_clip_;
};

} // namespace VST::Controls
