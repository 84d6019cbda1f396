// The delay and filter delay panels: the arrangement by layout (heights, the rows shown with
// their labels and places, the switches), rows that keep to the view wherever it lies, the
// edits with link and sync, the resets and texts, the band filter's ends that never cross and
// its bar, every note item read back through the module, and the sound that follows the panel.
#include "editor/effects/delay_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/automated_control_menu.h"
#include "controls/difference_meter.h"
#include "controls/param_display_deluxe.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "delay_panel_checks.h"
#include "editor/effects/filter_delay_module_edit_view.h"

namespace {

using namespace effect_test;
using dsp::sampler::delay_dsp_fx_module;
using dsp::sampler::filter_delay_dsp_fx_module;
using VST::quendel::delay_module_edit_view;
using VST::quendel::filter_delay_module_edit_view;
using VST::quendel::module_fx_edit_view;
using delay_rig = effect_view_rig<delay_module_edit_view, delay_dsp_fx_module>;
using filter_delay_rig = effect_view_rig<filter_delay_module_edit_view, filter_delay_dsp_fx_module>;

// Free running, unlinked.
template <class M>
std::unique_ptr<M> delay_free_running(std::unique_ptr<M> m) {
    m->set_options(0);
    return m;
}

// The shown rows of the channel list: label and y below the view's top, top to bottom.
std::vector<std::pair<std::string, int>> delay_shown_rows(const module_fx_edit_view& view) {
    std::vector<std::pair<std::string, int>> rows;
    for (VST::Controls::CVSTControl* c : view.get_controls()) {
        // The displays are text fields too.
        auto* label = dynamic_cast<VST::Controls::text_edit*>(c);
        if (!label || !c->isVisible() || dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(c)) continue;
        rows.emplace_back(label->text, int(c->getViewSize().top - view.getViewSize().top));
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return rows;
}

std::set<int32_t> delay_shown_tags(const module_fx_edit_view& view) {
    std::set<int32_t> tags;
    for (VST::Controls::CVSTControl* c : view.get_controls())
        if (c->isVisible()) tags.insert(c->getTag());
    return tags;
}

using delay_rows_t = std::vector<std::pair<std::string, int>>;
delay_rows_t delay_rows_from(std::initializer_list<const char*> labels) {
    delay_rows_t rows;
    int y = 37;
    for (const char* l : labels) {
        if (*l) rows.emplace_back(l, y);
        y += 15;
    }
    return rows;
}

TEST(DelayModuleEditView, ArrangesItselfByTheLayout) {
    const struct {
        const char* layout;
        int32_t id;
        int32_t height;
        delay_rows_t rows;
    } cases[] = {
        {"mono", 0, 54, {}},
        {"stereo", 1, 88, {}},
        {"centre only", 2, 60, delay_rows_from({"C"})},
        {"one generic channel", 29, 60, {}},
        {"5.1 DD Film", layout_named("5.1 DD Film"), 135, delay_rows_from({"L", "C", "R", "Ls", "Rs", "LFE"})},
        {"5.1 Music", layout_named("5.1 Music"), 135, delay_rows_from({"L", "R", "C", "LFE", "Ls", "Rs"})},
        {"10.1", layout_named("10.1 VST"), 210,
         delay_rows_from({"L", "R", "C", "LFE", "Ls", "Rs", "Cs/S", "L2", "R2", "Lc", "Rc"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        delay_rig rig(delay_free_running(new_delay(c.id > 1)), layout_of(c.id));
        ASSERT_NE(rig.view, nullptr);
        EXPECT_EQ(rig.view->get_height(), c.height);
        EXPECT_EQ(rig.view->getViewSize().height(), c.height);
        EXPECT_EQ(delay_shown_rows(*rig.view), c.rows);
        const std::set<int32_t> tags = delay_shown_tags(*rig.view);
        if (c.id == 0) {
            EXPECT_EQ(tags, (std::set<int32_t>{0, 1, 2, 21, 23, 24, 25, 26}));
        }
        if (c.id == 1) {
            EXPECT_EQ(tags, (std::set<int32_t>{0, 1, 2, 11, 13, 14, 15, 16, 18, 19, 20, 26}));
        }
        if (c.id == 2) {
            EXPECT_EQ(tags, (std::set<int32_t>{0, 1, 2, 43, 53, 73, 83, 96, 97}));
        }
        if (c.id == 29) {
            EXPECT_EQ(tags, (std::set<int32_t>{0, 1, 2, 96, 97}));
        }
    }
    // No channel at all: the list's frame alone; more channels than the table holds: rows for
    // the positions it names, no read past them.
    for (const auto& [info, height] : {std::pair{dsp::sampler::audio_channel_info(2, 0), 45},
                                       std::pair{dsp::sampler::audio_channel_info(2, 60), 45 + 15 * 60}}) {
        delay_rig rig(delay_free_running(new_delay(true)), info);
        EXPECT_EQ(rig.view->get_height(), height);
        EXPECT_EQ(delay_shown_rows(*rig.view), height == 45 ? delay_rows_t{} : delay_rows_from({"C"}));
    }
    // Synced, each time gives way to its note menu in its place.
    delay_rig stereo(delay_free_running(new_delay()), layout_of(1));
    stereo.click(delay_module_edit_view::tag_sync);
    EXPECT_EQ(delay_shown_tags(*stereo.view), (std::set<int32_t>{0, 1, 2, 12, 13, 14, 15, 17, 18, 19, 20, 26}));
    delay_rig centre(delay_free_running(new_delay()), layout_of(2));
    centre.click(delay_module_edit_view::tag_list_sync);
    EXPECT_EQ(delay_shown_tags(*centre.view), (std::set<int32_t>{0, 1, 2, 43, 63, 73, 83, 96, 97}));
    EXPECT_EQ(centre.control(63)->getViewSize(), centre.control(53)->getViewSize());
    // Folded: the title strip alone, its look from 88 rows down.
    stereo.turn(module_fx_edit_view::tag_fold, 0.0f);
    EXPECT_EQ(stereo.view->get_height(), 18);
    EXPECT_EQ(delay_shown_tags(*stereo.view), (std::set<int32_t>{0, 1, 2}));
}

// A view away from the list's corner keeps its rows beside their labels, after a move and
// after a re-arrangement.
TEST(DelayModuleEditView, RowsKeepToTheViewWhereverItLies) {
    delay_rig rig(delay_free_running(new_delay(true)), layout_of(layout_named("5.1 DD Film")));
    const CRect placed(40, 300, 346, 300 + rig.view->get_height());
    rig.view->setViewSize(placed);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "moved" : "re-arranged");
        const delay_rows_t rows = delay_shown_rows(*rig.view);
        ASSERT_EQ(rows.size(), 6u);
        const int32_t slots[] = {0, 2, 1, 4, 5, 3};
        for (int k = 0; k < 6; ++k) {
            const CCoord y = placed.top + 37 + 15 * k;
            const int32_t s = slots[k];
            EXPECT_EQ(rig.control(delay_module_edit_view::row_tag(s, 0))->getViewSize(), CRect(45, y, 101, y + 13));
            EXPECT_EQ(rig.control(delay_module_edit_view::row_tag(s, 1))->getViewSize(), CRect(105, y, 161, y + 13));
            EXPECT_EQ(rig.control(delay_module_edit_view::row_tag(s, 3))->getViewSize(), CRect(165, y, 221, y + 13));
            EXPECT_EQ(rig.control(delay_module_edit_view::row_tag(s, 4))->getViewSize(), CRect(225, y, 281, y + 13));
        }
        rig.view->update_layout();
    }
}

TEST(DelayModuleEditView, EditsWithLinkAndSync) {
    {
        SCOPED_TRACE("mono row");
        delay_rig rig(delay_free_running(new_delay()), layout_of(0));
        rig.turn(21, 0.25f);
        const float left = rig.module->get_time(0);
        EXPECT_NEAR(left, 1.0f + std::round(0.25f * 14990.0f) / 10.0f, 1e-3);
        ASSERT_EQ(rig.sent().size(), 1u);
        EXPECT_EQ(rig.sent()[0].item.parameter, 8);
        EXPECT_FLOAT_EQ(rig.sent()[0].item.value, (left - 1.0f) / 1499.0f);
        EXPECT_FLOAT_EQ(rig.control(11)->getValue(), rig.control(21)->getValue());
    }
    {
        SCOPED_TRACE("sync off in stereo");
        auto m = delay_free_running(new_delay());
        m->set_options(delay_dsp_fx_module::option_sync);
        delay_rig rig(std::move(m), layout_of(1));
        EXPECT_TRUE(rig.control(12)->isVisible() && rig.control(17)->isVisible());
        rig.click(delay_module_edit_view::tag_sync);
        ASSERT_EQ(rig.sent().size(), 1u);
        EXPECT_EQ(rig.sent()[0].item.parameter, 41);
        EXPECT_EQ(rig.sent()[0].item.value, 0.0f);
        EXPECT_TRUE(rig.control(11)->isVisible() && rig.control(16)->isVisible());
        EXPECT_FALSE(rig.control(12)->isVisible() || rig.control(17)->isVisible());
    }
    {
        SCOPED_TRACE("link in the channel list");
        delay_rig rig(delay_free_running(new_delay(true)), layout_of(layout_named("10.1 VST")));
        rig.click(delay_module_edit_view::tag_list_link);
        EXPECT_EQ(rig.module->get_options(), uint32_t(delay_dsp_fx_module::option_link));
        EXPECT_TRUE(rig.sent().empty());
        rig.turn(delay_module_edit_view::row_tag(4, 3), 0.7f); // "Ls"
        for (int32_t s = 0; s < 11; ++s) {
            EXPECT_FLOAT_EQ(rig.module->get_feedback(s), 70.0f) << s;
            EXPECT_FLOAT_EQ(rig.control(delay_module_edit_view::row_tag(s, 3))->getValue(), 0.7f) << s;
        }
        ASSERT_EQ(rig.sent().size(), 1u);
        EXPECT_EQ(rig.sent()[0].item.parameter, 21);
    }
    {
        SCOPED_TRACE("a stored link in stereo");
        auto m = delay_free_running(new_delay());
        m->set_options(delay_dsp_fx_module::option_link);
        delay_rig rig(std::move(m), layout_of(1));
        rig.turn(14, 0.65f);
        EXPECT_FLOAT_EQ(rig.module->get_panorama(0), 30.0f);
        EXPECT_FLOAT_EQ(rig.module->get_panorama(1), 30.0f);
        EXPECT_EQ(rig.text_of(19), "30 R");
    }
}

TEST(DelayModuleEditView, ResetsAndTexts) {
    delay_rig stereo(delay_free_running(new_delay()), layout_of(1));
    stereo.turn(16, 0.9f);
    stereo.command_click(16);
    EXPECT_FLOAT_EQ(stereo.module->get_time(1), 500.0f);
    delay_rig list(delay_free_running(new_delay(true)), layout_of(layout_named("5.1 DD Film")));
    list.turn(52, 0.9f);
    list.command_click(52);
    EXPECT_FLOAT_EQ(list.module->get_time(1), 250.0f);
    delay_rig mono(delay_free_running(new_delay()), layout_of(0));
    mono.turn(24, 0.9f);
    mono.command_click(24);
    EXPECT_EQ(mono.text_of(24), "100 L");
    const struct {
        float value;
        const char* text;
    } times[] = {{1.0f, "1.500 s"}, {249.0f / 1499.0f, "250.0 ms"}, {98.99f / 1499.0f, "99.99 ms"}};
    for (const auto& t : times) {
        stereo.control(11)->setValue(t.value);
        EXPECT_EQ(stereo.text_of(11), t.text);
    }
    char text[VST::Controls::formatter_buffer_size] = {};
    VST::Controls::format_pan(text, "", -0.4, 1.0, 0.0);
    EXPECT_STREQ(text, "< C >");
    VST::Controls::format_pan(text, "", -0.5, 1.0, 0.0);
    EXPECT_STREQ(text, "1 L");
}

// A layout change, a preset that turns sync on, a stored link: the panel follows at the next
// idle pass without being built again.
TEST(DelayModuleEditView, FollowsTheModuleAtTheNextIdle) {
    delay_rig rig(delay_free_running(new_delay()), layout_of(1));
    module_fx_edit_view* built = rig.view;
    rig.f.chain.set_channel_info(layout_of(layout_named("5.1 DD Film")));
    rig.idle(2);
    EXPECT_EQ(rig.f.view(0), built);
    EXPECT_EQ(rig.view->getViewSize().height(), 135);
    EXPECT_EQ(delay_shown_rows(*rig.view).size(), 6u);
    auto preset = delay_free_running(new_delay(true));
    preset->set_options(delay_dsp_fx_module::option_sync | delay_dsp_fx_module::option_link);
    ASSERT_TRUE(rig.load_preset(*preset));
    rig.idle(2);
    EXPECT_EQ(rig.f.view(0), built);
    EXPECT_TRUE(rig.control(61)->isVisible());
    EXPECT_FALSE(rig.control(51)->isVisible());
    EXPECT_EQ(rig.control(97)->getValue(), 1.0f);
    rig.f.chain.set_channel_info(layout_of(0));
    rig.idle(2);
    EXPECT_EQ(rig.view->getViewSize().height(), 54);
    EXPECT_TRUE(rig.control(22)->isVisible());
}

// Each item as the pop-up chooses it: position / 38 into the note parameter, the module's note
// index from it, and the menu reading the parameter back shows the same item.
TEST(DelayModuleEditView, EveryNoteItemReadsBackAsItself) {
    delay_rig rig(delay_free_running(new_delay()), layout_of(1));
    for (const int32_t tag : {12, 17}) {
        auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(rig.control(tag));
        ASSERT_NE(control, nullptr);
        auto* menu = static_cast<VST::quendel::automated_control_menu*>(control->get_menu());
        const int32_t parameter = tag == 12 ? 42 : 43;
        int chosen = 0;
        auto& items = menu->items();
        for (auto* n = items.first(); n; n = items.next_of(n)) {
            const int* data = VST::quendel::automated_control_menu::data_of(n);
            if (!data || *data < 0) continue;
            const int position = *data;
            SCOPED_TRACE(n->get()->label);
            rig.f.automation.writes.clear();
            menu->item_selected(nullptr, n);
            rig.view->valueChanged(nullptr, control);
            ASSERT_EQ(rig.f.automation.writes.size(), 1u);
            const auto& [target, value] = rig.f.automation.writes[0];
            EXPECT_EQ(target.parameter, parameter);
            EXPECT_FLOAT_EQ(value, float(position) / 38.0f);
            rig.module->set_parameter(parameter, value);
            EXPECT_EQ(rig.module->get_note(parameter - 42),
                      dsp::sampler::tempo_index_of_control(float(position) / 38.0f));
            rig.f.automation.reading = {1, rig.module->get_parameter(parameter)};
            menu->value = -1;
            menu->last_flags = -1;
            menu->update();
            EXPECT_EQ(menu->value, position);
            ++chosen;
        }
        EXPECT_EQ(chosen, 39);
    }
}

// Stereo at 48 kHz, mix 100 % and no feedback: an impulse's echo on each side at its time.
TEST(DelayModuleEditView, TheEchoesFollowThePanel) {
    auto m = delay_free_running(new_delay());
    for (int32_t s = 0; s < 2; ++s) {
        m->set_feedback(s, 0.0f);
        m->set_dry_wet_mix(s, 1.0f);
    }
    delay_rig rig(std::move(m), layout_of(1));
    rig.turn(11, 249.0f / 1499.0f);
    const auto echo_at = [&rig] {
        std::vector<std::vector<float>> in(2, std::vector<float>(30000, 0.0f));
        in[0][0] = in[1][0] = 1.0f;
        const auto out = rig.process(in);
        std::pair<std::size_t, std::size_t> peaks{0, 0};
        for (std::size_t i = 1; i < out[0].size(); ++i) {
            if (std::fabs(out[0][i]) > std::fabs(out[0][peaks.first])) peaks.first = i;
            if (std::fabs(out[1][i]) > std::fabs(out[1][peaks.second])) peaks.second = i;
        }
        return peaks;
    };
    EXPECT_EQ(echo_at(), (std::pair<std::size_t, std::size_t>{12000, 24000}));
    rig.click(delay_module_edit_view::tag_sync);
    rig.click(delay_module_edit_view::tag_sync);
    rig.module->set_options(delay_dsp_fx_module::option_link);
    rig.turn(11, 249.0f / 1499.0f);
    // Past the crossfade of the moved tap.
    rig.process(std::vector<std::vector<float>>(2, std::vector<float>(30000, 0.0f)));
    EXPECT_EQ(echo_at(), (std::pair<std::size_t, std::size_t>{12000, 12000}));
}

// ---- the filter delay ---------------------------------------------------------------------------

TEST(FilterDelayModuleEditView, ArrangesItselfByTheLayout) {
    const struct {
        const char* layout;
        int32_t id;
        int32_t height;
        delay_rows_t rows;
    } cases[] = {
        {"mono", 0, 92, {}},
        {"stereo", 1, 126, {}},
        {"LR", 61, 111, delay_rows_from({"L", "R"})},
        {"centre only", 2, 96, delay_rows_from({"C"})},
        {"8 channels", 36, 201, {}},
        {"LCR", layout_named("LCR"), 126, delay_rows_from({"L", "C", "R"})},
        {"10.1", layout_named("10.1 VST"), 246,
         delay_rows_from({"L", "R", "C", "LFE", "Ls", "Rs", "Cs/S", "L2", "R2", "Lc", "Rc"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        filter_delay_rig rig(delay_free_running(new_filter_delay(c.id > 1)), layout_of(c.id));
        ASSERT_NE(rig.view, nullptr);
        EXPECT_EQ(rig.view->get_height(), c.height);
        EXPECT_EQ(delay_shown_rows(*rig.view), c.rows);
        const std::set<int32_t> tags = delay_shown_tags(*rig.view);
        EXPECT_EQ(tags.count(27), 0u);
        if (c.id == 0) {
            EXPECT_EQ(tags, (std::set<int32_t>{0, 1, 2, 21, 23, 24, 25, 26, 33, 34, 36}));
        }
        if (c.id == 1) {
            EXPECT_EQ(tags, (std::set<int32_t>{0, 1, 2, 11, 13, 14, 15, 16, 18, 19, 20, 26, 31, 32, 35}));
        }
        if (c.id > 1) {
            // The band below the row places, empty ones counted.
            const int32_t n = layout_of(c.id).get_channel_count();
            const CCoord top = rig.view->getViewSize().top;
            EXPECT_EQ(rig.control(98)->getViewSize().top - top, 45 + 15 * n);
            EXPECT_EQ(rig.control(99)->getViewSize().top - top, 45 + 15 * n);
            EXPECT_EQ(rig.control(100)->getViewSize().top - top, 51 + 15 * n);
            for (int32_t t : {96, 97, 98, 99, 100}) EXPECT_EQ(tags.count(t), 1u) << t;
        }
    }
}

TEST(FilterDelayModuleEditView, TheBandsEndsNeverCross) {
    filter_delay_rig rig(delay_free_running(new_filter_delay()), layout_of(1));
    const auto place = [](double hz) { return float((hz - 10.0) / 19990.0); };
    rig.turn(32, place(2000.0));
    ASSERT_FLOAT_EQ(rig.module->get_hi_cut(), 2000.0f);
    rig.forget_messages();
    rig.turn(31, place(5000.0));
    EXPECT_FLOAT_EQ(rig.module->get_low_cut(), 2000.0f);
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 12);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, place(2000.0));
    rig.turn(31, place(500.0));
    rig.turn(32, place(100.0));
    EXPECT_FLOAT_EQ(rig.module->get_hi_cut(), 500.0f);
    // Automation past the other end stops there too.
    rig.automate(12, 0.9f);
    rig.idle();
    EXPECT_FLOAT_EQ(rig.module->get_low_cut(), 500.0f);
    EXPECT_FLOAT_EQ(rig.control(31)->getValue(), rig.control(32)->getValue());
}

TEST(FilterDelayModuleEditView, TheBarShowsTheBand) {
    filter_delay_rig rig(delay_free_running(new_filter_delay()), layout_of(1));
    const auto place = [](double hz) { return float((hz - 10.0) / 19990.0); };
    VST::Controls::difference_meter* bar = rig.view->bar(35);
    ASSERT_NE(bar, nullptr);
    rig.turn(32, 1.0f);
    rig.turn(31, place(1000.0));
    EXPECT_NEAR(bar->first_level, 0.367f, 0.001f);
    EXPECT_FLOAT_EQ(bar->second_level, 1.0f);
    rig.turn(31, 0.0f);
    EXPECT_FLOAT_EQ(bar->first_level, 0.0f);
    EXPECT_FLOAT_EQ(rig.view->bar(36)->first_level, 0.0f);
    // The frequency displays step by 1 Hz below 1010 Hz and by 10 Hz from there.
    const struct {
        double from;
        double direction;
        double to;
    } steps[] = {{1000, 1, 1001}, {1000, -1, 999}, {1010, 1, 1020}, {1010, -1, 1009}, {5000, -1, 4990}};
    for (const auto& s : steps) {
        VST::Controls::CVSTControl* low = rig.control(31);
        low->setValue(place(s.from));
        low->step_value(s.direction);
        EXPECT_NEAR(low->getValue() * 19990.0 + 10.0, s.to, 0.01) << s.from << " " << s.direction;
    }
}

// Mix 100 %, no feedback, the low cut at 1000 Hz: the echo of a 200 Hz sine lies far below
// that of a 5 kHz sine.
TEST(FilterDelayModuleEditView, TheLowCutIsHeardInTheEcho) {
    const auto echo_level = [](double hz) {
        auto m = delay_free_running(new_filter_delay());
        for (int32_t s = 0; s < 2; ++s) {
            m->set_feedback(s, 0.0f);
            m->set_dry_wet_mix(s, 1.0f);
        }
        filter_delay_rig rig(std::move(m), layout_of(1));
        rig.turn(31, float((1000.0 - 10.0) / 19990.0));
        const auto out = rig.process(test_signal{test_signal::sine, hz, 0.0, 0.5}, 36000, 2);
        return level_at(out[0], hz, filter_delay_rig::rate, 24000);
    };
    EXPECT_GE(decibels(echo_level(5000.0) / echo_level(200.0)), 12.0);
}

} // namespace
