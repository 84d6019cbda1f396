// A host that leaves the way hosts do after a crash elsewhere or a quick quit: it loads
// Oberlune.so, loads a folder of long WAV files (streamed from disk), starts a chord and plays a
// few blocks, then returns from main while the plug-in is open and its disk reads are queued.
//   exit_without_close_host <Oberlune.so> <folder of WAV files, or - for none> [blocks] [close]
// With "close" it closes the plug-in before it returns, as an orderly host does.
// Exit status: 0 when main returned; 2 for a set-up that failed (said on stderr).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vsthost/oberlune_requests.h"

namespace {

// Held until the process ends, as a host's objects hold their plug-ins.
AEffect* g_plugin = nullptr;

intptr_t host_callback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "exit_without_close_host: %s\n", text.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: exit_without_close_host <plug-in> <folder> [blocks]");
    const int blocks = argc > 3 ? std::atoi(argv[3]) : 4;
    void* library = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
    if (!library) return fail(dlerror());
    using entry_function = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<entry_function>(dlsym(library, "VSTPluginMain"));
    if (!entry) return fail("no VSTPluginMain");
    AEffect* effect = g_plugin = entry(&host_callback);
    if (!effect) return fail("the plug-in made no effect");
    auto dispatch = [effect](int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    };
    dispatch(effOpen, 0, 0, nullptr, 0.0f);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 256, nullptr, 0.0f);
    std::string folder = argv[2];
    if (folder != "-" && !dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file,
                  folder.data(), 0.0f))
        return fail("the folder did not load: " + folder);
    dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);

    // Every key at once: each note asks the disk for its sample's next pages.
    std::vector<VstMidiEvent> notes(128);
    std::vector<char> list(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = int32_t(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        notes[i].type = kVstMidiType;
        notes[i].byteSize = int32_t(sizeof(VstMidiEvent));
        notes[i].midiData[0] = char(0x90);
        notes[i].midiData[1] = char(i);
        notes[i].midiData[2] = 100;
        VstEventSlots(events)[i] = reinterpret_cast<VstEvent*>(&notes[i]);
    }
    dispatch(effProcessEvents, 0, 0, events, 0.0f);
    std::vector<std::vector<float>> buffers(std::size_t(effect->numOutputs), std::vector<float>(256));
    std::vector<float*> outputs;
    for (auto& b : buffers)
        outputs.push_back(b.data());
    for (int i = 0; i < blocks; ++i)
        effect->processReplacing(effect, nullptr, outputs.data(), 256);
    if (argc > 4 && std::string(argv[4]) == "close") {
        dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
        dispatch(effClose, 0, 0, nullptr, 0.0f);
        return 0;
    }
    // No effMainsChanged, no effClose, no dlclose: the process ends with the plug-in open.
    return 0;
}
