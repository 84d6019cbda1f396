#include "editor/core/main_view.h"

#include "base/err/exception.h"
#include "editor/core/editor_alerts.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/bitmap.h"

namespace VST::quendel {

using platform::gui::CPoint;

namespace {

// The layer option bits that open a page's left column, and the second option of page 2.
constexpr uint32_t option_page_1 = 0x2000;
constexpr uint32_t option_page_2 = 0x1000;
constexpr uint32_t option_page_3 = 0x4000;
constexpr uint32_t option_page_6 = 0x20;
constexpr uint32_t option_page_2_second = 0x80000;

// What the rules read of the engine, once per pass.
struct selection_state {
    dsp::sampler::layer_audio* layer = nullptr;  // the single selected layer
    uint32_t count = 0;                           // selected layers of the selected set
};

selection_state read_selection(sampler_engine* engine) {
    selection_state s;
    if (!engine) return s;
    s.layer = lookup_selected_layer(*engine);
    s.count = in_engine_section(*engine, [&] { return engine->get_project().count_selected_layers(); });
    return s;
}

} // namespace

main_view::main_view(const CRect& size, CFrame* frame, sampler_engine* engine, CBitmap* background,
                     const view_slots& views, editor_alerts* alerts)
    : CViewContainer(size, frame, background), engine_(engine), alerts_(alerts), views_(views) {
    useOffscreen(false);
    // Room first: once a view is taken, nothing of the taking fails, so a caller that sees this
    // constructor fail still owns every view it passed.
    children_.reserve(views_.size());
    for (CView* v : views_)
        if (v) addView(v);
    update_pages();
}

main_view::~main_view() = default;

void main_view::set_page(int32_t page) {
    if (page == page_) return;
    page_ = page;
    update_pages();
    invalid();
}

void main_view::set_busy_cover(bool shown) {
    busy_cover_shown_ = shown;
    if (CView* cover = get_slot(24)) cover->invalid();
    update_pages();
    invalid();
}

void main_view::set_custom_panel_shown(bool shown) {
    custom_panel_shown_ = shown;
    update_pages();
}

void main_view::redraw_top_strip() {
    if (CView* v = get_slot(15)) v->invalid();
}

void main_view::redraw_first_page() {
    if (CView* v = get_slot(1)) v->invalid();
}

void main_view::show(int32_t n, bool shown) {
    // The kit redraws a view only when its visibility changes.
    if (CView* v = get_slot(n)) v->setVisible(shown);
}

void main_view::update_pages() {
    try {
        apply_rules();
    } catch (const err::exception& e) {
        if (alerts_) alerts_->post(e.what());
    } catch (...) {
        if (alerts_) alerts_->post("Error! Please contact the support team with detailed explanation what you have done...");
    }
}

void main_view::apply_rules() {
    const selection_state s = read_selection(engine_);
    const int32_t p = page_;
    const bool layer = s.layer != nullptr;
    const bool plugin = layer && s.layer->is_plugin_layer();
    const bool single = s.count == 1;
    const uint32_t options = layer ? s.layer->get_flags() : 0;

    bool option = false;
    if (layer) {
        if (p == 1) option = (options & option_page_1) != 0;
        if (p == 2) option = (options & option_page_2) != 0;
        if (p == 3) option = (options & option_page_3) != 0;
        if (p == 6) option = (options & option_page_6) != 0;
    } else if (p == 6) {
        option = true;
    }
    // A plug-in layer keeps only the mixer page's left panel.
    if (option && plugin) option = p == 6;
    const bool second_option = p == 2 && layer && (options & option_page_2_second) != 0;

    show(24, busy_cover_shown_);
    const bool section_page = p == 1 && single;
    show(1, section_page);
    show(19, section_page && option);
    if (p == 2 && single && !plugin) {
        show(2, true);
        show(18, option);
        show(27, second_option);
    } else {
        for (int32_t n : {2, 30, 18, 33, 27}) show(n, false);
    }
    show(3, p == 5);
    if (p == 3 && single && !plugin) {
        show(4, true);
        show(20, option);
    } else {
        for (int32_t n : {4, 20, 31, 34}) show(n, false);
    }
    if (p == 0 && single && !plugin) {
        show(32, custom_panel_shown_);
        show(5, !custom_panel_shown_);
        show(21, option);
    } else {
        for (int32_t n : {32, 5, 21}) show(n, false);
    }
    show(6, p == 4 && single);
    show(7, p == 6);
    show(8, p == 6);
    show(22, p == 6 && option);
    show(9, p == 13);
    show(10, p == 9 && single);
    show(11, p == 7);
    show(12, p == 10);
    show(13, p == 11);
    show(26, p == 12);
    show(28, p == 8);
    show(25, s.count > 1);
    show(23, !layer && p != 5 && p != 6 && p != 7);
    show(29, plugin && (p == 0 || p == 2 || p == 3));
    show(16, !option && !second_option);
    show(17, !option && !second_option);
    show(15, !(option && p == 6));
    show(14, true);
}

void main_view::update(CDrawContext* context) {
    update_pages();
    CViewContainer::update(context);
}

void main_view::draw(CDrawContext* context) { draw_region(context, {size_}); }

void main_view::drawRect(CDrawContext* context, const CRect& update_rect) { draw_region(context, {update_rect}); }

void main_view::draw_region(CDrawContext* context, const std::vector<CRect>& region) {
    try {
        CViewContainer::draw_region(context, region);
        draw_strips(context, platform::gui::region_inside(region, size_));
    } catch (const err::exception& e) {
        if (alerts_) alerts_->post(e.what());
    } catch (...) {
        if (alerts_)
            alerts_->post(
                "Error! Please contact Please contact the support team with detailed explanation what you have done...");
    }
    setDirty(false);
}

void main_view::draw_strips(CDrawContext* context, const std::vector<CRect>& parts) {
    if (!context || !background_ || parts.empty()) return;
    platform::gui::region_clip clip(context, parts);
    platform::gui::offset_scope origin(context, CPoint(size_.left, size_.top));
    for (const CRect& strip : {right_strip, lower_strip}) background_->draw(context, strip, CPoint(strip.left, strip.top));
}

} // namespace VST::quendel
