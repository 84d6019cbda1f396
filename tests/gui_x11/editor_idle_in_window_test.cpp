// Oberlune's whole editor in a host's window under Xvfb, made in this process as a host makes
// it, the musician's input sent to the editor's window through the X server: the idle pass
// with nothing changed sends the display nothing; a drag and an arrow key still edit, and the
// host hears of each edit once, without a whole-project write for a knob's own steps, while
// wheel steps that change nothing write nothing, on a project of 128 layers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "gui_driver.h"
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
#include "plugin/vst_effect.h"
#include "voice/keygroup.h"
#include "voice/zone.h"
// Xlib last: its macros would break the headers above.
#include "gui/x11/x11_port.h"
#include "xvfb_server.h"

#include <X11/keysym.h>

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;

std::atomic<int> g_told{0};

intptr_t window_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterUpdateDisplay) ++g_told;
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

// The first shown control of the type whose middle the frame's deepest hit answers with it.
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

class EditorIdleInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        env.set_program_folders(tmp);
        g_told = 0;
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::x11::use_x11_ports();
        App::install_editor_factory(&VST::quendel::oberlune_editor_factory::instance());
        plugin = new App::CVSTEffect(&window_host);
        dispatch(effOpen);
        host = std::make_unique<x11_test::client>();
        parent = host->make_window(898, 765);
    }
    void TearDown() override {
        if (plugin) {
            if (editor() && editor()->is_editor_open()) dispatch(effEditClose);
            dispatch(effClose);
        }
        App::install_editor_factory(nullptr);
        platform::gui::set_window_port_factory(nullptr);
    }

    intptr_t dispatch(int32_t opcode, void* ptr = nullptr) {
        AEffect* e = plugin->getAeffect();
        return e->dispatcher(e, opcode, 0, 0, ptr, 0.0f);
    }
    CVSTEffectEditor* editor() { return static_cast<CVSTEffectEditor*>(plugin->getEditor()); }
    // Layers in the selected layer set, each with a zone; the first one selected.
    void add_layers(int count) {
        sampler_engine& engine = plugin->get_engine();
        engine.get_project().get_selected_multi().deselect_all_layers();
        for (int n = 0; n < count; ++n) {
            dsp::sampler::layer_audio* layer = engine.new_layer();
            dsp::sampler::zone_settings keys;
            keys.key_low = keys.key_high = keys.root_key = 36 + n % 60;
            layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "file:///samples/tone.wav")));
            layer->set_selected(n == 0);
        }
    }
    // effEditOpen in the host's window, and passes until the editor has settled.
    void open() {
        ASSERT_EQ(dispatch(effEditOpen, reinterpret_cast<void*>(uintptr_t(parent))), 1);
        for (int i = 0; i < 5; ++i) idle();
        const auto kids = host->children(parent);
        ASSERT_EQ(kids.size(), 1u);
        child = kids.front();
    }
    void idle() { dispatch(effEditIdle); }
    platform::gui::CFrame& frame() { return *editor()->getFrame(); }
    Display* editor_display() {
        return static_cast<platform::gui::x11::x11_port*>(frame().getPort())->display();
    }
    static CPoint middle(const CView& v) {
        const CRect r = v.getFrameRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void send(XEvent ev) {
        ev.xany.window = child;
        XSendEvent(host->display(), child, False, NoEventMask, &ev);
    }
    void button(int type, unsigned int number, const CPoint& at, unsigned int state) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.root = host->root();
        ev.xbutton.x = int(at.x);
        ev.xbutton.y = int(at.y);
        ev.xbutton.button = number;
        ev.xbutton.state = state;
        ev.xbutton.same_screen = True;
        send(ev);
    }
    void wheel(const CPoint& at, bool up) {
        button(ButtonPress, up ? Button4 : Button5, at, 0);
        button(ButtonRelease, up ? Button4 : Button5, at, 0);
        XSync(host->display(), False);
    }
    // A press of the first button at from, a move to to with it held, and its release there.
    void drag(const CPoint& from, const CPoint& to) {
        button(ButtonPress, Button1, from, 0);
        XEvent move{};
        move.xmotion.type = MotionNotify;
        move.xmotion.root = host->root();
        move.xmotion.x = int(to.x);
        move.xmotion.y = int(to.y);
        move.xmotion.state = Button1Mask;
        move.xmotion.same_screen = True;
        send(move);
        button(ButtonRelease, Button1, to, Button1Mask);
        XSync(host->display(), False);
    }
    void click(const CPoint& at) {
        button(ButtonPress, Button1, at, 0);
        button(ButtonRelease, Button1, at, Button1Mask);
        XSync(host->display(), False);
    }
    void key(KeySym sym) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent ev{};
            ev.xkey.type = type;
            ev.xkey.root = host->root();
            ev.xkey.keycode = XKeysymToKeycode(host->display(), sym);
            ev.xkey.same_screen = True;
            send(ev);
        }
        XSync(host->display(), False);
    }
    uint64_t writes() const { return plugin->get_state_comparison_count(); }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<x11_test::client> host;
    Window parent = 0;
    Window child = 0;
};

// The passes count the requests they send on the editor's connection. The drop routing looks
// at the host's top-level window once a second, so a pass may send that check: allowed once
// for each second the passes took, which a pass that asks the display each time exceeds.
TEST_F(EditorIdleInWindow, TheIdlePassWithNothingChangedSendsTheDisplayNothing) {
    add_layers(1);
    ASSERT_NO_FATAL_FAILURE(open());
    // The pointer over the editor, still.
    XWarpPointer(host->display(), None, child, 0, 0, 0, 0, 400, 300);
    XSync(host->display(), False);
    for (int i = 0; i < 3; ++i) idle();
    Display* d = editor_display();
    constexpr int passes = 30;
    int passes_that_sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) {
        const unsigned long before = XNextRequest(d);
        idle();
        if (XNextRequest(d) != before) ++passes_that_sent;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(passes_that_sent, 1 + int(seconds));
}

// Each path a musician edits by here reaches the host once: a drag of a knob (at its release)
// and an arrow key on the knob clicked, which move the knob's value, without a whole-project
// write; a click and a key that no control takes (it may be a command's) with one, to compare
// the state, which tells the host of nothing when nothing changed. Half a second after the
// knob's last step one write notes the state the host heard of.
// Wheel steps over a knob, which takes no wheel, and over an empty place write nothing.
TEST_F(EditorIdleInWindow, EveryEditReachesTheHostAndInputThatChangesNothingWritesNothing) {
    // The toolkit's clock moves only where a row moves it.
    gui_test::fake_clock clock;
    add_layers(128);
    ASSERT_NO_FATAL_FAILURE(open());
    auto* knob = find_shown<VST::Controls::CVSTKnob>(frame(), frame());
    ASSERT_NE(knob, nullptr);
    idle();

    // moves: whether the input moves the knob (-1: either); the host hears of it when it does.
    struct row {
        const char* what;
        std::function<void()> input;
        int moves;
        uint64_t writes;
    };
    const CPoint at_knob = middle(*knob);
    const row rows[] = {
        {"a wheel step over the knob", [&] { wheel(at_knob, true); }, 0, 0},
        {"a wheel step over an empty place", [&] { wheel(CPoint(2, 2), false); }, 0, 0},
        {"a drag of the knob", [&] { drag(at_knob, CPoint(at_knob.x + 30, at_knob.y - 30)); }, 1, 0},
        {"a click on the knob", [&] { click(at_knob); }, 0, 1},
        {"an arrow key on the knob clicked", [&] { key(knob->getValue() > 0.5f ? XK_Down : XK_Up); }, 1, 0},
        {"half a second later", [&] { clock.advance(500); }, 0, 1},
        {"a key no control takes", [&] { key(XK_b); }, 0, 1},
        {"a wheel step over the knob again", [&] { wheel(at_knob, false); }, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const int told = g_told;
        const uint64_t written = writes();
        const float before = knob->getValue();
        r.input();
        idle();
        idle();
        const bool moved = knob->getValue() != before;
        if (r.moves >= 0) EXPECT_EQ(moved, r.moves == 1);
        EXPECT_EQ(g_told, told + (moved ? 1 : 0));
        EXPECT_EQ(writes(), written + r.writes);
    }
}

} // namespace
