#pragma once
// The patch targets feed their bytes through the plug-in's own entries, as a host and a user
// do: a state chunk through effSetChunk with the input's length as the host's count, a file
// through the load request, so that every size the readers check is the size the plug-in is
// given. One plug-in per process, opened once; each input starts from its empty project.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/vst_effect.h"
#include "vsthost/oberlune_requests.h"

namespace fuzz_plugin {

// The bytes as a file of exactly that length, one per process, rewritten for each input.
inline std::string input_file(const uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        const char* folder = std::getenv("OBERLUNE_LOG_DIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/fuzz-input-" + std::to_string(getpid());
    }();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

class plugin {
public:
    static plugin& get() {
        // Left open at exit, as a host may leave it: the plug-in copes with that.
        static plugin* one = new plugin();
        return *one;
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }

    // The bytes as a host hands its chunk over: exactly these, counted by their length.
    bool set_chunk(const uint8_t* data, std::size_t size) {
        std::vector<uint8_t> exact(data, data + size);
        return dispatch(effSetChunk, 0, intptr_t(size), exact.empty() ? nullptr : exact.data()) != 0;
    }
    // What the plug-in saves now.
    std::string get_chunk() {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        return size > 0 && data ? std::string(static_cast<const char*>(data), std::size_t(size))
                                : std::string();
    }
    // The bytes as a file the user opens: its length is theirs.
    bool load_file(const uint8_t* data, std::size_t size) {
        std::string path = input_file(data, size);
        return dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file,
                        path.data()) != 0;
    }
    // Back to the project it started with, and whatever the last input let go of freed.
    void reset() {
        set_chunk(reinterpret_cast<const uint8_t*>(empty_.data()), empty_.size());
        dispatch(effIdle);
    }

    sampler_engine& engine() { return effect_object_->get_engine(); }

private:
    plugin() {
        effect_object_ = new App::CVSTEffect(&host_callback);
        effect_ = effect_object_->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 256);
        empty_ = get_chunk();
    }
    static intptr_t host_callback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    App::CVSTEffect* effect_object_ = nullptr;
    AEffect* effect_ = nullptr;
    std::string empty_;
};

} // namespace fuzz_plugin
