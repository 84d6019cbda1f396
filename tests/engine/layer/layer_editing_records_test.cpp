// The small records and queries of the layer that the editing views share: the mapping rows
// selected, the zones copied into a caller's vector, the played-note record copied under its
// lock, the first selected zone.
#include <gtest/gtest.h>

#include <limits>

#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/layer/locked_pointer_list.h"
#include "layer_fixtures.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

TEST(LayerEditingRecords, SelectedMappingRowsCountSectionsAndTheTwoFileRows) {
    layer_audio layer("layer", 0);
    layer.clear_flags(layer_audio::flag_show_unsectioned | layer_audio::flag_show_midi_file_zones);
    EXPECT_EQ(layer.count_selected_mapping_rows(), 0);
    for (int32_t id : {1, 2, 3}) {
        auto s = test_support::section(0, "s");
        s->set_flag(keygroup::flag_shown, id != 2);
        layer.add_keygroup(std::move(s));
    }
    EXPECT_EQ(layer.count_selected_mapping_rows(), 2);
    layer.set_flags(layer_audio::flag_show_unsectioned);
    EXPECT_EQ(layer.count_selected_mapping_rows(), 3);
    layer.set_flags(layer_audio::flag_show_midi_file_zones);
    EXPECT_EQ(layer.count_selected_mapping_rows(), 4) << "above the three sections";
}

TEST(LayerEditingRecords, ZonesCopiedIntoTheCallersVectorReplaceWhatItHeld) {
    layer_audio layer("layer", 0);
    layer.add_zone(test_support::midi_zone(10, 20));
    layer.add_zone(test_support::midi_zone(30, 40));
    dsp::sampler::zone_vector mine{dsp::sampler::zone_ptr(new dsp::sampler::zone(test_support::midi_zone(0, 1)))};
    const dsp::sampler::zone_ptr old = mine[0];
    const uint64_t layer_holds = layer.get_zones()[0]->get_reference_count() - 1;
    layer.copy_zones_to(mine);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]->get_key_low(), 10);
    EXPECT_EQ(mine[1]->get_key_low(), 30);
    EXPECT_EQ(mine[0]->get_reference_count(), layer_holds + 1) << "one more, the copy's";
    EXPECT_EQ(old->get_reference_count(), 1u) << "the earlier reference went";
}

TEST(LayerEditingRecords, APointerListIsCopiedWholeUnderItsLock) {
    dsp::sampler::locked_pointer_list<uint8_t> source;
    source.items = {60, 64, 67};
    source.flag = 1;
    dsp::sampler::locked_pointer_list<uint8_t> copy;
    copy.items = {1};
    dsp::sampler::copy_pointer_list_locked(source, copy);
    EXPECT_EQ(copy.items, (std::vector<uint8_t>{60, 64, 67}));
    EXPECT_EQ(copy.flag, 1);
    EXPECT_TRUE(source.lock.try_lock()) << "released";
    source.lock.unlock();

    layer_audio layer("layer", 0);
    dsp::sampler::copy_pointer_list_locked(layer.get_played_notes(), copy);
    EXPECT_TRUE(copy.items.empty());
}

TEST(LayerEditingRecords, TheFirstSelectedZoneComesWithAReference) {
    layer_audio layer("layer", 0);
    layer.add_zone(test_support::midi_zone(10, 20));
    const dsp::sampler::zone_ptr only = layer.get_zones()[0];
    const uint64_t count = only->get_reference_count();
    EXPECT_EQ(layer.get_first_selected_zone(), nullptr);
    EXPECT_EQ(only->get_reference_count(), count) << "no reference left behind";
    only->set_flag(dsp::sampler::zone::flag_selected, true);
    const dsp::sampler::zone_ptr found = layer.get_first_selected_zone();
    EXPECT_EQ(found, only);
    EXPECT_EQ(only->get_reference_count(), count + 1);
}

TEST(LayerEditingRecords, ANewSectionsSendRestsOnItsClampedLevel) {
    struct level_case {
        float db, level, gain;
    } cases[] = {{0.0f, 0.0f, 1.0f},
                 {-120.0f, -120.0f, 0.0f},
                 {-200.0f, -120.0f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), -120.0f, 0.0f},
                 {20.0f, 12.0f, 4.0f}};
    for (const level_case& c : cases) {
        dsp::sampler::smoothed_volume send;
        dsp::sampler::smoothed_volume_init(send, 0, 0, c.db);
        EXPECT_EQ(send.level.get(), c.level) << c.db;
        EXPECT_FLOAT_EQ(send.gain.get_current(), c.gain) << c.db;
        EXPECT_FLOAT_EQ(send.gain.get_target(), c.gain) << c.db;
        EXPECT_EQ(send.gain.get_frames_left(), 0u) << "at rest";
    }
}

} // namespace
