#include "editor/modulation/dsp_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "editor/menus/editor_shared_menus.h"
#include "editor/modulation/ahdsr_module_edit_view.h"
#include "editor/modulation/arpeggiator_module_edit_view.h"
#include "editor/modulation/arranger_module_edit_view.h"
#include "editor/modulation/flexible_ahdsr_module_edit_view.h"
#include "editor/modulation/glide_module_edit_view.h"
#include "editor/modulation/lfo_module_edit_view.h"
#include "editor/modulation/note_off_module_edit_view.h"
#include "editor/modulation/step_seq2_module_edit_view.h"
#include "editor/modulation/step_seq_module_edit_view.h"
#include "editor/modulation/step_seq_pro_module_edit_view.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

constexpr module_view_type_table make_module_view_types() {
    using row = module_view_type_row;
    module_view_type_table t{};
    // The grounds by the parameters' order: AHDSR, LFO, glide, flexible AHDSR, step modulator,
    // step sequencer 2, arpeggiator, arranger, note off; the step sequencer pro's comes from the
    // bitmap numbers.
    t[0] = {0, &lfo_module_edit_view::create, 1, 0};
    t[1] = {1, &ahdsr_module_edit_view::create, 0, row::envelope_colours | row::envelope_colour_c};
    t[2] = {2, &glide_module_edit_view::create, 2, row::envelope_colours};
    t[3] = {3, &flexible_ahdsr_module_edit_view::create, 3, row::envelope_colours};
    t[4] = {4, &step_seq_module_edit_view::create, 4, 0};
    t[5] = {5, &step_seq2_module_edit_view::create, 5, 0};
    t[6] = {6, &arpeggiator_module_edit_view::create, 6, 0};
    t[7] = {7, &arranger_module_edit_view::create, 7, row::envelope_colours};
    t[8] = {8, &note_off_module_edit_view::create, 8, row::envelope_colours};
    t[9] = {9, &step_seq_pro_module_edit_view::create, -1, row::envelope_colours};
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
    stack_items(children, from);
}

int64_t module_edit_view_list::total_height() const { return stacked_height(children); }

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
    : scrolling_item_list(size, background, background_origin),
      views((build_view_member(view_member::child_context, "dsp_module_edit_view"), parameters), this),
      scroll_bar((build_view_member(view_member::scroll_bar, "dsp_module_edit_view"), bar.rect), bar.listener,
                 tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset, false, bar.style, 0, 0,
                 page_of(size), page_of(size), 0, bar.cap_width, bar.cap_height, handle_origin) {
    build_view_member(view_member::state, "dsp_module_edit_view");
    reset_press_state();
    style = style_word;
    scroll_bar.setParentView(this);
}

dsp_module_edit_view::~dsp_module_edit_view() {
    // The offscreen goes first, then the bar, then the views; no module is touched.
    release_offscreen();
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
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
    follow();
    scroll_to_bottom(views.total_height());
}

void dsp_module_edit_view::scroll_to_module(int32_t module_id) {
    follow();
    scroll_to_item([&](const module_edit_view& v) { return v.get_module()->get_module_id() == module_id; });
}

void dsp_module_edit_view::deselect_all_modules() {
    follow();
    views.deselect_all();
    setDirty(true);
}

void dsp_module_edit_view::fold_all_modules() {
    follow();
    views.fold_all();
    setDirty(true);
}

void dsp_module_edit_view::open_module(int32_t module_id) {
    follow();
    views.open_module(module_id);
    setDirty(true);
}

void dsp_module_edit_view::select_module(int32_t module_id, bool on) {
    follow();
    views.set_module_selected(module_id, on);
    setDirty(true);
}

platform::gui::CView* dsp_module_edit_view::view_at(const CPoint& where) {
    follow();
    return child_at(where);
}

// ---- following the layer -----------------------------------------------------------------------

bool dsp_module_edit_view::follow() {
    const dsp::sampler::dsp_module_list* modules = views.get_modules();
    if (!modules || modules->get_structure_count() == views.get_built_count()) return false;
    rebuild_logging();
    return true;
}

void dsp_module_edit_view::prepare_content() {
    if (isDirty()) update_layout();
}

// ---- mouse ---------------------------------------------------------------------------------------

void dsp_module_edit_view::select_only(module_edit_view& view, bool) {
    views.deselect_all();
    view.set_selected(true);
}

void dsp_module_edit_view::drop_item(node_iterator target, bool after) {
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
    mirror_move(reached, outcome, target, after);
}

// ---- tree ----------------------------------------------------------------------------------------

void dsp_module_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    views.set_parent_frame(frame);
}

} // namespace VST::quendel
