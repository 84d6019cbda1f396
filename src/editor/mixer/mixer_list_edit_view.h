#pragma once
// What the four lists of the mixer page and the settings page share: rows of 14 pixels, one per
// record of an engine list (the mixer's groups, its channels twice, the installed libraries),
// each "on" or "off" by a flag of its record and drawn in swapped colours when on; a click on
// a row changes that flag.
//
// A list is an edit view: one control that owns its row display, a vertical scroll bar, its
// listener and the header controls of its kind, and draws them through an offscreen picture
// of its own size. It hands them the mouse, the wheel (14 pixels a unit) and drags, and
// scrolls by itself, one pixel per 5 ms, while something is dragged near its top or bottom.
//
// The rows are read afresh, under the record list's lock, at every drawing and click; the
// lock is never held while anything is drawn. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/slider.h"
#include "controls/vst_control.h"

namespace platform::gui {
class COffscreenContext;
class CDragContainer;
}

namespace VST::quendel {

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CCoord;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;
using VST::Controls::CRect;

// Off-row fill, separator line, off-row text, on-row fill, on-row text.
struct mixer_list_colours {
    CColor off_fill;
    CColor separator;
    CColor off_text;
    CColor on_fill;
    CColor on_text;
};

// One row as the display draws it, read under the list's lock.
struct mixer_list_row {
    int32_t id = 0;
    bool on = false;
    std::string text;
    // Channels: "(fx)" at the right. Libraries: the check box, vendor, location, "(missing)".
    bool has_effects = false;
    bool active = false;
    bool missing = false;
    std::string vendor;
    std::string location;
};

class mixer_list_display : public VST::Controls::CVSTControl {
public:
    static constexpr CCoord row_height = 14;

    mixer_list_display(const CRect& size, CBitmap* background, const CPoint& background_offset,
                       const std::string& font_name, int32_t font_size, const mixer_list_colours& colours);

    // Clipped to the display: every row that overlaps it.
    void draw(CDrawContext* context) override;
    // The focus to the display (ending a group naming), then the row's click.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    // The rows now; none without a source.
    virtual std::vector<mixer_list_row> read_rows() const = 0;
    virtual bool has_source() const = 0;
    // Row i's rectangle at the current scroll offset.
    CRect row_rect(int32_t index) const;
    // The row the point hits, -1 for none.
    int32_t row_at(const CPoint& where, int32_t count) const;

    int32_t scroll_offset = 0;
    std::string font_name;
    int32_t font_size;
    mixer_list_colours colours;
    bool bitmap_rows = false;

protected:
    // The click on a row that exists (index into rows), with the event's buttons.
    virtual void row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint& where,
                             int32_t buttons) = 0;
    // A click that hits no row (with a source).
    virtual void nothing_clicked() {}
    // Step 4 of a row's drawing: the texts of the kind.
    virtual void draw_texts(CDrawContext* context, const CRect& r, const mixer_list_row& row);
    void draw_row(CDrawContext* context, const CRect& r, const mixer_list_row& row);
};

class mixer_list_edit_view;

// The scroll bar's listener: its moves reach the view; the header controls' tags are ignored.
class mixer_list_view_listener : public VST::Controls::CVSTControlListener {
public:
    explicit mixer_list_view_listener(mixer_list_edit_view* view) : view_(view) {}
    void valueChanged(CDrawContext* context, VST::Controls::CControl* control) override;
    int32_t message(int32_t, void*) override { return 0; }

private:
    mixer_list_edit_view* view_;
};

// Where the scroll bar lies and what it draws from.
struct mixer_list_bar_setup {
    CRect rect;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CPoint background_offset;
    int32_t cap_width = 9;
    int32_t cap_height = 7;
};

class mixer_list_edit_view : public VST::Controls::CVSTControl {
public:
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr int32_t wheel_pixels = 14;
    static constexpr int32_t auto_scroll_ms = 5;
    static constexpr CCoord bottom_scroll_zone = 20;
    static constexpr CPoint handle_origin{415, 1};

    ~mixer_list_edit_view() override;

    // The scroll end from the rows; the display follows the position.
    void update_scroll_range();

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    void update(CDrawContext* context) override;

    // ---- inspection ------------------------------------------------------------------------------
    mixer_list_display& get_display() const { return *display_; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar_; }
    mixer_list_view_listener& get_listener() { return *listener_; }
    const CPoint& get_background_origin() const { return background_origin_; }
    int32_t get_scroll_direction() const { return scroll_direction_; }
    platform::gui::CView* get_mouse_child() const { return mouse_child_; }
    // The children in hit order: scroll bar, display, then the header controls.
    std::vector<platform::gui::CView*> children() const;

protected:
    // The display (the view's reference) and the listener are the subclass's; the view makes
    // itself their parent. top_zone: how far down from the top a drag scrolls up.
    mixer_list_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                         mixer_list_display* display, mixer_list_view_listener* listener,
                         const mixer_list_bar_setup& bar, CCoord top_zone);
    // A header control (the view's reference), after the display in hit and draw order.
    void add_header(VST::Controls::CVSTControl* control);
    // The header controls' updates of the kind.
    virtual void update_headers(CDrawContext* context) { (void)context; }

private:
    CPoint relative(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }
    platform::gui::CView* child_at(const CPoint& p) const;
    void start_auto_scroll(int32_t direction);
    void drag_zone(const CPoint& p);
    void release_offscreen();

    mixer_list_display* display_;
    VST::Controls::dynamic_slider scroll_bar_;
    mixer_list_view_listener* listener_;
    std::vector<VST::Controls::CVSTControl*> headers_;
    platform::gui::COffscreenContext* offscreen_ = nullptr;
    platform::gui::CView* mouse_child_ = nullptr;
    platform::gui::CView* drag_child_ = nullptr;
    int32_t scroll_direction_ = 0;
    int32_t scroll_time_ = 0;
    CCoord top_zone_;
    CPoint background_origin_;
};

} // namespace VST::quendel
