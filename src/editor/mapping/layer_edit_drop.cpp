// Files dropped on the layer strip, handled inside the drop call: on a slot they change that
// slot's layer (a layer file replaces it; section, MIDI and audio files are added to it), on
// the free area they make a new layer. Files are told apart by their first bytes; a folder
// gives its files down to three levels. Every 0x10023 is followed by its 0x10024.
#include <algorithm>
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
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "controls/slider.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/mapping/audio_import_run.h"
#include "editor/mapping/layer_edit_drop.h"
#include "editor/mapping/layer_edit.h"
#include "editor/mapping/layer_edit_view.h"
#include "editor/menus/preset_target.h"
#include "editor/midi/midi_import_menus.h"
#include "engine/engine_locks.h"
#include "engine/import/dropped_files.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "gui/drag_container.h"
#include "gui/frame.h"
#include "modulation/midi_region.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "plugin/modal_dialogs.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace VST::quendel {

namespace {

void slot_drop_log(const std::string& text) {
    std::string line("layer slot drop: ");
    line += text;
    err::log(line, err::log_level_debug, err::log_file_and_console);
}

// 0x10023 now and its closing events on every way out.
class slot_drop_loading {
public:
    slot_drop_loading(const layer_strip_setup& setup, platform::gui::CFrame* frame, std::vector<int32_t> closing)
        : setup_(setup), closing_(std::move(closing)) {
        layer_edit_drop::send(setup_, layer_edit_view::event_loading_begins);
        layer_edit_drop::redraw(frame);
    }
    ~slot_drop_loading() {
        for (int32_t id : closing_) {
            try {
                layer_edit_drop::send(setup_, id);
            } catch (...) {
                // The next event still goes.
            }
        }
    }
    slot_drop_loading(const slot_drop_loading&) = delete;
    slot_drop_loading& operator=(const slot_drop_loading&) = delete;

private:
    const layer_strip_setup& setup_;
    std::vector<int32_t> closing_;
};

} // namespace

void layer_edit_drop::redraw(platform::gui::CFrame* frame) {
    if (frame) frame->idle();
}

layer_edit_drop::sorted layer_edit_drop::collect(platform::gui::CDragContainer& drag) {
    std::vector<files::filepath> found;
    for (int32_t i = 0; i < drag.getCount(); ++i) {
        if (drag.itemType(i) != platform::gui::CDragContainer::kFile) continue;
        files::filepath path;
        try {
            path = files::filepath(drag.itemText(i));
        } catch (const err::exception&) {
            continue;
        }
        if (!path.is_valid()) continue;
        if (path.is_folder())
            dsp::sampler::collect_dropped_folder(found, path, folder_levels);
        else
            found.push_back(path);
    }
    sorted out;
    std::vector<std::string> seen;
    for (const files::filepath& file : found) {
        // Each file once, however often it was dropped or found.
        if (std::find(seen.begin(), seen.end(), file.get_path()) != seen.end()) continue;
        seen.push_back(file.get_path());
        switch (dsp::sampler::dropped_file_kind(file, "layer slot drop: ")) {
        case files::file_kind_wave: case files::file_kind_aiff: case files::file_kind_ogg: out.audio.push_back(file); break;
        case files::file_kind_midi: out.midi.push_back(file); break;
        case files::file_kind_layer: out.layers.push_back(file); break;
        case files::file_kind_section: out.sections.push_back(file); break;
        default: break;
        }
    }
    return out;
}

std::unique_ptr<::quendel::filez::audio_load_context> layer_edit_drop::load_context(const layer_strip_setup& setup,
                                                                                    platform::gui::CFrame* parent) {
    return setup.pools ? std::make_unique<::quendel::filez::audio_load_context>(*setup.pools, true, parent) : nullptr;
}

void layer_edit_drop::merge_sections(const layer_strip_setup& setup, int32_t layer_id,
                                     const std::vector<files::filepath>& files_in, platform::gui::CFrame* parent) {
    sampler_engine& engine = *setup.engine;
    for (const files::filepath& file : files_in) {
        try {
            if (!files::filepath(file.get_path()).is_valid()) continue;
            const std::string bytes = ::quendel::read_whole_layer_file(file);
            dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
            if (!layer) return;
            if (!bytes.empty()) {
                std::unique_ptr<::quendel::filez::audio_load_context> context;
                if (setup.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*setup.pools, true, parent);
                layer_patch_reader reader(bytes, engine.get_services().host, layer_patch_reader::section_file_chunk,
                                          false, context.get());
                if (reader.failed()) throw err::runtime_error(reader.get_error());
                const std::unique_ptr<dsp::sampler::layer_audio> loaded = reader.release_layer();
                layer = engine.get_layer(layer_id);
                if (!layer) return;
                if (loaded && !(context && context->aborted)) {
                    layer->deselect_all_zones();
                    layer->clear_undo();
                    dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
                    patch_files::import_sections(*layer, *loaded, effects_context_of(engine.get_services().host, setup.pools));
                }
            }
            layer->reset_and_refresh();
            if (setup.pools) setup.pools->prefill();
        } catch (const files::error::file_path& e) {
            platform::message_box(std::string(::quendel::file_moved_message) + e.what(), platform::alert_title);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, parent);
        } catch (...) {
            // A foreign error has no message a person could act on; the next file follows.
        }
    }
}

bool layer_edit_drop::import_midi(const layer_strip_setup& setup, int32_t layer_id,
                                  const std::vector<files::filepath>& files_in, platform::gui::CFrame* parent) {
    sampler_engine& engine = *setup.engine;
    const int32_t start = platform::run_midi_import_dialog(parent);
    if (start < 0 || start > 127) return false;
    dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    if (!layer) return false;
    layer->deselect_all_zones();
    layer->clear_undo();
    int32_t key = start;
    for (const files::filepath& file : files_in) {
        if (key > 127) {
            std::string line("no key is left for ");
            line += file.get_path();
            slot_drop_log(line);
            continue;
        }
        try {
            const std::string bytes = read_bounded_file(file, midi_import_file_limit);
            midi::midi_region region(960);
            import_midi_bytes(bytes, region);
            layer = engine.get_layer(layer_id);
            if (!layer) return true;
            dsp::sampler::add_midi_file_zone(*layer, region, midi_import_display_name(file.get_name()), key);
            // A file that fails uses no key.
            ++key;
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, parent);
        } catch (...) {
            // The next file follows.
        }
    }
    return true;
}

bool layer_edit_drop::import_audio(const layer_strip_setup& setup, int32_t layer_id,
                                   const std::vector<files::filepath>& files_in, platform::gui::CFrame* parent) {
    if (!setup.pools || !setup.audio_import) return false;
    std::vector<::quendel::filez::sample_url> urls;
    bool told = false;
    for (const files::filepath& file : files_in) {
        ::quendel::filez::sample_url url;
        try {
            url = ::quendel::filez::sample_url(files::filepath(file.get_path()), setup.pools->get_file_access());
        } catch (const err::exception&) {
            // Gone since it was sorted: refused as a file no root holds.
        }
        if (url.empty()) {
            if (!told) platform::message_box(audio_refused_text, platform::alert_title, parent);
            told = true;
            continue;
        }
        urls.push_back(url);
    }
    if (urls.empty()) return false;
    // The run asks for the layout, loads on its worker and sends its own loading events.
    return setup.audio_import->start(layer_id, std::move(urls), 0, -1, parent);
}

// ---- a drop on a slot ---------------------------------------------------------------------------

bool layer_edit_drop::drop_on_slot(layer_edit& slot, platform::gui::CDragContainer* drag) {
    const layer_strip_setup& setup = slot.setup_;
    if (!drag || drag->getCount() == 0 || !setup.engine || !slot.accepts_drag()) return false;
    platform::gui::CFrame* parent = slot.getFrame();
    const int32_t layer_id = slot.get_layer_id();
    const sorted found = collect(*drag);
    if (!found.layers.empty()) {
        const files::filepath& file = found.layers.front();
        if (!files::filepath(file.get_path()).is_valid()) return false;
        std::string bytes;
        try {
            dsp::sampler::layer_audio* layer = slot.layer();
            if (!layer) return false;
            if (layer->is_modified()) {
                if (!platform::message_box_ok_cancel(::quendel::layer_modified_question, platform::alert_title, parent))
                    return false;
                // The layer may have gone while the question was open.
                if (!slot.layer()) return false;
            }
            if (setup.recent) setup.recent->add_recent_layer(file);
            bytes = ::quendel::read_whole_layer_file(file);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, parent);
            return false;
        } catch (...) {
            return false;
        }
        {
            slot_drop_loading loading(setup, parent, {layer_edit_view::event_loading_ends});
            try {
                const std::string url =
                    setup.pools ? setup.pools->get_file_access().get_url_for_file(file) : file.get_path();
                const auto context = load_context(setup, parent);
                patch_files::load_layer_file(*setup.engine, layer_id, bytes, url, std::string(), context.get(), [&] {
                    slot.stale_ = true;
                    send(setup, layer_edit_view::event_clear_audio_editor);
                });
            } catch (const err::exception& e) {
                platform::message_box(e.what(), platform::alert_title, parent);
            } catch (...) {
                // A foreign error has no message a person could act on.
            }
        }
        slot.loaded_ = true;
        return false;
    }
    if (!found.sections.empty()) {
        slot_drop_loading loading(setup, parent,
                                  {layer_edit_view::event_loading_ends, layer_edit_view::event_zones_changed,
                                   layer_edit_view::event_rebuild_slots, layer_edit_view::event_update_controls});
        merge_sections(setup, layer_id, found.sections, parent);
    }
    if (!found.midi.empty()) {
        slot_drop_loading loading(setup, parent, {layer_edit_view::event_loading_ends});
        if (import_midi(setup, layer_id, found.midi, parent)) slot.loaded_ = true;
    }
    if (!found.audio.empty()) {
        if (import_audio(setup, layer_id, found.audio, parent)) slot.loaded_ = true;
    }
    return false;
}

bool layer_edit::onDrop(platform::gui::CDrawContext*, platform::gui::CDragContainer* drag, const platform::gui::CPoint&) {
    try {
        return layer_edit_drop::drop_on_slot(*this, drag);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, getFrame());
    } catch (...) {
        slot_drop_log("the drop ended with an unknown error");
    }
    return false;
}

bool layer_edit::accepts_drag() const {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown) return false;
    dsp::sampler::vst_dsp_fx_module* hosted = shown->get_plugin_slot();
    return !(hosted && hosted->has_plugin());
}

// ---- a drop on the free area ----------------------------------------------------------------------

namespace {

// Whether anything landed in the layer a drop made.
bool slot_drop_holds_anything(dsp::sampler::layer_audio& layer) {
    return layer.get_zone_count() > 0 || layer.get_sections().size() > 1;
}

// The layer a failed drop made goes again; the selection stays as it was before the drop.
void slot_drop_remove_layer(sampler_engine& engine, dsp::sampler::multi& set, int32_t layer_id,
                            const std::vector<int32_t>& selected_before) {
    dsp::sampler::layer_audio* made = set.find_layer(layer_id);
    if (!made) return;
    set.deselect_all_layers();
    made->set_selected(true);
    engine.delete_selected_layers();
    for (int32_t id : selected_before)
        if (dsp::sampler::layer_audio* kept = set.find_layer(id)) kept->set_selected(true);
}

} // namespace

bool layer_edit_drop::drop_on_free_area(layer_edit_view& list, platform::gui::CDragContainer* drag) {
    const layer_strip_setup& setup = list.setup_;
    if (!drag || drag->getCount() == 0) return true;
    if (!setup.engine || !list.set_) return true;
    sampler_engine& engine = *setup.engine;
    dsp::sampler::multi& set = *list.set_;
    platform::gui::CFrame* parent = list.getFrame();
    const sorted found = collect(*drag);
    if (!found.layers.empty()) {
        const files::filepath& file = found.layers.front();
        if (!files::filepath(file.get_path()).is_valid()) return true;
        try {
            if (setup.recent) setup.recent->add_recent_layer(file);
            const std::string bytes = ::quendel::read_whole_layer_file(file);
            slot_drop_loading loading(setup, parent,
                                      {layer_edit_view::event_loading_ends, layer_edit_view::event_rebuild_slots,
                                       layer_edit_view::event_update_controls});
            try {
                const auto context = load_context(setup, parent);
                std::unique_ptr<dsp::sampler::layer_audio> loaded =
                    patch_files::read_layer_file(engine, bytes, context.get());
                if (loaded) {
                    const auto [port, channel] = engine.find_free_midi_channel();
                    loaded->set_midi_input(port, channel);
                    loaded->set_file_url(setup.pools ? setup.pools->get_file_access().get_url_for_file(file)
                                                     : file.get_path());
                    set.deselect_all_layers();
                    loaded->set_selected(true);
                    loaded->set_modified(false);
                    engine.add_layer(std::move(loaded));
                }
            } catch (const err::exception& e) {
                platform::message_box(e.what(), platform::alert_title, parent);
            } catch (...) {
                // A foreign error has no message a person could act on.
            }
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, parent);
        }
        list.scroll_to_end();
        return true;
    }
    if (found.empty()) return true;

    std::vector<int32_t> selected_before;
    set.for_each_layer([&selected_before](dsp::sampler::layer_audio& l) {
        if (l.is_selected()) selected_before.push_back(l.get_id());
    });
    dsp::sampler::layer_audio* made = engine.new_layer();
    if (!made) return true;
    const int32_t layer_id = made->get_id();
    made->set_modified(false);
    const std::vector<int32_t> group_end = {layer_edit_view::event_loading_ends, layer_edit_view::event_zones_changed,
                                            layer_edit_view::event_rebuild_slots,
                                            layer_edit_view::event_update_controls};
    if (!found.sections.empty()) {
        slot_drop_loading loading(setup, parent, group_end);
        merge_sections(setup, layer_id, found.sections, parent);
    }
    if (!found.midi.empty()) {
        slot_drop_loading loading(setup, parent, group_end);
        import_midi(setup, layer_id, found.midi, parent);
    }
    bool importing = false;
    if (!found.audio.empty()) importing = import_audio(setup, layer_id, found.audio, parent);
    dsp::sampler::layer_audio* now = engine.get_layer(layer_id);
    if (now && !importing && !slot_drop_holds_anything(*now)) {
        // Nothing landed in it: no stray "new layer" is left behind.
        slot_drop_remove_layer(engine, set, layer_id, selected_before);
    }
    send(setup, layer_edit_view::event_rebuild_slots);
    send(setup, layer_edit_view::event_update_controls);
    list.scroll_to_end();
    return true;
}

bool layer_edit_view::drop_on_free_area(platform::gui::CDragContainer* drag) {
    return layer_edit_drop::drop_on_free_area(*this, drag);
}

bool layer_edit_view::onDrop(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                             const Controls::CPoint& where) {
    set_auto_scroll(0);
    const Controls::CPoint p = relative(where);
    platform::gui::CView* target = drag_target_at(p);
    if (drag_target_ != target) {
        if (platform::gui::CView* old = std::exchange(drag_target_, nullptr)) {
            platform::gui::reference_hold hold(old);
            old->onDragLeave(context, drag, p);
        }
        drag_target_ = target;
    }
    try {
        if (target == static_cast<platform::gui::CView*>(scroll_bar_)) {
            platform::gui::reference_hold hold(target);
            const bool taken = target->onDrop(context, drag, p);
            target->onDragLeave(context, drag, p);
            drag_target_ = nullptr;
            return taken;
        }
        if (auto* slot = dynamic_cast<layer_edit*>(target)) {
            platform::gui::reference_hold hold(slot);
            const bool taken = slot->onDrop(context, drag, p);
            slot->onDragLeave(context, drag, p);
            drag_target_ = nullptr;
            if (slot->is_loaded()) {
                send(event_update_controls);
                send(event_rebuild_slots);
            }
            return taken;
        }
        drag_target_ = nullptr;
        return drop_on_free_area(drag);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, getFrame());
    } catch (...) {
        slot_drop_log("the drop ended with an unknown error");
    }
    drag_target_ = nullptr;
    return true;
}

} // namespace VST::quendel
