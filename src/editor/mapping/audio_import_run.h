#pragma once
// The editor's audio-file import: every way of bringing audio files into a layer from the
// editor (the browser's import, drops on the zone map and the layer slots, the layer menu)
// starts it with its layer, URLs, mode word and key. On the GUI thread it chooses the layout
// (the mode word, or the audio import dialog for word 0); a worker of its own loads the audio
// through the pools, waits for their pending jobs and tops them up, while the host keeps
// playing; the progress view on the busy cover polls it in every idle pass and shows
// "importing 37 of 500 audio files" once the load has run 250 ms. When the load is done the
// GUI thread finds the layer again by its id, lays the files out and names every file not
// imported in one alert.
//
// The worker touches no view, layer or project: only the pools and its load. Cancel is looked
// at before every file and leaves the layer as it was. Every 0x10023 the run sends is followed
// by its 0x10024. GUI thread, but for the worker.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/url/sample_url.h"
#include "base/sync/async_task.h"
#include "engine/import/import_audio_files.h"
#include "engine/import/import_info.h"
#include "engine/import/import_mode.h"

class audio_import_load;
class sampler_engine;

namespace quendel::filez {
class audio_pools;
}

namespace quendel::settings {
class global_settings;
}

namespace VST::Controls {
class CVSTControlListener;
}

namespace VST::quendel {

class editor_alerts;

class audio_import_run {
public:
    static constexpr int32_t cover_delay_ms = 250;
    // The editor's loading cover, and the zones that changed.
    static constexpr int32_t event_loading_begins = 0x10023;
    static constexpr int32_t event_loading_ends = 0x10024;
    static constexpr int32_t event_zones_changed = 0x10000;
    static constexpr const char* layer_gone_text =
        "The layer was removed while its audio files were loading! No file has been imported.";

    // The listener receives the run's events (the editor); alerts shows the summary after the
    // pass. chooser asks for the layout of word 0 (null: the audio import dialog).
    audio_import_run(sampler_engine& engine, ::quendel::filez::audio_pools& pools,
                     const ::quendel::settings::global_settings& settings, VST::Controls::CVSTControlListener& listener,
                     editor_alerts& alerts,
                     dsp::sampler::import_layout_chooser* chooser = nullptr);
    // Stops as stop() does.
    ~audio_import_run();
    audio_import_run(const audio_import_run&) = delete;
    audio_import_run& operator=(const audio_import_run&) = delete;

    // Imports the files into the layer of that id (0: the selected layer), keys read from names
    // shifted by 60 minus the "default root key" setting. False, with nothing
    // loaded, when the layout is cancelled or the word names none, when no such layer exists,
    // and while another import runs. Files refused before the import (a drop's files of no
    // kind it takes) are named in the import's summary with the others.
    bool start(int32_t layer_id, std::vector<::quendel::filez::sample_url> urls, int32_t mode_word, int32_t key,
               const void* parent_frame = nullptr, std::vector<import_refusal> refused_before = {});
    // Every idle pass: the cover once the load has run 250 ms; the layout step once it is done.
    void poll();
    // The progress view's Cancel: the load stops before its next file.
    void cancel();
    // The editor closes or goes: cancels, waits for the worker to finish the file it is on, and
    // lets go of what the load took; 0x10024 when the cover was up.
    void stop();

    bool is_running() const noexcept { return load_ != nullptr; }
    // The load has run long enough for its cover.
    bool is_cover_shown() const noexcept { return load_ != nullptr && cover_sent_; }
    std::size_t get_handled() const noexcept;
    std::size_t get_total() const noexcept;
    std::string get_current_name() const;
    // "importing 37 of 500 audio files": the file being loaded, counted from 1.
    std::string get_progress_text() const;

    // Tests: called on the worker before each file is loaded.
    std::function<void(std::size_t)> before_file;

private:
    class load_job;
    void send(int32_t event);
    void finish();
    // Back to idle; the load's counts go.
    void end_run();

    sampler_engine& engine_;
    ::quendel::filez::audio_pools& pools_;
    const ::quendel::settings::global_settings& settings_;
    int32_t key_offset_ = 0;
    VST::Controls::CVSTControlListener& listener_;
    editor_alerts& alerts_;
    std::unique_ptr<dsp::sampler::import_layout_chooser> dialog_chooser_;
    dsp::sampler::import_layout_chooser* chooser_;
    // One import at a time: the load, its layer, its layout and when it began.
    std::unique_ptr<audio_import_load> load_;
    int32_t layer_id_ = 0;
    import_mode mode_;
    int32_t started_ms_ = 0;
    std::vector<import_refusal> refused_before_;
    bool cover_sent_ = false;
    // Set by the worker as its last act; the load is the GUI thread's again after it.
    std::atomic<bool> worker_done_{false};
    std::unique_ptr<synchronization::async_task> worker_;
};

} // namespace VST::quendel
