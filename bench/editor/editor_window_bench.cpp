// Oberlune's editor in a host's window on an X server, as a host meets it, run by hand under
// Xvfb (xvfb-run -s "-screen 0 1280x1024x24" bench/editor_window_bench): the plug-in made as a
// host makes it, its editor opened through effEditOpen as the child of a window of the
// benchmark's own connection, the events sent to the editor's window through the X server.
// - The idle pass with nothing changed: wall time per pass ("wall_ms"), and the share of the
//   host's GUI thread it takes at 30 passes a second ("busy_pct_at_30"), on an empty project,
//   on the large one (16 layer sets of 8 layers) and on 128 layers in one set. Targets: 1 ms, 3 %.
// - Ten seconds of wheel steps at 30 passes a second (300 passes, two steps each) on the large
//   project over a knob, which takes no wheel; and 300 arrow keys on a knob, one a pass, each
//   stepping its value ("passes_changed"). Counted: the whole-project writes to compare the
//   state ("writes") and the times the host was told (audioMasterUpdateDisplay, "host_told");
//   timed: the pass ("pass_wall_ms"). Targets: no write for the wheel's steps, which change
//   nothing the project holds; the host told once for each pass whose key stepped the knob,
//   without a write; 1 ms a pass.
// - The first picture: effEditOpen ("open_ms"), the first idle pass ("idle_ms") and the round
//   trip that has the X server hold the picture, together ("wall_ms"), on an empty project and
//   on the large one. Once as a host meets it first, in a fresh process (this program run again
//   with --first-opening=empty or =large, which opens the editor once and prints its figures;
//   medians of the runs), and once for the later openings of one process, with the pictures'
//   cache emptied before each. Targets: 50 ms empty, 100 ms large.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "controls/bitmap_cache.h"
#include "controls/knob.h"
#include "editor/core/oberlune_editor_factory.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/view_container.h"
#include "plugin/editor_factory.h"
#include "plugin/large_project.h"
#include "plugin/vst_effect.h"
#include "plugin_folders.h"
// Xlib last: its macros would break the headers above.
#include "gui/x11/x11_port.h"

#include <X11/keysym.h>

extern char** environ;

namespace {

using wall_clock = std::chrono::steady_clock;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;

std::atomic<int64_t> g_host_told{0};

intptr_t window_bench_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterUpdateDisplay) g_host_told.fetch_add(1, std::memory_order_relaxed);
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

double ms_since(wall_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(wall_clock::now() - start).count();
}

constexpr int window_width = 898;
constexpr int window_height = 765;

enum class project_kind { empty, large, one_set };

// A plug-in instance with an empty project (one selected layer), the large one or 128 layers in
// one set, and a host window for its editor.
class window_instance {
public:
    explicit window_instance(project_kind kind) {
        folder_ = bench_support::private_plugin_folders(kind == project_kind::empty ? "oberlune-window-bench-"
                                                        : kind == project_kind::large ? "oberlune-window-bench-large-"
                                                                                      : "oberlune-window-bench-set-");
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::x11::use_x11_ports();
        App::install_editor_factory(&VST::quendel::oberlune_editor_factory::instance());
        plugin_ = new App::CVSTEffect(&window_bench_host);
        dispatch(effOpen);
        AEffect* e = plugin_->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e->dispatcher(e, effSetBlockSize, 0, 128, nullptr, 0.0f);
        sampler_engine& engine = plugin_->get_engine();
        if (kind == project_kind::large) bench_support::fill_large_project(engine);
        if (kind == project_kind::one_set)
            bench_support::fill_large_project(engine, 1, bench_support::large_layer_sets * bench_support::large_layers_per_set);
        engine.get_project().get_selected_multi().deselect_all_layers();
        bool first = true;
        engine.get_project().get_selected_multi().for_each_layer([&](dsp::sampler::layer_audio& layer) {
            layer.set_selected(first);
            first = false;
        });
        if (first) engine.new_layer()->set_selected(true);
        editor_ = static_cast<CVSTEffectEditor*>(plugin_->getEditor());
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, window_width, window_height, 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }
    ~window_instance() {
        if (editor_->is_editor_open()) dispatch(effEditClose);
        dispatch(effClose);
        App::install_editor_factory(nullptr);
        if (display_) {
            XDestroyWindow(display_, parent_);
            XCloseDisplay(display_);
        }
        platform::gui::set_window_port_factory(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    window_instance(const window_instance&) = delete;
    window_instance& operator=(const window_instance&) = delete;

    bool has_display() const { return display_ != nullptr; }
    intptr_t dispatch(int32_t opcode) {
        AEffect* e = plugin_->getAeffect();
        void* window = reinterpret_cast<void*>(uintptr_t(parent_));
        return e->dispatcher(e, opcode, 0, 0, opcode == effEditOpen ? window : nullptr, 0.0f);
    }
    // effEditOpen, the first idle pass, and the round trip after which the X server holds
    // what the pass put; false when nothing opened.
    bool open_to_first_picture(double& open_ms, double& idle_ms, double& total_ms) {
        const wall_clock::time_point start = wall_clock::now();
        if (dispatch(effEditOpen) != 1 || !editor_->is_editor_open()) return false;
        open_ms = ms_since(start);
        const wall_clock::time_point idle_start = wall_clock::now();
        dispatch(effEditIdle);
        idle_ms = ms_since(idle_start);
        if (Display* d = editor_display()) XSync(d, False);
        total_ms = ms_since(start);
        return true;
    }
    Display* editor_display() const {
        platform::gui::CFrame* frame = editor_->getFrame();
        auto* port = frame ? dynamic_cast<platform::gui::x11::x11_port*>(frame->getPort()) : nullptr;
        return port ? port->display() : nullptr;
    }
    // The editor's window, the only child of the host's.
    Window editor_window() const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window child = 0;
        if (XQueryTree(display_, parent_, &root, &parent, &children, &count) && count == 1) child = children[0];
        if (children) XFree(children);
        return child;
    }
    // A wheel step (up or down) at the place in the editor's window, as the server sends it.
    void send_wheel(Window window, const CPoint& at, bool up) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent ev{};
            ev.xbutton.type = type;
            ev.xbutton.window = window;
            ev.xbutton.root = DefaultRootWindow(display_);
            ev.xbutton.x = int(at.x);
            ev.xbutton.y = int(at.y);
            ev.xbutton.button = up ? Button4 : Button5;
            ev.xbutton.same_screen = True;
            XSendEvent(display_, window, False, NoEventMask, &ev);
        }
    }
    // A press and a release of the first button at the place.
    void send_click(Window window, const CPoint& at) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent ev{};
            ev.xbutton.type = type;
            ev.xbutton.window = window;
            ev.xbutton.root = DefaultRootWindow(display_);
            ev.xbutton.x = int(at.x);
            ev.xbutton.y = int(at.y);
            ev.xbutton.button = Button1;
            ev.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            ev.xbutton.same_screen = True;
            XSendEvent(display_, window, False, NoEventMask, &ev);
        }
    }
    // The up or down arrow key, pressed and released.
    void send_key(Window window, bool up) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent ev{};
            ev.xkey.type = type;
            ev.xkey.window = window;
            ev.xkey.root = DefaultRootWindow(display_);
            ev.xkey.keycode = XKeysymToKeycode(display_, up ? XK_Up : XK_Down);
            ev.xkey.same_screen = True;
            XSendEvent(display_, window, False, NoEventMask, &ev);
        }
    }
    void sync() { XSync(display_, False); }
    CVSTEffectEditor& editor() { return *editor_; }
    App::CVSTEffect& plugin() { return *plugin_; }

private:
    std::filesystem::path folder_;
    App::CVSTEffect* plugin_ = nullptr;
    CVSTEffectEditor* editor_ = nullptr;
    Display* display_ = nullptr;
    Window parent_ = 0;
};

// The first shown view of the type whose middle the frame's deepest hit answers with it.
template <class View>
View* find_shown(platform::gui::CFrame& frame, platform::gui::CViewContainer& in) {
    for (int32_t i = 0; i < in.getNbViews(); ++i) {
        CView* v = in.getView(i);
        if (!v || !v->isVisible()) continue;
        if (auto* found = dynamic_cast<View*>(v); found && found->getMouseEnabled()) {
            const CRect r = found->getFrameRect();
            const CPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            if (r.width() > 4 && r.height() > 4 && frame.getViewAt(middle, true) == found) return found;
        }
        if (v->isContainer())
            if (View* inner = find_shown<View>(frame, *static_cast<platform::gui::CViewContainer*>(v))) return inner;
    }
    return nullptr;
}

CPoint middle_of(const CView& v) {
    const CRect r = v.getFrameRect();
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Opens the editor in its window to the first picture and lets it settle for that many idle
// passes; false, with the benchmark skipped and why, where it cannot.
bool open_settled(benchmark::State& state, window_instance& i, int settles) {
    if (!i.has_display()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return false;
    }
    double open_ms = 0, idle_ms = 0, total_ms = 0;
    if (!i.open_to_first_picture(open_ms, idle_ms, total_ms)) {
        state.SkipWithError("the editor did not open");
        return false;
    }
    for (int settle = 0; settle < settles; ++settle) i.dispatch(effEditIdle);
    return true;
}

void idle_pass_nothing_changed(benchmark::State& state, project_kind kind) {
    window_instance i(kind);
    if (!open_settled(state, i, 10)) return;
    double total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        const wall_clock::time_point start = wall_clock::now();
        i.dispatch(effEditIdle);
        total += ms_since(start);
        ++count;
    }
    const double mean = count ? total / double(count) : 0.0;
    state.counters["wall_ms"] = mean;
    state.counters["busy_pct_at_30"] = mean * 30.0 / 1000.0 * 100.0;
}
void BM_idle_pass_nothing_changed(benchmark::State& state) { idle_pass_nothing_changed(state, project_kind::empty); }
BENCHMARK(BM_idle_pass_nothing_changed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_idle_pass_nothing_changed_large_project(benchmark::State& state) {
    idle_pass_nothing_changed(state, project_kind::large);
}
BENCHMARK(BM_idle_pass_nothing_changed_large_project)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_idle_pass_nothing_changed_128_layers_in_one_set(benchmark::State& state) {
    idle_pass_nothing_changed(state, project_kind::one_set);
}
BENCHMARK(BM_idle_pass_nothing_changed_128_layers_in_one_set)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 300 passes of two wheel steps each over the control that find gives, the large project loaded.
// read gives what the steps move of the control.
template <class Find, class Read>
void wheel_steps(benchmark::State& state, Find&& find, Read&& read, bool up) {
    window_instance i(project_kind::large);
    if (!open_settled(state, i, 5)) return;
    platform::gui::CFrame& frame = *i.editor().getFrame();
    platform::gui::CControl* view = find(frame);
    if (!view) return state.SkipWithError("no such control shown on the first page");
    const Window window = i.editor_window();
    if (!window) return state.SkipWithError("no editor window");
    const CPoint at = middle_of(*view);
    int64_t writes = 0, told = 0, passes_changed = 0, steps = 0;
    double total = 0;
    for (auto _ : state) {
        const uint64_t writes_before = i.plugin().get_state_comparison_count();
        const int64_t told_before = g_host_told.load();
        for (int pass = 0; pass < 300; ++pass) {
            const double before = read(*view);
            i.send_wheel(window, at, up);
            i.send_wheel(window, at, up);
            i.sync();
            steps += 2;
            const wall_clock::time_point start = wall_clock::now();
            i.dispatch(effEditIdle);
            total += ms_since(start);
            // At an end the steps turn round, so that they go on moving what they move.
            if (read(*view) != before) ++passes_changed;
            else up = !up;
        }
        writes += int64_t(i.plugin().get_state_comparison_count() - writes_before);
        told += g_host_told.load() - told_before;
    }
    state.counters["writes"] = double(writes);
    state.counters["passes_changed"] = double(passes_changed);
    state.counters["host_told"] = double(told);
    state.counters["steps"] = double(steps);
    state.counters["pass_wall_ms"] = steps ? total / double(steps / 2) : 0.0;
}

void BM_wheel_over_a_knob_large_project(benchmark::State& state) {
    wheel_steps(state, [](platform::gui::CFrame& frame) -> platform::gui::CControl* {
        return find_shown<VST::Controls::CVSTKnob>(frame, frame);
    }, [](platform::gui::CControl& c) { return double(c.getValue()); }, true);
}
BENCHMARK(BM_wheel_over_a_knob_large_project)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 300 passes of one arrow key each on a knob clicked first (the arrow-key control), which
// steps its value: each pass edits, and the host is to be told of each.
void BM_arrow_keys_on_a_knob_large_project(benchmark::State& state) {
    window_instance i(project_kind::large);
    if (!open_settled(state, i, 5)) return;
    platform::gui::CFrame& frame = *i.editor().getFrame();
    auto* knob = find_shown<VST::Controls::CVSTKnob>(frame, frame);
    const Window window = i.editor_window();
    if (!knob || !window) return state.SkipWithError("no knob shown on the first page");
    i.send_click(window, middle_of(*knob));
    i.sync();
    for (int settle = 0; settle < 3; ++settle) i.dispatch(effEditIdle);
    int64_t writes = 0, told = 0, passes_changed = 0;
    bool up = knob->getValue() < 0.5f;
    double total = 0;
    for (auto _ : state) {
        const uint64_t writes_before = i.plugin().get_state_comparison_count();
        const int64_t told_before = g_host_told.load();
        for (int pass = 0; pass < 300; ++pass) {
            const float before = knob->getValue();
            i.send_key(window, up);
            i.sync();
            const wall_clock::time_point start = wall_clock::now();
            i.dispatch(effEditIdle);
            total += ms_since(start);
            if (knob->getValue() != before) ++passes_changed;
            else up = !up;
        }
        writes += int64_t(i.plugin().get_state_comparison_count() - writes_before);
        told += g_host_told.load() - told_before;
    }
    state.counters["writes"] = double(writes);
    state.counters["passes_changed"] = double(passes_changed);
    state.counters["host_told"] = double(told);
    state.counters["pass_wall_ms"] = total / 300.0;
}
BENCHMARK(BM_arrow_keys_on_a_knob_large_project)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void first_picture(benchmark::State& state, project_kind kind) {
    window_instance i(kind);
    if (!i.has_display()) return state.SkipWithError("no X display: run under xvfb-run");
    double open = 0, idle = 0, total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VST::Controls::bitmap_cache::process_wide().init();
        state.ResumeTiming();
        double open_ms = 0, idle_ms = 0, total_ms = 0;
        if (!i.open_to_first_picture(open_ms, idle_ms, total_ms)) return state.SkipWithError("the editor did not open");
        open += open_ms;
        idle += idle_ms;
        total += total_ms;
        ++count;
        state.PauseTiming();
        i.dispatch(effEditClose);
        state.ResumeTiming();
    }
    if (!count) return;
    state.counters["open_ms"] = open / double(count);
    state.counters["idle_ms"] = idle / double(count);
    state.counters["wall_ms"] = total / double(count);
}

void BM_first_picture_empty_project(benchmark::State& state) { first_picture(state, project_kind::empty); }
BENCHMARK(BM_first_picture_empty_project)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_first_picture_large_project(benchmark::State& state) { first_picture(state, project_kind::large); }
BENCHMARK(BM_first_picture_large_project)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* first_opening_flag = "--first-opening=";

// The child's part: the editor opened once in this fresh process, its figures printed.
int first_opening_in_this_process(const char* project) {
    const bool large = std::strcmp(project, "large") == 0;
    if (!large && std::strcmp(project, "empty") != 0) return 2;
    window_instance i(large ? project_kind::large : project_kind::empty);
    if (!i.has_display()) return 3;
    double open_ms = 0, idle_ms = 0, total_ms = 0;
    if (!i.open_to_first_picture(open_ms, idle_ms, total_ms)) return 4;
    std::printf("%f %f %f\n", open_ms, idle_ms, total_ms);
    return 0;
}

// This program run again with the flag; false unless it printed its three figures.
bool first_opening_of_a_fresh_process(const char* project, double figures[3]) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    self[length] = 0;
    const std::string flag = std::string(first_opening_flag) + project;
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {self, const_cast<char*>(flag.c_str()), nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; !failed && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (failed || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf", &figures[0], &figures[1], &figures[2]) == 3;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

void first_opening_fresh_process(benchmark::State& state, const char* project) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return state.SkipWithError("no X display: run under xvfb-run");
    XCloseDisplay(display);
    std::vector<double> open, idle, total;
    for (auto _ : state) {
        double figures[3] = {};
        if (!first_opening_of_a_fresh_process(project, figures))
            return state.SkipWithError("the fresh process did not open the editor");
        open.push_back(figures[0]);
        idle.push_back(figures[1]);
        total.push_back(figures[2]);
    }
    state.counters["open_ms"] = median(open);
    state.counters["idle_ms"] = median(idle);
    state.counters["wall_ms"] = median(total);
    state.counters["worst_wall_ms"] = total.empty() ? 0.0 : *std::max_element(total.begin(), total.end());
}

void BM_first_opening_fresh_process_empty_project(benchmark::State& state) {
    first_opening_fresh_process(state, "empty");
}
BENCHMARK(BM_first_opening_fresh_process_empty_project)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_first_opening_fresh_process_large_project(benchmark::State& state) {
    first_opening_fresh_process(state, "large");
}
BENCHMARK(BM_first_opening_fresh_process_large_project)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], first_opening_flag, std::strlen(first_opening_flag)) == 0)
        return first_opening_in_this_process(argv[1] + std::strlen(first_opening_flag));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
