#include "plugin/layer_patch.h"

#include <gtest/gtest.h>

#include "../base/sync/log_capture.h"
#include "audio/pools/pools_test_support.h"
#include "base/chunks/byte_order.h"
#include "engine/script/lua_performance.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "patch_fixtures.h"
#include "plugin/patch_chunk_format.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace {

using dsp::sampler::audio_channel_info;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

std::string save(layer_audio& layer) {
    std::string out;
    patch_files::create_layer_chunk(out, layer);
    return out;
}

std::unique_ptr<layer_audio> load(const std::string& bytes, int32_t mode = layer_patch_reader::layer_chunk) {
    layer_patch_reader reader(bytes, {}, mode, false, nullptr);
    EXPECT_FALSE(reader.failed()) << reader.get_error();
    return reader.release_layer();
}

std::vector<std::string> section_names(const layer_audio& layer) {
    std::vector<std::string> out;
    for (const keygroup& s : layer.get_sections()) out.push_back(s.get_name() + "/" + std::to_string(s.get_id()));
    return out;
}

TEST(LayerPatch, SavedLayerLoadsBackWithEveryPartAndSavesAgainByteForByte) {
    auto original = patch_testing::rich_layer("violins");
    const std::string first = save(*original);
    auto back = load(first);
    ASSERT_NE(back, nullptr);

    EXPECT_EQ(back->get_name(), "violins");
    EXPECT_EQ(back->get_info().get(3), "strings;soft");
    EXPECT_EQ(back->get_transpose(), 3);
    EXPECT_EQ(back->get_key_low(), 12);
    EXPECT_EQ(section_names(*back), section_names(*original));
    const keygroup* s1 = back->find_section(101);
    ASSERT_NE(s1, nullptr);
    EXPECT_FLOAT_EQ(s1->volume().get_value().get(), -3.0f);
    EXPECT_EQ(s1->second_text, "second 1");
    EXPECT_EQ(s1->sends[1].channel_id, 7);
    EXPECT_EQ(s1->modifiers().size(), 1u);
    EXPECT_EQ(const_cast<keygroup*>(s1)->effects().get_chunk_size(), original->find_section(101)->effects().get_chunk_size());
    EXPECT_EQ(back->get_zone_count(), 3u);
    ASSERT_EQ(back->get_alternates().size(), 1u);
    EXPECT_EQ(back->get_alternates().front().main_slots.size(), 2u);
    EXPECT_FLOAT_EQ(back->get_alternates().front().main_chance.get(), 25.0f);
    EXPECT_EQ(back->get_legatos().size(), 1u);
    EXPECT_EQ(back->get_modules().size(), 1u);
    EXPECT_EQ(back->get_automation().items().size(), 2u);
    EXPECT_FLOAT_EQ(back->get_automation().get_source_value(dsp::sampler::automation_item::kind_midi, 11), 0.75f);
    EXPECT_EQ(back->get_custom_control(5).note, 64);

    std::string second = save(*back);
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(second.data()) + 8, second.size() - 8);
    std::string plain = first;
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(plain.data()) + 8, plain.size() - 8);
    EXPECT_EQ(patch_testing::first_difference(plain, second), "equal");

}

TEST(LayerPatch, PayloadIsScrambledFromByteEightAndTheHeaderIsNot) {
    auto layer = patch_testing::rich_layer("plain");
    const std::string bytes = save(*layer);
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 4), "lyrc");
    EXPECT_EQ(chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), bytes.size() - 8);
    // The version word 1000 lies scrambled behind the header.
    std::string version = bytes.substr(8, 4);
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(version.data()), 4);
    EXPECT_EQ(chunks::read_be32(reinterpret_cast<const uint8_t*>(version.data())), patch_files::layer_version);
    EXPECT_EQ(bytes.find("section 1"), std::string::npos) << "names must not be readable at a glance";
}

TEST(LayerPatch, SectionFileImportsIntoAnotherLayerWithNewIds) {
    auto source = patch_testing::rich_layer("source");
    std::string file;
    patch_files::create_section_file_chunk(file, *source, 101);
    EXPECT_EQ(file.substr(0, 4), "sctf");

    auto read = load(file, layer_patch_reader::section_file_chunk);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->find_section(101), nullptr);
    EXPECT_EQ(read->get_zone_count(), 1u) << "only the zones of the saved section";
    EXPECT_EQ(read->get_modules().size(), 1u) << "the module its assignment uses";

    auto target = patch_testing::rich_layer("target", 300);
    const std::size_t sections_before = target->get_sections().size();
    const std::size_t zones_before = target->get_zone_count();
    patch_files::import_sections(*target, *read, {});
    ASSERT_EQ(target->get_sections().size(), sections_before + 1);
    const keygroup& imported = target->get_sections().back();
    EXPECT_EQ(imported.get_name(), "section 1");
    EXPECT_EQ(target->find_section(101), nullptr) << "the imported section takes a new id";
    EXPECT_EQ(target->get_zone_count(), zones_before + 1);
    bool zone_follows = false;
    for (const auto& z : target->get_zones()) zone_follows |= z->get_section_id() == imported.get_id();
    EXPECT_TRUE(zone_follows);
    EXPECT_EQ(target->get_modules().size(), 2u);
    EXPECT_EQ(imported.modifiers().begin()->get_source_module_id(), target->get_modules().back().get_module_id());
}

TEST(LayerPatch, MappingSelectedSectionFileHoldsTheSelectedSectionsOnly) {
    auto layer = patch_testing::rich_layer("mapping");
    // The list selection counts; the edit selection of the section editor does not.
    for (keygroup& s : layer->get_sections()) {
        s.set_flag(keygroup::flag_shown, s.get_id() == 100 || s.get_id() == 101);
        s.set_flag(keygroup::flag_edit_selected, s.get_id() == 102);
    }
    std::string file;
    patch_files::create_section_file_chunk_mapping_selected(file, *layer);
    auto read = load(file, layer_patch_reader::section_file_chunk);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->find_section(100), nullptr);
    EXPECT_NE(read->find_section(101), nullptr);
    EXPECT_EQ(read->find_section(102), nullptr);
}

TEST(LayerPatch, ErrorsNameWhatIsWrong) {
    auto layer = patch_testing::rich_layer("errors");
    const std::string good = save(*layer);
    std::string newer = good;
    {
        auto* v = reinterpret_cast<uint8_t*>(newer.data()) + 8;
        patch_files::scramble_layer_bytes(v, 4);
        chunks::write_be32(v, patch_files::layer_version + 1);
        patch_files::scramble_layer_bytes(v, 4);
    }
    std::string big = good;
    chunks::write_be32(reinterpret_cast<uint8_t*>(big.data()) + 4, uint32_t(good.size()));
    std::string section_file;
    patch_files::create_section_file_chunk(section_file, *layer, 100);

    struct row {
        std::string bytes;
        int32_t mode;
        const char* message;
    };
    const row rows[] = {
        {"", layer_patch_reader::layer_chunk, "not a valid layer chunk!"},
        {"mltc" + good.substr(4), layer_patch_reader::layer_chunk, "not a valid layer chunk!"},
        {big, layer_patch_reader::layer_chunk, "layer file size is corrupt! cannot load layer!"},
        {newer, layer_patch_reader::layer_chunk, "layer chunk! newer version needed!"},
        {good, layer_patch_reader::section_file_chunk, "not a valid section file chunk!"},
        {section_file.substr(0, section_file.size() - 1), layer_patch_reader::section_file_chunk,
         "section file size is corrupt! cannot import section!"},
    };
    for (const row& r : rows) {
        layer_patch_reader reader(r.bytes, {}, r.mode, false, nullptr);
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.get_error(), r.message);
        EXPECT_EQ(reader.release_layer(), nullptr);
    }
}

TEST(LayerPatch, DamagedZoneIsSkippedAndTheLayerLoadsIncompletely) {
    // A layer whose second zone record is cut short inside its own chunk: the chunk walk stays
    // whole, the zone reader refuses it.
    auto layer = patch_testing::rich_layer("zones");
    std::string bytes = save(*layer);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    patch_files::scramble_layer_bytes(p + 8, bytes.size() - 8);
    const std::size_t first = bytes.find("zone");
    const std::size_t second = bytes.find("zone", first + 8);
    ASSERT_NE(second, std::string::npos);
    // Version word of the zone record set past every known version.
    chunks::write_be32(p + second + 8, 999999);
    patch_files::scramble_layer_bytes(p + 8, bytes.size() - 8);

    layer_patch_reader reader(bytes, {}, layer_patch_reader::layer_chunk, false, nullptr);
    ASSERT_FALSE(reader.failed()) << reader.get_error();
    EXPECT_TRUE(reader.is_incomplete());
    EXPECT_EQ(reader.release_layer()->get_zone_count(), 2u);
}

} // namespace

namespace {

TEST(LayerPatch, ThePerformanceScriptAndItsStateTravelWithTheLayer) {
    auto original = patch_testing::rich_layer("scripted");
    original->set_script(std::make_unique<dsp::sampler::lua_performance>(
        original.get(), 4, "perf", dsp::sampler::script_folders{},
        "function init() performance:restore_dsp_state() end dsp_state.n = dsp_state.n or 0", dsp::sampler::script_identity{"s", "g", "1.2"}));
    original->get_script()->get_engine().do_string("dsp_state.n = 42");
    auto back = load(save(*original));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->get_script(), nullptr);
    EXPECT_EQ(back->get_script()->get_identifier(), 4);
    EXPECT_EQ(back->get_script()->get_engine().get_identity().version, "1.2");
    EXPECT_EQ(back->get_script()->get_text("dsp_state/n"), "42");
}

using dsp::sampler::pleatra_pro_dsp_fx_module;

// The effect chunks of one type id in a saved layer, unscrambled.
std::vector<std::string> effect_chunks(const std::string& saved, int32_t type_id) {
    std::string plain = saved;
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(plain.data()) + 8, plain.size() - 8);
    const std::vector<patch_testing::chunk_place> places = patch_testing::chunk_places(saved);
    std::vector<std::string> found;
    for (const auto& place : places) {
        if (place.tag != dsp::sampler::dfxm_tag) continue;
        const auto* p = reinterpret_cast<const uint8_t*>(plain.data()) + place.offset;
        if (int32_t(chunks::read_be32(p + 12)) == type_id) found.push_back(plain.substr(place.offset, chunks::read_be32(p + 4) + 8));
    }
    return found;
}

// The layer's reverb as a layer file holds it: switched on, its values changed, an impulse
// that is not installed here.
void turn_on_reverb(layer_audio& layer, const std::string& url) {
    dsp::sampler::pleatra_settings s;
    s.impulse_url = url;
    s.size = 60.0f;
    s.tail = 30.0f;
    s.dry = -3.0f;
    s.wet = -6.5f;
    s.hi_cut = 9000.0f;
    s.texts[1] = "a hall";
    const pleatra_pro_dsp_fx_module chosen("pleatra", 0, dsp::sampler::fx_open, s, nullptr, false, nullptr, nullptr, false);
    layer.set_pleatra_module(chosen);
}

// A layer's reverb (type 49) and filter come back from its file as they were saved, switched
// on, with the URL of an impulse that could not be loaded, and the file saves again byte for
// byte.
TEST(LayerPatch, TheLayerReverbAndFilterComeBackWholeAndSaveAgainByteForByte) {
    auto original = patch_testing::rich_layer("hall");
    turn_on_reverb(*original, "com.files.audio/halls/missing.wav");
    EXPECT_EQ(original->get_convolution().get_impulse_url(), "com.files.audio/halls/missing.wav");
    original->get_filter().set_flag(dsp::sampler::fx_bypassed, false);
    original->get_filter().set_parameter(0, 0.25f);
    const std::string first = save(*original);
    ASSERT_EQ(effect_chunks(first, 49).size(), 1u);

    auto back = load(first);
    ASSERT_NE(back, nullptr);
    const pleatra_pro_dsp_fx_module& reverb = back->get_convolution();
    EXPECT_FALSE(reverb.is_bypassed());
    EXPECT_EQ(reverb.get_instance_name(), "pleatra");
    EXPECT_EQ(reverb.get_impulse_url(), "com.files.audio/halls/missing.wav");
    EXPECT_FALSE(reverb.has_impulse());
    EXPECT_FLOAT_EQ(reverb.get_size(), 60.0f);
    EXPECT_FLOAT_EQ(reverb.get_tail(), 30.0f);
    EXPECT_FLOAT_EQ(reverb.get_dry_db(), -3.0f);
    EXPECT_FLOAT_EQ(reverb.get_wet_db(), -6.5f);
    EXPECT_FLOAT_EQ(reverb.get_hi_cut(), 9000.0f);
    EXPECT_EQ(reverb.get_string(1), "a hall");
    EXPECT_FALSE(back->get_filter().is_bypassed());
    EXPECT_FLOAT_EQ(back->get_filter().get_parameter(0), original->get_filter().get_parameter(0));

    const std::string second = save(*back);
    EXPECT_EQ(patch_testing::first_difference(first, second), "equal");
    EXPECT_EQ(effect_chunks(second, 49), effect_chunks(first, 49));
}

// With the content's pools, the reverb's impulse loads with the layer and is prepared before
// the layer ever renders.
TEST(LayerPatch, TheLayerReverbLoadsItsImpulseThroughTheLoadersPools) {
    testing_support::content_tree content;
    content.audio_file("halls/small.wav", 3000);
    quendel::filez::audio_pools& pools = content.make_pools();
    auto original = patch_testing::rich_layer("hall");
    turn_on_reverb(*original, "com.files.audio/halls/small.wav");
    const std::string saved = save(*original);

    quendel::filez::audio_load_context context(pools, false);
    layer_patch_reader reader(saved, {}, layer_patch_reader::layer_chunk, false, &context);
    ASSERT_FALSE(reader.failed()) << reader.get_error();
    std::unique_ptr<layer_audio> back = reader.release_layer();
    const pleatra_pro_dsp_fx_module& reverb = back->get_convolution();
    EXPECT_TRUE(reverb.has_impulse());
    EXPECT_TRUE(reverb.is_ready());
    EXPECT_EQ(reverb.get_impulse_url(), "com.files.audio/halls/small.wav");
    EXPECT_FALSE(reverb.is_bypassed());
    EXPECT_EQ(save(*back), saved);
}

// The library product and the updates it has had travel with the layer; a layer of no product
// writes no record of it; a damaged or newer record refuses the file.
TEST(LayerPatch, TheProductTagAndUpdateVersionTravelWithTheLayer) {
    auto plain = patch_testing::rich_layer("plain");
    const std::string without = save(*plain);
    plain->set_product_tag("Strings");
    plain->set_update_version("1.1.0.0");
    const std::string with = save(*plain);
    std::string unscrambled = with;
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(unscrambled.data()) + 8, unscrambled.size() - 8);
    const std::size_t record = unscrambled.find("lypu");
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(std::string(without).find("lypu"), std::string::npos);
    EXPECT_EQ(with.size(), without.size() + 12 + 16 + 7 + 16 + 7);

    auto back = load(with);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_product_tag(), "Strings");
    EXPECT_EQ(back->get_update_version(), "1.1.0.0");
    EXPECT_EQ(save(*back), with);

    const auto damaged = [&](std::size_t offset, uint32_t word) {
        std::string bytes = unscrambled;
        chunks::write_be32(reinterpret_cast<uint8_t*>(bytes.data()) + record + offset, word);
        patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(bytes.data()) + 8, bytes.size() - 8);
        return bytes;
    };
    struct row {
        std::string bytes;
        const char* message;
    };
    const row rows[] = {
        {damaged(8, patch_files::layer_product_version + 1), "layer product chunk! newer version needed!"},
        // The tag's text claims more bytes than its "strn" holds.
        {damaged(12 + 8 + 4, 100), nullptr},
    };
    for (const row& r : rows) {
        layer_patch_reader reader(r.bytes, {}, layer_patch_reader::layer_chunk, false, nullptr);
        EXPECT_TRUE(reader.failed());
        if (r.message != nullptr) {
            EXPECT_EQ(reader.get_error(), r.message);
        }
        EXPECT_FALSE(reader.get_error().empty());
    }
}

// The custom panel's saved state travels with the layer in its information record; a layer
// without one writes none, a file without one loads with an empty text, and a newer record
// refuses the file.
TEST(LayerPatch, ThePanelStateTravelsWithTheLayer) {
    auto plain = patch_testing::rich_layer("panel");
    const std::string without = save(*plain);
    const std::string state = "ui_state = {[1] = \"x\", }";
    plain->set_ui_state(state);
    const std::string with = save(*plain);
    std::string unscrambled = with;
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(unscrambled.data()) + 8, unscrambled.size() - 8);
    const std::size_t record = unscrambled.find("lyri");
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(without.size() + 12 + 16 + state.size(), with.size());

    auto back = load(with);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_ui_state(), state);
    EXPECT_EQ(save(*back), with);
    auto old = load(without);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->get_ui_state(), "");

    std::string newer = unscrambled;
    chunks::write_be32(reinterpret_cast<uint8_t*>(newer.data()) + record + 8, patch_files::layer_info_version + 1);
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(newer.data()) + 8, newer.size() - 8);
    layer_patch_reader reader(newer, {}, layer_patch_reader::layer_chunk, false, nullptr);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.get_error(), "layer info chunk! newer version needed!");
}

// The mapping page's view options, the layer's data source and its picture travel in the
// information record too; a layer with the defaults writes no record, a newer view record is
// passed over.
TEST(LayerPatch, TheViewOptionsDataSourceAndCustomControlPageTravelWithTheLayer) {
    auto layer = patch_testing::rich_layer("view");
    const std::string plain = save(*layer);
    EXPECT_EQ(plain.find("lyvw"), std::string::npos);
    const struct {
        uint32_t view_options;
        int8_t source;
        int32_t picture;
        int32_t custom_page;
    } rows[] = {{0xD | layer_audio::view_alphabetical, layer_audio::read_from_disk, -1, 0},
                {0x0, layer_audio::read_from_disk, -1, 0},
                {0xD, layer_audio::read_from_ram, -1, 0},
                {0xD, layer_audio::read_from_disk, 23, 0},
                {0xD, layer_audio::read_from_disk, -1, 5}};
    for (const auto& r : rows) {
        layer->set_view_options(r.view_options);
        layer->set_data_source(r.source);
        layer->set_picture(r.picture);
        layer->set_custom_control_page(r.custom_page);
        const std::string bytes = save(*layer);
        // The information record's header, and the view record of 28 bytes.
        EXPECT_EQ(bytes.size(), plain.size() + 12 + 28) << r.view_options;
        auto back = load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_view_options(), r.view_options);
        EXPECT_EQ(back->get_data_source(), r.source);
        EXPECT_EQ(back->get_picture(), r.picture);
        EXPECT_EQ(back->get_custom_control_page(), r.custom_page);
        EXPECT_EQ(save(*back), bytes);

        std::string newer = bytes;
        patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(newer.data()) + 8, newer.size() - 8);
        const std::size_t record = newer.find("lyvw");
        ASSERT_NE(record, std::string::npos);
        chunks::write_be32(reinterpret_cast<uint8_t*>(newer.data()) + record + 8, patch_files::layer_view_version + 1);
        patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(newer.data()) + 8, newer.size() - 8);
        auto passed = load(newer);
        ASSERT_NE(passed, nullptr);
        EXPECT_EQ(passed->get_view_options(), layer_audio::default_view_options);
        EXPECT_EQ(passed->get_data_source(), layer_audio::read_from_disk);
    }
    auto old = load(plain);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->get_view_options(), layer_audio::default_view_options);
    EXPECT_EQ(old->get_custom_control_page(), 0);

    // A page past the eighth, as a damaged file may hold it, is held to the last.
    layer->set_custom_control_page(3);
    std::string far = save(*layer);
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(far.data()) + 8, far.size() - 8);
    const std::size_t record = far.find("lyvw");
    ASSERT_NE(record, std::string::npos);
    chunks::write_be32(reinterpret_cast<uint8_t*>(far.data()) + record + 8 + 16, 40);
    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(far.data()) + 8, far.size() - 8);
    auto held = load(far);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->get_custom_control_page(), 7);
}

// The layer's layout, and the one every chain of it renders in.
std::vector<int32_t> layer_patch_layouts(layer_audio& layer) {
    std::vector<int32_t> out{layer.get_output_configuration().get_layout_id(), layer.get_filter().get_channel_info().get_layout_id(),
                             layer.get_convolution().get_channel_info().get_layout_id(),
                             layer.get_plugin_slot()->get_channel_info().get_layout_id()};
    for (keygroup& s : layer.get_sections()) out.push_back(s.effects().get_channel_info().get_layout_id());
    return out;
}

TEST(LayerPatch, TheChannelLayoutTravelsWithTheLayerAndOlderFilesAreStereo) {
    const int32_t surround = audio_channel_info::from_channel_count(6).get_layout_id();
    for (const int32_t layout : {0, 1, surround}) {
        SCOPED_TRACE(layout);
        auto layer = patch_testing::rich_layer("layout");
        layer->set_output_configuration(audio_channel_info(layout));
        const std::string bytes = save(*layer);
        auto back = load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(layer_patch_layouts(*back), std::vector<int32_t>(3 + 1 + 4, layout)) << "the layer, its inserts and sections";
        EXPECT_EQ(back->get_output_configuration().get_channel_count(), audio_channel_info::channels_of_layout(layout));
        EXPECT_EQ(patch_testing::first_difference(save(*back), bytes), "equal");

        const std::string old = patch_testing::without_layout_words(bytes);
        ASSERT_EQ(old.size(), bytes.size() - 4);
        auto stereo = load(old);
        ASSERT_NE(stereo, nullptr);
        EXPECT_EQ(layer_patch_layouts(*stereo), std::vector<int32_t>(8, 1));
        EXPECT_EQ(stereo->get_transpose(), 3) << "the rest of the old record reads as before";
    }
}

TEST(LayerPatch, AStoredLayoutThisBuildDoesNotKnowLoadsAsStereoAndIsLogged) {
    auto layer = patch_testing::rich_layer("layout");
    layer->set_output_configuration(audio_channel_info(0));
    const std::string good = save(*layer);
    const auto places = patch_testing::chunk_places(good);
    const auto record = std::find_if(places.begin(), places.end(),
                                     [](const patch_testing::chunk_place& c) { return c.tag == layer_audio::fields_tag; });
    ASSERT_NE(record, places.end());
    for (const uint32_t stored : {uint32_t(audio_channel_info::layout_count), 0xFFFFFFFFu, 0x80000000u, 1000u}) {
        SCOPED_TRACE(stored);
        std::string bytes = good;
        patch_testing::poke_word(bytes, record->offset + layer_audio::fields_size_without_layout, stored, places);
        test_support::log_capture log;
        auto back = load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(layer_patch_layouts(*back), std::vector<int32_t>(8, 1));
        const auto lines = log.at_level(err::log_level_warning);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "layer values chunk: unknown channel layout " + std::to_string(int32_t(stored)) + " read as stereo");
    }
}


// ---- files of older versions: effect automation ------------------------------------------------

// The layer file with another version word.
std::string with_layer_version(std::string bytes, uint32_t version) {
    auto* v = reinterpret_cast<uint8_t*>(bytes.data()) + 8;
    patch_files::scramble_layer_bytes(v, 4);
    chunks::write_be32(v, version);
    patch_files::scramble_layer_bytes(v, 4);
    return bytes;
}

// Target (type, section, group, parameter), range, last value and curve of every item, in
// container order.
std::vector<std::vector<float>> item_ranges(const layer_audio& layer) {
    std::vector<std::vector<float>> out;
    const dsp::sampler::automation_container items = layer.get_automation();
    for (const dsp::sampler::automation_item& i : items.items())
        out.push_back({float(i.target_type), float(i.section_id), float(i.group_id), float(i.parameter), i.minimum,
                       i.maximum, i.value, i.curve});
    return out;
}

TEST(LayerPatch, EffectItemsOfFilesFromBeforeTheTaperChangeAreConvertedByVersion) {
    using dsp::sampler::automation_item;
    // The rich layer's sections each hold a tube distortion (type 22), whose drive (parameter
    // 1) became cubic; its parameter 0 did not change.
    auto layer = patch_testing::rich_layer("old");
    const int32_t tube = patch_testing::last_effect_id(*layer, 100);
    ASSERT_NE(tube, 0);
    dsp::sampler::automation_container items = layer->get_automation();
    const auto effect_item = [&](int32_t section, int32_t effect, int32_t parameter) {
        items.add(patch_testing::effect_item(automation_item::target_section_insert, 0, section, effect, parameter));
    };
    effect_item(100, tube, 1); // converted
    effect_item(100, tube, 0); // a parameter whose taper stayed
    effect_item(100, 999, 1);  // no such effect
    effect_item(555, tube, 1); // no such section
    layer->set_automation(items);
    const auto as_written = item_ranges(*layer);
    auto converted = as_written;
    int32_t changed = 0;
    for (auto& item : converted)
        if (item[0] == float(automation_item::target_section_insert) && item[1] == 100 && item[2] == float(tube) && item[3] == 1) {
            item = {item[0], item[1], item[2], item[3], 0.125f, 1.0f, 0.512f, -2.0f};
            ++changed;
        }
    ASSERT_EQ(changed, 1);

    const std::string today = save(*layer);
    struct row {
        uint32_t version;
        bool converts;
    } rows[] = {{1211, true}, {1100, true}, {999, true}, {1000, false}, {patch_files::layer_version, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        auto back = load(with_layer_version(today, r.version));
        ASSERT_NE(back, nullptr);
        const auto got = item_ranges(*back);
        ASSERT_EQ(got.size(), as_written.size());
        const auto& expected = r.converts ? converted : as_written;
        for (std::size_t i = 0; i < got.size(); ++i)
            for (std::size_t k = 0; k < got[i].size(); ++k)
                EXPECT_FLOAT_EQ(got[i][k], expected[i][k]) << "item " << i << " word " << k;
    }
    // What this program writes today loads unchanged: saved again, it is the same file.
    EXPECT_EQ(patch_testing::first_difference(save(*load(today)), today), "equal");
}

// ---- layers in the Saro form ---------------------------------------------------------------------

// A layer as the Saro form holds one: its layer section with the fixed objects of that form.
std::unique_ptr<layer_audio> saro_layer() {
    auto layer = std::make_unique<layer_audio>("saro keys", 7);
    layer->add_saro_default_modules();
    return layer;
}

std::string save_saro(layer_audio& layer) {
    std::string out;
    patch_files::create_layer_chunk(out, layer, patch_files::layer_form::saro);
    return out;
}

struct read_layer {
    std::unique_ptr<layer_audio> layer;
    bool saro_form = false;
};

read_layer load_reporting(const std::string& bytes) {
    layer_patch_reader reader(bytes, {}, layer_patch_reader::layer_chunk, false, nullptr);
    EXPECT_FALSE(reader.failed()) << reader.get_error();
    const bool saro = reader.is_saro_form();
    return {reader.release_layer(), saro};
}

std::vector<int32_t> layer_section_effects(layer_audio& layer) {
    std::vector<int32_t> ids;
    layer.find_section(keygroup::layer_section_id)->effects().for_each_module([&](dsp::sampler::dsp_fx_module& m) {
        ids.push_back(m.get_id());
    });
    return ids;
}

std::vector<int32_t> layer_section_assignments(layer_audio& layer) {
    std::vector<int32_t> ids;
    for (const dsp::sampler::dsp_modifier& m : layer.find_section(keygroup::layer_section_id)->modifiers()) ids.push_back(m.get_id());
    return ids;
}

// Every item as (kind, source, target type, section, group, parameter, flags).
std::vector<std::vector<int32_t>> item_rows(const layer_audio& layer) {
    std::vector<std::vector<int32_t>> out;
    const dsp::sampler::automation_container items = layer.get_automation();
    for (const dsp::sampler::automation_item& i : items.items())
        out.push_back({i.kind, i.source_number, i.target_type, i.section_id, i.group_id, i.parameter, int32_t(i.flags)});
    return out;
}

TEST(LayerPatch, ALayerInTheSaroFormLoadsConverted) {
    const read_layer read = load_reporting(save_saro(*saro_layer()));
    ASSERT_NE(read.layer, nullptr);
    layer_audio& layer = *read.layer;
    EXPECT_TRUE(read.saro_form);
    EXPECT_EQ(layer.get_custom_panel_name(), "SARO V1.0 VIEW A");
    EXPECT_EQ(layer_section_assignments(layer), (std::vector<int32_t>{-5, -3, -2}));
    ASSERT_NE(layer.get_modules().find_by_id(-4), nullptr);
    EXPECT_EQ(layer.get_modules().find_by_id(-4)->get_display_name(), "FILTER AHDSR");
    EXPECT_EQ(layer_section_effects(layer), (std::vector<int32_t>{-8, -6, -7, -9})) << "the distortion added";
    const std::pair<int32_t, const char*> names[] = {
        {0, "filter attack"},    {1, "filter decay"},      {2, "filter sustain"},     {3, "filter release"},
        {4, "filter cutoff"},    {5, "filter resonance"},  {6, "filter velocity"},    {7, "filter gain"},
        {8, "AHDSR bypass"},     {9, "filter bypass"},     {10, "delay bypass"},      {11, "reverb  bypass"},
        {12, "distortion bypass"}, {16, "dynamics"},       {17, "dynamics curve"},    {18, "midi in curve"},
        {19, "delay time"},      {20, "delay level"},      {21, "reverb size"},       {22, "reverb level"},
        {23, "transpose"},       {32, "master tune"},      {33, "voices"},            {34, "filter type"},
        {35, "distortion drive"}, {36, "distortion hicut"}, {37, "distortion lowcut"},
    };
    for (const auto& [index, name] : names) EXPECT_EQ(layer.get_custom_control(index).name, name) << index;
    // The conversion's 25 custom-control, 27 host and 23 controller assignments, and the
    // distortion's 4 and 4.
    EXPECT_EQ(item_rows(layer).size(), 25u + 27u + 23u + 8u);
}

TEST(LayerPatch, AConvertedSaroLayerIsNotConvertedAgainAndAnOrdinaryOneNever) {
    const read_layer converted = load_reporting(save_saro(*saro_layer()));
    ASSERT_NE(converted.layer, nullptr);
    const auto rows = item_rows(*converted.layer);

    // Saved as this program saves it and loaded again: as it was, and the same file again.
    const std::string saved = save(*converted.layer);
    const read_layer again = load_reporting(saved);
    ASSERT_NE(again.layer, nullptr);
    EXPECT_FALSE(again.saro_form);
    EXPECT_EQ(again.layer->get_custom_panel_name(), "SARO V1.0 VIEW A");
    EXPECT_EQ(item_rows(*again.layer), rows);
    EXPECT_EQ(layer_section_effects(*again.layer), (std::vector<int32_t>{-8, -6, -7, -9}));
    EXPECT_EQ(patch_testing::first_difference(save(*again.layer), saved), "equal");

    // Stored in the Saro form once more: its panel marks it converted, the distortion is there.
    const read_layer twice = load_reporting(save_saro(*converted.layer));
    ASSERT_NE(twice.layer, nullptr);
    EXPECT_TRUE(twice.saro_form);
    EXPECT_EQ(item_rows(*twice.layer), rows);
    EXPECT_EQ(layer_section_effects(*twice.layer), (std::vector<int32_t>{-8, -6, -7, -9}));

    // The same layer in the ordinary form is left as it is.
    const read_layer ordinary = load_reporting(save(*saro_layer()));
    ASSERT_NE(ordinary.layer, nullptr);
    EXPECT_FALSE(ordinary.saro_form);
    EXPECT_EQ(ordinary.layer->get_custom_panel_name(), "");
    EXPECT_TRUE(item_rows(*ordinary.layer).empty());
    EXPECT_EQ(ordinary.layer->get_custom_control(0).name, saro_layer()->get_custom_control(0).name);
    EXPECT_EQ(layer_section_effects(*ordinary.layer), (std::vector<int32_t>{-8, -6, -7}));
}

} // namespace
