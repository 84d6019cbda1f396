#pragma once
// The container that switches the editor's pages. The construction hands it the pages, panels
// and covers as 34 view slots (a slot may stay empty); from the page, the selection of the
// project and a few option bits of the selected layer it decides, whenever asked and on every
// update of the frame, which of them are seen. Over its children it draws two thin strips of its
// background (the right edge of the page area and the line below it). GUI thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "gui/view_container.h"

class sampler_engine;

namespace VST::quendel {

class editor_alerts;

using platform::gui::CBitmap;
using platform::gui::CDrawContext;
using platform::gui::CFrame;
using platform::gui::CRect;
using platform::gui::CView;

class main_view : public platform::gui::CViewContainer {
public:
    static constexpr int32_t view_count = 34;
    static constexpr int32_t page_count = 14;
    // The two strips of the background drawn over the children, from the same place of it.
    static constexpr CRect right_strip{893, 49, 898, 641};
    static constexpr CRect lower_strip{320, 641, 898, 646};

    // view_1 .. view_34 in slots 0 .. 33; a null slot has no view and is skipped.
    using view_slots = std::array<CView*, view_count>;

    // Takes over the views (each with the caller's reference), adds them in slot order, so that
    // view_34 lies on top, and shows page 0. The engine and the alerts must outlive the view.
    main_view(const CRect& size, CFrame* frame, sampler_engine* engine, CBitmap* background, const view_slots& views,
              editor_alerts* alerts);
    ~main_view() override;

    // A page that is already shown changes nothing and redraws nothing.
    void set_page(int32_t page);
    int32_t get_page() const { return page_; }
    // The busy cover stays over every page until it is hidden again.
    void set_busy_cover(bool shown);
    bool is_busy_cover_shown() const { return busy_cover_shown_; }
    void set_custom_panel_shown(bool shown);
    bool is_custom_panel_shown() const { return custom_panel_shown_; }
    void redraw_top_strip();
    void redraw_first_page();
    // The view of slot n (1 to 34), or null.
    CView* get_slot(int32_t n) const { return n >= 1 && n <= view_count ? views_[std::size_t(n - 1)] : nullptr; }

    // The visibility rules; an error ends them where it happened, with an alert for later.
    void update_pages();

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& update_rect) override;
    // The page visibility follows the engine on every update of the frame.
    void update(CDrawContext* context) override;

protected:
    void draw_region(CDrawContext* context, const std::vector<CRect>& region) override;

private:
    void apply_rules();
    void show(int32_t n, bool shown);
    void draw_strips(CDrawContext* context, const std::vector<CRect>& parts);

    sampler_engine* engine_;
    editor_alerts* alerts_;
    bool custom_panel_shown_ = false;
    view_slots views_{};
    int32_t page_ = 0;
    bool busy_cover_shown_ = false;
};

} // namespace VST::quendel
