#include "engine/import/audio_import_load.h"

#include <exception>
#include <mutex>
#include <utility>

#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"

audio_import_load::audio_import_load(quendel::filez::audio_pools& pools, std::vector<quendel::filez::sample_url> urls,
                                     bool whole_sample)
    : pools_(pools), urls_(std::move(urls)), whole_sample_(whole_sample) {
    loaded_.reserve(urls_.size());
}

void audio_import_load::run() {
    for (std::size_t i = handled_.load(std::memory_order_relaxed); i < urls_.size(); ++i) {
        if (is_cancelled()) break;
        const quendel::filez::sample_url& url = urls_[i];
        set_current_name(url.get_file_name());
        if (before_file) before_file(i);
        if (is_cancelled()) break;
        std::string reason;
        try {
            quendel::filez::counted_source audio = pools_.get_audio(url, whole_sample_, reason);
            if (audio)
                loaded_.push_back({url, std::move(audio)});
            else
                refusals_.push_back({url.get_file_name(), reason.empty() ? "the file cannot be loaded" : reason, true});
        } catch (const err::exception& e) {
            refusals_.push_back({url.get_file_name(), e.what(), true});
        } catch (const std::exception& e) {
            refusals_.push_back({url.get_file_name(), e.what(), true});
        }
        handled_.store(i + 1, std::memory_order_release);
    }
    set_current_name(std::string());
    done_.store(true, std::memory_order_release);
}

std::string audio_import_load::get_current_name() const {
    std::lock_guard<platform::sys::spin_lock> hold(name_lock_);
    return current_name_;
}

void audio_import_load::set_current_name(const std::string& name) {
    std::string copy = name; // allocated outside the lock
    std::lock_guard<platform::sys::spin_lock> hold(name_lock_);
    current_name_.swap(copy);
}
