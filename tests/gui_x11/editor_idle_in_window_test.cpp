// Oberlune's whole editor in a host's window under Xvfb, made in this process as a host makes
// it, the musician's input sent to the editor's window through the X server: the idle pass
// with nothing changed sends the display nothing; a drag and an arrow key still edit, and the
// host hears of each edit once, without a whole-project write for a knob's own steps, while
// wheel steps that change nothing write nothing, on a project of 128 layers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "controls/knob.h"
#include "editor_in_window.h"
#include "gui_driver.h"

#include <X11/keysym.h>

namespace {

using x11_test::find_shown;
using x11_test::g_told;

class EditorIdleInWindow : public x11_test::editor_in_window {};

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
    // writes: the whole-project writes (-1: one unless the knob moved, an edit made needing none).
    struct row {
        const char* what;
        std::function<void()> input;
        int moves;
        int writes;
    };
    const CPoint at_knob = middle(*knob);
    const row rows[] = {
        {"a wheel step over the knob", [&] { wheel(at_knob, true); }, 0, 0},
        {"a wheel step over an empty place", [&] { wheel(CPoint(2, 2), false); }, 0, 0},
        {"a drag of the knob", [&] { drag(at_knob, CPoint(at_knob.x + 30, at_knob.y - 30)); }, 1, 0},
        {"a click on the knob", [&] { click(at_knob); }, -1, -1},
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
        if (r.moves >= 0) {
            EXPECT_EQ(moved, r.moves == 1);
        }
        EXPECT_EQ(g_told, told + (moved ? 1 : 0));
        EXPECT_EQ(writes(), written + uint64_t(r.writes >= 0 ? r.writes : moved ? 0 : 1));
    }
}

} // namespace
