// The X11 port, run by hand under an X server (xvfb-run bench/x11_port_bench): an editor's
// idle call with nothing dirty against a full-window blit of the same 898 x 765 editor in the
// same run, the reference to report the idle call against.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <memory>

#include "gui/control.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/x11/x11_port.h"
#include "vst/audio_effect.h"

namespace {

using namespace platform::gui;

constexpr CCoord width = 898;
constexpr CCoord height = 765;

class box : public CControl {
public:
    explicit box(const CRect& size) : CControl(size) {}
    void draw(CDrawContext* context) override {
        context->setFillColor({40, 160, 220, 255});
        context->fillRect(size_);
        setDirty(false);
    }
};

class effect : public platform::vst::audio_effect {
public:
    effect() : audio_effect(nullptr, 1, 0) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class editor : public AEffGUIEditor {
public:
    explicit editor(platform::vst::audio_effect* e) : AEffGUIEditor(e) { setRect(CRect(0, 0, width, height)); }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 24; ++column)
                frame_->addView(new box(CRect(column * 37 + 2, row * 38 + 2, column * 37 + 34, row * 38 + 34)));
        return true;
    }
};

// A host window and an editor open in it, drawn once.
struct hosted {
    Display* display = XOpenDisplay(nullptr);
    Window parent = 0;
    effect* plugin = new effect;
    editor* ed = new editor(plugin);

    hosted() {
        plugin->setEditor(std::unique_ptr<editor>(ed));
        if (!display) return;
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        x11::use_x11_ports();
        if (!ed->open(reinterpret_cast<void*>(uintptr_t(parent)))) return;
        for (int i = 0; i < 5; ++i) ed->idle();
    }
    ~hosted() {
        ed->close();
        delete plugin;
        if (display) XCloseDisplay(display);
    }
    bool ready() const { return display && ed->getFrame(); }
};

void BM_IdleNothingDirty(benchmark::State& state) {
    hosted h;
    if (!h.ready()) return state.SkipWithError("no X display: run under xvfb-run");
    for (auto _ : state) h.ed->idle();
}
BENCHMARK(BM_IdleNothingDirty);

// The reference: the whole backing surface put on the window and synchronised.
void BM_FullWindowBlit(benchmark::State& state) {
    hosted h;
    if (!h.ready()) return state.SkipWithError("no X display: run under xvfb-run");
    window_port* port = h.ed->getFrame()->getPort();
    for (auto _ : state) {
        port->show(CRect(0, 0, width, height));
        port->flush();
    }
}
BENCHMARK(BM_FullWindowBlit);

} // namespace
