// What the host's parameter list shows: the texts of an assigned parameter (its target's name,
// unit and value through the assignment's range) and of an unassigned one, each within the
// eight characters VST 2.4 allows; and the plug-in in a recording host: the names it answers
// and the host told to read them again when an assignment comes or goes.
#include "plugin/host_parameter_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "plugin/recording_host.h"
#include "plugin/vst_effect.h"

namespace {

using dsp::sampler::automation_item;
using test_support::recording_host;

automation_item target(int32_t type, int32_t group, int32_t parameter) {
    automation_item item;
    item.kind = automation_item::kind_host;
    item.source_number = 7;
    item.target_type = type;
    item.group_id = group;
    item.parameter = parameter;
    return item;
}

TEST(HostParameterTexts, AnAssignedParameterSaysItsTargetAndTheTargetsValue) {
    automation_item half_range = target(automation_item::target_layer_value, 0, 1);
    half_range.minimum = 0.5f; // pan from the centre to the right
    automation_item inverted = target(automation_item::target_mixer_parameter, 0, 1);
    inverted.set_flag(automation_item::flag_invert, true);
    struct row {
        const char* what;
        automation_item item;
        float value;
        const char* name;
        const char* label;
        const char* display;
    } rows[] = {
        {"the layer's volume", target(automation_item::target_layer_value, 0, 0), 0.75f, "Volume", "dB", "-21.0"},
        {"the layer's pan at the host's 0", target(automation_item::target_layer_value, 0, 1), 0.0f, "Pan", "", "-100"},
        {"the pan through a range of 0.5..1", half_range, 0.0f, "Pan", "", "0"},
        {"the layer's tune", target(automation_item::target_layer_value, 0, 2), 1.0f, "Tune", "semi", "+24.00"},
        {"the arranger's swing", target(automation_item::target_layer_value, 0, 5), 0.25f, "Swing", "%", "25.0"},
        {"the MIDI delay", target(automation_item::target_layer_value, 0, 22), 0.1f, "MIDIDly", "ms", "500"},
        {"the mixer's volume at the bottom", target(automation_item::target_mixer_parameter, 0, 0), 0.0f, "MixVol", "dB",
         "-inf"},
        {"the mixer's mute, inverted", inverted, 0.0f, "MixMute", "", "on"},
        {"a mixer send", target(automation_item::target_mixer_parameter, 0, 5), 1.0f, "Send 2", "dB", "12.0"},
        {"a section's release", target(automation_item::target_section_parameter, 0, 11), 0.5f, "Release", "",
         "0.500"},
        {"an effect's parameter", target(automation_item::target_section_insert, 3, 11), 0.5f, "FX P12", "", "0.500"},
        {"a custom control", target(automation_item::target_custom_control, 0, 99), 0.5f, "Ctrl 100", "", "0.500"},
        {"a layer row past the table", target(automation_item::target_layer_value, 0, 1000000), 0.5f, "Layer100",
         "", "0.500"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const oberlune::host_parameter_texts t = oberlune::texts_of_host_parameter(7, &r.item, r.value);
        EXPECT_STREQ(t.name.data(), r.name);
        EXPECT_STREQ(t.label.data(), r.label);
        EXPECT_STREQ(t.display.data(), r.display);
    }
    const oberlune::host_parameter_texts plain = oberlune::texts_of_host_parameter(127, nullptr, 0.25f);
    EXPECT_STREQ(plain.name.data(), "Param128");
    EXPECT_STREQ(plain.label.data(), "");
    EXPECT_STREQ(plain.display.data(), "0.250");
}

class HostParameterNames : public ::testing::Test {
public:
    HostParameterNames() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\n");
        plugin = new App::CVSTEffect(&recording_host::callback);
        effect = plugin->getAeffect();
        dispatch(effOpen);
        layer = plugin->get_engine().new_layer();
    }
    ~HostParameterNames() override { dispatch(effClose); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The text the host reads into a buffer of the size VST 2.4 gives (9 bytes); what lies
    // after it must stay as the host left it.
    std::string text(int32_t opcode, int32_t index) {
        char buffer[16];
        std::memset(buffer, 0x55, sizeof buffer);
        dispatch(opcode, index, 0, buffer);
        for (std::size_t i = kVstMaxParamStrLen + 1; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 0x55) << "a write past the host's buffer at " << i;
        return std::string(buffer, ::strnlen(buffer, kVstMaxParamStrLen + 1));
    }
    // The automation menu's command on the selected layer's volume, for host parameter 7.
    void command_on_volume(int32_t kind) {
        automation_item command = target(automation_item::target_layer_value, 0, 0);
        command.kind = kind;
        command.source_number = 7;
        plugin->get_engine().apply_automation_command(command);
    }
    std::size_t display_updates() { return host.calls_of({audioMasterUpdateDisplay}).size(); }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    recording_host host;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
    dsp::sampler::layer_audio* layer = nullptr;
};

TEST_F(HostParameterNames, TheHostReadsWhatAParameterDrivesAndIsToldWhenThatChanges) {
    dispatch(effIdle);
    host.clear_calls();
    EXPECT_EQ(text(effGetParamName, 7), "Param8");
    EXPECT_EQ(text(effGetParamDisplay, 7), "0.000");

    command_on_volume(automation_item::kind_host); // "host ctrl #" 7 on the volume knob
    dispatch(effIdle);
    EXPECT_EQ(display_updates(), 1u) << "the host is told once";
    dispatch(effIdle);
    EXPECT_EQ(display_updates(), 1u) << "and not again while nothing changes";
    effect->setParameter(effect, 7, 0.75f);
    EXPECT_EQ(text(effGetParamName, 7), "Volume");
    EXPECT_EQ(text(effGetParamLabel, 7), "dB");
    EXPECT_EQ(text(effGetParamDisplay, 7), "-21.0");
    EXPECT_EQ(text(effGetParamName, 8), "Param9");

    command_on_volume(35); // the menu's removal of the host assignment
    dispatch(effIdle);
    EXPECT_EQ(display_updates(), 2u);
    EXPECT_EQ(text(effGetParamName, 7), "Param8");
    // Every name the host can read fits its buffer.
    for (int32_t i = 0; i < 128; ++i) EXPECT_LE(text(effGetParamName, i).size(), std::size_t(kVstMaxParamStrLen));
}

} // namespace
