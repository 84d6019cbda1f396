#include "plugin/patch_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/test_temp_folder.h"
#include "patch_fixtures.h"
#include "plugin/global_settings.h"
#include "plugin/layer_patch.h"

namespace {

TEST(PatchFiles, InfoOfEveryKindIsReadWithoutLoadingTheFile) {
    testing_support::temp_folder tmp;
    auto layer = patch_testing::rich_layer("Cello");
    auto set = patch_testing::rich_set("Quartet", 1, 100);
    auto project = patch_testing::rich_project();
    std::string layer_bytes, section_bytes, set_bytes, project_bytes;
    patch_files::create_layer_chunk(layer_bytes, *layer);
    patch_files::create_section_file_chunk(section_bytes, *layer, 100);
    patch_files::create_layer_set_chunk(set_bytes, *set);
    patch_files::create_project_chunk(project_bytes, *project);

    struct row {
        std::string file;
        std::string bytes;
        uint32_t tag;
        bool found;
        std::string name;
        std::size_t text;
        std::string value;
    };
    const row rows[] = {
        {"a.qwil", layer_bytes, patch_files::layer_tag, true, "Cello", 3, "strings;soft"},
        {"b.qwis", set_bytes, patch_files::layer_set_tag, true, "Quartet", 2, "ensemble"},
        {"c.qwip", project_bytes, patch_files::project_tag, true, "concert", 4, "an author"},
        {"d.qwis", section_bytes, patch_files::section_file_tag, true, "", 1, ""}, // no information kept
        {"e.qwip", layer_bytes, patch_files::project_tag, false, "", 1, ""},    // another kind
        {"f.qwil", "lyrc", patch_files::layer_tag, false, "", 1, ""},           // under 8 bytes
        {"g.qwil", layer_bytes.substr(0, 300), patch_files::layer_tag, true, "", 1, ""}, // cut short
        {"h.qwil", "", patch_files::layer_tag, false, "", 1, ""},                      // empty
        {"i.qwis", set_bytes.substr(0, 7), patch_files::layer_set_tag, false, "", 1, ""}, // one byte short of a head
        {"j.qwip", project_bytes.substr(0, 8), patch_files::project_tag, true, "", 1, ""}, // the head alone
    };
    for (const row& r : rows) {
        const files::filepath path(tmp.file(r.file, r.bytes));
        patch_info info;
        bool found = false;
        // Documented to answer false for what is no such file: never to throw.
        EXPECT_NO_THROW(found = patch_files::read_patch_file_info(path, r.tag, info)) << r.file;
        EXPECT_EQ(found, r.found) << r.file;
        EXPECT_EQ(info.get_name(), r.name) << r.file;
        EXPECT_EQ(info.get(r.text), r.value) << r.file;
    }
}

TEST(PatchFiles, WritingReplacesAFileOnlyWhenWhole) {
    testing_support::temp_folder tmp;
    const std::string target = tmp.file("layer.qwil", "old contents");
    const files::filepath path(target);
    auto layer = patch_testing::rich_layer("Harp");
    std::string bytes;
    patch_files::create_layer_chunk(bytes, *layer);
    patch_files::write_patch_file(target, bytes);
    EXPECT_EQ(patch_files::read_patch_file(path), bytes);
    // No temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path())) ++entries;
    EXPECT_EQ(entries, 1u);

    patch_files::write_patch_file(tmp / "new.qwil", bytes);
    EXPECT_EQ(patch_files::read_patch_file(files::filepath(tmp / "new.qwil")), bytes);
}

TEST(PatchFiles, NewInformationTakesAuthorAndWeblinkFromTheSettings) {
    quendel::settings::global_settings settings;
    settings.default_author_name = "A. Composer";
    settings.default_author_weblink = "https://example.org";
    const patch_info info = patch_files::new_patch_info("new layer", settings);
    EXPECT_EQ(info.get_name(), "new layer");
    EXPECT_EQ(info.get(patch_info::author_name), "A. Composer");
    EXPECT_EQ(info.get(patch_info::author_weblink), "https://example.org");
    EXPECT_EQ(info.get(1), "");
}

TEST(PatchFiles, LayerFileLoadsIntoTheEngineOrLeavesItUntouched) {
    testing_support::temp_folder tmp;
    sampler_engine engine({}, 44100.0f, {});
    auto layer = patch_testing::rich_layer("Flute");
    std::string bytes;
    patch_files::create_layer_chunk(bytes, *layer);
    const files::filepath good(tmp.file("flute.qwil", bytes));
    const files::filepath bad(tmp.file("broken.qwil", bytes.substr(0, bytes.size() / 2)));

    const uint64_t before = engine.get_project().get_layer_count();
    EXPECT_NE(patch_files::load_layer_file(engine, 0, patch_files::read_patch_file(good), "file:flute.qwil", "", nullptr),
              0);
    EXPECT_EQ(engine.get_project().get_layer_count(), before + 1);
    try {
        patch_files::load_layer_file(engine, 0, patch_files::read_patch_file(bad), "file:broken.qwil", "", nullptr);
        ADD_FAILURE() << "a cut layer file was taken";
    } catch (const err::exception& e) {
        EXPECT_NE(std::string(e.what()).find("layer file size is corrupt! cannot load layer!"), std::string::npos);
    }
    EXPECT_EQ(engine.get_project().get_layer_count(), before + 1);
}

} // namespace
