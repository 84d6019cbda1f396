#pragma once
// Loading the audio of the files of an import, as its own step that any thread may run but
// the audio thread: for each URL in order, the shared audio through the audio pools, looked
// up at the URL itself (files just chosen or dropped exist: no search, no dialog). Another
// thread reads the progress and the current file's name, and may cancel; cancel is looked at
// before every file. Every file left out is kept with the pools' own reason.
//
// The load touches nothing but the pools and itself: no layer, no project, no view.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/pools/audio_pool.h"
#include "audio/url/sample_url.h"
#include "engine/import/import_info.h"
#include "sys/spin_lock.h"

namespace quendel::filez {
class audio_pools;
}

class audio_import_load {
public:
    struct loaded_file {
        quendel::filez::sample_url url;
        quendel::filez::counted_source audio;
    };

    // whole_sample: the layer's loading option (its pitch-and-time mode wants samples whole).
    audio_import_load(quendel::filez::audio_pools& pools, std::vector<quendel::filez::sample_url> urls,
                      bool whole_sample);
    audio_import_load(const audio_import_load&) = delete;
    audio_import_load& operator=(const audio_import_load&) = delete;

    // Loads every URL not yet loaded, in order, until the end or a cancel. Once.
    void run();
    // From any thread; the load stops before its next file.
    void cancel() noexcept { cancelled_.store(true, std::memory_order_release); }
    bool is_cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
    bool is_done() const noexcept { return done_.load(std::memory_order_acquire); }

    // Files handled so far (loaded or left out), and of how many. Any thread.
    std::size_t get_handled() const noexcept { return handled_.load(std::memory_order_acquire); }
    std::size_t get_total() const noexcept { return urls_.size(); }
    // The name of the file being loaded; empty before the first and after the last. Any thread.
    std::string get_current_name() const;

    // After run returned, on the thread that reads the result: the audio of the loaded files in
    // URL order, each with one count, and the files left out.
    std::vector<loaded_file>& get_loaded() noexcept { return loaded_; }
    const std::vector<import_refusal>& get_refusals() const noexcept { return refusals_; }
    // Drops every count the load took.
    void release() noexcept { loaded_.clear(); }

    // Tests: called on the loading thread before each file is loaded (its name is current), with
    // its index.
    std::function<void(std::size_t)> before_file;

private:
    void set_current_name(const std::string& name);

    quendel::filez::audio_pools& pools_;
    const std::vector<quendel::filez::sample_url> urls_;
    const bool whole_sample_;
    std::vector<loaded_file> loaded_;
    std::vector<import_refusal> refusals_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    std::atomic<std::size_t> handled_{0};
    mutable platform::sys::spin_lock name_lock_;
    std::string current_name_;
};
