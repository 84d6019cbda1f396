// A host as Linux hosts are: it dlopens Oberlune.so, sets it up on its main thread, then starts
// a fresh audio thread that plays a note through effProcessEvents and effProcessReplacing. Every
// allocation and release of heap memory on that thread is counted from its first call into the
// plug-in on, the dynamic loader's own (a dlopen'ed library's thread-local storage) included.
//   fresh_audio_thread_host <Oberlune.so> <folder of WAV files, or - for none> [blocks]
// Prints "first block: A allocations (L of them the loader's), F frees" and "later blocks: ..."
// on stdout; with OBERLUNE_ALLOCATION_STACKS set, the stack of each counted allocation on stderr.
// Exit status: 0 when it ran (whatever it counted); 2 for a set-up that failed.
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "heap_hooks.h"
#include "vsthost/oberlune_requests.h"

namespace {

// The executable's own thread-locals live in its static block: reading them allocates nothing.
thread_local bool t_counting = false;
thread_local bool t_in_hook = false;
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_loader_allocations{0};
std::atomic<std::size_t> g_frees{0};
bool g_show_stacks = false;
const void* g_own_base = nullptr;

// Whether the first caller outside this program is the dynamic loader (a thread-local block
// of a dlopen'ed library, made at the thread's first touch of one of its thread-locals).
bool made_by_loader(void* const* frames, int n) {
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fbase == g_own_base) continue;
        // A shared sanitizer runtime (g++'s) stands between the caller and the hook.
        if (info.dli_fname != nullptr && (std::strstr(info.dli_fname, "/libtsan") != nullptr ||
                                          std::strstr(info.dli_fname, "/libasan") != nullptr))
            continue;
        return info.dli_fname != nullptr && std::strstr(info.dli_fname, "/ld-linux") != nullptr;
    }
    return false;
}

void count_allocation(const volatile void*) {
    if (!t_counting || t_in_hook) return;
    t_in_hook = true;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* frames[48];
    const int n = backtrace(frames, 48);
    if (made_by_loader(frames, n)) g_loader_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_show_stacks) {
        static const char line[] = "---- allocation on the audio thread\n";
        (void)!write(2, line, sizeof line - 1);
        backtrace_symbols_fd(frames, n, 2);
    }
    t_in_hook = false;
}
void count_free(const volatile void* p) {
    if (p != nullptr && t_counting && !t_in_hook) g_frees.fetch_add(1, std::memory_order_relaxed);
}

constexpr int32_t block = 128;
constexpr int32_t key = 60;

int fail(const std::string& text) {
    std::fprintf(stderr, "fresh_audio_thread_host: %s\n", text.c_str());
    return 2;
}

intptr_t host_callback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct audio_thread_run {
    AEffect* effect = nullptr;
    int blocks = 0;
    std::size_t first_allocations = 0, first_loader = 0, first_frees = 0;
    float peak = 0.0f;
};

VstMidiEvent midi(uint8_t status, uint8_t velocity) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = int32_t(sizeof e);
    e.midiData[0] = char(status);
    e.midiData[1] = char(key);
    e.midiData[2] = char(velocity);
    return e;
}

// Everything the thread hands the plug-in is made before it counts, as a host's is.
void* audio_thread(void* argument) {
    auto& run = *static_cast<audio_thread_run*>(argument);
    AEffect* effect = run.effect;
    VstMidiEvent on = midi(0x90, 100), off = midi(0x80, 0);
    VstEvents list{};
    std::vector<std::vector<float>> buffers(std::size_t(effect->numOutputs), std::vector<float>(block, 0.0f));
    std::vector<float*> outputs;
    for (auto& b : buffers) outputs.push_back(b.data());

    t_counting = true;
    for (int b = 0; b < run.blocks; ++b) {
        VstEvent* event = b == 0 ? reinterpret_cast<VstEvent*>(&on)
                          : b == run.blocks / 2 ? reinterpret_cast<VstEvent*>(&off)
                                                : nullptr;
        if (event != nullptr) {
            list.numEvents = 1;
            VstEventSlots(&list)[0] = event;
            effect->dispatcher(effect, effProcessEvents, 0, 0, &list, 0.0f);
        }
        effect->processReplacing(effect, nullptr, outputs.data(), block);
        for (const auto& channel : buffers)
            for (float v : channel) run.peak = v > run.peak ? v : -v > run.peak ? -v : run.peak;
        if (b == 0) {
            run.first_allocations = g_allocations.load();
            run.first_loader = g_loader_allocations.load();
            run.first_frees = g_frees.load();
        }
    }
    t_counting = false;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: fresh_audio_thread_host <plug-in> <folder> [blocks]");
    const int blocks = argc > 3 ? std::atoi(argv[3]) : 400;
    if (blocks < 1) return fail("at least one block");
    g_show_stacks = std::getenv("OBERLUNE_ALLOCATION_STACKS") != nullptr;
    Dl_info own{};
    if (dladdr(reinterpret_cast<void*>(&made_by_loader), &own) == 0) return fail("no dladdr of the program");
    g_own_base = own.dli_fbase;
    void* frame;
    backtrace(&frame, 1); // loads the unwinder now, not inside a count
    testing_support::install_heap_hooks(&count_allocation, &count_free);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return fail(dlerror());
    using entry_function = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<entry_function>(dlsym(library, "VSTPluginMain"));
    if (!entry) return fail("no VSTPluginMain");
    AEffect* effect = entry(&host_callback);
    if (!effect) return fail("the plug-in made no effect");
    auto dispatch = [effect](int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    };
    dispatch(effOpen, 0, 0, nullptr, 0.0f);
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(effSetBlockSize, 0, block, nullptr, 0.0f);
    std::string folder = argv[2];
    if (folder != "-" && !dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file,
                                   folder.data(), 0.0f))
        return fail("the folder did not load: " + folder);
    dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);

    audio_thread_run run;
    run.effect = effect;
    run.blocks = blocks;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &audio_thread, &run) != 0) return fail("no audio thread");
    pthread_join(thread, nullptr);

    std::printf("first block: %zu allocations (%zu of them the loader's), %zu frees\n", run.first_allocations,
                run.first_loader, run.first_frees);
    std::printf("later blocks: %zu allocations (%zu of them the loader's), %zu frees\n",
                g_allocations.load() - run.first_allocations, g_loader_allocations.load() - run.first_loader,
                g_frees.load() - run.first_frees);
    std::printf("peak: %g\n", double(run.peak));
    std::fflush(stdout);

    dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    dispatch(effClose, 0, 0, nullptr, 0.0f);
    return 0;
}
