#include "editor/mapping/audio_import_run.h"

#include <chrono>
#include <thread>
#include <utility>

#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "controls/vst_control.h"
#include "editor/core/editor_alerts.h"
#include "engine/import/audio_import_load.h"
#include "engine/import/import_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/ticks.h"
#include "plugin/audio_import_chooser.h"
#include "plugin/global_settings.h"

namespace VST::quendel {

namespace {

constexpr std::size_t import_worker_queue = 4;

void log_import_line(const std::string& text) { err::log("audio import: " + text, err::log_level_debug, err::log_file_and_console); }

} // namespace

// The worker's part: the load, then the pools' own jobs and their top-up, or after a cancel the
// purge of what nobody holds. Its last act tells the GUI thread that the load is its own again.
class audio_import_run::load_job : public synchronization::async_job {
public:
    load_job(audio_import_load& load, ::quendel::filez::audio_pools& pools, std::atomic<bool>& done)
        : load_(load), pools_(pools), done_(done) {}
    void execute() override {
        try {
            load_.run();
            if (load_.is_cancelled()) {
                load_.release();
                pools_.purge_unused();
            } else {
                pools_.wait_for_pending_jobs();
                pools_.prefill();
            }
        } catch (const err::exception& e) {
            log_import_line(std::string("the load ended with an error: ") + e.what());
        } catch (...) {
            log_import_line("the load ended with an unknown error");
        }
        done_.store(true, std::memory_order_release);
    }

private:
    audio_import_load& load_;
    ::quendel::filez::audio_pools& pools_;
    std::atomic<bool>& done_;
};

audio_import_run::audio_import_run(sampler_engine& engine, ::quendel::filez::audio_pools& pools,
                                   const ::quendel::settings::global_settings& settings,
                                   VST::Controls::CVSTControlListener& listener, editor_alerts& alerts,
                                   dsp::sampler::import_layout_chooser* chooser)
    : engine_(engine), pools_(pools), settings_(settings), listener_(listener), alerts_(alerts),
      dialog_chooser_(chooser ? nullptr : std::make_unique<oberlune::audio_import_dialog_chooser>()),
      chooser_(chooser ? chooser : dialog_chooser_.get()) {}

audio_import_run::~audio_import_run() { stop(); }

bool audio_import_run::start(int32_t layer_id, std::vector<::quendel::filez::sample_url> urls, int32_t mode_word,
                             int32_t key, const void* parent_frame, std::vector<import_refusal> refused_before) {
    if (load_) {
        log_import_line("an import is still running; the new one is not started");
        return false;
    }
    dsp::sampler::layer_audio* layer = engine_.get_layer(layer_id);
    if (!layer) return false;
    // What the load needs of the layer is read now: the worker never touches it.
    const int32_t id = layer->get_id();
    const bool whole_sample = layer->reads_whole_samples();
    import_mode mode;
    if (!dsp::sampler::choose_import_layout(mode, urls.size(), mode_word, key, chooser_, parent_frame)) return false;
    // A running audition stops before the files load.
    in_engine_section(engine_, [&] { engine_.get_project().stop_preview(); });
    if (!worker_) {
        worker_ = std::make_unique<synchronization::async_task>(import_worker_queue);
        worker_->run();
    }
    mode_ = mode;
    layer_id_ = id;
    refused_before_ = std::move(refused_before);
    key_offset_ = 60 - settings_.default_root_key;
    load_ = std::make_unique<audio_import_load>(pools_, std::move(urls), whole_sample);
    load_->before_file = before_file;
    cover_sent_ = false;
    started_ms_ = platform::gui::current_ticks();
    worker_done_.store(false, std::memory_order_release);
    try {
        worker_->add_job(memory::intrusive_ptr<synchronization::async_job>(new load_job(*load_, pools_, worker_done_)));
    } catch (...) {
        load_.reset();
        throw;
    }
    return true;
}

void audio_import_run::poll() {
    if (!load_) return;
    if (worker_done_.load(std::memory_order_acquire)) {
        finish();
        return;
    }
    if (!cover_sent_ && platform::gui::ticks_between(started_ms_, platform::gui::current_ticks()) >= cover_delay_ms) {
        cover_sent_ = true;
        send(event_loading_begins);
    }
}

void audio_import_run::cancel() {
    if (load_) load_->cancel();
}

void audio_import_run::stop() {
    if (!load_) return;
    load_->cancel();
    // The worker ends the file it is on; its purge follows at once.
    while (!worker_done_.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (cover_sent_) send(event_loading_ends);
    end_run();
}

std::size_t audio_import_run::get_handled() const noexcept { return load_ ? load_->get_handled() : 0; }

std::size_t audio_import_run::get_total() const noexcept { return load_ ? load_->get_total() : 0; }

std::string audio_import_run::get_current_name() const { return load_ ? load_->get_current_name() : std::string(); }

std::string audio_import_run::get_progress_text() const {
    const std::size_t total = get_total();
    const std::size_t current = std::min(get_handled() + 1, total);
    return "importing " + std::to_string(current) + " of " + std::to_string(total) + " audio files";
}

void audio_import_run::send(int32_t event) { listener_.message(event, nullptr); }

void audio_import_run::finish() {
    if (load_->is_cancelled()) {
        log_import_line("cancelled after " + std::to_string(load_->get_handled()) + " of " +
                 std::to_string(load_->get_total()) + " files");
        if (cover_sent_) send(event_loading_ends);
        end_run();
        return;
    }
    dsp::sampler::layer_audio* layer = layer_id_ != 0 ? engine_.get_layer(layer_id_) : nullptr;
    if (!layer) {
        load_->release();
        pools_.purge_unused();
        if (cover_sent_) send(event_loading_ends);
        end_run();
        alerts_.show_later(layer_gone_text);
        return;
    }
    // The views let go of the layer while it changes, as for every load.
    if (!cover_sent_) send(event_loading_begins);
    cover_sent_ = true;
    std::string summary;
    try {
        import_info context(layer, &engine_, key_offset_);
        context.mode = mode_;
        context.refusals = std::move(refused_before_);
        dsp::sampler::add_loaded_files(context, *load_);
        context.place_files(pools_);
        context.release_files();
        summary = context.get_summary();
    } catch (const err::exception& e) {
        summary = e.what();
    } catch (...) {
        summary = "Unknown error while importing the audio files!";
    }
    send(event_loading_ends);
    send(event_zones_changed);
    end_run();
    if (!summary.empty()) alerts_.show_later(summary);
}

void audio_import_run::end_run() {
    load_.reset();
    refused_before_.clear();
    cover_sent_ = false;
}

} // namespace VST::quendel
