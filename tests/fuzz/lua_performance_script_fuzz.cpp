// A performance script's text, whatever it holds, loaded and run under the sandbox with every
// callback a layer and its editor use: prepare_voice, note_on, an editor statement (the same
// text again, on the editor's thread), path queries, a save and a housekeeping pass. It works
// or fails cleanly within its budget: no crash, no hang, no leak, no sanitizer report. The
// text is also found as a newer script in a scripts folder whose configuration names it and
// the pipe, socket and device that lie beside it: none may make the engine wait.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/files/file_access.h"

#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance_engine.h"
#include "fuzz_input.h"
#include "non_regular_files_beside.h"
#include "voice/voice_preparation.h"

namespace {

namespace fs = std::filesystem;

struct script_folder {
    script_folder() {
        root = fs::temp_directory_path() / ("oberlune-script-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "home");
        fuzz_input::make_special_files_beside(root / "base/scripts", "lua");
        std::ofstream(root / "base/scripts/config.xml")
            << "<scripts><script guid=\"fuzz.guid\" version=\"2.0\" file_ref=\"input.lua\" name=\"input\"/>"
               "<script guid=\"fuzz.guid\" version=\"2.1\" file_ref=\"fifo.lua\" name=\"fifo\"/>"
               "<script guid=\"fuzz.guid\" version=\"2.2\" file_ref=\"socket.lua\" name=\"socket\"/>"
               "<script guid=\"fuzz.guid\" version=\"2.3\" file_ref=\"device.lua\" name=\"device\"/></scripts>";
        files = std::make_unique<files::file_access>(files::filepath((root / "base").string()),
                                                     files::filepath((root / "home").string()), files::filepath(),
                                                     files::filepath(), files::filepath(), files::filepath(), nullptr);
    }
    ~script_folder() {
        files.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    std::unique_ptr<files::file_access> files;
};

script_folder& folder() {
    static script_folder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Budgets a few times shorter than the program's, so that an input runs in milliseconds.
    corvath::lua::set_limits({50000, 0.005}, {500000, 0.05});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dsp::sampler::layer_audio layer("fuzz", 0);
    const std::string text = fuzz_input::as_text(data, size);
    auto* engine = new dsp::sampler::lua_performance_engine(&layer, {}, text, {"fuzz", "fuzz.guid", "1.0"});
    engine->add_reference();
    for (int note = 0; note < 2; ++note) {
        dsp::sampler::voice_preparation_ptr prep(
            new dsp::sampler::voice_preparation(nullptr, 0, false, 0, 0, 1.0f, 0.0f, 1.0f, 60 + note));
        engine->note_on(int8_t(60 + note), 100);
        engine->prepare_voice(*prep);
    }
    engine->do_string(text);
    engine->get_text("dsp_state/1");
    engine->get_flag("dsp_state/a/b");
    std::string out;
    engine->save_chunk(out);
    dsp::sampler::lua_performance_engine::housekeeping();
    engine->release();
    // The same text found in the scripts folder, beside the files that are no files.
    script_folder& scripts = folder();
    std::ofstream(scripts.root / "base/scripts/input.lua", std::ios::binary | std::ios::trunc) << text;
    auto* found = new dsp::sampler::lua_performance_engine(&layer, {scripts.files.get(), nullptr}, "",
                                                           {"fuzz", "fuzz.guid", "1.0"});
    found->add_reference();
    found->note_on(60, 100);
    found->release();
    return 0;
}
