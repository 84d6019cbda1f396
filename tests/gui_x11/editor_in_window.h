#pragma once
// Oberlune's whole editor in a host's window under Xvfb, made in this process as a host makes
// it, and the musician's input sent to the editor's window through the X server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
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

namespace x11_test {

// The host's updates of its display, as the host hears of edits.
inline std::atomic<int> g_told{0};

inline intptr_t window_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterUpdateDisplay) ++g_told;
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

// The first shown control of the type whose middle the frame's deepest hit answers with it
// (and, where a tag is given, of that tag).
template <class View>
View* find_shown(platform::gui::CFrame& frame, platform::gui::CViewContainer& in, const int32_t* tag = nullptr) {
    for (int32_t i = 0; i < in.getNbViews(); ++i) {
        platform::gui::CView* v = in.getView(i);
        if (!v || !v->isVisible()) continue;
        if (auto* found = dynamic_cast<View*>(v); found && found->getMouseEnabled() && (!tag || found->getTag() == *tag)) {
            const platform::gui::CRect r = found->getFrameRect();
            const platform::gui::CPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            if (r.width() > 4 && r.height() > 4 && frame.getViewAt(middle, true) == found) return found;
        }
        if (v->isContainer())
            if (View* inner = find_shown<View>(frame, *static_cast<platform::gui::CViewContainer*>(v), tag)) return inner;
    }
    return nullptr;
}

class editor_in_window : public ::testing::Test {
protected:
    using CPoint = platform::gui::CPoint;
    using CRect = platform::gui::CRect;
    using CView = platform::gui::CView;

    void SetUp() override {
        REQUIRE_XVFB();
        env.set_program_folders(tmp);
        g_told = 0;
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::x11::use_x11_ports();
        App::install_editor_factory(&VST::quendel::oberlune_editor_factory::instance());
        plugin = new App::CVSTEffect(&window_host);
        dispatch(effOpen);
        host = std::make_unique<client>();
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
    // What a press, a release and a move of the pointer have in common.
    template <class Pointer_event>
    void place(Pointer_event& ev, int type, const CPoint& at, unsigned int state) {
        ev.type = type;
        ev.root = host->root();
        ev.x = int(at.x);
        ev.y = int(at.y);
        ev.state = state;
        ev.same_screen = True;
    }
    void button(int type, unsigned int number, const CPoint& at, unsigned int state) {
        XEvent ev{};
        place(ev.xbutton, type, at, state);
        ev.xbutton.button = number;
        send(ev);
    }
    void motion(const CPoint& to, unsigned int state) {
        XEvent ev{};
        place(ev.xmotion, MotionNotify, to, state);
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
        motion(to, Button1Mask);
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
    std::unique_ptr<client> host;
    Window parent = 0;
    Window child = 0;
};

} // namespace x11_test
