#include "editor/mixer/channel_edit_view.h"

#include <algorithm>
#include <cmath>

#include "editor/mixer/channel_edit.h"
#include "engine/mixer/mixer.h"
#include "gui/draw_context.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using strip_mixer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
constexpr int32_t strip_hidden_flag = 1 << 6;

// The scroll record needs a page of at least one position.
int64_t row_page_of(const CRect& size) { return std::max<int64_t>(size.width(), 1); }

} // namespace

void channel_strip_release::operator()(channel_strip* strip) const noexcept {
    if (strip) strip->forget();
}

channel_edit_view::channel_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                     uint32_t style_word, const channel_strip_parameters& parameters,
                                     const channel_scroll_bar_setup& bar, sampler_engine* engine)
    : scrolling_item_list(size, background, background_origin),
      context((build_view_member(view_member::child_context, "channel_edit_view"), parameters)),
      scroll_bar((build_view_member(view_member::scroll_bar, "channel_edit_view"), bar.rect), bar.listener,
                 tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset, false, bar.style, 0, 0,
                 row_page_of(size), row_page_of(size), 0, bar.cap_width, bar.cap_height, handle_origin),
      engine_(engine), layout_end_(row_page_of(size)) {
    build_view_member(view_member::state, "channel_edit_view");
    reset_press_state();
    style = style_word;
    scroll_bar.setParentView(this);
    context.owner = this;
}

channel_edit_view::~channel_edit_view() {
    // The bar goes first, then the strips with the context.
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
    reset_press_state();
}

// ---- the editor's calls ------------------------------------------------------------------------

void channel_edit_view::set_mixer(dsp::mixer::mixer* mixer) {
    if (!mixer) {
        clear();
        return;
    }
    clear_focus();
    mixer_ = mixer;
    // This rebuild answers a change raised so far.
    mixer->take_changed();
    rebuild_logging();
    refresh_solo_buttons();
    refresh_mute_looks();
    setDirty(true);
}

void channel_edit_view::clear() {
    clear_focus();
    ++generation_;
    reset_press_state();
    context.strips.clear();
    mixer_ = nullptr;
    scroll_bar.info.set_position(0);
    relayout();
}

void channel_edit_view::rebuild_items() {
    // Counted first, so that no press in progress reaches a strip of the old row.
    ++generation_;
    reset_press_state();
    context.strips.clear();
    if (!mixer_) return;
    std::vector<dsp::mixer::channel*> shown;
    mixer_->read_each_channel([&](const dsp::mixer::channel& c) {
        if ((c.get_flags() & strip_hidden_flag) == 0) shown.push_back(const_cast<dsp::mixer::channel*>(&c));
    });
    for (dsp::mixer::channel* c : shown) {
        channel_strip_holder strip(new channel_edit(c, context.parameters.strip_rect, context.parameters, this, mixer_));
        strip->setParentView(this);
        if (context.frame) strip->setParentFrame(context.frame);
        context.strips.push_back(std::move(strip));
    }
}

bool channel_edit_view::follow() {
    if (busy_ || !mixer_ || !mixer_->take_changed()) return false;
    clear_focus();
    rebuild_logging();
    refresh_solo_buttons();
    refresh_mute_looks();
    return true;
}

// ---- layout -------------------------------------------------------------------------------------

int64_t channel_edit_view::content_width() const {
    int64_t width = 1;
    for (const channel_strip& s : context.strips) width += s.layout_width();
    return width;
}

void channel_edit_view::relayout() {
    // A channel removed since the strips were built takes its strip with it before any is read.
    follow();
    layout_end_ = std::max(content_width(), int64_t(getWidth()) - end_inset);
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_end(layout_end_);
    CCoord x = strip_inset - info.position;
    for (channel_strip& s : context.strips) {
        const CRect r = s.getViewSize();
        const CCoord w = s.layout_width();
        const CRect placed(x, r.top, x + w, r.bottom);
        if (!(placed == r)) s.setViewSize(placed, false);
        x += w;
    }
    setDirty(true);
}

void channel_edit_view::setViewSize(const CRect& rect, bool invalidate) {
    CVSTControl::setViewSize(rect, invalidate);
    const CRect bar = scroll_bar.getViewSize();
    scroll_bar.setViewSize(CRect(bar.left, getHeight() - bar.height(), bar.right, getHeight()), false);
    VST::Controls::slider_info& info = scroll_bar.info;
    info.positions_per_page = std::max<int64_t>(getWidth() - end_inset, 1);
    info.set_position(info.position);
    relayout();
}

// ---- the strips --------------------------------------------------------------------------------

namespace {
template <class F>
void for_each_strip_edit(channel_strip_nodes& strips, F&& f) {
    for (channel_strip& s : strips)
        if (auto* strip = dynamic_cast<channel_edit*>(&s)) f(*strip);
}
} // namespace

void channel_edit_view::refresh_levels() {
    for_each_strip_edit(context.strips, [](channel_edit& s) { s.refresh_levels(); });
}

void channel_edit_view::refresh_mute_looks() {
    if (!mixer_) return;
    bool sources = false;
    bool buses = false;
    {
        // The solo bits are words of their own: the edit section, which the block never takes.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer_->get_edit_section());
        sources = mixer_->has_solo(dsp::mixer::channel::kind_layer) || mixer_->has_solo(dsp::mixer::channel::kind_custom);
        buses = mixer_->has_solo(dsp::mixer::channel::kind_bus);
    }
    for_each_strip_edit(context.strips, [&](channel_edit& s) {
        const int32_t kind = s.get_channel()->get_kind();
        s.set_mute_look(kind == dsp::mixer::channel::kind_bus ? buses
                        : kind == dsp::mixer::channel::kind_output ? false
                                                                   : sources);
    });
}

void channel_edit_view::refresh_solo_buttons() {
    for_each_strip_edit(context.strips, [](channel_edit& s) { s.refresh_solo_button(); });
}

void channel_edit_view::refresh_peak_readouts() {
    for_each_strip_edit(context.strips, [](channel_edit& s) { s.refresh_peak_readout(); });
}

void channel_edit_view::update_items(CDrawContext* context_) {
    // A strip's menu may run modally in here; the frame's idle inside it must not rebuild.
    busy_scope busy(busy_);
    for (channel_strip& s : context.strips) {
        platform::gui::reference_hold hold(&s);
        s.update(context_);
    }
}

// ---- selection and reorder ---------------------------------------------------------------------

int32_t channel_edit_view::count_selected_items() const {
    if (!mixer_) return 0;
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer_->get_edit_section());
    return mixer_->count_selected();
}

void channel_edit_view::deselect_all_items() {
    if (!mixer_) return;
    {
        strip_mixer_hold hold(mixer_->get_lock());
        mixer_->deselect_all();
    }
    for (channel_strip& s : context.strips) s.setDirty(true);
}

void channel_edit_view::select_only(channel_strip& s, bool) {
    deselect_all_items();
    s.set_selected(true);
}

void channel_edit_view::tell(int32_t id) {
    if (VST::Controls::CVSTControlListener* l = get_listener()) l->message(id, nullptr);
}

void channel_edit_view::drop_item(node_iterator target, bool after) {
    if (!mixer_ || pressed_node == context.strips.end() || target == pressed_node) return;
    const int32_t moving = pressed_node->get_channel_id();
    const int32_t next_to = target->get_channel_id();
    // Only the move holds the list lock, which the block takes when it walks the channels.
    if (!mixer_->move_channel(moving, next_to, after)) {
        rebuild_logging();
        return;
    }
    node_iterator before = target;
    if (after) ++before;
    context.strips.splice(before, context.strips, pressed_node);
    tell(message_mixer_changed);
}

// ---- the mouse ---------------------------------------------------------------------------------

CMouseEventResult channel_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    follow();
    busy_scope busy(busy_);
    return scrolling_item_list::onMouseDown(where, buttons);
}

CMouseEventResult channel_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    busy_scope busy(busy_);
    return scrolling_item_list::onMouseUp(where, buttons);
}

CMouseEventResult channel_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    busy_scope busy(busy_);
    return scrolling_item_list::onMouseMoved(where, buttons);
}

bool channel_edit_view::onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) {
    follow();
    busy_scope busy(busy_);
    const CPoint p = relative(where);
    if (!scroll_bar.hitTest(p, -1)) {
        for (channel_strip& s : context.strips) {
            if (!s.hitTest(p, -1) || !s.hit_child(p)) continue;
            platform::gui::reference_hold hold(&s);
            if (s.onWheel(p, axis, distance, buttons)) return true;
        }
    }
    return scrolling_item_list::onWheel(where, axis, distance, buttons);
}

// ---- drawing and the tree ------------------------------------------------------------------------

void channel_edit_view::draw(CDrawContext* context_) {
    if (CVSTControl::isDirty()) relayout();
    scrolling_item_list::draw(context_);
}

void channel_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    context.frame = frame;
    for (channel_strip& s : context.strips) s.setParentFrame(frame);
}

void channel_edit_view::update(CDrawContext* context_) {
    if (busy_) return;
    scrolling_item_list::update(context_);
}

} // namespace VST::quendel
