// The plug-in in a host whose audio thread runs at real-time priority (SCHED_FIFO, as hosts on
// JACK and PipeWire run it), sharing one processor with the host's GUI thread: 128-frame blocks
// at 48 kHz paced in real time, each with its MIDI through effProcessEvents (notes, bends,
// pedals, controllers, program changes that load a layer file), while the GUI thread idles the
// editor, clicks in it (so that the idle pass compares the state with the host's), saves and
// restores states, sets parameters and changes pages, opening and closing the editor. No block
// may wait behind the GUI thread: every wait of the audio thread for a lock that outlasts the
// short spins (a lower-priority holder on its processor) is caught where it happens, with both
// threads' stacks. Skipped, with a message, where real-time scheduling is refused (CI runs as
// root). OBERLUNE_REALTIME_SECONDS sets the length (20 s unless said, and at least a dozen rounds
// of the GUI thread's work however slowly they go).
#include <execinfo.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/cache/streamed_page_budget.h"
#include "audio/files/wave_file_writer.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/main_view.h"
#include "engine/engine_locks.h"
#include "modulation/midi_message.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "sys/spin_lock.h"
#include "update_fixture.h"
#include "voice/zone.h"
#include "vsthost/oberlune_requests.h"

namespace {

using update_test::update_editor;

// The sanitizers make every block several times slower than it is, and CI shares the machine
// with its other tests: there the bound only tells a wait behind the GUI thread (which lasted
// up to a second) from a slow block. How long a block takes depends on what else the machine
// runs, so the bound holds only in the soak (OBERLUNE_REALTIME_SECONDS given, on a machine
// left to it, scripts/soak); the suite prints the figures and judges the waits themselves.
// Under ThreadSanitizer, after a long suite, a block was seen to run for most of a second on its
// processor in the sanitizer's own runtime: no bound on the block holds there.
// A wait for a lock is bounded by the copy or swap its holder does under it: the GUI thread works
// at most longest_wait_ms meanwhile, where a walk that formats or allocates under the block's
// lock (a state written there) takes milliseconds.
// The GUI thread's idle pass waits for no load and no block: in the soak on a Release build the
// longest stays within what the host's GUI may give a plug-in without a stutter, and the
// sanitizers' slowness only counts there.
#if defined(__SANITIZE_THREAD__)
constexpr double worst_block_ms = 1e9;
constexpr double longest_wait_ms = 2.0;
constexpr double worst_idle_ms = 1e9;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double worst_block_ms = 50.0;
constexpr double longest_wait_ms = 2.0;
constexpr double worst_idle_ms = 500.0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr double worst_block_ms = 1e9;
constexpr double longest_wait_ms = 2.0;
constexpr double worst_idle_ms = 1e9;
#elif __has_feature(address_sanitizer)
constexpr double worst_block_ms = 50.0;
constexpr double longest_wait_ms = 2.0;
constexpr double worst_idle_ms = 500.0;
#else
constexpr double worst_block_ms = 2.0;
constexpr double longest_wait_ms = 0.5;
constexpr double worst_idle_ms = 50.0;
#endif
#else
constexpr double worst_block_ms = 2.0;
constexpr double longest_wait_ms = 0.5;
constexpr double worst_idle_ms = 50.0;
#endif

double realtime_seconds() {
    const char* text = std::getenv("OBERLUNE_REALTIME_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 20.0;
}
bool is_soak() { return std::getenv("OBERLUNE_REALTIME_SECONDS") != nullptr; }
// Rounds of the GUI thread's work, however long they take: restores, saves and openings each.
constexpr int fewest_rounds = 12;

// The first processor this process may run on: the audio and GUI threads share it, so that a
// lower-priority holder of a lock is preempted by the audio thread, as on a busy machine.
int shared_processor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) return i;
    return -1;
}

// The resident set of the process, in MB.
double resident_mb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the heap holds: handed out, and free but kept by the allocator (MB).
std::string heap_text() {
    const struct mallinfo2 m = mallinfo2();
    char text[96];
    std::snprintf(text, sizeof text, "heap in use %.1f MB, kept free %.1f MB", double(m.uordblks + m.hblkhd) / 1048576.0,
                  double(m.fordblks) / 1048576.0);
    return text;
}

bool pin_to(int processor) {
    if (processor < 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// What the audio thread went through in a block over 2 ms: whether it ran all along (its own
// processor time), slept (a lock's back-off sleeps, a wait in the kernel), was put aside
// (preemptions), or met fresh pages (faults), and when in the run.
struct slow_block {
    double at_s = 0, ms = 0, on_processor_ms = 0;
    long sleeps = 0, preemptions = 0, page_faults = 0;
};

double thread_processor_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The soak's diagnosis (OBERLUNE_REALTIME_STACKS=1): a watchdog on another processor records
// where the audio thread and the GUI thread are while a block runs past 2 ms, once per such
// block. The stacks are raw addresses (the test program is position-dependent: addr2line reads
// them), taken by a signal handler into room made before the run.
struct stack_sample {
    void* frames[48] = {};
    int depth = 0;
};
struct stall_sample {
    double at_s = 0;
    stack_sample audio, gui;
};
std::atomic<pthread_t> g_sampled_audio{};
std::atomic<stack_sample*> g_audio_slot{nullptr};
std::atomic<stack_sample*> g_gui_slot{nullptr};
std::atomic<int> g_stacks_taken{0};

void take_stack(int) {
    stack_sample* slot = pthread_equal(pthread_self(), g_sampled_audio.load()) ? g_audio_slot.load() : g_gui_slot.load();
    if (slot) slot->depth = backtrace(slot->frames, 48);
    g_stacks_taken.fetch_add(1);
}

bool stacks_wanted() {
    const char* text = std::getenv("OBERLUNE_REALTIME_STACKS");
    return text != nullptr && std::string(text) == "1";
}

// The waits of the audio thread, caught by the platform's wait observer on the audio thread
// itself: a spin that outlasted its short rounds, or a critical region another thread held.
// Its own stack is taken there; the GUI thread's by a signal, which it takes as soon as the
// audio thread naps (it shares the processor), that is while it still holds what is waited for.
// What tells a copy from a walk that formats is the work the GUI thread did meanwhile: its own
// processor time from the wait to the end of the block (it cannot run once the audio thread has
// the lock again), less the handler's. How long the audio thread was off its processor also
// counts the other processes a busy machine runs there before the GUI thread. The GUI thread
// lets go of a lock only in its own code, and the signal reaches it on its way back there: a
// wait at whose end its stack was not taken was for another thread (a loader on a busy
// processor), and what the GUI thread did meanwhile (in the kernel: a page fault on a machine
// short of memory) was no work under the lock.
//
// A wait for the streaming budget's lock (the pages of every streamed sample) is marked: its
// holders are the loaders and the job task on other processors, whose work under it is a bounded
// copy or swap; what such a wait cost its block shows in the block's time off its processor.
struct wait_sample {
    double at_s = 0;
    // The block it happened in: how long it took, how much of that the audio thread spent off
    // its processor, and how much the GUI thread worked meanwhile.
    double block_ms = 0, off_processor_ms = 0, holder_ms = 0;
    double gui_at_wait_ms = 0;
    bool in_region = false;
    bool for_pages = false;  // the streaming budget's lock
    bool gui_held = false;  // the GUI thread's stack was taken before the block went on
    std::atomic<double> handler_ms{0};
    // Set by the handler once the GUI thread's stack is whole: the audio thread reads it only then.
    std::atomic<bool> gui_taken{false};
    stack_sample audio, gui;
};
constexpr std::size_t wait_ring = 64;
constexpr std::size_t waits_kept = 8;
std::atomic<pthread_t> g_waiting_audio{};
std::atomic<pthread_t> g_waited_gui{};
clockid_t g_gui_clock{};
std::atomic<int64_t> g_run_start_ns{0};
std::atomic<int> g_waits{0};
// Critical regions are the GUI thread's and the loaders': the audio thread never enters one.
std::atomic<int> g_region_waits{0};
wait_sample g_wait_ring[wait_ring];
std::atomic<wait_sample*> g_wait_gui_slot{nullptr};

double clock_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The signal's handler takes a stack; the unwinder is loaded first, outside any handler.
void take_stacks_on(int signal, void (*handler)(int)) {
    void* warm[4];
    (void)backtrace(warm, 4);
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void take_gui_stack(int) {
    wait_sample* slot = g_wait_gui_slot.exchange(nullptr);
    if (slot == nullptr) return;
    const double began = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    slot->gui.depth = backtrace(slot->gui.frames, 48);
    slot->handler_ms.store(clock_ms(CLOCK_THREAD_CPUTIME_ID) - began);
    slot->gui_taken.store(true, std::memory_order_release);
}

void audio_thread_waits(platform::sys::wait_kind kind, const void* waited_for) noexcept {
    if (!pthread_equal(pthread_self(), g_waiting_audio.load())) return;
    if (kind == platform::sys::wait_kind::region) g_region_waits.fetch_add(1);
    wait_sample& w = g_wait_ring[std::size_t(g_waits.fetch_add(1)) % wait_ring];
    w.at_s = double(steady_now_ns() - g_run_start_ns.load()) / 1e9;
    w.gui_at_wait_ms = clock_ms(g_gui_clock);
    w.for_pages = waited_for == &audiofiles::cache::streamed_page_budget::process_wide().lock();
    w.in_region = kind == platform::sys::wait_kind::region;
    w.handler_ms.store(0);
    w.gui_taken.store(false);
    w.gui.depth = 0;
    w.audio.depth = backtrace(w.audio.frames, 48);
    g_wait_gui_slot.store(&w);
    pthread_kill(g_waited_gui.load(), SIGRTMIN + 4);
}

// The waits of the run in a critical region, then those that made the GUI thread work the
// longest, in that order; the audio thread keeps them at the end of each block.
struct kept_waits {
    std::size_t count = 0;
    struct kept {
        double at_s, block_ms, off_processor_ms, holder_ms;
        bool in_region, gui_held, for_pages;
        stack_sample audio, gui;
        double rank() const noexcept {
            return in_region ? 1e9 + holder_ms : for_pages ? 1e6 + off_processor_ms : gui_held ? holder_ms : 0.0;
        }
    } items[waits_kept];
    void offer(const wait_sample& w) {
        // A handler that has not finished yet leaves no GUI stack.
        const stack_sample gui = w.gui_held ? w.gui : stack_sample{};
        const kept offered{w.at_s,     w.block_ms,  w.off_processor_ms, w.holder_ms, w.in_region,
                           w.gui_held, w.for_pages, w.audio,            gui};
        std::size_t at = count;
        while (at > 0 && items[at - 1].rank() < offered.rank()) --at;
        if (at >= waits_kept) return;
        for (std::size_t i = std::min(count, waits_kept - 1); i > at; --i) items[i] = items[i - 1];
        items[at] = offered;
        count = std::min(count + 1, waits_kept);
    }
};

// The idle passes: each one timed, with the GUI thread's own processor time and its waits (the
// voluntary switches: a lock or a sleep), after what the GUI thread did before it; the longest
// kept, each with the GUI thread's stack as the watchdog took it 20 ms into the pass (the soak).
struct idle_pass {
    double at_s = 0, ms = 0, on_processor_ms = 0;
    long waits = 0;
    const char* after = "";
    stack_sample gui;
};
std::atomic<stack_sample*> g_idle_slot{nullptr};
// Set by the handler once the stack is whole; the GUI thread reads it after the pass.
std::atomic<bool> g_idle_taken{false};

void take_idle_stack(int) {
    stack_sample* slot = g_idle_slot.exchange(nullptr);
    if (slot == nullptr) return;
    slot->depth = backtrace(slot->frames, 48);
    g_idle_taken.store(true, std::memory_order_release);
}

struct kept_idle_passes {
    static constexpr std::size_t kept = 6;
    std::size_t count = 0;
    idle_pass items[kept];
    void offer(const idle_pass& pass) {
        std::size_t at = count;
        while (at > 0 && items[at - 1].ms < pass.ms) --at;
        if (at >= kept) return;
        for (std::size_t i = std::min(count, kept - 1); i > at; --i) items[i] = items[i - 1];
        items[at] = pass;
        count = std::min(count + 1, kept);
    }
};

void print_stack(const char* who, const stack_sample& stack) {
    std::printf("    %s:", who);
    for (int f = 0; f < stack.depth; ++f) std::printf(" %p", stack.frames[f]);
    std::printf("\n");
}

// The host's MIDI of one block, as a player at a keyboard with a wheel and a pedal sends it, on
// the three layers' channels by turns: a note each block (the one before it ends halfway
// through), a bend each block, the wheel every fourth, the pedal down and up every sixteen, and
// program changes as the run asks (every 1500 blocks, about four seconds, in the editor's run).
class block_midi {
public:
    static constexpr int capacity = 8;
    // A program change every `every` blocks from block `at` on, through programs 0 to programs - 1.
    block_midi(uint64_t every, uint64_t at, uint8_t programs) : every_(every), at_(at), programs_(programs) {}
    VstEvents* next(uint64_t block, int32_t frames) {
        count_ = 0;
        const uint8_t channel = uint8_t(block % 3);
        const uint8_t key = uint8_t(48 + block % 24);
        if (block > 0) add(0x80 | last_channel_, last_key_, 0, frames / 2);
        add(0x90 | channel, key, uint8_t(60 + block % 60), 0);
        const int bend = int(8192 + 4000 * ((block % 64) < 32 ? int(block % 32) : 32 - int(block % 32)) / 32);
        add(0xE0 | channel, uint8_t(bend & 0x7F), uint8_t((bend >> 7) & 0x7F), frames / 4);
        if (block % 4 == 0) add(0xB0 | channel, 1, uint8_t(block % 128), frames / 3);
        if (block % 16 == 0) add(0xB0 | channel, 64, 127, 1);
        if (block % 16 == 8) add(0xB0 | channel, 64, 0, 1);
        if (block % every_ == at_) add(0xC0 | channel, uint8_t(block / every_ % programs_), 0, 0);
        last_channel_ = channel;
        last_key_ = key;
        list()->numEvents = count_;
        list()->reserved = 0;
        return list();
    }

private:
    VstEvents* list() { return reinterpret_cast<VstEvents*>(room_); }
    void add(int status, uint8_t data1, uint8_t data2, int32_t offset) {
        VstMidiEvent& e = events_[count_];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = int32_t(sizeof(VstMidiEvent));
        e.deltaFrames = offset;
        e.midiData[0] = char(status);
        e.midiData[1] = char(data1);
        e.midiData[2] = char(data2);
        VstEventSlots(list())[count_++] = reinterpret_cast<VstEvent*>(&e);
    }

    const uint64_t every_, at_;
    const uint8_t programs_;
    alignas(VstEvents) unsigned char room_[sizeof(VstEvents) + capacity * sizeof(VstEvent*)] = {};
    VstMidiEvent events_[capacity];
    int32_t count_ = 0;
    uint8_t last_channel_ = 0;
    uint8_t last_key_ = 0;
};

class RealTimeHost : public ::testing::Test, public update_editor {
protected:
    static constexpr int32_t block = 128;
    static constexpr float rate = 48000.0f;
    static constexpr int64_t frames = 48000 * 4;

    RealTimeHost() : data_(std::size_t(frames), 0.25f) {
        channels_[0] = data_.data();
        source_ = std::make_unique<audio::static_buffer_sample_source>(channels_, frames, 1, 0, rate);
        for (int n = 0; n < 3; ++n) {
            dsp::sampler::layer_audio* layer = add_layer_with_sections(2, 1);
            dsp::sampler::zone_settings s;
            s.key_low = 0;
            s.key_high = 127;
            s.root_key = 60;
            s.play_mode = dsp::sampler::zone::play_sample;
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source_.get(), nullptr, "constant")));
        }
        // Program 0 of bank 0 is a copy of the first layer: a program change replaces a layer.
        std::string bytes;
        patch_files::create_layer_chunk(bytes, current().get_selected_multi()[0]);
        const std::string bank = plugin->get_global_data().get_program_change_folder().get_path() + "/Bank 000";
        std::filesystem::create_directories(bank);
        patch_files::write_patch_file(bank + "/000 Constant.qwil", bytes);
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
    }
    ~RealTimeHost() override {
        dispatch(effClose);
        plugin = nullptr;
    }
    bool open_editor() { return dispatch(effEditOpen, 0, 0, &host_window_) == 1; }
    void show(int32_t page, bool midi_browser) {
        if (midi_browser && editor->global_browser_info)
            editor->global_browser_info->browser_type = quendel::global_obl_browser_info::type_midi_files;
        current().set_edit_page(page);
        if (editor->main_view) editor->main_view->set_page(page);
    }
    std::string state() {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        return size > 0 && data ? std::string(static_cast<const char*>(data), std::size_t(size)) : std::string();
    }

    // What a run's host does besides the editor's work.
    struct run_plan {
        uint64_t program_change_every = 1500;
        uint64_t program_change_at = 750;
        uint8_t programs = 1;
    };
    void run_host(const run_plan& plan);
    // A 16-bit stereo WAV of three seconds at 48 kHz.
    static void write_tone(const std::string& path, float hertz) {
        std::vector<float> left(std::size_t(3 * rate)), right(left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = 0.2f * std::sin(6.2831853f * hertz * float(i) / rate);
            right[i] = 0.9f * left[i];
        }
        audiofiles::wave_file_writer writer(path, 2, uint32_t(rate));
        const float* channels[] = {left.data(), right.data()};
        writer.write(channels, left.size());
        writer.finish();
    }

    std::vector<float> data_;
    float* channels_[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source_;
    int host_window_ = 0;
};

void RealTimeHost::run_host(const run_plan& plan) {
    const int processor = shared_processor();
    const std::string saved = state();
    ASSERT_FALSE(saved.empty());
    AEffect* effect = plugin->getAeffect();

    std::atomic<int> started{0}; // 1 running, -1 refused
    std::atomic<bool> stop{false};
    std::vector<double> block_ms;
    block_ms.reserve(std::size_t(realtime_seconds() * 400.0) + 1024);
    long blocks_that_slept = 0;
    // The most work the GUI thread did while a block waited for its lock, and the most time a
    // block that waited spent off its processor.
    double longest_wait = 0, longest_off_processor = 0;
    int waits_for_others = 0;
    // Waits for the streaming budget's lock, and the most time off its processor of a block with one.
    int page_lock_waits = 0;
    double longest_page_wait = 0;
    kept_waits longest_waits;
    std::vector<slow_block> slow;
    slow.reserve(4096);
    const auto run_start = std::chrono::steady_clock::now();
    g_run_start_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(run_start.time_since_epoch()).count());
    g_waits.store(0);
    g_region_waits.store(0);
    // The start of the block in progress (steady clock, ns), 0 between blocks.
    std::atomic<int64_t> block_started{0};
    int refused = 0;
    std::thread audio([&] {
        sched_param param{};
        param.sched_priority = 70;
        refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        if (refused != 0 || !pin_to(processor)) {
            started.store(-1);
            return;
        }
        void* warm[4];
        (void)backtrace(warm, 4); // loads the unwinder before the run
        g_sampled_audio.store(pthread_self());
        g_waiting_audio.store(pthread_self());
        started.store(1);
        std::vector<float> left(block), right(block);
        float* outputs[2] = {left.data(), right.data()};
        block_midi midi(plan.program_change_every, plan.program_change_at, plan.programs);
        // 128 frames at 48 kHz: a block every 2.667 ms, on an absolute schedule.
        const long period_ns = 2'666'667;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (uint64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            rusage usage_before{};
            getrusage(RUSAGE_THREAD, &usage_before);
            const double processor_before = thread_processor_ms();
            const int waits_before = g_waits.load();
            const auto before = std::chrono::steady_clock::now();
            block_started.store(steady_now_ns(), std::memory_order_relaxed);
            // As hosts call them: the block's events, then the block.
            effect->dispatcher(effect, effProcessEvents, 0, 0, midi.next(n, block), 0.0f);
            effect->processReplacing(effect, nullptr, outputs, block);
            block_started.store(0, std::memory_order_relaxed);
            const auto after = std::chrono::steady_clock::now();
            rusage usage_after{};
            getrusage(RUSAGE_THREAD, &usage_after);
            const long sleeps = usage_after.ru_nvcsw - usage_before.ru_nvcsw;
            if (sleeps != 0) ++blocks_that_slept;
            const double ms = std::chrono::duration<double, std::milli>(after - before).count();
            if (block_ms.size() < block_ms.capacity()) block_ms.push_back(ms);
            const double off_ms = ms - (thread_processor_ms() - processor_before);
            const int waits_after = g_waits.load();
            // A handler that has not begun by now takes no stack: the slot may be read below.
            if (waits_after != waits_before) g_wait_gui_slot.store(nullptr);
            for (int n = std::max(waits_before, waits_after - int(wait_ring)); n < waits_after; ++n) {
                wait_sample& w = g_wait_ring[std::size_t(n) % wait_ring];
                w.block_ms = ms;
                w.off_processor_ms = off_ms;
                w.holder_ms = std::max(0.0, clock_ms(g_gui_clock) - w.gui_at_wait_ms - w.handler_ms.load());
                if (w.for_pages) {
                    ++page_lock_waits;
                    longest_page_wait = std::max(longest_page_wait, off_ms);
                }
                w.gui_held = w.gui_taken.load(std::memory_order_acquire);
                if (w.gui_held) longest_wait = std::max(longest_wait, w.holder_ms);
                else ++waits_for_others;
                longest_off_processor = std::max(longest_off_processor, off_ms);
                longest_waits.offer(w);
            }
            if (ms > 2.0 && slow.size() < slow.capacity()) {
                slow.push_back({std::chrono::duration<double>(before - run_start).count(), ms,
                                thread_processor_ms() - processor_before, sleeps,
                                usage_after.ru_nivcsw - usage_before.ru_nivcsw,
                                usage_after.ru_minflt - usage_before.ru_minflt + usage_after.ru_majflt -
                                    usage_before.ru_majflt});
            }
            // A schedule a whole period behind (a sanitizer's slow blocks) starts again from now,
            // as hosts do: late blocks run one after another no longer than that, and the GUI
            // thread, which shares the processor, still gets its turns.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const auto ns_of = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
            if (ns_of(now) - ns_of(next) > period_ns) next = now;
            next.tv_nsec += period_ns;
            while (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    });
    while (started.load() == 0) std::this_thread::yield();
    if (started.load() < 0) {
        audio.join();
        GTEST_SKIP() << "real-time scheduling refused here (error " << refused
                     << "): run as root or with an rtprio limit to see blocks beside the editor";
    }
    cpu_set_t others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof others, &others) == 0 && processor >= 0) CPU_CLR(processor, &others);
    // This thread is the host's GUI thread, on the audio thread's processor.
    const bool pinned = pin_to(processor);
    take_stacks_on(SIGRTMIN + 4, take_gui_stack);
    g_waited_gui.store(pthread_self());
    pthread_getcpuclockid(pthread_self(), &g_gui_clock);
    platform::sys::set_wait_observer(audio_thread_waits);
    struct observer_off {
        ~observer_off() { platform::sys::set_wait_observer(nullptr); }
    } observer_removed;
    std::vector<stall_sample> stalls(stacks_wanted() ? 64 : 0);
    std::atomic<std::size_t> stalls_taken{0};
    // The idle pass in progress: its start (steady clock, ns; 0 between passes) and the room for
    // the GUI thread's stack in it.
    std::atomic<int64_t> idle_started{0};
    stack_sample idle_stack;
    std::thread watchdog;
    if (stacks_wanted()) {
        take_stacks_on(SIGRTMIN + 3, take_stack);
        take_stacks_on(SIGRTMIN + 5, take_idle_stack);
        const pthread_t gui = pthread_self();
        watchdog = std::thread([&, gui] {
            // Beside the two, and above the GUI thread, so it looks in time.
            if (CPU_COUNT(&others) > 0) pthread_setaffinity_np(pthread_self(), sizeof others, &others);
            sched_param watch{};
            watch.sched_priority = 60;
            (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &watch);
            int64_t sampled = 0, idle_sampled = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                const int64_t idle_start = idle_started.load(std::memory_order_relaxed);
                if (idle_start != 0 && idle_start != idle_sampled && steady_now_ns() - idle_start > 20'000'000) {
                    idle_sampled = idle_start;
                    g_idle_slot.store(&idle_stack);
                    pthread_kill(gui, SIGRTMIN + 5);
                    for (int i = 0; i < 500 && g_idle_slot.load() != nullptr; ++i)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    g_idle_slot.store(nullptr);
                }
                if (stalls_taken.load() >= stalls.size()) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                const int64_t start = block_started.load(std::memory_order_relaxed);
                if (start != 0 && start != sampled && steady_now_ns() - start > 2'000'000) {
                    sampled = start;
                    stall_sample& s = stalls[stalls_taken.load()];
                    s.at_s = double(start - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                run_start.time_since_epoch()).count()) / 1e9;
                    g_audio_slot.store(&s.audio);
                    g_gui_slot.store(&s.gui);
                    g_stacks_taken.store(0);
                    pthread_kill(g_sampled_audio.load(), SIGRTMIN + 3);
                    pthread_kill(gui, SIGRTMIN + 3);
                    for (int i = 0; i < 500 && g_stacks_taken.load() < 2; ++i)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    g_audio_slot.store(nullptr);
                    g_gui_slot.store(nullptr);
                    stalls_taken.fetch_add(1);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    engine().receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));

    ASSERT_TRUE(open_editor());
    std::printf("real-time host: at the start, RSS %.1f MB, %s\n", resident_mb(), heap_text().c_str());
    int restores = 0, saves = 0, clicks = 0, parameter_calls = 0, openings = 1, idles = 0;
    std::vector<double> idle_ms;
    idle_ms.reserve(std::size_t(realtime_seconds() * 100.0) + 1024);
    kept_idle_passes longest_idles;
    // What the GUI thread did before the next pass.
    const char* before_pass = "an opening";
    const auto began = std::chrono::steady_clock::now();
    const auto stop_at = began + std::chrono::duration<double>(realtime_seconds());
    // A long run (the soak) tells its memory every five minutes.
    auto next_report = began + std::chrono::minutes(5);
    for (int round = 0; round < fewest_rounds || std::chrono::steady_clock::now() < stop_at; ++round) {
        // The test host records what the GUI thread tells it: kept short, so that the memory
        // figures are the plug-in's.
        if (round % 64 == 0) gui_test::clear_host_calls();
        if (std::chrono::steady_clock::now() >= next_report) {
            std::printf("real-time host: at %.0f s, RSS %.1f MB, %s\n",
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), resident_mb(),
                        heap_text().c_str());
            std::fflush(stdout);
            next_report += std::chrono::minutes(5);
        }
        // The mixer, the MIDI browser, the section and the quick-edit page by turns, idled as a
        // host idles its editor; a click in it first, after which the pass compares the state
        // with the one the host has.
        constexpr int32_t pages[] = {6, 5, 1, 0};
        show(pages[round % 4], round % 4 == 1);
        driver.click(890, 640);
        ++clicks;
        for (int i = 0; i < 4; ++i, ++idles) {
            driver.advance_ms(30);
            if (i == 0 && round > 0 && before_pass == std::string_view("sixteen parameter calls"))
                before_pass = "a page change and a click";
            idle_pass pass;
            pass.after = before_pass;
            rusage usage_before{};
            getrusage(RUSAGE_THREAD, &usage_before);
            const double processor_before = thread_processor_ms();
            const auto pass_start = std::chrono::steady_clock::now();
            g_idle_taken.store(false, std::memory_order_relaxed);
            idle_started.store(steady_now_ns(), std::memory_order_relaxed);
            dispatch(effEditIdle);
            idle_started.store(0, std::memory_order_relaxed);
            pass.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pass_start).count();
            pass.on_processor_ms = thread_processor_ms() - processor_before;
            rusage usage_after{};
            getrusage(RUSAGE_THREAD, &usage_after);
            pass.waits = usage_after.ru_nvcsw - usage_before.ru_nvcsw;
            pass.at_s = std::chrono::duration<double>(pass_start - run_start).count();
            // The watchdog had the stack taken 20 ms into a long pass, on this thread.
            if (g_idle_taken.load(std::memory_order_acquire)) pass.gui = idle_stack;
            if (idle_ms.size() < idle_ms.capacity()) idle_ms.push_back(pass.ms);
            longest_idles.offer(pass);
            before_pass = "sixteen parameter calls";
            for (int32_t p = 0; p < 16; ++p, ++parameter_calls)
                effect->setParameter(effect, (round * 16 + p) % 128, float((round + p) % 100) / 99.0f);
        }
        if (round % 2 == 1) {
            ASSERT_FALSE(state().empty());
            ++saves;
            before_pass = "a save, a page change and a click";
        }
        if (round % 3 == 0) {
            ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(saved.size()), const_cast<char*>(saved.data())), 1);
            ++restores;
            engine().receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));
            before_pass = "a restore, a page change and a click";
        }
        if (round % 10 == 9) {
            dispatch(effEditClose);
            ASSERT_TRUE(open_editor());
            ++openings;
            before_pass = "a reopening, a page change and a click";
        }
    }
    stop.store(true);
    audio.join();
    platform::sys::set_wait_observer(nullptr);
    if (watchdog.joinable()) watchdog.join();
    dispatch(effEditIdle);
    dispatch(effEditClose);
    std::printf("real-time host: at the end, RSS %.1f MB, %s\n", resident_mb(), heap_text().c_str());

    ASSERT_GT(block_ms.size(), 100u);
    std::vector<double> sorted = block_ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))]; };
    const auto over = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 2.0; });
    const auto past_period = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 1000.0 * block / rate; });
    const int waits = g_waits.load();
    const int region_waits = g_region_waits.load();
    std::printf("real-time host: while a block waited for a lock the GUI thread held, it worked %.3f ms at the most; "
                "the longest wait kept a block %.3f ms off its processor; %d waits were for other threads\n",
                longest_wait, longest_off_processor, waits_for_others);
    std::printf("real-time host: %d waits for the streaming budget's lock; the longest kept its block %.3f ms off its "
                "processor\n",
                page_lock_waits, longest_page_wait);
    std::printf("real-time host: %zu blocks of %d frames at %.0f Hz with MIDI in %.0f s (%s), %d restores, %d saves, "
                "%d clicks, %d parameter calls, %d idle passes, %d openings\n  block ms: median %.3f, 99%% %.3f, "
                "99.9%% %.3f, worst %.3f; %lld over 2 ms, %lld past the period; %ld blocks slept; %d waits for a lock, "
                "%d of them in a critical region\n",
                sorted.size(), int(block), double(rate), realtime_seconds(),
                pinned ? "one processor shared with the GUI thread" : "not pinned", restores, saves, clicks,
                parameter_calls, idles, openings, at(0.5), at(0.99), at(0.999), sorted.back(),
                static_cast<long long>(over), static_cast<long long>(past_period), blocks_that_slept, waits,
                region_waits);
    for (const slow_block& b : slow)
        std::printf("  block over 2 ms at %.1f s: %.3f ms, %.3f ms on the processor, %ld sleeps, %ld preemptions, "
                    "%ld page faults\n",
                    b.at_s, b.ms, b.on_processor_ms, b.sleeps, b.preemptions, b.page_faults);
    for (std::size_t i = 0; i < stalls_taken.load(); ++i) {
        std::printf("  stall at %.3f s\n", stalls[i].at_s);
        print_stack("audio", stalls[i].audio);
        print_stack("gui", stalls[i].gui);
    }
    std::vector<double> idle_sorted = idle_ms;
    std::sort(idle_sorted.begin(), idle_sorted.end());
    const auto idle_at = [&](double q) {
        return idle_sorted.empty() ? 0.0 : idle_sorted[std::min(idle_sorted.size() - 1, std::size_t(q * double(idle_sorted.size())))];
    };
    const double worst_idle = idle_sorted.empty() ? 0.0 : idle_sorted.back();
    std::printf("real-time host: %zu idle passes: median %.3f ms, 99%% %.3f, 99.9%% %.3f, worst %.3f; %lld over 20 ms, "
                "%lld over 50 ms\n",
                idle_sorted.size(), idle_at(0.5), idle_at(0.99), idle_at(0.999), worst_idle,
                static_cast<long long>(std::count_if(idle_sorted.begin(), idle_sorted.end(), [](double ms) { return ms > 20.0; })),
                static_cast<long long>(std::count_if(idle_sorted.begin(), idle_sorted.end(), [](double ms) { return ms > 50.0; })));
    for (std::size_t i = 0; i < longest_idles.count; ++i) {
        const idle_pass& p = longest_idles.items[i];
        std::printf("  idle pass at %.1f s after %s: %.3f ms, %.3f ms on the processor, %ld waits\n", p.at_s, p.after,
                    p.ms, p.on_processor_ms, p.waits);
        if (p.gui.depth > 0) print_stack("gui 20 ms into it", p.gui);
    }
    for (std::size_t i = 0; i < longest_waits.count; ++i) {
        const kept_waits::kept& w = longest_waits.items[i];
        std::printf("  the audio thread waited for %s at %.3f s while the GUI thread worked %.3f ms%s: its block "
                    "%.3f ms, %.3f ms off its processor\n",
                    w.in_region ? "a critical region" : w.for_pages ? "the streaming budget's lock" : "a lock", w.at_s,
                    w.holder_ms, w.gui_held ? "" : " (not holding it: it never reached its own code meanwhile)",
                    w.block_ms, w.off_processor_ms);
        print_stack("audio", w.audio);
        print_stack("gui", w.gui);
    }
    std::fflush(stdout);
    EXPECT_GT(restores, 1);
    EXPECT_EQ(region_waits, 0) << "the audio thread waited in a critical region (stacks above)";
    // With a program change every few blocks the engine's worker installs into the project beside
    // the GUI thread, taking the project's locks: a block's wait may be for the worker, preempted
    // on a busy machine, and the GUI thread's work meanwhile says nothing of who held the lock.
    // There the suite prints the waits and the soak, on a machine left to it, holds the bound.
    const bool installs_beside = plan.program_change_every < 100;
    if (!installs_beside || is_soak()) {
        EXPECT_LE(longest_wait, longest_wait_ms) << "a block waited for a lock held for more than a copy (stacks above)";
    }
    if (is_soak()) {
        EXPECT_LE(longest_page_wait, longest_wait_ms)
            << "a block waited for the streaming budget's lock beyond a copy (stacks above)";
    }
    if (is_soak()) {
        EXPECT_LE(sorted.back(), worst_block_ms) << over << " blocks over 2 ms";
        EXPECT_LE(worst_idle, worst_idle_ms) << "an idle pass took that long (the longest above)";
    }
}

TEST_F(RealTimeHost, NoBlockWaitsBehindTheEditorWhileMidiPlaysAndStatesSaveAndRestore) { run_host(run_plan{}); }

// The same host with a library streamed from disk: the layer's samples stream while a program
// change every other block loads one of two layers of other samples in its place (each load
// makes the samples' streaming caches, each layer that goes deletes its pages), beside the
// editor's work. The waits for the streaming budget's lock are counted and shown with their
// stacks; in the soak each costs its block no more than a copy.
TEST_F(RealTimeHost, NoBlockWaitsBehindPageWorkWhileProgramChangesLoadStreamedLayers) {
    const std::string bank = plugin->get_global_data().get_program_change_folder().get_path() + "/Bank 000";
    for (int kit = 0; kit < 3; ++kit) {
        // Twelve stereo samples of three seconds each: every one streams.
        const std::string folder = tmp.folder("kit " + std::to_string(kit));
        for (int key = 0; key < 12; ++key)
            write_tone(folder + "/tone " + std::to_string(36 + 2 * key) + ".wav", 110.0f * float(kit + 1) + 20.0f * float(key));
        std::string path = folder;
        ASSERT_EQ(dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, path.data()), 1);
        if (kit == 2) break; // the layer that plays first
        std::string bytes;
        patch_files::create_layer_chunk(bytes, current().get_selected_multi()[0]);
        patch_files::write_patch_file(bank + "/00" + std::to_string(kit) + " kit " + std::to_string(kit) + ".qwil", bytes);
    }
    run_plan plan;
    plan.program_change_every = 2;
    plan.program_change_at = 1;
    plan.programs = 2;
    run_host(plan);
}

} // namespace
