#include "editor/modulation/dsp_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "controls/clip_scope.h"
#include "editor/menus/editor_shared_menus.h"
#include "editor/modulation/ahdsr_module_edit_view.h"
#include "editor/modulation/arpeggiator_module_edit_view.h"
#include "editor/modulation/flexible_ahdsr_module_edit_view.h"
#include "editor/modulation/glide_module_edit_view.h"
#include "editor/modulation/lfo_module_edit_view.h"
#include "editor/modulation/note_off_module_edit_view.h"
#include "editor/modulation/step_seq2_module_edit_view.h"
#include "editor/modulation/step_seq_module_edit_view.h"
#include "engine/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace VST::quendel {

namespace {

using platform::gui::kControl;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;
using platform::gui::kShift;

// The scroll record needs a page of at least one position.
int64_t module_rack_page_of(const CRect& size) { return std::max<int64_t>(size.height(), 1); }

constexpr CColor module_rack_offscreen_ground{0, 0, 0, 255};

constexpr module_view_type_table make_module_view_types() {
    using row = module_view_type_row;
    module_view_type_table t{};
    // The grounds by the parameters' order: AHDSR, LFO, glide, flexible AHDSR, step modulator,
    // step sequencer 2, arpeggiator, arranger, note off; the step sequencer pro's comes from the
    // bitmap numbers. The views of types 7 and 9 come with their own issues.
    t[0] = {0, &lfo_module_edit_view::create, 1, 0};
    t[1] = {1, &ahdsr_module_edit_view::create, 0, row::envelope_colours | row::envelope_colour_c};
    t[2] = {2, &glide_module_edit_view::create, 2, row::envelope_colours};
    t[3] = {3, &flexible_ahdsr_module_edit_view::create, 3, row::envelope_colours};
    t[4] = {4, &step_seq_module_edit_view::create, 4, 0};
    t[5] = {5, &step_seq2_module_edit_view::create, 5, 0};
    t[6] = {6, &arpeggiator_module_edit_view::create, 6, 0};
    t[7] = {7, nullptr, 7, row::envelope_colours};
    t[8] = {8, &note_off_module_edit_view::create, 8, row::envelope_colours};
    t[9] = {9, nullptr, -1, row::envelope_colours};
    return t;
}

} // namespace

const module_view_type_table module_view_types = make_module_view_types();

const std::array<uint32_t, module_view_bitmap_count> module_view_bitmap_numbers{
    48,  49,  51,  52,  58,  59,  60,  61,  62,  0,    // 0 to 9
    63,  64,  65,  66,  67,  53,  72,  71,  68,  69,   // 10 to 19
    77,  78,  74,  54,  50,  55,  73,  70,  75,  57,   // 20 to 29
    123, 76,  80,  81,  82,  0,   83,  87,  88,  89,   // 30 to 39
    90,  91,  99,  100, 101, 102, 103, 104, 105, 106,  // 40 to 49
    109, 110, 113, 114, 115, 116, 117, 118, 119, 114,  // 50 to 59
    29,  124, 125, 126, 127, 128, 129, 130, 131, 132,  // 60 to 69
    40,  0,   67,                                      // 70 to 72
};

module_view_bitmaps make_module_view_bitmaps(VST::Controls::bitmap_cache* cache) {
    module_view_bitmaps b;
    b.cache = cache;
    std::copy(module_view_bitmap_numbers.begin(), module_view_bitmap_numbers.end(), b.numbers.begin());
    return b;
}

void module_view_release::operator()(module_edit_view* view) const noexcept {
    if (view) view->forget();
}

void dsp_module_listener::valueChanged(CDrawContext*, CControl*) {
    if (rack) rack->update_layout();
}

// ---- the list of views ---------------------------------------------------------------------------

module_edit_view_list::module_edit_view_list(const module_view_parameters& p, dsp_module_edit_view* owner_view)
    : parameters(p), owner(owner_view) {}

module_edit_view_list::~module_edit_view_list() {
    modules = nullptr;
    filter = nullptr;
    clear();
}

CBitmap* module_edit_view_list::ground_of(const module_view_type_row& row) const {
    if (row.bitmap >= 0) return parameters.bitmaps[std::size_t(row.bitmap)];
    const module_view_bitmaps& b = parameters.module_bitmaps;
    const uint32_t number = b.numbers[70];
    return b.cache && number != 0 ? b.cache->get(number) : nullptr;
}

module_view_automation module_edit_view_list::automation_of() const {
    module_view_automation a;
    a.access = parameters.automation;
    a.menu = parameters.automation_menu;
    if (parameters.shared_menus) {
        if (!a.access) a.access = parameters.shared_menus->get_automation_access();
        if (!a.menu) a.menu = parameters.shared_menus->get_automation_options();
    }
    a.colours = parameters.automation_colours;
    return a;
}

module_view_args module_edit_view_list::args_for(const module_view_type_row& row,
                                                 dsp::sampler::dsp_module_list::node_type* node) const {
    module_view_args a;
    a.module = node->get();
    a.module_node = node;
    a.listener = parameters.listener;
    a.background = ground_of(row);
    a.shared_bitmap = parameters.bitmaps[9];
    a.background_offset = parameters.origins[0];
    a.second_offset = parameters.origins[1];
    a.integer = parameters.flags;
    a.font_name = parameters.font_name;
    a.font_size = parameters.font_size;
    a.value_colour = parameters.text_colour;
    a.menu_owner = parameters.menu_owner;
    a.display_colour = parameters.label_colours[0];
    a.name_colour = parameters.label_colours[1];
    if (row.extras & module_view_type_row::envelope_colours) {
        a.envelope_a = parameters.curve_colour;
        a.envelope_b = parameters.curve_highlight_colour;
    }
    if (row.extras & module_view_type_row::envelope_colour_c) a.envelope_c = parameters.field_colours[3];
    a.engine = parameters.engine;
    a.automation = automation_of();
    a.settings = parameters.settings;
    a.handle_bitmap = parameters.handle_bitmap;
    a.curve_colour = parameters.curve_colour;
    a.grid_colour = parameters.grid_colour;
    a.line_colour = parameters.step_colours[0];
    a.line_shadow_colour = parameters.step_colours[1];
    a.step_colours = parameters.step_table;
    a.midi_file_colours = parameters.midi_file_colours;
    return a;
}

void module_edit_view_list::build(const dsp::sampler::dsp_modifier_list* with_filter,
                                  dsp::sampler::dsp_module_list* with_modules) {
    if (!children.empty()) {
        modules = nullptr;
        clear();
    }
    ++generation;
    filter = with_filter;
    modules = with_modules;
    built_count = modules ? modules->get_structure_count() : 0;
    if (!modules) return;
    CRect running = parameters.header_rect;
    const CCoord step = running.height();
    for (auto it = modules->begin(); it != modules->end(); ++it) {
        if (filter && !filter->uses_module(it->get_module_id())) continue;
        const int32_t type = it->get_type_id();
        if (type < 0 || std::size_t(type) >= types->size()) continue;
        const module_view_type_row& row = (*types)[std::size_t(type)];
        if (!row.create) continue;
        module_view_args args = args_for(row, it.node());
        args.rect = running;
        // Held until a node owns it, so that nothing half-built stays behind an error. A module
        // of the type that is not of its class (a kept chunk of a newer version) gets no view.
        module_view_holder view(row.create(args));
        if (!view) continue;
        view->setParentFrame(frame);
        view->setParentView(owner);
        children.push_back(std::move(view));
        running.offset(0, step);
    }
}

void module_edit_view_list::rebuild() {
    build(filter, modules);
    layout(origin);
}

void module_edit_view_list::clear() {
    if (children.empty()) return;
    ++generation;
    while (!children.empty()) children.erase(children.begin());
    // Whatever the frame still tracks of the views (the focus, the last pressed control) lets go.
    if (frame) frame->onViewDetached();
}

void module_edit_view_list::layout(CCoord from) {
    origin = from;
    CCoord y = from;
    for (module_edit_view& v : children) {
        const CRect& r = v.getViewSize();
        const CRect stacked(r.left, y, r.right, y + v.get_height());
        // A view in its place asks for no redraw of its own.
        if (!(stacked == r)) v.setViewSize(stacked, true);
        y = stacked.bottom;
    }
}

int64_t module_edit_view_list::total_height() const {
    int64_t total = 1;
    for (const module_edit_view& v : children) total += v.get_height();
    return total;
}

module_view_nodes::iterator module_edit_view_list::find_at(const CPoint& where) {
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->hitTest(where, -1)) return it;
    return children.end();
}

int32_t module_edit_view_list::count_selected() const {
    int32_t n = 0;
    for (const module_edit_view& v : children)
        if (v.is_selected()) ++n;
    return n;
}

void module_edit_view_list::deselect_all() {
    if (!modules) return;
    for (dsp::sampler::dsp_module& m : *modules) m.set_flag(dsp::sampler::module_selected, false);
}

void module_edit_view_list::fold_all() {
    if (!modules) return;
    for (dsp::sampler::dsp_module& m : *modules) m.set_flag(dsp::sampler::module_open, false);
    // The views show their folded state at once, not at the next idle pass.
    for (module_edit_view& v : children) {
        v.update_controls();
        v.enable_controls();
    }
}

void module_edit_view_list::set_module_selected(int32_t module_id, bool on) {
    if (!modules) return;
    if (dsp::sampler::dsp_module* m = modules->find_by_id(module_id)) m->set_flag(dsp::sampler::module_selected, on);
}

void module_edit_view_list::open_module(int32_t module_id) {
    if (!modules) return;
    if (dsp::sampler::dsp_module* m = modules->find_by_id(module_id)) m->set_flag(dsp::sampler::module_open, true);
    for (module_edit_view& v : children) {
        v.update_controls();
        v.enable_controls();
    }
}

void module_edit_view_list::update(CDrawContext* context) {
    // A view's update may pop a menu up whose choice has the views rebuilt: the walk ends
    // there, before it reaches a node that went.
    const uint64_t walk = generation;
    for (auto it = children.begin(); it != children.end();) {
        platform::gui::reference_hold hold(&*it);
        it->update(context);
        if (generation != walk) return;
        ++it;
    }
}

void module_edit_view_list::set_parent_frame(platform::gui::CFrame* to) {
    frame = to;
    for (module_edit_view& v : children) v.setParentFrame(to);
}

// ---- the rack --------------------------------------------------------------------------------

dsp_module_edit_view::dsp_module_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                           uint32_t style_word, const module_view_parameters& parameters,
                                           const module_scroll_bar_setup& bar)
    : CVSTControl(size, nullptr, 0, background),
      views((build_view_member(view_member::child_context, "dsp_module_edit_view"), parameters), this),
      scroll_bar((build_view_member(view_member::scroll_bar, "dsp_module_edit_view"), bar.rect), bar.listener, tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset,
                 false, bar.style, 0, 0, module_rack_page_of(size), module_rack_page_of(size), 0, bar.cap_width,
                 bar.cap_height, handle_origin),
      drop_before(views.children.end()), drop_after(views.children.end()), pressed_node(views.children.end()),
      background_origin_(background_origin) {
    build_view_member(view_member::state, "dsp_module_edit_view");
    style = style_word;
    scroll_bar.setParentView(this);
}

dsp_module_edit_view::~dsp_module_edit_view() {
    // The offscreen goes first, then the bar, then the views; no module is touched.
    if (offscreen) std::exchange(offscreen, nullptr)->forget();
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
}

int64_t dsp_module_edit_view::page() const { return module_rack_page_of(size_); }

bool dsp_module_edit_view::cursors_at_head() const {
    auto& self = const_cast<dsp_module_edit_view&>(*this);
    const node_iterator head = self.views.children.end();
    return drop_before == head && drop_after == head && pressed_node == head && !anchor && !pressed_view &&
           !capture_view && !capture_active && !drag_child && !reorder_armed && !pending_deselect &&
           scroll_capture == 0 && scroll_direction == 0 && !offscreen;
}

void dsp_module_edit_view::clear_focus() {
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(nullptr);
}

void dsp_module_edit_view::focus_rack() {
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(this);
}

void dsp_module_edit_view::reset_press_state() {
    const node_iterator none = views.children.end();
    anchor = nullptr;
    drop_before = drop_after = none;
    pressed_view = nullptr;
    pressed_node = none;
    capture_view = nullptr;
    capture_active = false;
    scroll_capture = 0;
    reorder_armed = false;
    pending_deselect = false;
    drag_child = nullptr;
    scroll_direction = 0;
}

// ---- the editor's calls --------------------------------------------------------------------------

void dsp_module_edit_view::set_modules(const dsp::sampler::dsp_modifier_list* filter,
                                       dsp::sampler::dsp_module_list* modules) {
    clear_focus();
    reset_press_state();
    try {
        views.build(filter, modules);
    } catch (...) {
        // What was built before the error is shown in its place.
        update_layout();
        throw;
    }
    update_layout();
}

void dsp_module_edit_view::clear() {
    clear_focus();
    reset_press_state();
    views.build(nullptr, nullptr);
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(info.first_position);
    info.set_end(page());
    setDirty(true);
}

void dsp_module_edit_view::update_layout() {
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_end(std::max(views.total_height(), page()));
    views.layout(-info.position);
    setDirty(true);
}

void dsp_module_edit_view::scroll_to_end() {
    follow_modules();
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(std::max(views.total_height(), page()));
    update_layout();
}

void dsp_module_edit_view::scroll_to_module(int32_t module_id) {
    follow_modules();
    for (module_edit_view& v : views.children) {
        if (v.get_module()->get_module_id() != module_id) continue;
        VST::Controls::slider_info& info = scroll_bar.info;
        info.set_position(VST::Controls::saturating_add(info.position, v.getViewSize().top));
        update_layout();
        return;
    }
}

void dsp_module_edit_view::deselect_all_modules() {
    follow_modules();
    views.deselect_all();
    setDirty(true);
}

void dsp_module_edit_view::fold_all_modules() {
    follow_modules();
    views.fold_all();
    setDirty(true);
}

void dsp_module_edit_view::open_module(int32_t module_id) {
    follow_modules();
    views.open_module(module_id);
    setDirty(true);
}

void dsp_module_edit_view::select_module(int32_t module_id, bool on) {
    follow_modules();
    views.set_module_selected(module_id, on);
    setDirty(true);
}

platform::gui::CView* dsp_module_edit_view::view_at(const CPoint& where) {
    follow_modules();
    if (scroll_bar.hitTest(where, -1)) return &scroll_bar;
    const node_iterator hit = views.find_at(where);
    return hit == views.children.end() ? nullptr : &*hit;
}

// ---- following the layer -----------------------------------------------------------------------

bool dsp_module_edit_view::follow_modules() {
    const dsp::sampler::dsp_module_list* modules = views.get_modules();
    if (!modules || modules->get_structure_count() == views.get_built_count()) return false;
    rebuild_logging();
    return true;
}

void dsp_module_edit_view::rebuild_logging() {
    clear_focus();
    reset_press_state();
    try {
        views.rebuild();
    } catch (const err::exception& e) {
        err::log(std::string("dsp_module_edit_view: a module view could not be built: ") + e.what(),
                 err::log_level_error, err::log_file_and_console);
    } catch (const std::exception& e) {
        err::log(std::string("dsp_module_edit_view: a module view could not be built: ") + e.what(),
                 err::log_level_error, err::log_file_and_console);
    }
    update_layout();
}

// ---- drawing and polling -----------------------------------------------------------------------

bool dsp_module_edit_view::in_view(const module_edit_view& v) const {
    const CRect& r = v.getViewSize();
    return r.bottom >= 0 && r.top < getHeight();
}

module_edit_view* dsp_module_edit_view::view_at_node(node_iterator it) const {
    return it == const_cast<module_edit_view_list&>(views).children.end() ? nullptr : &*it;
}

// The toolkit's const poll may rebuild the views.
bool dsp_module_edit_view::isDirty() const { return const_cast<dsp_module_edit_view*>(this)->poll(); }

bool dsp_module_edit_view::poll() {
    follow_modules();
    bool views_dirty = false;
    for (module_edit_view& v : views.children)
        if (in_view(v) && v.isDirty()) views_dirty = true;
    return CVSTControl::isDirty() || scroll_bar.isDirty() || views_dirty;
}

void dsp_module_edit_view::draw(CDrawContext* context) {
    follow_modules();
    if (!offscreen) {
        offscreen = new platform::gui::COffscreenContext(getWidth(), getHeight(), module_rack_offscreen_ground);
        ++offscreens_made_;
    }
    if (offscreen->hasPixels()) {
        offscreen->setOffset(CPoint());
        offscreen->resetClipRect();
        draw_content(offscreen);
        if (context) offscreen->copyFrom(context, size_);
    } else if (context) {
        // No picture of the rack's size (a rack beyond any screen): straight onto the screen.
        VST::Controls::clip_scope clip(context, size_);
        platform::gui::offset_scope corner(context, CPoint(size_.left, size_.top));
        draw_content(context);
    }
    setDirty(false);
}

void dsp_module_edit_view::draw_content(CDrawContext* context) {
    if (isDirty()) update_layout();
    const CRect area(0, 0, getWidth(), getHeight());
    if (CBitmap* ground = getBackground()) ground->draw(context, area, background_origin_);
    scroll_bar.draw(context);
    for (module_edit_view& v : views.children) {
        if (!in_view(v)) continue;
        platform::gui::reference_hold hold(&v);
        v.draw(context);
    }
    const module_edit_view* before = view_at_node(drop_before);
    const module_edit_view* after = before ? nullptr : view_at_node(drop_after);
    if (before || after) {
        const CCoord edge = before ? before->getViewSize().top : after->getViewSize().bottom;
        context->setFillColor(drop_marker_colour);
        context->fillRect(CRect(0, edge - 1, drop_marker_width, edge + 1));
    }
}

// ---- mouse ---------------------------------------------------------------------------------------

void dsp_module_edit_view::select_range(module_edit_view* from, module_edit_view* to) {
    module_edit_view* last = nullptr;
    for (module_edit_view& v : views.children) {
        if (!last) {
            if (&v == from)
                last = to;
            else if (&v == to)
                last = from;
            else
                continue;
        }
        v.set_selected(true);
        if (&v == last) break;
    }
}

CMouseEventResult dsp_module_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    follow_modules();
    CPoint p = relative(where);
    if (scroll_capture != 0 || scroll_bar.hitTest(p, -1)) {
        ++scroll_capture;
        return scroll_bar.onMouseDown(p, buttons);
    }
    const node_iterator hit = views.find_at(p);
    pressed_node = hit;
    if (hit == views.children.end()) {
        pressed_view = nullptr;
        focus_rack();
        return kMouseEventNotHandled;
    }
    pressed_view = &*hit;
    if (pressed_view->hit_child(p)) {
        module_edit_view* view = pressed_view;
        platform::gui::reference_hold hold(view);
        const CMouseEventResult result = view->onMouseDown(p, buttons);
        // The view's control may have had the rack rebuilt: only a view still listed captures.
        if (result == kMouseEventHandled && view == pressed_view) {
            capture_view = view;
            capture_active = true;
        }
        return result;
    }
    // The header's free part or the ground: selection, and the start of a reorder.
    focus_rack();
    pending_deselect = false;
    if (buttons & kShift) {
        if (!anchor) {
            views.deselect_all();
            pressed_view->set_selected(true);
            anchor = pressed_view;
        } else if (anchor != pressed_view) {
            select_range(anchor, pressed_view);
        }
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kControl) {
        pressed_view->set_selected(!pressed_view->is_selected());
        anchor = pressed_view;
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (views.count_selected() < 2 && pressed_view->is_selected()) {
        pending_deselect = true;
    } else {
        views.deselect_all();
        pressed_view->set_selected(true);
    }
    anchor = pressed_view;
    last_point = p;
    drop_before = drop_after = views.children.end();
    reorder_armed = true;
    setDirty(true);
    return onMouseMoved(where, buttons);
}

CMouseEventResult dsp_module_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    // A rebuild ends the press: nothing below reaches a view it had.
    follow_modules();
    CPoint p = relative(where);
    if (scroll_capture != 0) return scroll_bar.onMouseMoved(p, buttons);
    if (capture_view && capture_active) {
        platform::gui::reference_hold hold(capture_view);
        return capture_view->onMouseMoved(p, buttons);
    }
    if (!reorder_armed) return kMouseEventNotHandled;
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (p.y < 0)
        set_auto_scroll(1);
    else if (p.y >= getHeight())
        set_auto_scroll(2);
    else
        set_auto_scroll(0);
    track_drop_target(p);
    return kMouseEventHandled;
}

void dsp_module_edit_view::set_auto_scroll(int32_t direction) {
    if (scroll_direction == direction) return;
    scroll_direction = direction;
    scroll_time = platform::gui::current_ticks();
}

void dsp_module_edit_view::track_drop_target(const CPoint& point) {
    if (!pressed_view) return;
    if (point == last_point && scroll_direction == 0) return;
    module_view_nodes& list = views.children;
    const node_iterator none = list.end();
    const node_iterator hit = views.find_at(point);
    if (hit != none && &*hit != pressed_view) {
        if (hit->get_center() < pressed_view->get_center()) {
            drop_before = hit;
            drop_after = none;
        } else {
            drop_before = none;
            drop_after = hit;
        }
        // The press became a move.
        pending_deselect = false;
        setDirty(true);
    } else if (hit != none) {
        drop_before = drop_after = none;
        setDirty(true);
    } else if (!list.empty()) {
        // Beyond the views: before the first or after the last, never next to itself.
        if (point.y < pressed_view->get_center()) {
            if (list.begin() != pressed_node) drop_before = list.begin();
            drop_after = none;
        } else {
            const node_iterator last(list.last_node());
            if (last != pressed_node) drop_after = last;
            drop_before = none;
        }
        setDirty(true);
    }
    last_point = point;
}

void dsp_module_edit_view::drop_module(node_iterator target, bool after) {
    if (pressed_node == views.children.end() || !views.get_modules()) return;
    const int32_t moving_id = pressed_node->get_module()->get_module_id();
    const int32_t target_id = target->get_module()->get_module_id();
    dsp::sampler::layer_audio::module_move outcome;
    bool reached = false;
    if (sampler_engine* engine = views.parameters.engine) {
        // The layer that holds the shown list, relinked under its lock as a writer.
        in_engine_section(*engine, [&] {
            dsp::sampler::layer_audio* layer = engine->get_project().get_selected_layer();
            if (!layer || &layer->get_modules() != views.get_modules()) return;
            reached = true;
            outcome = after ? layer->move_module_after(moving_id, target_id)
                            : layer->move_module_before(moving_id, target_id);
        });
    }
    if (reached && outcome.moved && outcome.count_before == views.get_built_count()) {
        if (outcome.count_after == outcome.count_before) return;
        // Only this move happened since the views were built: the nodes mirror it.
        node_iterator before = target;
        if (after) ++before;
        views.children.splice(before, views.children, pressed_node);
        views.set_built_count(outcome.count_after);
        return;
    }
    // Refused, not reached, or the list changed meanwhile: the views follow the layer as it is.
    rebuild_logging();
}

CMouseEventResult dsp_module_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    follow_modules();
    CPoint p = relative(where);
    if (scroll_capture != 0) {
        scroll_capture = 0;
        return scroll_bar.onMouseUp(p, buttons);
    }
    if (capture_view && capture_active) {
        capture_active = false;
        module_edit_view* view = capture_view;
        capture_view = nullptr;
        platform::gui::reference_hold hold(view);
        return view->onMouseUp(p, buttons);
    }
    if (!reorder_armed) return kMouseEventNotHandled;
    if (view_at_node(drop_before))
        drop_module(drop_before, false);
    else if (view_at_node(drop_after))
        drop_module(drop_after, true);
    // A refused move rebuilt the views and ended the press.
    if (reorder_armed) {
        if (pending_deselect && pressed_view) {
            pressed_view->set_selected(false);
            anchor = nullptr;
        }
        drop_before = drop_after = views.children.end();
        pending_deselect = false;
        reorder_armed = false;
    }
    set_auto_scroll(0);
    update_layout();
    return kMouseEventHandled;
}

bool dsp_module_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    follow_modules();
    // A distance that is no number, or beyond any wheel, moves nothing.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    scroll_bar.info.set_position(VST::Controls::saturating_sub(scroll_bar.info.position, int64_t(pixels)));
    // Laid out at once, so that a click before the next drawing hits what it shows.
    update_layout();
    return true;
}

// ---- file drags ------------------------------------------------------------------------------

void dsp_module_edit_view::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag,
                                       const CPoint& where) {
    follow_modules();
    const CPoint p = relative(where);
    set_auto_scroll(p.y < drag_scroll_zone ? 1 : p.y >= getHeight() - drag_scroll_zone ? 2 : 0);
    drag_child = view_at(p);
    if (drag_child) {
        platform::gui::reference_hold hold(drag_child);
        drag_child->onDragEnter(context, drag, p);
    }
}

void dsp_module_edit_view::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag,
                                      const CPoint& where) {
    follow_modules();
    const CPoint p = relative(where);
    set_auto_scroll(p.y < drag_scroll_zone ? 1 : p.y >= getHeight() - drag_scroll_zone ? 2 : 0);
    platform::gui::CView* child = view_at(p);
    if (child == drag_child) {
        if (child) {
            platform::gui::reference_hold hold(child);
            child->onDragMove(context, drag, p);
        }
        return;
    }
    if (drag_child) {
        platform::gui::reference_hold hold(drag_child);
        drag_child->onDragLeave(context, drag, p);
    }
    drag_child = child;
    if (child) {
        platform::gui::reference_hold hold(child);
        child->onDragEnter(context, drag, p);
    }
}

void dsp_module_edit_view::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag,
                                       const CPoint& where) {
    follow_modules();
    if (platform::gui::CView* child = std::exchange(drag_child, nullptr)) {
        platform::gui::reference_hold hold(child);
        child->onDragLeave(context, drag, relative(where));
    }
    set_auto_scroll(0);
}

bool dsp_module_edit_view::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    follow_modules();
    set_auto_scroll(0);
    const CPoint p = relative(where);
    platform::gui::CView* child = view_at(p);
    if (platform::gui::CView* old = std::exchange(drag_child, nullptr); old && old != child) {
        platform::gui::reference_hold hold(old);
        old->onDragLeave(context, drag, p);
    }
    if (!child) return false;
    platform::gui::reference_hold hold(child);
    const bool taken = child->onDrop(context, drag, p);
    child->onDragLeave(context, drag, p);
    return taken;
}

// ---- tree and update -------------------------------------------------------------------------

void dsp_module_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    views.set_parent_frame(frame);
}

void dsp_module_edit_view::update(CDrawContext* context) {
    follow_modules();
    views.update(context);
    // A view's update may have had the layer changed (a menu choice): follow it before the rest.
    follow_modules();
    scroll_bar.update(context);
    if (scroll_direction == 0) return;
    // Milliseconds wrap in 32 bits; a clock that went back counts as no time.
    const int32_t elapsed = int32_t(uint32_t(platform::gui::current_ticks()) - uint32_t(scroll_time));
    if (elapsed <= auto_scroll_ms) return;
    const int32_t steps = elapsed / auto_scroll_ms;
    scroll_time = int32_t(uint32_t(scroll_time) + uint32_t(steps) * uint32_t(auto_scroll_ms));
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(scroll_direction == 1 ? VST::Controls::saturating_sub(info.position, steps)
                                            : VST::Controls::saturating_add(info.position, steps));
    update_layout();
    if (reorder_armed) track_drop_target(last_point);
    setDirty(true);
}

} // namespace VST::quendel
