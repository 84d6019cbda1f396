// The waveform display base: its lock under threads, the life of its shared records counted
// through the sources they hold, and its two drawing styles read back from offscreens.
#include "controls/audio_display_draw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/tools/paged_test_source.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;
using testing_support::paged_test_source;

constexpr CColor black{0, 0, 0, 255};
constexpr CColor fill{40, 90, 200, 255};
constexpr CColor line{250, 250, 120, 255};
constexpr CColor other{9, 9, 9, 255};

// Exposes the lock, as a derived view may use it.
class display : public audio_display_draw {
public:
    explicit display(const CRect& size)
        : audio_display_draw(size, nullptr, nullptr, CPoint(), 0, nullptr, fill, line, other, other, other) {}
    using audio_display_draw::lock;
};

float sine(int64_t f, uint32_t) {
    return 0.9f * float(std::sin(double(f) * 2.0 * M_PI / 8.0));
}

// Channel 0 a fast sine (every column holds whole periods), channel 1 a ramp from -1 to 1.
paged_test_source stereo(int64_t length) {
    return paged_test_source(length, 2, 4096, [length](int64_t f, uint32_t c) {
        return c == 0 ? sine(f, c) : float(-1.0 + 2.0 * double(f) / double(length));
    });
}

// A source of more channels than a page holds: every page it gives is silence.
class wide_source : public audio::audio_sample_source {
public:
    explicit wide_source(uint32_t channels) : channels_(channels) { loop_.end = 4096; }
    int64_t get_length() const override { return 4096; }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return channels_ == 0; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override {}
    audio::float_buffers_data_page_reference get(int64_t frame) override {
        return audio::float_buffers_data_page_reference::silence(uint64_t(frame), 1024, channels_);
    }

private:
    uint32_t channels_;
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

// ---- the lock -------------------------------------------------------------------------------

// The users counter (bits 16..23) says how many tickets were drawn.
void wait_for_tickets(const display& d, uint32_t tickets) {
    while (((d.lock.get_word() >> 16) & 0xFF) != tickets)
        std::this_thread::yield();
}

TEST(AudioDisplayDraw, ReadersShareTheLockAndAWriterWaitsInTicketOrder) {
    auto source = stereo(2048);
    auto* d = new display(CRect(0, 0, 100, 60));
    ASSERT_TRUE(d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f));
    const uint32_t start = (d->lock.get_word() >> 16) & 0xFF;

    d->lock.lock_shared(); // an earlier reader, still inside
    // A second reader enters while the first holds its turn.
    std::thread reader([&] { EXPECT_EQ(d->get_channel_count(), 2u); });
    reader.join();

    std::atomic<bool> writer_done{false};
    std::atomic<int> late_reader_saw{-1}; // 1: a record, 0: none
    std::thread writer([&] {
        d->take_draw_data(); // exclusive: waits for the reader still inside
        writer_done = true;
    });
    wait_for_tickets(*d, (start + 3) & 0xFF);
    std::thread late_reader([&] { late_reader_saw = d->get_draw_data() ? 1 : 0; });
    wait_for_tickets(*d, (start + 4) & 0xFF);
    EXPECT_FALSE(writer_done.load()) << "the writer waits for the earlier reader";
    EXPECT_EQ(late_reader_saw.load(), -1) << "the reader behind the writer waits too";
    d->lock.unlock_shared();
    writer.join();
    late_reader.join();
    EXPECT_TRUE(writer_done.load());
    EXPECT_EQ(late_reader_saw.load(), 0) << "served after the writer took the record out";
    d->forget();
    EXPECT_EQ(source.get_reference_count(), 0);
}

TEST(AudioDisplayDraw, RecordsReplacedWhileOtherThreadsTakeAndDropReferences) {
    auto first = stereo(1024);
    paged_test_source mono(1024, 1, 4096, sine);
    auto* d = new display(CRect(0, 0, 64, 40));
    COffscreenContext picture(64, 40);
    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            double position = 0.0;
            while (!stop.load()) {
                const audio_draw_data_ref held = d->get_draw_data();
                if (!held) continue;
                // The record and its source stay whole while held.
                const uint32_t channels = held->get_source().get_channels();
                if (channels != 1 && channels != 2) ++inconsistent;
                if (held->get_source().get_reference_count() < 1) ++inconsistent;
                d->set_position(position += 1.0 + r);
                d->set_zoom(float(16 + r));
                (void)d->get_frames_per_pixel();
            }
        });
    for (int i = 0; i < 200; ++i) {
        d->set_audio_source(i % 2 ? static_cast<audio::audio_sample_source*>(&mono) : &first, 0.0, 16.0f,
                            0.0f, 1.0f);
        // Drawn here while the readers set its position and zoom.
        d->draw(&picture);
        (void)d->isDirty();
        if (i % 7 == 0) d->take_draw_data();
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(inconsistent.load(), 0);
    d->forget();
    EXPECT_EQ(first.get_reference_count(), 0) << "every record was destroyed";
    EXPECT_EQ(mono.get_reference_count(), 0);
}

// ---- records --------------------------------------------------------------------------------

TEST(AudioDisplayDraw, RecordLifecycle) {
    auto source = stereo(1000);
    auto second = stereo(1000);
    auto* d = new display(CRect(10, 5, 110, 65));
    EXPECT_EQ(d->get_frames_per_pixel(), 1.0f) << "empty";
    EXPECT_EQ(d->get_channel_count(), 0u);
    EXPECT_FALSE(d->is_channel_shown(0));

    d->setDirty(false);
    d->take_draw_data();
    EXPECT_TRUE(d->isDirty()) << "taking from an empty display still redraws";
    EXPECT_FALSE(d->get_draw_data());

    ASSERT_TRUE(d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f));
    const int64_t held_by_one_record = source.get_reference_count();
    EXPECT_GE(held_by_one_record, 1);
    audio_draw_data_ref built = d->get_draw_data();
    EXPECT_FALSE(d->set_audio_source(&source, 5.0, 32.0f, 0.0f, 1.0f)) << "the same source again";
    EXPECT_EQ(d->get_draw_data(), built) << "no second record";
    EXPECT_EQ(source.get_reference_count(), held_by_one_record);
    EXPECT_EQ(d->get_channel_count(), 2u);
    EXPECT_TRUE(d->is_channel_shown(1));
    EXPECT_FLOAT_EQ(d->get_frames_per_pixel(), 1000.0f / 99.0f);

    // A view's reference keeps the old record after the display moved on.
    ASSERT_TRUE(d->set_audio_source(&second, 0.0, 16.0f, 0.0f, 1.0f));
    EXPECT_EQ(source.get_reference_count(), held_by_one_record);
    EXPECT_EQ(built->get_reference_count(), 1);
    built.reset();
    EXPECT_EQ(source.get_reference_count(), 0) << "destroyed with the last holder";

    // No channel: refused, the shown record stays.
    wide_source none(0);
    EXPECT_FALSE(d->set_audio_source(&none, 0.0, 16.0f, 0.0f, 1.0f));
    EXPECT_FALSE(d->set_audio_source(nullptr, 0.0, 16.0f, 0.0f, 1.0f));
    EXPECT_EQ(d->get_channel_count(), 2u);

    d->forget();
    EXPECT_EQ(second.get_reference_count(), 0) << "the destructor takes its record";
}

TEST(AudioDisplayDraw, FramesPerPixelByWidth) {
    struct row {
        CCoord width;
        float expected;
    } rows[] = {{101, 10.0f}, {2, 1000.0f}, {1, 1000.0f}, {0, 1000.0f}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        auto source = stereo(1000);
        auto* d = new display(CRect(0, 0, r.width, 40));
        d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(d->get_frames_per_pixel(), r.expected);
        d->forget();
    }
}

TEST(AudioDisplayDraw, ParametersMarkTheRecordAndTheNextDrawRecomputes) {
    auto source = stereo(16 * 400);
    auto* d = new display(CRect(0, 0, 100, 60));
    COffscreenContext picture(300, 60);
    d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
    d->draw(&picture);
    EXPECT_FALSE(d->isDirty());
    const audio_draw_data_ref data = d->get_draw_data();
    EXPECT_EQ(data->get_point_count(), 101u);

    d->set_zoom(16.0f);
    d->set_position(0.0);
    EXPECT_FALSE(d->isDirty()) << "unchanged values change nothing";
    d->set_position(3.0);
    EXPECT_TRUE(d->isDirty());
    d->draw(&picture);
    EXPECT_EQ(data->get_upper_outline(0)[0].x, 0);

    d->setViewSize(CRect(0, 0, 250, 60));
    d->setDirty(false);
    EXPECT_TRUE(d->isDirty()) << "the record changed with the area";
    d->draw(&picture);
    EXPECT_EQ(data->get_point_count(), 251u) << "recomputed for the new width";
    EXPECT_EQ(data->get_width(), 250);
    d->forget();
}

// ---- drawing --------------------------------------------------------------------------------

struct drawn {
    COffscreenContext picture{140, 80, black};
    display* d = new display(CRect(10, 10, 130, 70));
    ~drawn() { d->forget(); }
};

TEST(AudioDisplayDraw, OutlineFromSixteenFramesPerPixelDetailBelow) {
    struct row {
        float zoom;
        CColor inside; // between the outlines of the sine's lane
    } rows[] = {{16.0f, fill}, {15.9f, line}, {64.0f, fill}, {8.0f, line}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.zoom);
        auto source = stereo(16 * 200);
        drawn t;
        t.d->set_audio_source(&source, 0.0, r.zoom, 0.0f, 1.0f);
        t.d->draw(&t.picture);
        const audio_draw_data_ref data = t.d->get_draw_data();
        const tools::display_point up = data->get_upper_outline(0)[40];
        const tools::display_point down = data->get_lower_outline(0)[40];
        ASSERT_GT(down.y - up.y, 6);
        const CCoord middle = 10 + (up.y + down.y) / 2;
        EXPECT_EQ(t.picture.getPixel(50, middle), r.inside);
        EXPECT_EQ(t.picture.getPixel(50, 10 + up.y), line) << "the outline";
        if (r.inside == fill) {
            // The outline is open: its closing segment down the first column is not drawn.
            EXPECT_EQ(t.picture.getPixel(10, middle), fill);
        }
        EXPECT_EQ(t.picture.getPixel(5, middle), black) << "nothing outside the control";
    }
}

TEST(AudioDisplayDraw, HiddenChannelsAndTheUpdateRectangle) {
    auto source = stereo(16 * 200);
    {
        // Channel 0 (the sine, filling its lane) hidden: only the ramp is drawn.
        drawn t;
        t.d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
        t.d->get_draw_data()->set_channel_mask(0b10);
        EXPECT_FALSE(t.d->is_channel_shown(0));
        t.d->draw(&t.picture);
        // At the left the ramp is near -1: the top of the area stays empty.
        for (CCoord y = 12; y < 30; ++y)
            EXPECT_EQ(t.picture.getPixel(15, y), black) << y;
    }
    {
        drawn t;
        t.d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
        t.d->drawRect(&t.picture, CRect(40, 0, 60, 80));
        const audio_draw_data_ref data = t.d->get_draw_data();
        const CCoord middle = 10 + data->get_row_offset(0) + data->get_row_height(0) / 2;
        EXPECT_EQ(t.picture.getPixel(39, middle), black);
        EXPECT_EQ(t.picture.getPixel(40, middle), fill);
        EXPECT_EQ(t.picture.getPixel(59, middle), fill);
        EXPECT_EQ(t.picture.getPixel(60, middle), black);
    }
}

TEST(AudioDisplayDraw, ElevenChannelsDrawTenLanes) {
    wide_source source(11);
    COffscreenContext picture(100, 220, black);
    auto* d = new display(CRect(0, 0, 100, 220));
    ASSERT_TRUE(d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f));
    EXPECT_EQ(d->get_channel_count(), 11u);
    d->draw(&picture);
    // Silence: one flat line at the middle of every lane.
    int lines = 0;
    for (CCoord y = 0; y < 220; ++y)
        if (picture.getPixel(50, y) == line) ++lines;
    EXPECT_EQ(lines, 10);
    d->forget();
}

} // namespace

// ---- the frame mapping ------------------------------------------------------------------------

TEST(AudioDisplayDraw, WithoutARecordEveryAccessorGivesItsNeutralValue) {
    auto* d = new display(CRect(10, 0, 110, 40));
    d->set_zoom(8.0f);
    d->set_scroll_offset(5.0);
    d->set_channel_mask(1);
    d->set_gain(2.0);
    EXPECT_DOUBLE_EQ(d->pixel_to_frame(30.0), 0.0);
    EXPECT_DOUBLE_EQ(d->frame_to_pixel(300.0), 0.0);
    EXPECT_DOUBLE_EQ(d->frame_to_column(300.0), 0.0);
    EXPECT_DOUBLE_EQ(d->column_to_frame(3.0), 0.0);
    EXPECT_FLOAT_EQ(d->get_zoom(), 1.0f);
    EXPECT_DOUBLE_EQ(d->get_draw_width(), 0.0);
    EXPECT_DOUBLE_EQ(d->get_scroll_offset(), 0.0);
    EXPECT_DOUBLE_EQ(d->get_total_width(), 0.0);
    EXPECT_DOUBLE_EQ(d->get_source_length(), 0.0);
    EXPECT_EQ(d->get_view_geometry(), nullptr);
    EXPECT_EQ(d->get_level_geometry(), nullptr);
    for (uint32_t c : {0u, 1u, 31u, 32u}) EXPECT_FALSE(d->is_channel_shown(c)) << c;
    d->forget();
}

TEST(AudioDisplayDraw, PixelsAndFramesConvertBothWaysAtEveryScrollAndZoom) {
    auto source = stereo(100000);
    auto* d = new display(CRect(10, 0, 110, 40));
    d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
    struct row {
        double scroll;
        float zoom;
    };
    const row rows[] = {{0.0, 1.0f}, {0.0, 16.0f}, {37.0, 3.5f}, {250.25, 128.0f}, {4000.0, 0.5f}, {1.0, 4096.0f}};
    for (const row& r : rows) {
        d->set_scroll_offset(r.scroll);
        d->set_zoom(r.zoom);
        for (double x : {0.0, 1.0, 49.5, 99.0}) {
            const double f = d->pixel_to_frame(x);
            EXPECT_DOUBLE_EQ(f, (x + r.scroll) * double(r.zoom)) << r.scroll << " " << r.zoom;
            EXPECT_NEAR(d->frame_to_pixel(f), x, 1e-9) << r.scroll << " " << r.zoom;
            EXPECT_NEAR(d->frame_to_column(f), x + r.scroll, 1e-9);
            EXPECT_NEAR(d->column_to_frame(x + r.scroll), f, 1e-6);
        }
        EXPECT_DOUBLE_EQ(d->get_total_width(), 100000.0 / double(r.zoom) + 1.0);
        EXPECT_DOUBLE_EQ(d->get_max_scroll_offset(), 100000.0 / double(r.zoom) + 1.0 - 100.0);
    }
    // The rounding of the views: half a frame up, and a frame's column truncated.
    d->set_scroll_offset(0.0);
    d->set_zoom(4.0f);
    EXPECT_EQ(d->frame_at_pixel(2.4), 10);
    EXPECT_EQ(d->frame_at_pixel(2.375), 10) << "9.5 rounds up";
    EXPECT_EQ(d->pixel_of_frame(11), 12) << "2.75 truncated, plus the left edge";
    EXPECT_DOUBLE_EQ(d->get_draw_width(), 100.0);
    d->forget();
}

TEST(AudioDisplayDraw, EqualOrNoNumberValuesLeaveTheRecordClean) {
    auto source = stereo(16 * 400);
    auto* d = new display(CRect(0, 0, 100, 60));
    COffscreenContext picture(100, 60);
    d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
    d->draw(&picture);
    ASSERT_FALSE(d->isDirty());
    d->set_zoom(16.0f);
    d->set_zoom(std::nanf(""));
    d->set_scroll_offset(0.0);
    d->set_gain(1.0);
    d->set_gain(std::nan(""));
    d->set_channel_mask(~0u);
    EXPECT_FALSE(d->isDirty()) << "nothing changed";
    EXPECT_FLOAT_EQ(d->get_zoom(), 16.0f);
    const struct {
        const char* what;
        void (*change)(display&);
    } changes[] = {
        {"zoom", [](display& v) { v.set_zoom(8.0f); }},
        {"scroll", [](display& v) { v.set_scroll_offset(2.0); }},
        {"gain", [](display& v) { v.set_gain(0.5); }},
        {"mask", [](display& v) { v.set_channel_mask(1); }},
    };
    for (const auto& c : changes) {
        c.change(*d);
        EXPECT_TRUE(d->isDirty()) << c.what;
        d->draw(&picture);
    }
    EXPECT_TRUE(d->is_channel_shown(0));
    EXPECT_FALSE(d->is_channel_shown(1));
    EXPECT_TRUE(d->is_channel_shown(32)) << "the channel counts modulo 32";
    d->forget();
}

TEST(AudioDisplayDraw, TheGeometryOutlivesAReplacedRecordAndTheLastOfTwoReleasesDeletes) {
    auto source = stereo(4096);
    auto other_source = stereo(2048);
    for (int round = 0; round < 50; ++round) {
        auto* d = new display(CRect(0, 0, 64, 40));
        d->set_audio_source(&source, 0.0, 16.0f, 0.0f, 1.0f);
        audio_draw_data_ref a = d->get_view_geometry();
        audio_draw_data_ref b = d->get_level_geometry();
        d->set_audio_source(&other_source, 0.0, 16.0f, 0.0f, 1.0f);
        EXPECT_DOUBLE_EQ(a->get_length(), 4096.0) << "still readable after the replacement";
        std::thread t1([&] { a.reset(); });
        std::thread t2([&] { b.reset(); });
        t1.join();
        t2.join();
        EXPECT_EQ(source.get_reference_count(), 0) << "the record went exactly once";
        d->forget();
    }
}
