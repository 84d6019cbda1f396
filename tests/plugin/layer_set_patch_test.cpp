#include "plugin/layer_set_patch.h"

#include <gtest/gtest.h>

#include "patch_fixtures.h"

namespace {

std::string save(dsp::sampler::multi& set, bool selected = false) {
    std::string out;
    selected ? patch_files::create_layer_set_chunk_selected(out, set) : patch_files::create_layer_set_chunk(out, set);
    return out;
}

TEST(LayerSetPatch, SetLoadsBackWithItsLayersAndSavesAgainByteForByte) {
    auto set = patch_testing::rich_set("choir", 3, 100);
    const std::string first = save(*set);
    layer_set_patch_reader reader(first, {}, false, nullptr);
    ASSERT_FALSE(reader.failed()) << reader.get_error();
    auto back = reader.release_multi();
    EXPECT_EQ(back->get_name(), "choir");
    EXPECT_EQ(back->size(), 3);
    EXPECT_EQ(back->get_value(), 3);
    EXPECT_FLOAT_EQ(back->get_volume(), -2.0f);
    EXPECT_EQ(back->count_selected_layers(), 1u);
    EXPECT_EQ(patch_testing::first_difference(save(*back), first), "equal");
}

TEST(LayerSetPatch, SelectionRules) {
    struct row {
        std::vector<bool> selected;
        bool only_selected;
        int32_t layers;
        int32_t selected_index;
    };
    const row rows[] = {
        {{false, true, false}, false, 3, 1}, // exactly one selected: it stays
        {{true, true, false}, false, 3, 0},  // two selected: the first is
        {{false, false, false}, false, 3, 0},
        {{false, true, true}, true, 2, 0},   // a file of the selected layers
    };
    for (const row& r : rows) {
        auto set = patch_testing::rich_set("s", 3, 100);
        for (std::size_t i = 0; i < 3; ++i) (*set)[i].set_selected(r.selected[i]);
        layer_set_patch_reader reader(save(*set, r.only_selected), {}, false, nullptr);
        ASSERT_FALSE(reader.failed()) << reader.get_error();
        auto back = reader.release_multi();
        EXPECT_EQ(back->size(), r.layers);
        EXPECT_EQ(back->count_selected_layers(), 1u);
        EXPECT_EQ(back->index_of_selected_layer(), r.selected_index);
    }
}

TEST(LayerSetPatch, PlaceholderInfoTextReadsAsNoText) {
    auto set = patch_testing::rich_set("s", 1, 100);
    set->get_info().set(1, patch_files::layer_set_placeholder);
    layer_set_patch_reader reader(save(*set), {}, false, nullptr);
    ASSERT_FALSE(reader.failed());
    EXPECT_EQ(reader.release_multi()->get_info().get(1), "");
}

TEST(LayerSetPatch, ErrorTexts) {
    auto set = patch_testing::rich_set("s", 1, 100);
    const std::string good = save(*set);
    std::string no_info = good;
    no_info.replace(12, 4, "xxxx");
    const std::pair<std::string, const char*> rows[] = {
        {"prjt" + good.substr(4), "not a valid layer set chunk!"},
        {good.substr(0, 20), "layer set file size is corrupt! cannot load layer set!"},
        {no_info, "not a valid layer set info chunk!"},
    };
    for (const auto& [bytes, message] : rows) {
        layer_set_patch_reader reader(bytes, {}, false, nullptr);
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.get_error(), message);
    }
}

} // namespace
