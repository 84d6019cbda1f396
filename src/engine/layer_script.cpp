// The layer's side of its scripts: the performance script it holds and the update scripts of
// the library product it came from.
#include <string>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/log/logbook.h"
#include "engine/layer_audio.h"
#include "engine/lua_performance.h"

namespace dsp::sampler {

void layer_audio::set_script(std::unique_ptr<lua_performance> script) { script_ = std::move(script); }

void layer_audio::apply_layer_updates(const std::vector<layer_update_entry>& entries, const files::file_access* files) {
    for (const layer_update_entry& entry : entries) {
        try {
            if (!(parse_version(update_version_).fields < entry.version.fields)) continue;
            // A missing file runs nothing and still counts.
            memory::data_ptr data = files != nullptr && files->url_exists(entry.file_url) ? files->read_url_data(entry.file_url)
                                                                                          : memory::data_ptr();
            if (data && data->get_size() != 0) {
                std::string text(reinterpret_cast<const char*>(data->get_data()), data->get_size());
                data.reset();
                if (entry.encrypted) descramble_script(text.data(), text.size());
                lua_performance_engine* engine = new lua_performance_engine(this, script_folders{});
                engine->add_reference();
                // The chunk name is the file reference, not the script text.
                const bool ran = engine->run_text(text, entry.file_url);
                engine->release();
                // A script that does not compile or fails is not applied; the later ones wait
                // for it, so none of them is skipped for good.
                if (!ran) return;
            }
            update_version_ = format_version(entry.version);
        } catch (const err::exception& e) {
            corvath::logbook::message(std::string("layer update ") + entry.file_url + ": " + e.what(), corvath::log_error,
                                      corvath::log_to_file | corvath::log_to_console);
        } catch (...) {
        }
    }
}

} // namespace dsp::sampler
