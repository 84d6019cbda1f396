// The layer data mode menu on a real Oberlune instance: zones over small WAV files the test
// writes, the two controls' item sets, the events of each switch and the samples it reloads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/pools_test_support.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "editor/menus/layer_data_mode_option_menu.h"
#include "keygroups_menu_fixture.h"

namespace {

using keygroups_test::fixture;
using keygroups_test::zone;
using VST::quendel::layer_data_mode_option_menu;

constexpr int32_t dm_block = 0x10023;
constexpr int32_t dm_redraw = 0x1004B;
constexpr int32_t dm_unblock = 0x10024;
constexpr int32_t dm_pages = 0x10014;
constexpr int32_t dm_refresh = 0x10000;
constexpr int32_t dm_cleaner = 0x1004C;

// Two zones over WAVs long enough to stream from disk (one second each), loaded as a project
// load would, and the two menus of the editor.
struct data_mode_case : fixture {
    data_mode_case() {
        for (const char* name : {"a.wav", "b.wav"}) {
            const std::string path = tmp.file(std::string("samples/") + name, testing_support::stream_wav_bytes(44100));
            const quendel::filez::sample_url url(files::filepath(path), first->plugin->get_global_data().get_file_access());
            dsp::sampler::zone_settings keys = test_support::zone_keys(0, 0, 127);
            keys.name = name;
            layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, url.to_string())));
        }
        reload();
        source = std::make_unique<layer_data_mode_option_menu>(nullptr, true, 1, first->engine(), listener());
        ram_cleaner = std::make_unique<layer_data_mode_option_menu>(nullptr, true, 2, first->engine(), listener());
    }
    void reload() {
        quendel::filez::audio_load_context context(first->plugin->get_global_data().get_audio_pools(), false);
        first->engine().reload_samples(context);
    }
    zone& at(std::size_t i) { return *layer->get_zones()[i]; }
    bool loaded(std::size_t i) { return at(i).sample().has_source(); }
    bool streamed(std::size_t i) {
        const auto inner = at(i).sample().get_source().get_source();
        return dynamic_cast<const quendel::filez::qw_direct_from_disk_async*>(inner.get()) != nullptr;
    }

    std::unique_ptr<layer_data_mode_option_menu> source;
    std::unique_ptr<layer_data_mode_option_menu> ram_cleaner;
};

TEST(LayerDataModeOptionMenu, EachControlOffersItsOwnItems) {
    fixture f;
    layer_data_mode_option_menu all(nullptr, true, 0, f.first->engine(), f.listener());
    layer_data_mode_option_menu no_disk(nullptr, false, 1, f.first->engine(), f.listener());
    layer_data_mode_option_menu cleaner_only(nullptr, true, 2, f.first->engine(), f.listener());
    EXPECT_EQ(f.shown(all), "[x] read from HDD\n"
                            "[ ] read from RAM\n"
                            "-----\n"
                            "[ ] Elastique\n"
                            "-----\n"
                            "[ ] auto RAM cleaner active\n"
                            "[ ] reset auto RAM cleaner\n");
    EXPECT_EQ(f.shown(no_disk), "[ ] read from RAM\n"
                                "-----\n"
                                "[ ] Elastique\n");
    EXPECT_EQ(f.shown(cleaner_only), "[ ] auto RAM cleaner active\n"
                                     "[ ] reset auto RAM cleaner\n");
    EXPECT_EQ(all.get_text(), "") << "the set of every item names nothing";
    EXPECT_EQ(no_disk.get_text(), "RF-HDD") << "a new layer streams from disk";
    EXPECT_EQ(cleaner_only.get_text(), "off");
}

// Switching the source reloads every sample from the new source between the editor's
// blocking and unblocking events; choosing the source the layer has changes nothing.
TEST(LayerDataModeOptionMenu, TheDataSourceReloadsTheSamplesFromThere) {
    data_mode_case f;
    ASSERT_TRUE(f.loaded(0) && f.loaded(1));
    EXPECT_TRUE(f.streamed(0));
    ASSERT_TRUE(f.choose(*f.source, "read from RAM"));
    EXPECT_EQ(f.layer->get_data_source(), dsp::sampler::layer_audio::read_from_ram);
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{dm_block, dm_redraw, dm_unblock}));
    EXPECT_TRUE(f.loaded(0) && f.loaded(1));
    EXPECT_FALSE(f.streamed(0) || f.streamed(1)) << "held in memory now";
    EXPECT_EQ(f.source->get_text(), "RF-RAM");
    EXPECT_EQ(f.shown(*f.source), "[ ] read from HDD\n"
                                  "[x] read from RAM\n"
                                  "-----\n"
                                  "[ ] Elastique\n");

    f.listener().events.clear();
    ASSERT_TRUE(f.choose(*f.source, "read from RAM"));
    EXPECT_TRUE(f.listener().events.empty()) << "nothing to reload";
    ASSERT_TRUE(f.choose(*f.source, "read from HDD"));
    EXPECT_TRUE(f.streamed(0) && f.streamed(1));
    EXPECT_EQ(f.source->get_text(), "RF-HDD");
}

TEST(LayerDataModeOptionMenu, ElastiqueSwitchesOnAndOffWithTheWholeReload) {
    data_mode_case f;
    f.layer->set_data_source(dsp::sampler::layer_audio::read_from_ram);
    f.reload();
    EXPECT_EQ(f.source->get_text(), "RF-RAM");
    ASSERT_TRUE(f.choose(*f.source, "Elastique"));
    EXPECT_EQ(f.layer->get_data_mode(), 1);
    EXPECT_EQ(f.at(0).sample().get_elastique_mode(), 1) << "the zones follow";
    EXPECT_TRUE(f.loaded(0) && f.loaded(1));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{dm_block, dm_redraw, dm_unblock, dm_pages, dm_refresh}));
    EXPECT_EQ(f.source->get_text(), "EL-RAM");
    EXPECT_NE(f.shown(*f.source).find("[x] Elastique"), std::string::npos);
    ASSERT_TRUE(f.choose(*f.source, "Elastique"));
    EXPECT_EQ(f.layer->get_data_mode(), 0);
    EXPECT_EQ(f.source->get_text(), "RF-RAM");
}

// A reload that fails still unblocks the editor (and refreshes after Elastique); the error is
// one alert.
TEST(LayerDataModeOptionMenu, AFailingReloadStillUnblocksTheEditor) {
    data_mode_case f;
    f.source->reload_samples = [](sampler_engine&, quendel::filez::audio_load_context&) {
        throw err::runtime_error("the disk went away");
    };
    ASSERT_TRUE(f.choose(*f.source, "Elastique"));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{dm_block, dm_redraw, dm_unblock, dm_pages, dm_refresh}));
    EXPECT_EQ(f.alert_texts(), std::vector<std::string>{"Holvo Oberlune: the disk went away"});
    f.listener().events.clear();
    ASSERT_TRUE(f.choose(*f.source, "read from RAM"));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{dm_block, dm_redraw, dm_unblock}));
    EXPECT_EQ(f.alert_texts().size(), 2u);
}

// Switched on, the cleaner lets go of the samples no voice started; switched off, it loads
// them again; the reset only zeroes the counts.
TEST(LayerDataModeOptionMenu, TheRamCleanerReleasesAndReloadsUnplayedSamples) {
    data_mode_case f;
    f.at(0).sample().count_play();
    f.at(1).set_flag(zone::flag_selected, true);
    ASSERT_TRUE(f.choose(*f.ram_cleaner, "auto RAM cleaner active"));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{dm_refresh, dm_cleaner}));
    EXPECT_TRUE(f.loaded(0));
    EXPECT_FALSE(f.loaded(1)) << "never played";
    EXPECT_EQ(f.layer->count_selected_zones(), 0);
    EXPECT_EQ(f.ram_cleaner->get_text(), "active");
    EXPECT_EQ(f.shown(*f.ram_cleaner), "[x] auto RAM cleaner active\n"
                                       "[ ] reset auto RAM cleaner (disabled)\n");

    f.listener().events.clear();
    ASSERT_TRUE(f.choose(*f.ram_cleaner, "auto RAM cleaner active"));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{dm_block, dm_redraw, dm_unblock, dm_cleaner}));
    EXPECT_TRUE(f.loaded(0) && f.loaded(1));
    EXPECT_EQ(f.ram_cleaner->get_text(), "off");
    EXPECT_EQ(f.shown(*f.ram_cleaner), "[ ] auto RAM cleaner active\n"
                                       "[ ] reset auto RAM cleaner\n");

    f.listener().events.clear();
    ASSERT_TRUE(f.choose(*f.ram_cleaner, "reset auto RAM cleaner"));
    EXPECT_EQ(f.at(0).sample().get_play_count(), 0);
    EXPECT_TRUE(f.loaded(0) && f.loaded(1));
    EXPECT_TRUE(f.listener().events.empty());
    EXPECT_EQ(f.ram_cleaner->get_text(), "off");
}

TEST(LayerDataModeOptionMenu, WithoutASingleLayerNothingShowsOrChanges) {
    data_mode_case f;
    f.layer->set_selected(false);
    EXPECT_EQ(f.source->get_text(), "");
    EXPECT_EQ(f.ram_cleaner->get_text(), "");
    EXPECT_EQ(f.shown(*f.source).find("[x]"), std::string::npos);
    f.choose(*f.source, "read from RAM");
    f.choose(*f.ram_cleaner, "auto RAM cleaner active");
    EXPECT_TRUE(f.listener().events.empty());
    EXPECT_EQ(f.layer->get_data_source(), dsp::sampler::layer_audio::read_from_disk);
    EXPECT_EQ(f.layer->get_flags() & dsp::sampler::layer_audio::flag_auto_ram_cleaner, 0u);
}

} // namespace
