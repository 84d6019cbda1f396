// The scanning picture over a browser holder made on the test's folders, its layer browser held
// inside a scan by the worker's hook: idle it shows the still image, busy it runs its twelve
// frames 83 ms apart, a long pause or a jump of the clock lands on the frame the time gives in
// one step, the 32-bit clock wraps under it, and an idle or invalid current type reads as idle.
#include "editor/browser/files_scanning_picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "editor/browser/global_obl_browser_info.h"
#include "gui/frame.h"
#include "layer_browser_fixture.h"
#include "probe_bitmap.h"

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::files_scanning_picture;
using quendel::global_obl_browser_info;

struct scanning_fixture : layer_test::layer_fixture {
    scanning_fixture() {
        write_layer(std::string(layers) + "/held.qwil");
        quendel::browser_roots roots;
        roots.layers = files::filepath(tmp / layers);
        holder = std::make_unique<global_obl_browser_info>(roots, global().get_file_access(), global().get_libraries(),
                                                           engine());
        EXPECT_TRUE(browser_test::wait_idle(holder->layers));
        EXPECT_TRUE(browser_test::wait_idle(holder->audio));
        EXPECT_TRUE(browser_test::wait_idle(holder->midi_files));
        holder->layers.set_scan_hook(&gate);
    }
    ~scanning_fixture() {
        gate.release();
        EXPECT_TRUE(browser_test::wait_idle(holder->layers));
        holder->layers.set_scan_hook(nullptr);
        holder.reset();
    }
    // A rescan of the home tree held inside its one file.
    void hold_scan() {
        gate.hold_at("held.qwil");
        holder->layers.update_home_tree();
        ASSERT_TRUE(gate.wait_arrived());
        ASSERT_TRUE(holder->is_scanning());
    }
    void end_scan() {
        gate.release();
        ASSERT_TRUE(browser_test::wait_idle(holder->layers));
    }
    // Without a frame; the test's reference goes at its end.
    struct picture_release {
        void operator()(files_scanning_picture* p) const { p->forget(); }
    };
    using picture_ptr = std::unique_ptr<files_scanning_picture, picture_release>;
    picture_ptr make_picture(global_obl_browser_info* over) {
        return picture_ptr(new files_scanning_picture(CRect(346, 34, 362, 50), -598, nullptr, CPoint(571, 1), 12, 16,
                                                      12, over));
    }
    picture_ptr make_picture() { return make_picture(holder.get()); }

    browser_test::gate_hook gate;
    std::unique_ptr<global_obl_browser_info> holder;
};

// The steps of one scan, each time in milliseconds of the toolkit's clock.
TEST(files_scanning_picture, RunsItsFramesWhileTheBrowserScansAndRestsOtherwise) {
    scanning_fixture f;
    auto picture = f.make_picture();
    EXPECT_EQ(picture->frame_ms(), 83);
    picture->step(1000);
    EXPECT_FALSE(picture->running);
    EXPECT_EQ(picture->drawn_image(), 12);
    f.hold_scan();
    const struct {
        const char* what;
        int32_t now;
        float value;
        int32_t image;
    } rows[] = {
        {"busy: frame 0 from the start", 2000, 1, 0},
        {"83 ms on", 2083, 1, 1},
        {"82 ms after that", 2165, 1, 1},
        {"one more", 2166, 1, 2},
        {"twelve frames after the start", 2000 + 12 * 83, 1, 0},
        // 3600000 / 83 = 43373 frames, 5 beyond whole turns; the noted time moves on by them.
        {"an hour's pause in one step", 2996 + 3600000, 1, 5},
        {"the next frame after it", 2996 + 43373 * 83 + 83, 1, 6},
        // A clock that went back starts the frame anew at once.
        {"the clock set back", 1000, 1, 6},
        {"83 ms after that", 1083, 1, 7},
    };
    for (const auto& r : rows) {
        picture->step(r.now);
        EXPECT_FLOAT_EQ(picture->getValue(), r.value) << r.what;
        EXPECT_EQ(picture->drawn_image(), r.image) << r.what;
    }
    f.end_scan();
    picture->step(1100);
    EXPECT_FALSE(picture->running);
    EXPECT_FLOAT_EQ(picture->getValue(), 0.0f);
    EXPECT_EQ(picture->drawn_image(), 12);
}

TEST(files_scanning_picture, TheFramesGoOnWhileTheClockWraps) {
    scanning_fixture f;
    auto picture = f.make_picture();
    f.hold_scan();
    picture->step(INT32_MAX - 40);
    EXPECT_EQ(picture->drawn_image(), 0);
    picture->step(INT32_MIN + 42);  // 83 ms later
    EXPECT_EQ(picture->drawn_image(), 1);
    picture->step(INT32_MIN + 42 + 83 * 3);
    EXPECT_EQ(picture->drawn_image(), 4);
}

// The picture asks about the type the page shows, not about the browser that scans.
TEST(files_scanning_picture, AnIdleOrInvalidCurrentTypeReadsAsIdle) {
    scanning_fixture f;
    auto picture = f.make_picture();
    f.hold_scan();
    picture->step(10);
    EXPECT_TRUE(picture->running);
    for (int32_t type : std::initializer_list<int32_t>{global_obl_browser_info::type_audio_files,
                                                      global_obl_browser_info::type_midi_files, 7, -1}) {
        f.holder->browser_type = type;
        EXPECT_FALSE(f.holder->is_scanning()) << type;
        picture->step(20);
        EXPECT_FALSE(picture->running) << type;
        EXPECT_EQ(picture->drawn_image(), 12) << type;
        f.holder->browser_type = global_obl_browser_info::type_layers;
        picture->step(30);
        EXPECT_TRUE(picture->running) << type;
    }
    // Without a holder it never runs.
    auto alone = f.make_picture(nullptr);
    alone->step(5);
    EXPECT_FALSE(alone->running);
}

// Drawn from the strip: frame k from (571, 1 + 16 k), the still image from (571, 193).
TEST(files_scanning_picture, DrawsTheFrameOrTheStillImageFromTheStrip) {
    scanning_fixture f;
    gui_test::gui_driver driver;
    auto* frame = new platform::gui::CFrame(CRect(0, 0, 400, 100), std::make_unique<platform::gui::headless_port>(400, 100));
    driver.attach(frame);
    platform::gui::CBitmap* strip = gui_test::make_probe_bitmap(600, 220);
    auto* picture = new files_scanning_picture(CRect(346, 34, 362, 50), -598, strip, CPoint(571, 1), 12, 16, 12,
                                               f.holder.get());
    strip->forget();
    frame->addView(picture);
    driver.render();
    EXPECT_EQ(driver.source_at(346, 34), CPoint(571, 193));
    EXPECT_EQ(driver.source_at(361, 49), CPoint(586, 208));
    f.hold_scan();
    driver.idle();
    driver.render();
    EXPECT_EQ(driver.source_at(346, 34), CPoint(571, 1));
    driver.advance_ms(83);
    driver.idle();
    driver.render();
    EXPECT_EQ(driver.source_at(346, 34), CPoint(571, 17));
    f.end_scan();
    driver.idle();
    driver.render();
    EXPECT_EQ(driver.source_at(346, 34), CPoint(571, 193));
    frame->forget();
}

// By the probe: twelve steps of 83 ms turn the strip once; a switch of the page to a type whose
// browser is idle shows the still image at the next pass, and back to the scanning one frame 0.
TEST(files_scanning_picture, TurnsOnceInTwelveStepsAndFollowsTheCurrentType) {
    scanning_fixture f;
    gui_test::gui_driver driver;
    auto* frame = new platform::gui::CFrame(CRect(0, 0, 400, 100), std::make_unique<platform::gui::headless_port>(400, 100));
    driver.attach(frame);
    platform::gui::CBitmap* strip = gui_test::make_probe_bitmap(600, 220);
    auto* picture = new files_scanning_picture(CRect(346, 34, 362, 50), -598, strip, CPoint(571, 1), 12, 16, 12,
                                               f.holder.get());
    strip->forget();
    frame->addView(picture);
    f.hold_scan();
    const auto shown = [&] {
        driver.idle();
        driver.render();
        return driver.source_at(346, 34);
    };
    EXPECT_EQ(shown(), CPoint(571, 1));
    for (int k = 1; k <= 12; ++k) {
        driver.advance_ms(83);
        EXPECT_EQ(shown(), CPoint(571, 1 + 16 * (k % 12))) << k;
    }
    f.holder->browser_type = global_obl_browser_info::type_projects;
    EXPECT_EQ(shown(), CPoint(571, 193));
    f.holder->browser_type = global_obl_browser_info::type_layers;
    EXPECT_EQ(shown(), CPoint(571, 1));
    f.end_scan();
    EXPECT_EQ(shown(), CPoint(571, 193));
    frame->forget();
}

} // namespace
