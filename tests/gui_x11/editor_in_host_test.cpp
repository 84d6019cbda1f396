// The test instrument's editor opened the way a host opens it: dlopen, effEditGetRect,
// effEditOpen with a window the test made, effEditIdle, effEditClose. Under Xvfb.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <filesystem>
#include <set>
#include <tuple>
#include <vector>

#include "gui/draw_context.h"
#include "hosted_effect.h"
#include "vst/vst_interface.h"
#include "xvfb_server.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;

struct recorded {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};
std::vector<recorded> g_calls;

intptr_t host(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    g_calls.push_back({opcode, index, value, opt});
    if (opcode == audioMasterVersion) return 2400;
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

std::vector<std::tuple<int32_t, int32_t, intptr_t>> calls_of(std::initializer_list<int32_t> opcodes) {
    std::vector<std::tuple<int32_t, int32_t, intptr_t>> out;
    for (const recorded& c : g_calls)
        for (int32_t op : opcodes)
            if (c.opcode == op) out.emplace_back(c.opcode, c.index, c.opcode == audioMasterAutomate ? intptr_t(c.opt) : c.value);
    return out;
}

// The instrument loaded and opened, its editor not yet.
class EditorInHost : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        g_calls.clear();
        const std::string failure = plugin_.load(OBERLUNE_TEST_EDITOR, &host);
        ASSERT_TRUE(failure.empty()) << failure;
        effect_ = plugin_.effect();
        client_ = std::make_unique<x11_test::client>();
    }

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
        return plugin_.call(opcode, index, value, ptr, opt);
    }
    void idle(int times = 3) { plugin_.idle(client_->display(), times); }
    Window open_editor() {
        ERect* rect = nullptr;
        EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
        EXPECT_NE(rect, nullptr);
        parent_ = client_->make_window(rect->right - rect->left, rect->bottom - rect->top);
        EXPECT_EQ(call(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent_))), 1);
        idle();
        const auto kids = client_->children(parent_);
        EXPECT_EQ(kids.size(), 1u);
        return kids.empty() ? 0 : kids.front();
    }
    CColor pixel(XImage* image, int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }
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

    std::unique_ptr<x11_test::client> client_;
    x11_test::hosted_effect plugin_;
    AEffect* effect_ = nullptr;
    Window parent_ = 0;
};

TEST_F(EditorInHost, OpensAsChildShowsTheControlAndTakesAClick) {
    const Window child = open_editor();
    ASSERT_NE(child, 0u);
    XWindowAttributes attrs{};
    XGetWindowAttributes(client_->display(), child, &attrs);
    EXPECT_EQ(std::make_pair(attrs.width, attrs.height), std::make_pair(898, 765));

    XImage* image = XGetImage(client_->display(), parent_, 0, 0, 898, 765, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The level box at (40, 40, 200, 120) in its colour, the frame's background around it.
    EXPECT_EQ(pixel(image, 120, 70), (CColor{40, 160, 220, 255}));
    EXPECT_EQ(pixel(image, 10, 10), (CColor{30, 30, 30, 255}));
    std::set<unsigned long> colours;
    for (int y = 0; y < 765; y += 7)
        for (int x = 0; x < 898; x += 7) colours.insert(XGetPixel(image, x, y));
    EXPECT_GT(colours.size(), 1u);
    // For review: the window as the host shows it.
    COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), pixel(image, x, y));
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    EXPECT_TRUE(shot.savePNG(std::string(OBERLUNE_REVIEW_DIR) + "/test_editor.png"));
    XDestroyImage(image);

    g_calls.clear();
    click(child, 120, 80);
    idle();
    using call_t = std::tuple<int32_t, int32_t, intptr_t>;
    EXPECT_EQ(calls_of({audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}),
              (std::vector<call_t>{{audioMasterBeginEdit, 0, 0}, {audioMasterAutomate, 0, 1}, {audioMasterEndEdit, 0, 0}}));
    EXPECT_EQ(effect_->getParameter(effect_, 0), 1.0f);

    call(effEditClose);
    XSync(client_->display(), False);
    EXPECT_TRUE(client_->children(parent_).empty());
}

TEST_F(EditorInHost, ResizesBetweenTheTwoHeightsThroughSizeWindow) {
    const Window child = open_editor();
    ASSERT_NE(child, 0u);
    const auto height = [&] {
        XWindowAttributes attrs{};
        XGetWindowAttributes(client_->display(), child, &attrs);
        return std::make_pair(attrs.width, attrs.height);
    };
    g_calls.clear();
    for (const float tall : {0.0f, 1.0f}) {
        effect_->setParameter(effect_, 1, tall);
        idle();
        EXPECT_EQ(height(), std::make_pair(898, tall > 0 ? 765 : 646));
        ERect* rect = nullptr;
        call(effEditGetRect, 0, 0, &rect);
        EXPECT_EQ(rect->bottom, tall > 0 ? 765 : 646);
    }
    using call_t = std::tuple<int32_t, int32_t, intptr_t>;
    EXPECT_EQ(calls_of({audioMasterSizeWindow}),
              (std::vector<call_t>{{audioMasterSizeWindow, 898, 646}, {audioMasterSizeWindow, 898, 765}}));
    call(effEditClose);
}

TEST_F(EditorInHost, ABadWindowIdFailsTheOpenAndLeavesTheHostRunning) {
    // An id in the test client's range that names no window.
    const Window bogus = client_->make_window(10, 10) + 0x1234;
    EXPECT_EQ(call(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(bogus))), 0);
    idle();
    // The editor works afterwards on a real window.
    EXPECT_NE(open_editor(), 0u);
    call(effEditClose);
}

} // namespace
