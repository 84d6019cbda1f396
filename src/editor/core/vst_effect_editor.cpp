#include "editor/core/vst_effect_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/err/exception.h"
#include "controls/automation_access.h"
#include "editor/core/build_editor_controls.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/event_views.h"
#include "editor/core/main_view.h"
#include "editor/mapping/audio_import_run.h"
#include "editor/mapping/layer_options.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/custom_panel_loader.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_source.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "engine/project/zone_clipboard.h"
#include "gui/bitmap.h"
#include "gui/control.h"
#include "editor/sample/audio_edit_view.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "plugin/vst_effect.h"
#include "vsthost/obl_gui_vst_fx_gui.h"

namespace {

using platform::gui::CBitmap;
using platform::gui::CRect;

void log_step(const std::string& text) { err::log(text, err::log_level_debug, err::log_file_and_console); }

// The shared menus are made right after this line of the log.
sampler_engine& announced(sampler_engine& engine) {
    log_step("initialize editor info");
    return engine;
}

// A kind's root item: only its name is shown, its roots are found at every scan. A factory
// content without the folder gives the empty path.
files::filepath editor_browser_root(const files::filepath& content_base, const char* folder) {
    try {
        if (content_base.has_sub_folder(folder)) return files::filepath(content_base, folder);
    } catch (...) {
    }
    return {};
}

quendel::browser_roots browser_roots_of(const files::filepath& content_base) {
    quendel::browser_roots roots;
    roots.audio_files = editor_browser_root(content_base, "audio");
    roots.layers = editor_browser_root(content_base, "layers");
    roots.layer_sets = editor_browser_root(content_base, "layer sets");
    roots.projects = editor_browser_root(content_base, "projects");
    roots.sections = editor_browser_root(content_base, "sections");
    roots.midi_files = editor_browser_root(content_base, "midi files");
    return roots;
}

// The panel loader's alerts wait in the editor's queue, under their own title.
class panel_alert_queue : public quendel::panel_alert_sink {
public:
    explicit panel_alert_queue(VST::quendel::editor_alerts& alerts) : alerts_(alerts) {}
    void panel_alert(const std::string& text) override { alerts_.post(text, quendel::panel_alert_title); }

private:
    VST::quendel::editor_alerts& alerts_;
};

int parameter_slot(int32_t tag) {
    for (std::size_t i = 0; i < CVSTEffectEditor::parameter_tags.size(); ++i)
        if (CVSTEffectEditor::parameter_tags[i] == tag) return int(i);
    return -1;
}

} // namespace

CVSTEffectEditor::CVSTEffectEditor(App::CVSTEffect* effect)
    : CEffectEditor(effect),
      engine(effect->get_engine()),
      disk_activity(effect->get_global_data().get_stream_statistics()),
      settings(effect->get_global_data().get_settings()),
      audio_pools(effect->get_global_data().get_audio_pools()),
      shared_menus(announced(effect->get_engine()), menu_owner_block.data(),
                   effect->get_engine().get_services().host.effect_windows) {
    construction_areas = VST::quendel::standard_construction_areas();
    // The layer menu every layer slot shares: the selected layer, no listener, no filter yet.
    shared_menus.set_layer_options(new VST::quendel::layer_options_ex(menu_owner_block.data(), engine));
    effect_view_bitmaps.cache = bitmaps;
    effect_view_bitmaps.numbers = VST::quendel::fx_view_bitmap_numbers;
    for (std::atomic<float>& value : pending_parameters_) value.store(std::numeric_limits<float>::quiet_NaN());
    zone_clipboard = std::make_unique<dsp::sampler::zone_clipboard>();
    audio_import = std::make_unique<VST::quendel::audio_import_run>(engine, audio_pools, settings, *this, alerts);
    // The layer menu's "import audio files" runs through the editor's import.
    if (auto* layer_menu = dynamic_cast<VST::quendel::layer_options_ex*>(shared_menus.get_layer_options()))
        layer_menu->audio_import = audio_import.get();
    // The mapping page's audio browser first, then the browser page's six; the column sets in
    // the order mapping list, projects, layer sets, layers, sections, audio files, MIDI files.
    oberlune::global_data& global = effect->get_global_data();
    const quendel::browser_roots roots = browser_roots_of(global.get_content_base());
    mapping_browser_info = std::make_unique<quendel::audio_browser_info>(
        roots.audio_files, global.get_file_access(), global.get_libraries(), engine);
    global_browser_info = std::make_unique<quendel::global_obl_browser_info>(roots, global.get_file_access(),
                                                                             global.get_libraries(), engine);
    using VST::Controls::browser_column_set;
    log_step("initialize browser display config");
    VST::Controls::fill_browser_columns(mapping_columns, browser_column_set::mapping_audio);
    VST::Controls::fill_browser_columns(global_browser_info->projects.display_config, browser_column_set::project);
    VST::Controls::fill_browser_columns(global_browser_info->layer_sets.display_config,
                                        browser_column_set::layer_set);
    VST::Controls::fill_browser_columns(global_browser_info->layers.display_config, browser_column_set::layer);
    VST::Controls::fill_browser_columns(global_browser_info->sections.display_config, browser_column_set::section);
    VST::Controls::fill_browser_columns(global_browser_info->audio.display_config, browser_column_set::audio_files);
    VST::Controls::fill_browser_columns(global_browser_info->midi_files.display_config,
                                        browser_column_set::midi_files);
    log_step("effect editor initialized");
    // No script state until a layer's panel needs one: a host whose own Lua names stand before
    // ours in the process would lend them to it (see README).
    engine.set_retirement_gate(this);
}

CVSTEffectEditor::~CVSTEffectEditor() {
    tearing_down = true;
    engine.set_retirement_gate(nullptr);
    // Every browser's scan is superseded at once, so that closing the plug-in waits for at most
    // one file read per worker when the members join them after this body.
    if (global_browser_info) global_browser_info->abort_all_scans();
    if (mapping_browser_info) mapping_browser_info->abort_scan();
    // A load still running ends before the views and the pools it reports to go.
    audio_import->stop();
    // A layer menu a control still holds starts no import after the editor.
    if (auto* layer_menu = dynamic_cast<VST::quendel::layer_options_ex*>(shared_menus.get_layer_options()))
        layer_menu->audio_import = nullptr;
    // The panel's handlers and script let go of their views before the frame deletes them.
    custom_panel_events.clear();
    quendel::lua_obl_display* panel = nullptr;
    {
        std::lock_guard<std::mutex> hold(panel_lock_);
        panel = std::exchange(custom_panel_engine, nullptr);
    }
    if (panel) panel->release();
    shown_panel_origin.reset();
    panel_shelf.clear();
    // Then taken apart in this order, each step whatever the one before did: nothing reaches
    // the table or a kept view any more; the shared menus let go (the layer options menu, then
    // the automation options menu), and a control that took its own reference keeps its menu
    // until it goes itself; then the frame closes with every view, before what its views
    // point into (the engine view of the shared menus goes with them, after this).
    set_editor_open(false);
    controls.clear();
    clear_views();
    shared_menus.release();
    AEffGUIEditor::close();
    retired_set retired = take_retired();
    release_retired(retired);
}

bool CVSTEffectEditor::getRect(ERect** rect) {
    setRect(CRect(0, 0, window_width, tall_window ? tall_height : short_height));
    return CEffectEditor::getRect(rect);
}

bool CVSTEffectEditor::open(void* parent) {
    log_step("open editor");
    if (is_open) close();
    {
        busy_hold editor_hold(editor_region, editor_busy);
        alerts.reset();
        {
            platform::sys::scoped_lock<platform::sys::spin_lock> hold(open_lock);
            gui_thread_ = std::this_thread::get_id();
        }
        ERect* size = nullptr;
        getRect(&size);
        if (!AEffGUIEditor::open(parent)) return false;
        // The first opening of a process would wait for fontconfig at its first text: it reads
        // its configuration while the views are made and the first pass draws its pictures (not
        // for a window that never opened).
        font_setup_ = std::make_unique<platform::gui::font_setup>();
        frame_->setBackground(bitmaps->get(1));
        try {
            initializeGui();
        } catch (const err::exception& e) {
            alerts.post(e.what());
        } catch (...) {
            alerts.post("Unknown error while initializing the editor controls!");
        }
        set_editor_open(true);
        // An edit made before a reopening waits its quiet time from here, not in the first passes.
        edit_made_ticks = platform::gui::current_ticks();
    }
    // Outside the region: a loader waiting for it must never wait on a person.
    alerts.show_pending();
    return true;
}

namespace {

// The pictures the first page draws, largest first: decoded side by side while the views are
// built (the palette and the corners read below need no more than they read).
const std::vector<uint32_t> first_page_pictures = {1, 122, 30, 28, 2, 8, 111, 112, 32, 121, 27};

} // namespace

void CVSTEffectEditor::initializeGui() {
    log_step("initialize gui");
    VST::Controls::bitmap_decode_batch first_page(*bitmaps, first_page_pictures);
    CBitmap* palette = bitmaps->get(VST::quendel::palette_bitmap);
    if (!palette) alerts.log_once("initializeGui: the skin has no palette (bitmap 11): its colours read opaque black");
    const CRect area(0, 0, palette ? palette->getWidth() : 0, palette ? palette->getHeight() : 0);
    {
        platform::gui::COffscreenContext picture(area.width(), area.height(), platform::gui::kBlackCColor);
        if (palette) palette->draw(&picture, area);
        VST::quendel::read_palette_colours(picture);
        VST::quendel::read_skin_colours(picture, skin_colours);
        VST::quendel::read_list_colours(list_colours);
        VST::quendel::prepare_skin_bitmaps(picture, *bitmaps);
    }
    VST::quendel::build_editor_controls(*this);
    log_step("gui initialized");
    show_selected_layer_set();
    if (update_when_opened) {
        full_gui_update();
    } else {
        restore_page();
        rebuild_custom_panel();
    }
    first_page.finish();
}

void CVSTEffectEditor::close() {
    log_step("close editor");
    font_setup_.reset();
    busy_hold editor_hold(editor_region, editor_busy);
    // The panel's state goes into its layer; its script and handlers go before its views.
    store_ui_state();
    renew_custom_panel(0, false);
    // The panels kept aside go with the views: their ui_state is in their layers already.
    panel_shelf.clear();
    release_unused_panel_pictures();
    if (!is_open) return;
    // The worker finishes the file it is on; the run lets go of its cover while the views exist.
    audio_import->stop();
    if (dsp::sampler::obl_gui_vst_fx_gui* windows = shared_menus.get_effect_windows()) windows->close_window();
    log_step("close editor controls");
    // Closed before the table empties: setParameter must never index a table being emptied.
    set_editor_open(false);
    controls.clear();
    clear_views();
    AEffGUIEditor::close();
    // An edit whose control went with the frame in the middle of its gesture ends for the host.
    while (!host_edits_.empty()) endEdit(host_edits_.back().control);
    // No view points into what waited for the next pass any more.
    retired_set retired = take_retired();
    release_retired(retired);
    log_step("editor closed");
}

void CVSTEffectEditor::clear_views() {
    main_view = nullptr;
    audio_editor_zone = {};
    if (auto* list = dynamic_cast<VST::quendel::layer_list_binding*>(layer_edit_view)) list->release_shared_menus();
    layer_edit_view = nullptr;
    page_tabs = nullptr;
    sample_editor = nullptr;
    midi_edit_view = nullptr;
    // No scroll bar's listener reaches a view after the close.
    module_rack = nullptr;
    section_effects = nullptr;
    channel_strips = nullptr;
    module_listener.rack = nullptr;
    effect_listener.owner = nullptr;
    modulation_listener.view = nullptr;
    modulation_listener.forward = nullptr;
    mixer_listener.view = nullptr;
    for (platform::gui::CViewContainer** view :
         {&root_container, &extension_strip, &custom_panel_container, &settings_page, &mixer_upper_panel,
          &channel_panel, &top_bar, &page_12_container, &no_layer_overlay, &several_layers_overlay})
        *view = nullptr;
    for (platform::gui::CViewContainer** tab :
         {&settings_tab_a, &settings_tab_b, &settings_tab_c, &settings_tab_d, &settings_tab_e})
        *tab = nullptr;
    library_list = nullptr;
}

void CVSTEffectEditor::setParameter(int32_t index, float value) {
    const int slot = parameter_slot(index);
    if (slot < 0) return;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(open_lock);
    if (!is_open || !frame_) return;
    if (std::this_thread::get_id() != gui_thread_) {
        pending_parameters_[std::size_t(slot)].store(value, std::memory_order_relaxed);
        return;
    }
    set_control_value(index, value);
}

void CVSTEffectEditor::apply_pending_parameters() {
    for (std::size_t i = 0; i < parameter_tags.size(); ++i) {
        const float value =
            pending_parameters_[i].exchange(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        if (!std::isnan(value)) set_control_value(parameter_tags[i], value);
    }
}

void CVSTEffectEditor::set_control_value(int32_t tag, float value) {
    if (auto* control = control_as<platform::gui::CControl>(tag)) control->setValue(value);
}

void CVSTEffectEditor::beginEdit(int32_t index) {
    if (index >= 0 && index < 128) AEffGUIEditor::beginEdit(index);
}

void CVSTEffectEditor::endEdit(int32_t index) {
    if (index >= 0 && index < 128) AEffGUIEditor::endEdit(index);
}

void CVSTEffectEditor::beginEdit(platform::gui::CControl* control) {
    // A second begin without an end ends the first: the host's edits always pair.
    endEdit(control);
    const auto* automated = dynamic_cast<const VST::quendel::automated_control*>(control);
    if (automated == nullptr) return;
    host_edit edit{control, {}};
    engine.mark_edited_host_parameters(automated->get_automation_target(), edit.parameters.data());
    host_edits_.push_back(edit);
    for (int32_t n = 0; n < 128; ++n)
        if (edit.parameters[std::size_t(n)] != 0) AEffGUIEditor::beginEdit(n);
}

void CVSTEffectEditor::endEdit(platform::gui::CControl* control) {
    const auto it = std::find_if(host_edits_.begin(), host_edits_.end(),
                                 [control](const host_edit& e) { return e.control == control; });
    if (it == host_edits_.end()) return;
    const host_edit edit = *it;
    host_edits_.erase(it);
    // The edit's last values go to the host inside the edit, before its end.
    engine.deliver_host_parameters();
    for (int32_t n = 0; n < 128; ++n)
        if (edit.parameters[std::size_t(n)] != 0) AEffGUIEditor::endEdit(n);
}

bool CVSTEffectEditor::onWheel(float distance) {
    if (!frame_) return false;
    // One query brings the pointer's place and the keys held up to date: the host's call brings
    // neither, and Shift asks for finer steps.
    const int32_t buttons = frame_->getCurrentMouseButtons();
    platform::gui::CPoint where;
    frame_->getCurrentMouseLocation(where);
    return forward_wheel(where, distance, buttons);
}

bool CVSTEffectEditor::forward_wheel(const platform::gui::CPoint& where, float distance, int32_t buttons) {
    return frame_ && frame_->dispatchWheel(where, 0, distance, buttons);
}

void CVSTEffectEditor::apply_window_size(bool tall) {
    if (main_view) main_view->invalid();
    if (extension_strip) extension_strip->invalid();
    const platform::gui::CCoord height = tall ? tall_height : short_height;
    setRect(CRect(0, 0, window_width, height));
    if (frame_) frame_->setSize(window_width, height);
    sizeWindow(int32_t(window_width), int32_t(height));
}

void CVSTEffectEditor::show_selected_layer_set() {
    // The layer list takes the selected set, or clears without one.
    auto* list = dynamic_cast<VST::quendel::layer_list_binding*>(layer_edit_view);
    if (!list) return;
    project& current = engine.get_project();
    dsp::sampler::multi* set = in_engine_section(engine, [&current]() -> dsp::sampler::multi* {
        const int32_t index = current.get_selected_multi_position();
        return index >= 0 && std::size_t(index) < current.get_multi_count() ? &current.get_multi(std::size_t(index))
                                                                           : nullptr;
    });
    if (set)
        list->set_multi(&current, set);
    else
        list->clear();
}

void CVSTEffectEditor::store_ui_state() { save_panel_state(); }

void CVSTEffectEditor::renew_custom_panel(int32_t layer_id, bool remove_views) {
    // Without a layer there is nothing to run, and no script state is made.
    quendel::lua_obl_display* fresh = nullptr;
    if (layer_id != 0) {
        fresh = new quendel::lua_obl_display(&engine, 0, layer_id);
        fresh->add_reference();
    }
    // The hovered view first, then the handlers, then the old engine; a state save from the
    // host's thread meets the old engine or the new one, never one being replaced.
    custom_panel_events.clear();
    quendel::lua_obl_display* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(panel_lock_);
        old = std::exchange(custom_panel_engine, fresh);
    }
    if (old) old->release();
    shown_panel_origin.reset();
    if (remove_views && custom_panel_container) {
        custom_panel_container->removeAll();
        custom_panel_container->setBackground(bitmaps->get(quendel::panel_page_picture));
        custom_panel_container->setBackgroundOffset(platform::gui::CPoint());
    }
}

void CVSTEffectEditor::shelve_custom_panel() {
    if (!shown_panel_origin || !custom_panel_container) return;
    std::unique_ptr<quendel::panel_origin> origin = std::move(shown_panel_origin);
    // Only a panel whose layer is still there can come back to it.
    dsp::sampler::layer_audio* layer = engine.get_layer(origin->layer_id);
    if (layer == nullptr || layer != origin->layer) return;
    auto kept = std::make_unique<quendel::built_panel>();
    kept->origin = std::move(*origin);
    kept->saved_ui_state = layer->get_ui_state();
    // The hover ends without running anything, then the views leave with their handlers.
    custom_panel_events.clear_focus();
    kept->events.swap(custom_panel_events);
    {
        std::lock_guard<std::mutex> hold(panel_lock_);
        kept->display = std::exchange(custom_panel_engine, nullptr);
    }
    kept->take_views(*custom_panel_container, bitmaps->get(quendel::panel_page_picture));
    panel_shelf.put(std::move(kept));
}

void CVSTEffectEditor::show_kept_panel(std::unique_ptr<quendel::built_panel> kept) {
    custom_panel_events.clear();
    if (custom_panel_container) {
        custom_panel_container->removeAll();
        kept->give_views(*custom_panel_container);
    }
    quendel::lua_obl_display* display = kept->display;
    {
        std::lock_guard<std::mutex> hold(panel_lock_);
        // The engine shown until now goes with the record.
        std::swap(custom_panel_engine, kept->display);
    }
    custom_panel_events.swap(kept->events);
    shown_panel_origin = std::make_unique<quendel::panel_origin>(std::move(kept->origin));
    kept.reset();
    // The layer's state back into the script, as after a build, under one load's budget.
    display->begin_load_budget();
    display->update_ui();
    display->end_load_budget();
    if (display->scripts_stopped())
        alerts.post(quendel::custom_panel_loader::scripts_stopped_text, quendel::panel_alert_title);
}

void CVSTEffectEditor::release_unused_panel_pictures() {
    oberlune::global_data& global = static_cast<App::CVSTEffect*>(getEffect())->get_global_data();
    if (quendel::filez::graphic_library* graphics = quendel::filez::graphic_library_in(global.get_graphics_library()))
        graphics->release_unused();
}

void CVSTEffectEditor::rebuild_custom_panel() {
    if (in_idle_regions_) {
        panel_rebuild_pending_ = true;
        return;
    }
    if (frame_) frame_->setFocusView(nullptr);
    // A layer retired since the last rebuild may be one a kept panel names.
    if (layers_retired_.exchange(false)) panel_shelf.clear();
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) {
        store_ui_state();
        shelve_custom_panel();
        renew_custom_panel(0, true);
        release_unused_panel_pictures();
        return;
    }
    if (!layer->shows_custom_panel()) {
        if (main_view) main_view->set_custom_panel_shown(false);
        return;
    }
    oberlune::global_data& global = static_cast<App::CVSTEffect*>(getEffect())->get_global_data();
    quendel::config::quick_edit_config panel;
    const bool found = custom_panel_container &&
                       global.get_products().get_quick_edit(quendel::panel_product_name(*layer), panel) &&
                       !panel.panel.empty();
    const files::file_access& files = global.get_file_access();
    quendel::panel_origin wanted;
    wanted.layer = layer;
    wanted.layer_id = layer->get_id();
    wanted.layer_set = in_engine_section(engine, [this] { return engine.get_project().get_selected_multi_position(); });
    wanted.description = panel.panel;
    wanted.base_url = panel.base_url;
    // The panel shown is this layer's and nothing it was built from changed: it stays.
    if (found && shown_panel_origin && shown_panel_origin->same_source(wanted) &&
        shown_panel_origin->scripts_unchanged(files)) {
        if (main_view) main_view->set_custom_panel_shown(true);
        return;
    }
    store_ui_state();
    shelve_custom_panel();
    bool shown = false;
    if (found) {
        // Built before for this layer, unchanged since, and the layer keeps the state it left.
        std::unique_ptr<quendel::built_panel> kept = panel_shelf.take(wanted);
        if (kept && kept->origin.scripts_unchanged(files) && kept->saved_ui_state == layer->get_ui_state()) {
            custom_panel_events.clear_focus();
            show_kept_panel(std::move(kept));
            shown = true;
        }
    }
    if (found && !shown) {
        panel_alert_queue queue(alerts);
        quendel::panel_environment environment;
        environment.container = custom_panel_container;
        environment.default_background = bitmaps->get(quendel::panel_page_picture);
        environment.colours = &skin_colours;
        environment.bitmaps = bitmaps;
        environment.engine = &engine;
        environment.automation = shared_menus.get_automation_access();
        environment.automation_menu = shared_menus.get_automation_options();
        environment.files = &files;
        environment.graphics = quendel::filez::graphic_library_in(global.get_graphics_library());
        environment.listener = this;
        environment.menu_owner = menu_owner_block.data();
        environment.alerts = &queue;
        try {
            // The old panel's hover ends before its views leave the container.
            custom_panel_events.clear_focus();
            quendel::custom_panel_loader loader(panel.panel, panel.base_url, environment);
            loader.load();
            {
                std::lock_guard<std::mutex> hold(panel_lock_);
                loader.take_display(custom_panel_engine);
            }
            loader.take_events(custom_panel_events);
            auto origin = std::make_unique<quendel::panel_origin>(std::move(wanted));
            for (const std::string& url : loader.get_imports())
                origin->scripts.push_back(quendel::panel_script_stamp::of(files, url));
            shown_panel_origin = std::move(origin);
            shown = true;
        } catch (const err::exception& e) {
            alerts.post(e.what(), quendel::panel_alert_title);
        }
    }
    if (!shown) renew_custom_panel(layer->get_id(), true);
    release_unused_panel_pictures();
    if (main_view) main_view->set_custom_panel_shown(shown);
    if (root_container) root_container->invalid();
    if (custom_panel_container) custom_panel_container->invalid();
}

void CVSTEffectEditor::hover_custom_panel() {
    if (VST::Controls::control_tracking || !frame_ || !custom_panel_container) return;
    // The place the window's events left, (-1, -1) once the pointer left it: a query here would
    // wait for the display on every pass.
    platform::gui::CPoint where;
    frame_->getCurrentMouseLocation(where);
    const platform::gui::CRect area = custom_panel_container->getFrameRect();
    platform::gui::CView* under = nullptr;
    if (custom_panel_container->isVisible() && area.pointInside(where))
        under = custom_panel_container->getViewAt(platform::gui::CPoint(where.x - area.left, where.y - area.top), true);
    custom_panel_events.set_focus(under);
}
