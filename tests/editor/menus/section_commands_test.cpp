// The section commands of the mapping menu: the process-wide clipboard between two instances,
// names, selections and undo after inserting, section files in and out, and the deletes.
#include "editor/menus/section_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/menus/keygroups_options.h"
#include "editor/menus/typed_menus.h"
#include "keygroups_menu_fixture.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/lfo_dsp_module.h"
#include "plugin/layer_patch.h"

namespace {

using keygroups_test::fixture;
using keygroups_test::instance;
using keygroups_test::keygroup;
using keygroups_test::layer_audio;
using VST::quendel::keygroups_options;

const std::vector<int32_t> section_refresh = {0x10000, 0x1001E, 0x10014};
const std::vector<int32_t> load_refresh = {0x1000F, 0x1003C, 0x10000};

// A section with one zone, an LFO module of the layer and an assignment from it.
int32_t add_modulated_section(fixture& f, const std::string& name, bool listed, layer_audio* into = nullptr) {
    layer_audio& l = into ? *into : *f.layer;
    const int32_t id = f.add_section(name, listed, &l);
    auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("lfo", 1, nullptr);
    const int32_t module_id = l.next_id();
    lfo->set_module_id(module_id);
    l.get_modules().add(std::move(lfo));
    auto m = std::make_unique<dsp::sampler::dsp_modifier>();
    m->set_id(l.next_id());
    m->set_source_kind(dsp::sampler::source_lfo);
    m->set_source_module_id(module_id);
    m->set_destination(1);
    l.find_section(id)->modifiers().add(std::move(m));
    f.add_bare_zone(id, 40, 50, false, name + " zone", &l);
    return id;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The section names a section file holds.
std::vector<std::string> names_in(const std::string& bytes) {
    layer_patch_reader reader(bytes, {}, layer_patch_reader::section_file_chunk, true, nullptr);
    std::vector<std::string> out;
    if (auto layer = reader.release_layer())
        for (const keygroup& s : layer->get_sections())
            if (!s.is_layer_section()) out.push_back(s.get_name());
    return out;
}

struct clipboard_reset {
    explicit clipboard_reset(instance& i) : of(i) {}
    ~clipboard_reset() { of.hd().set_section_clipboard(""); }
    instance& of;
};

TEST(SectionCommands, CopiedSectionsArriveInAnotherInstanceWithZonesModulesAndAssignments) {
    fixture f;
    clipboard_reset reset(*f.first);
    add_modulated_section(f, "Strings", true);
    add_modulated_section(f, "Brass", false);
    ASSERT_TRUE(f.choose("copy selected section(s)"));
    EXPECT_EQ(f.listener().ids(), std::vector<int32_t>{0x10052}) << "no refresh after a copy";

    instance second;
    second.layer->save_undo_zones();
    f.add_section("Strings", false, second.layer);
    auto menu = second.make_menu();
    const std::string shown = f.shown(*menu);
    EXPECT_NE(shown.find("[ ] paste section(s)\n"), std::string::npos) << "enabled in the other instance";
    ASSERT_TRUE(f.choose(*menu, "paste section(s)"));
    EXPECT_EQ(f.section_names(second.layer), (std::vector<std::string>{"Strings", "Strings"})) << "names kept";
    EXPECT_EQ(f.listed_names(second.layer), std::vector<std::string>{"Strings"});
    const keygroup& pasted = second.layer->get_sections().back();
    EXPECT_TRUE(pasted.has_flag(keygroup::flag_shown));
    EXPECT_FALSE(pasted.has_flag(keygroup::flag_edit_selected));
    ASSERT_EQ(second.layer->get_modules().size(), 1u);
    const int32_t module_id = second.layer->get_modules().begin()->get_module_id();
    ASSERT_EQ(pasted.modifiers().size(), 1u);
    EXPECT_EQ(pasted.modifiers().begin()->get_source_module_id(), module_id);
    ASSERT_EQ(second.layer->get_zone_count(), 1u);
    EXPECT_EQ(second.layer->get_zones()[0]->get_section_id(), pasted.get_id());
    EXPECT_TRUE(second.layer->get_zones()[0]->is_selected());
    EXPECT_FALSE(second.layer->has_undo());
    EXPECT_EQ(second.listener.ids(), load_refresh);
}

TEST(SectionCommands, DuplicatesGetNumbersAndAreTheOnlySelection) {
    fixture f;
    add_modulated_section(f, "Strings", true);
    f.add_bare_zone(0, 1, 2, true, "loose");
    f.layer->save_undo_zones();
    ASSERT_TRUE(f.choose("duplicate selected section"));
    const int32_t first_copy = f.layer->get_sections().back().get_id();
    EXPECT_EQ(f.listener().events, (std::vector<keygroups_test::event>{
                                       {0x10052, 0}, {0x10000, 0}, {0x1000A, first_copy}, {0x1001E, 0}, {0x1003C, 0}}));
    EXPECT_EQ(f.listed_names(), std::vector<std::string>{"Strings 1"});
    EXPECT_EQ(f.selected_zone_count(), 1);
    EXPECT_EQ(f.layer->get_zones().back()->get_section_id(), first_copy);
    EXPECT_FALSE(f.layer->has_undo());
    f.section_named("Strings 1")->set_flag(keygroup::flag_shown, false);
    f.section_named("Strings")->set_flag(keygroup::flag_shown, true);
    ASSERT_TRUE(f.choose("duplicate selected section"));
    EXPECT_EQ(f.section_names(), (std::vector<std::string>{"Strings", "Strings 1", "Strings 2"}));
}

TEST(SectionCommands, ExportWritesTheSelectedSectionsIntoOneFileNamedAfterTheFirst) {
    const struct {
        const char* typed;
        const char* written;
    } rows[] = {{"strings", "strings.qwis"}, {"strings.QWIS", "strings.QWIS"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        fixture f;
        for (const char* name : {"Strings", "Brass", "Winds"}) add_modulated_section(f, name, true);
        const std::string folder = f.tmp.folder("out");
        f.frame.responder.queue_file_dialog_answer({true, {folder + "/" + r.typed}});
        ASSERT_TRUE(f.choose("export selected section(s)"));
        const auto asked = f.frame.responder.dialogs_asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].file_name, "Strings.qwis") << "the first section's name proposed";
        const std::string written = folder + "/" + r.written;
        ASSERT_TRUE(std::filesystem::exists(written));
        EXPECT_EQ(names_in(slurp(written)), (std::vector<std::string>{"Strings", "Brass", "Winds"}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

TEST(SectionCommands, AnExportThatCannotWriteLeavesTheOldFile) {
    fixture f;
    add_modulated_section(f, "Strings", true);
    const std::string old = f.tmp.file("out/Strings.qwis", "the old section file");
    f.menu->write_section_file = [](const std::string&, std::string_view) {
        throw err::runtime_error("disk full");
    };
    f.frame.responder.queue_file_dialog_answer({true, {old}});
    ASSERT_TRUE(f.choose("export selected section(s)"));
    EXPECT_EQ(slurp(old), "the old section file");
    EXPECT_EQ(f.alert_texts(), std::vector<std::string>{}) << "the command ends silently";
}

TEST(SectionCommands, ImportReadsEachFileOnItsOwnAndReplaceTakesTheFirstSection) {
    fixture f;
    instance source;
    for (const char* name : {"Cello", "Viola"}) add_modulated_section(f, name, true, source.layer);
    std::string chunk;
    patch_files::create_section_file_chunk_mapping_selected(chunk, *source.layer);
    const std::string file = f.tmp.file("in/two.qwis", chunk);
    const std::string wav = f.tmp.file("in/tone.wav", "RIFF....WAVEfmt " + std::string(1000, '\0'));
    f.frame.responder.queue_file_dialog_answer({true, {wav, file}});
    ASSERT_TRUE(f.choose("import section(s)"));
    EXPECT_EQ(f.alert_texts(), std::vector<std::string>{"Holvo Oberlune: not a valid section file chunk!"});
    EXPECT_EQ(f.section_names(), (std::vector<std::string>{"Cello", "Viola"}));
    EXPECT_EQ(f.listener().ids(), load_refresh);

    f.section_named("Cello")->set_flag(keygroup::flag_shown, false);
    f.listener().events.clear();
    f.frame.responder.queue_file_dialog_answer({true, {file}});
    ASSERT_TRUE(f.choose("replace selected section incl. audio files"));
    std::vector<std::string> after = f.section_names();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"Cello", "Cello"})) << "Viola became the file's first section";
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{0x1003B, 0x10000, 0x1001E, 0x10014, 0x10012}));
}

TEST(SectionCommands, DeletesLeaveTheListWithASelectionAndCutOfNothingDeletesNothing) {
    fixture f;
    const int32_t strings = f.add_section("Strings", true);
    f.add_section("Brass");
    keygroups_test::zone& in_strings = f.add_bare_zone(strings, 10, 20, false, "a");
    keygroups_test::zone& loose = f.add_bare_zone(0, 30, 40, false, "b");
    f.layer->clear_flags(keygroups_options::layer_unassigned_selected | keygroups_options::layer_midi_files_selected);
    f.frame.responder.queue_alert_answer(0); // Yes
    ASSERT_TRUE(f.choose("delete selected section(s)"));
    EXPECT_EQ(f.section_names(), std::vector<std::string>{"Brass"});
    EXPECT_NE(f.layer->get_flags() & keygroups_options::layer_unassigned_selected, 0u);
    EXPECT_TRUE(in_strings.is_selected()) << "its zones became unassigned and are shown selected";
    EXPECT_TRUE(loose.is_selected());
    EXPECT_EQ(in_strings.get_section_id(), 0);
    std::vector<int32_t> expected = {0x1003B};
    expected.insert(expected.end(), section_refresh.begin(), section_refresh.end());
    EXPECT_EQ(f.listener().ids(), expected);

    f.listener().events.clear();
    f.menu->prepare(nullptr, {});
    auto* cut = platform::option_menu::find_item_if(f.menu->items().first(), nullptr, 192, VST::quendel::command_equals);
    f.menu->item_selected(f.frame.frame, cut);
    EXPECT_EQ(f.section_names(), std::vector<std::string>{"Brass"});
    EXPECT_EQ(f.layer->get_zone_count(), 2u);
    EXPECT_EQ(f.listener().ids(), expected);
}

} // namespace

namespace {

TEST(SectionCommands, OnlyFilesThatStartAsASectionChunkAndStayBelowTheLimitAreReadWhole) {
    fixture f;
    add_modulated_section(f, "Strings", true);
    std::string chunk;
    patch_files::create_section_file_chunk_mapping_selected(chunk, *f.layer);
    const std::string huge = f.tmp.file("huge.qwis", chunk.substr(0, 8));
    std::filesystem::resize_file(huge, VST::quendel::section_file_limit); // sparse: nothing is written
    const struct {
        const char* what;
        std::string path;
        bool read;
    } rows[] = {
        {"a section file", f.tmp.file("good.qwis", chunk), true},
        {"shorter than a header", f.tmp.file("short.qwis", "sctf"), false},
        {"an audio file", f.tmp.file("tone.wav", "RIFF\x10\0\0\0WAVEfmt "), false},
        {"a section header on 64 MB", huge, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.read) {
            EXPECT_EQ(VST::quendel::read_section_file(files::filepath(r.path)), chunk);
            continue;
        }
        try {
            VST::quendel::read_section_file(files::filepath(r.path));
            ADD_FAILURE() << "read";
        } catch (const err::exception& e) {
            EXPECT_STREQ(e.what(), "not a valid section file chunk!");
        }
    }
}

} // namespace
