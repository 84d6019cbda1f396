// The automation-bound option menus on the fake engine: reading and writing the target, the
// stepping choices, the subclasses' item tables and the XML reader of custom panels.
#include "controls/automated_control_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "automation_tree_dump.h"
#include "controls/automated_menus.h"
#include "fake_automation.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"

namespace {

using automation_test::dump;
using automation_test::fake_automation;
using automation_test::joined;
using VST::quendel::automated_control_menu;
using VST::quendel::automation_item;
using VST::quendel::automation_reading;
using VST::quendel::xml_control_menu;

automation_item knob_target() { return automation_test::target_of(4); }

class recording_delegate : public platform::option_menu::menu_delegate {
public:
    void menu_item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) override {
        chosen.push_back(item->get()->label);
    }
    std::vector<std::string> chosen;
};

TEST(AutomatedControlMenu, ReadsAndWritesTheTarget) {
    fake_automation fake;
    VST::quendel::reverb_model_menu_ex reverb(&fake, nullptr, knob_target(), 0);
    fake.reading = {1, 0.5};
    reverb.update();
    EXPECT_EQ(reverb.get_text(), "cathedral 2");
    EXPECT_EQ(reverb.value, 4);

    xml_control_menu xml(&fake, nullptr, knob_target(), 10,
                         "<item option_name=\"ten\" value=\"10\"/><item option_name=\"thirteen\" display_name=\"13\" "
                         "value=\"13\"/><item option_name=\"twenty\" value=\"20\"/>",
                         10, 20);
    recording_delegate delegate;
    xml.delegate = &delegate;
    xml.item_selected(nullptr, platform::option_menu::find_item_by_int(xml, 13));
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_FLOAT_EQ(fake.writes[0].second, 0.3f);
    EXPECT_EQ(xml.get_text(), "13"); // updated at once from the value just written
    EXPECT_EQ(delegate.chosen, std::vector<std::string>{"thirteen"});
    xml.value = -1;
    xml.text.clear();
    fake.reading = {1, 0.3};
    xml.last_value = 0.0;
    xml.update();
    EXPECT_EQ(xml.value, 13);
    EXPECT_EQ(xml.get_text(), "13");
}

TEST(AutomatedControlMenu, UpdateTable) {
    struct row {
        const char* name;
        automation_reading reading;
        int expected_value;
        const char* expected_text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const row rows[] = {
        {"flags 0: no text, no value", {0, 0.5}, -1, ""},
        {"bit 2: several values", {5, 0.5}, -1, "multiple values"},
        {"a value", {1, 0.25}, 2, "hall 3"},
        {"rounded to the nearest step", {1, 0.3}, 2, "hall 3"},
        {"a separator's value keeps the text", {1, -0.3125}, 0, "start"},
        {"not a number keeps the text", {1, nan}, 0, "start"},
        {"beyond the int range keeps the text", {1, 1e30}, 0, "start"},
        {"no item for the value keeps the text", {1, 2.0}, 0, "start"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_automation fake;
        VST::quendel::reverb_model_menu_ex menu(&fake, nullptr, knob_target(), 0);
        menu.value = 0;
        menu.text = "start";
        fake.reading = r.reading;
        menu.update();
        EXPECT_EQ(menu.value, r.expected_value);
        EXPECT_EQ(menu.get_text(), r.expected_text);
    }
}

TEST(AutomatedControlMenu, AnUnchangedReadWritesNothing) {
    fake_automation fake;
    VST::quendel::reverb_model_menu_ex menu(&fake, nullptr, knob_target(), 0);
    fake.reading = {1, 0.5};
    menu.update();
    menu.text = "untouched";
    menu.value = 7;
    menu.update();
    EXPECT_EQ(menu.text, "untouched");
    EXPECT_EQ(menu.value, 7);
    EXPECT_EQ(fake.reads, 2);
}

TEST(AutomatedControlMenu, SteppingAndDefault) {
    struct row {
        const char* name;
        std::function<void(automated_control_menu&)> prepare;
        std::function<void(automated_control_menu&)> act;
        int written_value; // -1: nothing written
    };
    const auto disable = [](int v) {
        return [v](automated_control_menu& m) { m.set_enabled(platform::option_menu::find_item_by_int(m, v), false); };
    };
    const row rows[] = {
        {"next after multiple values takes the smallest", [](automated_control_menu&) {},
         [](automated_control_menu& m) { m.select_next(); }, 0},
        {"previous from no value finds nothing", [](automated_control_menu&) {},
         [](automated_control_menu& m) { m.select_previous(); }, -1},
        {"next on the last value does nothing", [](automated_control_menu& m) { m.value = 8; },
         [](automated_control_menu& m) { m.select_next(); }, -1},
        {"next skips separators", [](automated_control_menu& m) { m.value = 2; },
         [](automated_control_menu& m) { m.select_next(); }, 3},
        {"the only larger value disabled", [&](automated_control_menu& m) { m.value = 7; disable(8)(m); },
         [](automated_control_menu& m) { m.select_next(); }, -1},
        {"next passes a disabled one", [&](automated_control_menu& m) { m.value = 3; disable(4)(m); },
         [](automated_control_menu& m) { m.select_next(); }, 5},
        {"previous", [](automated_control_menu& m) { m.value = 3; },
         [](automated_control_menu& m) { m.select_previous(); }, 2},
        {"default whatever its flags", [&](automated_control_menu& m) { disable(5)(m); },
         [](automated_control_menu& m) { m.select_default(); }, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_automation fake;
        VST::quendel::reverb_model_menu_ex menu(&fake, nullptr, knob_target(), 5);
        fake.reading = {5, 0.0};
        menu.update(); // "multiple values", value -1
        r.prepare(menu);
        r.act(menu);
        if (r.written_value < 0) {
            EXPECT_TRUE(fake.writes.empty());
        } else {
            ASSERT_EQ(fake.writes.size(), 1u);
            EXPECT_FLOAT_EQ(fake.writes[0].second, float(r.written_value) / 8.0f);
            EXPECT_EQ(menu.value, r.written_value);
        }
    }
}

TEST(AutomatedControlMenu, SubclassTables) {
    fake_automation f;
    const automation_item t = knob_target();
    struct row {
        const char* name;
        std::function<std::unique_ptr<automated_control_menu>()> make;
        int scale;
        const char* tree;
    };
    using namespace VST::quendel;
    const row rows[] = {
        {"x filter slope", [&] { return std::make_unique<x_filter_slope_menu_ex>(&f, nullptr, t, 0); }, 2,
         "2-pole (12 dB)/12 dB 0x0\n4-pole (24 dB)/24 dB 0x1\n6-pole (36 dB)/36 dB 0x2\n"},
        {"filter slope, every order", [&] { return std::make_unique<filter_slope_menu_ex>(&f, nullptr, t, 0, 11); }, 7,
         "1-pole (6 dB)/6 dB 0x0\n2-pole (12 dB)/12 dB 0x1\n3-pole (18 dB)/18 dB 0x2\n4-pole (24 dB)/24 dB 0x3\n"
         "5-pole (30 dB)/30 dB 0x4\n6-pole (36 dB)/36 dB 0x5\n10-pole (60 dB)/60 dB 0x6\n12-pole (72 dB)/72 dB 0x7\n"},
        {"distortion shape", [&] { return std::make_unique<distortion_shape_menu_ex>(&f, nullptr, t, 0); }, 2,
         "symmetric/sym. 0x0\nasymmetric I/asym. I 0x1\nasymmetric II/asym. II 0x2\n"},
        {"echo variation", [&] { return std::make_unique<echo_variation_menu_ex>(&f, nullptr, t, 0); }, 2,
         "Ramp Up/Ramp Up 0x0\nRamp Down/Rmp Dw 0x1\nConstant/Constant 0x2\n"},
        {"lofi vinyl", [&] { return std::make_unique<lofi_vinyl_menu_ex>(&f, nullptr, t, 0); }, 8,
         "Vinyl 33 1/Vin. 33 1 0x0\nVinyl 33 2/Vin. 33 2 0x1\nVinyl 33 3/Vin. 33 3 0x2\n--/-- -2 -\n"
         "Vinyl 45 1/Vin. 45 1 0x3\nVinyl 45 2/Vin. 45 2 0x4\nVinyl 45 3/Vin. 45 3 0x5\n--/-- -2 -\n"
         "Vinyl 78 1/Vin. 78 1 0x6\nVinyl 78 2/Vin. 78 2 0x7\nVinyl 78 3/Vin. 78 3 0x8\n"},
        {"reverb model", [&] { return std::make_unique<reverb_model_menu_ex>(&f, nullptr, t, 0); }, 8,
         "hall 1/hall 1 0x0\nhall 2/hall 2 0x1\nhall 3/hall 3 0x2\n--/-- -2 -\ncathedral 1/cathedral 1 0x3\n"
         "cathedral 2/cathedral 2 0x4\n--/-- -2 -\nroom 1/room 1 0x5\nroom 2/room 2 0x6\nroom 3/room 3 0x7\n"
         "--/-- -2 -\nplate/plate 0x8\n"},
        {"early reflections", [&] { return std::make_unique<early_reflection_model_menu_ex>(&f, nullptr, t, 0); }, 4,
         "none/none 0x0\nhall/hall 0x1\ncathedral/cathedral 0x2\nroom/room 0x3\nplate/plate 0x4\n"},
        {"input quantize", [&] { return std::make_unique<input_quantize_menu>(&f, nullptr, t, 0); }, 4,
         "off/off 0x0\n--/-- -2 -\nnext beat/beat 0x1\nnext count/count 0x2\nnext bar/bar 0x3\n"
         "previous bar/prev. bar 0x4\n"},
        {"arranger input quantize", [&] { return std::make_unique<arranger_input_quantize_menu>(&f, nullptr, t, 0); },
         6,
         "off/off 0x0\n--/-- -2 -\nlive mode 1/live 1 0x1\nlive mode 2/live 2 0x2\n--/-- -2 -\n"
         "next beat/beat 0x3\nnext count/count 0x4\nnext bar/bar 0x5\nprevious bar/prev. bar 0x6\n"},
        {"midi speed", [&] { return std::make_unique<midi_speed_menu_ex>(&f, nullptr, t, 0); }, 4,
         "1/ 4 x speed/1 / 4 x 0x0\n1/ 2 x speed/1 / 2 x 0x1\n1 x speed/1 x 0x2\n2 x speed/2 x 0x3\n"
         "4 x speed/4 x 0x4\n"},
        {"calibration type", [&] { return std::make_unique<calibration_type_menu_ex>(&f, nullptr, t, 0); }, 2,
         "Sine 1 KHz/Sine 1 KHz 0x0\n---/--- -2 -\nWhite Noise/White Noise 0x1\nPink Noise/Pink Noise 0x2\n"},
        {"channel select", [&] {
             return std::make_unique<channel_select_menu_ex>(&f, nullptr, t, 0, dsp::sampler::audio_channel_info(1),
                                                             true, false);
         }, 44, "All Channels/all 0x0\n--/-- -2 -\nL/L 0x1\nR/R 0x2\n"},
        {"metalizer mode", [&] { return std::make_unique<metalizer_mode_ex>(&f, nullptr, t, 0); }, 1,
         "mode 0/mode 0 0x0\nmode 1/mode 1 0x1\n"},
        {"metalizer quality", [&] { return std::make_unique<metalizer_quality_ex>(&f, nullptr, t, 0); }, 1,
         "quality 0/quality 0 0x0\nquality 1/quality 1 0x1\n"},
        {"ring modulator", [&] { return std::make_unique<ring_modulator_shape_ex>(&f, nullptr, t, 0); }, 2,
         "sinus/sinus 0x0\nsquare/square 0x1\nsaw/saw 0x2\n"},
        {"biquad voice filters", [&] { return std::make_unique<biquad_filter_menu>(&f, nullptr, t, 0, 0); }, 8,
         "2-pole lowpass (12 dB)/lowpass 12 0x0\n2-pole highpass (12 dB)/highpass 12 0x1\n"
         "2-pole bandpass (12 dB)/bandpass 12 0x2\n--/-- -2 -\n4-pole lowpass (24 dB)/lowpass 24 0x3\n"
         "4-pole highpass (24 dB)/highpass 24 0x4\n4-pole bandpass (24 dB)/bandpass 24 0x5\n--/-- -2 -\n"
         "6-pole lowpass (36 dB)/lowpass 36 0x6\n6-pole highpass (36 dB)/highpass 36 0x7\n"
         "6-pole bandpass (36 dB)/bandpass 36 0x8\n"},
        {"biquad equalizers", [&] { return std::make_unique<biquad_filter_menu>(&f, nullptr, t, 0, 1); }, 2,
         "parametric eq/parametric 0x0\nlow shelf filter/low shelf 0x1\nhigh shelf filter/high shelf 0x2\n"},
        {"biquad filter2 types", [&] { return std::make_unique<biquad_filter_menu>(&f, nullptr, t, 0, 2); }, 14,
         "2-pole lowpass (12 dB)/LP 12 0x0\n2-pole highpass (12 dB)/HP 12 0x1\n2-pole bandpass (12 dB)/BP 12 0x2\n"
         "--/-- -2 -\n4-pole lowpass (24 dB)/LP 24 0x3\n4-pole highpass (24 dB)/HP 24 0x4\n"
         "4-pole bandpass (24 dB)/BP 24 0x5\n--/-- -2 -\n6-pole lowpass (36 dB)/LP 36 0x6\n"
         "6-pole highpass (36 dB)/HP 36 0x7\n6-pole bandpass (36 dB)/BP 36 0x8\n--/-- -2 -\n"
         "10-pole lowpass (60 dB)/LP 60 0x9\n10-pole highpass (60 dB)/HP 60 0xA\n10-pole bandpass (60 dB)/BP 60 0xB\n"
         "--/-- -2 -\n12-pole lowpass (72 dB)/LP 72 0xC\n12-pole highpass (72 dB)/HP 72 0xD\n"
         "12-pole bandpass (72 dB)/BP 72 0xE\n"},
        {"biquad variant 3", [&] { return std::make_unique<biquad_filter_menu>(&f, nullptr, t, 0, 3); }, 1, ""},
        {"biquad variant -1", [&] { return std::make_unique<biquad_filter_menu>(&f, nullptr, t, 0, -1); }, 1, ""},
        {"time sync with off", [&] { return std::make_unique<time_sync_menu>(&f, nullptr, t, 0, true); }, 39,
         "off/off 0x0\n--/-- -2 -\n32/32 0x27\n28/28 0x26\n24/24 0x25\n20/20 0x24\n18/18 0x23\n16/16 0x22\n"
         "14/14 0x21\n13/13 0x20\n12/12 0x1F\n11/11 0x1E\n10/10 0x1D\n9/9 0x1C\n8/8 0x1B\n7/7 0x1A\n6/6 0x19\n"
         "5/5 0x18\n4/4 0x17\n3/3 0x16\n2/2 0x15\n3 / 2/3  /  2 0x14\n4 / 3/4  /  3 0x13\n1/1 0x12\n--/-- -2 -\n"
         "3 / 4/3  /  4 0x11\n2 / 3/2  /  3 0x10\n1 / 2/1  /  2 0xF\n3 / 8/3  /  8 0xE\n1 / 3/1  /  3 0xD\n"
         "1 / 4/1  /  4 0xC\n3 / 16/3  /  16 0xB\n1 / 6/1  /  6 0xA\n1 / 8/1  /  8 0x9\n3 / 32/3  /  32 0x8\n"
         "1 / 12/1  /  12 0x7\n1 / 16/1  /  16 0x6\n3 / 64/3  /  64 0x5\n1 / 32 t/1  /  32 t 0x4\n"
         "1 / 32/1  /  32 0x3\n1 / 64 t/1  /  64 t 0x2\n1 / 64/1  /  64 0x1\n"},
        {"wah mode", [&] { return std::make_unique<wah_mode_ex>(&f, nullptr, t, 0); }, 1,
         "wah wah 0/wah wah 0 0x0\nwah wah 1/wah wah 1 0x1\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<automated_control_menu> m = r.make();
        EXPECT_EQ(m->scale, r.scale);
        EXPECT_EQ(m->offset, 0);
        std::string tree;
        for (platform::option_menu::node* n = m->items().first(); n; n = m->items().next_of(n)) {
            const std::string line = automation_test::item_line(n);
            const std::size_t space = n->get()->label.size();
            tree += n->get()->label + "/" + n->get()->short_label + line.substr(space) + "\n";
        }
        EXPECT_EQ(tree, r.tree);
    }
}

// The order limit of the filter slope menu: where the list stops and its range.
TEST(AutomatedControlMenu, FilterSlopeOrderLimits) {
    struct row {
        int32_t limit;
        std::size_t items;
        const char* last;
        int32_t range;
    };
    const row rows[] = {{0, 1, "1-pole (6 dB)", 1},   {1, 2, "2-pole (12 dB)", 1},  {2, 3, "3-pole (18 dB)", 2},
                        {3, 4, "4-pole (24 dB)", 3},  {4, 5, "5-pole (30 dB)", 4},  {5, 6, "6-pole (36 dB)", 5},
                        {7, 8, "12-pole (72 dB)", 7}, {9, 7, "10-pole (60 dB)", 6}, {11, 8, "12-pole (72 dB)", 7},
                        {-1, 8, "12-pole (72 dB)", 7}};
    fake_automation fake;
    for (const row& r : rows) {
        SCOPED_TRACE("order limit " + std::to_string(r.limit));
        VST::quendel::filter_slope_menu_ex menu(&fake, nullptr, knob_target(), 0, r.limit);
        EXPECT_EQ(menu.items().size(), r.items);
        EXPECT_EQ(menu.items().last()->get()->label, r.last);
        EXPECT_EQ(menu.scale, r.range);
    }
    // Order limit 0: 0.5 and above map to 1, which no item has: the text stays.
    VST::quendel::filter_slope_menu_ex one(&fake, nullptr, knob_target(), 0, 0);
    fake.reading = {1, 0.0};
    one.update();
    EXPECT_EQ(one.get_text(), "6 dB");
    fake.reading = {1, 0.75};
    one.update();
    EXPECT_EQ(one.get_text(), "6 dB");
    EXPECT_EQ(one.value, 0);
}

// What the views' menus write and show, through the fake automation.
TEST(AutomatedControlMenu, EffectMenusWriteAndRead) {
    using namespace VST::quendel;
    using maker = std::function<std::unique_ptr<automated_control_menu>(fake_automation&)>;
    const automation_item t = knob_target();
    const auto x_slope = [t](fake_automation& f) { return std::make_unique<x_filter_slope_menu_ex>(&f, nullptr, t, 0); };
    const auto slope = [t](int32_t limit) {
        return maker([t, limit](fake_automation& f) { return std::make_unique<filter_slope_menu_ex>(&f, nullptr, t, 0, limit); });
    };
    const auto biquad = [t](int32_t variant) {
        return maker([t, variant](fake_automation& f) { return std::make_unique<biquad_filter_menu>(&f, nullptr, t, 0, variant); });
    };
    const auto sync = [t](int32_t default_position, bool off) {
        return maker([t, default_position, off](fake_automation& f) {
            return std::make_unique<time_sync_menu>(&f, nullptr, t, default_position, off);
        });
    };
    const auto lofi = [t](fake_automation& f) { return std::make_unique<lofi_vinyl_menu_ex>(&f, nullptr, t, 0); };
    const auto reverb = [t](fake_automation& f) { return std::make_unique<reverb_model_menu_ex>(&f, nullptr, t, 0); };
    const auto echo = [t](fake_automation& f) { return std::make_unique<echo_variation_menu_ex>(&f, nullptr, t, 0); };
    const auto ring = [t](fake_automation& f) { return std::make_unique<ring_modulator_shape_ex>(&f, nullptr, t, 0); };
    const auto metal = [t](fake_automation& f) { return std::make_unique<metalizer_mode_ex>(&f, nullptr, t, 0); };
    const auto wah = [t](fake_automation& f) { return std::make_unique<wah_mode_ex>(&f, nullptr, t, 0); };
    const auto choose = [](const char* label) {
        return [label](automated_control_menu& m) {
            m.item_selected(nullptr, automation_test::find_path(m, {label}));
        };
    };
    const auto read = [](double x) {
        return [x](automated_control_menu& m, fake_automation& f) {
            f.reading = {1, x};
            m.update();
        };
    };
    const auto nothing = [](automated_control_menu&, fake_automation&) {};
    const auto next = [](automated_control_menu& m) { m.select_next(); };
    const auto previous = [](automated_control_menu& m) { m.select_previous(); };
    const auto default_click = [](automated_control_menu& m) { m.select_default(); };
    const auto no_act = [](automated_control_menu&) {};
    struct row {
        const char* name;
        maker make;
        std::function<void(automated_control_menu&, fake_automation&)> before;
        std::function<void(automated_control_menu&)> act;
        float written;  // -1: nothing written
        const char* shown;
    };
    const row rows[] = {
        {"x filter \"4-pole (24 dB)\"", x_slope, nothing, choose("4-pole (24 dB)"), 0.5f, "24 dB"},
        {"x filter \"6-pole (36 dB)\"", x_slope, nothing, choose("6-pole (36 dB)"), 1.0f, "36 dB"},
        {"low cut \"3-pole (18 dB)\"", slope(3), nothing, choose("3-pole (18 dB)"), 2.0f / 3.0f, "18 dB"},
        {"low cut reads 0.9 as 3", slope(3), read(0.9), no_act, -1, "24 dB"},
        {"LFE \"10-pole (60 dB)\"", slope(11), nothing, choose("10-pole (60 dB)"), 6.0f / 7.0f, "60 dB"},
        {"lofi \"Vinyl 45 1\"", lofi, nothing, choose("Vinyl 45 1"), 0.375f, "Vin. 45 1"},
        {"lofi next from \"Vinyl 33 3\" skips the separator", lofi, read(0.25), next, 0.375f, "Vin. 45 1"},
        {"reverb model 0.0625", reverb, read(0.0625), no_act, -1, "hall 2"},
        {"reverb model 1.0", reverb, read(1.0), no_act, -1, "plate"},
        {"echo shows the short label", echo, read(0.5), no_act, -1, "Rmp Dw"},
        {"differing values", reverb, [](automated_control_menu& m, fake_automation& f) { f.reading = {5, 0.5}; m.update(); },
         no_act, -1, "multiple values"},
        {"control-click selects 0", reverb, read(0.5), default_click, 0.0f, "hall 1"},
        {"voice filters show \"highpass 24\" for 4", biquad(0), read(0.5), no_act, -1, "highpass 24"},
        {"voice filters \"4-pole highpass (24 dB)\"", biquad(0), nothing, choose("4-pole highpass (24 dB)"), 0.5f,
         "highpass 24"},
        {"voice filters next from \"bandpass 12\"", biquad(0), read(0.25), next, 0.375f, "lowpass 24"},
        {"filter2 \"10-pole highpass (60 dB)\"", biquad(2), nothing, choose("10-pole highpass (60 dB)"), 10.0f / 14.0f,
         "HP 60"},
        {"filter2 reads 0.6 as 8", biquad(2), read(0.6), no_act, -1, "BP 36"},
        {"variant 3 has nothing to step to", biquad(3), read(0.5), next, -1, ""},
        {"ring modulator reads 0.74 as 1", ring, read(0.74), no_act, -1, "square"},
        {"ring modulator \"saw\"", ring, nothing, choose("saw"), 1.0f, "saw"},
        {"metalizer's second item", metal, read(0.0),  next, 1.0f, "mode 1"},
        {"wah's second item", wah, read(0.0), next, 1.0f, "wah wah 1"},
        {"sync \"1 / 4\"", sync(17, false), nothing, choose("1 / 4"), 11.0f / 38.0f, "1  /  4"},
        {"sync \"32\"", sync(17, false), nothing, choose("32"), 1.0f, "32"},
        {"sync \"1 / 64\"", sync(17, false), nothing, choose("1 / 64"), 0.0f, "1  /  64"},
        {"sync reads 0.5 as 19", sync(17, false), read(0.5), no_act, -1, "3  /  2"},
        {"sync previous from \"1\" skips the separator", sync(17, false), read(17.0 / 38.0), previous, 16.0f / 38.0f,
         "3  /  4"},
        {"sync next from \"3 / 2\"", sync(17, false), read(19.0 / 38.0), next, 20.0f / 38.0f, "2"},
        {"sync default 17", sync(17, false), nothing, default_click, 17.0f / 38.0f, "1"},
        {"sync with off \"off\"", sync(0, true), read(0.5), choose("off"), 0.0f, "off"},
        {"sync with off \"1 / 64\"", sync(0, true), nothing, choose("1 / 64"), 1.0f / 39.0f, "1  /  64"},
        {"sync with off \"32\"", sync(0, true), nothing, choose("32"), 1.0f, "32"},
        {"sync with off default 0", sync(0, true), read(0.5), default_click, 0.0f, "off"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_automation fake;
        std::unique_ptr<automated_control_menu> menu = r.make(fake);
        r.before(*menu, fake);
        fake.writes.clear();
        r.act(*menu);
        if (r.written < 0) {
            EXPECT_TRUE(fake.writes.empty());
        } else {
            ASSERT_EQ(fake.writes.size(), 1u);
            EXPECT_FLOAT_EQ(fake.writes[0].second, r.written);
        }
        EXPECT_EQ(menu->get_text(), r.shown);
    }
}

// Differing values leave no item checked in the pop-up; one value checks its item only, and
// the pop-up lists the long label the control shortens.
TEST(AutomatedControlMenu, CheckMarksBeforeThePopUp) {
    fake_automation fake;
    VST::quendel::echo_variation_menu_ex echo(&fake, nullptr, knob_target(), 0);
    fake.reading = {1, 0.5};
    echo.update();
    echo.prepare(nullptr, {});
    EXPECT_EQ(joined(dump(echo)), "Ramp Up 0x0\nRamp Down 0x1 C\nConstant 0x2\n");
    EXPECT_EQ(echo.get_text(), "Rmp Dw");
    fake.reading = {5, 0.5};
    echo.update();
    echo.prepare(nullptr, {});
    EXPECT_EQ(joined(dump(echo)), "Ramp Up 0x0\nRamp Down 0x1\nConstant 0x2\n");
    EXPECT_EQ(echo.get_text(), "multiple values");
}

// The second item of the mode menus reaches the modules' second mode.
TEST(AutomatedControlMenu, MetalizerAndWahSecondItemIsModeOne) {
    fake_automation fake;
    auto metalizer = dsp::sampler::metalizer_dsp_fx_module::create_default();
    auto wah = dsp::sampler::wah_wah_dsp_fx_module::create_default();
    VST::quendel::metalizer_mode_ex mode(&fake, nullptr, knob_target(), 0);
    VST::quendel::metalizer_quality_ex quality(&fake, nullptr, knob_target(), 0);
    VST::quendel::wah_mode_ex wah_mode(&fake, nullptr, knob_target(), 0);
    const auto second = [](VST::quendel::automated_control_menu& m) { return m.items().last(); };
    mode.item_selected(nullptr, second(mode));
    metalizer->set_parameter(1, fake.writes.back().second);
    quality.item_selected(nullptr, second(quality));
    metalizer->set_parameter(2, fake.writes.back().second);
    wah_mode.item_selected(nullptr, second(wah_mode));
    wah->set_parameter(7, fake.writes.back().second);
    EXPECT_EQ(metalizer->get_parameter(1), 1.0f);
    EXPECT_EQ(metalizer->get_parameter(2), 1.0f);
    EXPECT_EQ(wah->get_parameter(7), 1.0f);
    // And the menu reads mode 1 back as its second item.
    fake.reading = {1, double(metalizer->get_parameter(1))};
    mode.update();
    EXPECT_EQ(mode.value, 1);
}

// The channel menu from its configuration: the speakers of the layout by position, "All
// Channels" and "L + R" where asked (the latter only with both L and R), range 44; built again
// from the stored configuration as it opens.
TEST(ChannelSelectMenu, ItemsFollowTheConfiguration) {
    using dsp::sampler::audio_channel_info;
    using VST::quendel::channel_select_menu_ex;
    fake_automation f;
    struct row {
        const char* name;
        audio_channel_info layout;
        bool all, left_right;
        const char* items;
    };
    const row rows[] = {
        {"stereo", audio_channel_info(1), true, false, "All Channels 0x0\n-- -2 -\nL 0x1\nR 0x2\n"},
        {"mono", audio_channel_info(0), true, false, "All Channels 0x0\n-- -2 -\nC 0x3\n"},
        {"5.1 with L + R", audio_channel_info(17), false, true,
         "L 0x1\nC 0x3\nR 0x2\nLs 0x5\nRs 0x6\nLFE 0x4\n-- -2 -\nL + R 0x2C\n"},
        {"mono asks for L + R in vain", audio_channel_info(0), false, true, "C 0x3\n"},
        {"no layout", audio_channel_info(-1, 0), true, true, "All Channels 0x0\n-- -2 -\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        channel_select_menu_ex m(&f, nullptr, automation_test::target_of(1), 0, r.layout, r.all, r.left_right);
        EXPECT_EQ(joined(dump(m)), r.items);
        EXPECT_EQ(m.scale, 44);
    }
    // Choosing "R" writes 2 / 44; a configuration changed behind it is what the pop-up lists.
    channel_select_menu_ex m(&f, nullptr, automation_test::target_of(1), 0, audio_channel_info(1), true, false);
    m.item_selected(nullptr, platform::option_menu::find_item_by_int(m, 2));
    ASSERT_FALSE(f.writes.empty());
    EXPECT_FLOAT_EQ(f.writes.back().second, 2.0f / 44.0f);
    m.configuration = audio_channel_info(0);
    m.prepare(nullptr, {});
    EXPECT_EQ(joined(dump(m)), "All Channels 0x0\n-- -2 -\nC 0x3\n");
}

TEST(XmlControlMenu, ReaderTable) {
    struct row {
        const char* name;
        std::string xml;
        const char* tree;
    };
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<menu option_name=\"m\">";
    deep += "<item option_name=\"lost\" value=\"1\"/>";
    for (int i = 0; i < 10000; ++i) deep += "</menu>";
    deep += "<item option_name=\"after\" value=\"2\"/>";
    const row rows[] = {
        {"nested menus", "<menu option_name=\"A\"><item option_name=\"a1\" value=\"1\"/><menu option_name=\"B\">"
                         "<menu_item option_name=\"b1\" display_name=\"B one\" value=\"2\"/></menu></menu>"
                         "<item option_name=\"top\" value=\"3\"/>",
         "A -1 S\n  a1 0x1\n  B -1 S\n    b1 0x2\ntop 0x3\n"},
        {"missing display name and value", "<item option_name=\"x\"/><item option_name=\"y\" display_name=\"\"/>",
         "x -1\ny -1\n"},
        {"separators", "<item option_name=\"a\" value=\"0\"/><separator/><item option_name=\"b\" value=\"1\"/>",
         "a 0x0\n--- -1 -\nb 0x1\n"},
        {"unknown elements are read through", "<panel><group><item option_name=\"a\" value=\"4\"/></group></panel>",
         "a 0x4\n"},
        {"a stray closing tag of another name", "</item><item option_name=\"a\" value=\"4\"/></group>", "a 0x4\n"},
        {"a closing menu at the top ends the text", "<item option_name=\"a\" value=\"1\"/></menu><item option_name=\"b\"/>",
         "a 0x1\n"},
        {"an unclosed menu", "<menu option_name=\"A\"><item option_name=\"a\" value=\"1\"/>", "A -1 S\n  a 0x1\n"},
        {"an empty menu element holds nothing", "<menu option_name=\"E\"/><item option_name=\"a\" value=\"1\"/>",
         "E -1 S\na 0x1\n"},
        {"a value beyond the int range", "<item option_name=\"a\" value=\"99999999999\"/>", "a -1\n"},
        {"escaped labels", "<item option_name=\"R&amp;B\" value=\"1\"/>", "R&B 0x1\n"},
        {"an empty text", "", ""},
        {"no items", "<panel><text>hello</text></panel>", ""},
        {"10000 menus deep", deep, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_automation fake;
        xml_control_menu m(&fake, nullptr, knob_target(), 0, r.xml, 0, 10);
        const std::vector<std::string> lines = dump(m);
        if (r.tree) {
            EXPECT_EQ(joined(lines), r.tree);
        } else {
            // Bounded: the levels past the limit and their contents are skipped.
            EXPECT_EQ(lines.size(), std::size_t(xml_control_menu::max_depth + 1));
            EXPECT_EQ(lines.back(), "after 0x2");
        }
    }
}

TEST(XmlControlMenu, RangeGivesOffsetAndScale) {
    fake_automation fake;
    const std::pair<std::pair<int, int>, std::pair<int, int>> rows[] = {
        {{10, 20}, {10, 10}}, {{5, 5}, {5, 1}}, {{9, 3}, {9, 1}}, {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}}};
    for (const auto& [range, expected] : rows) {
        xml_control_menu m(&fake, nullptr, knob_target(), 0, "", range.first, range.second);
        EXPECT_EQ(m.offset, expected.first);
        EXPECT_EQ(m.scale, expected.second);
        EXPECT_TRUE(m.items().empty());
    }
}

} // namespace
