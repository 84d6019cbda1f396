#include "editor/modulation/dsp_modifier_edit_view.h"

#include <algorithm>

#include "editor/modulation/dsp_module_edit_view.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"

namespace VST::quendel {

void modifier_row_release::operator()(dsp_modifier_edit* row) const noexcept {
    if (row) row->forget();
}

dsp_modifier_edit_view::dsp_modifier_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                               const modifier_row_args& row, const modifier_scroll_bar_setup& bar)
    : scrolling_item_list(size, background, background_origin),
      scroll_bar(bar.rect, bar.listener, tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset,
                 false, bar.style, 0, 0, page_of(size), page_of(size), 0, bar.cap_width, bar.cap_height,
                 handle_origin),
      rack(row.rack), row_args(row) {
    reset_press_state();
    row_args.list = this;
    scroll_bar.setParentView(this);
}

dsp_modifier_edit_view::~dsp_modifier_edit_view() {
    release_offscreen();
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
    reset_press_state();
    while (!rows.empty()) rows.erase(rows.begin());
}

// ---- rows --------------------------------------------------------------------------------------

void dsp_modifier_edit_view::destroy_rows() {
    if (rows.empty()) return;
    ++generation;
    reset_press_state();
    while (!rows.empty()) rows.erase(rows.begin());
    // Whatever the frame still tracks of the rows (the focus, the last pressed control) lets go.
    if (platform::gui::CFrame* f = getFrame()) f->onViewDetached();
}

void dsp_modifier_edit_view::build(dsp::sampler::dsp_modifier_list* with_modifiers,
                                   dsp::sampler::dsp_module_list* with_modules, int32_t with_section) {
    destroy_rows();
    ++generation;
    modifiers = with_modifiers;
    modules = with_modules;
    section_id = with_section;
    built_count_ = modifiers ? modifiers->get_structure_count() : 0;
    if (!modifiers) return;
    modifier_row_args a = row_args;
    a.modules = modules;
    a.section_id = section_id;
    const CCoord step = a.rect.height();
    for (auto it = modifiers->begin(); it != modifiers->end(); ++it) {
        a.modifier = &*it;
        a.node = it.node();
        // Held until a node owns it, so that nothing half-built stays behind an error.
        modifier_row_holder row(new dsp_modifier_edit(a));
        row->setParentFrame(getFrame());
        row->setParentView(this);
        rows.push_back(std::move(row));
        a.rect.offset(0, step);
    }
}

int64_t dsp_modifier_edit_view::total_height() const { return stacked_height(rows); }

dsp_modifier_edit* dsp_modifier_edit_view::row_at(const CPoint& where) {
    follow();
    const node_iterator it = find_at(where);
    return it == rows.end() ? nullptr : &*it;
}

bool dsp_modifier_edit_view::follow() {
    if (!modifiers || modifiers->get_structure_count() == built_count_) return false;
    rebuild_logging();
    return true;
}

// ---- the editor's calls --------------------------------------------------------------------------

void dsp_modifier_edit_view::set_modifiers(dsp::sampler::dsp_modifier_list* with_modifiers,
                                           dsp::sampler::dsp_module_list* with_modules, int32_t with_section) {
    clear_focus();
    reset_press_state();
    try {
        build(with_modifiers, with_modules, with_section);
    } catch (...) {
        update_layout();
        throw;
    }
    anchor = nullptr;
    update_layout();
    setDirty(true);
}

void dsp_modifier_edit_view::clear() {
    clear_focus();
    destroy_rows();
    reset_press_state();
    // No pointer into the layer stays: the layer may go once the list is cleared.
    modifiers = nullptr;
    modules = nullptr;
    built_count_ = 0;
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(info.first_position);
    info.set_end(page());
    setDirty(true);
}

void dsp_modifier_edit_view::update_layout() {
    VST::Controls::slider_info& info = scroll_bar.info;
    const int64_t end = std::max(total_height(), page());
    if (end != info.end_position) {
        info.set_end(end);
        setDirty(true);
    }
    stack_items(rows, -info.position);
    setDirty(true);
}

void dsp_modifier_edit_view::scroll_to_end() {
    follow();
    scroll_to_bottom(total_height());
}

void dsp_modifier_edit_view::scroll_to_row(int32_t assignment_id) {
    follow();
    scroll_to_item([&](const dsp_modifier_edit& r) { return r.get_modifier()->get_id() == assignment_id; });
}

void dsp_modifier_edit_view::deselect_all_rows() {
    for (dsp_modifier_edit& r : rows) r.set_selected(false);
}

int32_t dsp_modifier_edit_view::count_selected() const {
    int32_t n = 0;
    for (const dsp_modifier_edit& r : rows)
        if (item_selected(r)) ++n;
    return n;
}

bool dsp_modifier_edit_view::item_selected(const dsp_modifier_edit& row) const {
    return row.get_modifier()->is_selected();
}

// ---- mouse ---------------------------------------------------------------------------------------

bool dsp_modifier_edit_view::option_open_feeding_module() {
    sampler_engine* engine = row_args.engine;
    if (!engine) return false;
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
    return layer && (layer->get_view_options() & dsp::sampler::layer_audio::view_open_feeding_module) != 0;
}

// A plain click selects the row alone; with the option set, the rack shows the modules folded
// so that the one feeding the row opens by itself.
void dsp_modifier_edit_view::select_only(dsp_modifier_edit& row, bool many) {
    const bool open_feeding = option_open_feeding_module();
    deselect_all_rows();
    if (rack && many) {
        rack->deselect_all_modules();
        if (open_feeding) rack->fold_all_modules();
    } else if (rack && open_feeding) {
        rack->fold_all_modules();
        rack->deselect_all_modules();
    }
    row.set_selected(true);
}

void dsp_modifier_edit_view::drop_item(node_iterator target, bool after) {
    if (pressed_node == rows.end() || !modifiers) return;
    const int32_t moving_id = pressed_node->get_modifier()->get_id();
    const int32_t target_id = target->get_modifier()->get_id();
    dsp::sampler::layer_audio::module_move outcome;
    bool reached = false;
    if (sampler_engine* engine = row_args.engine) {
        // The layer that holds the shown list relinks it under its lock as a writer.
        in_engine_section(*engine, [&] {
            dsp::sampler::layer_audio* layer = engine->get_project().get_selected_layer();
            if (!layer) return;
            dsp::sampler::keygroup* section = layer->find_section(section_id);
            if (!section || &section->modifiers() != modifiers) return;
            reached = true;
            outcome = after ? layer->move_section_modifier_after(section_id, moving_id, target_id)
                            : layer->move_section_modifier_before(section_id, moving_id, target_id);
        });
    }
    mirror_move(reached, outcome, target, after);
}

void dsp_modifier_edit_view::after_release() {
    pressed_item = nullptr;
    pressed_node = rows.end();
    invalid();
}

platform::gui::CView* dsp_modifier_edit_view::drop_target_at(const CPoint& where) {
    const node_iterator hit = find_at(where);
    return hit == rows.end() ? nullptr : &*hit;
}

// ---- tree and update -------------------------------------------------------------------------

void dsp_modifier_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    for (dsp_modifier_edit& r : rows) r.setParentFrame(frame);
}

void dsp_modifier_edit_view::update_items(CDrawContext* context) {
    // A row's update may pop a menu up whose choice has the rows rebuilt: the walk ends there.
    const uint64_t walk = generation;
    for (auto it = rows.begin(); it != rows.end();) {
        platform::gui::reference_hold hold(&*it);
        it->update(context);
        if (generation != walk) break;
        ++it;
    }
}

void show_edited_routings(sampler_engine& engine, dsp_modifier_edit_view& list) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    dsp::sampler::keygroup* only = nullptr;
    int32_t selected = 0;
    if (layer)
        for (dsp::sampler::keygroup& s : layer->get_sections())
            if (s.has_flag(dsp::sampler::keygroup::flag_edit_selected) && ++selected == 1) only = &s;
    if (layer && selected == 1)
        list.set_modifiers(&only->modifiers(), &layer->get_modules(), only->get_id());
    else
        list.clear();
}

} // namespace VST::quendel
