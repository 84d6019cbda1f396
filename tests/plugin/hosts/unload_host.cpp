// A host that loads Oberlune.so, sets a state, plays blocks on an audio thread of its own,
// closes the plug-in and unloads the library, and does it again: what the plug-in made for the
// process (its services, their threads, its statics) ends with the unload, or at the exit where
// the library stays loaded, and the host's thread that called into it ends after the unload.
//   unload_host <Oberlune.so> <state file> [loads] [blocks]
// Prints "unloaded" or "still loaded" after each dlclose. Exit status: 0 when main returned; 2
// for a set-up that failed (said on stderr).
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst/vst_interface.h"

namespace {

intptr_t host_callback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "unload_host: %s\n", text.c_str());
    return 2;
}

// The host's audio thread: it runs what it is given and lives on after every unload.
class audio_thread {
public:
    audio_thread() : thread_([this] { run(); }) {}
    ~audio_thread() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void run_here(const std::function<void()>& work) {
        std::unique_lock<std::mutex> hold(lock_);
        work_ = &work;
        changed_.notify_all();
        changed_.wait(hold, [&] { return work_ == nullptr; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [&] { return stopping_ || work_ != nullptr; });
            if (work_ != nullptr) {
                (*work_)();
                work_ = nullptr;
                changed_.notify_all();
            }
            if (stopping_) return;
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    const std::function<void()>* work_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: unload_host <plug-in> <state file> [loads] [blocks]");
    std::ifstream in(argv[2], std::ios::binary);
    std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (state.empty()) return fail(std::string("no state in ") + argv[2]);
    const int loads = argc > 3 ? std::atoi(argv[3]) : 2;
    const int blocks = argc > 4 ? std::atoi(argv[4]) : 16;
    audio_thread audio;
    for (int load = 0; load < loads; ++load) {
        void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (!library) return fail(dlerror());
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        if (!entry) return fail("no VSTPluginMain");
        AEffect* effect = entry(&host_callback);
        if (!effect) return fail("the plug-in made no effect");
        auto dispatch = [effect](int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                                 float opt = 0.0f) { return effect->dispatcher(effect, opcode, index, value, ptr, opt); };
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 256);
        std::string copy = state;
        if (dispatch(effSetChunk, 0, intptr_t(copy.size()), copy.data()) != 1) return fail("the state was refused");
        dispatch(effMainsChanged, 0, 1);
        // A chord, then blocks: every effect of the state processes on the host's audio thread.
        std::vector<VstMidiEvent> notes;
        for (int key = 36; key < 96; key += 7) {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = int32_t(sizeof e);
            e.midiData[0] = char(0x90);
            e.midiData[1] = char(key);
            e.midiData[2] = 100;
            notes.push_back(e);
        }
        std::vector<char> list(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        events->numEvents = int32_t(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) VstEventSlots(events)[i] = reinterpret_cast<VstEvent*>(&notes[i]);
        std::vector<std::vector<float>> buffers(std::size_t(effect->numOutputs), std::vector<float>(256));
        std::vector<float*> outputs;
        for (auto& b : buffers) outputs.push_back(b.data());
        const std::function<void()> play = [&] {
            dispatch(effProcessEvents, 0, 0, events);
            for (int i = 0; i < blocks; ++i) effect->processReplacing(effect, nullptr, outputs.data(), 256);
        };
        audio.run_here(play);
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        if (dlclose(library) != 0) return fail(dlerror());
        void* left = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        std::printf("%s\n", left ? "still loaded" : "unloaded");
        if (left) dlclose(left);
    }
    return 0;
}
