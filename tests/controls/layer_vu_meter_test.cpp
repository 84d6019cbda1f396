// The selected layer's meter on an engine built here: bands by the layer's channel count,
// held peaks read from the layer after the engine played a generated sample, redraws only on
// a change, the shift-click on and off, and more channels than the meter holds.
#include "controls/layer_vu_meter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "meter_probe.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "voice/zone.h"

namespace {

using namespace control_bench;
using platform::gui::kLButton;
using platform::gui::kShift;
using VST::quendel::layer_vu_meter;

constexpr int32_t lit_offset = 40;

// An engine whose selected layer plays a generated mono sample on every key.
class playing_engine {
public:
    static constexpr int64_t frames = 44100;

    explicit playing_engine(bool with_layer = true) : data_(size_t(frames)) {
        for (int64_t f = 0; f < frames; ++f) data_[size_t(f)] = f % 2 ? 0.5f : -0.5f;
        channels_[0] = data_.data();
        source_ = std::make_unique<audio::static_buffer_sample_source>(channels_, frames, 1, 0, 44100.0f);
        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        settings.mono_outputs = 0;
        settings.cpu_cores_to_use = 1;
        engine = std::make_unique<sampler_engine>(settings, 44100.0f, sampler_engine::services{});
        if (!with_layer) return;
        layer = engine->new_layer();
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        const dsp::sampler::zone_sample part(source_.get(), nullptr, "alternating");
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->add_zone(dsp::sampler::zone(s, part));
    }

    void note_on() {
        engine->receive_midi(layer->get_midi_input_port(),
                             midi::midi_message(uint8_t(0x90 | layer->get_midi_input_channel()), 60, 127, 0, 0));
    }
    void play(int32_t blocks) {
        std::vector<float> host(2 * 256, 0.0f);
        float* outputs[2] = {host.data(), host.data() + 256};
        for (int32_t i = 0; i < blocks; ++i) engine->process(outputs, 256);
    }
    float peak(int32_t channel) const { return layer->get_channel_meter(channel).get_peak(); }

private:
    // The sample outlives the engine whose zone plays it.
    std::vector<float> data_;
    float* channels_[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source_;

public:
    std::unique_ptr<sampler_engine> engine;
    dsp::sampler::layer_audio* layer = nullptr;
};

// Counts its draws.
class counted_meter : public layer_vu_meter {
public:
    using layer_vu_meter::layer_vu_meter;
    void draw(platform::gui::CDrawContext* context) override {
        ++draws;
        layer_vu_meter::draw(context);
    }
    int draws = 0;
};

counted_meter* make_meter(CBitmap* bitmap, const CRect& size, uint32_t style, sampler_engine* engine,
                          int32_t segment = 1) {
    return new counted_meter(size, -74, nullptr, bitmap, CPoint(0, 10), lit_offset, 1.0f, 0.0f, segment, style,
                             engine, true);
}

std::string bands(bench& b, const CRect& size, bool stacked) { return lit_counts(b, size, stacked, {10, lit_offset}); }

TEST(LayerVuMeter, WithoutASelectedLayerShowsOneEmptyBar) {
    playing_engine e(false);
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 100));
    const CRect size(10, 10, 30, 30);
    counted_meter* m = b.add(make_meter(bitmap.get(), size, 0x0, e.engine.get()));
    m->channel_count = 2;
    m->levels[0] = 1.0f;
    b.driver.idle();
    EXPECT_EQ(m->channel_count, 1);
    EXPECT_EQ(bands(b, size, false), runs({{'a', 20}}));
}

TEST(LayerVuMeter, BandsFollowTheLayersChannelCount) {
    struct row {
        const char* name;
        uint32_t style;
        CRect size;
        int32_t count;
        std::vector<float> levels;
        std::string expected;
    };
    // Without bit 0, a 20-pixel meter of two channels: bands 0..10 and 11..20 (v = 0, 11, 21),
    // the last pixel of which lies outside the control.
    const row rows[] = {
        {"two channels side by side", 0x0, CRect(10, 10, 30, 30), 2, {1.0f, 0.5f}, runs({{'u', 11}, {'k', 9}})},
        {"two channels stacked", 0x1, CRect(10, 10, 30, 30), 2, {0.25f, 1.0f}, runs({{'f', 11}, {'u', 9}})},
        {"from the top and complemented", 0x40 | 0x10000, CRect(10, 10, 30, 30), 2, {1.0f, 0.75f},
         runs({{'a', 11}, {'f', 9}})},
        {"more channels than nine: the first nine", 0x0, CRect(10, 10, 36, 30), 10,
         {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f},
         runs({{'a', 3}, {'c', 3}, {'f', 3}, {'h', 3}, {'k', 3}, {'m', 3}, {'p', 3}, {'r', 3}, {'u', 2}})},
        {"no channels: nothing drawn", 0x0, CRect(10, 10, 30, 30), 0, {}, runs({{'-', 20}})},
        {"no bitmap bit", 0x20000, CRect(10, 10, 30, 30), 2, {1.0f, 1.0f}, runs({{'-', 20}})},
    };
    for (const row& r : rows) {
        playing_engine e(false);
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 100));
        counted_meter* m = b.add(make_meter(bitmap.get(), r.size, r.style, nullptr));
        m->channel_count = r.count;
        for (size_t i = 0; i < r.levels.size(); ++i) m->levels[i] = r.levels[i];
        EXPECT_EQ(bands(b, r.size, r.style & 0x1), r.expected) << r.name;
        EXPECT_EQ(m->drawn_count, std::min(r.count, 9)) << r.name;
        EXPECT_FALSE(m->isDirty()) << r.name;
    }
}

TEST(LayerVuMeter, ReadsTheHeldPeaksOfThePlayingLayer) {
    playing_engine e;
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 100));
    const CRect size(10, 10, 30, 30);
    counted_meter* m = b.add(make_meter(bitmap.get(), size, 0x0, e.engine.get()));
    b.driver.render();
    const int rendered = m->draws;

    // The count went from 1 to the layer's 2: one draw.
    b.driver.idle();
    EXPECT_EQ(m->channel_count, 2); // the layer renders stereo
    EXPECT_EQ(m->levels[0], 0.0f);
    EXPECT_EQ(m->draws, rendered + 1);
    // Nothing changed since the last draw: no draw.
    b.driver.idle();
    EXPECT_EQ(m->draws, rendered + 1);
    const int quiet = m->draws;

    e.note_on();
    e.play(8);
    ASSERT_GT(e.peak(0), 0.0f);
    b.driver.idle();
    EXPECT_EQ(m->levels[0], e.peak(0));
    EXPECT_EQ(m->levels[1], e.peak(1));
    EXPECT_EQ(m->draws, quiet + 1);
    // The same peaks again: no draw.
    b.driver.idle();
    b.driver.idle();
    EXPECT_EQ(m->draws, quiet + 1);
    // The picture shows them: band 0 lit as far as its peak says.
    EXPECT_EQ(bands(b, size, false).substr(0, 11), std::string(11, char('a' + int(20.0 * double(m->levels[0])))));
    EXPECT_EQ(e.engine->get_critical_section().is_busy(), 0);
}

TEST(LayerVuMeter, ShiftClickSwitchesOffAndOn) {
    playing_engine e;
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 100));
    held<CBitmap> second(gui_test::make_probe_bitmap(4, 4));
    const CRect size(10, 10, 30, 30);
    counted_meter* m = b.add(make_meter(bitmap.get(), size, 0x0, e.engine.get()));
    m->set_bitmap(1, second.get());
    b.driver.idle();
    b.driver.render();
    log().clear();

    b.driver.click(15, 15, kLButton | kShift);
    EXPECT_FALSE(m->on);
    EXPECT_EQ(VST::Controls::control_tracking, 0);
    b.driver.idle();
    // The background picture from its top-left corner, over the whole control.
    EXPECT_EQ(b.driver.source_at(10, 10), CPoint(0, 0));
    EXPECT_EQ(b.driver.source_at(29, 29), CPoint(19, 19));
    // Levels are no longer followed: no redraw when they change.
    const int off_draws = m->draws;
    e.note_on();
    e.play(8);
    b.driver.idle();
    EXPECT_GT(m->levels[0], 0.0f);
    EXPECT_EQ(m->draws, off_draws);
    EXPECT_EQ(b.driver.source_at(10, 29), CPoint(0, 19));

    // A plain click changes nothing; shift-click again shows the levels.
    b.driver.click(15, 15, kLButton);
    EXPECT_FALSE(m->on);
    b.driver.click(15, 15, kLButton | kShift);
    EXPECT_TRUE(m->on);
    b.driver.idle();
    EXPECT_EQ(m->draws, off_draws + 1);
    EXPECT_GE(b.driver.source_at(10, 29).y, 10 + lit_offset);
}

TEST(LayerVuMeter, SwitchedOffWithoutASecondBitmapDrawsNothingAndStaysDirty) {
    playing_engine e(false);
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 100));
    counted_meter* m = b.add(make_meter(bitmap.get(), CRect(10, 10, 30, 30), 0x0, e.engine.get()));
    m->on = false;
    b.driver.render();
    EXPECT_EQ(b.driver.pixel(15, 15), frame_colour);
    EXPECT_TRUE(m->isDirty());
}

TEST(LayerVuMeter, CommandClickResetsTheValueOnly) {
    playing_engine e(false);
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 100));
    counted_meter* m = b.add(make_meter(bitmap.get(), CRect(10, 10, 30, 30), 0x0, e.engine.get()));
    m->setListener(&b.listener);
    m->setValue(0.2f);
    b.driver.render();
    log().clear();
    b.driver.click(15, 15, kLButton | platform::gui::kCommand);
    EXPECT_EQ(joined(log()), "valueChanged tag=-74 v=0.5");
    EXPECT_TRUE(m->on);
    log().clear();
    b.driver.click(15, 15, kLButton);
    EXPECT_EQ(joined(log()), "beginEdit tag=-74, endEdit tag=-74");
}

} // namespace
