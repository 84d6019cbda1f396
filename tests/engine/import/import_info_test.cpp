#include "engine/import/import_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/err/exception.h"
#include "import_fixture.h"

namespace {

using import_test::import_rig;
using quendel::filez::sample_url;

std::vector<std::string> file_names(const import_info& context) {
    std::vector<std::string> names;
    for (const import_info::file_entry& f : context.files) names.push_back(f.url.get_file_name());
    return names;
}

TEST(ImportInfo, NeedsALayer) {
    try {
        import_info context(nullptr, nullptr, 0);
        FAIL() << "made without a layer";
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "import_info class got NULL as layer pointer!");
    }
}

TEST(ImportInfo, FilesAndGroupsTakeTheirPlaceInNameOrder) {
    dsp::sampler::layer_audio layer("layer", 0);
    import_info context(&layer, nullptr, 0);
    context.mode.mode = import_layout::xyz;
    const quendel::filez::counted_source none;
    for (const char* name : {"pianoX60.wav", "PIANOX62.wav", "BassX40.wav", "\xC3\x89tudeX50.wav", "pianoX60.wav"})
        ASSERT_TRUE(context.add_file(sample_url(sample_url::kind_root, "/drop", name), none)) << name;
    // Non-ASCII bytes sort before ASCII; equal names keep both, the later first.
    EXPECT_EQ(file_names(context), (std::vector<std::string>{"\xC3\x89tudeX50.wav", "BassX40.wav", "pianoX60.wav",
                                                              "pianoX60.wav", "PIANOX62.wav"}));
    ASSERT_EQ(context.groups.size(), 3u);
    EXPECT_EQ(context.groups[0]->name, "\xC3\x89tude");
    EXPECT_EQ(context.groups[1]->name, "Bass");
    EXPECT_EQ(context.groups[2]->name, "piano") << "named after the file counted first";
    EXPECT_EQ(context.groups[2]->get_count_cell(60), 1);
    EXPECT_EQ(context.groups[2]->get_count_cell(62), 1);
    EXPECT_EQ(&context.get_file_import_info("PiAnO"), context.groups[2].get());
}

TEST(ImportInfo, CountsTheVelocityLayersOfAGroup) {
    dsp::sampler::layer_audio layer("layer", 0);
    import_info context(&layer, nullptr, 0);
    context.mode.mode = import_layout::xyz;
    for (const char* name : {"PianoX60Y1.wav", "PianoX60Y2.wav", "PianoX60Y3.wav"})
        context.add_file(sample_url(sample_url::kind_root, "/drop", name), {});
    ASSERT_EQ(context.groups.size(), 1u);
    EXPECT_EQ(context.groups[0]->get_count_cell(60), 3);
    EXPECT_EQ(context.groups[0]->largest_y, 3u);
    EXPECT_EQ(context.groups[0]->largest_z, 0u);
}

TEST(ImportInfo, NamesTheLayoutCannotPlaceAreRefusedWithTheirReason) {
    struct refusal_case {
        int32_t layout;
        int32_t key_offset;
        const char* name;
        const char* reason; // null: placed
    } cases[] = {
        {import_layout::xyz, 0, "PianoX60Y0.wav", "velocity layer below 1"},
        {import_layout::xyz, 0, "PianoX60Y129.wav", "velocity layer above 128"},
        {import_layout::xyz, 0, "PianoX60Y128.wav", nullptr},
        {import_layout::xyz, 0, "PianoX60Z0.wav", "alternate below 1"},
        {import_layout::xyz, 0, "PianoX60Z17.wav", "alternate above 16 (an alternate has 16 steps)"},
        {import_layout::xyz, 0, "PianoX60Z16.wav", nullptr},
        {import_layout::xyz, 0, "PianoX60Z200.wav", "alternate above 128"},
        {import_layout::xyz, 0, "Piano_C3.wav", "no X key in the file name"},
        {import_layout::xyz, 12, "PianoX120.wav", "key 132 is not on the keyboard (0 to 127)"},
        {import_layout::xyz, -12, "PianoX5.wav", "key -7 is not on the keyboard (0 to 127)"},
        {import_layout::multi_key, 12, "Hi_G8.wav", "key 139 is not on the keyboard (0 to 127)"},
        {import_layout::multi_key, -12, "Piano_C4.wav", nullptr},
        {import_layout::multi_key, 0, "Loop 200.wav", "no key in the file name"},
        // The layouts that take no keys from names refuse none.
        {import_layout::chromatic, 0, "PianoX60Y0.wav", nullptr},
        {import_layout::one_key, 0, "Loop 200.wav", nullptr},
    };
    for (const refusal_case& c : cases) {
        dsp::sampler::layer_audio layer("layer", 0);
        import_info context(&layer, nullptr, c.key_offset);
        context.mode.mode = c.layout;
        const bool placed = context.add_file(sample_url(sample_url::kind_root, "/drop", c.name), {});
        EXPECT_EQ(placed, c.reason == nullptr) << c.name;
        if (c.reason) {
            ASSERT_EQ(context.refusals.size(), 1u) << c.name;
            EXPECT_EQ(context.refusals[0].file_name, c.name);
            EXPECT_EQ(context.refusals[0].reason, c.reason);
            EXPECT_FALSE(context.refusals[0].while_loading);
            EXPECT_TRUE(context.files.empty()) << c.name;
            for (const auto& group : context.groups) EXPECT_EQ(group->largest_y + group->largest_z, 0u) << c.name;
        } else {
            EXPECT_TRUE(context.refusals.empty()) << c.name;
        }
    }
}

TEST(ImportInfo, TheSummaryNamesEveryRefusalInOneText) {
    dsp::sampler::layer_audio layer("layer", 0);
    import_info context(&layer, nullptr, 0);
    EXPECT_EQ(context.get_summary(), "");
    context.refuse("loop.mp3", "Cannot load a selected audio file! File is Corrupt or File Format unknown.", true);
    context.refuse("PianoX60Y0.wav", "velocity layer below 1", false);
    EXPECT_EQ(context.get_summary(),
              "One or more of the selected audio file(s) cannot be imported!\n"
              "Not all files have been imported! Please check your imported files.\n\n"
              "loop.mp3: Cannot load a selected audio file! File is Corrupt or File Format unknown.\n"
              "PianoX60Y0.wav: velocity layer below 1");

    import_info many(&layer, nullptr, 0);
    for (int i = 0; i < 37; ++i) many.refuse("f" + std::to_string(i) + ".wav", "gone", true);
    const std::string text = many.get_summary();
    EXPECT_NE(text.find("f19.wav: gone\nand 17 more (see the log)"), std::string::npos) << text;
    EXPECT_EQ(text.find("f20.wav"), std::string::npos);

    // A long name is cut between characters, never inside one.
    import_info long_names(&layer, nullptr, 0);
    std::string name;
    for (int i = 0; i < 100; ++i) name += "\xC3\xA9"; // é
    long_names.refuse(name + ".wav", "gone", true);
    const std::string cut = long_names.get_summary();
    const std::string line = cut.substr(cut.rfind('\n') + 1);
    ASSERT_EQ(line.substr(line.size() - 3), "...");
    const std::string kept = line.substr(0, line.size() - 3);
    EXPECT_LE(kept.size(), import_info::summary_line_bytes);
    EXPECT_EQ(kept.size() % 2, 0u) << "whole two-byte characters";
}

TEST(ImportInfo, EachRefusalIsOneLogLine) {
    static std::vector<std::string> lines;
    lines.clear();
    const err::log_hook before = err::get_log_hook();
    err::set_log_hook([](const std::string& message, int, int) { lines.push_back(message); });
    {
        dsp::sampler::layer_audio layer("layer", 0);
        import_info context(&layer, nullptr, 0);
        context.refuse("hat.wav", "WAV supports only 8/16/20/24/32 bit!", true);
    }
    err::set_log_hook(before);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "audio import: hat.wav not imported: WAV supports only 8/16/20/24/32 bit!"), 1);
}

} // namespace
