// The zone map's drops: the paths are taken in the drop call and handled in the next idle pass.
#include "editor/mapping/zone_editor_drop.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_error.h"
#include "base/files/file_kind.h"
#include "base/files/filepath.h"
#include "base/files/filepath_list.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/core/editor_alerts.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/zone_edit_options.h"
#include "editor/mapping/audio_import_run.h"
#include "editor/menus/preset_target.h"
#include "editor/midi/midi_import_menus.h"
#include "engine/engine_locks.h"
#include "engine/import/dropped_files.h"
#include "engine/import/import_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/drag_container.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "modulation/midi_region.h"
#include "plugin/global_data.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "plugin/modal_dialogs.h"

namespace VST::quendel {

namespace {

using drop_target = zone_editor::drop_target;
using drop_layer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

void drop_log(const std::string& text) {
    std::string line("zone map drop: ");
    line += text;
    err::log(line, err::log_level_debug, err::log_file_and_console);
}

// The dropped files by kind, in the order of the file list, and those of no kind the drop takes.
struct drop_sorted {
    std::vector<files::filepath> audio;
    std::vector<files::filepath> midi;
    std::vector<files::filepath> layers;
    std::vector<files::filepath> sections;
    std::vector<import_refusal> refused;
};

drop_sorted drop_sort(const std::vector<std::string>& paths) {
    drop_sorted sorted;
    files::filepath_list list;
    for (const std::string& text : paths) {
        files::filepath path;
        try {
            path = files::filepath(text);
        } catch (const err::exception&) {
            // A path that names nothing any more: refused below.
        }
        if (!path.is_valid()) {
            // Gone between the drop and now: named, as the file manager showed it.
            const std::size_t slash = text.find_last_of('/');
            sorted.refused.push_back({slash == std::string::npos ? text : text.substr(slash + 1),
                                      drop_target::not_found_reason, true});
            continue;
        }
        if (path.is_folder()) {
            std::vector<files::filepath> found;
            dsp::sampler::collect_dropped_folder(found, path, drop_target::folder_levels);
            for (const files::filepath& f : found) list.add(f);
        } else {
            list.add(path);
        }
    }
    for (const files::filepath& file : list) {
        switch (dsp::sampler::dropped_file_kind(file, "zone map drop: ")) {
        case files::file_kind_wave: case files::file_kind_aiff: case files::file_kind_ogg: sorted.audio.push_back(file); break;
        case files::file_kind_midi: sorted.midi.push_back(file); break;
        case files::file_kind_layer: sorted.layers.push_back(file); break;
        case files::file_kind_section: sorted.sections.push_back(file); break;
        default: sorted.refused.push_back({file.get_name(), drop_target::not_taken_reason, true}); break;
        }
    }
    return sorted;
}

std::vector<std::string> drop_paths_of(const std::vector<files::filepath>& files_in) {
    std::vector<std::string> paths;
    for (const files::filepath& file : files_in) paths.push_back(file.get_path());
    return paths;
}

// The events a load sends its listener; the end is sent on every way out.
class drop_loading_scope {
public:
    drop_loading_scope(VST::Controls::CVSTControlListener* listener, std::vector<int32_t> closing)
        : listener_(listener), closing_(std::move(closing)) {
        send(drop_target::event_loading_begins);
    }
    ~drop_loading_scope() {
        for (int32_t id : closing_) {
            try {
                send(id);
            } catch (...) {
                // The next event still goes.
            }
        }
    }
    drop_loading_scope(const drop_loading_scope&) = delete;
    drop_loading_scope& operator=(const drop_loading_scope&) = delete;

    void send(int32_t id) {
        if (listener_) listener_->message(id, nullptr);
    }

private:
    VST::Controls::CVSTControlListener* listener_;
    std::vector<int32_t> closing_;
};

} // namespace

// ---- the drag -------------------------------------------------------------------------------

void zone_editor::set_drop_target(drop_target* target) {
    const std::shared_ptr<drop_target> owned(target);
    drop_services = target;
    // The step owns the target: both live as long as the map.
    drop_edge_step = [this, owned] { drop_step(); };
}

void zone_editor::set_drop_scroll(int32_t state) {
    if (state == drop_scroll_state) return;
    drop_scroll_state = state;
    // A step is due at the next update already.
    drop_scroll_time = int32_t(uint32_t(platform::gui::current_ticks()) - uint32_t(drop_scroll_step_ms + 1));
}

void zone_editor::onDragEnter(Controls::CDrawContext* context, platform::gui::CDragContainer* drag,
                              const Controls::CPoint& where) {
    onDragMove(context, drag, where);
}

void zone_editor::onDragMove(Controls::CDrawContext*, platform::gui::CDragContainer*, const Controls::CPoint& where) {
    const auto x = int32_t(where.x - size_.left);
    if (x < drop_edge_pixels)
        set_drop_scroll(drop_scroll_down);
    else if (x >= int32_t(size_.width()) - drop_edge_pixels)
        set_drop_scroll(drop_scroll_up);
    else
        drop_scroll_state = drop_scroll_none;
}

void zone_editor::onDragLeave(Controls::CDrawContext*, platform::gui::CDragContainer*, const Controls::CPoint&) {
    drop_scroll_state = drop_scroll_none;
}

bool zone_editor::onDrop(Controls::CDrawContext*, platform::gui::CDragContainer* drag, const Controls::CPoint&) {
    drop_scroll_state = drop_scroll_none;
    if (!drag || !drop_services) return true;
    // Only the paths: questions, dialogs and loading wait for the next idle pass.
    for (int32_t i = 0; i < drag->getCount(); ++i)
        if (drag->itemType(i) == platform::gui::CDragContainer::kFile) dropped_paths.push_back(drag->itemText(i));
    return true;
}

// ---- the idle step --------------------------------------------------------------------------

void zone_editor::drop_step() {
    if (drop_scroll_state != drop_scroll_none) {
        const int32_t now = platform::gui::current_ticks();
        const int32_t since = platform::gui::ticks_between(drop_scroll_time, now);
        if (since > drop_scroll_step_ms) {
            const int32_t steps = since / drop_scroll_step_ms;
            drop_scroll_time = int32_t(uint32_t(drop_scroll_time) + uint32_t(steps * drop_scroll_step_ms));
            const int32_t before = get_key_scroll();
            set_key_scroll(drop_scroll_state == drop_scroll_down ? before - steps : before + steps);
            setDirty(true);
            if (auto* editor = dynamic_cast<Controls::CVSTControlListener*>(listener_)) editor->message(0x1000D, nullptr);
        }
    }
    if (dropped_paths.empty() || !drop_services) return;
    std::vector<std::string> paths;
    paths.swap(dropped_paths);
    // Called from the idle pass: no error may leave it.
    try {
        handle_drop(paths);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, getFrame());
    } catch (...) {
        drop_log("the drop ended with an unknown error");
    }
}

void zone_editor::handle_drop(const std::vector<std::string>& paths) {
    drop_target& target = *drop_services;
    dsp::sampler::layer_audio* shown = get_layer();
    if (!shown || !target.engine) {
        drop_log("no layer is shown; the dropped files are left alone");
        return;
    }
    if (shown->is_plugin_layer()) {
        drop_log("a layer that hosts a plug-in takes no files");
        return;
    }
    const int32_t layer_id = shown->get_id();
    sampler_engine& engine = *target.engine;
    platform::gui::CFrame* parent = getFrame();
    drop_sorted sorted = drop_sort(paths);

    if (!sorted.layers.empty()) {
        drop_layer_file(target, layer_id, sorted.layers.front().get_path());
        return;
    }
    if (!sorted.sections.empty()) drop_section_files(target, layer_id, drop_paths_of(sorted.sections));
    if (!sorted.midi.empty()) drop_midi_files(target, layer_id, drop_paths_of(sorted.midi));
    if (!sorted.audio.empty() && target.audio_import && target.pools && engine.get_layer(layer_id)) {
        std::vector<::quendel::filez::sample_url> urls;
        for (const files::filepath& file : sorted.audio) {
            ::quendel::filez::sample_url url;
            try {
                url = ::quendel::filez::sample_url(files::filepath(file.get_path()), target.pools->get_file_access());
            } catch (const err::exception&) {
                // Gone since it was sorted: refused as any file no folder holds.
            }
            if (url.empty())
                sorted.refused.push_back({file.get_name(), drop_target::not_found_reason, true});
            else
                urls.push_back(url);
        }
        if (!urls.empty()) {
            // The run asks for the layout, loads on its worker and names every refusal at its end.
            if (!target.audio_import->start(layer_id, std::move(urls), 0, -1, parent, std::move(sorted.refused)))
                drop_log("the audio import was cancelled or another one is running");
            return;
        }
    }
    if (sorted.refused.empty()) return;
    dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    if (!layer) return;
    import_info summary(layer, &engine, 0);
    summary.refusals = std::move(sorted.refused);
    if (target.alerts)
        target.alerts->show_later(summary.get_summary());
    else
        drop_log(summary.get_summary());
}

void zone_editor::drop_layer_file(drop_target& target, int32_t layer_id, const std::string& listed) {
    sampler_engine& engine = *target.engine;
    platform::gui::CFrame* parent = getFrame();
    files::filepath file;
    std::string bytes;
    try {
        file = files::filepath(listed);
        if (!file.is_valid()) return;
        dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
        if (!layer) return;
        if (layer->is_modified()) {
            if (!platform::message_box_ok_cancel(::quendel::layer_modified_question, platform::alert_title, parent))
                return;
            // The layer may have been replaced while the question was open.
            if (!engine.get_layer(layer_id)) return;
        }
        if (target.recent) target.recent->add_recent_layer(file);
        bytes = ::quendel::read_whole_layer_file(file);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, parent);
        return;
    } catch (...) {
        return;
    }
    drop_loading_scope loading(target.listener, {drop_target::event_loading_ends});
    try {
        std::unique_ptr<::quendel::filez::audio_load_context> context;
        if (target.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*target.pools, true, parent);
        const std::string url = target.pools ? target.pools->get_file_access().get_url_for_file(file) : file.get_path();
        patch_files::load_layer_file(engine, layer_id, bytes, url, std::string(), context.get(),
                                     [&] { loading.send(drop_target::event_clear_audio_editor); });
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, parent);
    } catch (...) {
        // A foreign error has no message a person could act on.
    }
}

void zone_editor::drop_section_files(drop_target& target, int32_t layer_id, const std::vector<std::string>& files_in) {
    sampler_engine& engine = *target.engine;
    platform::gui::CFrame* parent = getFrame();
    drop_loading_scope loading(target.listener,
                               {drop_target::event_loading_ends, drop_target::event_zones_changed,
                                drop_target::event_rebuild_layer_slots, drop_target::event_update_controls});
    for (const std::string& listed : files_in) {
        try {
            const files::filepath file(listed);
            if (!file.is_valid()) continue;
            const std::string bytes = ::quendel::read_whole_layer_file(file);
            dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
            if (!layer) return;
            if (!bytes.empty()) {
                std::unique_ptr<::quendel::filez::audio_load_context> context;
                if (target.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*target.pools, true, parent);
                layer_patch_reader reader(bytes, engine.get_services().host, layer_patch_reader::section_file_chunk, false,
                                          context.get());
                if (reader.failed()) throw err::runtime_error(reader.get_error());
                // Freed on every way out, whatever of it was moved.
                const std::unique_ptr<dsp::sampler::layer_audio> sections = reader.release_layer();
                layer = engine.get_layer(layer_id);
                if (!layer) return;
                if (sections && !(context && context->aborted)) {
                    layer->deselect_all_zones();
                    layer->clear_undo();
                    drop_layer_hold hold(layer->get_layer_lock());
                    // Into the layer the map shows, with the zones, not into the project's selected layer.
                    patch_files::import_sections(*layer, *sections,
                                                 effects_context_of(engine.get_services().host, target.pools));
                }
            }
            layer->reset_and_refresh();
            if (target.pools) target.pools->prefill();
        } catch (const files::error::file_path& e) {
            platform::message_box(std::string(::quendel::file_moved_message) + "\n" + e.what(), platform::alert_title);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, parent);
        } catch (...) {
            // A foreign error has no message a person could act on; the next file follows.
        }
    }
}

void zone_editor::drop_midi_files(drop_target& target, int32_t layer_id, const std::vector<std::string>& files_in) {
    sampler_engine& engine = *target.engine;
    platform::gui::CFrame* parent = getFrame();
    drop_loading_scope loading(target.listener, {drop_target::event_loading_ends, drop_target::event_zones_changed});
    const int32_t start = platform::run_midi_import_dialog(parent);
    if (start < 0 || start > 127) return;
    dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    if (!layer) return;
    layer->deselect_all_zones();
    layer->clear_undo();
    int32_t key = start;
    for (const std::string& listed : files_in) {
        if (key > 127) {
            drop_log(std::string("no key is left for ") + listed);
            continue;
        }
        try {
            const files::filepath file(listed);
            const std::string bytes = read_bounded_file(file, midi_import_file_limit);
            midi::midi_region region(960);
            import_midi_bytes(bytes, region);
            layer = engine.get_layer(layer_id);
            if (!layer) return;
            dsp::sampler::add_midi_file_zone(*layer, region, midi_import_display_name(file.get_name()), key);
            // A file that fails uses no key.
            ++key;
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, parent);
        } catch (...) {
            // A foreign error has no message a person could act on; the next file follows.
        }
    }
}

void attach_zone_map_parts(CVSTEffectEditor& editor, zone_editor& map) {
    attach_zone_options_menu(map, editor.zone_clipboard.get(), &editor, editor.menu_owner_block.data(), &editor.engine);
    auto* target = new zone_editor::drop_target;
    target->engine = &editor.engine;
    target->pools = &editor.audio_pools;
    if (oberlune::global_data* global = editor.engine.get_services().host.global_data)
        target->recent = &global->get_hd_access();
    target->audio_import = editor.audio_import.get();
    target->alerts = &editor.alerts;
    target->listener = &editor;
    map.set_drop_target(target);
}

} // namespace VST::quendel
