#pragma once
// Views: the nodes of the editor's tree. A view has a size rectangle in its parent's
// coordinates, and every point it is handed (mouse, wheel, drop) is in that same system. It
// draws at the drawing offset its parent set, which maps those coordinates onto the surface.
//
// Views are reference counted: a container takes its caller's reference on addView and forgets
// it on removal, and the frame holds one more while it hands a view an event, so a view that is
// removed while its own handler runs lives until the handler returns.
#include <cstddef>
#include <cstdint>
#include <span>
#include <typeinfo>
#include <vector>

#include "gui/draw_context.h"
#include "gui/geometry.h"
#include "gui/reference_counter.h"
#include "vst/vst_interface.h"

namespace platform::gui {

class CBitmap;
class CDragContainer;
class CControl;
class CFrame;
class CViewContainer;

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Drawing. draw paints the view (the base draws the background bitmap, if any); drawRect
    // paints it limited to the rectangle (parent coordinates).
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool isDirty() const { return dirty_; }
    virtual void setDirty(bool state = true) { dirty_ = state; }
    // Asks the frame to repaint the view's rectangle in its next update pass.
    void invalid();

    // Mouse: where is in the parent's coordinates; buttons is the kit's button word.
    virtual bool hitTest(const CPoint& where, int32_t buttons = -1);
    virtual CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const int32_t& buttons);
    // axis 0 vertical, 1 horizontal; a positive distance is up (or right). True when used.
    virtual bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons);

    // Keys reach the frame's focus view: 1 handled, -1 not.
    virtual int32_t onKeyDown(VstKeyCode& key);
    virtual int32_t onKeyUp(VstKeyCode& key);
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    // Whether the view, as the focus view, takes typed text: the frame's window then takes
    // the keyboard from the host, so that typing works in hosts that do not pass keys on.
    virtual bool takesTyping() const { return false; }

    // Drops from outside the editor, at points in the parent's coordinates.
    virtual void onDragEnter(CDrawContext* context, CDragContainer* drag, const CPoint& where);
    virtual void onDragMove(CDrawContext* context, CDragContainer* drag, const CPoint& where);
    virtual void onDragLeave(CDrawContext* context, CDragContainer* drag, const CPoint& where);
    virtual bool onDrop(CDrawContext* context, CDragContainer* drag, const CPoint& where);

    // The frame's update pass calls this before it looks for dirty views: the place for a view
    // to poll what it shows. Views that answer pollsOnlyWhatItShows are left out while they or
    // a container around them are hidden, and updated before they are next drawn; every other
    // view is updated in every pass, visible or not.
    virtual void update(CDrawContext* context);
    // True when update does nothing but bring what the view draws up to date. A class answers
    // for its own objects only (see of_exact_class): a subclass may poll more. Whatever makes a
    // view's answer change (a gesture or an edit begun or ended) calls pollNeedChanged.
    virtual bool pollsOnlyWhatItShows() const { return false; }
    static void pollNeedChanged() noexcept;
    // Moves whenever an answer above, a visibility or a container's list of children may have
    // changed.
    static uint64_t pollGeneration() noexcept;

    // Size. setViewSize also resets the mouseable area to the new rectangle; with invalidate
    // the old and the new area repaint.
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getViewSize() const { return size_; }
    CRect& getViewSize(CRect& rect) const {
        rect = size_;
        return rect;
    }
    CCoord getWidth() const { return size_.width(); }
    CCoord getHeight() const { return size_.height(); }
    virtual void setMouseableArea(const CRect& rect) { mouseable_ = rect; }
    const CRect& getMouseableArea() const { return mouseable_; }

    // Hidden views are neither drawn nor hit; a change of the flag repaints the area.
    virtual void setVisible(bool state);
    bool isVisible() const { return visible_; }
    virtual void setTransparency(bool state) { transparent_ = state; }
    bool getTransparency() const { return transparent_; }
    virtual void setMouseEnabled(bool state) { mouse_enabled_ = state; }
    bool getMouseEnabled() const { return mouse_enabled_; }

    // The background bitmap (the view keeps its own reference) and its source offset.
    virtual void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background_; }
    void setBackOffset(const CPoint& offset) { back_offset_ = offset; }
    const CPoint& getBackOffset() const { return back_offset_; }

    // Set by the container on addView, or by an owner that draws and feeds the view itself.
    virtual void setParentView(CView* parent) { parent_ = parent; }
    CView* getParentView() const { return parent_; }
    virtual void setParentFrame(CFrame* frame) { frame_ = frame; }
    CFrame* getFrame() const { return frame_; }
    // Where the view's coordinate system lies in the frame: the sum of the left and top edges of
    // every enclosing view.
    virtual CPoint getFrameOrigin() const;
    // The size rectangle in frame coordinates.
    CRect getFrameRect() const;

    // True while the frame hands the view a press that came within 500 ms and 4 pixels of the
    // previous press of the same button.
    bool isDoubleClick() const;

    virtual bool isContainer() const { return false; }
    // The view as a control, null for any other view: what a cast to CControl answers, without
    // a walk through the type tree (the idle pass asks it of dozens of views).
    virtual CControl* asControl() { return nullptr; }

protected:
    friend class CViewContainer;
    friend class CFrame;

    // Paints the parts of region (rectangles in parent coordinates) that the view covers,
    // clipped to exactly those parts; nothing when it covers none.
    virtual void draw_region(CDrawContext* context, const std::vector<CRect>& region);

    CRect size_;
    CRect mouseable_;
    CView* parent_ = nullptr;
    CFrame* frame_ = nullptr;
    CBitmap* background_ = nullptr;
    CPoint back_offset_;
    bool dirty_ = false;
    // Left out of an update while hidden: the next pass or drawing that finds it shown
    // updates it first.
    bool update_skipped_ = false;
    bool visible_ = true;
    bool transparent_ = false;
    bool mouse_enabled_ = true;
};

// For pollsOnlyWhatItShows: whether the object is of exactly class T, not of a subclass.
template <class T>
bool of_exact_class(const T* object) noexcept {
    return typeid(*object) == typeid(T);
}

// Internal to the toolkit: limits drawing to a set of rectangles (in the context's caller
// coordinates) for its lifetime; the context's clip rectangle becomes their bounding box.
class region_clip {
public:
    region_clip(CDrawContext* context, const std::vector<CRect>& parts);
    ~region_clip();
    region_clip(const region_clip&) = delete;
    region_clip& operator=(const region_clip&) = delete;

    const CRect& bounds() const { return bounds_; }

private:
    CDrawContext* context_;
    CRect saved_clip_;
    CRect bounds_;
    bool saved_ = false;
    bool pushed_ = false;
};

// Internal to the toolkit: holds a reference to each view added for its lifetime, so that a
// handler that removes (and so releases) views cannot pull them from under the caller. The
// first views are held in place: every idle pass holds each container's children this way,
// and most containers have few.
class held_views {
public:
    held_views() = default;
    held_views(const held_views&) = delete;
    held_views& operator=(const held_views&) = delete;
    ~held_views() {
        for (CView* v : views()) v->forget();
        give_back();
    }
    void add(CView* view) {
        if (more_.empty() && count_ < in_place) {
            in_place_[count_++] = view;
        } else {
            if (more_.empty()) {
                more_ = take_spare();
                more_.reserve(2 * in_place);
                more_.assign(in_place_, in_place_ + count_);
            }
            more_.push_back(view);
        }
        view->remember();
    }
    std::span<CView* const> views() const {
        if (more_.empty()) return {in_place_, count_};
        return {more_.data(), more_.size()};
    }

private:
    static constexpr std::size_t in_place = 32;
    // Longer lists keep their room for the next holder on the thread: a pass walks the same
    // large containers every time.
    static std::vector<std::vector<CView*>>& spares() {
        thread_local std::vector<std::vector<CView*>> kept;
        return kept;
    }
    static std::vector<CView*> take_spare() {
        std::vector<std::vector<CView*>>& kept = spares();
        if (kept.empty()) return {};
        std::vector<CView*> room = std::move(kept.back());
        kept.pop_back();
        return room;
    }
    void give_back() noexcept {
        if (more_.capacity() == 0) return;
        more_.clear();
        try {
            std::vector<std::vector<CView*>>& kept = spares();
            if (kept.size() < 16) kept.push_back(std::move(more_));
        } catch (...) {
            // Without room to keep it the list is freed, as it would be anyway.
        }
    }

    CView* in_place_[in_place];
    std::size_t count_ = 0;
    std::vector<CView*> more_;
};

// The parts of region that lie inside area; empty when none does.
std::vector<CRect> region_inside(const std::vector<CRect>& region, const CRect& area);
// The smallest rectangle around all of them (empty for none).
CRect bounding_rect(const std::vector<CRect>& rects);

} // namespace platform::gui
