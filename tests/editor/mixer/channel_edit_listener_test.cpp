// What a strip's controls do to the mixer: volume edits spread over active groups (and not when
// group editing of volume is off), mute and solo with Option and through their groups, the
// remove button, the rename, the peak resets, and the parameter change each edit reports.
#include "editor/mixer/channel_edit_listener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controls/text_edit.h"
#include "editor/mixer/lock_allocation_probe.h"
#include "editor/mixer/mixer_volume.h"
#include "strip_row_fixture.h"

namespace strip_listener_tests {

using namespace strip_test;
using dsp::mixer::channel_group;
using platform::gui::kAlt;
using platform::gui::kControl;

// Three custom channels and a bus beside the layer's channel and the output; a group "g"
// (id 7, active) of the given members with their stored levels.
struct group_bench {
    explicit group_bench(std::vector<std::pair<std::size_t, float>> members, bool active = true) {
        for (int i = 0; i < 3; ++i) ids.push_back(f.add_custom());
        for (int32_t id : ids) f.find(id)->set_volume_db(-10.0f);
        auto& groups = f.mixer().get_groups().get_groups();
        for (auto& g : groups)
            if (g.id == channel_group::all_channels_id) g.flags = 0;
        channel_group g;
        g.name = "g";
        g.id = 7;
        g.flags = active ? channel_group::flag_active : 0;
        for (const auto& [i, level] : members) g.add_member(ids[i], level);
        groups.push_back(g);
        f.show();
    }
    channel_group& group() { return f.mixer().get_groups().get_groups().back(); }
    float db(std::size_t i) { return f.find(ids[i])->get_volume_db(); }
    std::size_t strip_index(std::size_t i) {
        const std::vector<int32_t> strips = f.strip_ids();
        return std::size_t(std::find(strips.begin(), strips.end(), ids[i]) - strips.begin());
    }
    // The fader gesture: its mouse-down stores the references, then the new value arrives.
    void fader(std::size_t i, float db_value) {
        VST::quendel::store_volume_references(&f.mixer());
        f.turn(strip_index(i), channel_edit::tag_volume_display, VST::quendel::strip_volume::normalized_of_db(db_value));
    }

    strip_row_fixture f;
    std::vector<int32_t> ids;
};

TEST(ChannelEditListener, AFaderInAnActiveGroupMovesEveryMemberByTheSameAmount) {
    const struct {
        const char* what;
        bool active;
        int32_t edit_flags;
        std::vector<float> after;  // the three custom channels' volumes after moving the first to -4 dB
    } rows[] = {
        {"active group: every member by +6 dB", true, 0, {-4.0f, -4.0f, -10.0f}},
        {"inactive group: only the channel", false, 0, {-4.0f, -10.0f, -10.0f}},
        {"\"edit volume\" off: only the channel", true, dsp::mixer::mixer::edit_link_volume, {-4.0f, -10.0f, -10.0f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        group_bench b({{0, -10.0f}, {1, -10.0f}}, r.active);
        b.f.mixer().set_group_edit_flags(r.edit_flags);
        b.fader(0, -4.0f);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(b.db(i), r.after[i], 0.01f) << i;
        // Every strip shows its channel's level.
        EXPECT_NEAR(b.f.strip(b.strip_index(1))->control(0)->getValue(),
                    VST::quendel::strip_volume::normalized_of_db(r.after[1]), 1e-4f);
    }
}

TEST(ChannelEditListener, AGroupMemberWhoseChannelIsGoneIsSkipped) {
    group_bench b({{0, -10.0f}, {1, -10.0f}});
    b.group().add_member(9999, -10.0f);
    b.fader(0, -4.0f);
    EXPECT_NEAR(b.db(1), -4.0f, 0.01f);
    EXPECT_EQ(b.f.find(9999), nullptr);
}

TEST(ChannelEditListener, AFaderPositionGivesTheLevelOfItsFourthRoot) {
    group_bench b({});
    b.f.turn(b.strip_index(0), channel_edit::tag_fader, 1.0f);
    EXPECT_NEAR(b.db(0), 12.0f, 0.01f);
    b.f.turn(b.strip_index(0), channel_edit::tag_fader, 0.683f);
    EXPECT_NEAR(b.db(0), 0.0f, 0.01f);
    b.f.turn(b.strip_index(0), channel_edit::tag_fader, 0.0f);
    EXPECT_NEAR(b.db(0), -120.0f, 0.01f);
}

TEST(ChannelEditListener, MuteAndSoloSpreadAsTheGroupsAndTheModifiersSay) {
    const struct {
        const char* what;
        int32_t tag;
        int32_t buttons;
        bool group_active;
        bool all_active;
        std::vector<bool> muted_before;      // the three custom channels
        std::vector<bool> muted_after, soloed_after;
    } rows[] = {
        {"mute: the group follows", 31, 0, true, false, {false, false, false}, {true, true, false},
         {false, false, false}},
        {"Option-mute in no group: all unmuted, the channel too", 31, kAlt, false, false, {false, true, true},
         {false, false, false}, {false, false, false}},
        {"Option-mute in a group: all unmuted, then the group muted", 31, kAlt, true, false, {false, false, true},
         {true, true, false}, {false, false, false}},
        {"all channels active: every channel muted", 31, 0, false, true, {false, false, false}, {true, true, true},
         {false, false, false}},
        {"soloing a muted channel unmutes it", 32, 0, false, false, {true, false, false}, {false, false, false},
         {true, false, false}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        group_bench b({{0, 0.0f}, {1, 0.0f}}, r.group_active);
        for (auto& g : b.f.mixer().get_groups().get_groups())
            if (g.id == channel_group::all_channels_id) g.flags = r.all_active ? 1 : 0;
        for (std::size_t i = 0; i < 3; ++i) b.f.find(b.ids[i])->set_flag_bits(channel::flag_mute, r.muted_before[i]);
        b.f.show();
        b.f.turn(b.strip_index(0), r.tag, 1.0f, r.buttons);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(b.f.find(b.ids[i])->is_muted(), r.muted_after[i]) << i;
            EXPECT_EQ(b.f.find(b.ids[i])->is_soloed(), r.soloed_after[i]) << i;
            // Each strip's button shows its channel after the refresh.
            EXPECT_EQ(b.f.strip(b.strip_index(i))->control(31)->getValue(), r.muted_after[i] ? 1.0f : 0.0f) << i;
        }
    }
}

TEST(ChannelEditListener, SoloThroughAllChannelsNeverSolosOutputs) {
    group_bench b({});
    for (auto& g : b.f.mixer().get_groups().get_groups())
        if (g.id == channel_group::all_channels_id) g.flags = 1;
    b.f.turn(b.strip_index(0), channel_edit::tag_solo, 1.0f);
    b.f.mixer().for_each_channel([&](const channel& c) { EXPECT_EQ(c.is_soloed(), !c.is_output()) << c.get_id(); });
    // A soloed source silences nothing that solos too; the peers' mute looks show the solo.
    EXPECT_EQ(b.f.strip(b.strip_index(1))->control(32)->getValue(), 1.0f);
}

TEST(ChannelEditListener, TheRemoveButtonAsksOnlyWhenEffectsAreSelected) {
    const struct {
        const char* what;
        bool selected;
        int answer;  // 0 OK, 1 Cancel
        std::size_t modules_after;
        std::size_t alerts;
    } rows[] = {
        {"nothing selected: no alert", false, 0, 2, 0},
        {"selected, Cancel: kept", true, 1, 2, 1},
        {"selected, OK: removed", true, 0, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        strip_row_fixture f;
        const int32_t id = f.first_of(channel::kind_layer);
        dsp::sampler::dsp_fx_chain& chain = f.find(id)->get_chain();
        chain.add_module(effect_test::x_filter());
        chain.add_module(effect_test::x_filter(400, 0, 0, r.selected ? dsp::sampler::fx_open | dsp::sampler::fx_selected
                                                                     : dsp::sampler::fx_open));
        f.show();
        f.responder.queue_alert_answer(r.answer);
        f.listener.messages.clear();
        f.turn(0, channel_edit::tag_panel, 1.0f);
        f.turn(0, channel_edit::tag_remove, 1.0f);
        std::size_t modules = 0;
        chain.for_each_module([&](dsp::sampler::dsp_fx_module&) { ++modules; });
        EXPECT_EQ(modules, r.modules_after);
        EXPECT_EQ(f.responder.alerts_asked().size(), r.alerts);
        if (r.alerts) {
            EXPECT_EQ(f.responder.alerts_asked().back().message, "Are you sure to remove all selected Insert Effects?");
        }
        EXPECT_EQ(f.listener.of(0x10029).size(), 1u);
        EXPECT_EQ(f.strip(0)->get_effects()->get_views().views().size(), r.modules_after);
    }
}

TEST(ChannelEditListener, ARenameStoresTheTextAndAClearedNameShowsThePlaceholder) {
    strip_row_fixture f;
    const int32_t id = f.first_of(channel::kind_layer);
    auto* name = dynamic_cast<VST::Controls::text_edit*>(f.strip(0)->control(channel_edit::tag_name));
    ASSERT_NE(name, nullptr);
    for (const std::string text : {"kick", ""}) {
        SCOPED_TRACE(text);
        f.listener.messages.clear();
        name->set_text(text);
        f.turn(0, channel_edit::tag_name, 0.0f);
        EXPECT_EQ(f.find(id)->get_name(), text);
        EXPECT_EQ(f.message_ids(), (std::vector<int32_t>{0x10029, 0x10037, 0x10027}));
    }
    EXPECT_EQ(name->hint_text, channel_edit::placeholder);
}

TEST(ChannelEditListener, CommandClickOnAPeakReadoutResetsEveryChannelAPlainClickOnlyItsOwn) {
    for (const int32_t buttons : {0, int32_t(kControl)}) {
        SCOPED_TRACE(buttons);
        strip_row_fixture f;
        f.add_bus();
        f.show();
        // Levels as a block leaves them.
        f.mixer().for_each_channel([](const channel& c) {
            auto& meter = const_cast<audio::level_meter&>(c.get_meter(0));
            meter.set_level(0.5f);
        });
        f.turn(0, channel_edit::tag_peak, 0.0f, buttons);
        std::size_t reset = 0;
        f.mixer().for_each_channel([&](const channel& c) { reset += c.get_peak() == 0.0f ? 1 : 0; });
        EXPECT_EQ(reset, buttons ? f.channel_ids().size() : 1u);
        EXPECT_EQ(f.strip(0)->get_channel()->get_peak(), 0.0f);
    }
}

// A strip's edits that reach through the groups hold the mixer lock, which the block takes,
// for stores alone: the fader, mute and solo through a group or "all channels", and the
// strips' group labels drawn, allocate nothing under it.
TEST(ChannelEditListener, GroupEditsAndLabelsAllocateNothingUnderTheMixerLock) {
    if (!lock_allocation_test::lock_allocation_probe::available()) GTEST_SKIP() << "a build without lock records";
    group_bench b({{0, -10.0f}, {1, -10.0f}});
    const auto all_channels = [&](bool on) {
        for (auto& g : b.f.mixer().get_groups().get_groups())
            if (g.id == channel_group::all_channels_id) g.flags = on ? 1 : 0;
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a fader in the group", [&] { b.fader(0, -4.0f); }},
        {"mute through the group", [&] { b.f.turn(b.strip_index(0), 31, 1.0f); }},
        {"solo through the group", [&] { b.f.turn(b.strip_index(0), channel_edit::tag_solo, 1.0f); }},
        {"solo through all channels", [&] {
             all_channels(true);
             b.f.turn(b.strip_index(1), channel_edit::tag_solo, 1.0f);
             all_channels(false);
         }},
        {"the strips drawn with their group labels", [&] { b.f.driver.render(); }},
    };
    for (const auto& c : cases) {
        lock_allocation_test::lock_allocation_probe probe(dsp::sampler::lock_rank::mixer);
        c.act();
        EXPECT_EQ(probe.count(), 0u) << c.what;
    }
    EXPECT_NEAR(b.db(1), -4.0f, 0.01f);
    EXPECT_TRUE(b.f.find(b.ids[2])->is_soloed());
}

} // namespace strip_listener_tests
