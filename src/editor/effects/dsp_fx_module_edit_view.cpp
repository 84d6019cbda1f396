#include "editor/effects/dsp_fx_module_edit_view.h"

#include <algorithm>

#include "gui/frame.h"

namespace VST::quendel {

void dsp_fx_module_listener::valueChanged(CDrawContext*, platform::gui::CControl*) {
    if (owner) owner->layout_views();
}

dsp_fx_module_edit_view::dsp_fx_module_edit_view(const CRect& size, CBitmap* background,
                                                 const CPoint& background_origin, uint32_t style,
                                                 const fx_view_context& context, const fx_scroll_bar_setup& bar)
    : scrolling_item_list(size, background, background_origin), views(context),
      scroll_bar(bar.rect, bar.listener, tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset,
                 false, bar.style, 0, 0, page_of(size), page_of(size), 0, bar.cap_width, bar.cap_height,
                 handle_origin) {
    this->style = style;
    reset_press_state();
    scroll_bar.setParentView(this);
    views.set_parent_view(this);
}

dsp_fx_module_edit_view::~dsp_fx_module_edit_view() {
    // The bar goes first, then the views; the chain is not touched.
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
    reset_press_state();
}

// ---- the views ------------------------------------------------------------------------------------

void dsp_fx_module_edit_view::build(dsp::sampler::dsp_fx_chain* chain, const automation_item& address, uint8_t flag) {
    // Counted before the views go, so that a press in progress never reaches one of them.
    ++generation;
    reset_press_state();
    views.build(chain, address, flag);
}

bool dsp_fx_module_edit_view::follow() {
    if (!modules || modules->get_structure_count() == views.get_built_count()) return false;
    rebuild_logging();
    return true;
}

// ---- the editor's calls --------------------------------------------------------------------------

void dsp_fx_module_edit_view::set_modules(dsp::sampler::dsp_fx_chain* chain, const automation_item& address,
                                          uint8_t flag) {
    clear_focus();
    modules = chain;
    address_ = address;
    flag_ = flag;
    try {
        build(chain, address, flag);
    } catch (...) {
        // What was built before the error is shown in its place.
        layout_views();
        throw;
    }
    layout_views();
}

void dsp_fx_module_edit_view::clear_modules() {
    clear_focus();
    modules = nullptr;
    build(nullptr, automation_item(), 0);
    scroll_bar.info.set_position(0);
    scroll_bar.info.set_end(page());
    setDirty(true);
}

void dsp_fx_module_edit_view::refresh_views() {
    follow();
    views.refresh_all();
}

void dsp_fx_module_edit_view::layout_views() {
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_end(std::max<int64_t>(views.total_height(), page()));
    views.stack_views(-info.position);
    setDirty(true);
}

void dsp_fx_module_edit_view::clamp_scroll() {
    follow();
    VST::Controls::slider_info& info = scroll_bar.info;
    const int64_t end = std::max<int64_t>(views.total_height(), page());
    info.set_position(std::max(info.first_position, std::min(end, info.position_count - 1)));
    layout_views();
}

// ---- what the column asks ----------------------------------------------------------------------

bool dsp_fx_module_edit_view::isDirty() const {
    // The base polls every view in sight: each clears its module's flag and re-reads its controls.
    const bool dirty = scrolling_item_list::isDirty();
    if (views.current_height() == views.total_height()) return dirty;
    const_cast<dsp_fx_module_edit_view*>(this)->setDirty(true);
    return true;
}

void dsp_fx_module_edit_view::prepare_content() {
    for (module_fx_edit_view& v : views.views())
        if (in_view(v)) v.isDirty();
    layout_views();
}

bool dsp_fx_module_edit_view::ground_hidden(CDrawContext* context, const CRect& clip) {
    for (module_fx_edit_view& v : views.views())
        if (in_view(v) && intersection(v.getViewSize(), clip) == clip) return v.paints_whole_clip(context);
    return false;
}

void dsp_fx_module_edit_view::select_only(module_fx_edit_view& v, bool) {
    views.deselect_all();
    v.set_selected(true);
}

void dsp_fx_module_edit_view::drop_item(node_iterator target, bool after) {
    if (!modules || pressed_node == views.views().end()) return;
    const int32_t moving_id = pressed_node->get_chain_node()->get()->get_id();
    const int32_t target_id = target->get_chain_node()->get()->get_id();
    mirror_move(true, modules->move_module(moving_id, target_id, after), target, after);
}

// ---- tree ------------------------------------------------------------------------------------------

void dsp_fx_module_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    views.set_parent_frame(frame);
}

} // namespace VST::quendel
