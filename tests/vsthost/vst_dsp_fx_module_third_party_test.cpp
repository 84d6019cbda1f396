// The effect slot around other makers' plug-ins: Debian's dpf-plugins-vst (installed by
// scripts/deps), an effect and an instrument that offer an editor. Skipped where missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "base/err/exception.h"
#include "base/test_temp_folder.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"

namespace {

namespace fs = std::filesystem;
using namespace dsp::sampler;

TEST(vst_dsp_fx_module_third_party, render_through_the_slot_and_survive_a_chunk_round_trip) {
    const char* const files[] = {"Nekobi-vst.so", "3BandEQ-vst.so"};
    testing_support::temp_folder temp;
    const std::string root = temp.folder("VST Plug-Ins");
    for (const char* f : files) {
        const std::string file = std::string("/usr/lib/vst/") + f;
        if (!fs::exists(file)) GTEST_SKIP() << file << " is missing (scripts/deps installs dpf-plugins-vst)";
        fs::create_symlink(file, root + "/" + f);
    }
    vst::vst_library_pool pool(nullptr);
    pool.load(files::filepath(root));
    vst::vst_master master;
    render_buffers ctx(64);
    for (const vst::vst_plugin_info& info : pool.get_items()) {
        SCOPED_TRACE(info.path);
        const bool instrument = info.category == kPlugCategSynth;
        std::unique_ptr<vst_dsp_fx_module> made;
        try {
            made = std::make_unique<vst_dsp_fx_module>("vst fx", 0, fx_open, &master, &pool, nullptr, info.unique_id, 0,
                                                       "", "");
        } catch (const err::exception& e) {
            FAIL() << e.what();
        }
        vst_dsp_fx_module& slot = *made;
        slot.set_sample_rate(48000);
        slot.set_channel_info(audio_channel_info(1));
        ASSERT_TRUE(slot.has_plugin());
        ASSERT_GE(slot.get_output_info().get_layout_id(), 0);
        std::vector<std::vector<float>> x(2, std::vector<float>(512));
        float* p[2] = {x[0].data(), x[1].data()};
        double loudest = 0;
        for (int block = 0; block < 8; ++block) {
            for (auto& c : x)
                for (std::size_t f = 0; f < c.size(); ++f)
                    c[f] = instrument ? 0.0f : 0.5f * float(std::sin(2 * std::numbers::pi * 220.0 * double(f) / 48000));
            if (instrument && block == 0) slot.queue_midi(midi::midi_message(0x90, 57, 110, 0, 0));
            slot.process_replacing(p, 512, ctx);
            for (auto& c : x)
                for (float s : c) loudest = std::max(loudest, std::fabs(double(s)));
        }
        EXPECT_GT(loudest, 1e-3);

        std::vector<uint8_t> bytes(slot.get_chunk_size());
        ASSERT_TRUE(slot.save_chunk(bytes.data(), uint32_t(bytes.size())));
        chunks::mutable_chunk chunk(chunks::load_tag(bytes.data()));
        chunk.append_data(bytes.data() + 8, bytes.size() - 8);
        auto copy = vst_dsp_fx_module::create_from_chunk(&master, &pool, nullptr, chunk);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->has_plugin());
        EXPECT_EQ(copy->get_display_name(), slot.get_display_name());
        std::vector<uint8_t> again(copy->get_chunk_size());
        ASSERT_TRUE(copy->save_chunk(again.data(), uint32_t(again.size())));
        EXPECT_EQ(again, bytes);
    }
}

} // namespace
