// What the host's parameter list shows: the texts of an assigned parameter (its target's name,
// unit and value through the assignment's range) and of an unassigned one, each within the
// eight characters VST 2.4 allows; and the plug-in in a recording host: the names it answers,
// an effect's parameters as the effect names and shows them, and the host told to read them
// again when an assignment comes or goes.
#include "plugin/host_parameter_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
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
        {"an effect's parameter that its effect does not name", target(automation_item::target_section_insert, 3, 11),
         0.5f, "FX P12", "", "0.500"},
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

// What an effect said of its parameter, as the host reads it: the forms of its value, and
// names cut to eight characters, their spaces going first, or led by the effect's initials.
TEST(HostParameterTexts, AnEffectsParameterReadsInItsOwnForm) {
    using dsp::sampler::parameter_reading;
    static constexpr const char* models[] = {"hall", "plate"};
    const struct {
        const char* what;
        const char* effect;
        const char* parameter;
        parameter_reading reading;
        bool qualified;
        const char* name;
        const char* label;
        const char* display;
    } rows[] = {
        {"hertz", "x filter", "freq.", parameter_reading::of(1343.75f, 0, "Hz"), false, "freq.", "Hz", "1344"},
        {"tenths, halves up", "x filter", "res.", parameter_reading::of(33.25f, 1, "%"), false, "res.", "%", "33.3"},
        {"not a number", "x filter", "res.", parameter_reading::of(std::nanf(""), 1, "%"), false, "res.", "%", "0.0"},
        {"a short time", "delay", "time", parameter_reading::of_time(99.994f), false, "time", "ms", "99.99"},
        {"a time from 100 ms", "delay", "time", parameter_reading::of_time(99.996f), false, "time", "ms", "100.0"},
        {"a time from a second", "delay", "time", parameter_reading::of_time(999.996f), false, "time", "s", "1.000"},
        {"the centre", "delay", "pan", parameter_reading::of_pan(0.4f), false, "pan", "", "< C >"},
        {"right", "delay", "pan", parameter_reading::of_pan(99.5f), false, "pan", "", "100 R"},
        {"a switch", "delay", "sync", parameter_reading::of_switch(true), false, "sync", "", "on"},
        {"a choice", "reverb", "model", parameter_reading::of_choice(models, 1, 0.5f), false, "model", "", "plate"},
        {"past the choices", "reverb", "model", parameter_reading::of_choice(models, 2, 0.75f), false, "model", "",
         "0.750"},
        {"a control value", "tube", "drive", parameter_reading::of_control(1.5f), false, "drive", "", "1.000"},
        {"a long name without its spaces", "reverb", "pre delay", parameter_reading::of_time(5.0f), false, "predelay",
         "ms", "5.00"},
        {"a long name cut", "delay", "feedback right", parameter_reading::of(5.0f, 1, "%"), false, "feedback", "%",
         "5.0"},
        {"led by the initials", "m. m. filter", "freq.", parameter_reading::of(100.0f, 0, "Hz"), true, "mmf2freq",
         "Hz", "100"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        dsp::sampler::effect_parameter_view view;
        std::strncpy(view.effect.data(), r.effect, view.effect.size() - 1);
        std::strncpy(view.instance.data(), " 2", view.instance.size() - 1);
        std::strncpy(view.parameter.data(), r.parameter, view.parameter.size() - 1);
        view.reading = r.reading;
        const automation_item item = target(automation_item::target_section_insert, 3, 0);
        const oberlune::host_parameter_texts t = oberlune::texts_of_host_parameter(7, &item, 0.5f, &view, r.qualified);
        EXPECT_STREQ(t.name.data(), r.name);
        EXPECT_STREQ(t.label.data(), r.label);
        EXPECT_STREQ(t.display.data(), r.display);
    }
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

// A filter's cutoff, a delay's time and a reverb's size on host parameters, on the layer's
// own insert effects: each named as its effect names it, its display and label what the
// effect's view shows, following the effect as a knob or the host moves it; two parameters
// that would read alike carry their effects' initials and instance.
TEST_F(HostParameterNames, AnEffectsParameterIsNamedAndReadAsTheEffectHasIt) {
    dsp::sampler::dsp_fx_chain& chain = layer->get_sections().find_by_id(dsp::sampler::keygroup::layer_section_id)->effects();
    const int32_t filter = chain.add_module(std::make_unique<dsp::sampler::filter_dsp_fx_module>("", 0, 2, 0, 1000.0f, 0.0f, 0.0f));
    const int32_t delay = chain.add_module(dsp::sampler::delay_dsp_fx_module::create_default(false, nullptr));
    const int32_t reverb = chain.add_module(dsp::sampler::reverb_one_dsp_fx_module::create_default());
    const struct {
        const char* what;
        int32_t host_parameter;
        int32_t effect;
        int32_t parameter;
        float knob;  // the effect's control value, as a knob or the host leaves it
        const char* name;
        const char* label;
        const char* display;
    } rows[] = {
        {"the x filter's cutoff", 10, filter, 0, 0.0625f, "freq.", "Hz", "1344"},
        {"the x filter's resonance", 11, filter, 1, 0.333f, "res.", "%", "33.3"},
        {"the x filter's slope", 12, filter, 3, 0.5f, "slope", "", "24 dB"},
        {"the delay's left time", 13, delay, 0, 0.1f, "delay L", "ms", "150.9"},
        {"the delay's right panorama", 14, delay, 6, 0.25f, "pan R", "", "50 L"},
        {"the reverb's size", 15, reverb, 1, 0.05f, "size", "s", "2.380"},
        {"the reverb's pre delay", 16, reverb, 4, 0.25f, "predelay", "ms", "75.00"},
    };
    dsp::sampler::automation_container items;
    for (const auto& r : rows) {
        automation_item item = target(automation_item::target_section_insert, r.effect, r.parameter);
        item.section_id = dsp::sampler::keygroup::layer_section_id;
        item.source_number = r.host_parameter;
        items.add(item);
    }
    layer->set_automation(items);
    dispatch(effIdle);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        chain.set_module_parameter(r.effect, r.parameter, r.knob);
        EXPECT_EQ(text(effGetParamName, r.host_parameter), r.name);
        EXPECT_EQ(text(effGetParamLabel, r.host_parameter), r.label);
        EXPECT_EQ(text(effGetParamDisplay, r.host_parameter), r.display);
    }
    // The host's own move reaches the filter with the next block, and the display follows it.
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(effSetBlockSize, 0, 64);
    dispatch(effMainsChanged, 0, 1);
    effect->setParameter(effect, 10, 0.5f);
    std::vector<float> left(64), right(64);
    float* outputs[] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, 64);
    EXPECT_EQ(text(effGetParamDisplay, 10), "10050");
    dispatch(effMainsChanged, 0, 0);

    // A second x filter's cutoff on another host parameter: the two read alike, so both say
    // which filter is theirs.
    const int32_t second = chain.add_module(std::make_unique<dsp::sampler::filter_dsp_fx_module>("", 0, 2, 0, 500.0f, 0.0f, 0.0f));
    automation_item item = target(automation_item::target_section_insert, second, 0);
    item.section_id = dsp::sampler::keygroup::layer_section_id;
    item.source_number = 20;
    items.add(item);
    layer->set_automation(items);
    dispatch(effIdle);
    EXPECT_EQ(text(effGetParamName, 10), "xf1freq.");
    EXPECT_EQ(text(effGetParamName, 20), "xf2freq.");
    EXPECT_EQ(text(effGetParamName, 11), "res.");
    // The second filter gone, its parameter keeps the number of its target, and the first
    // filter's reads alone again.
    chain.find_by_id(second, [](dsp::sampler::dsp_fx_module& m) { m.set_flag(dsp::sampler::fx_selected, true); });
    chain.remove_selected();
    EXPECT_EQ(text(effGetParamName, 20), "FX P1");
    EXPECT_EQ(text(effGetParamName, 10), "freq.");
}

} // namespace
