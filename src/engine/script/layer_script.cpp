// The layer's side of its scripts: the performance script it holds and the update scripts of
// the library product it came from.
#include <cstring>
#include <string>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/log/logbook.h"
#include "base/memory/data.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance.h"

namespace dsp::sampler {

namespace {

void log_script_failure(const std::string& layer, const char* what) {
    corvath::logbook::message("layer " + layer + ": the performance script cannot be loaded again: " + what,
                              corvath::log_error, corvath::log_to_file | corvath::log_to_console);
}

} // namespace

void layer_audio::set_script(lua_performance_ptr script) { script_ = std::move(script); }

// A new engine from the script as it stands: its text, identity and dsp_state as a save would
// write them, so the script runs again for the layer in its set, and a newer version in the
// script folders takes its place. The old engine goes once the new one is whole; a failure
// keeps it. The layer does not render yet.
void layer_audio::load_performance_script() {
    if (!script_) return;
    try {
        std::string saved;
        script_->save_chunk(saved);
        const uint64_t n = saved.size() - chunks::raw_chunk_header::header_size;
        auto* payload = new memory::heap_data(n, n);
        const memory::data_ptr held(payload);
        std::memcpy(payload->get_mutable_data(), saved.data() + chunks::raw_chunk_header::header_size, n);
        auto fresh = std::make_unique<lua_performance>(chunks::chunk(lua_performance::chunk_tag, held), this,
                                                       script_->get_engine().get_folders());
        script_ = std::move(fresh);
    } catch (const err::exception& e) {
        log_script_failure(name_, e.what());
    } catch (const std::exception& e) {
        log_script_failure(name_, e.what());
    }
}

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
