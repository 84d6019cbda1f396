// One channel strip per kind of channel: which children it shows and hits, where they stand,
// the meter columns of 1 to 9 audio channels, the looks it takes from the channel (panel
// button, group label, placeholder name, peak readout) and the clicks that must reach nothing.
#include "editor/mixer/channel_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "controls/mixer_peak_info.h"
#include "controls/text_edit.h"
#include "controls/vu_meter.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "modulation/midi_message.h"
#include "voice/zone.h"
#include "strip_row_fixture.h"

namespace strip_tests {

using namespace strip_test;

std::set<int32_t> shown_tags(channel_edit& s) {
    std::set<int32_t> tags;
    for (int32_t tag : {0, 1, 26, 27, 81, 82, 83, 28, 30, 84, 85, 86, 101, 105, 29, 31, 32, 34, 41, 52, 53, 90, 91,
                        92, 93, 130})
        if (s.control(tag)) tags.insert(tag);
    return tags;
}

CRect relative(const CRect& r, const CRect& strip) {
    return CRect(r.left - strip.left, r.top - strip.top, r.right - strip.left, r.bottom - strip.top);
}

TEST(ChannelEdit, EachKindShowsItsOwnChildrenInItsOwnPlaces) {
    strip_row_fixture f;
    const int32_t bus = f.add_bus();
    const int32_t custom = f.add_custom();
    const int32_t surround = f.add_custom(5);
    f.show();
    const std::set<int32_t> common{0, 29, 31, 41, 52, 53, 130};
    const auto with = [&](std::set<int32_t> extra) {
        extra.insert(common.begin(), common.end());
        return extra;
    };
    const std::set<int32_t> sends{26, 27, 81, 82, 83, 28, 30, 84, 85, 86, 101, 105};
    std::set<int32_t> layer_tags = with({1, 32, 34});
    layer_tags.insert(sends.begin(), sends.end());
    std::set<int32_t> surround_tags = with({32, 34});
    surround_tags.insert(sends.begin(), sends.end());
    const struct {
        const char* what;
        int32_t id;
        std::set<int32_t> tags;
        CRect mute, fader, first_meter, volume;
    } rows[] = {
        {"layer channel", f.first_of(channel::kind_layer), layer_tags, {33, 207, 60, 221}, {38, 237, 60, 339},
         {13, 239, 21, 334}, {5, 350, 59, 361}},
        {"custom channel", custom, layer_tags, {33, 207, 60, 221}, {38, 237, 60, 339}, {13, 239, 21, 334},
         {5, 350, 59, 361}},
        {"surround custom channel: no pan", surround, surround_tags, {33, 207, 60, 221}, {38, 237, 60, 339},
         {}, {5, 350, 59, 361}},
        {"bus: solo, output and pan, no sends", bus, with({1, 32, 34}), {33, 207, 60, 221}, {38, 237, 60, 339},
         {13, 239, 21, 334}, {5, 350, 59, 361}},
        {"output: tall meters and fader, no sends, solo, output or pan", f.first_of(channel::kind_output), with({}),
         {19, 45, 46, 59}, {38, 75, 60, 363}, {13, 77, 21, 361}, {5, 377, 59, 388}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        channel_edit* s = f.strip_of(r.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(shown_tags(*s), r.tags);
        const CRect at = s->getViewSize();
        EXPECT_EQ(relative(s->control(31)->getViewSize(), at), r.mute);
        EXPECT_EQ(relative(s->control(53)->getViewSize(), at), r.fader);
        if (r.first_meter.width() > 0) {
            EXPECT_EQ(relative(s->control(41)->getViewSize(), at), r.first_meter);
        }
        EXPECT_EQ(relative(s->control(0)->getViewSize(), at), r.volume);
        // The hit order finds the same children the strip shows.
        const CPoint mute_centre(at.left + (r.mute.left + r.mute.right) / 2, at.top + (r.mute.top + r.mute.bottom) / 2);
        EXPECT_EQ(s->child_at(mute_centre), s->control(31));
    }
}

TEST(ChannelEdit, AClickWherePanWouldBeReachesNothingOnASurroundStrip) {
    strip_row_fixture f;
    const int32_t surround = f.add_custom(5);
    f.show();
    channel_edit* s = f.strip_of(surround);
    const CRect at = s->getViewSize();
    const CPoint pan_place(at.left + 30, at.top + 382);
    EXPECT_EQ(s->child_at(pan_place), nullptr);
    const float pan = f.find(surround)->get_pan();
    f.click(pan_place);
    EXPECT_EQ(f.find(surround)->get_pan(), pan);
}

TEST(ChannelEdit, MeterColumnsFollowTheAudioChannelCount) {
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {},
        {{13, 30}},
        {{13, 21}, {22, 30}},
        {{13, 18}, {19, 24}, {25, 30}},
        {{14, 17}, {18, 21}, {22, 25}, {26, 29}},
        {{12, 15}, {16, 19}, {20, 23}, {24, 27}, {28, 31}},
        {{13, 15}, {16, 18}, {19, 21}, {22, 24}, {25, 27}, {28, 30}},
        {{11, 13}, {14, 16}, {17, 19}, {20, 22}, {23, 25}, {26, 28}, {29, 31}},
        {{14, 15}, {16, 17}, {18, 19}, {20, 21}, {22, 23}, {24, 25}, {26, 27}, {28, 29}},
        {{13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}},
    };
    strip_row_fixture f;
    std::vector<int32_t> ids;
    for (int32_t n = 1; n <= 9; ++n) ids.push_back(f.add_custom_with(n));
    f.show();
    for (int32_t n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        const std::size_t row = std::size_t(std::min(n, 9));
        std::vector<std::pair<int, int>> got;
        for (const auto& c : VST::quendel::meter_columns(n)) got.emplace_back(int(c.left), int(c.right));
        EXPECT_EQ(got, expected[row]);
        if (n < 1 || n > 9) continue;
        channel_edit* s = f.strip_of(ids[std::size_t(n - 1)]);
        EXPECT_EQ(s->get_meter_count(), n);
        for (int32_t i = 0; i < 9; ++i) {
            VST::Controls::CVSTControl* meter = s->control(41 + i);
            EXPECT_EQ(meter != nullptr, i < n) << "meter " << i;
            if (!meter) continue;
            const CRect r = relative(meter->getViewSize(), s->getViewSize());
            EXPECT_EQ(std::make_pair(int(r.left), int(r.right)), expected[row][std::size_t(i)]);
        }
    }
}

TEST(ChannelEdit, ThePanelButtonLooksFollowTheChain) {
    strip_row_fixture f;
    const int32_t id = f.first_of(channel::kind_layer);
    channel_edit* s = f.strip_of(id);
    EXPECT_EQ(s->get_panel_look(), CPoint(1, 85));
    f.find(id)->get_chain().add_module(effect_test::x_filter());
    EXPECT_EQ(s->get_panel_look(), CPoint(58, 85));
    // Drawn, the button shows that look: its first frame comes from (58, 85).
    f.driver.render();
    const CRect b = s->control(29)->getViewSize();
    EXPECT_EQ(f.driver.source_at(b.left + 3, b.top + 3), CPoint(61, 88));
}

TEST(ChannelEdit, TheGroupLabelNamesTheFirstActiveGroupOrAll) {
    const struct {
        const char* what;
        bool all_active;
        int32_t group_flags;  // the named group's
        bool member;
        std::string label;
    } rows[] = {
        {"no active group, all channels inactive", false, 0, true, ""},
        {"all channels active, no other group", true, 0, true, "ALL"},
        {"an active group of the channel", true, 1, true, "drums"},
        {"an active group without the channel", false, 1, false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        strip_row_fixture f;
        const int32_t id = f.first_of(channel::kind_layer);
        {
            auto& groups = f.mixer().get_groups().get_groups();
            for (auto& g : groups)
                if (g.id == dsp::mixer::channel_group::all_channels_id) g.flags = r.all_active ? 1 : 0;
            dsp::mixer::channel_group g;
            g.name = "drums";
            g.id = 5;
            g.flags = r.group_flags;
            if (r.member) g.add_member(id, 0.0f);
            groups.push_back(g);
        }
        f.driver.render();
        EXPECT_EQ(f.strip_of(id)->get_group_label(), r.label);
    }
}

TEST(ChannelEdit, AnEmptyNameShowsThePlaceholder) {
    strip_row_fixture f;
    const int32_t id = f.first_of(channel::kind_layer);
    f.find(id)->set_name("");
    f.show();
    auto* name = dynamic_cast<VST::Controls::text_edit*>(f.strip_of(id)->control(130));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), "");
    EXPECT_EQ(name->hint_text, "click here to enter your info text...");
}

// The readout's text as drawn.
std::string peak_text(channel_edit& s) {
    auto* peak = dynamic_cast<VST::quendel::mixer_peak_info*>(s.control(52));
    if (!peak) return "<no readout>";
    char text[64] = {};
    peak->stringConvert(text, "", peak->getValue(), 1.0, 0.0);
    return text;
}

// A stereo tone of 441 Hz with the given peak, for a zone over every key of a layer; made
// before the engine whose zone holds it, so that it goes after it.
class tone_zone {
public:
    explicit tone_zone(float peak) : data_(std::size_t(frames)) {
        for (std::size_t i = 0; i < data_.size(); ++i) data_[i] = peak * float(std::sin(2.0 * M_PI * 441.0 * double(i) / 44100.0));
        channels_[0] = channels_[1] = data_.data();
        source_ = std::make_unique<audio::static_buffer_sample_source>(channels_, frames, 2, 0, 44100.0f);
    }
    void add_to(dsp::sampler::layer_audio& layer) {
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        s.play_mode = dsp::sampler::zone::play_sample;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source_.get(), nullptr, "tone")));
    }

private:
    static constexpr int64_t frames = 44100;
    std::vector<float> data_;
    float* channels_[2] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source_;
};

// Blocks of the host's, with a note of the layer held from the first.
void render(sampler_engine& engine, int32_t blocks, bool note) {
    constexpr int32_t block = 512;
    engine.set_block_size(block);
    if (note) engine.receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));
    std::vector<std::vector<float>> out(32, std::vector<float>(block));
    std::vector<float*> outputs;
    for (std::vector<float>& c : out) outputs.push_back(c.data());
    for (int32_t i = 0; i < blocks; ++i) engine.process(outputs.data(), block);
}

TEST(ChannelEdit, ThePeakReadoutShowsTheHeldPeakAsTheMetersDo) {
    const struct {
        const char* what;
        bool note;
        const char* text;
    } cases[] = {
        {"a tone at -12 dBFS", true, "-12.0 dB"},
        {"silence", false, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tone_zone tone(std::pow(10.0f, -12.0f / 20.0f));
        strip_row_fixture f;
        tone.add_to(*f.layer);
        const int32_t id = f.first_of(channel::kind_layer);
        f.show();
        EXPECT_EQ(peak_text(*f.strip_of(id)), "-inf");
        render(f.engine, 16, c.note);
        // One idle pass.
        f.driver.idle();
        EXPECT_EQ(peak_text(*f.strip_of(id)), c.text);
        auto* meter = f.strip_of(id)->control(41);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->getValue() > 0.0f, c.note);
    }
}

TEST(ChannelEdit, ThePeakReadoutTakesItsColoursFromTheStrip) {
    strip_row_fixture f;
    auto* peak = dynamic_cast<VST::quendel::mixer_peak_info*>(f.strip(0)->control(52));
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->over_colour, over_colour);
    EXPECT_EQ(peak->normal_colour, label_colour);
}

TEST(ChannelEdit, ASendWithoutTargetShowsItsLevelDisabledAndItsMeterStill) {
    strip_row_fixture f;
    const int32_t id = f.first_of(channel::kind_layer);
    const int32_t bus = f.add_bus();
    f.show();
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(f.mixer().get_lock());
        f.find_held(id)->get_send(1).target_id = bus;
    }
    f.driver.idle();
    channel_edit* s = f.strip_of(id);
    EXPECT_FALSE(s->control(26)->isEnabled());
    EXPECT_TRUE(s->control(27)->isEnabled());
    EXPECT_EQ(s->control(101)->getValue(), 0.0f);
}

TEST(ChannelEdit, WithThePanelClosedItsPlaceTakesNoClickAndNoWheel) {
    strip_row_fixture f(routing_test::outputs(1, 0, false), false, CRect(0, 0, 800, 418));
    const int32_t id = f.first_of(channel::kind_layer);
    f.add_bus();
    f.show();
    channel_edit* s = f.strip_of(id);
    const CRect at = s->getViewSize();
    const CPoint in_panel(at.left + 200, at.top + 100);
    EXPECT_EQ(s->child_at(in_panel), nullptr);
    EXPECT_FALSE(s->onWheel(in_panel, 0, 1.0f, 0));
    // The point now lies on the next strip's ground or the row's: no child of this strip.
    f.find(id)->set_flag_bits(channel_edit::flag_panel_open, true);
    f.row->relayout();
    EXPECT_EQ(s->child_at(in_panel), s->get_effects());
}

} // namespace strip_tests
