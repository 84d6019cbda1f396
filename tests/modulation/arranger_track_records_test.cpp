// The arranger's queries on the edited slot's pattern (file, bypass, name, the playing bank's
// zone chunk) and its bank maintenance: creating a bank after the last and removing the edited
// one with its patterns, the banks above moving down.
#include <gtest/gtest.h>

#include <string>

#include "arranger_fixtures.h"
#include "modulation/arranger_dsp_module.h"

using namespace dsp::sampler;

namespace {

std::unique_ptr<arranger_dsp_module> arranger_for_records() {
    return std::make_unique<arranger_dsp_module>("ARRANGER 1", 3, module_open, nullptr, 0,
                                                 arranger_test::plain_settings(), arranger_dsp_module::mode_medium, 0, 0);
}

midi::midi_region named_pattern(const std::string& name) {
    midi::midi_region r = arranger_test::pattern({{0, 480, 60, 100}});
    r.name = name;
    return r;
}

// "id:keyswitch" per bank, then "bank/slot:name" per pattern.
std::string records_of(const arranger_dsp_module& m) {
    std::string out;
    for (const arranger_track_bank& b : m.get_banks()) out += std::to_string(b.id) + ":" + std::to_string(b.keyswitch) + " ";
    out += "|";
    for (const arranger_track_region& r : m.get_track_regions())
        out += " " + std::to_string(r.bank) + "/" + std::to_string(r.slot) + ":" + r.zone.name();
    return out;
}

TEST(ArrangerTrackRecords, TheEditedSlotsPattern) {
    auto m = arranger_for_records();
    m->set_edit_slot(5);
    // No pattern: no file, not bypassed, the toggle does nothing, the module's own region's name.
    EXPECT_FALSE(m->current_has_track_file());
    EXPECT_FALSE(m->current_track_bypassed());
    m->toggle_current_track_bypass();
    EXPECT_FALSE(m->current_track_bypassed());
    EXPECT_EQ(m->current_track_file_name(), "");
    EXPECT_EQ(m->active_track_zone_chunk(5), "");

    m->set_track_region(0, 5, named_pattern("Verse.mid"));
    EXPECT_TRUE(m->current_has_track_file());
    EXPECT_EQ(m->current_track_file_name(), "Verse.mid");
    m->toggle_current_track_bypass();
    EXPECT_TRUE(m->current_track_bypassed());
    m->toggle_current_track_bypass();
    EXPECT_FALSE(m->current_track_bypassed());
    // A pattern without a name holds no file.
    m->set_track_region(0, 6, named_pattern(""));
    m->set_edit_slot(6);
    EXPECT_FALSE(m->current_has_track_file());
}

TEST(ArrangerTrackRecords, CopyTakesThePlayingBanksZone) {
    auto m = arranger_for_records();
    m->create_bank();
    m->set_track_region(0, 1, named_pattern("Playing.mid"));
    m->set_track_region(1, 1, named_pattern("Edited.mid"));
    m->set_edit_bank(1);
    m->set_edit_slot(1);
    m->set_playing_bank(0);
    EXPECT_EQ(m->current_track_file_name(), "Edited.mid");
    const std::string chunk = m->active_track_zone_chunk(1);
    ASSERT_GE(chunk.size(), 8u);
    EXPECT_EQ(chunk.substr(0, 4), "zone");
    EXPECT_NE(chunk.find("Playing.mid"), std::string::npos);
    EXPECT_EQ(chunk.find("Edited.mid"), std::string::npos);
    EXPECT_EQ(m->active_track_zone_chunk(2), "") << "no pattern in the playing bank";
}

TEST(ArrangerTrackRecords, CreatingBanks) {
    auto m = arranger_for_records();
    m->create_bank();
    EXPECT_EQ(records_of(*m), "0:-1 1:-1 |") << "every key -1: the new one -1";
    EXPECT_EQ(m->get_edit_bank(), 1);
    m->set_bank_keyswitch(1, 60);
    m->create_bank();
    EXPECT_EQ(records_of(*m), "0:-1 1:60 2:61 |");
    EXPECT_EQ(m->get_edit_bank(), 2);
}

TEST(ArrangerTrackRecords, RemovingTheEditedBank) {
    struct row {
        int32_t banks;
        int32_t edited;
        const char* after;
        int32_t edited_after;
    };
    const row rows[] = {
        {1, 0, "0:-1 | 0/1:b0", 0},
        {3, 0, "0:-1 1:-1 | 0/1:b1 0/2:b1 1/1:b2", 0},
        {3, 1, "0:-1 1:-1 | 0/1:b0 1/1:b2", 1},
        {3, 2, "0:-1 1:-1 | 0/1:b0 1/1:b1 1/2:b1", 1},
    };
    for (const row& r : rows) {
        auto m = arranger_for_records();
        for (int32_t b = 1; b < r.banks; ++b) m->create_bank();
        for (int32_t b = 0; b < r.banks; ++b) {
            m->set_track_region(b, 1, named_pattern("b" + std::to_string(b)));
            if (b == 1) m->set_track_region(b, 2, named_pattern("b1"));
        }
        m->set_edit_bank(r.edited);
        m->remove_current_bank();
        EXPECT_EQ(records_of(*m), r.after) << r.banks << " banks, edited " << r.edited;
        EXPECT_EQ(m->get_edit_bank(), r.edited_after);
    }
}

} // namespace
