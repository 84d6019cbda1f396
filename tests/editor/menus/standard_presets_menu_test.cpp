// The module editors' preset menu: what "paste" accepts, "copy" through temporary files,
// "save as..." and its names, a save that fails keeping the old preset whole, and the section
// page's envelope menu that its update points at a section's envelope.
#include "editor/menus/standard_presets_menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/test_file_size_limit.h"
#include "engine/layer/layer_audio.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "preset_menu_fixture.h"
#include "voice/volume_ahdsr.h"

namespace {

using VST::quendel::standard_presets_menu;
using VST::quendel::standard_presets_menu_ex;

constexpr uint32_t dfxm = chunks::make_tag("dfxm");
constexpr const char* folder_url = "com.files.main/presets/Quick edit Filter";

struct standard_case : preset_test::preset_fixture {
    // As in a user's first session, no temporary folder yet: a copy makes it.
    standard_case() = default;
    std::unique_ptr<standard_presets_menu> make(uint32_t tag = dfxm, int32_t type = 39) {
        return std::make_unique<standard_presets_menu>(sources(), engine, "layer/filter", &listener, folder_url,
                                                       nullptr, "", type, "qwp", tag, 0x1003D);
    }
    std::string filter_chunk() {
        auto& m = layer->get_filter();
        std::string b(m.get_chunk_size(), '\0');
        m.save_chunk(b.data(), uint32_t(b.size()));
        return b;
    }
    void paste_board(const std::string& path) {
        platform::ui::pasteboard_content content;
        content.has_files = true;
        content.files.push_back(path);
        frame.responder.set_pasteboard(content);
    }
    bool paste_enabled(platform::option_menu::menu& m) {
        const std::string text = shown(m);
        return text.find("[ ] paste\n") != std::string::npos;
    }
    void save_panel_answers(const std::string& path) { frame.responder.queue_file_dialog_answer({true, {path}}); }
};

std::string head(const char* tag, uint32_t type, std::size_t size) {
    std::string b(size, '\0');
    std::memcpy(b.data(), tag, std::min<std::size_t>(4, size));
    if (size >= 16) chunks::write_be32(reinterpret_cast<uint8_t*>(b.data()) + 12, type);
    return b;
}

TEST(StandardPresetsMenu, PasteIsOfferedOnlyForAFileOfTheModulesKind) {
    standard_case f;
    const struct {
        const char* what;
        uint32_t menu_tag;
        std::string file; // "" none, "/folder", "/fifo", "/missing"
        std::string bytes;
        bool enabled;
    } rows[] = {
        {"dfxm of the same type", dfxm, "p", head("dfxm", 39, 200), true},
        {"dfxm of another type", dfxm, "p", head("dfxm", 49, 200), false},
        {"dfxm under 16 bytes", dfxm, "p", head("dfxm", 39, 15), false},
        {"another tag", dfxm, "p", head("dsmd", 39, 200), false},
        {"voah of any contents", chunks::make_tag("voah"), "p", "voahxyz", true},
        {"voah of three bytes", chunks::make_tag("voah"), "p", "voa", false},
        {"cmsm", chunks::make_tag("cmsm"), "p", "cmsm", true},
        {"tag 0", 0, "p", std::string(4, '\0'), false},
        {"an empty file", dfxm, "p", "", false},
        {"a folder", dfxm, "/folder", "", false},
        {"a missing path", dfxm, "/missing", "", false},
        {"a FIFO", dfxm, "/fifo", "", false},
        {"nothing on the pasteboard", dfxm, "", "", false},
    };
    f.folder("clip/folder");
    f.fifo("clip/fifo");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.file == "p")
            f.paste_board(f.file("clip/p.qwp", r.bytes));
        else if (!r.file.empty())
            f.paste_board(f.tmp / ("clip" + r.file));
        else
            f.frame.responder.set_pasteboard({});
        auto m = f.make(r.menu_tag);
        EXPECT_EQ(f.paste_enabled(*m), r.enabled);
    }
}

TEST(StandardPresetsMenu, TheMenuListsThePresetsInASubmenuAndThenItsCommands) {
    standard_case f;
    f.file("base/presets/Quick edit Filter/Warm.qwp");
    f.file("home/presets/Quick edit Filter/Mine.qwp");
    auto m = f.make();
    EXPECT_EQ(f.shown(*m), "[ ] presets >\n  [ ] Warm\n  -----\n  [ ] Mine\n-----\n[ ] copy\n[ ] paste (disabled)\n-----\n[ ] save as...\n");
}

TEST(StandardPresetsMenu, PasteLoadsTheFileAndKeepsThePresetName) {
    standard_case f;
    f.layer->get_filter().set_parameter(0, 0.25f);
    f.paste_board(f.file("clip/p.qwp", f.filter_chunk()));
    f.layer->get_filter().set_parameter(0, 0.75f);
    f.layer->get_filter().set_preset_url("com.files.home/presets/Quick edit Filter/Old.qwp");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "paste"));
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.25f);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/presets/Quick edit Filter/Old.qwp");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10043, 0x1003D}));
}

TEST(StandardPresetsMenu, CopyWritesANewTemporaryFileEachTime) {
    standard_case f;
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "copy"));
    const auto first = f.frame.responder.get_pasteboard();
    ASSERT_TRUE(f.choose(*m, "copy"));
    const auto second = f.frame.responder.get_pasteboard();
    ASSERT_EQ(first.files.size(), 1u);
    ASSERT_EQ(second.files.size(), 1u);
    EXPECT_NE(first.files[0], second.files[0]);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/temp"), {}), 2);
    EXPECT_EQ(testing_support::temp_folder::read(second.files[0]), f.filter_chunk());
    EXPECT_TRUE(f.listener.messages.empty());
    // The copy is pasted back into the same kind of module.
    EXPECT_TRUE(f.paste_enabled(*m));
}

TEST(StandardPresetsMenu, SaveAsNamesTheFileOnceAndTheOpenMenuChecksIt) {
    const struct {
        const char* typed;
        const char* written;
    } rows[] = {{"Bright", "Bright.qwp"}, {"Bright.QWP", "Bright.QWP"}, {"Bright.wav", "Bright.wav.qwp"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        standard_case f;
        auto m = f.make();
        f.shown(*m); // makes the user folder
        const std::string user = f.tmp / "home/presets/Quick edit Filter";
        f.save_panel_answers(user + "/" + r.typed);
        ASSERT_TRUE(f.choose(*m, "save as..."));
        EXPECT_EQ(testing_support::temp_folder::read(user + "/" + r.written), f.filter_chunk());
        EXPECT_EQ(f.layer->get_filter().get_preset_url(), std::string(folder_url).replace(0, 14, "com.files.home") + "/" + r.written);
        m->update();
        EXPECT_EQ(m->get_text(), std::string(r.written).substr(0, std::string(r.written).rfind('.')));
        EXPECT_NE(f.shown(*m).find(std::string("[x] ") + m->get_text() + "\n"), std::string::npos);
        const auto asked = f.frame.responder.dialogs_asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].start_folder, user);
        EXPECT_EQ(asked[0].file_types, (std::vector<std::string>{"qwp"}));
    }
}

TEST(StandardPresetsMenu, ASaveThatFailsPartWayKeepsTheOldFileAndTheUrl) {
    standard_case f;
    auto m = f.make();
    f.shown(*m);
    const std::string user = f.tmp / "home/presets/Quick edit Filter";
    const std::string old_bytes = std::string(40, 'o');
    f.file("home/presets/Quick edit Filter/Bright.qwp", old_bytes);
    f.layer->get_filter().set_preset_url("com.files.home/presets/Quick edit Filter/Before.qwp");
    f.save_panel_answers(user + "/Bright.qwp");
    // The console goes to a pipe: the size limit would cut a captured file too.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::fflush(stderr);
    const int saved_stderr = ::dup(2);
    ::dup2(ends[1], 2);
    {
        testing_support::scoped_file_size_limit small(20);
        f.choose(*m, "save as...");
    }
    std::fflush(stderr);
    ::dup2(saved_stderr, 2);
    ::close(saved_stderr);
    ::close(ends[1]);
    std::string console;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) console.append(buffer, std::size_t(n));
    ::close(ends[0]);
    EXPECT_EQ(testing_support::temp_folder::read(user + "/Bright.qwp"), old_bytes);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/presets/Quick edit Filter/Before.qwp");
    int lines = 0;
    for (std::size_t at = console.find("cannot save the preset!"); at != std::string::npos;
         at = console.find("cannot save the preset!", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1) << console;
    EXPECT_TRUE(f.alert_texts().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user), {}), 1) << "no temporary file is left";
}

TEST(StandardPresetsMenuEx, TheGivenModuleIsTheTarget) {
    standard_case f;
    dsp::sampler::volume_ahdsr envelope;
    const std::string url = "com.files.home/presets/Envelope/Slow.qwp";
    std::string bytes(envelope.get_chunk_size(), '\0');
    envelope.save_chunk(bytes.data(), uint32_t(bytes.size()));
    f.file("home/presets/Envelope/Slow.qwp", bytes);
    standard_presets_menu_ex m(f.sources(), f.engine, envelope, &f.listener, "com.files.main/presets/Envelope", nullptr, "",
                               0, "qwp", chunks::make_tag("voah"), 0x10046);
    ASSERT_TRUE(f.choose(m, "presets / Slow"));
    EXPECT_EQ(envelope.get_preset_url(), url);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10043, 0x10046}));
    m.update();
    EXPECT_EQ(m.get_text(), "Slow");
    // It follows the module even with no layer selected.
    f.layer->set_selected(false);
    ASSERT_TRUE(f.choose(m, "copy"));
    std::string now(envelope.get_chunk_size(), '\0');
    envelope.save_chunk(now.data(), uint32_t(now.size()));
    EXPECT_EQ(testing_support::temp_folder::read(f.frame.responder.get_pasteboard().files.at(0)), now);
}

// ---- the envelope menu of the section page ------------------------------------------------------

constexpr const char* envelope_folder = "com.files.main/presets/Vol AHDSR";

struct envelope_case : standard_case {
    envelope_case() {
        first_id = add_section("First");
        second_id = add_section("Second");
        folder("home/presets/Vol AHDSR");
        menu = std::make_unique<standard_presets_menu_ex>(sources(), engine, &listener, envelope_folder, nullptr, "", 0,
                                                          "qwp", dsp::sampler::volume_ahdsr::chunk_tag, 0x10046);
    }
    int32_t add_section(const std::string& name) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        return layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
    }
    dsp::sampler::volume_ahdsr& envelope(int32_t id) { return layer->find_section(id)->envelope(); }
    static std::string chunk(const dsp::sampler::volume_ahdsr& e) {
        std::string b(e.get_chunk_size(), '\0');
        e.save_chunk(b.data(), uint32_t(b.size()));
        return b;
    }
    // A preset in the user's folder whose values differ from every section's.
    void slow_preset() {
        dsp::sampler::volume_ahdsr slow;
        slow.attack_time.set(1500.0f);
        slow.release_time.set(4000.0f);
        file("home/presets/Vol AHDSR/Slow.qwp", chunk(slow));
    }
    std::string user_folder() { return tmp / "home/presets/Vol AHDSR"; }

    int32_t first_id = 0;
    int32_t second_id = 0;
    std::unique_ptr<standard_presets_menu_ex> menu;
};

TEST(StandardPresetsMenuEx, AnEnvelopeSavedFromOneSectionLoadsIntoAnother) {
    envelope_case f;
    auto& first = f.envelope(f.first_id);
    first.attack_time.set(250.0f);
    first.decay_curve.set(-40.0f);
    first.sustain_level.set(-6.0f);
    first.options = dsp::sampler::volume_ahdsr::option_no_inherit;
    f.menu->set_envelope(&first);
    f.shown(*f.menu);
    f.save_panel_answers(f.user_folder() + "/Pluck");
    ASSERT_TRUE(f.choose(*f.menu, "save as..."));
    const std::string url = "com.files.home/presets/Vol AHDSR/Pluck.qwp";
    EXPECT_EQ(first.get_preset_url(), url);
    EXPECT_EQ(testing_support::temp_folder::read(f.user_folder() + "/Pluck.qwp"), f.chunk(first));
    EXPECT_TRUE(f.listener.messages.empty());

    auto& second = f.envelope(f.second_id);
    ASSERT_NE(f.chunk(second), f.chunk(first));
    f.menu->set_envelope(&second);
    ASSERT_TRUE(f.choose(*f.menu, "presets / Pluck"));
    EXPECT_EQ(f.chunk(second), f.chunk(first));
    EXPECT_EQ(second.attack_time.get_ms(), 250.0f);
    EXPECT_EQ(second.options, dsp::sampler::volume_ahdsr::option_no_inherit);
    EXPECT_EQ(second.get_preset_url(), url);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10043, 0x10046}));
    f.menu->update();
    EXPECT_EQ(f.menu->get_text(), "Pluck");
}

// Without an envelope of the selected layer's sections, choosing, pasting, copying and saving
// touch no envelope and write no file.
TEST(StandardPresetsMenuEx, WithoutASectionsEnvelopeNothingChangesAndNothingIsWritten) {
    enum binding { never_set, cleared, outside_the_layer, no_layer_selected, section_deleted };
    const struct {
        const char* name;
        binding how;
    } rows[] = {{"never set", never_set},
                {"cleared", cleared},
                {"an envelope of no section", outside_the_layer},
                {"no layer selected", no_layer_selected},
                {"its section deleted", section_deleted}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        envelope_case f;
        f.slow_preset();
        dsp::sampler::volume_ahdsr loose;
        switch (r.how) {
        case never_set: break;
        case cleared:
            f.menu->set_envelope(&f.envelope(f.first_id));
            f.menu->set_envelope(nullptr);
            break;
        case outside_the_layer: f.menu->set_envelope(&loose); break;
        case no_layer_selected:
            f.menu->set_envelope(&f.envelope(f.first_id));
            f.layer->set_selected(false);
            break;
        case section_deleted:
            // The menu keeps the freed envelope's address: only a lookup may use it.
            f.menu->set_envelope(&f.envelope(f.first_id));
            f.layer->remove_keygroup(f.first_id);
            break;
        }
        const std::string second_before = f.chunk(f.envelope(f.second_id));
        const std::string loose_before = f.chunk(loose);
        const std::string first_before = r.how == section_deleted ? "" : f.chunk(f.envelope(f.first_id));
        f.file("home/temp/pasted.qwp", testing_support::temp_folder::read(f.user_folder() + "/Slow.qwp"));
        f.paste_board(f.tmp / "home/temp/pasted.qwp");
        f.save_panel_answers(f.user_folder() + "/Saved");

        f.choose(*f.menu, "presets / Slow");
        f.choose(*f.menu, "paste");
        f.choose(*f.menu, "copy");
        f.choose(*f.menu, "save as...");

        EXPECT_EQ(f.chunk(f.envelope(f.second_id)), second_before);
        EXPECT_EQ(f.chunk(loose), loose_before);
        if (r.how != section_deleted) {
            EXPECT_EQ(f.chunk(f.envelope(f.first_id)), first_before);
        }
        EXPECT_EQ(std::count(f.listener.messages.begin(), f.listener.messages.end(), 0x10043), 0);
        EXPECT_FALSE(std::filesystem::exists(f.user_folder() + "/Saved.qwp"));
        EXPECT_TRUE(f.frame.responder.dialogs_asked().empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/temp"), {}), 1) << "no copy is made";
        EXPECT_TRUE(f.alert_texts().empty());
    }
}

// The binding follows the section by its envelope, not by position: with the first section
// deleted, the second's envelope is still found and loaded.
TEST(StandardPresetsMenuEx, AnotherSectionsDeletionLeavesTheBoundEnvelopeWorking) {
    envelope_case f;
    f.slow_preset();
    f.menu->set_envelope(&f.envelope(f.second_id));
    f.layer->remove_keygroup(f.first_id);
    ASSERT_TRUE(f.choose(*f.menu, "presets / Slow"));
    EXPECT_EQ(f.envelope(f.second_id).attack_time.get_ms(), 1500.0f);
    EXPECT_EQ(f.envelope(f.second_id).release_time.get_ms(), 4000.0f);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10043, 0x10046}));
}

} // namespace
