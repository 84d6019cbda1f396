// Hosted plug-ins' editors in a window of their own under Xvfb: a slot of a chain opens its
// plug-in's editor through the window host (titled, sized to the editor, the editor's picture
// in it), the panel's button follows the window, the close box and a window destroyed from
// outside close the editor once, another plug-in's window takes the first one's place, a size
// request resizes the window, closing the host closes the editor, a plug-in replaced while its
// window is open (also from another thread) leaves no editor of a closed plug-in, and a hundred
// open and close cycles leave no window and no descriptor behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/test_temp_folder.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "editor/effects/obl_gui_vst_fx.h"
#include "editor/effects/vst_module_edit_view.h"
#include "gui/draw_context.h"
#include "fx/core/audio_channel_info.h"
#include "gui/x11/x11_port.h"
#include "gui/x11/x11_top_level.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_plugin.h"
#include "xvfb_server.h"

#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using dsp::sampler::obl_gui_vst_fx;
using dsp::sampler::vst_dsp_fx_module;
using platform::gui::CColor;

constexpr int32_t hosted_editor_id = VST_FOUR_CC('O', 'l', 'E', 'd');
constexpr int32_t hosted_effect_id = VST_FOUR_CC('O', 'l', 'E', '0');

int hosted_open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// The two test plug-ins in one folder, listed once.
struct hosted_plugin_folder {
    hosted_plugin_folder() : root(temp.folder("VST Plug-Ins")), pool(nullptr) {
        for (const std::string file : {OBERLUNE_TEST_EDITOR, OBERLUNE_TEST_EFFECT_STEREO}) {
            const fs::path copy = fs::path(root) / fs::path(file).filename();
            fs::copy_file(file, copy);
            // Kept loaded when the slots let it go, so that its statics stay reachable for the
            // leak checker (as the host tests keep theirs).
            dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        }
        pool.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
        // The probe child that asks the toolkit editor who it is exits with fontconfig's caches
        // still held; the leak checker must not fail it for that (this process keeps checking).
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string saved = options ? options : "";
        setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        pool.load(files::filepath(root));
        if (options)
            setenv("ASAN_OPTIONS", saved.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }
    testing_support::temp_folder temp;
    std::string root;
    vst::vst_library_pool pool;
    vst::vst_master master;
};
hosted_plugin_folder& hosted_plugins() {
    static hosted_plugin_folder p;
    return p;
}

class HostedEditorWindow : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        platform::gui::x11::use_x11_ports();
        client_ = std::make_unique<x11_test::client>();
        ASSERT_NE(client_->display(), nullptr);
    }
    void TearDown() override {
        // The slots go before the host their plug-ins' windows belong to.
        slots_.clear();
        host_.reset();
    }

    vst_dsp_fx_module& slot(int32_t uid, const std::string& name) {
        auto m = std::make_unique<vst_dsp_fx_module>("vst fx", int32_t(slots_.size()), dsp::sampler::fx_open,
                                                     &hosted_plugins().master, &hosted_plugins().pool, host_.get(), uid, 0, name, "");
        m->set_sample_rate(48000);
        m->set_channel_info(dsp::sampler::audio_channel_info(1));
        slots_.push_back(std::move(m));
        return *slots_.back();
    }
    // Idle passes of the editor, each followed by a round trip of the test's connection.
    void idle(int passes = 4) {
        for (int i = 0; i < passes; ++i) {
            host_->idle();
            XSync(client_->display(), False);
        }
    }
    Window window_id() const {
        auto* w = dynamic_cast<platform::gui::x11::x11_top_level*>(host_->get_window());
        return w ? w->window() : 0;
    }
    bool is_top_level(Window w) const {
        for (Window c : client_->children(client_->root()))
            if (c == w) return true;
        return false;
    }
    std::string title(Window w) const {
        char* name = nullptr;
        std::string text;
        if (XFetchName(client_->display(), w, &name) && name) text = name;
        if (name) XFree(name);
        return text;
    }
    std::pair<int, int> size(Window w) const {
        XWindowAttributes a{};
        XGetWindowAttributes(client_->display(), w, &a);
        return {a.width, a.height};
    }
    std::pair<int, int> top_left(Window w) const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(client_->display(), w, client_->root(), 0, 0, &x, &y, &child);
        return {x, y};
    }
    void press_close_box(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = client_->atom("WM_PROTOCOLS");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(client_->atom("WM_DELETE_WINDOW"));
        XSendEvent(client_->display(), w, False, NoEventMask, &ev);
        XSync(client_->display(), False);
    }
    CColor pixel(Window w, int x, int y) const {
        XImage* image = XGetImage(client_->display(), w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return {};
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }

    std::unique_ptr<x11_test::client> client_;
    std::unique_ptr<obl_gui_vst_fx> host_ = std::make_unique<obl_gui_vst_fx>();
    std::vector<std::unique_ptr<vst_dsp_fx_module>> slots_;
};

TEST_F(HostedEditorWindow, OpensATitledWindowOfTheEditorsSizeWithItsPicture) {
    vst_dsp_fx_module& drawn = slot(hosted_editor_id, "Test Editor");
    ASSERT_TRUE(drawn.has_plugin());
    const std::size_t before = client_->children(client_->root()).size();
    drawn.open_plugin_editor();
    idle();
    const Window w = window_id();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(is_top_level(w));
    EXPECT_EQ(client_->children(client_->root()).size(), before + 1);
    EXPECT_TRUE(drawn.is_plugin_editor_open());
    EXPECT_TRUE(drawn.get_plugin()->is_editor_open());
    EXPECT_EQ(size(w), std::make_pair(898, 765));
    // The editor's level box and its ground, drawn by the plug-in into our window.
    EXPECT_EQ(pixel(w, 120, 70), (CColor{40, 160, 220, 255}));
    EXPECT_EQ(pixel(w, 10, 10), (CColor{30, 30, 30, 255}));
    // The first window stands in the middle of the screen.
    const int screen_w = DisplayWidth(client_->display(), DefaultScreen(client_->display()));
    EXPECT_EQ(top_left(w).first, std::max(0, (screen_w - 898) / 2));

    // An editor that answers an empty rectangle gets 100 x 100, and the plug-in's name.
    vst_dsp_fx_module& plain = slot(hosted_effect_id, "Effect");
    plain.open_plugin_editor();
    idle();
    const Window p = window_id();
    ASSERT_NE(p, 0u);
    EXPECT_EQ(size(p), std::make_pair(100, 100));
    EXPECT_EQ(title(p), "Oberlune Test Effect");
}

TEST_F(HostedEditorWindow, TheCloseBoxClosesTheEditorOnce) {
    vst_dsp_fx_module& s = slot(hosted_effect_id, "Effect");
    s.open_plugin_editor();
    idle();
    const Window w = window_id();
    ASSERT_NE(w, 0u);
    press_close_box(w);
    idle();
    EXPECT_FALSE(s.is_plugin_editor_open());
    EXPECT_FALSE(s.get_plugin()->is_editor_open());
    EXPECT_FALSE(host_->has_window());
    EXPECT_FALSE(is_top_level(w));
    // Nothing is called again: a second close and more idle passes find no window.
    s.close_plugin_editor();
    idle();
    EXPECT_FALSE(host_->has_window());
}

TEST_F(HostedEditorWindow, AWindowDestroyedFromOutsideIsForgotten) {
    vst_dsp_fx_module& s = slot(hosted_editor_id, "Test Editor");
    s.open_plugin_editor();
    idle();
    const Window w = window_id();
    ASSERT_NE(w, 0u);
    XDestroyWindow(client_->display(), w);
    XSync(client_->display(), False);
    idle();
    EXPECT_FALSE(host_->has_window());
    EXPECT_FALSE(s.get_plugin()->is_editor_open());
    // It opens again, where it was.
    s.open_plugin_editor();
    idle();
    EXPECT_TRUE(s.is_plugin_editor_open());
}

TEST_F(HostedEditorWindow, AnotherPluginsWindowOpensWhereTheFirstWas) {
    vst_dsp_fx_module& a = slot(hosted_effect_id, "A");
    vst_dsp_fx_module& b = slot(hosted_editor_id, "B");
    const std::size_t before = client_->children(client_->root()).size();
    a.open_plugin_editor();
    idle();
    const Window first = window_id();
    ASSERT_NE(first, 0u);
    XMoveWindow(client_->display(), first, 200, 150);
    XSync(client_->display(), False);
    idle();
    EXPECT_EQ(top_left(first), std::make_pair(200, 150));
    b.open_plugin_editor();
    idle();
    const Window second = window_id();
    ASSERT_NE(second, 0u);
    // One window of ours stands (the server may give the new one the old one's id).
    EXPECT_EQ(client_->children(client_->root()).size(), before + 1);
    EXPECT_EQ(size(second), std::make_pair(898, 765));
    EXPECT_FALSE(a.is_plugin_editor_open());
    EXPECT_FALSE(a.get_plugin()->is_editor_open());
    EXPECT_TRUE(b.is_plugin_editor_open());
    EXPECT_EQ(top_left(second), std::make_pair(200, 150));
    // The host's own close remembers it too.
    b.close_plugin_editor();
    a.open_plugin_editor();
    idle();
    EXPECT_EQ(top_left(window_id()), std::make_pair(200, 150));
}

TEST_F(HostedEditorWindow, ASizeRequestResizesTheWindow) {
    vst_dsp_fx_module& s = slot(hosted_editor_id, "Test Editor");
    s.open_plugin_editor();
    idle();
    const Window w = window_id();
    ASSERT_NE(w, 0u);
    AEffect* effect = s.get_plugin()->get_effect();
    effect->setParameter(effect, 1, 0.0f);
    idle();
    EXPECT_EQ(size(w), std::make_pair(898, 646));
    effect->setParameter(effect, 1, 1.0f);
    idle();
    EXPECT_EQ(size(w), std::make_pair(898, 765));
}

// Oberlune's editor closing closes the host's window (its close calls close_window).
TEST_F(HostedEditorWindow, ClosingTheHostClosesTheEditor) {
    vst_dsp_fx_module& s = slot(hosted_editor_id, "Test Editor");
    s.open_plugin_editor();
    idle();
    const Window w = window_id();
    host_->close_window();
    XSync(client_->display(), False);
    EXPECT_FALSE(is_top_level(w));
    EXPECT_FALSE(s.get_plugin()->is_editor_open());
    EXPECT_FALSE(s.is_plugin_editor_open());
    idle();
}

// The plug-in replaced while its window is open: on the GUI thread, and from a loader's thread
// while the GUI thread keeps idling the window.
TEST_F(HostedEditorWindow, AReplacedPluginLeavesNoEditorBehind) {
    vst_dsp_fx_module& s = slot(hosted_editor_id, "Test Editor");
    s.open_plugin_editor();
    idle();
    ASSERT_TRUE(host_->has_window());
    s.attach(hosted_effect_id, "Effect", "");
    EXPECT_FALSE(host_->has_window());
    idle();

    s.attach(hosted_editor_id, "Test Editor", "");
    s.open_plugin_editor();
    idle();
    ASSERT_TRUE(host_->has_window());
    std::atomic<bool> done{false};
    std::thread loader([&] {
        s.attach(0, "", "");
        done = true;
    });
    while (!done) host_->idle();
    loader.join();
    idle();
    EXPECT_FALSE(host_->has_window());
    EXPECT_FALSE(s.has_plugin());
}

TEST_F(HostedEditorWindow, AHundredCyclesLeaveNoWindowAndNoDescriptor) {
    vst_dsp_fx_module& s = slot(hosted_effect_id, "Effect");
    s.open_plugin_editor();
    idle(1);
    s.close_plugin_editor();
    const std::size_t windows = client_->children(client_->root()).size();
    const int descriptors = hosted_open_descriptors();
    for (int i = 0; i < 100; ++i) {
        s.open_plugin_editor();
        idle(1);
        ASSERT_TRUE(s.is_plugin_editor_open()) << i;
        s.close_plugin_editor();
    }
    XSync(client_->display(), False);
    EXPECT_EQ(client_->children(client_->root()).size(), windows);
    EXPECT_EQ(hosted_open_descriptors(), descriptors);
    EXPECT_FALSE(host_->has_window());
}

// The slot's panel: the button opens and closes the window and follows it at every update; a
// slot without plug-in opens nothing; a missing plug-in's name shows in the unavailable colour.
TEST_F(HostedEditorWindow, ThePanelsButtonFollowsTheWindow) {
    const auto make_view = [&](vst_dsp_fx_module& m) {
        VST::quendel::fx_view_args args;
        args.module = &m;
        args.view_rect = platform::gui::CRect(0, 0, 306, 18);
        args.colour_values = {CColor{}, CColor{}, CColor{}, CColor{}, CColor{86, 184, 112, 255},
                              CColor{200, 80, 60, 255}};
        return std::unique_ptr<VST::quendel::vst_module_edit_view, VST::quendel::fx_view_release>(
            static_cast<VST::quendel::vst_module_edit_view*>(VST::quendel::vst_module_edit_view::create(args)));
    };
    vst_dsp_fx_module& s = slot(hosted_editor_id, "Test Editor");
    auto view = make_view(s);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_name_field()->get_text(), "Test Editor");
    auto* button = view->get_editor_button();
    EXPECT_EQ(button->getViewSize(), platform::gui::CRect(241, 22, 297, 36));
    button->setValue(1.0f);
    view->valueChanged(nullptr, button);
    idle();
    EXPECT_TRUE(host_->has_window());
    button->setValue(0.0f);
    view->update(nullptr);
    EXPECT_EQ(button->getValue(), 1.0f);
    press_close_box(window_id());
    idle();
    view->update(nullptr);
    EXPECT_EQ(button->getValue(), 0.0f);
    button->setValue(1.0f);
    view->valueChanged(nullptr, button);
    button->setValue(0.0f);
    view->valueChanged(nullptr, button);
    EXPECT_FALSE(host_->has_window());

    vst_dsp_fx_module& empty = slot(0, "");
    auto none = make_view(empty);
    none->get_editor_button()->setValue(1.0f);
    none->valueChanged(nullptr, none->get_editor_button());
    EXPECT_FALSE(host_->has_window());
    none->update(nullptr);
    EXPECT_EQ(none->get_editor_button()->getValue(), 0.0f);

    auto missing = std::make_unique<vst_dsp_fx_module>("vst fx", 9, dsp::sampler::fx_open, &hosted_plugins().master,
                                                       &hosted_plugins().pool, host_.get(), 0, 0, "Gone Plug-In", "");
    auto shown = make_view(*missing);
    EXPECT_TRUE(shown->shows_available());
    shown->update(nullptr);
    EXPECT_FALSE(shown->shows_available());
    EXPECT_EQ(shown->get_name_field()->text_color, (CColor{200, 80, 60, 255}));
    EXPECT_EQ(shown->get_name_field()->get_text(), "Gone Plug-In");
    shown.reset();
    none.reset();
    view.reset();
}

// By hand (OBERLUNE_HOSTED_REVIEW=1), where Debian's dpf-hosted_plugins-vst is installed: a real
// plug-in's editor in its window beside the slot's panel, as one screenshot for review.
TEST_F(HostedEditorWindow, ByHandADebianPluginsEditorBesideThePanel) {
    const char* wanted = std::getenv("OBERLUNE_HOSTED_REVIEW");
    if (!wanted || std::string(wanted) != "1") GTEST_SKIP() << "set OBERLUNE_HOSTED_REVIEW=1 to take the screenshot";
    const std::string file = "/usr/lib/vst/MVerb-vst.so";
    if (!fs::exists(file)) GTEST_SKIP() << "dpf-hosted_plugins-vst is not installed";
    testing_support::temp_folder temp;
    const std::string root = temp.folder("VST Plug-Ins");
    fs::copy_file(file, fs::path(root) / "MVerb-vst.so");
    vst::vst_library_pool pool(nullptr);
    pool.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
    pool.load(files::filepath(root));
    const std::vector<vst::vst_plugin_info> items = pool.get_items();
    ASSERT_FALSE(items.empty());
    auto s = std::make_unique<vst_dsp_fx_module>("vst fx", 0, dsp::sampler::fx_open, &hosted_plugins().master, &pool,
                                                 host_.get(), items[0].unique_id, 0, items[0].name, "");
    s->set_sample_rate(48000);
    s->set_channel_info(dsp::sampler::audio_channel_info(1));
    s->open_plugin_editor();
    for (int i = 0; i < 30; ++i) {
        idle(1);
        usleep(20000);
    }
    const Window w = window_id();
    ASSERT_NE(w, 0u);
    const auto [width, height] = size(w);
    const auto [x, y] = top_left(w);
    // The slot's panel drawn beside it.
    const CColor panel_ground{38, 45, 54, 255};
    const int panel_width = 306;
    const int shot_width = width + panel_width + 16;
    const int shot_height = std::max(height, 43) + 16;
    XImage* image = XGetImage(client_->display(), w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    platform::gui::COffscreenContext shot(shot_width, shot_height, CColor{20, 24, 30, 255});
    shot.setFillColor(panel_ground);
    shot.fillRect(platform::gui::CRect(8, 8, 8 + panel_width, 8 + 43));
    shot.setFontColor(CColor{216, 221, 227, 255});
    shot.drawString(items[0].name, platform::gui::CRect(14, 28, 8 + 236, 40));
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) {
            const unsigned long p = XGetPixel(image, xx, yy);
            shot.drawPoint(platform::gui::CPoint(panel_width + 16 + xx, 8 + yy),
                           CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
        }
    XDestroyImage(image);
    const std::string folder = std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/effects";
    fs::create_directories(folder);
    EXPECT_TRUE(shot.savePNG(folder + "/hosted_editor.png"));
    (void)x;
    (void)y;
    s->close_plugin_editor();
    EXPECT_FALSE(host_->has_window());
}

} // namespace
