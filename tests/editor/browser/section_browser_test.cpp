// The section browser with a real engine over section files of the project's own writer: which
// files are listed (by their first eight bytes, never by name), the searches and orders of its
// three columns, and the load that adds sections, zones, assignments and modules to one layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "browser_kinds_fixture.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/section_browser_display.h"
#include "editor/browser/section_browser_info.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/lfo_dsp_module.h"
#include "voice/keygroup.h"

namespace {

using kinds_test::kinds_fixture;
using kinds_test::strings_list;
using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::section_browser_display;
using quendel::section_browser_info;

constexpr const char* sections_folder = "content/sections/";
const strings_list section_whole_load{"10023", "10024", "10000", "10019", "1000F"};

// A section file of one section (id base) with a MIDI-file zone, an LFO module (id base + 40)
// and two assignments from it: one plain, one locked.
std::string section_file_bytes(const std::string& name, int32_t base = 100) {
    dsp::sampler::layer_audio layer("source", base + 50);
    dsp::sampler::keygroup_settings settings;
    settings.id = base;
    settings.name = name;
    auto section = std::make_unique<dsp::sampler::keygroup>(settings);
    for (uint32_t flags : {0u, uint32_t(dsp::sampler::modifier_locked)}) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(base + 20 + int32_t(flags));
        m->set_source_kind(dsp::sampler::source_lfo);
        m->set_source_module_id(base + 40);
        m->set_destination(1);
        m->set_flags(flags);
        section->modifiers().add(std::move(m));
    }
    section->set_flag(dsp::sampler::keygroup::flag_edit_selected, true);
    layer.get_sections().push_back(std::move(section));
    auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("lfo", 1, nullptr);
    lfo->set_module_id(base + 40);
    layer.get_modules().add(std::move(lfo));
    dsp::sampler::zone_settings keys;
    keys.section_id = base;
    keys.key_low = keys.root_key = 40;
    keys.key_high = 50;
    keys.name = name + " zone";
    // A zone without sample data: nothing to look for on disk.
    layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    std::string bytes;
    patch_files::create_section_file_chunk(bytes, layer, base);
    return bytes;
}

struct section_fixture : kinds_fixture {
    std::unique_ptr<section_browser_info> info;
    section_browser_display* display = nullptr;

    section_browser_info& make() { return make_info(info); }
    section_browser_display& make_display() {
        make();
        VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::section);
        display = &show(new section_browser_display(CRect(0, 0, 551, 160), &listener, icons, CPoint(), 0,
                                                    platform::gui::test_font_name, kinds_test::colours, 8, *info,
                                                    0x10038, info->display_config, false, engine()));
        return *display;
    }
    std::string write(const std::string& relative, const std::string& section_name) {
        return tmp.file(std::string(sections_folder) + relative, section_file_bytes(section_name));
    }
    void select_all_rows() {
        std::vector<quendel::browser_section_item_info> rows;
        info->get_visible_list(rows);
        for (std::size_t i = 0; i < rows.size(); ++i) info->set_row_selected(int32_t(i));
    }
    static strings_list section_names(dsp::sampler::layer_audio& layer) {
        strings_list names;
        for (const dsp::sampler::keygroup& s : layer.get_sections())
            if (!s.is_layer_section()) names.push_back(s.get_name());
        return names;
    }
    strings_list layer_names() { return set_names(); }
};

TEST(section_browser_info, ListsFilesByTheirSignatureAndSearchesItsThreeColumns) {
    section_fixture f;
    f.write("Kick Split.qwis", "kick");
    f.write("Pads/any name.bin", "pad");
    f.tmp.file(std::string(sections_folder) + "Set.qwis", f.layer_set_bytes({"x"}));
    f.tmp.file(std::string(sections_folder) + "Short.qwis", std::string("sctf\0\0\0", 7));
    f.tmp.folder(std::string(sections_folder) + "Empty");
    section_browser_info& b = f.make();
    EXPECT_EQ(f.rows(b), (strings_list{"Empty", "Kick Split.qwis", "Pads"}));
    const struct {
        int32_t type;
        const char* words;
        strings_list found;
    } searches[] = {
        {0, "KICK", {"Kick Split.qwis"}},
        {-1, "pads", {}},  // "All" never looks at the folder
        {10, "pads", {"any name.bin"}},
        {10, "kick", {}},  // the folder only
        {-1, "name", {"any name.bin"}},
        {3, "kick", {}},   // no such column here
        {15, "kick", {}},
    };
    for (const auto& s : searches) {
        b.set_search_type_filter(s.type);
        b.set_search_string(s.words);
        strings_list found = f.rows(b);
        for (std::string& name : found) name.erase(0, name.find_first_not_of(' '));
        EXPECT_EQ(found, s.found) << s.type << " " << s.words;
    }
}

TEST(section_browser_info, OrdersOfItsColumns) {
    section_fixture f;
    browser_test::set_file_time(f.write("b.qwis", "b"), 3000);
    browser_test::set_file_time(f.write("A/c.qwis", "c"), 1000);
    browser_test::set_file_time(f.write("A/a.qwis", "a"), 2000);
    section_browser_info& b = f.make();
    b.toggle_folder(0);
    f.settle(b);
    std::vector<quendel::browser_section_item_info> rows;
    b.get_visible_list(rows);
    ASSERT_EQ(browser_test::row_names(b), (strings_list{"A", "  a.qwis", "  c.qwis", "b.qwis"}));
    const auto& a = *rows[1].item;
    const auto& c = *rows[2].item;
    const auto& top_b = *rows[3].item;
    const struct {
        int32_t column;
        bool a_before_c;
        bool c_before_b;
    } cases[] = {
        {0, true, false},   // names alone
        {5, true, false},   // columns 2 to 9 sort by name
        {1, false, true},   // oldest first: c (1000), a (2000), b (3000)
        {10, true, false},  // by folder: "" (top) before "/A", then names
    };
    for (const auto& k : cases) {
        const auto compare = quendel::section_comparator(k.column);
        EXPECT_EQ(compare(a, c), k.a_before_c) << k.column;
        EXPECT_EQ(compare(c, top_b), k.c_before_b) << k.column;
    }
}

TEST(section_browser_display, ChoosingNothingLoadableSendsNothing) {
    for (bool empty_folder : {false, true}) {
        section_fixture f;
        f.tmp.folder(std::string(sections_folder) + "Empty");
        f.add_layer("own");
        auto& d = f.make_display();
        if (empty_folder) f.info->select_row(0);
        d.load_selected();
        EXPECT_EQ(f.listener.events, strings_list{}) << empty_folder;
        EXPECT_EQ(f.alerts(), strings_list{}) << empty_folder;
    }
}

TEST(section_browser_display, OneSelectedLayerGetsTheSectionsAfterItsOwn) {
    section_fixture f;
    f.write("one.qwis", "strings");
    dsp::sampler::layer_audio* layer = f.add_layer("own");
    {
        auto own = std::make_unique<dsp::sampler::keygroup>(dsp::sampler::keygroup_settings{});
        own->set_name("own section");
        const int32_t id = layer->add_keygroup(std::move(own));
        dsp::sampler::zone_settings keys;
        keys.section_id = id;
        keys.flags = dsp::sampler::zone::flag_selected;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->add_zone(dsp::sampler::zone(keys, midi::midi_region_ex(), nullptr));
    }
    auto& d = f.make_display();
    f.info->select_row(0);
    d.on_item_chosen(0, 0);
    d.load_selected();  // the same file again: its sections twice, with new ids
    EXPECT_EQ(f.listener.events.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(f.listener.events.begin(), f.listener.events.begin() + 5), section_whole_load);
    EXPECT_EQ(f.layer_names(), strings_list{"own"});
    EXPECT_EQ(section_fixture::section_names(*layer), (strings_list{"own section", "strings", "strings"}));
    std::vector<int32_t> ids;
    for (const dsp::sampler::keygroup& s : layer->get_sections()) {
        if (s.is_layer_section() || s.get_name() != "strings") continue;
        ids.push_back(s.get_id());
        EXPECT_FALSE(s.has_flag(dsp::sampler::keygroup::flag_edit_selected));
        EXPECT_TRUE(s.has_flag(dsp::sampler::keygroup::flag_shown));
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    // The modules came twice, selected, with new ids; each file's plain assignment follows its
    // own module, the locked one keeps the file's id.
    std::vector<int32_t> modules;
    for (const auto& m : layer->get_modules()) {
        modules.push_back(m.get_module_id());
        EXPECT_TRUE(m.has_flag(dsp::sampler::module_selected));
    }
    ASSERT_EQ(modules.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const dsp::sampler::keygroup* s = layer->find_section(ids[i]);
        ASSERT_NE(s, nullptr);
        std::vector<std::pair<int32_t, bool>> sources;
        for (const auto& m : s->modifiers()) {
            sources.emplace_back(m.get_source_module_id(), m.has_flag(dsp::sampler::modifier_locked));
            EXPECT_TRUE(m.has_flag(dsp::sampler::modifier_selected));
        }
        EXPECT_EQ(sources, (std::vector<std::pair<int32_t, bool>>{{modules[i], false}, {140, true}})) << i;
    }
    // Each load deselects what was selected: only the last file's zone stays selected, and
    // every added zone lies in its own added section.
    std::vector<std::pair<int32_t, bool>> zones;
    for (const auto& z : layer->get_zones())
        if (z->get_name() == "strings zone") zones.emplace_back(z->get_section_id(), z->is_selected());
        else EXPECT_FALSE(z->is_selected()) << z->get_name();
    std::sort(zones.begin(), zones.end());
    EXPECT_EQ(zones, (std::vector<std::pair<int32_t, bool>>{{ids[0], false}, {ids[1], true}}));
}

// What the loaded section's assignments become: those kept when a list is replaced stay once,
// the others are added as the section's own adding takes them, with the layer's own ids, and an
// assignment from a source only the layer section may have is dropped.
TEST(section_browser_display, ALoadedSectionTakesItsAssignmentsAsTheSectionAddsThem) {
    section_fixture f;
    dsp::sampler::layer_audio source("source", 150);
    dsp::sampler::keygroup_settings settings;
    settings.id = 100;
    settings.name = "strings";
    auto section = std::make_unique<dsp::sampler::keygroup>(settings);
    const struct {
        int32_t id;
        int32_t source_kind;
        uint32_t flags;
    } stored[] = {{120, dsp::sampler::source_lfo, 0},
                  {121, dsp::sampler::source_mod_wheel, dsp::sampler::modifier_permanent},
                  {122, dsp::sampler::source_arpeggiator, 0},
                  {123, dsp::sampler::source_velocity, 0}};
    for (const auto& a : stored) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(a.id);
        m->set_source_kind(a.source_kind);
        m->set_source_module_id(140);
        m->set_destination(1);
        m->set_flags(a.flags);
        section->modifiers().add(std::move(m));
    }
    source.get_sections().push_back(std::move(section));
    auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("lfo", 1, nullptr);
    lfo->set_module_id(140);
    source.get_modules().add(std::move(lfo));
    std::string bytes;
    patch_files::create_section_file_chunk(bytes, source, 100);
    f.tmp.file(std::string(sections_folder) + "one.qwis", bytes);
    dsp::sampler::layer_audio* layer = f.add_layer("own");
    auto& d = f.make_display();
    f.info->select_row(0);
    d.on_item_chosen(0, 0);

    const dsp::sampler::keygroup* added = nullptr;
    for (const dsp::sampler::keygroup& s : layer->get_sections())
        if (s.get_name() == "strings") added = &s;
    ASSERT_NE(added, nullptr);
    std::vector<int32_t> kinds, ids;
    for (const auto& m : added->modifiers()) {
        kinds.push_back(m.get_source_kind());
        ids.push_back(m.get_id());
        EXPECT_TRUE(m.has_flag(dsp::sampler::modifier_selected));
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32_t>{dsp::sampler::source_velocity, dsp::sampler::source_mod_wheel,
                                           dsp::sampler::source_lfo}));
    // Every id is the layer's own: none the file's, none twice in the layer.
    std::vector<int32_t> every{added->get_id()};
    for (const auto& m : layer->get_modules()) every.push_back(m.get_module_id());
    for (const dsp::sampler::keygroup& s : layer->get_sections())
        for (const auto& m : s.modifiers())
            if (&s != added) every.push_back(m.get_id());
    for (int32_t id : ids) {
        EXPECT_TRUE(id < 120 || id > 123) << id;
        EXPECT_EQ(std::count(every.begin(), every.end(), id), 0) << id;
        every.push_back(id);
    }
}

TEST(section_browser_display, WithoutOneSelectedLayerANewLayerTakesEveryFile) {
    for (int selected : {0, 2}) {
        section_fixture f;
        f.write("a.qwis", "first");
        f.write("b.qwis", "second");
        f.selected_set().deselect_all_layers();
        for (int i = 0; i < selected; ++i) f.add_layer("old " + std::to_string(i), false)->set_selected(true);
        auto& d = f.make_display();
        f.select_all_rows();
        d.load_selected();
        dsp::sampler::layer_audio* made = nullptr;
        f.selected_set().for_each_layer([&](dsp::sampler::layer_audio& l) {
            if (l.get_name() == "new layer") made = &l;
        });
        ASSERT_NE(made, nullptr) << selected;
        EXPECT_EQ(f.set_names().size(), std::size_t(selected + 1)) << selected;
        EXPECT_EQ(section_fixture::section_names(*made), (strings_list{"first", "second"})) << selected;
        // Sections, assignments and zones meet in the one layer.
        for (const auto& z : made->get_zones()) EXPECT_NE(made->find_section(z->get_section_id()), nullptr);
        EXPECT_EQ(made->get_zone_count(), 2u) << selected;
        EXPECT_EQ(made->get_modules().size(), 2u) << selected;
        EXPECT_EQ(f.listener.events, section_whole_load) << selected;
    }
}

TEST(section_browser_display, EachFileThatIsNoSectionFileShowsItsAlert) {
    section_fixture f;
    for (int i = 0; i < 5; ++i)
        f.tmp.file(std::string(sections_folder) + "Mixed/" + std::to_string(i) + ".qwis", f.layer_set_bytes({"x"}));
    f.write("Mixed/good.qwis", "good");
    dsp::sampler::layer_audio* layer = f.add_layer("own");
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(*f.info), strings_list{"Mixed"});
    f.info->select_row(0);
    d.load_selected();
    EXPECT_EQ(f.alerts(), strings_list(5, "not a valid section file chunk!"));
    EXPECT_EQ(section_fixture::section_names(*layer), strings_list{"good"});
    EXPECT_EQ(f.listener.events, section_whole_load);
}

} // namespace
