// Files dropped on the zone map of Oberlune's editor in a host's window, under Xvfb: another
// program's XDND drop of a section file hears XdndFinished while the file still waits for the
// next idle pass, which merges its zone into the shown layer and draws it on the map.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "engine/layer/layer_audio.h"
#include "gui/draw_context.h"
#include "hosted_effect.h"
#include "import_form.h"
#include "plugin/layer_patch.h"
#include "plugin/project_patch.h"
#include "vst/vst_interface.h"
#include "vsthost/oberlune_requests.h"
#include "xdnd_source.h"
#include "xvfb_server.h"

namespace {

using platform::gui::CColor;

intptr_t zone_drop_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

// A tenth of a second of a quiet 16-bit mono sine.
void zone_drop_write_wav(const std::string& path) {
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

// A section file of one section with one zone on key 12 over every velocity, without audio.
std::string zone_drop_section_file() {
    dsp::sampler::layer_audio layer("source", 150);
    dsp::sampler::keygroup_settings settings;
    settings.id = 100;
    settings.name = "dropped";
    layer.get_sections().push_back(std::make_unique<dsp::sampler::keygroup>(settings));
    dsp::sampler::zone_settings keys;
    keys.section_id = 100;
    keys.key_low = keys.key_high = keys.root_key = 12;
    keys.name = "key 12";
    layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    std::string bytes;
    patch_files::create_section_file_chunk(bytes, layer, 100);
    return bytes;
}

// The zones of the plug-in's state (the host's chunk, read back) whose sample's URL ends so.
std::size_t zone_drop_samples_in_state(x11_test::hosted_effect& plugin, const std::string& ending) {
    void* data = nullptr;
    const intptr_t size = plugin.call(effGetChunk, 0, 0, &data);
    if (!data || size <= 0) return 0;
    project_patch_reader reader(std::string_view(static_cast<const char*>(data), std::size_t(size)), {}, {}, true,
                                nullptr);
    const std::unique_ptr<project> state = reader.release_project();
    if (!state) return 0;
    std::size_t found = 0;
    for (std::size_t m = 0; m < state->get_multi_count(); ++m)
        for (int32_t l = 0; l < state->get_multi(m).size(); ++l)
            for (const auto& zone : state->get_multi(m)[std::size_t(l)].get_zones()) {
                const std::string& url = zone->sample().get_url();
                if (url.size() >= ending.size() && url.compare(url.size() - ending.size(), ending.size(), ending) == 0)
                    ++found;
            }
    return found;
}

// The host idles the editor, as its GUI thread does, until the drag's thread is done (or the
// hang limit passed).
void zone_drop_idle_until(x11_test::hosted_effect& plugin, const std::atomic<bool>& done) {
    testing_support::wait_until([&] { return done.load(); },
                                [&] {
                                    plugin.call(effEditIdle);
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                });
}

// Another client drags the file to (x, y) of the screen over target and drops it there, while
// the host idles the plug-in's editor (the drop's events reach it only so).
void zone_drop_offer(x11_test::xdnd_source& source, x11_test::hosted_effect& plugin, Window target,
                     const std::string& path, int x, int y) {
    source.target = target;
    source.offered = "file://" + path + "\r\n";
    source.x = x;
    source.y = y;
    std::atomic<bool> done{false};
    std::thread other([&] {
        source.run();
        done = true;
    });
    zone_drop_idle_until(plugin, done);
    other.join();
}

// A click on the editor's page tab "Zones", sent to the editor's window as the server sends it.
void zone_drop_show_zones_page(x11_test::client& host, Window editor) {
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.display = host.display();
        ev.xbutton.window = editor;
        ev.xbutton.root = host.root();
        ev.xbutton.x = 491;
        ev.xbutton.y = 32;
        ev.xbutton.button = Button1;
        ev.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        ev.xbutton.same_screen = True;
        XSendEvent(host.display(), editor, False, NoEventMask, &ev);
    }
    XSync(host.display(), False);
}

TEST(ZoneMapDropInHost, ASectionFileDroppedFromAnotherProgramIsDrawnAfterTheNextIdle) {
    REQUIRE_XVFB();
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    x11_test::hosted_effect plugin;
    ASSERT_EQ(plugin.load(OBERLUNE_PLUGIN_FILE, &zone_drop_host), "");
    x11_test::client host;
    const std::string folder = tmp.folder("one sample");
    zone_drop_write_wav(folder + "/tone_C3.wav");
    std::string path = folder;
    ASSERT_EQ(plugin.call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, path.data()),
              1);
    const std::string section = tmp.file("Dropped.qwis", zone_drop_section_file());

    const Window parent = host.make_window(898, 765);
    ASSERT_EQ(plugin.open_editor(parent), 1);
    plugin.idle(host.display());
    const std::vector<Window> kids = host.children(parent);
    ASSERT_EQ(kids.size(), 1u);
    const auto pixel_at = [&](int x, int y) {
        XImage* image = XGetImage(host.display(), parent, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    };
    zone_drop_show_zones_page(host, kids[0]);
    plugin.idle(host.display());
    // Key 12 at zoom 0: ten pixels a key from the map's left edge at 320, every velocity.
    const int zone_x = 320 + 12 * 10 + 5, zone_y = 341 + 128;
    const CColor before = pixel_at(zone_x, zone_y);

    x11_test::xdnd_source source;
    zone_drop_offer(source, plugin, parent, section, zone_x, zone_y);
    EXPECT_NE(source.finished_flags, -1) << "XdndFinished arrived";
    plugin.idle(host.display(), 4);
    const CColor after = pixel_at(zone_x, zone_y);

    XImage* image = XGetImage(host.display(), parent, 0, 0, 898, 765, AllPlanes, ZPixmap);
    platform::gui::COffscreenContext shot(898, 765);
    for (int y = 0; y < 765; ++y)
        for (int x = 0; x < 898; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.drawPoint(platform::gui::CPoint(x, y), CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
        }
    XDestroyImage(image);
    const std::string review = std::string(OBERLUNE_EDITOR_REVIEW_DIR) + "/mapping";
    std::filesystem::create_directories(review);
    EXPECT_TRUE(shot.savePNG(review + "/drop_x11.png"));
    // A zone without audio is filled red over the map's ground.
    EXPECT_FALSE(after.red == before.red && after.green == before.green && after.blue == before.blue);
    EXPECT_GT(int(after.red), int(after.blue)) << int(after.red) << "," << int(after.green) << "," << int(after.blue);
    plugin.call(effEditClose);
}

// On a desktop: the host's top-level managed by a window manager, the editor a child of it.
// A drag source that finds its target as real ones do (the top-level under the pointer, its
// proxy) lands a WAV on the zone map, whose import asks its layout in a dialog of the host's
// window; the routing goes again with the editor. A top-level that
// takes drops itself keeps them.
TEST(ZoneMapDropInHost, AWavDraggedOntoTheMapOfAnEditorInAManagedTopLevelLands) {
    REQUIRE_XVFB();
    x11_test::window_manager manager;
    REQUIRE_WINDOW_MANAGER(manager);
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    x11_test::hosted_effect plugin;
    ASSERT_EQ(plugin.load(OBERLUNE_PLUGIN_FILE, &zone_drop_host), "");
    x11_test::client host;
    Display* d = host.display();
    const std::string folder = tmp.folder("one sample");
    zone_drop_write_wav(folder + "/tone_C3.wav");
    std::string path = folder;
    ASSERT_EQ(plugin.call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, path.data()),
              1);
    const std::string dropped = tmp.folder("dragged") + "/take.wav";
    zone_drop_write_wav(dropped);
    const Atom aware = host.atom("XdndAware"), proxy = host.atom("XdndProxy");
    const auto has = [&](Window w, Atom property) {
        return x11_test::window_property(d, w, property, AnyPropertyType) != 0;
    };
    // A top-level the manager has taken: it carries WM_STATE.
    const auto managed_window = [&] {
        const Window w = host.make_window(898, 765);
        testing_support::wait_until([&] { return x11_test::client_with_wm_state(d, w, host.atom("WM_STATE"), 3) != 0; },
                                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        return w;
    };

    // A host that handles drops on its top-level itself keeps them.
    {
        const Window own = managed_window();
        const long version = 5;
        XChangeProperty(d, own, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
        XSync(d, False);
        ASSERT_EQ(plugin.open_editor(own), 1);
        plugin.idle(d);
        EXPECT_FALSE(has(own, proxy));
        plugin.call(effEditClose);
        EXPECT_TRUE(has(own, aware)) << "the host's own drop handling stays";
        XDestroyWindow(d, own);
    }

    const Window parent = managed_window();
    ASSERT_NE(x11_test::client_with_wm_state(d, parent, host.atom("WM_STATE"), 3), 0u) << "openbox manages it";
    ASSERT_EQ(plugin.open_editor(parent), 1);
    plugin.idle(d);
    const std::vector<Window> kids = host.children(parent);
    ASSERT_EQ(kids.size(), 1u);
    zone_drop_show_zones_page(host, kids[0]);
    plugin.idle(d);
    const auto pixel_at = [&](int x, int y) {
        XImage* image = XGetImage(d, parent, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p & 0xffffff;
    };
    // Key 12 at zoom 0, as above; the screen point the pointer is at.
    const int zone_x = 320 + 12 * 10 + 5, zone_y = 341 + 128;
    (void)pixel_at;
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(d, parent, host.root(), zone_x, zone_y, &root_x, &root_y, &child);

    x11_test::xdnd_source source;
    source.target = parent;
    source.offered = "file://" + dropped + "\r\n";
    source.x = root_x;
    source.y = root_y;
    std::atomic<bool> done{false};
    bool asked = false;
    std::thread other([&] {
        source.run();
        // The import asks for its layout in a dialog of the host's window: "Quick Import" (Return
        // would take the default, "Cancel").
        const platform::gui::CRect quick = x11_test::audio_import_form().button_rect(4);
        x11_test::client person;
        Display* p = person.display();
        const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
        while (!asked && std::chrono::steady_clock::now() < deadline) {
            for (Window frame : person.children(person.root())) {
                const Window w = x11_test::client_with_wm_state(p, frame, person.atom("WM_STATE"), 2);
                Window owner = 0;
                if (!w || !XGetTransientForHint(p, w, &owner) || owner != parent) continue;
                for (int type : {ButtonPress, ButtonRelease}) {
                    XEvent click{};
                    click.xbutton.type = type;
                    click.xbutton.window = w;
                    click.xbutton.root = person.root();
                    click.xbutton.x = int((quick.left + quick.right) / 2);
                    click.xbutton.y = int((quick.top + quick.bottom) / 2);
                    click.xbutton.button = Button1;
                    click.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                    click.xbutton.same_screen = True;
                    XSendEvent(p, w, False, NoEventMask, &click);
                }
                XSync(p, False);
                asked = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        done = true;
    });
    zone_drop_idle_until(plugin, done);
    other.join();
    EXPECT_TRUE(asked) << "the import's question came as a dialog of the host's window";
    EXPECT_EQ(source.found.top_level, parent);
    EXPECT_EQ(source.found.receiver, kids[0]) << "the top-level routes drags to the editor";
    EXPECT_EQ(source.status_flags & 1, 1) << "the map takes a WAV";
    EXPECT_EQ(source.finished_flags & 1, 1) << "the drop was taken";
    // The import runs after the answer, on the editor's import worker; the host idles on.
    const auto holds_take = [&] { return zone_drop_samples_in_state(plugin, "take.wav") == 1; };
    EXPECT_TRUE(testing_support::wait_until(holds_take,
                                            [&] {
                                                plugin.call(effEditIdle);
                                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                            }))
        << "the layer holds the dropped sample";

    plugin.call(effEditClose);
    EXPECT_FALSE(has(parent, proxy)) << "the routing goes with the editor";
    EXPECT_FALSE(has(parent, aware));
}

// Two instances' editors side by side in one top-level of the host's (each in a window of its
// own there): the first routes the top-level's drops while both are open; whichever stays open
// when the other closes takes them from then on, and a section file dropped on its zone map
// lands there.
TEST(ZoneMapDropInHost, OfTwoEditorsInOneTopLevelTheOneLeftOpenTakesTheDrops) {
    REQUIRE_XVFB();
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    const std::string folder = tmp.folder("one sample");
    zone_drop_write_wav(folder + "/tone_C3.wav");
    const std::string section = tmp.file("Dropped.qwis", zone_drop_section_file());
    x11_test::client host;
    Display* d = host.display();
    const Atom proxy = host.atom("XdndProxy");
    for (const bool first_closes : {true, false}) {
        SCOPED_TRACE(first_closes ? "the first closes" : "the second closes");
        x11_test::hosted_effect plugins[2];
        const Window top = host.make_window(2 * 898, 765);
        Window holders[2] = {}, editors[2] = {};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(plugins[i].load(OBERLUNE_PLUGIN_FILE, &zone_drop_host), "");
            std::string path = folder;
            ASSERT_EQ(plugins[i].call(effVendorSpecific, vst::oberlune_request::vendor,
                                      vst::oberlune_request::load_file, path.data()),
                      1);
            holders[i] = XCreateSimpleWindow(d, top, i * 898, 0, 898, 765, 0, 0, 0x808080);
            XMapWindow(d, holders[i]);
            XSync(d, False);
            ASSERT_EQ(plugins[i].open_editor(holders[i]), 1);
            plugins[i].idle(d);
            const std::vector<Window> kids = host.children(holders[i]);
            ASSERT_EQ(kids.size(), 1u);
            editors[i] = kids[0];
        }
        plugins[1].idle(d);
        EXPECT_EQ(Window(x11_test::window_property(d, top, proxy, XA_WINDOW)), editors[0]) << "the first routes";
        const int closing = first_closes ? 0 : 1, kept = 1 - closing;
        plugins[closing].call(effEditClose);
        // The one left open looks again at its top-level within a second of idling.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Window(x11_test::window_property(d, top, proxy, XA_WINDOW)) != editors[kept] &&
               std::chrono::steady_clock::now() < deadline) {
            plugins[kept].call(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(Window(x11_test::window_property(d, top, proxy, XA_WINDOW)), editors[kept]);
        zone_drop_show_zones_page(host, editors[kept]);
        plugins[kept].idle(d);
        // Key 12 on its zone map, in the screen's coordinates.
        int root_x = 0, root_y = 0;
        Window child = 0;
        XTranslateCoordinates(d, editors[kept], host.root(), 320 + 12 * 10 + 5, 341 + 128, &root_x, &root_y, &child);
        x11_test::xdnd_source source;
        zone_drop_offer(source, plugins[kept], top, section, root_x, root_y);
        EXPECT_EQ(source.found.receiver, editors[kept]) << "the top-level routes drags to the editor left open";
        EXPECT_EQ(source.finished_flags & 1, 1) << "its zone map took the drop";
        plugins[kept].call(effEditClose);
        EXPECT_EQ(x11_test::window_property(d, top, proxy, XA_WINDOW), 0) << "the routing goes with the last";
        XDestroyWindow(d, top);
        XSync(d, False);
    }
}

} // namespace
