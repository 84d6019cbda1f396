#pragma once
// A content tree of its own for each audio pools test: a base folder, a home folder with its
// audio files folder, one installed library, packages in their "image files" folders, and
// the two worker tasks. Every question goes to a scripted back-end.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/cache/stream_test_support.h"
#include "audio/packages/qwif_writer.h"
#include "audio/packages/qwsi_test_writer.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/pools/pools_source_provider.h"
#include "base/files/fake_library_list.h"
#include "base/files/file_access.h"
#include "base/sync/async_task.h"
#include "base/test_temp_folder.h"
#include "ui/scripted_back_end.h"

namespace testing_support {

inline constexpr const char* library_guid = "lib-guid";

// A mono 16-bit WAV of `frames` frames of stream_word.
inline std::string stream_wav_bytes(uint64_t frames) {
    std::string data;
    for (uint64_t f = 0; f < frames; ++f)
        data += sample_bytes(uint16_t(stream_word(f)), 2);
    return riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", data));
}

// A scripted back-end that can change the world while a question is on screen, as a person
// moving files before pressing "Retry" would.
class acting_back_end : public platform::ui::scripted_back_end {
public:
    int show_alert(const platform::ui::alert& question) override {
        if (before_alert) {
            auto action = std::move(before_alert);
            before_alert = nullptr;
            action();
        }
        return scripted_back_end::show_alert(question);
    }
    std::function<void()> before_alert;
};

class content_tree {
public:
    content_tree() : ui_(back_end) {
        tmp.folder("base");
        tmp.folder("home");
        tmp.folder("lib");
        libraries.add("Strings", library_guid, tmp / "lib");
        access = std::make_unique<files::file_access>(
            files::filepath(tmp / "base"), files::filepath(tmp / "home"), files::filepath(),
            files::filepath(), files::filepath(), files::filepath(), &libraries);
        audio_task.run();
        convert_task.run();
    }
    ~content_tree() { pools.reset(); }

    quendel::filez::audio_pools& make_pools(const quendel::filez::audio_pools_settings& settings = {}) {
        pools.reset();
        pools = std::make_unique<quendel::filez::audio_pools>(*access, settings, statistics, audio_task,
                                                              convert_task, &libraries);
        return *pools;
    }

    // A file below the temporary folder with these bytes; its path.
    std::string file(const std::string& relative, const std::string& bytes) {
        return tmp.file(relative, bytes);
    }
    std::string audio_file(const std::string& relative, uint64_t frames) {
        return file("home/audio files/" + relative, stream_wav_bytes(frames));
    }
    // A qwsi package of WAVs: (path inside the package, frames).
    void qwsi_package(const std::string& relative,
                      const std::vector<std::pair<std::string, uint64_t>>& items) {
        std::vector<qwsi_entry> entries;
        for (const auto& [path, frames] : items)
            entries.push_back({path, stream_wav_bytes(frames)});
        file(relative, qwsi_file(entries));
    }
    // A qwif image made by the writer from files of a scratch audio folder, read through
    // pools of their own: (path inside the image, frames).
    void qwif_image(const std::string& folder, const std::string& name,
                    const std::vector<std::pair<std::string, uint64_t>>& items) {
        temp_folder scratch;
        scratch.folder("home");
        files::file_access scratch_access(files::filepath(), files::filepath(scratch / "home"),
                                          files::filepath(), files::filepath(), files::filepath(),
                                          files::filepath(), nullptr);
        std::vector<std::string> sources;
        for (const auto& [path, frames] : items) {
            scratch.file("home/audio files/" + path, stream_wav_bytes(frames));
            sources.push_back("com.files.audio/" + path);
        }
        quendel::filez::streaming_statistics scratch_statistics;
        quendel::filez::audio_pools scratch_pools(scratch_access, {}, scratch_statistics, audio_task,
                                                  convert_task, nullptr);
        quendel::filez::audio_load_context context(scratch_pools, false);
        quendel::filez::pools_source_provider provider(context);
        tmp.folder(folder);
        quendel::filez::write_qwif_image({}, files::filepath(tmp / folder), name, sources, nullptr, provider);
    }

    temp_folder tmp;
    fake_library_list libraries;
    std::unique_ptr<files::file_access> access;
    quendel::filez::streaming_statistics statistics;
    synchronization::async_task audio_task{4096};
    synchronization::async_task convert_task{64};
    acting_back_end back_end;
    std::unique_ptr<quendel::filez::audio_pools> pools;

private:
    platform::ui::scoped_back_end ui_;
};

} // namespace testing_support
