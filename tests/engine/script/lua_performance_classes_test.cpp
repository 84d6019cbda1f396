// The classes a performance script sees in the table "layer": automation targets with their
// properties and the custom control records' names.
#include <gtest/gtest.h>

#include <string>

#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance_classes.h"
#include "engine/script/lua_performance_engine.h"

namespace {

using dsp::sampler::automation_target;
using dsp::sampler::lua_performance_engine;

TEST(automation_path_test, PathsNameTheirTargets) {
    struct row {
        const char* path;
        bool valid;
        int32_t type;
        int32_t parameter;
    };
    constexpr int32_t custom = dsp::sampler::automation_item::target_custom_control;
    const row rows[] = {
        {"Custom Knob/9", true, custom, 16},   {"custom button/1", true, custom, 8},
        {"CUSTOM KNOB/64", true, custom, 119}, {"custom button/10", true, custom, 25},
        {"custom control/0", true, custom, 0}, {"custom control/127", true, custom, 127},
        {"layer volume", true, dsp::sampler::automation_item::target_layer_value, 0},
        {"custom knob/65", false, 0, 0},       {"custom knob/0", false, 0, 0},
        {"custom control/128", false, 0, 0},   {"custom control/", false, 0, 0},
        {"custom control/1x", false, 0, 0},    {"custom control/-1", false, 0, 0},
        {"", false, 0, 0},                     {"pitch", false, 0, 0},
    };
    for (const row& r : rows) {
        automation_target t;
        EXPECT_EQ(dsp::sampler::parse_automation_path(r.path, t), r.valid) << r.path;
        if (!r.valid) continue;
        EXPECT_EQ(t.target_type, r.type) << r.path;
        EXPECT_EQ(t.parameter, r.parameter) << r.path;
    }
}

class layer_classes_test : public ::testing::Test {
protected:
    layer_classes_test() : engine_(new lua_performance_engine(&layer_, {})) { engine_->add_reference(); }
    ~layer_classes_test() override { engine_->release(); }

    // Runs the statements, then the text of the global r.
    std::string run(const std::string& statements) {
        EXPECT_TRUE(engine_->run_text(statements, "test")) << statements;
        return engine_->get_text("r");
    }

    dsp::sampler::layer_audio layer_{"layer", 0};
    lua_performance_engine* engine_;
};

TEST_F(layer_classes_test, AutomationPropertiesReadAndWriteTheAssignment) {
    const char* rows[][2] = {
        {"a = layer.automation('custom knob/1') r = a.midi_id", "-1"},
        {"a.midi_id = -1 r = a.midi_id", "-1"},
        {"a.midi_id = 5 r = a.midi_id", "5"},
        {"r = tostring(a.invert) .. tostring(a.bypass) .. a.curve .. ',' .. a.min_value .. ',' .. a.max_value", "falsefalse0,0,1"},
        {"a.curve = 3 r = a.curve", "3"},
        {"a.curve = -4 r = a.curve", "-4"},
        {"a.curve = 1 r = a.curve", "0"},
        {"a.invert = true r = tostring(a.invert)", "true"},
        {"a.invert = true r = tostring(a.invert)", "true"},
        {"a.bypass = true a.bypass = false r = tostring(a.bypass)", "false"},
        {"a.host_id = 7 r = a.host_id .. ',' .. a.midi_id .. ',' .. a.custom_id", "7,5,-1"},
        {"a.midi_id = -1 r = a.midi_id .. ',' .. a.host_id", "-1,7"},
        {"b = layer.automation('custom knob/99') b.midi_id = 3 r = b.midi_id .. ',' .. b.max_value", "-1,1"},
        {"b = layer.automation() r = b.custom_id .. tostring(b.invert)", "-1false"},
    };
    for (const auto& r : rows) EXPECT_EQ(run(r[0]), r[1]) << r[0];
    // The assignment is the layer's: custom control 0 is assigned to controller 5... and no more.
    const dsp::sampler::automation_container items = layer_.get_automation();
    dsp::sampler::automation_item query;
    query.target_type = dsp::sampler::automation_item::target_custom_control;
    query.parameter = 0;
    EXPECT_EQ(items.find(dsp::sampler::automation_item::kind_midi, query), nullptr);
    ASSERT_NE(items.find(dsp::sampler::automation_item::kind_host, query), nullptr);
}

TEST_F(layer_classes_test, CustomControlNamesAreRenamedInRange) {
    layer_.set_modified(false);
    EXPECT_EQ(run("c = layer.custom_control_config(5) c.name = 'Cutoff' r = c.name"), "Cutoff");
    EXPECT_EQ(layer_.get_custom_control(5).name, "Cutoff");
    EXPECT_TRUE(layer_.is_modified());
    EXPECT_EQ(run("d = layer.custom_control_config(200) d.name = 'x' r = d.name"), "");
    EXPECT_EQ(run("d = layer.custom_control_config(-1) d.name = 'x' r = d.name"), "");
    EXPECT_EQ(run("r = tostring(layer.custom_control_config(5)):match('^custom_control_config %(') ~= nil"), "");
    EXPECT_TRUE(engine_->get_flag("r"));
}

TEST_F(layer_classes_test, ADebugMessageIsNoErrorAndAWrongPropertyIs) {
    EXPECT_TRUE(engine_->run_text("layer.debug_message('from the script')", "test"));
    EXPECT_FALSE(engine_->run_text("layer.automation('layer volume').volume = 1", "test"));
}

} // namespace
