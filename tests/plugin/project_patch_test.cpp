#include "plugin/project_patch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/chunks/byte_order.h"
#include "engine/sampler_engine.h"
#include "patch_fixtures.h"
#include "plugin/layer_patch.h"

namespace {

using dsp::sampler::audio_channel_info;
using dsp::sampler::layer_audio;
using patch_testing::chunk_place;

std::string save(project& p) {
    std::string out;
    patch_files::create_project_chunk(out, p);
    return out;
}

std::unique_ptr<project> load(const std::string& bytes) {
    project_patch_reader reader(bytes, {}, {}, false, nullptr);
    EXPECT_FALSE(reader.failed()) << reader.get_error();
    return reader.release_project();
}

TEST(ProjectPatch, ProjectWithTwoLayerSetsLoadsBackEqualAndSavesAgainByteForByte) {
    auto original = patch_testing::rich_project();
    const std::string first = save(*original);
    auto back = load(first);
    ASSERT_NE(back, nullptr);

    ASSERT_EQ(back->get_multi_count(), 2u);
    EXPECT_EQ(back->get_multi(0).get_name(), "strings");
    EXPECT_EQ(back->get_multi(1).get_name(), "brass");
    EXPECT_EQ(back->get_multi(1).size(), 3);
    EXPECT_EQ(back->get_multi(1).get_info().get(2), "ensemble");
    EXPECT_EQ(back->get_multi(1).get_text(), "set text");
    EXPECT_FLOAT_EQ(back->get_multi(0).get_reference_pitch(), 442.0f);
    EXPECT_EQ(back->get_info().get(4), "an author");
    EXPECT_EQ(back->get_library_filter(), "Strings");
    EXPECT_EQ(back->get_automation().items().size(), 1u);
    std::vector<int32_t> ids, old_ids;
    for (std::size_t s = 0; s < 2; ++s) {
        back->get_multi(s).for_each_layer([&](dsp::sampler::layer_audio& l) { ids.push_back(l.get_id()); });
        original->get_multi(s).for_each_layer([&](dsp::sampler::layer_audio& l) { old_ids.push_back(l.get_id()); });
    }
    EXPECT_EQ(ids, old_ids) << "project files keep their layer ids";
    EXPECT_EQ(back->get_mixer().get_chunk_size(), original->get_mixer().get_chunk_size());

    EXPECT_EQ(patch_testing::first_difference(save(*back), first), "equal");
}

TEST(ProjectPatch, EngineStateRoundTripsThroughTheChunkFormat) {
    sampler_engine engine({}, 44100.0f, {});
    engine.assign_project(patch_testing::rich_project());
    project_patch_format format;
    std::string state;
    engine.save_project_chunk(state, format);

    sampler_engine other({}, 44100.0f, {});
    other.load_project_chunk(state, format);
    EXPECT_EQ(other.get_project().get_multi_count(), 2u);
    std::string again;
    other.save_project_chunk(again, format);
    EXPECT_EQ(patch_testing::first_difference(again, state), "equal");
}

// The comparison of host states finds the flags word where the writer put it, and nothing in
// bytes of another kind.
TEST(ProjectPatch, TheFlagsOffsetNamesTheWrittenFlagsWordAndNothingElse) {
    auto p = patch_testing::rich_project();
    p->set_flags(0x5A5A5A41u);
    const std::string good = save(*p);
    const std::size_t at = patch_files::project_flags_offset(good);
    ASSERT_NE(at, std::string_view::npos);
    ASSERT_LE(at + 4, good.size());
    EXPECT_EQ(chunks::read_be32(reinterpret_cast<const uint8_t*>(good.data()) + at), 0x5A5A5A41u);
    std::string layer;
    patch_files::create_layer_chunk(layer, *patch_testing::rich_layer("a layer"));
    const struct {
        const char* what;
        std::string bytes;
    } others[] = {
        {"nothing", ""},
        {"a state cut before the flags", good.substr(0, at + 3)},
        {"a layer", layer},
        {"a project without its info first", good.substr(0, 12) + "pjtX" + good.substr(16)},
    };
    for (const auto& o : others) EXPECT_EQ(patch_files::project_flags_offset(o.bytes), std::string_view::npos) << o.what;
}

TEST(ProjectPatch, ErrorsNameWhatIsWrong) {
    auto p = patch_testing::rich_project();
    const std::string good = save(*p);
    const auto places = patch_testing::chunk_places(good);
    auto with_word = [&](std::size_t offset, uint32_t value) {
        std::string bad = good;
        patch_testing::poke_word(bad, offset, value, places);
        return bad;
    };
    std::size_t info = 0, set_info = 0;
    for (const chunk_place& c : places) {
        if (c.tag == patch_files::project_info_tag) info = c.offset;
        if (c.tag == patch_files::layer_set_info_tag && set_info == 0) set_info = c.offset;
    }
    std::string no_info = good;
    no_info.replace(info, 4, "xxxx");

    const std::pair<std::string, const char*> rows[] = {
        {"lyrc" + good.substr(4), "not a valid project chunk!"},
        {good.substr(0, good.size() - 3), "project file size is corrupt! cannot load project!"},
        {with_word(8, patch_files::project_version + 1), "project chunk! newer version needed!"},
        {no_info, "not a valid project info chunk!"},
        {with_word(info + 36, 3), "project file size is corrupt! cannot load project!"},
        {with_word(set_info + 8, 1003),
         "This Layer Set patch is not compatible with your software version. Please update to the newest version and try again."},
    };
    for (const auto& [bytes, message] : rows) {
        project_patch_reader reader(bytes, {}, {}, false, nullptr);
        EXPECT_TRUE(reader.failed()) << message;
        EXPECT_EQ(reader.get_error(), message);
    }
}

// The tags whose readers refuse a newer version (the others are read by rules of their own:
// a newer zone is left out, a newer effect or module is skipped).
bool refuses_newer(uint32_t tag) {
    static const uint32_t tags[] = {patch_files::project_tag, patch_files::project_info_tag, patch_files::layer_set_tag,
                                    patch_files::layer_set_info_tag, patch_files::layer_tag, patch_files::section_file_tag,
                                    patch_files::section_tag, patch_files::alternate_tag,
                                    dsp::sampler::layer_audio::fields_tag, dsp::sampler::automation_container::chunk_tag,
                                    dsp::sampler::layer_audio::quick_edit_tag, dsp::sampler::layer_audio::ladc_tag};
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

// Every kind of damage to every chunk of the file, each refused with a message and the engine
// left with its own project.
struct damage {
    std::string what;
    std::string bytes;
};

std::vector<damage> damages_of(const std::string& good) {
    const auto places = patch_testing::chunk_places(good);
    std::vector<damage> out;
    for (const chunk_place& c : places) {
        const std::string name = chunks::tag_to_string(c.tag) + " at " + std::to_string(c.offset);
        if (c.offset > 0) out.push_back({"cut before " + name, good.substr(0, c.offset)});
        out.push_back({"cut in the header of " + name, good.substr(0, c.offset + 6)});
        std::string big = good;
        patch_testing::poke_word(big, c.size_word, patch_testing::peek_word(good, c.size_word, places) ^ 0x80000000u, places);
        out.push_back({"size bit flipped in " + name, big});
        if (refuses_newer(c.tag)) {
            std::string newer = good;
            patch_testing::poke_word(newer, c.offset + 8, patch_testing::peek_word(good, c.offset + 8, places) + 5000, places);
            out.push_back({"newer version of " + name, newer});
        }
        if (c.tag == patch_files::layer_set_info_tag || c.tag == patch_files::project_info_tag) {
            const std::size_t count = c.offset + (c.tag == patch_files::layer_set_info_tag ? 12 : 36);
            std::string more = good;
            patch_testing::poke_word(more, count, patch_testing::peek_word(good, count, places) ^ 0x4u, places);
            out.push_back({"count flipped in " + name, more});
        }
    }
    return out;
}

TEST(ProjectPatch, DamagedProjectsAreRefusedAndTheEngineKeepsItsProject) {
    sampler_engine engine({}, 44100.0f, {});
    project_patch_format format;
    auto small = patch_testing::named_project("small");
    small->append_multi(patch_testing::rich_set("a", 1, 100));
    small->append_multi(patch_testing::rich_set("b", 1, 200));
    const std::string good = save(*small);
    engine.load_project_chunk(good, format);
    const project* installed = &engine.get_project();
    std::string before;
    engine.save_project_chunk(before, format);

    const std::vector<damage> damages = damages_of(good);
    EXPECT_GT(damages.size(), 60u) << "the walk reaches into the layer sets and layers";
    for (const damage& d : damages) {
        try {
            engine.load_project_chunk(d.bytes, format);
            ADD_FAILURE() << d.what << " was taken";
        } catch (const err::exception& e) {
            EXPECT_NE(std::string(e.what()), "") << d.what;
        }
        ASSERT_EQ(&engine.get_project(), installed) << d.what;
    }
    std::string after;
    engine.save_project_chunk(after, format);
    EXPECT_EQ(patch_testing::first_difference(after, before), "equal");
}

TEST(ProjectPatch, DamagedLayerSetsAndLayersAreRefusedWhole) {
    auto set = patch_testing::rich_set("set", 2, 100);
    std::string set_file;
    patch_files::create_layer_set_chunk(set_file, *set);
    for (const damage& d : damages_of(set_file)) {
        layer_set_patch_reader reader(d.bytes, {}, false, nullptr);
        EXPECT_TRUE(reader.failed()) << d.what;
        EXPECT_FALSE(reader.get_error().empty()) << d.what;
        EXPECT_EQ(reader.release_multi(), nullptr) << d.what;
    }
    auto layer = patch_testing::rich_layer("layer");
    std::string layer_file, section_file;
    patch_files::create_layer_chunk(layer_file, *layer);
    patch_files::create_section_file_chunk(section_file, *layer, 101);
    for (const auto& [file, mode] : {std::pair{layer_file, layer_patch_reader::layer_chunk},
                                     std::pair{section_file, layer_patch_reader::section_file_chunk}})
        for (const damage& d : damages_of(file)) {
            layer_patch_reader reader(d.bytes, {}, mode, false, nullptr);
            EXPECT_TRUE(reader.failed()) << d.what;
            EXPECT_EQ(reader.release_layer(), nullptr) << d.what;
        }
}

// Each layer's layout and its mixer channel's, set by set; -2 for a layer without a channel,
// -3 for a channel whose inserts render in another layout than the channel.
std::vector<std::pair<int32_t, int32_t>> layer_layouts(project& p) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (std::size_t s = 0; s < p.get_multi_count(); ++s)
        p.get_multi(s).for_each_layer([&](layer_audio& l) {
            dsp::mixer::channel* c = p.get_mixer().find_layer_channel(int32_t(s), l.get_id());
            int32_t channel = c ? c->get_configuration().get_layout_id() : -2;
            if (c && c->get_chain().get_channel_info().get_layout_id() != channel) channel = -3;
            out.emplace_back(l.get_output_configuration().get_layout_id(), channel);
        });
    return out;
}

// A project whose first layer renders in the layout and whose second is stereo.
std::unique_ptr<project> project_with_layout(int32_t layout) {
    auto set = patch_testing::rich_set("a", 2, 100);
    set->for_each_layer([&](layer_audio& l) {
        if (l.is_selected()) l.set_output_configuration(audio_channel_info(layout));
    });
    auto p = patch_testing::named_project("layouts");
    p->append_multi(std::move(set));
    return p;
}

TEST(ProjectPatch, TheLayersChannelLayoutsTravelWithLayerSetsAndProjects) {
    const int32_t surround = audio_channel_info::from_channel_count(6).get_layout_id();
    for (const int32_t layout : {0, 1, surround}) {
        SCOPED_TRACE(layout);
        auto original = project_with_layout(layout);
        const std::vector<std::pair<int32_t, int32_t>> expected{{layout, layout}, {1, 1}};
        ASSERT_EQ(layer_layouts(*original), expected);

        std::string set_file;
        patch_files::create_layer_set_chunk(set_file, original->get_multi(0));
        layer_set_patch_reader set_reader(set_file, {}, false, nullptr);
        ASSERT_FALSE(set_reader.failed()) << set_reader.get_error();
        auto p = patch_testing::named_project("set file");
        p->append_multi(set_reader.release_multi());
        EXPECT_EQ(layer_layouts(*p), expected) << "a layer set file";

        const std::string bytes = save(*original);
        auto back = load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(layer_layouts(*back), expected) << "a project file";
        EXPECT_EQ(patch_testing::first_difference(save(*back), bytes), "equal");
    }
}

// The stored mixer never decides a layer's layout: a channel stored in another one than its
// layer's (an older file, whose layers are stereo, or a damaged one) takes the layer's.
TEST(ProjectPatch, ALayerChannelStoredInAnotherLayoutFollowsItsLayer) {
    const int32_t surround = audio_channel_info::from_channel_count(6).get_layout_id();
    auto original = project_with_layout(surround);
    const std::string bytes = save(*original);
    auto old = load(patch_testing::without_layout_words(bytes));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(layer_layouts(*old), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 1}})) << "an older file";

    const int32_t first = original->get_multi(0)[0].get_id();
    original->get_mixer().find_layer_channel(0, first)->set_channel_info(audio_channel_info(1));
    auto damaged = load(save(*original));
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(layer_layouts(*damaged), (std::vector<std::pair<int32_t, int32_t>>{{surround, surround}, {1, 1}}));
}

// A project of an older version: the effect items of the project (a mixer channel's insert)
// and of its layers (a section's insert) are converted; what this program wrote is not.
TEST(ProjectPatch, EffectItemsOfOlderProjectsAreConvertedByVersion) {
    using dsp::sampler::automation_item;
    auto original = patch_testing::rich_project();
    layer_audio& layer = original->get_multi(0)[0];
    dsp::mixer::channel* channel = original->get_mixer().find_layer_channel(0, layer.get_id());
    ASSERT_NE(channel, nullptr);
    // The tube distortion (type 22): its drive (parameter 1) became cubic, parameter 0 did not.
    dsp::sampler::dsp_fx_chain& chain = channel->get_chain();
    chain.append_module(std::make_unique<dsp::sampler::tube_distortion_dsp_fx_module>(chain.make_instance_name(22), 77));
    const int32_t section_tube = patch_testing::last_effect_id(layer, 1000);
    ASSERT_NE(section_tube, 0);
    const auto item = patch_testing::effect_item;
    original->get_automation().add(item(automation_item::target_mixer_effect, channel->get_id(), 0, 77, 1));
    original->get_automation().add(item(automation_item::target_mixer_effect, channel->get_id(), 0, 77, 0));
    dsp::sampler::automation_container layer_items = layer.get_automation();
    layer_items.add(item(automation_item::target_section_insert, 0, 1000, section_tube, 1));
    layer.set_automation(layer_items);
    const std::string today = save(*original);
    const std::vector<chunk_place> places = patch_testing::chunk_places(today);

    // (minimum, value, curve) of the items of a target's parameter 1 and 0.
    const auto of = [](const dsp::sampler::automation_container& items, int32_t type, int32_t parameter) {
        for (const automation_item& i : items.items())
            if (i.target_type == type && i.parameter == parameter) return std::vector<float>{i.minimum, i.value, i.curve};
        return std::vector<float>{};
    };
    const std::vector<float> converted{0.125f, 0.512f, -2.0f}, kept{0.5f, 0.8f, 0.0f};
    const auto near = [](const std::vector<float>& got, const std::vector<float>& want) {
        if (got.size() != want.size()) return false;
        for (std::size_t k = 0; k < got.size(); ++k)
            if (std::fabs(got[k] - want[k]) > 1e-6f) return false;
        return true;
    };
    struct row {
        uint32_t version;
        bool converts;
    } rows[] = {{1211, true}, {1100, true}, {1000, false}, {patch_files::project_version, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        std::string bytes = today;
        // The project and every layer in it as that version wrote them.
        for (const chunk_place& c : places)
            if (c.tag == patch_files::project_tag || c.tag == patch_files::layer_tag) patch_testing::poke_word(bytes, c.offset + 8, r.version, places);
        auto back = load(bytes);
        ASSERT_NE(back, nullptr);
        const auto& expected = r.converts ? converted : kept;
        const dsp::sampler::automation_container project_items = back->copy_automation();
        EXPECT_TRUE(near(of(project_items, automation_item::target_mixer_effect, 1), expected)) << "the mixer's effect";
        EXPECT_TRUE(near(of(project_items, automation_item::target_mixer_effect, 0), kept)) << "a parameter that kept its taper";
        EXPECT_TRUE(near(of(back->get_multi(0)[0].get_automation(), automation_item::target_section_insert, 1), expected))
            << "the layer's section effect";
        if (r.version == patch_files::project_version) {
            EXPECT_EQ(patch_testing::first_difference(save(*back), today), "equal");
        }
    }
}

} // namespace
