// The dispatcher's rows that choose what the editor shows and work on the layer list: the
// layer-set selector, the main pages with their options, the special pages, new and removed
// layers, the keyboard's scroll bar and the window size.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "controls/slider.h"
#include "editor/core/construct_keyboard_strip.h"
#include "editor/core/dispatch_bindings.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor/core/main_view.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"
#include "plugin/global_data.h"
#include "plugin/global_settings.h"

namespace VST::quendel::dispatch {

namespace {

// The events the rows send to the editor's own handler, which does their work at once.
constexpr int32_t pages_event_full_update = 0x1000F;
constexpr int32_t pages_event_panel_rebuild = 0x10019;
constexpr int32_t pages_event_clear_views = 0x1001F;
constexpr int32_t pages_event_reset_sample_editor = 0x1003B;

// The layer's page options and the controls that show them.
constexpr uint32_t pages_option_1 = 0x2000;
constexpr uint32_t pages_option_2 = 0x1000;
constexpr uint32_t pages_option_2_second = 0x80000;
constexpr uint32_t pages_option_3 = 0x4000;
constexpr uint32_t pages_option_6 = 0x20;
constexpr int32_t pages_tag_option_1 = -312;
constexpr int32_t pages_tag_option_3 = -313;
constexpr int32_t pages_tag_option_6 = -315;
constexpr int32_t pages_tag_selector = -302;
constexpr int32_t pages_tag_set_menu = -297;
constexpr int32_t pages_tag_layer_list = -304;

void pages_send(dispatch_call& call, int32_t id) { call.editor.message(id, nullptr); }

// The page the editor should show: the selected layer's with a page per layer, else the
// project's; 0 without a single selected layer where the layer's counts.
int32_t pages_edit_page(dispatch_call& call) {
    return in_engine_section(call.editor.engine, [&] { return call.current.get_edit_page(); });
}

void pages_show(dispatch_call& call, int32_t page) {
    if (call.editor.main_view) call.editor.main_view->set_page(page);
}

// Shows page n, or the edit page when n is shown already.
void pages_toggle(dispatch_call& call, int32_t n) {
    if (!call.editor.main_view) return;
    pages_show(call, call.editor.main_view->get_page() == n ? pages_edit_page(call) : n);
}

// Flips the bit and returns whether it is set now.
bool pages_flip(dsp::sampler::layer_audio& layer, uint32_t bit) {
    if ((layer.get_flags() & bit) != 0) {
        layer.clear_flags(bit);
        return false;
    }
    layer.set_flags(bit);
    return true;
}

// The sample editor's and the MIDI-file editor's two option buttons.
template <class Set>
void pages_view_buttons(CVSTEffectEditor& editor, Set&& set) {
    for (platform::gui::CView* view : {editor.sample_editor, editor.midi_edit_view})
        if (auto* buttons = dynamic_cast<zone_view_option_buttons*>(view)) set(*buttons);
}

void pages_toggle_option(dispatch_call& call, dsp::sampler::layer_audio& layer, int32_t page) {
    CVSTEffectEditor& e = call.editor;
    switch (page) {
    case 1:
        // A layer that hosts an instrument has no sample list to open.
        if (layer.is_plugin_layer()) break;
        set_value_and_redraw(e, pages_tag_option_1, pages_flip(layer, pages_option_1) ? 1.0f : 0.0f);
        break;
    case 2: {
        const bool on = pages_flip(layer, pages_option_2);
        if (on) {
            layer.clear_flags(pages_option_2_second);
            pages_view_buttons(e, [](zone_view_option_buttons& b) { b.set_second_option(0.0f); });
        }
        pages_view_buttons(e, [on](zone_view_option_buttons& b) { b.set_first_option(on ? 1.0f : 0.0f); });
        break;
    }
    case 3: set_value_and_redraw(e, pages_tag_option_3, pages_flip(layer, pages_option_3) ? 1.0f : 0.0f); break;
    case 6:
        set_value_and_redraw(e, pages_tag_option_6, pages_flip(layer, pages_option_6) ? 1.0f : 0.0f);
        pages_send(call, pages_event_full_update);
        if (e.main_view) e.main_view->invalid();
        break;
    default: break;
    }
}

void pages_clear_options(dispatch_call& call, dsp::sampler::layer_audio& layer) {
    CVSTEffectEditor& e = call.editor;
    layer.clear_flags(pages_option_2_second | pages_option_3 | pages_option_1 | pages_option_2 | pages_option_6);
    set_value_and_redraw(e, pages_tag_option_1, 0.0f);
    pages_view_buttons(e, [](zone_view_option_buttons& b) {
        b.set_first_option(0.0f);
        b.set_second_option(0.0f);
    });
    set_value_and_redraw(e, pages_tag_option_3, 0.0f);
    set_value_and_redraw(e, pages_tag_option_6, 0.0f);
}

// The selected set's selection, to be put back when the engine refuses a new layer.
std::vector<int32_t> pages_selected_ids(dsp::sampler::multi& set) {
    std::vector<int32_t> ids;
    set.for_each_layer([&](dsp::sampler::layer_audio& layer) {
        if (layer.is_selected()) ids.push_back(layer.get_id());
    });
    return ids;
}

} // namespace

int32_t scaled(float v, int32_t range) { return int32_t(std::clamp(v, 0.0f, 1.0f) * float(range) + 0.5f); }

void select_layer_set(dispatch_call& call) {
    const int32_t index = int32_t(15.0f * std::clamp(call.value, 0.0f, 1.0f) + 0.1f);
    in_engine_section(call.editor.engine, [&] { call.current.set_selected_multi(index); });
    call.editor.full_gui_update();
    call.editor.show_selected_layer_set();
}

void choose_main_page(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    const int32_t page = scaled(call.value, 8);
    if (page == 4) {
        // The fourth tab is no page of its own: the selector goes back to the edit page.
        set_value_and_redraw(e, pages_tag_selector, float(pages_edit_page(call)) * 0.125f);
        return;
    }
    pages_show(call, page);
    if (dsp::sampler::layer_audio* layer = lookup_selected_layer(e.engine)) {
        const bool again = pages_edit_page(call) == page;
        layer->set_edit_page(page);
        in_engine_section(e.engine, [&] { call.current.set_edit_page(page); });
        if (again) {
            pages_toggle_option(call, *layer, page);
        } else {
            pages_clear_options(call, *layer);
            if (page == 6) pages_send(call, pages_event_full_update);
        }
    }
    if (e.root_container) e.root_container->invalid();
    if (e.main_view) e.main_view->invalid();
}

void toggle_page_11(dispatch_call& call) {
    if (call.pressed()) pages_toggle(call, 11);
}

void toggle_page_10(dispatch_call& call) {
    if (!call.pressed()) return;
    pages_toggle(call, 10);
    redraw(call.editor, pages_tag_set_menu);
}

void toggle_page_9(dispatch_call& call) {
    if (!call.pressed()) return;
    if (in_engine_section(call.editor.engine, [&] { return call.set.get_selected_layer(); })) pages_toggle(call, 9);
}

bool asks_remove_selected_layers(CVSTEffectEditor& editor, float value) {
    if (value != 1.0f) return false;
    return in_engine_section(editor.engine, [&] { return editor.engine.get_project().count_selected_layers(); }) > 0;
}

void remove_selected_layers(dispatch_call& call) {
    // Whatever the answer, nothing of the browser's or the layer's rows follows.
    call.ends_call = true;
    if (!call.pressed() || !call.confirmed) return;
    pages_send(call, pages_event_clear_views);
    pages_send(call, pages_event_reset_sample_editor);
    call.editor.engine.delete_selected_layers();
    in_engine_section(call.editor.engine, [&] { call.current.get_selected_multi().select_first_layer(); });
    pages_send(call, pages_event_panel_rebuild);
    pages_send(call, pages_event_full_update);
}

void add_new_layer(dispatch_call& call) {
    if (!call.pressed()) return;
    CVSTEffectEditor& e = call.editor;
    sampler_engine& engine = e.engine;
    ::quendel::filez::audio_load_context context(e.audio_pools, true, e.getFrame(),
                                                 engine.get_services().host.global_data);
    auto layer = std::make_unique<dsp::sampler::layer_audio>("new layer", 0, call.current.get_host_objects(), &context);
    layer->get_info().set(patch_info::author_name, e.settings.default_author_name);
    layer->get_info().set(patch_info::author_weblink, e.settings.default_author_weblink);
    const auto [port, channel] = engine.find_free_midi_channel();
    layer->set_midi_input(port, channel);
    layer->set_selected(true);
    layer->set_modified(false);
    dsp::sampler::multi& set = call.set;
    const std::vector<int32_t> selected = pages_selected_ids(set);
    set.deselect_all_layers();
    try {
        engine.add_layer(std::move(layer));
    } catch (...) {
        // Refused (a project plays a bounded number of layers): the set stays as it was.
        for (int32_t id : selected)
            if (dsp::sampler::layer_audio* kept = set.find_layer(id)) kept->set_selected(true);
        throw;
    }
    pages_send(call, pages_event_panel_rebuild);
    pages_send(call, pages_event_full_update);
    if (auto* list = dynamic_cast<layer_list_binding*>(e.control_by_tag(pages_tag_layer_list)))
        list->update_scroll_range();
}

void scroll_keyboard(dispatch_call& call) {
    auto* bar = dynamic_cast<VST::Controls::dynamic_slider*>(&call.control);
    const std::vector<platform::gui::CView*>& table = call.editor.controls;
    const auto entry = std::size_t(keyboard_strip::keyboard_entry);
    auto* keyboard = entry < table.size() ? dynamic_cast<engine_keyboard_display*>(table[entry]) : nullptr;
    if (!bar || !keyboard) return;
    const int64_t position = bar->info.clamp(bar->info.position);
    keyboard->set_scroll(int32_t(std::clamp<int64_t>(position, 0, std::numeric_limits<int32_t>::max())));
}

void switch_window_size(dispatch_call& call) {
    // The idle pass resizes: never the window inside a control's own handling.
    call.editor.resize_pending = true;
    call.editor.tall_window = call.pressed();
    call.ends_call = true;
}

} // namespace VST::quendel::dispatch
