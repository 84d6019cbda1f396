// The strip's volume scale (the fader's fourth-power travel, the display linear in dB), and the
// reference levels both controls store when a gesture starts.
#include "editor/mixer/mixer_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "strip_row_fixture.h"

namespace strip_volume_tests {

using namespace VST::quendel;

TEST(MixerVolume, TheFaderTravelsTheFourthPowerAndTheDisplayIsLinearInDecibels) {
    const struct {
        float fader;
        float db;
    } fader_rows[] = {{1.0f, 12.0f}, {0.683f, 0.0f}, {0.0f, -120.0f}, {0.5f, -9.0f}, {2.0f, 12.0f}, {-1.0f, -120.0f}};
    for (const auto& r : fader_rows) {
        SCOPED_TRACE(r.fader);
        EXPECT_NEAR(strip_volume::db_of_normalized(strip_volume::normalized_of_fader(r.fader)), r.db, 0.051f);
    }
    EXPECT_NEAR(strip_volume::fader_of_db(0.0f), 0.683f, 0.001f);
    const struct {
        float display;
        float db;
    } display_rows[] = {{1.0f, 12.0f}, {0.5f, -54.0f}, {0.25f, -87.0f}, {0.0f, -120.0f},
                        {std::numeric_limits<float>::quiet_NaN(), -120.0f}};
    for (const auto& r : display_rows) {
        SCOPED_TRACE(r.display);
        EXPECT_NEAR(strip_volume::db_of_normalized(r.display), r.db, 0.051f);
        if (!std::isnan(r.display)) {
            EXPECT_NEAR(strip_volume::normalized_of_db(r.db), r.display, 1e-4f);
        }
    }
    // Equal steps of the display are equal steps in dB; the fader's are finer near 0 dB.
    const float step = strip_volume::db_of_normalized(0.6f) - strip_volume::db_of_normalized(0.5f);
    EXPECT_NEAR(strip_volume::db_of_normalized(0.9f) - strip_volume::db_of_normalized(0.8f), step, 0.11f);
    const float near_zero = strip_volume::db_of_normalized(strip_volume::normalized_of_fader(0.7f)) -
                            strip_volume::db_of_normalized(strip_volume::normalized_of_fader(0.6f));
    const float near_floor = strip_volume::db_of_normalized(strip_volume::normalized_of_fader(0.2f)) -
                             strip_volume::db_of_normalized(strip_volume::normalized_of_fader(0.1f));
    EXPECT_LT(near_zero, near_floor);
}

TEST(MixerVolume, AGestureOnEitherControlStoresTheReferenceLevels) {
    for (const int32_t tag : {strip_test::channel_edit::tag_fader, strip_test::channel_edit::tag_volume_display}) {
        SCOPED_TRACE(tag);
        strip_test::strip_row_fixture f;
        const int32_t id = f.first_of(strip_test::channel::kind_layer);
        f.find(id)->set_volume_db(-6.0f);
        auto& groups = f.mixer().get_groups().get_groups();
        dsp::mixer::channel_group g;
        g.name = "g";
        g.id = 3;
        g.add_member(id, -2.0f);
        g.members[0].drag_reference = 5.0f;
        groups.push_back(g);
        f.show();
        EXPECT_NE(f.find(id)->get_drag_reference_db(), -6.0f);
        const CRect r = f.strip_of(id)->control(tag)->getViewSize();
        f.driver.mouse_down(r.left + 3, r.top + 3);
        f.driver.mouse_up(r.left + 3, r.top + 3);
        EXPECT_EQ(f.find(id)->get_drag_reference_db(), -6.0f);
        EXPECT_EQ(f.mixer().get_groups().get_groups().back().members[0].drag_reference, -2.0f);
    }
}

} // namespace strip_volume_tests
