// What the host's parameter list shows: the texts of an assigned parameter (its target's name,
// unit and value through the assignment's range) and of an unassigned one, each within the
// eight characters VST 2.4 allows; and the plug-in in a recording host: the names it answers,
// an effect's parameters as the effect names and shows them, and the host told to read them
// again when an assignment comes or goes.
#include "plugin/host_parameter_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "fx/convolution/hd_drp_dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "fx/core/fx_types.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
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
        {"not a number, as the views show it", "x filter", "res.", parameter_reading::of(std::nanf(""), 1, "%"), false,
         "res.", "", "--"},
        {"a short time", "delay", "time", parameter_reading::of_time(99.994f), false, "time", "ms", "99.99"},
        {"a time from 100 ms", "delay", "time", parameter_reading::of_time(99.996f), false, "time", "ms", "100.0"},
        {"a time from a second", "delay", "time", parameter_reading::of_time(999.996f), false, "time", "s", "1.000"},
        {"seconds of the time to whole milliseconds", "reverb", "size", parameter_reading::of_time(2380.5), false,
         "size", "s", "2.381"},
        {"a pitch above none", "pleatra", "pitch", parameter_reading::of_signed(1.506, 2, "st"), false, "pitch", "st",
         "+1.51"},
        {"a pitch below none", "pleatra", "pitch", parameter_reading::of_signed(-0.25, 2, "st"), false, "pitch", "st",
         "-0.25"},
        {"no pitch", "pleatra", "pitch", parameter_reading::of_signed(-0.004, 2, "st"), false, "pitch", "st", "0.00"},
        {"a level at its off end", "lofi", "dust", parameter_reading::of_or_off(-60.0, 1, "dB", -60.0), false, "dust",
         "", "off"},
        {"a level a tenth above it", "lofi", "dust", parameter_reading::of_or_off(-59.94, 1, "dB", -60.0), false,
         "dust", "dB", "-59.9"},
        {"a tempo not known", "metronome", "tempo", parameter_reading::of_from(-1.0, 3, "", 0.0, "--"), false, "tempo",
         "", "--"},
        {"a tempo", "metronome", "tempo", parameter_reading::of_from(120.0, 3, "", 0.0, "--"), false, "tempo", "",
         "120.000"},
        {"a frequency by its size", "tube dist.", "low cut", parameter_reading::of_sized(56.004, "Hz"), false,
         "low cut", "Hz", "56.00"},
        {"hundreds in tenths", "tube dist.", "hi damp", parameter_reading::of_sized(999.94, "Hz"), false, "hi damp",
         "Hz", "999.9"},
        {"thousands whole, cut", "tube dist.", "hi damp", parameter_reading::of_sized(12345.99, "Hz"), false,
         "hi damp", "Hz", "12345"},
        {"a ratio", "compressor", "ratio", parameter_reading::of(3.0, 2, ": 1"), false, "ratio", ": 1", "3.00"},
        {"the centre", "delay", "pan", parameter_reading::of_pan(0.4f), false, "pan", "", "< C >"},
        {"right", "delay", "pan", parameter_reading::of_pan(99.5f), false, "pan", "", "100 R"},
        {"a switch", "delay", "sync", parameter_reading::of_switch(true), false, "sync", "", "on"},
        {"a choice", "reverb", "model", parameter_reading::of_choice(models, 1, 0.5f), false, "model", "", "plate"},
        {"a menu item by its control's label", "tube dist.", "shape", parameter_reading::of_text("asymmetric II|asym. II"),
         false, "shape", "", "asym. II"},
        {"a longer one, its first spaces out", "lofi", "model", parameter_reading::of_text("Vinyl 33 1|Vin. 33 1"), false,
         "model", "", "Vin.33 1"},
        {"a longer one still, cut", "reverb", "model", parameter_reading::of_text("cathedral 1"), false, "model", "",
         "cathedra"},
        {"a note value", "chorus", "speed", parameter_reading::of_note(21), false, "speed", "", "1 / 4"},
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

// A host may run us under a locale with a decimal comma: the texts keep the point, as the views'.
TEST(HostParameterTexts, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    using dsp::sampler::parameter_reading;
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no de_DE.utf8 locale here";
    const struct {
        parameter_reading reading;
        const char* display;
    } rows[] = {
        {parameter_reading::of(33.25, 1, "%"), "33.3"},
        {parameter_reading::of_signed(1.5, 2, "st"), "+1.50"},
        {parameter_reading::of_time(2380.0), "2.380"},
        {parameter_reading::of_sized(56.0, "Hz"), "56.00"},
        {parameter_reading::of_control(0.625f), "0.625"},
    };
    std::vector<std::string> displays;
    for (const auto& r : rows) {
        dsp::sampler::effect_parameter_view view;
        std::strncpy(view.parameter.data(), "value", view.parameter.size() - 1);
        view.reading = r.reading;
        const automation_item item = target(automation_item::target_section_insert, 3, 0);
        displays.push_back(oberlune::texts_of_host_parameter(7, &item, 0.5f, &view).display.data());
    }
    // The layer's own targets too: the volume at the host's 0.75.
    const automation_item volume = target(automation_item::target_layer_value, 0, 0);
    const std::string layer_volume = oberlune::texts_of_host_parameter(7, &volume, 0.75f).display.data();
    std::setlocale(LC_ALL, saved.c_str());
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(displays[i], rows[i].display);
    EXPECT_EQ(layer_volume, "-21.0");
}

// A module of the type as a new insert starts, or as presets and older projects bring the types
// the insert menu does not offer.
std::unique_ptr<dsp::sampler::dsp_fx_module> module_of_type(int32_t type) {
    using namespace dsp::sampler;
    switch (type) {
    case 11: return std::make_unique<auto_compressor_dsp_fx_module>("", 0, 0);
    case 13: return std::make_unique<auto_gain_limiter_dsp_fx_module>("", 0, 0, auto_gain_limiter_settings{0, -3, 500, 20});
    case 15: return std::make_unique<sc_gate_dsp_fx_module>("", 0, 0);
    case 37: return std::make_unique<positioner_dsp_fx_module>("", 0, 0, 0.0f, 0.0f);
    case 41: return std::make_unique<saro_volume_dsp_fx_module>("", 0, 0, 0.0f);
    case 42: return std::make_unique<saro_delay_dsp_fx_module>("", 0, 0, saro_delay_dsp_fx_module::settings{}, nullptr);
    case 43:
        return std::make_unique<saro_reverb_one_dsp_fx_module>("", 0, 0, 0, 0.0f, 4000.0f, 100.0f, 20000.0f, 20.0f,
                                                               100.0f, 50.0f);
    case 55: return std::make_unique<hd_drp_dsp_fx_module>("", 0, 0, hd_drp_dsp_fx_module::settings{}, nullptr, nullptr);
    case 58: return auto_filter_dsp_fx_module::create_default();
    case 59: return noise_reduction_dsp_fx_module::create_default();
    case 60: return metalizer_dsp_fx_module::create_default();
    case 61: return chromatic_tuner_dsp_fx_module::create_default();
    case 62: return spread_dsp_fx_module::create_default();
    case 63: return tremolo_dsp_fx_module::create_default();
    case 64: return vibrato_dsp_fx_module::create_default();
    case 65: return wah_wah_dsp_fx_module::create_default();
    default: return make_default_fx_module(type, false, fx_load_context{});
    }
}

// Every parameter of every effect type, as a host's list shows them: a name of its own (two
// read alike only where the effect's own long names are alike), and a value in a form of its
// own (a number with its unit, a time, a pan, a switch or a menu's text), never the bare
// control value; the bypass reads as a switch. A hosted plug-in names its own.
TEST(HostParameterTexts, EveryEffectTypesParametersReadApartAndInTheirOwnForms) {
    using namespace dsp::sampler;
    int types = 0;
    int parameters = 0;
    for (const fx_type_info* info = fx_types_begin(); info != fx_types_end(); ++info) {
        if (info->id == 57) continue;
        SCOPED_TRACE(std::string("type ") + std::to_string(info->id) + " (" + info->name + ")");
        const std::unique_ptr<dsp_fx_module> m = module_of_type(info->id);
        ASSERT_NE(m, nullptr);
        ++types;
        const effect_parameter_view bypass = view_of_parameter(*m, -1);
        EXPECT_STREQ(bypass.parameter.data(), "bypass");
        EXPECT_EQ(bypass.reading.form, parameter_reading::switched);
        const automation_item item = target(automation_item::target_section_insert, 3, 0);
        std::vector<std::string> names;
        for (int32_t i = 0; i < m->get_parameter_count(); ++i) {
            SCOPED_TRACE("parameter " + std::to_string(i) + " (" + m->get_parameter_name(i) + ")");
            ++parameters;
            EXPECT_STRNE(m->get_parameter_short_name(i), "");
            const effect_parameter_view view = view_of_parameter(*m, i);
            names.push_back(oberlune::texts_of_host_parameter(7, &item, 0.5f, &view).name.data());
            for (int32_t j = 0; j < i; ++j) {
                if (std::strcmp(m->get_parameter_name(i), m->get_parameter_name(j)) != 0) {
                    EXPECT_NE(names.back(), names[std::size_t(j)]) << "as parameter " << j;
                }
            }
            // Only a reserved parameter, which nothing shows, keeps the control value.
            if (std::strcmp(m->get_parameter_name(i), "reserved") != 0) {
                EXPECT_NE(view.reading.form, parameter_reading::control);
            }
        }
    }
    EXPECT_EQ(types, dsp::sampler::fx_type_count - 1);
    EXPECT_GE(parameters, 400);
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

    // One parameter of an effect on a host parameter: the effect's control value, as a knob or
    // the host leaves it, and the texts the host reads then, as the effect's panel shows them.
    struct effect_row {
        const char* what;
        int32_t effect; // the effect's place in the list given
        int32_t parameter;
        float knob;
        const char* name;
        const char* label;
        const char* display;
    };
    // The effects of the types on the layer's own section, each row's parameter on a host
    // parameter of its own (10 on), read through the plug-in's dispatcher.
    void expect_effect_texts(std::initializer_list<int32_t> types, std::initializer_list<effect_row> rows) {
        dsp::sampler::dsp_fx_chain& chain =
            layer->get_sections().find_by_id(dsp::sampler::keygroup::layer_section_id)->effects();
        std::vector<int32_t> ids;
        for (const int32_t type : types) ids.push_back(chain.add_module(module_of_type(type)));
        dsp::sampler::automation_container items;
        int32_t host_parameter = 10;
        for (const effect_row& r : rows) {
            automation_item item = target(automation_item::target_section_insert, ids[std::size_t(r.effect)], r.parameter);
            item.section_id = dsp::sampler::keygroup::layer_section_id;
            item.source_number = host_parameter++;
            items.add(item);
        }
        layer->set_automation(items);
        dispatch(effIdle);
        host_parameter = 10;
        for (const effect_row& r : rows) {
            SCOPED_TRACE(r.what);
            chain.set_module_parameter(ids[std::size_t(r.effect)], r.parameter, r.knob);
            EXPECT_EQ(text(effGetParamName, host_parameter), r.name);
            EXPECT_EQ(text(effGetParamLabel, host_parameter), r.label);
            EXPECT_EQ(text(effGetParamDisplay, host_parameter), r.display);
            ++host_parameter;
        }
    }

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

// Each family's effects on host parameters, as a knob or the host leaves them: the texts are the
// effect's panel's (its menus' for a choice), within a host's eight characters.
TEST_F(HostParameterNames, TheDistortionsReadAsTheirPanelsShowThem) {
    expect_effect_texts({2, 3, 22, 33}, {
        {"the lofi's dust at its bottom, off", 0, 1, 0.0f, "dust", "", "off"},
        {"the lofi's clicks", 0, 2, 0.25f, "clicks", "%", "25.0"},
        {"the lofi's model by its menu", 0, 7, 0.5f, "model", "", "Vin.45 2"},
        {"the dual distortion's breakpoint", 1, 0, 0.25f, "break", "Hz", "5015"},
        {"the tube distortion's low cut", 2, 1, 0.5f, "low cut", "Hz", "260.0"},
        {"the tube distortion's shape", 2, 4, 1.0f, "shape", "", "asym. II"},
        {"the bit reduction's depth", 3, 0, 0.5f, "bits", "bit", "13.0"},
    });
}

TEST_F(HostParameterNames, TheDynamicsReadAsTheirPanelsShowThem) {
    expect_effect_texts({4, 12, 14}, {
        {"the compressor's ratio", 0, 1, 0.5f, "ratio", ": 1", "8.00"},
        {"the compressor's attack", 0, 2, 0.5f, "attack", "ms", "100.1"},
        {"the compressor's look ahead", 0, 7, 1.0f, "lookahd.", "ms", "5.00"},
        {"the limiter's release", 1, 1, 1.0f, "release", "s", "2.000"},
        {"the gate's hold", 2, 2, 0.25f, "hold", "ms", "250.0"},
    });
}

TEST_F(HostParameterNames, TheEqsReadAsTheirPanelsShowThem) {
    expect_effect_texts({5, 6, 34}, {
        {"the six-band's first frequency", 0, 0, 0.5f, "b.1freq.", "Hz", "10010"},
        {"the six-band's first bandwidth, as its display shows it", 0, 2, 0.5f, "b. 1 bw", "", "2.6"},
        {"the vintage EQ's second gain", 1, 2, 0.25f, "b.2 gain", "dB", "-12.0"},
        {"the four-band's low shelf", 2, 6, 0.0f, "lows.fre", "Hz", "20"},
    });
}

TEST_F(HostParameterNames, TheModulationEffectsReadAsTheirPanelsShowThem) {
    expect_effect_texts({17, 18, 20, 19, 21, 16, 65, 60, 63, 58}, {
        {"the chorus's note value", 0, 6, 0.5f, "speed", "", "3 / 2"},
        {"the flanger's feedback", 1, 4, 0.5f, "feedback", "%", "50.0"},
        {"the phaser's start frequency", 2, 1, 0.25f, "st.freq.", "%", "25.0"},
        {"the ring modulator's shape", 3, 1, 1.0f, "shape", "", "saw"},
        {"the rotary's crossover", 4, 0, 0.5f, "crossov.", "Hz", "3250"},
        {"the analog clipper's frequency", 5, 3, 0.5f, "freq.", "Hz", "5.00"},
        {"the wah wah's mode", 6, 7, 1.0f, "mode", "", "wahwah 1"},
        {"the metalizer's quality", 7, 2, 1.0f, "quality", "", "quality1"},
        {"the tremolo's intensity", 8, 0, 0.5f, "intens.", "%", "50.0"},
        {"the auto filter's slope", 9, 5, 0.5f, "slope", "", "24 dB"},
    });
}

TEST_F(HostParameterNames, TheSurroundEffectsReadAsTheirPanelsShowThem) {
    expect_effect_texts({52, 53, 48}, {
        {"the panner's left angle", 0, 0, 0.25f, "angle L", "", "90.0"},
        {"the lfe filter's slope", 1, 2, 1.0f, "slope", "", "72 dB"},
        {"the manager's left gain", 2, 1, 1.0f, "gain L", "dB", "24.0"},
        {"the manager's left output, to R", 2, 34, 2.0f / 44.0f, "out L", "", "R"},
        {"the manager's left note, off", 2, 23, 0.0f, "note L", "", "off"},
    });
}

TEST_F(HostParameterNames, TheToolsReadAsTheirPanelsShowThem) {
    expect_effect_texts({44, 45, 51}, {
        {"the calibration's signal", 0, 2, 0.5f, "source", "", "White n."},
        {"the calibration's channel, all", 0, 1, 0.0f, "channel", "", "all"},
        {"the metronome's tempo", 1, 2, 0.5f, "tempo", "", "500.000"},
        {"the metronome's accent", 1, 3, 1.0f, "acc vol.", "dB", "0.0"},
        {"the reference tone's pitch", 2, 1, 0.5f, "freq.", "Hz", "450.00"},
    });
}

TEST_F(HostParameterNames, TheUtilitiesReadAsTheirPanelsShowThem) {
    expect_effect_texts({29, 35, 41, 59, 62}, {
        {"the panorama's balance", 0, 0, 0.25f, "bal.", "", "50 L"},
        {"the xy panorama's right", 1, 1, 1.0f, "pan r.", "", "100 R"},
        {"the volume's level", 2, 0, 0.75f, "vol.", "dB", "6.0"},
        {"the noise reduction's threshold, stored though it passes audio", 3, 0, 0.0f, "thresh.", "dB", "-120.0"},
        {"the spread, stored though it passes audio", 4, 0, 0.5f, "spread", "%", "50.0"},
    });
}

TEST_F(HostParameterNames, TheAmpAndImpulseModelsReadAsTheirPanelsShowThem) {
    expect_effect_texts({66, 71, 72, 46, 47}, {
        {"the fuzz's level, a percentage as its panel's every field", 0, 2, 0.35f, "level", "%", "35.0"},
        {"the guitar amp's voicing on its panel's scale", 1, 7, 0.5f, "vc freq", "%", "3550.0"},
        {"the cabinet simulation's speaker by its model's name", 2, 2, 1.0f / 11.0f, "spk.mod.", "", "12\"UKVnt"},
        {"the cabinet simulation's second microphone", 2, 6, 1.0f, "mic2 mod", "", "Dynamic2"},
        {"the cabinet modeler's colour", 3, 1, 1.0f, "color", "%", "100.0"},
        {"the mic modeler's gain", 4, 0, 0.25f, "out gain", "dB", "-12.0"},
    });
}

// The choices of the families that read their units already: note values, models and types.
TEST_F(HostParameterNames, TheChoicesOfTheDelaysReverbsAndFiltersReadAsTheirMenus) {
    expect_effect_texts({23, 26, 30, 39, 25}, {
        {"the delay's left note value", 0, 42, 0.5f, "note L", "", "3 / 2"},
        {"the sample delay's right note, off", 1, 11, 0.0f, "note R", "", "off"},
        {"the reverb two's model", 2, 11, 3.0f / 8.0f, "model", "", "cathed.1"},
        {"the reverb two's early reflections", 2, 12, 0.5f, "earlyref", "", "cathed."},
        {"the filter's type", 3, 2, 4.0f / 14.0f, "slope", "", "HP 24"},
        {"the echo's type", 4, 7, 1.0f, "type", "", "Constant"},
    });
}

} // namespace
