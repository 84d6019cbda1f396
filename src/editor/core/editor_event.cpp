// The editor's numbered events: the frame every event runs in, the table of cases, and the
// events other threads send, which wait for the idle pass. The zone selection and the zone
// editor's zoom and scroll are in editor_zone_selection.cpp.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/sync/async_job.h"
#include "controls/mapping_lists.h"
#include "controls/option_menu_control.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/event_views.h"
#include "editor/core/main_view.h"
#include "editor/core/module_rack.h"
#include "editor/core/update_controls.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mapping/zone_editor.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "editor/panels/lua_obl_display.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/project/zone_clipboard.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"
#include "modulation/midi_message.h"

using namespace VST::quendel::update;

namespace {

// Entries of views without a tag.
constexpr int32_t event_section_list = 310;
constexpr int32_t event_module_list = 316;
constexpr int32_t event_alternates_list = 317;
constexpr int32_t event_legato_list = 318;
constexpr int32_t event_surround_list = 319;
constexpr int32_t event_module_editor = 234;
constexpr int32_t event_modulation_editor = 235;
constexpr int32_t event_channel_strip = 240;
constexpr int32_t event_mixer_lists[] = {260, 261, 328};
constexpr int32_t event_selected_channels = 328;
constexpr int32_t event_mapping_lists[] = {event_section_list, event_module_list, event_alternates_list,
                                           event_legato_list, event_surround_list};
// The zone page's controls that 0x1001B and 0x1001C switch.
constexpr int32_t event_zone_page_first = -34;
constexpr int32_t event_zone_page_last = -45;

// What a pass kept for its views (a whole replaced project, whose deletion takes long), let go
// of on the engine's job task once the views are rebound; a job dropped unrun lets go of it too.
class retired_objects_job : public synchronization::async_job {
public:
    explicit retired_objects_job(std::vector<std::shared_ptr<void>> objects) noexcept : objects_(std::move(objects)) {}
    void execute() override { objects_.clear(); }

private:
    std::vector<std::shared_ptr<void>> objects_;
};

// "prefix" and the id, then the detail: built without a string addition g++'s Release build
// misjudges.
std::string event_text(const char* prefix, int32_t id, const char* detail = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", prefix, int(id));
    std::string out(text);
    out.append(detail);
    return out;
}

// Ids that carry a record (or an id in the pointer): they cannot wait for the idle pass.
bool event_carries_data(int32_t id) {
    switch (id) {
    case 0x10001: case 0x10002: case 0x10003: case 0x1000A: case 0x10010: case 0x10011: case 0x10018:
    case 0x1001A: case 0x10020: case 0x10021: case 0x1002D: case 0x1002E: case 0x1002F: case 0x10030:
    case 0x10031: case 0x10034: case 0x10035:
        return true;
    default:
        return false;
    }
}

// Ids that only move a view (the zone editor's scroll, its bars following it): no edit.
bool event_moves_a_view(int32_t id) { return id >= 0x1000B && id <= 0x1000E; }

template <class Edit>
void event_begin_edit(CVSTEffectEditor& e, int32_t tag, int32_t mode, bool focus, Edit&& set_ids) {
    auto* field = e.control_as<VST::Controls::text_edit>(tag);
    if (!field) return;
    set_ids(field, mode);
    field->setDirty(true);
    if (focus && field->getFrame()) field->getFrame()->setFocusView(field);
}

} // namespace

// ---- the frame ---------------------------------------------------------------------------------

int32_t CVSTEffectEditor::message(int32_t id, void* data) {
    editor_event(id, data);
    return 1;
}

bool CVSTEffectEditor::on_gui_thread() const {
    // The editor's own work, finished on a host thread that closes or replaces (its question
    // ended), is the editor's there too.
    if (inside_work()) return true;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(open_lock);
    return std::this_thread::get_id() == gui_thread_;
}

std::size_t CVSTEffectEditor::deferred_event_count() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(deferred_lock_);
    return deferred_events_.size();
}

void CVSTEffectEditor::editor_event(int32_t id, void* data) {
    if (on_gui_thread() && tearing_down) return;
    if (!on_gui_thread()) {
        // The plug-in object serialises its state: the panel's state goes into the layer now.
        if (id == App::editor_events::save_panel_state) {
            save_panel_state();
            return;
        }
        // What the record points at is gone once the call returns: nothing to run later.
        if (event_carries_data(id)) {
            err::log(event_text("event from another thread dropped: ", id), err::log_level_warning,
                     err::log_file_and_console);
            return;
        }
        // An id already waiting runs once: the cases repeat nothing that a second run would add.
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(deferred_lock_);
        if (std::find(deferred_events_.begin(), deferred_events_.end(), id) == deferred_events_.end())
            deferred_events_.push_back(id);
        return;
    }
    // An event of the editor's own views may have edited; what other threads send (a program
    // change the host's MIDI made, the state a host restores) is no edit of the musician's.
    if (!event_moves_a_view(id)) edits_to_check.store(true, std::memory_order_relaxed);
    run_event_frame(id, data);
}

void CVSTEffectEditor::run_event_frame(int32_t id, void* data) {
    busy_hold hold(controller_region, controller_busy);
    err::log(event_text("event: ", id), err::log_level_debug, err::log_file_and_console);
    // A selected index the project does not have raises its error here.
    in_engine_section(engine, [this]() -> dsp::sampler::multi& { return engine.get_project().get_selected_multi(); });
    run_event_case(id, data);
}

void CVSTEffectEditor::run_deferred_events() {
    std::vector<int32_t> waiting;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(deferred_lock_);
        waiting.swap(deferred_events_);
    }
    // Each runs whatever the one before did: the later ones rebind what the earlier let go.
    for (int32_t id : waiting) {
        try {
            run_event_frame(id, nullptr);
        } catch (const err::exception& e) {
            alerts.log_once(event_text("event ", id, ": ").append(e.what()));
        } catch (const std::exception& e) {
            alerts.log_once(event_text("event ", id, ": ").append(e.what()));
        } catch (...) {
            alerts.log_once(event_text("event ", id, ": unknown error"));
        }
    }
}

// ---- the plug-in object's side -------------------------------------------------------------------

void CVSTEffectEditor::link_event(int32_t id, void* data) {
    // The plug-in object serialises its state, on any thread: the panel's state goes into the
    // layer at once, under the panel's lock alone, never inside a region that waiting work holds.
    if (id == App::editor_events::save_panel_state) {
        save_panel_state();
        return;
    }
    editor_event(id, data);
}

void CVSTEffectEditor::link_enter_region() {
    editor_region.enter();
    std::lock_guard<std::mutex> hold(retired_lock_);
    const std::thread::id self = std::this_thread::get_id();
    if (std::find(link_threads_.begin(), link_threads_.end(), self) == link_threads_.end()) link_threads_.push_back(self);
}

std::vector<std::thread::id> CVSTEffectEditor::link_region_threads() const {
    std::lock_guard<std::mutex> hold(retired_lock_);
    return link_threads_;
}

// What waits here goes at the end of the next pass, whose full update rebinds every view that
// may still show it (a deletion the editor did not start has told the views nothing).
bool CVSTEffectEditor::hold_layers(const memory::intrusive_ptr<dsp::sampler::layer_destructor_job>& job) {
    layers_retired_.store(true);
    if (!is_editor_open()) return false;
    {
        std::lock_guard<std::mutex> hold(retired_lock_);
        retired_.layers.push_back(job);
    }
    full_update_pending.store(true);
    return true;
}

void CVSTEffectEditor::hold_object(std::shared_ptr<void> old) {
    layers_retired_.store(true);
    if (!old || !is_editor_open()) return;
    {
        std::lock_guard<std::mutex> hold(retired_lock_);
        retired_.objects.push_back(std::move(old));
    }
    full_update_pending.store(true);
}

std::size_t CVSTEffectEditor::retired_count() const {
    std::lock_guard<std::mutex> hold(retired_lock_);
    return retired_.layers.size() + retired_.objects.size();
}

CVSTEffectEditor::retired_set CVSTEffectEditor::take_retired() {
    retired_set taken;
    std::lock_guard<std::mutex> hold(retired_lock_);
    std::swap(taken, retired_);
    return taken;
}

void CVSTEffectEditor::release_retired(retired_set& retired) {
    for (auto& job : retired.layers) engine.get_job_task().add_job(job);
    retired.layers.clear();
    if (retired.objects.empty()) return;
    try {
        engine.get_job_task().add_job(new retired_objects_job(std::move(retired.objects)));
    } catch (const err::exception&) {
        // No room for the job: they go here.
    } catch (const std::exception&) {
    }
    retired.objects.clear();
}

int32_t CVSTEffectEditor::editor_selected_page() {
    return in_engine_section(engine, [this] { return engine.get_project().get_edit_page(); });
}

dsp::sampler::layer_audio* CVSTEffectEditor::locked_selected_layer() { return lookup_selected_layer(engine); }

// ---- the table ------------------------------------------------------------------------------------

void CVSTEffectEditor::run_event_case(int32_t id, void* data) {
    const auto entry = [this](int32_t n) -> platform::gui::CView* {
        return n >= 0 && n < int32_t(controls.size()) ? controls[std::size_t(n)] : nullptr;
    };
    const auto dirty = [&](int32_t n) {
        if (platform::gui::CView* v = entry(n)) v->setDirty(true);
    };
    const auto frame_dirty = [this] {
        if (frame_) frame_->setDirty(true);
    };
    const auto in_pointer = [data] { return int32_t(reinterpret_cast<intptr_t>(data)); };
    const auto list_to_end = [&](int32_t n) {
        // The range follows the rows first: the last page of rows.
        if (auto* list = dynamic_cast<VST::quendel::mapping_sections_display_edit*>(entry(n))) list->scroll_to_end();
    };
    const auto section_field = [&](int32_t mode, bool focus) {
        event_begin_edit(*this, -51, mode, focus, [&](VST::Controls::text_edit* f, int32_t m) {
            if (auto* field = dynamic_cast<VST::quendel::section_text_edit*>(f)) {
                field->begin_edit(m, in_pointer());
                field->editing = m != 0;
            }
        });
    };
    const auto alternate_field = [&](int32_t mode) {
        event_begin_edit(*this, -83, mode, true, [&](VST::Controls::text_edit* f, int32_t m) {
            if (auto* field = dynamic_cast<VST::quendel::alternate_text_edit*>(f)) {
                field->begin_edit(m, in_pointer());
                field->editing = true;
            }
        });
    };
    auto* rack = dynamic_cast<VST::quendel::module_rack*>(entry(event_module_editor));
    auto* modulation = dynamic_cast<VST::quendel::dsp_modifier_edit_view*>(entry(event_modulation_editor));

    switch (id) {
    case 0x10000: zone_selection_update(); break;
    case 0x10001:
        list_to_end(event_section_list);
        section_field(1, true);
        break;
    case 0x10002: section_field(4, false); break;
    case 0x10003: section_field(2, true); break;
    case 0x10004:
        if (dsp::sampler::layer_audio* layer = locked_selected_layer()) {
            layer->save_undo_zones();
            if (zone_clipboard) zone_clipboard->set_drag_zones(*layer);
        }
        break;
    case 0x10005: case 0x10006: case 0x10007: case 0x10008: case 0x10009: zone_editor_zoom(id); break;
    case 0x1000A: section_field(3, true); break;
    case 0x1000B: case 0x1000C: case 0x1000D: case 0x1000E: zone_editor_scroll(id); break;
    case 0x1000F:
        if (!is_open) break;
        full_gui_update();
        // A layer set is selected here: the frame read it above.
        if (main_view) main_view->set_page(editor_selected_page());
        frame_dirty();
        break;
    case 0x10010:
        list_to_end(event_alternates_list);
        alternate_field(1);
        break;
    case 0x10011:
        dirty(event_alternates_list);
        alternate_field(2);
        break;
    case 0x10012: update_alternate_and_legato(); break;
    case 0x10013: break;
    case 0x10014:
        update_section_page();
        frame_dirty();
        break;
    case 0x10016:
        if (modulation) modulation->scroll_to_end();
        break;
    case 0x10017:
        if (rack) rack->scroll_to_end();
        break;
    case 0x10018:
        if (rack) rack->scroll_to_module(in_pointer());
        break;
    case 0x10019: {
        if (auto* list = dynamic_cast<VST::quendel::layer_list_binding*>(layer_edit_view)) {
            project& current = engine.get_project();
            dsp::sampler::multi* set = in_engine_section(engine, [&current]() -> dsp::sampler::multi* {
                const int32_t index = current.get_selected_multi_position();
                return index >= 0 && std::size_t(index) < current.get_multi_count() ? &current.get_multi(std::size_t(index))
                                                                                   : nullptr;
            });
            if (set) list->set_multi(&current, set);
            else list->clear();
        }
        rebuild_custom_panel();
        break;
    }
    case 0x1001A:
        dirty(event_legato_list);
        event_begin_edit(*this, -275, 1, true, [&](VST::Controls::text_edit* f, int32_t) {
            if (auto* field = dynamic_cast<VST::quendel::legato_text_edit*>(f)) {
                field->begin_edit(in_pointer());
                field->editing = field->mode != 0;
            }
        });
        break;
    case 0x1001B:
    case 0x1001C: {
        const bool on = id == 0x1001C;
        const auto switch_one = [&](int32_t tag) {
            auto* c = control_as<VST::Controls::CVSTControl>(tag);
            if (c && c->isEnabled() != on) {
                c->setEnabled(on);
                c->setDirty(true);
            }
        };
        for (int32_t tag = event_zone_page_first; tag >= event_zone_page_last; --tag) switch_one(tag);
        for (int32_t tag = -57; tag >= -60; --tag) switch_one(tag);
        switch_one(-288);
        break;
    }
    case 0x1001D:
    case 0x1001E:
        for (int32_t n : event_mapping_lists) dirty(n);
        break;
    case 0x1001F:
        if (auto* list = dynamic_cast<VST::quendel::layer_list_binding*>(layer_edit_view)) list->clear();
        break;
    case 0x10020: case 0x10021: case 0x10034: case 0x10035: note_event(id, data); break;
    case 0x10022: dirty(event_selected_channels); break;
    case 0x10023: case 0x10024: case 0x10025: case 0x10026: loading_cover(id); break;
    case 0x10027:
        if (rack) rack->set_rack_dirty();
        break;
    case 0x10029:
        for (int32_t n : {260, event_selected_channels}) dirty(n);
        frame_dirty();
        break;
    case 0x1002A:
        if (auto* strips = dynamic_cast<VST::quendel::mixer_view_binding*>(static_cast<platform::gui::CView*>(channel_strips)))
            strips->set_mixer(nullptr);
        if (auto* strip = dynamic_cast<VST::quendel::mixer_view_binding*>(entry(event_channel_strip))) strip->set_mixer(nullptr);
        for (int32_t n : event_mixer_lists)
            if (auto* list = dynamic_cast<VST::quendel::mixer_view_binding*>(entry(n))) list->set_mixer(nullptr);
        break;
    case 0x1002B:
        if (section_effects) section_effects->set_list_dirty();
        break;
    case 0x1002C: update_mapping_browser_controls(); break;
    case 0x1002D: preview_toggle(data); break;
    case 0x1002E: case 0x1002F: learn_request(id, data); break;
    case 0x10030:
        if (data)
            if (dsp::sampler::layer_audio* layer = locked_selected_layer()) {
                layer->apply_automation_item(*static_cast<const dsp::sampler::automation_item*>(data));
                AEffGUIEditor::idle();
            }
        break;
    case 0x10031: parameter_change(data); break;
    case 0x10032:
        // Play modes are the zones' here: the first selected zone's says whether it loops
        // (forward, or forward and backward), and the loop controls follow it either way.
        if (dsp::sampler::layer_audio* layer = locked_selected_layer())
            if (const dsp::sampler::zone_ptr first = layer->get_first_selected_zone())
                if (auto* editor_view = dynamic_cast<VST::quendel::sample_editor_binding*>(sample_editor)) {
                    editor_view->set_loop_mode((first->get_play_mode() & ~0x4) == 2);
                    sample_editor->setDirty(true);
                }
        break;
    case 0x10038: update_browser_controls(); break;
    case 0x10039: list_to_end(event_legato_list); break;
    case 0x1003A:
        dirty(event_channel_strip);
        update_pan_controls();
        if (section_effects) section_effects->setDirty(true);
        frame_dirty();
        break;
    case 0x1003B: clear_sample_editor(); break;
    case 0x1003C: list_to_end(event_section_list); break;
    case 0x1003D:
        if (section_effects) section_effects->refresh_views();
        break;
    case 0x1003E: frame_dirty(); break;
    case 0x1003F: update_tuning_area(); break;
    case 0x10040:
        if (main_view) main_view->set_page(main_view->get_page() == 12 ? editor_selected_page() : 12);
        break;
    case 0x10041:
        if (main_view) main_view->set_page(editor_selected_page());
        frame_dirty();
        break;
    case 0x10042:
        // A layer written from the layer menu joins the layer browser's rows.
        if (global_browser_info) global_browser_info->layers.refresh();
        break;
    case 0x10043:
        if (dsp::sampler::layer_audio* layer = locked_selected_layer()) layer->reapply_controller_automation();
        break;
    case 0x10044: section_insert_effects(true); break;
    case 0x10045:
        update_layer_page();
        editor_event(0x10014, nullptr);
        break;
    case 0x10046: update_section_envelope(); break;
    case 0x10047: update_surround_output_controls(); break;
    case 0x10049:
        if (auto* strips = dynamic_cast<VST::quendel::mixer_view_binding*>(static_cast<platform::gui::CView*>(channel_strips)))
            strips->set_mixer(&engine.get_project().get_mixer());
        break;
    case 0x1004B:
        if (frame_) frame_->idle();
        break;
    case 0x1004C:
        dirty(-28);
        frame_dirty();
        break;
    case 0x1004F: section_insert_effects(false); break;
    case 0x10052: save_panel_state(); break;
    default: break; // only logged
    }
}

// ---- the cases with more to do ------------------------------------------------------------------

void CVSTEffectEditor::clear_sample_editor() {
    if (auto* view = dynamic_cast<VST::quendel::sample_editor_binding*>(sample_editor)) {
        try {
            view->clear();
        } catch (const err::exception&) {
            throw;
        } catch (...) {
            throw err::runtime_error("cannot clear audio editor for some unknown reason!");
        }
    }
    audio_editor_zone = {};
}

void CVSTEffectEditor::loading_cover(int32_t id) {
    if (id == 0x10024 || id == 0x10026) {
        if (main_view) main_view->set_busy_cover(false);
        full_update_pending.store(true);
        return;
    }
    // The alternates and legato page: its menus, lists and fields let go of the layer, a name
    // being edited first, so that the cover taking the focus commits no rename.
    detach_alternate_page();
    // Everything that points into the layer lets go before the layer's content is replaced.
    if (main_view) main_view->set_busy_cover(true);
    if (auto* zones = control_as<VST::quendel::zone_editor>(-28)) zones->bind_layer(nullptr);
    clear_sample_editor();
    if (auto* midi_view = dynamic_cast<VST::quendel::midi_editor_binding*>(midi_edit_view)) midi_view->clear();
    if (auto* strip = dynamic_cast<VST::quendel::mixer_view_binding*>(static_cast<platform::gui::CView*>(channel_strips)))
        strip->set_mixer(nullptr);
    if (section_effects) section_effects->clear_modules();
    if (module_rack) module_rack->clear();
    const auto entry = [this](int32_t n) -> platform::gui::CView* {
        return n < int32_t(controls.size()) ? controls[std::size_t(n)] : nullptr;
    };
    if (auto* modifiers = dynamic_cast<VST::quendel::modifier_list_binding*>(entry(235))) modifiers->clear();
    if (auto* menu = menu_binding<VST::quendel::section_menu_binding>(*this, -372)) menu->set_section_id(0);
    if (auto* menu = menu_binding<VST::quendel::envelope_menu_binding>(*this, -326)) menu->set_envelope(nullptr);
    for (int32_t n : event_mapping_lists)
        if (auto* list = dynamic_cast<VST::quendel::mapping_sections_display_edit*>(entry(n))) list->clear_layer();
    if (id == 0x10025) {
        if (auto* field = control_as<VST::quendel::legato_text_edit>(-275)) {
            field->layer = nullptr;
            field->legato_id = 0;
            field->mode = 0;
            field->editing = false;
            field->setDirty(true);
        }
        for (int32_t tag : {-86, -87, -82, -105})
            if (auto* menu = menu_binding<VST::quendel::layer_menu_binding>(*this, tag)) menu->set_layer(nullptr);
        for (int32_t tag : {-86, -87, -102, -103}) redraw(*this, tag);
        if (auto* field = control_as<VST::quendel::section_text_edit>(-51)) {
            field->layer = nullptr;
            field->mode = 0;
            field->editing = false;
            field->setDirty(true);
        }
        if (auto* field = control_as<VST::quendel::alternate_text_edit>(-83)) {
            field->layer = nullptr;
            field->mode = 0;
            field->editing = false;
            field->setDirty(true);
        }
    }
    if (frame_) frame_->setDirty(true);
}

void CVSTEffectEditor::parameter_change(void* data) {
    if (!data) return;
    const auto& item = *static_cast<const dsp::sampler::automation_item*>(data);
    if (dsp::sampler::layer_audio* layer = locked_selected_layer()) layer->set_automation_value(item, item.value);
}

void CVSTEffectEditor::preview_toggle(void* data) {
    if (!data) return;
    // Swallowed as the browsers expect, but each different failure is logged once: a preview
    // that never starts is otherwise a report lost.
    const auto failed = [this](const std::string& text) {
        if (text == last_preview_error_) return;
        last_preview_error_ = text;
        std::string line("preview: ");
        line.append(text);
        err::log(line, err::log_level_error, err::log_file_and_console);
    };
    try {
        // The selected layer's preview voices audition, or the project's own without a single
        // selected layer; the file being auditioned stops instead.
        const auto& item = *static_cast<const quendel::filez::sample_url*>(data);
        if (in_engine_section(engine, [&] { return engine.get_project().is_previewing(item); })) {
            in_engine_section(engine, [&] { engine.get_project().stop_preview(); });
            return;
        }
        const std::string text = item.to_string();
        std::string reason;
        quendel::filez::counted_source source = audio_pools.get_audio(item, false, reason);
        if (!source) {
            failed(reason.empty() ? std::string("cannot find file: ").append(text) : reason);
            return;
        }
        // The voice keeps a count of its own on the source for as long as it plays.
        in_engine_section(engine, [&] { engine.get_project().play_preview(*source, text, 0, 1.0f); });
    } catch (const err::exception& e) {
        failed(e.what());
    } catch (const std::exception& e) {
        failed(e.what());
    } catch (...) {
        failed("unknown error");
    }
}

void CVSTEffectEditor::learn_request(int32_t id, void* data) {
    if (!data) return;
    const auto& request = *static_cast<const dsp::sampler::learn_request*>(data);
    dsp::sampler::layer_audio* layer = locked_selected_layer();
    if (!layer) return;
    if (id == 0x1002E) layer->add_learn_request(request);
    else layer->remove_first_learn_request(request);
}

void CVSTEffectEditor::note_event(int32_t id, void* data) {
    if (!data) return;
    const auto* note = static_cast<const int32_t*>(data);
    // Outside 0..127 a byte of it would be no MIDI data byte, or another key than meant.
    if (note[0] < 0 || note[0] > 127 || note[1] < 0 || note[1] > 127) return;
    const bool on = id == 0x10020 || id == 0x10034;
    const midi::midi_message message(uint8_t(on ? 0x90 : 0x80), uint8_t(note[0]), uint8_t(note[1]), 0, 0);
    if (id == 0x10020 || id == 0x10021) {
        if (dsp::sampler::layer_audio* layer = locked_selected_layer()) layer->receive_midi_message(message, false);
        return;
    }
    engine.receive_keyboard_midi(message);
}

void CVSTEffectEditor::section_insert_effects(bool locked) {
    dsp::sampler::layer_audio* layer = locked ? locked_selected_layer() : engine.get_project().get_selected_layer();
    if (!layer) return;
    dsp::sampler::keygroup* section = layer->get_single_edit_selected_section();
    if (!section) return;
    if (section_effects) {
        const int32_t set_index = engine.get_project().get_selected_multi_position();
        section_effects->set_modules(&section->effects(),
                                     make_address(dsp::sampler::automation_item::target_section_insert, set_index,
                                                  layer->get_id(), section->get_id(), 0, 0),
                                     1);
        if (!locked) section_effects->clamp_scroll();
    }
    layer->update_section_effects_flag();
    if (main_view) main_view->setDirty(true);
}

void CVSTEffectEditor::save_panel_state() {
    std::lock_guard<std::mutex> hold(panel_lock_);
    if (custom_panel_engine) custom_panel_engine->save_ui_state();
}
