#pragma once
// The layer files that MIDI program changes load: "Bank NNN" folders below "layers/midi
// programs" of the user folder or of the library the project is filtered to; in a bank the
// first layer file whose name begins with the three-digit program number. Runs on the
// engine's job task.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/files/filepath.h"
#include "engine/program_change_queue.h"
#include "engine/project/multi.h"

namespace files {
class library_list;
}
namespace quendel::filez {
class audio_pools;
class audio_load_host;
} // namespace quendel::filez

namespace oberlune {

class program_change_layer_loader : public dsp::sampler::program_change_loader {
public:
    static constexpr const char* user_programs_url = "com.files.home/layers/midi programs";
    static constexpr const char* library_programs_path = "layers/midi programs";
    // Colon-separated, ASCII case ignored.
    static constexpr const char* layer_extensions = "qwil:saro";

    // Every pointer may be null: no libraries (the user folder always), no pools (zones keep
    // no audio), no load host (the platform's dialogs, never shown by these silent loads), no
    // cancel flag (once raised, a load leaves its samples out: see audio_load_context::cancel).
    program_change_layer_loader(const files::library_list* libraries, files::filepath user_programs,
                                const dsp::sampler::multi_host_objects& host, quendel::filez::audio_pools* pools,
                                quendel::filez::audio_load_host* load_host,
                                const std::atomic<bool>* cancel = nullptr);

    // Throws for a bank folder that is missing and for a file that does not read; null when
    // no file of the bank matches or only empty ones do.
    std::unique_ptr<dsp::sampler::layer_audio> load_program(const std::string& library_filter, int32_t bank,
                                                            int32_t program) override;

    // "Bank 007", "Bank 042", "Bank 123", "Bank 1000".
    static std::string bank_folder_name(int32_t bank);
    // The program padded to three digits: "005".
    static std::string program_prefix(int32_t program);
    // A layer file of the program: its extension is one of layer_extensions and its name
    // begins with the prefix.
    static bool matches(const std::string& file_name, const std::string& prefix);

private:
    const files::library_list* libraries_;
    files::filepath user_programs_;
    dsp::sampler::multi_host_objects host_;
    quendel::filez::audio_pools* pools_;
    quendel::filez::audio_load_host* load_host_;
    const std::atomic<bool>* cancel_;
};

} // namespace oberlune
