// The construction plan: small plans made by the test's own area, committed by a real opening
// of the editor; the table's rules, the run's order, and what an error leaves behind.
#include "editor/core/construction_plan.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/sync/log_capture.h"
#include "construction_test_support.h"

namespace plan_tests {

using namespace construction_test;
using VST::quendel::construction_error;
using VST::quendel::construction_plan;
using VST::quendel::container_id;
using VST::quendel::run_position;

class ConstructionPlan : public ::testing::Test, public editor_fixture {
protected:
    // The frame and this area only.
    void area(std::function<void(construction_plan&)> f) { editor->construction_areas = {std::move(f)}; }
    std::vector<std::string> alerts() {
        std::vector<std::string> texts;
        for (const platform::ui::alert& a : ui.alerts_asked()) texts.push_back(a.message);
        return texts;
    }
    // Every entry null or in the frame's tree, none twice.
    void expect_table_sound() {
        ASSERT_EQ(editor->controls.size(), 991u);
        std::set<platform::gui::CView*> seen;
        for (size_t i = 0; i < editor->controls.size(); ++i) {
            platform::gui::CView* v = editor->controls[i];
            if (!v) continue;
            EXPECT_TRUE(in_tree(v, editor->getFrame())) << "entry " << i;
            EXPECT_TRUE(seen.insert(v).second) << "entry " << i << " twice";
        }
    }
};

// A broken rule is a construction error that names the entry; the editor still opens, shows
// it in one alert and keeps what was placed before.
TEST_F(ConstructionPlan, ABrokenRuleIsAConstructionErrorNamingTheEntry) {
    struct broken {
        const char* name;
        std::function<void(construction_plan&, int&)> place;
        int32_t entry;
        const char* words;
        int made = 2;     // with the control placed before
        int refused = 1;  // released by the refusal
    };
    const broken rows[] = {
        {"placed twice",
         [](construction_plan& p, int& ends) {
             p.place(57, container_id::page_0, new counted_control(-57, ends));
             p.place(57, container_id::left_strip, new counted_control(-57, ends));
         },
         57, "entry 57 is placed twice", 3},
        {"a tag that is not -entry",
         [](construction_plan& p, int& ends) { p.place(58, container_id::page_0, new counted_control(-59, ends)); }, 58,
         "entry 58 holds a view with tag -59"},
        {"past the last entry",
         [](construction_plan& p, int& ends) { p.place(991, container_id::page_0, new counted_control(-991, ends)); },
         991, "entry 991 lies past the table's last entry 990"},
        {"an empty entry of the table",
         [](construction_plan& p, int& ends) { p.place(8, container_id::page_0, new counted_control(-8, ends)); }, 8,
         "entry 8 is one of the table's empty entries"},
        {"a tag of its own where the entry takes none",
         [](construction_plan& p, int& ends) { p.place(304, container_id::page_0, new counted_control(-304, ends)); },
         304, "entry 304 holds a view with tag -304"},
        {"the remove-library button's entry with its own tag",
         [](construction_plan& p, int& ends) { p.place(990, container_id::page_0, new counted_control(-990, ends)); },
         990, "entry 990 holds a view with tag -990"},
        {"one view at two entries",
         [](construction_plan& p, int& ends) {
             auto* twice = p.place(60, container_id::page_0, new counted_control(-60, ends));
             p.place(60 + 1, container_id::page_0, twice);
         },
         61, "entry 61: the view is placed already", 2, 0},
        {"a pending entry",
         [](construction_plan& p, int& ends) {
             p.pending(304, "VST::quendel::layer_edit_view");
             p.place(304, container_id::page_0, new counted_control(0, ends));
         },
         304, "entry 304 is pending (VST::quendel::layer_edit_view)"},
    };
    for (const broken& row : rows) {
        SCOPED_TRACE(row.name);
        int ends = 0;
        int32_t caught = -100;
        std::string message;
        area([&](construction_plan& p) {
            p.place(2, container_id::page_0, new counted_control(-2, ends));
            try {
                row.place(p, ends);
            } catch (const construction_error& e) {
                caught = e.entry();
                message = e.what();
                throw;
            }
        });
        ASSERT_TRUE(open());
        EXPECT_EQ(caught, row.entry);
        EXPECT_NE(message.find(row.words), std::string::npos) << message;
        EXPECT_EQ(alerts().back(), message);
        // The refused view is gone; the ones placed before lie in the tree.
        EXPECT_EQ(ends, row.refused);
        ASSERT_NE(editor->control_by_tag(-2), nullptr);
        expect_table_sound();
        dispatch(effEditClose);
        EXPECT_EQ(ends, row.made);
    }
}

TEST_F(ConstructionPlan, TheEntriesThatTakeNoTagAPositiveTagOrAnotherTagAcceptTheirViews) {
    int ends = 0;
    platform::gui::CView *tagless = nullptr, *positive = nullptr, *image = nullptr, *button = nullptr,
                         *member = nullptr;
    area([&](construction_plan& p) {
        tagless = p.place(304, container_id::left_strip, new platform::gui::CView(CRect(0, 0, 5, 5)));
        positive = p.place(238, container_id::settings_page, new counted_control(238, ends));
        image = p.place(651, container_id::page_1, new counted_control(INT32_MIN, ends));
        button = p.place(990, container_id::settings_page, new counted_control(-951, ends));
        // Entry 315 belongs to the view at 260, which adds it itself.
        auto* owner = p.place(260, container_id::mixer_upper_panel,
                              new platform::gui::CViewContainer(CRect(0, 0, 50, 50), editor->getFrame()));
        member = p.place_member(315, new counted_control(-315, ends), 260);
        p.after_added(260, [member_view = member, owner](platform::gui::CView&) { owner->addView(member_view); });
    });
    ASSERT_TRUE(open());
    EXPECT_TRUE(ui.alerts_asked().empty());
    EXPECT_EQ(editor->controls[304], tagless);
    EXPECT_EQ(editor->controls[238], positive);
    EXPECT_EQ(editor->controls[651], image);
    EXPECT_EQ(editor->controls[990], button);
    EXPECT_EQ(editor->controls[315], member);
    // A lookup by tag finds the view at -tag only: 951 is the custom control label's entry.
    EXPECT_EQ(editor->control_by_tag(-951), nullptr);
    EXPECT_EQ(editor->control_by_tag(238), nullptr);
    expect_table_sound();
    dispatch(effEditClose);
    EXPECT_EQ(ends, 4);
}

// Whatever order the area places them in, a container takes its views in the run's order, so
// that a later view draws over an earlier one and takes the click first.
TEST_F(ConstructionPlan, AContainerTakesItsViewsInTheRunsOrderAndTheTableByEntry) {
    int ends = 0;
    platform::gui::CView *a = nullptr, *b = nullptr, *between = nullptr, *c = nullptr;
    area([&](construction_plan& p) {
        c = p.place(30, container_id::page_0, new counted_control(-30, ends, CRect(0, 0, 40, 40)));
        a = p.place(5, container_id::page_0, new counted_control(-5, ends, CRect(0, 0, 40, 40)));
        between = p.place_untabled(container_id::page_0, new counted_control(0, ends, CRect(0, 0, 40, 40)),
                                   run_position{5, 1});
        b = p.place(6, container_id::page_0, new counted_control(-6, ends, CRect(0, 0, 40, 40)));
    });
    ASSERT_TRUE(open());
    platform::gui::CViewContainer* page = editor->root_container;
    ASSERT_EQ(page->getNbViews(), 4);
    EXPECT_EQ(page->getView(0), a);
    EXPECT_EQ(page->getView(1), between);
    EXPECT_EQ(page->getView(2), b);
    EXPECT_EQ(page->getView(3), c);
    EXPECT_EQ(page->getViewAt(CPoint(10, 10)), c);
    EXPECT_EQ(editor->controls[5], a);
    EXPECT_EQ(editor->controls[6], b);
    EXPECT_EQ(editor->controls[30], c);
    EXPECT_EQ(std::count(editor->controls.begin(), editor->controls.end(), nullptr), 991 - 3);
    dispatch(effEditClose);
}

// The setters run once the view lies in its container, in the run's order.
TEST_F(ConstructionPlan, TheSettersRunAfterTheViewLiesInItsContainer) {
    int ends = 0;
    std::vector<std::string> seen;
    area([&](construction_plan& p) {
        VST::quendel::after_adding then;
        then.value = 0.75f;
        then.default_value = 0.25f;
        then.hidden = true;
        then.mouseable_area = CRect(1, 2, 3, 4);
        p.place(40, container_id::page_0, new counted_control(-40, ends), then);
        p.place(20, container_id::page_0, new counted_control(-20, ends));
        for (int32_t entry : {40, 20})
            p.after_added(entry, [&seen, entry](platform::gui::CView& v) {
                seen.push_back(std::to_string(entry) + (v.getParentView() ? " in its container" : " alone"));
            });
    });
    ASSERT_TRUE(open());
    auto* c = static_cast<platform::gui::CControl*>(editor->controls[40]);
    EXPECT_EQ(c->getValue(), 0.75f);
    EXPECT_EQ(c->getDefaultValue(), 0.25f);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(c->getMouseableArea(), CRect(1, 2, 3, 4));
    EXPECT_EQ(seen, (std::vector<std::string>{"20 in its container", "40 in its container"}));
    dispatch(effEditClose);
}

// An error part-way through an area: what was placed goes into the tree, what was made but not
// placed is released, every entry is null or in the tree, and the next opening starts afresh.
TEST_F(ConstructionPlan, AnAreaFailingPartWayLeavesNoViewBehindAndATableOfViewsInTheTree) {
    for (const int fail_after : {0, 1, 3}) {
        SCOPED_TRACE(fail_after);
        const size_t alerts_before = alerts().size();
        int ends = 0, made = 0;
        area([&](construction_plan& p) {
            for (int32_t entry : {2, 3, 4, 5}) {
                if (made == fail_after) {
                    // Made, not yet placed: the plan never saw it; the area releases it.
                    auto* orphan = new counted_control(-entry, ends);
                    ++made;
                    orphan->forget();
                    throw err::runtime_error("refused at entry " + std::to_string(entry));
                }
                p.place(entry, container_id::page_0, new counted_control(-entry, ends));
                ++made;
            }
        });
        ASSERT_TRUE(open());
        EXPECT_EQ(alerts().size(), alerts_before + 1);
        EXPECT_EQ(ends, 1);
        expect_table_sound();
        int placed = 0;
        for (platform::gui::CView* v : editor->controls) placed += v != nullptr;
        EXPECT_EQ(placed, fail_after);
        EXPECT_NE(editor->main_view, nullptr);
        dispatch(effEditIdle);
        dispatch(effEditClose);
        EXPECT_EQ(ends, made);
    }
}

// Without a commit the plan releases every view it holds, the containers with them.
TEST_F(ConstructionPlan, APlanLeftWithoutACommitReleasesWhatItHolds) {
    int ends = 0;
    {
        construction_plan plan(*editor);
        VST::quendel::construct_frame(plan);
        plan.place(2, container_id::page_0, new counted_control(-2, ends));
        plan.place_untabled(container_id::left_strip, new counted_control(0, ends), {3, 1});
        EXPECT_EQ(plan.entry(2) != nullptr, true);
    }
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(editor->controls.empty());
}

TEST_F(ConstructionPlan, ACommitRunsOnceAndNothingIsPlacedAfterIt) {
    int ends = 0;
    std::string second, late;
    area([&](construction_plan& p) {
        p.link([&](construction_plan& q) {
            try {
                q.commit();
            } catch (const construction_error& e) {
                second = e.what();
            }
            try {
                q.place(9, container_id::page_0, new counted_control(-9, ends));
            } catch (const construction_error& e) {
                late = e.what();
            }
        });
    });
    ASSERT_TRUE(open());
    EXPECT_NE(second.find("committed twice"), std::string::npos) << second;
    EXPECT_NE(late.find("after the commit"), std::string::npos) << late;
    EXPECT_EQ(ends, 1);
    dispatch(effEditClose);
}

// The links between areas run last, with every view in its place, and only on a whole run.
TEST_F(ConstructionPlan, LinksRunLastWithTheTableFilledAndOnlyAfterAWholeRun) {
    int ends = 0;
    platform::gui::CView* seen = nullptr;
    bool in_container = false;
    area([&](construction_plan& p) {
        p.link([&](construction_plan&) {
            seen = editor->controls[285];
            in_container = seen && seen->getParentView() == editor->root_container;
        });
        p.place(285, container_id::page_0, new counted_control(-285, ends));
    });
    ASSERT_TRUE(open());
    EXPECT_EQ(seen, editor->controls[285]);
    EXPECT_TRUE(in_container);
    dispatch(effEditClose);

    seen = nullptr;
    area([&](construction_plan& p) {
        p.link([&](construction_plan&) { seen = editor->controls[285]; });
        p.place(285, container_id::page_0, new counted_control(-285, ends));
        throw err::runtime_error("refused");
    });
    ASSERT_TRUE(open());
    EXPECT_EQ(seen, nullptr);
    EXPECT_NE(editor->controls[285], nullptr);
    dispatch(effEditClose);
}

// The construction's log line comes before anything of the construction, at level 8 to the log
// file and the console.
TEST_F(ConstructionPlan, TheConstructionLogsItsStartFirst) {
    test_support::log_capture log;
    bool logged_before_the_area = false;
    area([&](construction_plan&) {
        for (const test_support::log_entry& e : log.at_level(err::log_level_debug))
            logged_before_the_area |= e.message == "constructing gui controls" && e.targets == 3;
    });
    ASSERT_TRUE(open());
    EXPECT_TRUE(logged_before_the_area);
    std::vector<std::string> steps;
    for (const test_support::log_entry& e : log.at_level(err::log_level_debug))
        if (e.message == "initialize gui" || e.message == "constructing gui controls" || e.message == "gui initialized")
            steps.push_back(e.message);
    EXPECT_EQ(steps, (std::vector<std::string>{"initialize gui", "constructing gui controls", "gui initialized"}));
}

TEST(ConstructionPlanRules, TheTablesEmptyAndUntaggedEntriesAreThoseOfTheConstruction) {
    const struct {
        int32_t entry;
        int32_t tag;
        bool allowed;
    } rows[] = {
        {0, 0, false},          {1, -1, false},        {2, -2, true},          {8, -8, false},
        {14, -14, false},       {15, -15, true},       {121, -121, false},     {164, -164, false},
        {165, -165, true},      {238, 238, true},      {238, -238, false},     {259, 259, true},
        {260, 0, true},         {260, -260, false},    {315, -315, true},      {365, INT32_MIN, true},
        {365, -365, false},     {418, -418, false},    {651, INT32_MIN, true}, {660, 0, true},
        {814, -814, false},     {829, -829, false},    {830, -830, true},      {951, -951, true},
        {989, -989, true},      {990, -951, true},     {990, -990, false},     {991, -991, false},
        {-1, 1, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(construction_plan::tag_allowed(r.entry, r.tag), r.allowed) << r.entry << " " << r.tag;
    int32_t empty = 0;
    for (int32_t i = 0; i <= 990; ++i) empty += construction_plan::is_null_entry(i);
    // The construction's list of empty entries, counted.
    EXPECT_EQ(empty, 192);
}

} // namespace plan_tests
