// The routing row's source and destination menus as tree dumps: what a layer's modules, its
// section's insert effects, its output layout, data mode and hosted instrument offer, what the
// availability table greys out, the check marks and shown texts, and what a choice reaches.
#include "editor/modulation/modulation_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modifier_row_fixture.h"

namespace {

using namespace modrow_test;
using platform::option_menu::node;
using VST::quendel::mod_dest_option_menu;
using VST::quendel::mod_source_option_menu;
using VST::quendel::modulation_layer_facts;
using VST::quendel::modulation_pair;

// An effect of the test's own making: parameters with the names and targets the test gives;
// -1 as a target is whether any parameter takes modulation.
class modmenu_target_effect : public dsp::sampler::dsp_fx_module {
public:
    modmenu_target_effect(std::vector<int32_t> parameter_targets, bool any)
        : dsp_fx_module("", 0, 0, "", 44100.0f), targets(std::move(parameter_targets)), opens(any) {}
    const std::string& get_preset_url() const override { return url; }
    void set_preset_url(const std::string& u) override { url = u; }
    uint32_t get_chunk_size() const override { return 0; }
    bool save_chunk(void*, uint32_t) const override { return false; }
    void load_chunk(const chunks::chunk&) override {}
    int32_t get_type_id() const override { return 1; }
    const char* get_name() const override { return "TESTFX"; }
    const char* get_short_name() const override { return "TFX"; }
    void process_replacing(float* const*, uint32_t, dsp::sampler::render_buffers&) override {}
    void reset() override {}
    int32_t get_parameter_count() const override { return int32_t(targets.size()); }
    bool is_modulation_target(int32_t index) const override {
        return index == -1 ? opens : index >= 0 && index < int32_t(targets.size()) && targets[std::size_t(index)] != 0;
    }
    int32_t get_modulation_target(int32_t index) const override {
        return index >= 0 && index < int32_t(targets.size()) ? targets[std::size_t(index)] : 0;
    }
    const char* get_parameter_name(int32_t index) const override { return names[std::size_t(index) % 4]; }
    const char* get_parameter_short_name(int32_t index) const override { return short_names[std::size_t(index) % 4]; }

    std::vector<int32_t> targets;
    bool opens;
    std::string url;
    const char* names[4] = {"alpha", "beta", "gamma", "delta"};
    const char* short_names[4] = {"a.", "b.", "g.", "d."};
};

// One line per item, indented by depth: the long label, "(-)" when disabled, "*" when checked,
// ">" for a submenu; separators as "--".
void modmenu_dump_into(const node* first, int depth, std::vector<std::string>& out) {
    for (const node* n = first; n; n = dynamic_cast<const node*>(n->next)) {
        const platform::option_menu::menu_item& item = *n->get();
        std::string line(std::size_t(depth) * 2, ' ');
        if (item.flags & platform::option_menu::separator) {
            line += "--";
        } else {
            line += item.label;
            if (item.flags & platform::option_menu::submenu) line += " >";
            if (item.flags & platform::option_menu::disabled) line += " (-)";
            if (item.flags & platform::option_menu::checked) line += " *";
        }
        out.push_back(line);
        modmenu_dump_into(n->children().first(), depth + 1, out);
    }
}
std::vector<std::string> modmenu_dump(platform::option_menu::menu& m) {
    std::vector<std::string> out;
    modmenu_dump_into(m.items().first(), 0, out);
    return out;
}
// The first item with the label, depth first.
const node* modmenu_item_in(const node* first, const std::string& label) {
    for (const node* n = first; n; n = dynamic_cast<const node*>(n->next)) {
        if (n->get()->label == label) return n;
        if (const node* inner = modmenu_item_in(n->children().first(), label)) return inner;
    }
    return nullptr;
}
const node* modmenu_item(platform::option_menu::menu& m, const std::string& label) {
    return modmenu_item_in(m.items().first(), label);
}
bool modmenu_enabled(platform::option_menu::menu& m, const std::string& label) {
    const node* n = modmenu_item(m, label);
    return n && !(n->get()->flags & platform::option_menu::disabled);
}

class ModulationMenus : public ::testing::Test {
protected:
    modrow_fixture f;
    int32_t make(int32_t source, int32_t destination = 0) {
        return f.add({source, destination, 0, 0});
    }
    dsp_modifier& a(int32_t id) { return *f.assignment(id); }
    int32_t add_effect(std::vector<int32_t> targets, bool opens, int32_t section_id = keygroup::layer_section_id) {
        keygroup* s = f.layer->find_section(section_id);
        return s->effects().add_module(std::make_unique<modmenu_target_effect>(std::move(targets), opens));
    }
};

TEST_F(ModulationMenus, TheDestinationTreeOfAFixValueGreysWhatTheTableRulesOut) {
    const int32_t id = make(dsp::sampler::source_fix_value);
    mod_dest_option_menu m(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    const std::vector<std::string> expected = {
        "no destination *", "--", "pitch", "tempo (-)", "volume", "panorama", "skip (sample start)", "start delay",
        "delay", "--", "filter frequency", "filter resonance", "--", "play range (-)", "note on (-)", "note off (-)",
        "--", "velocity", "midi player velocity", "--", "VOL ENV >", "  attack", "  hold", "  decay", "  sustain",
        "  release", "  --", "  hold level", "  sustain level", "  --", "  intensity", "--", "--"};
    EXPECT_EQ(modmenu_dump(m), expected);
    EXPECT_EQ(m.get_text(), "no destination");
}

TEST_F(ModulationMenus, LayerConditionsDecidePanoramaTempoAndTheHostedInstrument) {
    const int32_t velocity = make(dsp::sampler::source_velocity);
    mod_dest_option_menu m(nullptr, &a(velocity), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    const struct {
        const char* what;
        modulation_layer_facts facts;
        bool tempo, panorama;
    } cases[] = {
        {"stereo, pitch and time", {true, false, 1, 1}, true, true},
        {"stereo, another data mode", {true, false, 1, 0}, false, true},
        {"mono, pitch and time", {true, false, 0, 1}, true, true},
        {"surround", {true, false, 2, 1}, true, false},
        {"no layer", {false, false, 5, 1}, false, true},
    };
    for (const auto& c : cases) {
        m.build_from(f.layer, c.facts);
        EXPECT_EQ(modmenu_enabled(m, "tempo"), c.tempo) << c.what;
        EXPECT_EQ(modmenu_enabled(m, "panorama"), c.panorama) << c.what;
    }
    // Surround rules panorama out for every source kind.
    for (int32_t kind = 0; kind < dsp::sampler::source_kind_count; ++kind) {
        a(velocity).set_source_kind(kind);
        m.build_from(f.layer, {true, false, 3, 0});
        EXPECT_FALSE(modmenu_enabled(m, "panorama")) << kind;
    }
    // A hosted instrument: "note on" alone, enabled only for the MIDI modules' kinds.
    for (int32_t kind = 0; kind < dsp::sampler::source_kind_count; ++kind) {
        a(velocity).set_source_kind(kind);
        m.build_from(f.layer, {true, true, 1, 0});
        const bool midi = kind == 19 || kind == 20 || kind == 21 || kind == 24;
        EXPECT_EQ(modmenu_dump(m), std::vector<std::string>{midi ? "note on" : "note on (-)"}) << kind;
    }
}

TEST_F(ModulationMenus, ModuleSubmenusCarryTheirModulesAndAChoiceReachesTheLayer) {
    const int32_t one = f.add_module(module_rack_test::lfo("LFO 1"));
    const int32_t two = f.add_module(module_rack_test::lfo("LFO 2"));
    f.add_module(module_rack_test::ahdsr("AHDSR 1"));
    f.add_module(module_rack_test::note_off("TIME MOD 1"));
    dynamic_cast<dsp::sampler::lfo_dsp_module*>(f.layer->get_modules().find_by_id(one))->set_waveform(3);
    const int32_t id = make(dsp::sampler::source_velocity, dsp::sampler::destination_volume);
    mod_dest_option_menu m(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    std::vector<std::string> tail;
    const std::vector<std::string> all = modmenu_dump(m);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == "LFO 1 >") tail.assign(all.begin() + std::ptrdiff_t(i), all.end());
    const std::vector<std::string> expected = {
        "LFO 1 >", "  frequency", "  delay", "  pulse", "  --", "  intensity", "LFO 2 >", "  frequency", "  delay",
        "  pulse (-)", "  --", "  intensity", "AHDSR 1 >", "  attack", "  hold", "  decay", "  sustain", "  release",
        "  --", "  hold level", "  sustain level", "  --", "  intensity", "--"};
    EXPECT_EQ(tail, expected);
    // "frequency" of the second LFO: destination 16 with its module id.
    node* frequency = platform::option_menu::find_item_if<modulation_pair>(
        m, [&](const modulation_pair& p) { return p == modulation_pair{16 << 16, two}; });
    ASSERT_NE(frequency, nullptr);
    m.item_selected(nullptr, frequency);
    EXPECT_EQ(a(id).get_destination(), 16);
    EXPECT_EQ(a(id).get_destination_object_id(), two);
    m.build();
    EXPECT_EQ(m.get_text(), "LFO 2 / freq.");
    EXPECT_TRUE(modmenu_item(m, "LFO 2")->get()->flags & platform::option_menu::checked);
    EXPECT_FALSE(modmenu_item(m, "LFO 1")->get()->flags & platform::option_menu::checked);
}

TEST_F(ModulationMenus, EffectParametersOfTheSectionsChain) {
    // Index 3 of an effect reporting target 39; its fourth parameter's pair packs both.
    const int32_t fx = add_effect({0, 0, 0, 39}, true);
    const int32_t closed = add_effect({40, 0}, false);
    const int32_t odd = add_effect({160, 149, 151}, true);
    // The mod wheel may drive effect parameters.
    const int32_t id = make(dsp::sampler::source_mod_wheel, dsp::sampler::destination_volume);
    mod_dest_option_menu m(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    node* delta = platform::option_menu::find_item_if<modulation_pair>(
        m, [&](const modulation_pair& p) { return p == modulation_pair{39 * 65536 + 3, fx}; });
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->get()->label, "delta");
    m.item_selected(nullptr, delta);
    EXPECT_EQ(a(id).get_destination(), 39);
    EXPECT_EQ(a(id).get_destination_object_id(), fx);
    EXPECT_EQ(a(id).get_destination_parameter_index(), 3);
    m.build();
    EXPECT_EQ(m.get_text(), "TFX 1 / d.");
    // Without -1 as a target: a disabled item that opens nothing, its parameter still found.
    const node* title = modmenu_item(m, "TESTFX 2");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->get()->flags & platform::option_menu::disabled);
    EXPECT_FALSE(title->get()->flags & platform::option_menu::submenu);
    EXPECT_NE(platform::option_menu::find_item_if<modulation_pair>(
                  m, [&](const modulation_pair& p) { return p == modulation_pair{40 * 65536, closed}; }),
              nullptr);
    // Targets outside the effect range (160, and the tempo's 149) are disabled and point nowhere;
    // 151 is an effect destination.
    const node* third = modmenu_item(m, "TESTFX 3");
    ASSERT_NE(third, nullptr);
    std::vector<std::string> items;
    modmenu_dump_into(third->children().first(), 0, items);
    EXPECT_EQ(items, (std::vector<std::string>{"alpha (-)", "beta (-)", "gamma"}));
    EXPECT_EQ(platform::option_menu::find_item_if<modulation_pair>(
                  m, [&](const modulation_pair& p) { return p.second == odd && (p.first >> 16) == 160; }),
              nullptr);
    // Another section's effects are not this menu's.
    mod_dest_option_menu other(nullptr, &a(id), &f.layer->get_modules(), 999, &f.engine);
    EXPECT_EQ(modmenu_item(other, "TESTFX 1"), nullptr);
}

TEST_F(ModulationMenus, TheVolumeEnvelopesPathAndADestinationThatWent) {
    const int32_t id = make(dsp::sampler::source_velocity, 14);
    mod_dest_option_menu m(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    EXPECT_EQ(m.get_text(), "VOL ENV / sust. l.");
    EXPECT_TRUE(modmenu_item(m, "VOL ENV")->get()->flags & platform::option_menu::checked);
    EXPECT_TRUE(modmenu_item(m, "sustain level")->get()->flags & platform::option_menu::checked);
    // An LFO destination whose module is gone: no check mark, no text.
    a(id).set_destination(16);
    a(id).set_destination_object_id(4711);
    m.build();
    EXPECT_EQ(m.get_text(), "");
    for (const std::string& line : modmenu_dump(m)) EXPECT_EQ(line.find('*'), std::string::npos) << line;
    // Numbers from a file outside the tables: nothing available, nothing checked.
    a(id).set_destination(0);
    EXPECT_TRUE(a(id).set_source_kind(31));
    m.build();
    for (const std::string& line : modmenu_dump(m))
        if (line != "--" && line.find('>') == std::string::npos && line.find("  --") == std::string::npos) {
            EXPECT_NE(line.find("(-)"), std::string::npos) << line;
        }
}

TEST_F(ModulationMenus, TheSourceTreeFollowsTheDestinationsRow) {
    const int32_t lfo = f.add_module(module_rack_test::lfo("LFO 1"));
    const int32_t lfo2 = f.add_module(module_rack_test::lfo("LFO 2"));
    const int32_t time = f.add_module(module_rack_test::note_off("TIME MOD 1"));
    const int32_t id = make(dsp::sampler::source_velocity, dsp::sampler::destination_none);
    mod_source_option_menu m(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    const std::vector<std::string> expected = {
        "fix value", "--", "velocity *", "release velocity", "random", "--", "pitchbend", "mod wheel",
        "mono aftertouch", "poly aftertouch", "--", "midi automation", "host automation", "custom control", "--",
        "key position", "key distance", "key up", "key down", "--", "LFO 1", "LFO 2", "TIME MOD 1"};
    EXPECT_EQ(modmenu_dump(m), expected);
    EXPECT_EQ(m.get_text(), "velocity");
    // Note off: only release velocity and the note-off module.
    a(id).set_destination(dsp::sampler::destination_note_off);
    m.build();
    for (const std::string& line : modmenu_dump(m)) {
        if (line == "--") continue;
        const bool on = line.find("(-)") == std::string::npos;
        EXPECT_EQ(on, line == "release velocity" || line == "TIME MOD 1") << line;
    }
    // Two LFOs: the check mark and the text follow the module id, not the kind.
    a(id).set_destination(dsp::sampler::destination_volume);
    f.layer->set_section_modifier_source(keygroup::layer_section_id, id, dsp::sampler::source_lfo, lfo2);
    m.build();
    EXPECT_EQ(m.get_text(), "LFO 2");
    EXPECT_TRUE(modmenu_item(m, "LFO 2")->get()->flags & platform::option_menu::checked);
    EXPECT_FALSE(modmenu_item(m, "LFO 1")->get()->flags & platform::option_menu::checked);
    node* first = platform::option_menu::find_item_if<modulation_pair>(
        m, [&](const modulation_pair& p) { return p == modulation_pair{dsp::sampler::source_lfo, lfo}; });
    ASSERT_NE(first, nullptr);
    m.item_selected(nullptr, first);
    EXPECT_EQ(a(id).get_source_module_id(), lfo);
    (void)time;
    // A hosted instrument: the modules alone.
    m.build_from({true, true, 1, 0});
    EXPECT_EQ(modmenu_dump(m), (std::vector<std::string>{"LFO 1 *", "LFO 2", "TIME MOD 1"}));
    // Release velocity shows its short label.
    f.layer->set_section_modifier_source(keygroup::layer_section_id, id, dsp::sampler::source_release_velocity, 0);
    m.build();
    EXPECT_EQ(m.get_text(), "rel. velocity");
}

TEST_F(ModulationMenus, NoLayerListsButChangesNothing) {
    const int32_t id = make(dsp::sampler::source_velocity, dsp::sampler::destination_volume);
    f.layer->set_selected(false);
    mod_dest_option_menu d(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    mod_source_option_menu s(nullptr, &a(id), &f.layer->get_modules(), keygroup::layer_section_id, &f.engine);
    EXPECT_FALSE(modmenu_enabled(d, "tempo"));
    EXPECT_TRUE(modmenu_enabled(d, "panorama"));
    d.item_selected(nullptr, const_cast<node*>(modmenu_item(d, "pitch")));
    s.item_selected(nullptr, const_cast<node*>(modmenu_item(s, "random")));
    EXPECT_EQ(a(id).get_destination(), dsp::sampler::destination_volume);
    EXPECT_EQ(a(id).get_source_kind(), dsp::sampler::source_velocity);
}

// The rows of the availability table as the menus offer them, joined where
// consecutive rows are equal; the engine's table must say the same for every cell.
TEST(ModulationAvailability, EveryRowEqualsTheEnginesTable) {
    const struct {
        int32_t first, last;
        const char* pattern;
    } rows[] = {
        {0, 3, "1111111111111111111000110"},     {4, 5, "1101000110000111101000110"},
        {6, 7, "1111111111111111111000110"},     {8, 8, "1101100110000111101000110"},
        {9, 15, "1101000110000111101000110"},    {16, 16, "1111111111111111111000110"},
        {17, 17, "1111111110111111111000110"},   {18, 18, "1101000110000111101000110"},
        {19, 19, "1111111111111111111000110"},   {20, 20, "1101111111111111111000110"},
        {21, 27, "1101000110000111101000110"},   {28, 28, "1101111111111111111000110"},
        {29, 30, "1101000110000111101000110"},   {31, 31, "0101000110000111101000110"},
        {32, 32, "1101000000000111100000100"},   {33, 33, "1101000110000111101000110"},
        {34, 34, "1111111111111111111000110"},   {35, 35, "0000000000000000000111001"},
        {36, 36, "0010000000000000000000100"},   {37, 37, "1000100110000000001000010"},
        {38, 38, "1001000110000111101000010"},   {39, 148, "1000110111101000011000010"},
        {149, 149, "1111111111111111111000110"}, {150, 152, "1000110111101000011000010"},
        {153, 153, "1101000110000111101000110"},
    };
    int32_t checked = 0;
    for (const auto& r : rows)
        for (int32_t d = r.first; d <= r.last; ++d, ++checked)
            for (int32_t k = 0; k < 25; ++k)
                EXPECT_EQ(VST::quendel::modulation_available(d, k), r.pattern[k] == '1') << d << " " << k;
    EXPECT_EQ(checked, 154);
    for (const auto& [d, k] : {std::pair{-1, 1}, std::pair{154, 1}, std::pair{1, -1}, std::pair{1, 25}})
        EXPECT_FALSE(VST::quendel::modulation_available(d, k)) << d << " " << k;
}

} // namespace
