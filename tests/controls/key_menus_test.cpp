// The key menus on a project built here: what each reads and writes, and what it leaves alone
// without a layer, a selected zone, alternate or legato entry.
#include "controls/key_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/browser_key_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"
#include "key_menu_test_support.h"
#include "modulation/dsp_modifier.h"
#include "modulation/midi_region_ex.h"
#include "plugin/global_settings.h"

namespace {

using namespace VST::quendel;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;
using platform::option_menu::find_item_by_int;

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

zone key_zone(int32_t root, int32_t low, int32_t high) {
    dsp::sampler::zone_settings s;
    s.root_key = root;
    s.key_low = low;
    s.key_high = high;
    return zone(s, midi::midi_region_ex(), nullptr);
}

// Chooses the item of the value as the pop-up would, then shows what the menu reads back.
void choose(key_option_menu_ex& m, int v) {
    platform::option_menu::node* item = find_item_by_int(m, v);
    ASSERT_NE(item, nullptr) << v;
    m.item_selected(nullptr, item);
    m.update();
}

std::string shown(key_option_menu_ex& m) {
    m.update();
    return m.get_text();
}

struct project_fixture {
    sampler_engine engine{one_output(), 44100.0f, {}};
    layer_audio* layer = engine.new_layer();

    // Zones with the root keys given, the first `selected` of them selected.
    std::vector<dsp::sampler::zone_ptr> add_zones(const std::vector<int32_t>& roots, size_t selected) {
        for (int32_t root : roots) layer->add_zone(key_zone(root, root, root));
        dsp::sampler::zone_vector zones = layer->get_zones();
        for (size_t i = 0; i < zones.size(); ++i) zones[i]->set_flag(zone::flag_selected, i < selected);
        return {zones.begin(), zones.end()};
    }
    dsp::sampler::alternate* add_alternate(int32_t low, int32_t high) {
        const int32_t id = layer->add_alternate(dsp::sampler::alternate("alt", 0, 0));
        layer->set_selected_alternate(id);
        auto* a = layer->find_alternate(id);
        a->main_keys = {low, high};
        a->counter_keys = {low, high};
        return a;
    }
    dsp::sampler::legato* add_legato(int32_t low, int32_t high) {
        const int32_t id = layer->add_legato(dsp::sampler::legato("legato", 0));
        layer->set_selected_legato(id);
        auto* l = layer->find_legato_entry(id);
        l->lowest_key = low;
        l->highest_key = high;
        return l;
    }
};

TEST(KeyMenus, ZoneMenusShowTheFirstSelectedZoneAndWriteEverySelectedZone) {
    project_fixture p;
    auto zones = p.add_zones({40, 50, 70}, 2);
    zone_root_key_menu root(nullptr, &p.engine);
    const uint64_t held = zones[0]->get_reference_count();
    EXPECT_EQ(shown(root), "E 1");  // 40: the first selected, no "multiple"
    choose(root, 52);
    EXPECT_EQ(zones[0]->get_root_key(), 52);
    EXPECT_EQ(zones[1]->get_root_key(), 52);
    EXPECT_EQ(zones[2]->get_root_key(), 70) << "not selected";
    EXPECT_EQ(root.get_text(), "E 2");

    zone_low_key_menu low(nullptr, &p.engine);
    zone_high_key_menu high(nullptr, &p.engine);
    choose(high, 60);
    choose(low, 45);
    EXPECT_EQ(zones[0]->get_key_low(), 45);
    EXPECT_EQ(zones[1]->get_key_high(), 60);
    EXPECT_EQ(low.get_text(), "A 1");
    EXPECT_EQ(high.get_text(), "C 3");
    EXPECT_EQ(zones[0]->get_reference_count(), held) << "the menus keep no reference to a zone";
}

TEST(KeyMenus, WithoutLayerOrSelectionNothingShowsAndNothingIsWritten) {
    sampler_engine empty{one_output(), 44100.0f, {}};
    project_fixture p;
    auto zones = p.add_zones({40}, 0);
    struct row {
        const char* name;
        std::unique_ptr<key_option_menu_ex> menu;
    };
    std::vector<row> rows;
    rows.push_back({"root, no layer", std::make_unique<zone_root_key_menu>(nullptr, &empty)});
    rows.push_back({"root, no zone selected", std::make_unique<zone_root_key_menu>(nullptr, &p.engine)});
    rows.push_back({"low, no zone selected", std::make_unique<zone_low_key_menu>(nullptr, &p.engine)});
    rows.push_back({"key range, no layer", std::make_unique<key_range_bottom_key_menu>(nullptr, &empty)});
    rows.push_back({"alternate, none selected", std::make_unique<alternate_bottom_key_menu>(nullptr, &p.engine)});
    rows.push_back({"reset key, none selected", std::make_unique<perfprmance_reset_key_menu>(nullptr, &p.engine)});
    rows.push_back({"legato, none selected", std::make_unique<legato_top_key_menu>(nullptr, &p.engine)});
    rows.push_back({"ghost, none selected", std::make_unique<legato_ghost_key_menu>(nullptr, &p.engine)});
    rows.push_back({"tuning, no layer", std::make_unique<tuning_root_key_menu>(nullptr, &empty)});
    rows.push_back({"keyswitch, no layer", std::make_unique<section_keyswitch_menu>(nullptr, &empty, 0)});
    rows.push_back({"keyswitch, unknown layer id", std::make_unique<section_keyswitch_menu>(nullptr, &p.engine, 999)});
    p.layer->set_selected_alternate(77);
    for (row& r : rows) {
        EXPECT_EQ(r.menu->get_key(), key_option_menu_ex::nothing) << r.name;
        EXPECT_EQ(shown(*r.menu), "") << r.name;
        choose(*r.menu, 10);
        EXPECT_EQ(r.menu->get_text(), "") << r.name;
    }
    EXPECT_EQ(zones[0]->get_root_key(), 40);
    EXPECT_EQ(zones[0]->get_key_low(), 40);
}

TEST(KeyMenus, KeyRangeBoundsStayInOrderExceptLearn) {
    const struct {
        const char* name;
        bool bottom;
        int32_t low, high;
        int chosen;
        int32_t expected_low, expected_high;
    } rows[] = {
        {"bottom below the top", true, 10, 100, 50, 50, 100},
        {"bottom above the top takes the top", true, 10, 100, 110, 100, 100},
        {"bottom learn passes the top", true, 10, 100, -10, -10, 100},
        {"top above the bottom", false, 10, 100, 50, 10, 50},
        {"top below the bottom takes the bottom", false, 60, 100, 20, 60, 60},
        {"top learn", false, 60, 100, -10, 60, -10},
    };
    for (const auto& r : rows) {
        project_fixture p;
        p.layer->set_key_range_low(r.low);
        p.layer->set_key_range_high(r.high);
        key_range_bottom_key_menu bottom(nullptr, &p.engine);
        key_range_top_key_menu top(nullptr, &p.engine);
        key_option_menu_ex& m = r.bottom ? static_cast<key_option_menu_ex&>(bottom) : top;
        choose(m, r.chosen);
        EXPECT_EQ(p.layer->get_key_low(), r.expected_low) << r.name;
        EXPECT_EQ(p.layer->get_key_high(), r.expected_high) << r.name;
    }
}

TEST(KeyMenus, AlternateAndLegatoBoundsStayInOrder) {
    enum which { alt_bottom, alt_top, counter_bottom, counter_top, legato_bottom, legato_top };
    const struct {
        const char* name;
        which menu;
        int chosen;
        int32_t expected_low, expected_high;
    } rows[] = {
        {"alternate bottom inside", alt_bottom, 40, 40, 60},
        {"alternate bottom above the top becomes the top", alt_bottom, 70, 60, 60},
        {"alternate top below the bottom becomes the bottom", alt_top, 10, 30, 30},
        {"alternate top inside", alt_top, 50, 30, 50},
        {"counter bottom above the top", counter_bottom, 90, 60, 60},
        {"counter top below the bottom", counter_top, 0, 30, 30},
        {"legato bottom above the top", legato_bottom, 61, 60, 60},
        {"legato top below the bottom", legato_top, 29, 30, 30},
        {"legato top inside", legato_top, 31, 30, 31},
    };
    for (const auto& r : rows) {
        project_fixture p;
        auto* a = p.add_alternate(30, 60);
        auto* l = p.add_legato(30, 60);
        std::unique_ptr<key_option_menu_ex> m;
        switch (r.menu) {
        case alt_bottom: m = std::make_unique<alternate_bottom_key_menu>(nullptr, &p.engine); break;
        case alt_top: m = std::make_unique<alternate_top_key_menu>(nullptr, &p.engine); break;
        case counter_bottom: m = std::make_unique<alternate_counter_bottom_key_menu>(nullptr, &p.engine); break;
        case counter_top: m = std::make_unique<alternate_counter_top_key_menu>(nullptr, &p.engine); break;
        case legato_bottom: m = std::make_unique<legato_bottom_key_menu>(nullptr, &p.engine); break;
        case legato_top: m = std::make_unique<legato_top_key_menu>(nullptr, &p.engine); break;
        }
        choose(*m, r.chosen);
        const dsp::sampler::key_range& keys = r.menu == counter_bottom || r.menu == counter_top ? a->counter_keys
                                                                                                  : a->main_keys;
        const bool legato = r.menu == legato_bottom || r.menu == legato_top;
        EXPECT_EQ(legato ? l->lowest_key : keys.lowest, r.expected_low) << r.name;
        EXPECT_EQ(legato ? l->highest_key : keys.highest, r.expected_high) << r.name;
        EXPECT_EQ(m->get_key(), r.menu == alt_bottom || r.menu == counter_bottom || r.menu == legato_bottom
                                    ? r.expected_low
                                    : r.expected_high)
            << r.name;
    }
}

TEST(KeyMenus, ResetAndGhostKeysStoreNoneAndLearn) {
    project_fixture p;
    auto* a = p.add_alternate(0, 127);
    auto* l = p.add_legato(0, 127);
    perfprmance_reset_key_menu reset(nullptr, &p.engine);
    legato_ghost_key_menu ghost(nullptr, &p.engine);
    EXPECT_EQ(shown(reset), " -- ");
    EXPECT_EQ(key_menu_test::dump_top(ghost).substr(0, 9), " -- |-|C|") << "the ghost menu has no learn item";
    const struct {
        key_option_menu_ex* menu;
        int32_t* field;
        int chosen;
        const char* text;
    } rows[] = {
        {&reset, &a->reset_key, 64, "E 3"}, {&reset, &a->reset_key, -10, "learn"}, {&reset, &a->reset_key, -1, " -- "},
        {&ghost, &l->ghost_key, 12, "C-1"}, {&ghost, &l->ghost_key, -1, " -- "},
    };
    for (const auto& r : rows) {
        choose(*r.menu, r.chosen);
        EXPECT_EQ(*r.field, r.chosen);
        EXPECT_EQ(r.menu->get_text(), r.text);
    }
}

struct keyswitch_fixture : project_fixture {
    keyswitch_fixture() {
        // Two sections selected for editing; the layer section is not.
        for (int i = 0; i < 2; ++i) {
            dsp::sampler::keygroup_settings s;
            s.name = "section";
            ids[i] = layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        }
        for (dsp::sampler::keygroup& s : layer->get_sections())
            s.set_flag(dsp::sampler::keygroup::flag_edit_selected, !s.is_layer_section());
    }
    void select_none() {
        for (dsp::sampler::keygroup& s : layer->get_sections())
            s.set_flag(dsp::sampler::keygroup::flag_edit_selected, false);
    }
    bool flag(int i) { return layer->find_section(ids[i])->has_flag(dsp::sampler::keygroup::flag_keyswitch_on); }
    int32_t ids[2] = {};
};

// The top level after the note submenus.
std::string modes(section_keyswitch_menu& m) {
    const std::string top = key_menu_test::dump_top(m);
    return top.substr(top.find("|B|-|") + 5);
}

TEST(SectionKeyswitchMenu, TreeAndModeItems) {
    keyswitch_fixture p;
    section_keyswitch_menu m(nullptr, &p.engine, 0);
    EXPECT_EQ(key_menu_test::dump_top(m),
              " -- |-|learn|-|C|C#|D|D#|E|F|F#|G|G#|A|A#|B|-|default mode|next note mode|hold mode|");
    m.update();
    m.prepare(nullptr, {});
    EXPECT_EQ(modes(m), "default mode(x)|next note mode|hold mode|");
    for (int mode_item : {-21, -22, -20}) {
        choose(m, mode_item);
        EXPECT_EQ(p.layer->get_selected_sections_keyswitch_mode(), -20 - mode_item);
    }
    choose(m, -22);
    m.prepare(nullptr, {});
    EXPECT_EQ(modes(m), "default mode|next note mode|hold mode(x)|");
    p.layer->find_section(p.ids[0])->keyswitch_mode = 0;
    m.prepare(nullptr, {});
    EXPECT_EQ(modes(m), "default mode|next note mode|hold mode|") << "modes differ";
    p.select_none();
    m.prepare(nullptr, {});
    EXPECT_EQ(modes(m),
              "default mode(disabled)|next note mode(disabled)|hold mode(disabled)|");
    choose(m, 40);
    EXPECT_EQ(shown(m), "");
}

TEST(SectionKeyswitchMenu, KeysAndTheHoldFlag) {
    const struct {
        const char* name;
        int before;  // the sections' key first
        bool flag_before;
        int chosen;
        bool flag_after;
        const char* text;
    } rows[] = {
        {"a key sets the flag", -1, false, 30, true, "F# 0"},
        {"none clears it", 30, true, -1, false, " -- "},
        {"learn sets it", 30, false, -10, true, "learn"},
        {"after learn only the key is written", -10, false, 30, false, "F# 0"},
        {"after learn, none too", -10, true, -1, true, " -- "},
    };
    for (const auto& r : rows) {
        keyswitch_fixture p;
        p.layer->set_selected_sections_keyswitch_key(r.before);
        p.layer->set_selected_sections_keyswitch_active(r.flag_before ? 1.0f : 0.0f);
        section_keyswitch_menu m(nullptr, &p.engine, p.layer->get_id());
        choose(m, r.chosen);
        EXPECT_EQ(p.layer->get_selected_sections_keyswitch_key(), r.chosen) << r.name;
        EXPECT_EQ(p.flag(0), r.flag_after) << r.name;
        EXPECT_EQ(p.flag(1), r.flag_after) << r.name;
        EXPECT_EQ(m.get_text(), r.text) << r.name;
    }
    keyswitch_fixture p;
    section_keyswitch_menu m(nullptr, &p.engine, 0);
    p.layer->find_section(p.ids[0])->keyswitch_key = 5;
    EXPECT_EQ(shown(m), "multiple");
    p.select_none();
    EXPECT_EQ(shown(m), "") << "mixed, then nothing";
}

TEST(KeyMenus, TuningRootRecomputesTheTable) {
    project_fixture p;
    tuning& t = p.layer->get_tuning();
    t.first_steps()[1].assign("150");  // one step off equal temperament, so the root moves the table
    t.update_table();
    const auto before = t.table_a();
    p.layer->set_modified(false);
    tuning_root_key_menu m(nullptr, &p.engine);
    choose(m, 61);
    EXPECT_EQ(t.get_root_key(), 61);
    EXPECT_EQ(t.get_flags() & tuning_root_key_menu::root_changed_flag, 4);
    EXPECT_TRUE(p.layer->is_modified());
    EXPECT_NE(t.table_a(), before);
    EXPECT_EQ(m.get_text(), "C# 3");
}

TEST(KeyMenus, ModifierAreasWithAndWithoutAKeyArea) {
    const struct {
        const char* name;
        int32_t destination;
        bool upper;
        int chosen;
        float expected;
    } rows[] = {
        {"upper with a key area", 0, true, 0, 0.0f},
        {"upper without: raised to the lower bound", 31, true, 0, 0.5f},
        {"upper without, already above", 35, true, 127, 1.0f},
        {"lower with a key area", 0, false, 127, 1.0f},
        {"lower without: lowered to the upper bound", 31, false, 127, 0.75f},
    };
    for (const auto& r : rows) {
        project_fixture p;
        dsp::sampler::keygroup_settings s;
        const int32_t section_id = p.layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        dsp::sampler::keygroup* section = p.layer->find_section(section_id);
        auto assignment = std::make_unique<dsp::sampler::dsp_modifier>();
        assignment->set_destination(r.destination);
        const int32_t id = section->add_modifier(std::move(assignment));
        dsp::sampler::dsp_modifier* a = section->modifiers().find_by_id(id);
        ASSERT_NE(a, nullptr);
        a->set_lower_normalized(0.5f);
        a->set_upper_normalized(0.75f);
        std::unique_ptr<key_option_menu_ex> m;
        if (r.upper)
            m = std::make_unique<modifier_max_area_key_menu>(nullptr, &p.engine, 36, a, section_id);
        else
            m = std::make_unique<modifier_min_area_key_menu>(nullptr, &p.engine, 36, a, section_id);
        choose(*m, r.chosen);
        // The value kind keeps 1/127 steps.
        EXPECT_NEAR(r.upper ? a->get_upper_normalized() : a->get_lower_normalized(), r.expected, 0.005) << r.name;
        EXPECT_EQ(m->get_key(), int(r.upper ? a->get_upper() : a->get_lower())) << r.name;
    }
}

TEST(KeyMenus, ReferenceToneKey) {
    for (float rate : {48000.0f, 0.0f}) {
        dsp::sampler::reference_tone_dsp_fx_module tone("reference tone", 1, 2, 60, -24.0f, 440.0f);
        tone.set_sample_rate(rate);
        reference_tone_key_menu m(nullptr, nullptr, 70, &tone);
        EXPECT_EQ(shown(m), "C 3");
        choose(m, 69);
        EXPECT_EQ(tone.get_key(), 69);
        EXPECT_FLOAT_EQ(tone.get_key_frequency(), 440.0f);
        EXPECT_DOUBLE_EQ(tone.get_phase_step(), rate > 0 ? 440.0 / rate : 0.0) << "rate " << rate;
        EXPECT_EQ(m.get_text(), "A 3");
    }
}

// The setting starts at C3, where keys read from file names import as they are named, and the
// menu's default (a command-click) goes back there.
TEST(KeyMenus, DefaultRootKeySetting) {
    quendel::settings::global_settings settings;
    pref_root_key_menu m(nullptr, nullptr, quendel::settings::global_settings::initial_root_key, &settings);
    EXPECT_EQ(shown(m), "C 3");
    choose(m, 48);
    EXPECT_EQ(settings.default_root_key, 48);
    m.select_default();
    EXPECT_EQ(settings.default_root_key, 60);
}

// The browsers' keys: types 4 and 5 keep one, the others read 0 and ignore a new one.
class fake_browser : public browser_key_info {
public:
    int32_t get_browser_key() const override { return type == 4 || type == 5 ? keys[type] : 0; }
    void set_browser_key(int32_t key) override {
        if (type == 4 || type == 5) keys[type] = key;
    }
    int32_t get_audio_browser_key() const override { return audio_key; }
    void set_audio_browser_key(int32_t key) override { audio_key = key; }

    int32_t type = 4;
    int32_t keys[6] = {};
    int32_t audio_key = 60;
};

TEST(KeyMenus, BrowserKeysThroughTheBrowserInformation) {
    fake_browser browser;
    browser_key_menu m(nullptr, nullptr, 36, &browser);
    choose(m, 50);
    EXPECT_EQ(browser.keys[4], 50);
    EXPECT_EQ(m.get_text(), "D 2");
    browser.type = 2;
    choose(m, 70);
    EXPECT_EQ(m.get_text(), "C-2") << "a type without a key reads 0";
    EXPECT_EQ(browser.keys[4], 50);

    audio_browser_key_menu audio(nullptr, nullptr, 36, &browser);
    EXPECT_EQ(shown(audio), "C 3");
    choose(audio, 61);
    EXPECT_EQ(browser.audio_key, 61);
}

} // namespace
