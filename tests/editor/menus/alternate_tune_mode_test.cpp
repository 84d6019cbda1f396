// The alternate tuning direction menu on a real layer whose tuning has two scales: the
// direction decides which scale fills which table, and every choice recomputes and marks.
#include "editor/menus/alternate_tune_mode.h"

#include <gtest/gtest.h>

#include "routing_menu_fixture.h"

namespace {

using VST::quendel::alternate_tune_mode;

struct tune_case : routing_test::routing_fixture {
    tune_case() {
        tuning& t = layer->get_tuning();
        t.set_flags(t.get_flags() | tuning::flag_two_tables);
        // The second scale a quarter tone sharp at key 1.
        t.second_steps()[1] = tuning::step_text("150");
        t.set_mode(0);
        t.update_table();
        t.set_modified(false);
        layer->set_modified(false);
    }
    tuning& t() { return layer->get_tuning(); }
};

TEST(AlternateTuneMode, EveryChoiceRecomputesTheTablesAndMarksTheTuning) {
    tune_case f;
    alternate_tune_mode m(nullptr, f.engine);
    EXPECT_EQ(m.get_text(), "upwards");
    const int32_t key = f.t().get_root_key() + 1;
    const float upwards_a = f.t().table_a()[std::size_t(key)];
    ASSERT_NE(upwards_a, f.t().table_b()[std::size_t(key)]);

    ASSERT_TRUE(f.choose(m, "downwards"));
    EXPECT_EQ(f.t().get_mode(), 1);
    EXPECT_NE(f.t().table_a()[std::size_t(key)], upwards_a) << "the tables were recomputed";
    EXPECT_TRUE(f.t().is_modified());
    EXPECT_TRUE(f.layer->is_modified());
    EXPECT_EQ(m.get_text(), "downwards");
    EXPECT_NE(f.opened(m).find("[x] downwards\n"), std::string::npos);

    // The checked item again: the tables follow steps edited meanwhile without a recompute.
    f.t().second_steps()[1] = tuning::step_text("175");
    f.t().set_modified(false);
    const float stale = f.t().table_b()[std::size_t(key)];
    ASSERT_TRUE(f.choose(m, "downwards"));
    EXPECT_NE(f.t().table_b()[std::size_t(key)], stale);
    EXPECT_TRUE(f.t().is_modified());
}

TEST(AlternateTuneMode, WithoutASingleLayerOrAnotherDirectionNothingIsShown) {
    tune_case f;
    alternate_tune_mode m(nullptr, f.engine);
    f.t().set_mode(7); // from a project
    EXPECT_EQ(m.get_text(), "");
    EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos);
    f.t().set_mode(0);
    f.layer->set_selected(false);
    EXPECT_EQ(m.get_text(), "");
    ASSERT_TRUE(f.choose(m, "downwards"));
    EXPECT_EQ(f.t().get_mode(), 0);
    EXPECT_FALSE(f.t().is_modified());
    EXPECT_FALSE(f.layer->is_modified());
}

} // namespace
