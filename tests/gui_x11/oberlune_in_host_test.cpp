// Oberlune's editor in a host's window, under Xvfb: the built shared object loaded through
// VSTPluginMain, its editor opened as a child of a window the test made, looked at with
// XGetImage, then opened and closed a hundred times.
#include <dirent.h>

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "gui/draw_context.h"
#include "hosted_effect.h"
#include "vst/vst_interface.h"
#include "vsthost/oberlune_requests.h"
#include "xvfb_server.h"

// The sanitizer's allocator statistics; absent (null) in a build without a sanitizer.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace {

using platform::gui::CColor;

std::size_t heap_in_use() { return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0; }

std::vector<std::tuple<int32_t, int32_t, intptr_t>> g_calls;

intptr_t host(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
    g_calls.emplace_back(opcode, index, value);
    if (opcode == audioMasterVersion) return 2400;
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

int open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// A second of a quiet 16-bit mono sine, as a WAV file.
void write_wav(const std::string& path) {
    const uint32_t rate = 44100, frames = 4410;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t(3000.0 * std::sin(i * 0.06))));
}

class OberluneInHost : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        env.set_program_folders(tmp);
        g_calls.clear();
        const std::string failure = plugin_.load(OBERLUNE_PLUGIN_FILE, &host);
        ASSERT_TRUE(failure.empty()) << failure;
        effect_ = plugin_.effect();
        client_ = std::make_unique<x11_test::client>();
    }

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
        return plugin_.call(opcode, index, value, ptr, opt);
    }
    void idle(int times = 3) { plugin_.idle(client_->display(), times); }
    std::pair<int, int> size_of(Window w) {
        XWindowAttributes attrs{};
        XGetWindowAttributes(client_->display(), w, &attrs);
        return {attrs.width, attrs.height};
    }
    // The pixel of bitmap n as the skin generator paints it from the catalogue.
    static CColor skin_pixel(int32_t n, int x, int y) {
        static const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
        return quendel::skin::paint_bitmap(*skin.find(n), skin.file_name()).at(x, y);
    }
    CColor pixel(XImage* image, int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }
    // A layer from a folder of one WAV file, selected: page 0 shows its own picture.
    void load_a_layer() {
        const std::string folder = tmp.folder("one sample");
        write_wav(folder + "/tone_C3.wav");
        std::string path = folder;
        const intptr_t loaded = call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file,
                                     path.data());
        std::string error(vst::oberlune_request::error_text_size, '\0');
        call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::get_error_text, error.data());
        ASSERT_EQ(loaded, 1) << error.c_str();
    }

    // A press and a release of the first button at a point of the window.
    void click(Window window, int x, int y) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent ev{};
            ev.xbutton.type = type;
            ev.xbutton.display = client_->display();
            ev.xbutton.window = window;
            ev.xbutton.root = client_->root();
            ev.xbutton.x = x;
            ev.xbutton.y = y;
            ev.xbutton.button = Button1;
            ev.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            ev.xbutton.same_screen = True;
            XSendEvent(client_->display(), window, False, NoEventMask, &ev);
        }
        XSync(client_->display(), False);
    }
    // The window's pixels in a rectangle.
    std::vector<CColor> pixels(Window w, int left, int top, int width, int height) {
        XImage* image = XGetImage(client_->display(), w, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        std::vector<CColor> out;
        if (!image) return out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(pixel(image, x, y));
        XDestroyImage(image);
        return out;
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    std::unique_ptr<x11_test::client> client_;
    x11_test::hosted_effect plugin_;
    AEffect* effect_ = nullptr;
};

TEST_F(OberluneInHost, TheEditorOpensAsAChildOfTheHostsWindowWithItsPictures) {
    EXPECT_NE(effect_->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(std::make_pair(rect->right - rect->left, rect->bottom - rect->top), std::make_pair(898, 765));
    load_a_layer();
    const Window parent = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    idle();
    const std::vector<Window> kids = client_->children(parent);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(size_of(kids[0]), std::make_pair(898, 765));

    XImage* image = XGetImage(client_->display(), parent, 0, 0, 898, 765, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The frame's picture (bitmap 1) in the left strip, the header above it and the top bar
    // above its page tabs; page 0's picture (bitmap 28) in the page area from (320, 49).
    for (const auto& [x, y] : {std::pair{160, 400}, std::pair{160, 100}, std::pair{600, 10}, std::pair{10, 10}})
        EXPECT_EQ(pixel(image, x, y), skin_pixel(1, x, y)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{200, 100}, std::pair{8, 100}, std::pair{300, 400}})
        EXPECT_EQ(pixel(image, 320 + x, 49 + y), skin_pixel(28, x, y)) << x << ", " << y;
    // For review: the window as the host shows it.
    platform::gui::COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), pixel(image, x, y));
    std::filesystem::create_directories(OBERLUNE_EDITOR_REVIEW_DIR);
    EXPECT_TRUE(shot.savePNG(std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/host_window.png"));
    XDestroyImage(image);

    call(effEditClose);
    XSync(client_->display(), False);
    EXPECT_TRUE(client_->children(parent).empty());
}

// The browser page in the host's window: its tab chosen by a click, then the audio files'
// tab, after which the bottom bar shows the audio browser's buttons instead of the batch tool.
TEST_F(OberluneInHost, TheBrowserPagesTypeTabsSwitchItsBottomBarInAWindow) {
    const Window parent = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    idle();
    const std::vector<Window> kids = client_->children(parent);
    ASSERT_EQ(kids.size(), 1u);
    click(kids[0], 676, 32);
    idle();
    const std::vector<CColor> layers_bar = pixels(parent, 325, 621, 300, 16);
    click(kids[0], 724, 62);
    idle();
    const std::vector<CColor> audio_bar = pixels(parent, 325, 621, 300, 16);
    ASSERT_FALSE(layers_bar.empty());
    EXPECT_NE(layers_bar, audio_bar);
    // For review: the window with the audio browser shown.
    XImage* image = XGetImage(client_->display(), parent, 0, 0, 898, 765, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    platform::gui::COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), pixel(image, x, y));
    std::filesystem::create_directories(OBERLUNE_EDITOR_REVIEW_DIR);
    EXPECT_TRUE(shot.savePNG(std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/host_window_audio_browser.png"));
    XDestroyImage(image);
    call(effEditClose);
}

// The zone page in the host's window: the zone map shows the loaded layer's zone, and a click
// on it in the window selects it (its fill turns to the selected colour).
TEST_F(OberluneInHost, TheZoneMapShowsAndSelectsTheLayersZoneInTheWindow) {
    load_a_layer();
    const Window parent = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    idle();
    const std::vector<Window> kids = client_->children(parent);
    ASSERT_EQ(kids.size(), 1u);
    const auto grab = [&](const char* name) {
        XImage* image = XGetImage(client_->display(), parent, 0, 0, 898, 765, AllPlanes, ZPixmap);
        platform::gui::COffscreenContext shot(898, 765);
        for (int y = 0; y < 765; ++y)
            for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), pixel(image, x, y));
        const std::string folder = std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/zone";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(shot.savePNG(folder + "/" + name));
        XDestroyImage(image);
        return shot.getPixel(320 + 280, 341 + 128);
    };
    // The page tab "Zones", then the map's middle, inside the layer's zone.
    click(kids[0], 491, 32);
    idle();
    const CColor before = grab("zone_map_x11.png");
    click(kids[0], 320 + 280, 341 + 128);
    idle();
    const CColor after = grab("zone_map_x11_selected.png");
    // Unselected and selected fills are blue and orange over the map's ground.
    EXPECT_GT(int(before.blue), int(before.red)) << int(before.red) << "," << int(before.green) << "," << int(before.blue);
    EXPECT_GT(int(after.red), int(after.blue)) << int(after.red) << "," << int(after.green) << "," << int(after.blue);
    call(effEditClose);
}

// The whole editor in the host's window, every control built: its first complete picture kept
// for review, and the time from effEditOpen to the blit that completed it printed (speed is
// measured in bench/editor/editor_open_bench; the time here includes the window system's).
TEST_F(OberluneInHost, TheWholeEditorsFirstPictureReachesTheHostsWindow) {
    load_a_layer();
    const Window parent = client_->make_window(898, 765);
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    XSync(client_->display(), False);
    // The window's picture after the opening and after each idle pass, with the time it was
    // there, less the time the test spent reading the pictures before it.
    std::vector<std::vector<CColor>> shots;
    std::vector<double> shown_at;
    double reading = 0;
    for (int pass = 0; pass < 8; ++pass) {
        if (pass > 0) idle(1);
        const clock::time_point now = clock::now();
        shown_at.push_back(std::chrono::duration<double, std::milli>(now - start).count() - reading);
        shots.push_back(pixels(parent, 0, 0, 898, 765));
        reading += std::chrono::duration<double, std::milli>(clock::now() - now).count();
    }
    const std::vector<CColor>& whole = shots.back();
    ASSERT_EQ(whole.size(), std::size_t(898 * 765));
    std::size_t first = 0;
    while (shots[first] != whole) ++first;
    std::cout << "effEditOpen to the first complete blit: " << shown_at[first] << " ms (" << first
              << " idle passes)\n";
    // It is the editor's picture: the frame's bitmap in the left strip, page 0's in the page.
    for (const auto& [x, y] : {std::pair{160, 400}, std::pair{600, 10}})
        EXPECT_EQ(whole[std::size_t(y * 898 + x)], skin_pixel(1, x, y)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{300, 400}})
        EXPECT_EQ(whole[std::size_t((49 + y) * 898 + 320 + x)], skin_pixel(28, x, y)) << x << ", " << y;
    platform::gui::COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), whole[std::size_t(y * 898 + x)]);
    std::filesystem::create_directories(OBERLUNE_EDITOR_REVIEW_DIR);
    EXPECT_TRUE(shot.savePNG(std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/host_window_full.png"));
    call(effEditClose);
    XSync(client_->display(), False);
    EXPECT_TRUE(client_->children(parent).empty());
}

// A hundred openings and closings as a host makes them: nothing stays behind, no descriptor,
// no window and no memory beyond what the first cycle settled.
TEST_F(OberluneInHost, AHundredOpeningsAndClosingsLeaveNothingBehind) {
    const Window parent = client_->make_window(898, 765);
    const auto cycle = [&] {
        ASSERT_EQ(plugin_.open_editor(parent), 1);
        idle(3);
        call(effEditClose);
        XSync(client_->display(), False);
    };
    cycle();
    const int descriptors = open_descriptors();
    const std::size_t heap = heap_in_use();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < 100; ++i) cycle();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "open, three idles and close: " << ms / 99.0 << " ms a cycle\n";
    EXPECT_TRUE(client_->children(parent).empty());
    EXPECT_EQ(open_descriptors(), descriptors);
    const std::size_t after = heap_in_use();
    EXPECT_LT(after, heap + 256 * 1024) << "heap in use grew from " << heap << " to " << after << " bytes";
}

TEST_F(OberluneInHost, HostMisbehaviourEndsInNothingWorseThanARefusedCall) {
    // Closing, idling and keys before any opening.
    call(effEditClose);
    call(effEditIdle);
    EXPECT_EQ(call(effEditKeyDown, 'a'), 0);
    // A window id that names no window.
    const Window bogus = client_->make_window(10, 10) + 0x1234;
    EXPECT_EQ(plugin_.open_editor(bogus), 0);
    // Opening twice closes the first window.
    const Window parent = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    idle();
    EXPECT_EQ(client_->children(parent).size(), 1u);
    // The host destroys its window under the open editor; idle and close still work.
    XDestroyWindow(client_->display(), parent);
    XSync(client_->display(), False);
    idle();
    call(effEditClose);
    call(effEditClose);
    // And the editor opens again on a new window.
    const Window again = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(again), 1);
    idle();
    EXPECT_EQ(client_->children(again).size(), 1u);
    // The plug-in goes with its editor open (the fixture's effClose).
}

// The alternates and legato page in the window: its step lists draw their rows from the sheet.
TEST_F(OberluneInHost, TheAlternatesPageShowsItsStepListsInTheWindow) {
    load_a_layer();
    const Window parent = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    idle();
    const std::vector<Window> kids = client_->children(parent);
    ASSERT_EQ(kids.size(), 1u);
    // The page tab "Alternates".
    click(kids[0], 568, 32);
    idle();
    XImage* image = XGetImage(client_->display(), parent, 0, 0, 898, 765, AllPlanes, ZPixmap);
    platform::gui::COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), pixel(image, x, y));
    XDestroyImage(image);
    const std::string folder = std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/mapping";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shot.savePNG(folder + "/alternates_page_x11.png"));
    // Inside the main list's fifth row: the sheet's step row (#1d232a).
    const CColor row = shot.getPixel(320 + 150, 49 + 88 + 4 * 20 + 10);
    EXPECT_NEAR(int(row.red), 0x1d, 6);
    EXPECT_NEAR(int(row.green), 0x23, 6);
    EXPECT_NEAR(int(row.blue), 0x2a, 6);
    call(effEditClose);
}

} // namespace
