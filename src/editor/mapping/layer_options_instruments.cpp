// The layer menu's hosted instruments, "refresh", the audio and MIDI imports and the three
// layer options. An instrument is a new layer in the old one's place, made aside and put in
// between 0x10025 and 0x10026; a plug-in that does not load leaves the old layer where it is.
// The imports change the layer in place; every 0x10025 they send is followed by its 0x10026.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/platform/dialogs.h"
#include "base/platform/folders.h"
#include "editor/mapping/audio_import_run.h"
#include "editor/mapping/layer_options.h"
#include "editor/mapping/layer_options_reports.h"
#include "editor/midi/midi_import_menus.h"
#include "engine/import/dropped_files.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "modulation/midi_region.h"
#include "plugin/global_data.h"
#include "plugin/hd_access.h"
#include "plugin/modal_dialogs.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"

namespace VST::quendel {

namespace {

constexpr const char* layer_instruments_module_name = "vst fx";
// The slot's flags while it only carries the plug-in over to the new layer.
constexpr uint32_t layer_instruments_module_flags = 2;
constexpr int32_t layer_instruments_highest_key = 127;
constexpr int32_t layer_instruments_midi_resolution = 960;

} // namespace

void layer_options_ex::load_instrument(platform::option_menu::native_view* view, int32_t layer, int32_t unique_id,
                                       const std::string& listed_name) {
    dsp::sampler::layer_audio* old = engine.get_layer(layer);
    if (!old) return;
    try {
        if (!layer_menu_reports::modified_allowed(*old, instrument_modified_question, view)) return;
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    layer_menu_reports::replace_scope replacing(*this);
    try {
        std::unique_ptr<::quendel::filez::audio_load_context> context;
        if (sources.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*sources.pools, true, view);
        const dsp::sampler::multi_host_objects& host = engine.get_project().get_host_objects();
        // Loads the plug-in, or throws: then the old layer stays.
        dsp::sampler::vst_dsp_fx_module carrier(layer_instruments_module_name, 0, layer_instruments_module_flags,
                                                host.plugin_host, host.plugin_libraries, host.effect_windows, unique_id,
                                                0, std::string(), std::string());
        const std::string& named = carrier.get_display_name();
        auto fresh = fresh_layer(named.empty() ? listed_name : named, context.get());
        fresh->set_vst_fx(carrier);
        // The plug-in's own dialogs may have run: the layer is looked up again.
        if (!carry_into(layer, *fresh)) return;
        fresh->set_modified(false);
        engine.insert_layer(layer, std::move(fresh));
    } catch (...) {
        replacing.end();
        layer_menu_reports::report_load(view);
    }
}

void layer_options_ex::refresh_plugins(platform::option_menu::native_view* view) {
    if (!sources.plugins || !sources.files) return;
    try {
        // The list as last saved, so that known plug-ins are not asked again.
        std::string cache;
        if (sources.global) {
            try {
                cache = vst::vst_library_pool::read_cache_file(platform::get_preferences_path());
            } catch (const err::exception&) {
                // No preferences folder: every plug-in is asked anew.
            }
        }
        sources.plugins->refresh(*sources.files, cache);
        if (sources.global) sources.global->save_vst_settings();
    } catch (...) {
        layer_menu_reports::report_load(view);
    }
    // The tree follows at the next pop-up, which sees the list's new size.
}

void layer_options_ex::import_audio(platform::option_menu::native_view* view, int32_t layer) {
    if (!sources.hd) return;
    std::vector<files::filepath> chosen;
    try {
        sources.hd->choose_audio_files(chosen, view);
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    if (chosen.empty()) return;
    layer_menu_reports::replace_scope replacing(*this);
    try {
        std::vector<::quendel::filez::sample_url> urls;
        bool told = false;
        for (const files::filepath& file : chosen) {
            ::quendel::filez::sample_url url;
            try {
                // A file gone since the dialog is refused as one that no root holds.
                if (sources.files) url = ::quendel::filez::sample_url(files::filepath(file.get_path()), *sources.files);
            } catch (const err::exception&) {
            }
            if (url.empty()) {
                if (!told) layer_menu_reports::alert(audio_refused_text, view);
                told = true;
                continue;
            }
            urls.push_back(std::move(url));
        }
        // The run asks for the layout, loads on its worker and sends its own loading events.
        if (!urls.empty() && audio_import && engine.get_layer(layer))
            audio_import->start(layer, std::move(urls), 0, -1, view);
    } catch (...) {
        replacing.end();
        layer_menu_reports::report_load(view);
    }
}

void layer_options_ex::import_midi(platform::option_menu::native_view* view, int32_t layer) {
    if (!sources.hd) return;
    std::vector<files::filepath> chosen;
    try {
        sources.hd->choose_midi_files(chosen, view);
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    if (chosen.empty()) return;
    // Nothing is replaced: the end alone is told, on every path.
    layer_menu_reports::replace_scope ending(*this, false);
    int32_t key = -1;
    try {
        key = platform::run_midi_import_dialog(view);
    } catch (...) {
        ending.end();
        layer_menu_reports::report_load(view);
        return;
    }
    if (key < 0 || key > layer_instruments_highest_key) return;
    dsp::sampler::layer_audio* target = engine.get_layer(layer);
    if (!target) return;
    target->deselect_all_zones();
    target->clear_undo();
    for (const files::filepath& file : chosen) {
        try {
            if (key > layer_instruments_highest_key) {
                std::string line("layer_options_ex: no key is left for ");
                line += file.get_path();
                err::log(line, err::log_level_warning, err::log_file_and_console);
                continue;
            }
            const std::string bytes = read_bounded_file(file, midi_import_file_limit);
            // An empty file makes no zone and takes no key.
            if (bytes.empty()) continue;
            midi::midi_region region(layer_instruments_midi_resolution);
            import_midi_bytes(bytes, region);
            target = engine.get_layer(layer);
            if (!target) return;
            dsp::sampler::add_midi_file_zone(*target, region, layer_menu_reports::base_name(file), key);
            ++key;
        } catch (const err::exception& e) {
            layer_menu_reports::alert(e.what(), view);
        } catch (...) {
            // A foreign error has no text a person could act on; the next file follows.
        }
    }
}

void layer_options_ex::switch_option(int32_t layer, int32_t command) {
    dsp::sampler::layer_audio* target = engine.get_layer(layer);
    if (!target) return;
    uint32_t flags = target->get_second_flags();
    switch (command) {
    case cmd_keep_layer_settings:
        // The two kinds of keeping exclude each other.
        flags ^= option_keep_layer_settings;
        if ((flags & option_keep_layer_settings) != 0) flags &= ~option_keep_custom_settings;
        break;
    case cmd_keep_custom_settings:
        flags ^= option_keep_custom_settings;
        if ((flags & option_keep_custom_settings) != 0) flags &= ~option_keep_layer_settings;
        break;
    case cmd_show_custom_edit: {
        // What the check mark showed is switched; the stored bit and the editor's flag agree after.
        const bool shown = !target->shows_custom_panel();
        flags = shown ? flags & ~option_hide_custom_edit : flags | option_hide_custom_edit;
        target->set_custom_panel_shown(shown);
        break;
    }
    default:
        return;
    }
    target->set_second_flags(flags);
}

} // namespace VST::quendel
