// A library's custom panel in Oberlune's editor in a host's window, under Xvfb: the built
// shared object loaded through VSTPluginMain with a content folder that holds our demo
// product, a layer file of that product loaded, the editor opened as a child of a window the
// test made and looked at with XGetImage.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "editor/panels/demo_panel.h"
#include "gui/draw_context.h"
#include "hosted_effect.h"
#include "vst/vst_interface.h"
#include "vsthost/oberlune_requests.h"
#include "xvfb_server.h"

namespace panel_in_host_test {

using platform::gui::CColor;

intptr_t panel_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

void put_be32(std::string& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 0xFF);
}

// A layer file as docs/formats.md lays it out, holding only its patch information: the name
// and, as text 7, the product whose panel it shows.
std::string layer_file(const std::string& name, const std::string& product) {
    std::string texts;
    for (uint32_t i = 0; i < 11; ++i) {
        const std::string t = i == 0 ? name : i == 7 ? product : std::string();
        texts += "strn";
        put_be32(texts, uint32_t(8 + t.size()));
        put_be32(texts, i);
        put_be32(texts, uint32_t(t.size()));
        texts += t;
    }
    std::string payload;
    put_be32(payload, 1000);
    payload += "pinf";
    put_be32(payload, uint32_t(24 + texts.size()));
    put_be32(payload, 2000);
    payload += std::string(20, '\0');
    payload += texts;
    // The layer payload's scrambling: 510 key bytes, the top bytes of a xorshift sequence.
    std::array<uint8_t, 510> key{};
    uint32_t x = 0x4F424C31u;
    for (uint8_t& b : key) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 24);
    }
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = char(uint8_t(payload[i]) ^ key[i % key.size()]);
    std::string file = "lyrc";
    put_be32(file, uint32_t(payload.size()));
    return file + payload;
}

class PanelInHost : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        env.set_program_folders(tmp);
        // The product configuration is read when the first instance starts.
        panel_demo::write_demo_library(tmp / "content/config/demo");
        const std::string failure = plugin_.load(OBERLUNE_PLUGIN_FILE, &panel_host);
        ASSERT_TRUE(failure.empty()) << failure;
        client_ = std::make_unique<x11_test::client>();
    }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
        return plugin_.call(opcode, index, value, ptr, opt);
    }
    CColor pixel(XImage* image, int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    std::unique_ptr<x11_test::client> client_;
    x11_test::hosted_effect plugin_;
};

TEST_F(PanelInHost, TheLayersPanelShowsOnPageZeroInTheHostsWindow) {
    const std::string path = tmp.file("Demo Strings.qwil", layer_file("Demo Strings", "Demo"));
    std::string request = path;
    const intptr_t loaded =
        call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, request.data());
    std::string error(vst::oberlune_request::error_text_size, '\0');
    call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::get_error_text, error.data());
    ASSERT_EQ(loaded, 1) << error.c_str();

    const Window parent = client_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent), 1);
    plugin_.idle(client_->display(), 5);
    XImage* image = XGetImage(client_->display(), parent, 0, 0, 898, 765, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The panel's own picture in the page area from (320, 49): its title bar and a group's fill.
    const CColor title{0x26, 0x30, 0x3b, 255}, group{0x21, 0x2a, 0x33, 255};
    EXPECT_EQ(pixel(image, 320 + 30, 49 + 20), title);
    EXPECT_EQ(pixel(image, 320 + 300, 49 + 150), group);
    // For review: the window as the host shows it.
    platform::gui::COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) shot.drawPoint(platform::gui::CPoint(x, y), pixel(image, x, y));
    std::filesystem::create_directories(std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/panels");
    EXPECT_TRUE(shot.savePNG(std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/panels/demo_panel_in_host.png"));
    XDestroyImage(image);
    call(effEditClose);
}

} // namespace panel_in_host_test
