// The module editors' preset menu: what "paste" accepts, "copy" through temporary files,
// "save as..." and its names, and a save that fails keeping the old preset whole.
#include "editor/menus/standard_presets_menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/test_file_size_limit.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "preset_menu_fixture.h"
#include "voice/volume_ahdsr.h"

namespace {

using VST::quendel::standard_presets_menu;
using VST::quendel::standard_presets_menu_ex;

constexpr uint32_t dfxm = chunks::make_tag("dfxm");
constexpr const char* folder_url = "com.files.main/presets/Quick edit Filter";

struct standard_case : preset_test::preset_fixture {
    standard_case() { folder("home/temp"); }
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
    for (std::size_t at = console.find("Bright.qwp"); at != std::string::npos; at = console.find("Bright.qwp", at + 1)) ++lines;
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

} // namespace
