// The wave display as event scripts: presses, moves and releases on the toolkit's fake clock,
// with the (tag, value) reports and preview messages its listener receives.
#include "editor/sample/wave_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/test_wait.h"
#include "controls/slider_scrolling.h"
#include "gui/ticks.h"
#include "voice/auto_slice_detector.h"
#include "voice/zone_sample.h"

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::wave_display;

constexpr int32_t wave_left = platform::gui::kLButton;
constexpr int32_t wave_shift = platform::gui::kShift;
constexpr int32_t wave_option = platform::gui::kAlt;

class wave_recorder : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(VST::Controls::CDrawContext*, platform::gui::CControl* c) override {
        reports.emplace_back(c->getTag(), c->getValue());
    }
    int32_t message(int32_t id, void* data) override {
        const auto* r = static_cast<const int32_t*>(data);
        previews.push_back({id, r[0], r[1]});
        return 0;
    }
    std::vector<std::pair<int32_t, float>> reports;
    std::vector<std::vector<int32_t>> previews;
};

float wave_value(int64_t f, uint32_t c) { return 0.8f * float(std::sin(double(f) * (c == 0 ? 0.02 : 0.005))); }

// Generated frames, then a source over them (the frames are made first).
struct wave_frames {
    wave_frames(int64_t length, uint32_t channels, const std::function<float(int64_t, uint32_t)>& value)
        : data(channels, std::vector<float>(std::size_t(length))) {
        for (uint32_t c = 0; c < channels; ++c)
            for (int64_t f = 0; f < length; ++f) data[c][std::size_t(f)] = value(f, c);
        for (auto& d : data) pointers.push_back(d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

class wave_test_source : private wave_frames, public audio::static_buffer_sample_source {
public:
    using value_function = std::function<float(int64_t, uint32_t)>;
    wave_test_source(int64_t length, uint32_t channels, const value_function& value = wave_value)
        : wave_frames(length, channels, value),
          static_buffer_sample_source(pointers.data(), length, channels, 0, 44100.0f) {}
};

int32_t wave_fake_now = 1000;
int32_t wave_fake_ticks(void*) { return wave_fake_now; }

// A display at the page's place over a 5000-frame stereo sample, 10 frames per pixel from frame
// 0, so frame = (x - 2) * 10.
struct wave_display_fixture {
    wave_display_fixture() : source(5000, 2), part(&source, nullptr, "file:/x.wav") {
        platform::gui::set_tick_source(&wave_fake_ticks, nullptr);
        display = new wave_display(CRect(2, 84, 571, 211), &listener, VST::quendel::wave_display_look(), &scroller);
        display->show_sample(&part, true, nullptr);
        display->set_zoom(10.0f);
        display->set_scroll_offset(0.0);
        audio::loop_region loop(2, 1000, 4000, 500, 0);
        part.set_loop(loop);
    }
    ~wave_display_fixture() {
        display->forget();
        platform::gui::set_tick_source(nullptr, nullptr);
    }
    // Markers at 1000 (detected), 2000 (by hand), 3000 (detected, switched off) and 4000
    // (detected, locked), published; the display takes them.
    void slice_markers() {
        tools::marker_list list(5000);
        list.add_marker(1000, 1000, 0, "");
        list.add_marker(-1, 2000, 0, "");
        list.add_marker(3000, 3000, tools::marker::flag_removed, "");
        list.add_marker(4000, 4000, tools::marker::flag_keep, "");
        list.update_ends();
        part.slices().create(list);
        display->reload_markers();
        display->set_slice_mode(true);
    }
    void press(int32_t x, int32_t y, int32_t buttons = wave_left) {
        CPoint p(x, y);
        display->onMouseDown(p, buttons);
    }
    void move(int32_t x, int32_t y, int32_t buttons = wave_left) {
        CPoint p(x, y);
        display->onMouseMoved(p, buttons);
    }
    void release(int32_t x, int32_t y, int32_t after_ms = 50) {
        wave_fake_now += after_ms;
        CPoint p(x, y);
        display->onMouseUp(p, 0);
    }
    std::vector<std::pair<int32_t, int32_t>> marker_rows() const {
        std::vector<std::pair<int32_t, int32_t>> rows;
        const tools::marker_list_ptr copy = display->get_marker_copy();
        for (std::size_t i = 0; copy && i < copy->size(); ++i)
            rows.emplace_back(copy->at(i)->get_start(), int32_t(copy->at(i)->get_flags()));
        return rows;
    }

    wave_test_source source;
    dsp::sampler::zone_sample part;
    wave_recorder listener;
    VST::quendel::audio_scrolling scroller{nullptr, nullptr};
    wave_display* display = nullptr;
};

constexpr int32_t wave_top = 84;
constexpr int32_t wave_bottom = 211;

TEST(WaveDisplay, HandleDragsReportTheirTagsAndStopAtFrameZero) {
    wave_display_fixture f;
    f.part.set_range(500, 4500);
    // The start handle at column 52, dragged 100 pixels left: frame 0, not below.
    f.press(53, wave_top + 5);
    f.move(-48, wave_top + 5);
    ASSERT_FALSE(f.listener.reports.empty());
    EXPECT_EQ(f.listener.reports.back(), std::make_pair(8, 0.0f));
    EXPECT_EQ(f.scroller.auto_speed, -200) << "four times the distance";
    f.move(-148, wave_top + 5);
    EXPECT_EQ(f.scroller.auto_speed, -600) << "150 pixels out";
    f.move(-698, wave_top + 5);
    EXPECT_EQ(f.scroller.auto_speed, -600) << "700 pixels out";
    f.move(300, wave_top + 5);
    EXPECT_EQ(f.scroller.auto_speed, 0) << "inside again";
    f.move(571 + 25, wave_top + 5);
    EXPECT_EQ(f.scroller.auto_speed, 100);
    f.release(571 + 25, wave_top + 5, 500);
    EXPECT_FALSE(f.scroller.is_auto_scrolling());
    EXPECT_TRUE(f.listener.previews.empty()) << "a drag previews nothing";

    // Loop end (column 402) and crossfade (column 352) handles with show loop on.
    const struct {
        CPoint at;
        int32_t tag;
        float moved_value;
    } rows[] = {{CPoint(400, wave_top + 80), 10, 4100.0f}, {CPoint(350, wave_top + 60), 28, 3600.0f}, {CPoint(104, wave_top + 42), 9, 1100.0f}};
    for (const auto& r : rows) {
        f.listener.reports.clear();
        f.press(int32_t(r.at.x), int32_t(r.at.y));
        f.move(int32_t(r.at.x) + 10, int32_t(r.at.y));
        ASSERT_FALSE(f.listener.reports.empty()) << r.tag;
        EXPECT_EQ(f.listener.reports.back(), std::make_pair(r.tag, r.moved_value));
        f.release(int32_t(r.at.x) + 10, int32_t(r.at.y));
    }

    // Show loop off: the loop handles cannot be hit; the press starts a click instead.
    f.display->show_sample(&f.part, false, nullptr);
    f.listener.reports.clear();
    f.press(104, wave_top + 42);
    f.move(106, wave_top + 42);
    f.release(106, wave_top + 42);
    EXPECT_TRUE(f.listener.reports.empty());
    ASSERT_EQ(f.listener.previews.size(), 1u) << "a short click previews the sample";
    EXPECT_EQ(f.listener.previews[0], (std::vector<int32_t>{2, 500, 4500}));
}

TEST(WaveDisplay, RangeSelectionZoomsAndAClickPreviewsUnlessHeldLong) {
    wave_display_fixture f;
    f.press(102, wave_top + 60);
    f.move(302, wave_top + 60);
    EXPECT_TRUE(f.display->is_selecting());
    f.release(302, wave_top + 60);
    // Frames 1000 to 3000 over 569 pixels; the range start at the left edge.
    const float zoom = 2000.0f / 569.0f;
    ASSERT_EQ(f.listener.reports.size(), 2u);
    EXPECT_EQ(f.listener.reports[0].first, -9);
    EXPECT_FLOAT_EQ(f.listener.reports[0].second, zoom);
    EXPECT_EQ(f.listener.reports[1].first, -10);
    EXPECT_NEAR(f.listener.reports[1].second, 1000.0 / double(zoom), 0.01);
    EXPECT_TRUE(f.listener.previews.empty());

    f.listener.reports.clear();
    f.display->set_zoom(10.0f);
    f.press(102, wave_top + 60);
    f.move(106, wave_top + 60);
    f.release(106, wave_top + 60, 199);
    EXPECT_TRUE(f.listener.reports.empty()) << "within 5 pixels: a click, not a zoom";
    EXPECT_EQ(f.listener.previews.size(), 1u);
    f.press(102, wave_top + 60);
    f.release(102, wave_top + 60, 200);
    EXPECT_EQ(f.listener.previews.size(), 1u) << "held 200 ms: no preview";
}

TEST(WaveDisplay, SliceModeAddsMovesLocksAndSwitchesMarkers) {
    const struct {
        const char* what;
        int32_t x, y, buttons;
        std::vector<std::pair<int32_t, int32_t>> after; // start, flags
        std::size_t previews;
    } rows[] = {
        {"lower half: no marker, the slice previewed", 152, wave_bottom - 20, wave_left,
         {{1000, 0}, {2000, 0}, {3000, 2}, {4000, 1}}, 1},
        {"upper half: a new marker", 152, wave_top + 30, wave_left,
         {{1000, 0}, {1500, 0}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"a switched-off marker's handle: nothing", 304, wave_top + 5, wave_left,
         {{1000, 0}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"a locked marker's handle: nothing", 404, wave_top + 5, wave_left,
         {{1000, 0}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"shift on a switched-off marker: nothing", 304, wave_top + 5, wave_left | wave_shift,
         {{1000, 0}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"shift locks", 104, wave_top + 5, wave_left | wave_shift, {{1000, 1}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"option on a locked marker: nothing", 404, wave_top + 5, wave_left | wave_option,
         {{1000, 0}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"option deletes a marker by hand", 204, wave_top + 5, wave_left | wave_option, {{1000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"option switches a detected one off", 104, wave_top + 5, wave_left | wave_option,
         {{1000, 2}, {2000, 0}, {3000, 2}, {4000, 1}}, 0},
        {"option switches it on again", 304, wave_top + 5, wave_left | wave_option,
         {{1000, 0}, {2000, 0}, {3000, 0}, {4000, 1}}, 0},
    };
    for (const auto& r : rows) {
        wave_display_fixture f;
        f.slice_markers();
        f.press(r.x, r.y, r.buttons);
        f.release(r.x, r.y);
        EXPECT_EQ(f.marker_rows(), r.after) << r.what;
        EXPECT_EQ(f.listener.previews.size(), r.previews) << r.what;
        EXPECT_FALSE(f.display->is_selecting()) << r.what;
        // What the display edits is what the audio side reads.
        const tools::marker_list_ptr published = f.part.slices().get_markers();
        ASSERT_NE(published, nullptr);
        EXPECT_EQ(published->size(), r.after.size()) << r.what;
    }

    // A marker dragged: moved and published at each step.
    wave_display_fixture f;
    f.slice_markers();
    f.press(104, wave_top + 5);
    f.move(54, wave_top + 5);
    f.release(54, wave_top + 5);
    EXPECT_EQ(f.marker_rows()[0], std::make_pair(500, 0));
    EXPECT_EQ(f.part.slices().get_lookup()->find_at(600)->get_start(), 500);
}

TEST(WaveDisplay, ShiftDragZoomsAroundTheHandleAfterMoreThanTwoPixels) {
    wave_display_fixture f;
    f.press(4, wave_top + 5);
    f.move(4, wave_top + 5, wave_left | wave_shift);
    f.move(4, wave_top + 3, wave_left | wave_shift);
    EXPECT_FLOAT_EQ(f.display->get_zoom(), 10.0f);
    EXPECT_DOUBLE_EQ(f.display->get_scroll_offset(), 0.0);
    f.move(4, wave_top - 4, wave_left | wave_shift);
    EXPECT_FLOAT_EQ(f.display->get_zoom(), 13.0f) << "three whole steps of 3 pixels";
    f.release(4, wave_top - 4);
}

TEST(WaveDisplay, TheSameSampleAgainOnlyTakesTheLoopFlag) {
    wave_display_fixture f;
    f.slice_markers();
    f.display->set_zoom(3.0f);
    f.display->show_sample(&f.part, false, nullptr);
    EXPECT_FALSE(f.display->get_show_loop());
    EXPECT_TRUE(f.display->get_slice_mode());
    EXPECT_FLOAT_EQ(f.display->get_zoom(), 3.0f);
    EXPECT_EQ(f.marker_rows().size(), 4u);
    f.display->clear();
    EXPECT_FALSE(f.display->get_slice_mode());
    EXPECT_EQ(f.display->get_marker_copy(), nullptr);
}

// ---- the overview off the GUI thread ------------------------------------------------------------

// Counts the pages read on the test's thread; other threads wait at the gate before reading.
class wave_gated_source : public wave_test_source {
public:
    explicit wave_gated_source(int64_t length, const value_function& value = wave_value)
        : wave_test_source(length, 2, value), gui(std::this_thread::get_id()) {}
    audio::float_buffers_data_page_reference get(int64_t frame) override {
        if (std::this_thread::get_id() == gui) {
            ++gui_reads;
        } else {
            while (!open.load()) std::this_thread::yield();
        }
        return wave_test_source::get(frame);
    }
    const std::thread::id gui;
    std::atomic<int> gui_reads{0};
    std::atomic<bool> open{false};
};

bool wave_wait_for(wave_display& d) {
    return testing_support::wait_until([&] { return !d.is_reading_overview(); },
                                       [&] {
                                           (void)d.isDirty();
                                           std::this_thread::yield();
                                       });
}

TEST(WaveDisplayOverview, BuiltOnTheWorkerOnceAndKept) {
    wave_gated_source source(128 * 4000);
    dsp::sampler::zone_sample first(&source, nullptr, "file:/long.wav");
    dsp::sampler::zone_sample second(&source, nullptr, "file:/long.wav");
    wave_recorder listener;
    auto* d = new wave_display(CRect(2, 84, 571, 211), &listener, VST::quendel::wave_display_look(), nullptr);
    platform::gui::COffscreenContext picture(600, 220);
    const int reads_before = source.gui_reads.load();
    d->show_sample(&first, false, nullptr);
    d->set_zoom(512.0f);
    EXPECT_TRUE(d->is_reading_overview());
    d->draw(&picture);
    EXPECT_TRUE(d->is_overview_pending());
    EXPECT_EQ(source.gui_reads.load(), reads_before) << "no frame read where the display draws";
    d->set_zoom(64.0f);
    d->draw(&picture);
    EXPECT_GT(source.gui_reads.load(), reads_before) << "below 128 frames per pixel it reads the sample itself";

    source.open = true;
    ASSERT_TRUE(wave_wait_for(*d));
    EXPECT_FALSE(d->is_overview_pending());
    EXPECT_EQ(d->get_overview_cache().size(), 1u);
    d->set_zoom(512.0f);
    const int reads_kept = source.gui_reads.load();
    d->draw(&picture);
    EXPECT_EQ(source.gui_reads.load(), reads_kept) << "far out it draws from the overview";

    // A second zone of the same sample, and the first again: nothing is built.
    d->show_sample(&second, false, nullptr);
    EXPECT_FALSE(d->is_reading_overview());
    EXPECT_FALSE(d->is_overview_pending());
    d->show_sample(&first, false, nullptr);
    EXPECT_FALSE(d->is_reading_overview());
    d->forget();
}

TEST(WaveDisplaySlicing, ANewSensitivityDuringADetectionLeavesOneResultTheLastValues) {
    // Hits of four strengths every quarter second over a quiet tone.
    wave_gated_source source(128 * 2000, [](int64_t f, uint32_t) {
        const int64_t hit = f / 11025, at = f % 11025;
        const double strength = 0.15 + 0.85 * double(hit % 4) / 3.0;
        const double level = at < 800 ? strength * (1.0 - double(at) / 800.0) : 0.01;
        return float(level * std::sin(double(f) * 0.3));
    });
    dsp::sampler::zone_sample part(&source, nullptr, "file:/beat.wav");
    auto* d = new wave_display(CRect(2, 84, 571, 211), nullptr, VST::quendel::wave_display_look(), nullptr);
    d->show_sample(&part, false, nullptr);
    d->set_slice_mode(true);
    const tools::marker_lookup_ptr before = part.slices().get_lookup();
    d->auto_slice(5.0f);
    d->auto_slice(95.0f);
    EXPECT_TRUE(d->is_slicing());
    (void)d->isDirty();
    EXPECT_EQ(part.slices().get_lookup(), before) << "nothing published while the worker runs";
    source.open = true;
    testing_support::wait_until([&] { return !d->is_slicing() && !d->is_reading_overview(); },
                                [&] {
                                    (void)d->isDirty();
                                    std::this_thread::yield();
                                });
    ASSERT_FALSE(d->is_slicing());

    tools::marker_list direct(int32_t(source.get_length()));
    VST::quendel::auto_slice_detector(direct, 128).detect(&source, 95.0f);
    std::vector<int32_t> expected, got;
    for (std::size_t i = 0; i < direct.size(); ++i) expected.push_back(direct.at(i)->get_start());
    const tools::marker_list_ptr published = part.slices().get_markers();
    ASSERT_NE(published, nullptr);
    for (std::size_t i = 0; i < published->size(); ++i) got.push_back(published->at(i)->get_start());
    EXPECT_EQ(got, expected);
    d->forget();
}

TEST(WaveDisplayOverview, TheDisplayGoingMidBuildStopsTheWorkerFirst) {
    wave_gated_source source(128 * 20000);
    dsp::sampler::zone_sample part(&source, nullptr, "file:/long.wav");
    auto* d = new wave_display(CRect(2, 84, 571, 211), nullptr, VST::quendel::wave_display_look(), nullptr);
    d->show_sample(&part, false, nullptr);
    ASSERT_TRUE(d->is_reading_overview());
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        source.open = true;
    });
    d->forget();
    opener.join();
    EXPECT_EQ(source.get_reference_count(), 1) << "only the part holds the sample: the job and the cache let go";
}

} // namespace
