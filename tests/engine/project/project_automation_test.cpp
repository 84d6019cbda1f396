// The project's own automation: controllers and host parameters moving the mixer's targets,
// and a control's change fed back to the sources assigned to its target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/automation/automation_receiver.h"
#include "engine/engine_fixtures.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

namespace {

using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;
using dsp::sampler::tagged_value;

struct recording_receiver : automation_receiver {
    void send_midi(int32_t port, const midi::midi_message& message) override { sent.emplace_back(port, message); }
    void host_parameter_changed(int32_t index, float value) override { host.emplace_back(index, value); }
    std::vector<std::pair<int32_t, midi::midi_message>> sent;
    std::vector<std::pair<int32_t, float>> host;
};

constexpr int32_t pan = 3;
constexpr int32_t mute = 1;

// A project with one layer and its channel, and a receiver for what it sends back out.
struct automated_project {
    explicit automated_project(bool with_receiver = true) {
        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        settings.mono_outputs = 0;
        settings.cpu_cores_to_use = 1;
        dsp::sampler::multi_host_objects host;
        if (with_receiver) host.automation = &receiver;
        p = std::make_unique<project>(project::values{}, settings, host);
        p->get_mixer().rebuild_outputs();
        p->append_multi(test_support::set_of(1));
        layer = test_support::layers_of(p->get_multi(0))[0];
        channel_id = p->get_mixer().find_layer_channel(0, layer->get_id())->get_id();
    }

    // The channel's own parameter (type 7) or the parameter of one of its effects (type 6).
    automation_item target(int32_t parameter, int32_t effect = 0) const {
        automation_item t;
        t.target_type = effect == 0 ? automation_item::target_mixer_parameter : automation_item::target_mixer_effect;
        t.address = channel_id;
        t.group_id = effect;
        t.parameter = parameter;
        return t;
    }
    // Returns the item's place: a later add may move the items.
    std::size_t assign(int32_t kind, int32_t number, const automation_item& to, float minimum = 0.0f,
                            float maximum = 1.0f, float curve = 0.0f, uint32_t flags = 0) {
        automation_item item = to;
        item.kind = kind;
        item.source_number = number;
        item.minimum = minimum;
        item.maximum = maximum;
        item.curve = curve;
        item.flags = flags;
        p->get_automation().add(item);
        return p->get_automation().items().size() - 1;
    }
    const automation_item& item(std::size_t place) const { return p->get_automation().items()[place]; }
    float value_of(const automation_item& t) const {
        const tagged_value v = p->get_automation_value(t);
        EXPECT_EQ(v.tag, tagged_value::tag_normalized);
        return float(v.value);
    }
    void block(int32_t frames = 256) {
        float* outputs[2] = {host.data(), host.data() + frames};
        p->process(outputs, frames);
    }

    recording_receiver receiver;
    std::vector<float> host = std::vector<float>(2 * 256);
    std::unique_ptr<project> p;
    layer_audio* layer = nullptr;
    int32_t channel_id = 0;
};

midi::midi_message control_change(int32_t channel, int32_t controller, int32_t value, int32_t offset = 0) {
    return midi::midi_message(uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value), 0, offset);
}

// Pan is stored in whole steps of 1/200: expected values are rounded the same way.
float pan_step(float x) { return std::round(x * 200.0f) / 200.0f; }

TEST(ProjectAutomation, ASourceValueGoesThroughInversionCurveAndRange) {
    struct row {
        const char* what;
        float minimum, maximum, curve;
        uint32_t flags;
        float source;
        float expected; // the item's value, before the pan's rounding
    };
    const float x = 64.0f / 127.0f;
    const row rows[] = {
        {"linear, full range", 0.0f, 1.0f, 0.0f, 0, 0.25f, 0.25f},
        {"scaled into the range", 0.2f, 0.6f, 0.0f, 0, 0.5f, 0.4f},
        {"a range the wrong way round", 0.8f, 0.2f, 0.0f, 0, 0.25f, 0.65f},
        {"inverted", 0.0f, 1.0f, 0.0f, automation_item::flag_invert, 0.25f, 0.75f},
        {"curve 1 takes the square root", 0.0f, 1.0f, 1.0f, 0, x, std::pow(x, 0.5f)},
        {"curve -1 squares", 0.0f, 1.0f, -1.0f, 0, x, x * x},
        {"curve before the range", 0.5f, 1.0f, -1.0f, 0, 0.5f, 0.625f},
        {"limit keeps a value inside", 0.2f, 0.6f, 0.0f, automation_item::flag_no_range_scaling, 0.5f, 0.5f},
        {"limit clamps above", 0.2f, 0.6f, 0.0f, automation_item::flag_no_range_scaling, 0.9f, 0.6f},
        {"limit clamps below", 0.2f, 0.6f, 0.0f, automation_item::flag_no_range_scaling, 0.1f, 0.2f},
        {"inverted, then limited", 0.2f, 0.6f, 0.0f,
         automation_item::flag_invert | automation_item::flag_no_range_scaling, 0.1f, 0.6f},
        {"source above 1 is held", 0.0f, 1.0f, 0.0f, 0, 1.5f, 1.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        automated_project f;
        const std::size_t item =
            f.assign(automation_item::kind_midi, 10, f.target(pan), r.minimum, r.maximum, r.curve, r.flags);
        f.p->apply_source_value(automation_item::kind_midi, 10, r.source);
        EXPECT_NEAR(f.item(item).value, r.expected, 1e-6f);
        EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), pan_step(r.expected));
        EXPECT_EQ(f.p->get_automation().get_source_value(automation_item::kind_midi, 10), r.source);
    }
}

TEST(ProjectAutomation, OnlyEnabledItemsOfThatSourceMove) {
    automated_project f;
    const std::size_t moved = f.assign(automation_item::kind_midi, 10, f.target(pan));
    const std::size_t disabled = f.assign(automation_item::kind_midi, 10, f.target(4), 0.0f, 1.0f, 0.0f,
                                               automation_item::flag_bypass);
    const std::size_t host = f.assign(automation_item::kind_host, 10, f.target(5));
    const float send_before = f.value_of(f.target(4));
    f.p->apply_source_value(automation_item::kind_midi, 10, 0.25f);
    EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), 0.25f);
    EXPECT_EQ(f.item(moved).value, 0.25f);
    EXPECT_EQ(f.value_of(f.target(4)), send_before) << "a disabled item leaves its target";
    EXPECT_EQ(f.item(disabled).value, 0.0f);
    EXPECT_EQ(f.item(host).value, 0.0f) << "another kind with the same number";
    // A source no item uses only has its value kept.
    f.p->apply_source_value(automation_item::kind_midi, 11, 0.75f);
    EXPECT_EQ(f.p->get_automation().get_source_value(automation_item::kind_midi, 11), 0.75f);
    EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), 0.25f);
}

TEST(ProjectAutomation, AnEffectTargetReachesTheChannelsEffect) {
    automated_project f;
    dsp::mixer::channel* c = f.p->get_mixer().find_channel(f.channel_id);
    const int32_t effect =
        c->get_chain().add_module(std::make_unique<dsp::sampler::volume_dsp_fx_module>("volume", 0, 2, 0.0f));
    f.assign(automation_item::kind_host, 2, f.target(0, effect));
    f.assign(automation_item::kind_host, 2, f.target(-1, effect)); // bypass
    f.p->apply_source_value(automation_item::kind_host, 2, 0.75f);
    EXPECT_NEAR(f.value_of(f.target(0, effect)), 0.75f, 1e-3f);
    EXPECT_EQ(f.value_of(f.target(-1, effect)), 1.0f);

    // The chain's own address names no effect: nothing reads or moves through it.
    const float pan_before = f.value_of(f.target(pan));
    automation_item chain = f.target(pan);
    chain.target_type = automation_item::target_mixer_effect;
    f.p->set_mixer_target(chain, 0.0f);
    EXPECT_EQ(f.p->get_automation_value(chain).tag, tagged_value::tag_none);
    EXPECT_EQ(f.value_of(f.target(pan)), pan_before);
    // Neither does a layer's target type, nor a channel that is not there.
    automation_item layer_target = f.target(pan);
    layer_target.target_type = automation_item::target_layer_value;
    f.p->set_mixer_target(layer_target, 0.0f);
    EXPECT_EQ(f.value_of(f.target(pan)), pan_before);
    automation_item gone = f.target(pan);
    gone.address = 999;
    f.p->set_mixer_target(gone, 0.0f);
    EXPECT_EQ(f.p->get_automation_value(gone).tag, tagged_value::tag_none);
}

// What a host shows of an effect's parameter: a mixer strip's effect and a section's insert are
// read with their names and their values now; bypasses, channel values, gone effects and
// parameters past the effect's are no effect's parameter.
TEST(ProjectAutomation, AnEffectsParameterIsReadWithItsNames) {
    automated_project f;
    dsp::mixer::channel* c = f.p->get_mixer().find_channel(f.channel_id);
    const int32_t strip = c->get_chain().add_module(std::make_unique<dsp::sampler::volume_dsp_fx_module>("", 0, 2, -6.0f));
    dsp::sampler::keygroup* section = f.layer->get_sections().find_by_id(dsp::sampler::keygroup::layer_section_id);
    const int32_t insert = section->effects().add_module(std::make_unique<dsp::sampler::volume_dsp_fx_module>("", 0, 2, 3.5f));
    automation_item on_insert;
    on_insert.target_type = automation_item::target_section_insert;
    on_insert.section_id = dsp::sampler::keygroup::layer_section_id;
    on_insert.group_id = insert;
    on_insert.layer_id = f.layer->get_id();
    automation_item past = on_insert;
    past.parameter = 1;
    automation_item gone = f.target(0, strip);
    gone.group_id = 999;
    const struct {
        const char* what;
        automation_item target;
        bool read;
        float db;
    } rows[] = {
        {"the strip's volume effect", f.target(0, strip), true, -6.0f},
        {"the section's volume effect", on_insert, true, 3.5f},
        {"the strip effect's bypass", f.target(-1, strip), false, 0},
        {"the strip's own pan", f.target(pan), false, 0},
        {"an effect that is not there", gone, false, 0},
        {"a parameter past the effect's", past, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        dsp::sampler::effect_parameter_view view;
        ASSERT_EQ(f.p->read_effect_parameter(r.target, view), r.read);
        if (!r.read) continue;
        EXPECT_STREQ(view.effect.data(), "volume");
        EXPECT_STREQ(view.instance.data(), " 1");
        EXPECT_STREQ(view.parameter.data(), "vol.");
        EXPECT_EQ(view.reading.form, dsp::sampler::parameter_reading::number);
        EXPECT_FLOAT_EQ(view.reading.value, r.db);
        EXPECT_STREQ(view.reading.unit, "dB");
    }
}

TEST(ProjectAutomation, HostParametersReachTheProjectAndTheLayers) {
    automated_project f;
    f.assign(automation_item::kind_host, 3, f.target(pan));
    f.p->set_host_parameter(3, 0.25f);
    EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), 0.25f);
    EXPECT_EQ(f.p->get_automation().get_source_value(automation_item::kind_host, 3), 0.25f);
    // The layer applies its queued change at its next block; its own value is then set.
    EXPECT_EQ(f.layer->get_automation().get_source_value(automation_item::kind_host, 3), -2.0f);
    f.layer->apply_host_parameters(0);
    EXPECT_EQ(f.layer->get_automation().get_source_value(automation_item::kind_host, 3), 0.25f);
    EXPECT_FALSE(f.p->get_parameter_lock().is_locked());
    EXPECT_FALSE(f.p->get_automation_lock().is_locked());
}

// Controllers for the project's automation go through the block, on the mixer's port and
// channel; every controller still reaches the layers.
TEST(ProjectAutomation, ControllersMoveTheirTargetsInTheBlock) {
    struct row {
        const char* what;
        int32_t mixer_port, mixer_channel;
        int32_t port, channel;
        bool moves;
    };
    const row rows[] = {
        {"any channel", 0, -1, 0, 5, true},
        {"its channel", 0, 3, 0, 3, true},
        {"another channel", 0, 3, 0, 4, false},
        {"another port", 1, -1, 0, 0, false},
        {"its port", 1, -1, 1, 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        automated_project f;
        f.p->get_mixer().set_midi(r.mixer_port, r.mixer_channel);
        f.assign(automation_item::kind_midi, 7, f.target(pan));
        const float before = f.value_of(f.target(pan));
        f.p->receive_midi(r.port, control_change(r.channel, 7, 32));
        EXPECT_EQ(f.value_of(f.target(pan)), before) << "nothing moves before the block";
        f.block();
        EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), r.moves ? pan_step(32.0f * 0.007874016f) : before);
    }
}

TEST(ProjectAutomation, ControllersKeepTheirOrderAndWaitForTheirBlock) {
    automated_project f;
    f.assign(automation_item::kind_midi, 7, f.target(pan));
    f.assign(automation_item::kind_midi, 8, f.target(mute));
    f.p->receive_midi(0, control_change(0, 7, 127, 10));
    f.p->receive_midi(0, control_change(0, 7, 0, 10)); // same offset: arrives last, wins
    f.p->receive_midi(0, control_change(0, 8, 127, 300));
    f.block(256);
    EXPECT_EQ(f.value_of(f.target(pan)), 0.0f);
    EXPECT_EQ(f.value_of(f.target(mute)), 0.0f) << "offset 300 belongs to the next block";
    f.block(256);
    EXPECT_EQ(f.value_of(f.target(mute)), 1.0f);

    // The keyboard's controllers have no port, but the channel still counts.
    f.p->get_mixer().set_midi(5, 2);
    f.p->receive_keyboard_midi(control_change(2, 7, 127));
    f.p->receive_keyboard_midi(control_change(1, 8, 0));
    f.block();
    EXPECT_EQ(f.value_of(f.target(pan)), 1.0f);
    EXPECT_EQ(f.value_of(f.target(mute)), 1.0f);

    // Ignored input is not taken at all.
    f.p->set_flags(f.p->get_flags() | project::flag_ignore_midi_input);
    f.p->receive_keyboard_midi(control_change(2, 7, 0));
    f.block();
    EXPECT_EQ(f.value_of(f.target(pan)), 1.0f);
}

TEST(ProjectAutomation, TheBlockAppliesControllersWithoutAllocating) {
    automated_project f;
    f.assign(automation_item::kind_midi, 7, f.target(pan));
    f.assign(automation_item::kind_midi, 7, f.target(mute), 0.0f, 1.0f, 1.0f, automation_item::flag_invert);
    f.block();
    midi::midi_message_list::reserve_nodes(16);
    for (int i = 0; i < 8; ++i) f.p->receive_midi(0, control_change(0, 7, 16 * i, 8 * i));
    std::size_t allocations = 0;
    {
        pitchtime_fixture::allocation_probe probe;
        f.block();
        allocations = probe.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), pan_step(112.0f * 0.007874016f));
}

TEST(ProjectAutomation, AControlFeedsItsTargetsSourcesBack) {
    struct row {
        const char* what;
        int32_t mixer_port, mixer_channel;
        float value;
        int32_t status, data2;
    };
    const row rows[] = {
        {"channel -1 sends on channel 1", 0, -1, 0.5f, 0xB0, 64},
        {"the mixer's channel and port", 2, 3, 0.25f, 0xB3, 32},
        {"the value is held to 0..1", 0, -1, 1.5f, 0xB0, 127},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        automated_project f;
        f.p->get_mixer().set_midi(r.mixer_port, r.mixer_channel);
        const std::size_t controller = f.assign(automation_item::kind_midi, 7, f.target(pan));
        f.p->set_automation_value(f.target(pan), r.value);
        ASSERT_EQ(f.receiver.sent.size(), 1u) << "one message for one assignment";
        EXPECT_EQ(f.receiver.sent[0].first, r.mixer_port);
        const midi::midi_message& m = f.receiver.sent[0].second;
        EXPECT_EQ(m.status(), r.status);
        EXPECT_EQ(m.data1(), 7);
        EXPECT_EQ(m.data2(), r.data2);
        EXPECT_EQ(m.offset, 0);
        EXPECT_EQ(f.item(controller).value, r.value);
        EXPECT_TRUE(f.receiver.host.empty());
        EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), pan_step(std::min(r.value, 1.0f)));
        EXPECT_FALSE(f.p->get_outer_lock().is_locked());
        EXPECT_FALSE(f.p->get_automation_lock().is_locked());
    }
}

// The source takes the position that maps to the value; the controller is sent the value
// itself.
TEST(ProjectAutomation, FeedbackWorksTheSourceBackThroughTheMapping) {
    struct row {
        const char* what;
        float minimum, maximum, curve;
        uint32_t flags;
        float value;
        float source;
    };
    const row rows[] = {
        {"inside the range", 0.2f, 0.6f, 0.0f, 0, 0.5f, 0.75f},
        {"above the range", 0.2f, 0.6f, 0.0f, 0, 0.9f, 1.0f},
        {"inverted", 0.0f, 1.0f, 0.0f, automation_item::flag_invert, 0.3f, 0.7f},
        {"curve 1", 0.0f, 1.0f, 1.0f, 0, 0.5f, 0.25f},
        {"curve -1", 0.0f, 1.0f, -1.0f, 0, 0.25f, 0.5f},
        {"limit, inside", 0.2f, 0.6f, 0.0f, automation_item::flag_no_range_scaling, 0.5f, 0.5f},
        {"limit, held to the maximum", 0.2f, 0.6f, 0.0f, automation_item::flag_no_range_scaling, 0.9f, 0.6f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        automated_project f;
        f.assign(automation_item::kind_host, 4, f.target(pan), r.minimum, r.maximum, r.curve, r.flags);
        f.assign(automation_item::kind_midi, 9, f.target(pan), r.minimum, r.maximum, r.curve, r.flags);
        f.p->set_automation_value(f.target(pan), r.value);
        ASSERT_EQ(f.receiver.host.size(), 1u);
        EXPECT_EQ(f.receiver.host[0].first, 4);
        EXPECT_NEAR(f.receiver.host[0].second, r.source, 1e-6f);
        EXPECT_NEAR(f.p->get_automation().get_source_value(automation_item::kind_host, 4), r.source, 1e-6f);
        EXPECT_NEAR(f.p->get_automation().get_source_value(automation_item::kind_midi, 9), r.source, 1e-6f);
        ASSERT_EQ(f.receiver.sent.size(), 1u);
        EXPECT_EQ(f.receiver.sent[0].second.data2(), int32_t(std::min(r.value, 1.0f) * 127.0f + 0.5f));
    }
}

TEST(ProjectAutomation, FeedbackSkipsDisabledItemsOtherTargetsAndAMissingReceiver) {
    automated_project f;
    f.assign(automation_item::kind_midi, 7, f.target(pan), 0.0f, 1.0f, 0.0f, automation_item::flag_bypass);
    f.assign(automation_item::kind_midi, 8, f.target(mute));
    f.p->set_automation_value(f.target(pan), 0.25f);
    EXPECT_TRUE(f.receiver.sent.empty());
    EXPECT_EQ(f.p->get_automation().get_source_value(automation_item::kind_midi, 7), -2.0f);
    EXPECT_FLOAT_EQ(f.value_of(f.target(pan)), 0.25f) << "the target moves all the same";

    automated_project alone(false);
    const std::size_t item = alone.assign(automation_item::kind_midi, 7, alone.target(pan));
    alone.p->set_automation_value(alone.target(pan), 0.25f);
    EXPECT_FLOAT_EQ(alone.value_of(alone.target(pan)), 0.25f);
    EXPECT_EQ(alone.item(item).value, 0.0f) << "without a receiver the items are not fed";
    EXPECT_EQ(alone.p->get_automation().get_source_value(automation_item::kind_midi, 7), -2.0f);
}

// Layer targets go to the layer the item names, or the selected one.
TEST(ProjectAutomation, LayerTargetsGoToTheirLayer) {
    automated_project f;
    automation_item layer_pan;
    layer_pan.target_type = automation_item::target_layer_value;
    layer_pan.parameter = 1;
    const float before = float(f.layer->get_automation_value(layer_pan).value);

    EXPECT_EQ(f.p->get_automation_value(layer_pan).tag, tagged_value::tag_none) << "no layer selected";
    f.p->set_automation_value(layer_pan, 0.0f);
    EXPECT_EQ(float(f.layer->get_automation_value(layer_pan).value), before);

    layer_pan.layer_id = f.layer->get_id() + 1;
    f.p->set_automation_value(layer_pan, 0.0f);
    EXPECT_EQ(float(f.layer->get_automation_value(layer_pan).value), before) << "a layer that is not there";

    layer_pan.layer_id = f.layer->get_id();
    f.p->set_automation_value(layer_pan, 0.0f);
    EXPECT_EQ(f.layer->get_automation_value(layer_pan).value, 0.0);
    EXPECT_EQ(f.p->get_automation_value(layer_pan).value, 0.0);

    layer_pan.layer_id = 0;
    f.layer->set_selected(true);
    f.p->set_selected_multi(0);
    f.p->set_automation_value(layer_pan, 1.0f);
    EXPECT_EQ(f.layer->get_automation_value(layer_pan).value, 1.0);
    EXPECT_EQ(f.p->get_automation_value(layer_pan).value, 1.0);
    EXPECT_TRUE(f.receiver.sent.empty());
}

} // namespace

namespace {

automation_item request(const automation_item& target, int32_t code, int32_t argument = 0, float value = 0.0f) {
    automation_item r = target;
    r.kind = code;
    r.source_number = argument;
    r.value = value;
    return r;
}

// The automation menu's requests on a mixer target: a learn turns into an assignment at the
// controller's next value, assignments are found and marked, and the range ends are set.
TEST(ProjectAutomation, RequestsOnMixerTargetsEditTheProjectsItems) {
    automated_project f;
    const automation_item pan_target = f.target(pan);
    f.p->apply_automation_request(request(pan_target, dsp::sampler::automation_container::learn_midi));
    EXPECT_EQ(f.p->find_automation_learn(automation_item::kind_midi, pan_target).target_type,
              automation_item::target_mixer_parameter);
    EXPECT_EQ(f.p->find_automation_item(automation_item::kind_any, pan_target).target_type, 0);

    f.block();
    midi::midi_message_list::reserve_nodes(4);
    f.p->receive_midi(0, control_change(0, 21, 127));
    {
        pitchtime_fixture::allocation_probe probe;
        f.block();
        EXPECT_EQ(probe.count(), 0u) << "the learn completes on the audio thread";
    }
    const automation_item learned = f.p->find_automation_item(automation_item::kind_midi, pan_target);
    EXPECT_EQ(learned.target_type, automation_item::target_mixer_parameter);
    EXPECT_EQ(learned.source_number, 21);
    EXPECT_EQ(f.p->find_automation_learn(automation_item::kind_any, pan_target).target_type, 0);
    f.p->receive_midi(0, control_change(0, 21, 0));
    f.block();
    EXPECT_EQ(f.value_of(pan_target), 0.0f) << "the learned controller drives the target";

    f.p->apply_automation_request(request(pan_target, dsp::sampler::automation_container::assign_host, 9));
    f.p->apply_automation_request(request(pan_target, dsp::sampler::automation_container::set_maximum, 0, 0.75f));
    f.p->apply_automation_request(request(pan_target, 11));
    EXPECT_FLOAT_EQ(f.value_of(pan_target), 0.75f);
    f.p->apply_automation_request(request(pan_target, 10));
    EXPECT_FLOAT_EQ(f.value_of(pan_target), 0.0f);

    EXPECT_TRUE(f.p->is_host_parameter_assigned(9));
    EXPECT_FALSE(f.p->is_host_parameter_assigned(21));
    uint8_t host[128] = {};
    f.p->mark_assigned_host_parameters(host);
    uint8_t controllers[128] = {};
    f.p->mark_assigned_sources(pan_target, automation_item::kind_midi, controllers);
    for (int n = 0; n < 128; ++n) {
        EXPECT_EQ(host[n], n == 9 ? 1 : 0) << n;
        EXPECT_EQ(controllers[n], n == 21 ? 1 : 0) << n;
    }
    EXPECT_EQ(f.p->find_automation_item(automation_item::kind_host, f.target(mute)).target_type, 0);
}

// Layer targets are looked up and edited in the selected layer; without one nothing is found.
TEST(ProjectAutomation, RequestsOnLayerTargetsGoToTheSelectedLayer) {
    automated_project f;
    automation_item layer_pan;
    layer_pan.target_type = automation_item::target_layer_value;
    layer_pan.parameter = 1;
    f.p->apply_automation_request(request(layer_pan, dsp::sampler::automation_container::assign_host, 5));
    EXPECT_TRUE(f.layer->get_automation().empty()) << "no layer selected";
    EXPECT_EQ(f.p->find_automation_item(automation_item::kind_any, layer_pan).parameter, 0) << "an empty item";

    f.layer->set_selected(true);
    f.p->apply_automation_request(request(layer_pan, dsp::sampler::automation_container::assign_host, 5));
    ASSERT_EQ(f.layer->get_automation().items().size(), 1u);
    EXPECT_EQ(f.p->find_automation_item(automation_item::kind_host, layer_pan).source_number, 5);
    EXPECT_TRUE(f.p->is_host_parameter_assigned(5));
    EXPECT_TRUE(f.p->get_automation().empty());
    uint8_t marks[128] = {};
    f.p->mark_assigned_sources(layer_pan, automation_item::kind_host, marks);
    EXPECT_EQ(marks[5], 1);
}

} // namespace
