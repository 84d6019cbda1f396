#pragma once
// Containers: views that hold child views. Children's size rectangles are in the container's
// own coordinates (its top-left corner is their origin), and the container hands them points in
// that system. Drawing order is the order of addView; hits go from the top (the last added).
//
// Mouse presses: the container offers the press to its visible, mouse-enabled children whose
// mouseable area holds the point, topmost first. A child answering kMouseEventHandled (1) keeps
// the moves and the release of this gesture (the capture); kMouseDownEventHandledButDontNeed-
// MovedOrUpEvents (3) ends the gesture there. A child answering kMouseEventNotHandled (2) or
// kMouseEventNotImplemented (0) lets the press through: the next child below that holds the
// point is tried, and when none takes it the container answers 2 to its own parent.
#include <vector>

#include "gui/view.h"

namespace platform::gui {

class COffscreenContext;

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    ~CViewContainer() override;

    // Takes over the caller's reference; false (and nothing taken) for null or a view that
    // already has a parent.
    virtual bool addView(CView* view);
    // Detaches the view (its parent becomes none; the frame drops any capture, focus or hover
    // it held) and, with forget, drops the container's reference.
    virtual bool removeView(CView* view, bool withForget = true);
    virtual void removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children_.size()); }
    CView* getView(int32_t index) const;

    // The topmost visible child whose size rectangle holds the point (in this container's
    // coordinates); with deep, the innermost view found by descending into containers.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    void setBackgroundColor(const CColor& colour) { background_colour_ = colour; }
    const CColor& getBackgroundColor() const { return background_colour_; }
    void setBackgroundOffset(const CPoint& offset) { setBackOffset(offset); }
    const CPoint& getBackgroundOffset() const { return getBackOffset(); }
    // Paints the background under rect (the container's size coordinates): the bitmap from the
    // background offset (leaving out its transparent colour, when it has one), else the
    // background colour; nothing when transparent.
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);
    // Draws the children into a picture of the container's own first, then copies it out: for
    // containers that cover their whole area.
    void useOffscreen(bool state);
    bool usesOffscreen() const { return use_offscreen_; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    // Updates the children, leaving out the hidden ones that poll only what they show.
    void update(CDrawContext* context) override;
    // A plain container: when every child polls only what it shows (kept between changes).
    bool pollsOnlyWhatItShows() const override;
    void setParentFrame(CFrame* frame) override;
    bool isContainer() const override { return true; }

    // The child that holds this container's part of the current gesture, if any.
    CView* getMouseDownView() const { return mouse_down_view_; }

protected:
    friend class CFrame;

    void draw_region(CDrawContext* context, const std::vector<CRect>& region) override;
    void draw_contents(CDrawContext* context, const std::vector<CRect>& parts);
    void release_capture();
    // Drops every child without telling the frame (destruction).
    void release_children();
    // Whether every child polls only what it shows, found again after a change of the answers.
    bool children_poll_only_what_they_show() const;
    // Brings a child left out while hidden up to date before it is drawn.
    static void catch_up(CView* view, CDrawContext* context);
    // The children an update visits, and the visible ones, as of the latest poll generation.
    void refresh_walk_lists();
    const std::vector<CView*>& visible_children() {
        refresh_walk_lists();
        return visible_children_;
    }

    std::vector<CView*> children_;
    CView* mouse_down_view_ = nullptr;  // holds a reference
    CColor background_colour_ = kBlackCColor;
    bool use_offscreen_ = false;
    COffscreenContext* offscreen_ = nullptr;

private:
    mutable uint64_t children_answer_generation_ = 0;
    mutable bool children_answer_ = false;
    // Kept between passes: a pass over a page with nothing changed touches no hidden child.
    uint64_t walk_generation_ = 0;
    std::vector<CView*> updated_children_;
    std::vector<CView*> visible_children_;
};

} // namespace platform::gui
