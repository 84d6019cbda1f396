// Target paths against a real layer, the fit test of preset files, and the searches of a
// layer's sections and modules.
#include "editor/menus/preset_target.h"
#include "editor/menus/preset_files.h"

#include <gtest/gtest.h>

#include <string>

#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "modulation/lfo_dsp_module.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::preset_mismatch;
using VST::quendel::resolve_target_path;

std::unique_ptr<dsp::sampler::keygroup> named_section(const std::string& name) {
    dsp::sampler::keygroup_settings s;
    s.name = name;
    return std::make_unique<dsp::sampler::keygroup>(s);
}

struct layer_case : preset_test::preset_fixture {
    layer_case() {
        layer->add_dsp_module(dsp::sampler::lfo_dsp_module::create_for_rack("LFO # 1", 1, nullptr));
        strings_id = layer->add_keygroup(named_section("Strings"));
        dsp::sampler::keygroup* own = nullptr;
        for (auto& s : layer->get_sections())
            if (s.is_layer_section()) own = &s;
        delay_id = own->effects().add_module(dsp::sampler::delay_dsp_fx_module::create_default(false, nullptr));
    }
    // Which module a path reaches, told by the preset URL it gives it.
    std::string reaches(const std::string& path) {
        auto target = resolve_target_path(*layer, path, {});
        if (!target) return "nothing";
        target->set_preset_url("mark");
        std::string where;
        if (layer->get_filter().get_preset_url() == "mark") where = "filter";
        if (layer->get_convolution().get_preset_url() == "mark") where = "pleatra";
        if (layer->get_modules().front().get_preset_url() == "mark") where = "lfo";
        for (auto& s : layer->get_sections())
            s.effects().for_each_module([&](dsp::sampler::dsp_fx_module& m) {
                if (m.get_preset_url() == "mark") where = "delay";
            });
        target->set_preset_url("");
        return where;
    }
    int32_t strings_id = 0;
    int32_t delay_id = 0;
};

TEST(PresetTarget, PathsNameTheModulesOfTheSelectedLayer) {
    layer_case f;
    const struct {
        const char* path;
        const char* reaches;
    } rows[] = {
        {"module/lfo # 1", "lfo"},
        {"MODULE/LFO # 1", "lfo"},
        {"midi module/LFO # 1", "lfo"},
        {"module//LFO # 1/", "lfo"},
        {"module/LFO # 12", "nothing"},
        {"module/LFO #", "nothing"},
        {"module", "nothing"},
        {"layer/filter", "filter"},
        {"LAYER/Pleatra", "pleatra"},
        {"section/Strings/filter", "filter"},
        {"section/strings/filter", "nothing"},
        {"section/Missing/filter", "nothing"},
        {"section/Strings", "nothing"},
        {"layer/fx/delay 1", "delay"},
        {"layer/fx/delay", "nothing"},
        {"layer/fx/Delay 1", "nothing"},
        {"section/Strings/fx/delay 1", "nothing"},
        {"alternate/none/filter", "nothing"},
        {"layer/eq", "nothing"},
        {"", "nothing"},
        {"zone/filter", "nothing"},
    };
    for (const auto& r : rows) EXPECT_EQ(f.reaches(r.path), r.reaches) << r.path;
}

TEST(PresetTarget, ATargetLoadsAndSavesItsModulesChunk) {
    layer_case f;
    auto filter = resolve_target_path(*f.layer, "layer/filter", {});
    f.layer->get_filter().set_parameter(0, 0.25f);
    const std::string saved = filter->save_chunk();
    f.layer->get_filter().set_parameter(0, 0.75f);
    VST::quendel::load_preset_bytes(*filter, saved, "com.files.home/Bright.qwp");
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.25f);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/Bright.qwp");

    // The delay of the chain: loaded through the chain, under its lock.
    auto delay = resolve_target_path(*f.layer, "layer/fx/delay 1", {});
    const std::string delay_chunk = delay->save_chunk();
    VST::quendel::load_preset_bytes(*delay, delay_chunk, "com.files.home/Echo.qwp");
    EXPECT_EQ(delay->get_preset_url(), "com.files.home/Echo.qwp");
    // Another module's chunk is refused; nothing changes.
    EXPECT_THROW(VST::quendel::load_preset_bytes(*delay, saved, "com.files.home/Bright.qwp"), err::exception);
    EXPECT_EQ(delay->get_preset_url(), "com.files.home/Echo.qwp");
}

TEST(PresetTarget, APresetFitsOnlyTheModuleKindItWasSavedFrom) {
    const auto chunk = [](const char* tag, uint32_t version, uint32_t type, uint32_t state, std::size_t size) {
        std::string b(size, '\0');
        std::memcpy(b.data(), tag, std::min<std::size_t>(4, size));
        for (auto [at, v] : {std::pair{8u, version}, {12u, type}, {16u, state}})
            if (at + 4 <= size) chunks::write_be32(reinterpret_cast<uint8_t*>(b.data()) + at, v);
        return b;
    };
    const std::string own = chunk("dfxm", 1000, 39, 1001, 200);
    EXPECT_EQ(preset_mismatch(own, chunk("dfxm", 1000, 39, 1001, 200)), "");
    EXPECT_EQ(preset_mismatch(own, chunk("dfxm", 1000, 39, 1000, 96)), "");
    EXPECT_NE(preset_mismatch(own, chunk("dfxm", 1000, 40, 1001, 200)), "");
    EXPECT_NE(preset_mismatch(own, chunk("dfxm", 1000, 39, 1001, 15)), "");
    EXPECT_NE(preset_mismatch(own, chunk("dfxm", 1000, 39, 1002, 200)), "");
    EXPECT_NE(preset_mismatch(own, chunk("dfxm", 1001, 39, 1001, 200)), "");
    EXPECT_NE(preset_mismatch(own, chunk("dsmd", 1000, 39, 1001, 200)), "");
    EXPECT_NE(preset_mismatch(own, ""), "");
    const std::string envelope = chunk("voah", 1000, 7, 7, 64);
    EXPECT_EQ(preset_mismatch(envelope, chunk("voah", 1000, 99, 99, 64)), "");
    EXPECT_NE(preset_mismatch(envelope, chunk("voah", 1001, 0, 0, 64)), "");
}

TEST(PresetTarget, SectionNamesMatchExactlyAndModuleNamesWithoutCase) {
    layer_case f;
    EXPECT_NE(VST::quendel::find_section_by_name(f.layer->get_sections(), "Strings"), nullptr);
    EXPECT_EQ(VST::quendel::find_section_by_name(f.layer->get_sections(), "STRINGS"), nullptr);
    EXPECT_EQ(VST::quendel::find_section_by_name(f.layer->get_sections(), "Strings "), nullptr);
    EXPECT_NE(VST::quendel::find_module_by_name(f.layer->get_modules(), "lfo # 1"), nullptr);
    EXPECT_EQ(VST::quendel::find_module_by_name(f.layer->get_modules(), "lfo # 1 "), nullptr);
}

} // namespace

TEST(PresetTarget, APresetFilesChunkIsReadOnlyWhereItsSizeFits) {
    using namespace std::string_literals;
    struct row {
        std::string bytes;
        bool read;
        std::string payload;
    };
    const row rows[] = {
        {"", false, ""},
        {"abcd\0\0\0"s, false, ""},                          // shorter than a header
        {"abcd\0\0\0\x05" "1234"s, false, ""},               // one byte short
        {"abcd\0\0\0\0"s, true, ""},                         // an empty chunk
        {"\x01.R\0\0\0\0\0\0\0"s, true, ""},                 // empty, with bytes after it
        {"abcd\0\0\0\x03" "xyz!"s, true, "xyz"},
        {"abcd\xff\xff\xff\xff" "xyz"s, false, ""},           // a size past any file
    };
    for (const row& r : rows) {
        const auto chunk = VST::quendel::preset_chunk_of(r.bytes);
        ASSERT_EQ(chunk.has_value(), r.read) << testing::PrintToString(r.bytes);
        if (!chunk) continue;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk->get_bytes()), std::size_t(chunk->get_size())), r.payload);
        EXPECT_EQ(chunk->get_tag(), VST::quendel::tag_of(r.bytes));
    }
}
