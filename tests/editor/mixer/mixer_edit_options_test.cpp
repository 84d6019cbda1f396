// The mixer views' options menu: its three items, the question of each, the removal of unused
// custom channels and buses (used ones stay) after OK, nothing after Cancel, the messages after
// both, and nothing at all without a selected layer.
#include "editor/mixer/mixer_edit_options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "editor/menus/routing_menu_fixture.h"
#include "engine/mixer/mixer.h"

namespace mixer_edit_options_tests {

using dsp::mixer::channel;
using VST::quendel::mixer_edit_options;

struct options_bench {
    options_bench() {
        f.layer->set_modified(false);
        dsp::mixer::mixer& m = f.mixer();
        unused_bus = m.add_bus(dsp::sampler::audio_channel_info(1));
        used_bus = m.add_bus(dsp::sampler::audio_channel_info(1));
        unused_custom = m.add_custom_channel(dsp::sampler::audio_channel_info(1));
        used_custom = m.add_custom_channel(dsp::sampler::audio_channel_info(1));
        // A channel's send uses the one bus, a channel routed to it the one custom channel.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(m.get_lock());
        channel* user = m.find_channel_held(used_custom);
        user->get_send(0).target_id = used_bus;
        m.find_channel_held(unused_bus)->set_route(channel::route_to_channel, used_custom);
    }
    bool exists(int32_t id) { return f.mixer().find_channel(id) != nullptr; }

    routing_test::routing_fixture f;
    mixer_edit_options menu{nullptr, f.engine, &f.listener};
    int32_t unused_bus = 0, used_bus = 0, unused_custom = 0, used_custom = 0;
};

TEST(MixerEditOptions, ItsThreeItemsAreMadeAtEveryOpening) {
    options_bench b;
    const std::string items = "[ ] remove all unused custom channels\n"
                              "[ ] remove all unused bus channels\n"
                              "[ ] remove all unused bus & custom channels\n";
    EXPECT_EQ(b.f.opened(b.menu), items);
    EXPECT_EQ(b.f.opened(b.menu), items);
}

TEST(MixerEditOptions, AChoiceAsksAndRemovesTheUnusedChannelsOfItsKind) {
    const struct {
        const char* item;
        int answer;  // 0 OK, 1 Cancel
        const char* question;
        bool unused_bus_left, unused_custom_left;
    } rows[] = {
        {"remove all unused bus & custom channels", 0, "Are you sure to delete all unused Bus and Custom Channels?",
         false, false},
        {"remove all unused bus channels", 0, "Are you sure to delete all unused Bus Channels?", false, true},
        {"remove all unused custom channels", 0, "Are you sure to delete all unused Custom Channels?", true, false},
        {"remove all unused bus & custom channels", 1, "Are you sure to delete all unused Bus and Custom Channels?",
         true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.item) + (r.answer ? ", Cancel" : ", OK"));
        options_bench b;
        b.f.frame.responder.queue_alert_answer(r.answer);
        ASSERT_TRUE(b.f.choose(b.menu, r.item));
        const auto alerts = b.f.frame.responder.alerts_asked();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, r.question);
        EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
        EXPECT_EQ(b.exists(b.unused_bus), r.unused_bus_left);
        EXPECT_EQ(b.exists(b.unused_custom), r.unused_custom_left);
        EXPECT_TRUE(b.exists(b.used_bus));
        EXPECT_TRUE(b.exists(b.used_custom));
        EXPECT_EQ(b.f.layer->is_modified(), r.answer == 0);
        const std::vector<int32_t> sent = r.answer == 0 ? std::vector<int32_t>{0x10029, 0x10049}
                                                        : std::vector<int32_t>{0x10049};
        EXPECT_EQ(b.f.listener.messages, sent);
    }
}

TEST(MixerEditOptions, TheCustomChannelsGoFirstSoThatABusOnlyTheyUsedGoesToo) {
    options_bench b;
    // The unused custom channel is the bus's only user.
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(b.f.mixer().get_lock());
        b.f.mixer().find_channel_held(b.used_custom)->get_send(0).target_id = 0;
        b.f.mixer().find_channel_held(b.unused_custom)->get_send(0).target_id = b.used_bus;
        b.f.mixer().find_channel_held(b.unused_bus)->set_route(channel::route_outputs, 0);
    }
    b.f.frame.responder.queue_alert_answer(0);
    ASSERT_TRUE(b.f.choose(b.menu, "remove all unused bus & custom channels"));
    EXPECT_FALSE(b.exists(b.unused_custom));
    EXPECT_FALSE(b.exists(b.used_bus));
}

TEST(MixerEditOptions, AssignmentsOfRemovedChannelsGoWithThem) {
    options_bench b;
    const auto assignment = [](int32_t channel_id) {
        dsp::sampler::automation_item a;
        a.kind = dsp::sampler::automation_item::kind_midi;
        a.source_number = 7;
        a.target_type = dsp::sampler::automation_item::target_mixer_parameter;
        a.address = channel_id;
        return a;
    };
    auto& items = b.f.engine.get_project().get_automation().items();
    items.push_back(assignment(b.unused_bus));
    items.push_back(assignment(b.used_bus));
    b.f.frame.responder.queue_alert_answer(0);
    ASSERT_TRUE(b.f.choose(b.menu, "remove all unused bus channels"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].address, b.used_bus);
}

TEST(MixerEditOptions, WithoutASelectedLayerNothingHappens) {
    options_bench b;
    b.f.engine.delete_selected_layers();
    ASSERT_TRUE(b.f.choose(b.menu, "remove all unused bus & custom channels"));
    EXPECT_TRUE(b.f.frame.responder.alerts_asked().empty());
    EXPECT_TRUE(b.exists(b.unused_bus));
    EXPECT_TRUE(b.f.listener.messages.empty());
}

} // namespace mixer_edit_options_tests
