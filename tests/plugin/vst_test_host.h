#pragma once
// The test host of the plug-in tests: it opens App::CVSTEffect through its AEffect and drives
// it through the dispatcher and the process and parameter entries, as a host does, and it
// records what the plug-in tells it. Its callback may be called from any thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/files/wave_file_writer.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "modulation/midi_message.h"
#include "plugin/host_events.h"
#include "plugin/vst_effect.h"
#include "vsthost/oberlune_requests.h"

namespace test_support {

// What the plug-in told its host.
struct host_record {
    std::mutex lock; // the plug-in may call from several threads at once
    std::vector<VstMidiEvent> midi_out;
    std::vector<int> midi_out_blocks; // the block each event came in
    std::vector<std::pair<int32_t, float>> automated;
    std::atomic<int> block{0};
    std::atomic<int> need_idle{0};
    std::atomic<int> io_changed{0};
    VstTimeInfo time{};
    bool give_time = false;
    // What audioMasterGetCurrentProcessLevel answers (0: the host does not say).
    int32_t process_level = 0;
    // Called inside audioMasterAutomate, as hosts that set the parameter at once do.
    std::function<void(AEffect*, int32_t, float)> on_automate;

    std::vector<std::pair<int32_t, float>> automated_copy() {
        std::lock_guard<std::mutex> hold(lock);
        return automated;
    }
};

inline host_record*& current_host() {
    static host_record* host = nullptr;
    return host;
}

inline intptr_t host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void* ptr, float opt) {
    host_record* host = current_host();
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        if (!host) return 1;
        {
            std::lock_guard<std::mutex> hold(host->lock);
            host->automated.push_back({index, opt});
        }
        if (host->on_automate) host->on_automate(effect, index, opt);
        return 1;
    case audioMasterGetTime:
        return host && host->give_time ? reinterpret_cast<intptr_t>(&host->time) : 0;
    case audioMasterGetCurrentProcessLevel:
        return host ? host->process_level : 0;
    case audioMasterNeedIdle:
        if (host) host->need_idle.fetch_add(1);
        return 1;
    case audioMasterIOChanged:
        if (host) host->io_changed.fetch_add(1);
        return 1;
    case audioMasterProcessEvents: {
        if (!host) return 1;
        std::lock_guard<std::mutex> hold(host->lock);
        auto* events = static_cast<VstEvents*>(ptr);
        for (int32_t i = 0; i < events->numEvents; ++i) {
            host->midi_out.push_back(*reinterpret_cast<VstMidiEvent*>(VstEventSlots(events)[i]));
            host->midi_out_blocks.push_back(host->block.load());
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Its members are public: the tables of the tests drive it from lambdas.
class VstTestHost : public ::testing::Test {
public:
    VstTestHost() {
        env.set_program_folders(tmp);
        current_host() = &record;
    }
    ~VstTestHost() override {
        if (effect) close();
        current_host() = nullptr;
    }

    void settings(const std::string& lines) { tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\n" + lines); }
    // Blocks of up to block_size frames.
    AEffect* open(int32_t block_size = 256) {
        plugin = new App::CVSTEffect(&host_callback);
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, block_size);
        dispatch(effMainsChanged, 0, 1);
        return effect;
    }
    void close() {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        effect = nullptr;
        plugin = nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // One block into as many buffers as the plug-in has outputs, each filled with 7 first.
    std::vector<std::vector<float>> block(int32_t frames = 256) {
        std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(std::size_t(frames), 7.0f));
        std::vector<float*> pointers;
        for (auto& c : out) pointers.push_back(c.data());
        effect->processReplacing(effect, nullptr, pointers.data(), frames);
        ++record.block;
        return out;
    }
    // The loudest sample of that many blocks.
    float peak_of_blocks(int count, int32_t frames = 256) {
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
            for (const auto& channel : block(frames))
                for (float v : channel) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    intptr_t send(host_events& events) { return dispatch(effProcessEvents, 0, 0, events.list()); }
    // Two WAV files on C2 and C4 in the folder "kit", each that many frames of a constant.
    std::string make_kit(std::size_t frames = 441) {
        const std::vector<float> samples(frames, 0.5f);
        tmp.folder("kit");
        for (const char* name : {"low_C2.wav", "high_C4.wav"}) {
            audiofiles::wave_file_writer writer(tmp / ("kit/" + std::string(name)), 1, 44100);
            const float* channels[] = {samples.data()};
            writer.write(channels, samples.size());
            writer.finish();
        }
        return tmp / "kit";
    }
    intptr_t load(std::string path) {
        return dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, path.data());
    }
    std::string chunk() {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        return size > 0 && data ? std::string(static_cast<const char*>(data), std::size_t(size)) : std::string();
    }
    intptr_t set_chunk(std::string bytes) { return dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()); }
    std::string request_error() {
        char text[vst::oberlune_request::error_text_size] = {};
        dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::get_error_text, text);
        return text;
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    host_record record;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
};

} // namespace test_support
