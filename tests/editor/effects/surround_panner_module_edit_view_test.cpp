// The surround panner's panel: what each mode and layout shows, the meter's height, the
// circles' drag (grab offset, jumps, the distance held to 1, the linked announcements), the
// handle where the angle and distance put it, the rings' radius, the menus, folding, and the
// sound of a source turned to the right.
#include "editor/effects/surround_panner_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controls/option_menu_control.h"
#include "editor/effects/surround_panner_menus.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::surround_panner_dsp_fx_module;
using dsp::sampler::surround_panner_settings;
using VST::quendel::circle_2d_control;
using VST::quendel::surround_panner_circle_2d_control;
using VST::quendel::surround_panner_module_edit_view;
using panner_rig = effect_view_rig<surround_panner_module_edit_view, surround_panner_dsp_fx_module>;
using PV = surround_panner_module_edit_view;

constexpr int32_t panner_music_51 = 21; // L R C LFE Ls Rs
constexpr int32_t panner_music_71 = 76;
constexpr int32_t panner_quad = 14;     // L R Ls Rs
constexpr int32_t panner_film_50 = 16;  // L C R Ls Rs

std::unique_ptr<surround_panner_dsp_fx_module> make_panner(int32_t mode = 0, int32_t type = 0) {
    surround_panner_settings s;
    s.mode = mode;
    s.type = type;
    return std::make_unique<surround_panner_dsp_fx_module>("", 0, dsp::sampler::fx_open, s);
}

std::vector<int32_t> panner_visible_tags(const panner_rig& rig) {
    std::vector<int32_t> tags;
    for (VST::Controls::CVSTControl* c : rig.view->get_controls())
        if (c->isVisible()) tags.push_back(c->getTag());
    std::sort(tags.begin(), tags.end());
    return tags;
}

TEST(SurroundPannerModuleEditView, ModesAndLayoutsChooseWhatShows) {
    struct row {
        const char* name;
        int32_t mode;
        int32_t layout;
        std::vector<int32_t> shown;
        CPoint single_handle;
    };
    const row rows[] = {
        {"stereo on 5.1", 0, panner_music_51, {-1, 0, 1, 2, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         PV::single_handle},
        {"mono on 5.1", 1, panner_music_51, {-1, 0, 1, 2, 11, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         PV::single_handle},
        {"surround on 5.1", 2, panner_music_51, {-1, 0, 1, 2, 11, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         PV::surround_handle},
        {"mono without C or LFE", 1, panner_quad, {-1, 0, 1, 2, 11, 18, 19, 20, 24, 25, 26, 27, 28, 29, 30, 31},
         PV::single_handle},
        {"mono without LFE", 1, panner_film_50, {-1, 0, 1, 2, 11, 18, 19, 20, 22, 24, 25, 26, 27, 28, 29, 30, 31},
         PV::single_handle},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        panner_rig rig(make_panner(r.mode), audio_channel_info(r.layout));
        ASSERT_NE(rig.view, nullptr);
        EXPECT_EQ(panner_visible_tags(rig), r.shown);
        EXPECT_EQ(rig.view->get_circle(11)->bitmap_offsets[1], r.single_handle);
        EXPECT_EQ(rig.view->get_height(), 275);
    }
}

// Choosing in the menus writes the module and lays the panel out again; separators are never
// chosen, and a value outside the menu's shows no text.
TEST(SurroundPannerModuleEditView, TheModeAndTypeMenus) {
    panner_rig rig(make_panner(0), audio_channel_info(panner_music_51));
    ASSERT_TRUE(rig.choose_label(PV::tag_mode, "mono"));
    EXPECT_EQ(rig.module->get_mode(), 1);
    EXPECT_TRUE(rig.control(11)->isVisible());
    EXPECT_FALSE(rig.control(12)->isVisible());
    EXPECT_FALSE(rig.control(21)->isVisible());
    ASSERT_TRUE(rig.choose_label(PV::tag_mode, "surround"));
    EXPECT_EQ(rig.view->get_circle(11)->bitmap_offsets[1], PV::surround_handle);
    ASSERT_TRUE(rig.choose_at(PV::tag_mode, 2)); // the separator
    EXPECT_EQ(rig.module->get_mode(), 2);
    ASSERT_TRUE(rig.choose_label(PV::tag_mode, "stereo"));
    ASSERT_TRUE(rig.choose_label(PV::tag_type, "sync"));
    EXPECT_EQ(rig.module->get_link_type(), 4);
    ASSERT_TRUE(rig.choose_at(PV::tag_type, 1));
    EXPECT_EQ(rig.module->get_link_type(), 4);
    EXPECT_EQ(rig.view->get_type_menu()->get_text(), "sync");
    rig.module->set_mode(7);
    rig.module->set_link_type(-1);
    EXPECT_EQ(rig.view->get_mode_menu()->get_text(), "");
    EXPECT_EQ(rig.view->get_type_menu()->get_text(), "");
}

TEST(SurroundPannerModuleEditView, TheMeterHeightFollowsTheChannelCount) {
    const std::pair<audio_channel_info, int32_t> rows[] = {
        {audio_channel_info(panner_music_51), 23}, {audio_channel_info::from_channel_count(7), 27},
        {audio_channel_info(panner_music_71), 23}, {audio_channel_info::from_channel_count(5), 24},
        {audio_channel_info::from_channel_count(9), 26}, {audio_channel_info(1), 23},
        {audio_channel_info(-1, 0), 23},
    };
    for (const auto& [layout, height] : rows) {
        SCOPED_TRACE(layout.get_layout_id());
        panner_rig rig(make_panner(1), layout);
        const CRect m = rig.view->get_meter()->getViewSize();
        EXPECT_EQ(m.height(), height);
        const CRect l = rig.view->get_line()->getViewSize();
        EXPECT_EQ(l.top, m.bottom);
        EXPECT_EQ(l.height(), 2);
    }
    // A layout change reaches the meter at the next idle.
    panner_rig rig(make_panner(1), audio_channel_info(panner_music_51));
    rig.f.chain.set_channel_info(audio_channel_info::from_channel_count(7));
    rig.idle();
    EXPECT_EQ(rig.view->get_meter()->getViewSize().height(), 27);
}

TEST(SurroundPannerModuleEditView, TheHandleStandsWhereAngleAndDistancePutIt) {
    struct row {
        float angle, distance;
        CPoint center;
    };
    // r = 28 pixels at half the radius; angle 0 is up, 90 right.
    const row rows[] = {
        {0, 0.5f, {65, 37}},  {90, 0.5f, {93, 65}},  {180, 0.5f, {65, 93}}, {270, 0.5f, {37, 65}},
        {0, -0.5f, {65, 93}}, {90, -0.5f, {37, 65}}, {0, 0.0f, {65, 65}},   {45, 1.0f, {105, 25}},
    };
    panner_rig rig(make_panner(1), audio_channel_info(panner_music_51));
    circle_2d_control* c = rig.view->get_circle(11);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.angle << " " << r.distance);
        c->angle = r.angle;
        c->distance = r.distance;
        EXPECT_EQ(c->handle_center(), r.center);
        // Drawn from the handle image (a probe picture): its top-left pixel there.
        c->setDirty(true);
        rig.f.driver.render();
        const CRect box = c->getViewSize();
        const CPoint at(box.left + r.center.x - 7 + 3, box.top + r.center.y - 7 + 3);
        EXPECT_EQ(rig.f.driver.source_at(at.x, at.y), CPoint(PV::single_handle.x + 3, PV::single_handle.y + 3));
    }
}

TEST(SurroundPannerModuleEditView, PolarOfAPointAndTheRings) {
    struct polar_row {
        double x, y;
        float angle, distance;
    };
    const polar_row rows[] = {
        {0, 0, 0, 0}, {0, -28, 0, 0.5f}, {28, 0, 90, 0.5f}, {0, 28, 180, 0.5f}, {-28, 0, 270, 0.5f},
        {5000, 0, 90, 1.0f}, {NAN, 0, 0, 0.0f}, {0, INFINITY, 0, 0.0f},
    };
    for (const polar_row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
        float a = -1, d = -1;
        circle_2d_control::polar_of(r.x, r.y, a, d);
        EXPECT_NEAR(a, r.angle, 1e-3);
        EXPECT_NEAR(d, r.distance, 1e-6);
    }
    // Attenuance outside 0..100, or not finite, is held before the radius is computed.
    for (const float w : {-50.0f, 0.0f, 60.0f, 100.0f, 150.0f, NAN, INFINITY}) {
        SCOPED_TRACE(w);
        const int32_t r = surround_panner_circle_2d_control::ring_radius(w);
        EXPECT_GT(r, 0);
        EXPECT_LE(r, surround_panner_circle_2d_control::ring_radius(100.0f));
    }
    EXPECT_EQ(surround_panner_circle_2d_control::ring_radius(0.0f), int32_t(126.0 / 6.09));
}

// A drag on the left circle with type sync moves the right source to the same point and
// announces 0, 1, 2 and 3; a press beside the handle makes it jump, and far outside the
// distance stays 1.
TEST(SurroundPannerModuleEditView, DraggingTheLeftCircleInSync) {
    panner_rig rig(make_panner(0, 4), audio_channel_info(panner_music_51));
    circle_2d_control* left = rig.view->get_circle(12);
    const CRect box = left->getViewSize();
    const CPoint c(box.left + 65, box.top + 65);
    rig.forget_messages();
    rig.f.driver.advance_ms(600);
    rig.f.driver.mouse_down(c.x + 28, c.y);
    EXPECT_NEAR(left->angle, 90.0f, 1e-3);
    EXPECT_NEAR(left->distance, 0.5f, 1e-3);
    std::vector<int32_t> indices;
    for (const auto& m : rig.sent()) indices.push_back(m.item.parameter);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_NEAR(rig.module->get_parameter(0) * 360.0f, 90.0f, 0.1f);
    EXPECT_NEAR(rig.module->get_parameter(2) * 360.0f, 90.0f, 0.1f);
    EXPECT_EQ(rig.view->get_circle(13)->handle_center(), left->handle_center());
    rig.f.driver.mouse_move(c.x + 4000, c.y + 10, platform::gui::kLButton);
    EXPECT_EQ(left->distance, 1.0f);
    rig.f.driver.mouse_up(c.x + 4000, c.y + 10);
    EXPECT_EQ(VST::Controls::control_tracking, 0);

    // A press on the handle keeps the grab offset: the handle does not jump.
    const CPoint h = left->handle_center();
    rig.f.driver.advance_ms(600);
    rig.f.driver.mouse_down(box.left + h.x - 3, box.top + h.y + 2);
    EXPECT_EQ(left->handle_center(), h);
    rig.f.driver.mouse_up(box.left + h.x - 3, box.top + h.y + 2);

    // A drag whose panel leaves the tree (the list rebuilt meanwhile) ends with it.
    rig.f.driver.advance_ms(600);
    rig.f.driver.mouse_down(c.x, c.y - 20);
    EXPECT_EQ(VST::Controls::control_tracking, 1);
    rig.f.list->clear_modules();
    rig.view = nullptr;
    EXPECT_EQ(VST::Controls::control_tracking, 0);
}

TEST(SurroundPannerModuleEditView, DisplaysAnnounceTheirParameters) {
    struct row {
        int32_t tag;
        float value;
        int32_t parameter;
    };
    const row rows[] = {{27, 0.25f, 10}, {29, 0.5f, 9}, {23, 0.75f, 5}, {24, 1.0f, 6}, {31, 0.3f, 12}, {18, 0.25f, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        panner_rig rig(make_panner(1), audio_channel_info(panner_music_51));
        rig.turn(r.tag, r.value);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.parameter);
        EXPECT_NEAR(sent[0].item.value, r.value, 1e-3);
        EXPECT_NEAR(rig.module->get_parameter(r.parameter), r.value, 1e-3);
    }
}

TEST(SurroundPannerModuleEditView, FoldingLeavesTheTitleRowPresetsAndAttenuance) {
    panner_rig rig(make_panner(0), audio_channel_info(panner_music_51));
    rig.turn(1, 0.0f);
    EXPECT_EQ(rig.view->get_height(), 18);
    EXPECT_EQ(panner_visible_tags(rig), (std::vector<int32_t>{0, 1, 2, 31}));
    rig.turn(1, 1.0f);
    EXPECT_TRUE(rig.control(12)->isVisible());
}

// Angle l at 90 and distance 1 in mono mode on 5.1: the right side carries the source.
TEST(SurroundPannerModuleEditView, ASourceTurnedRightSoundsOnTheRight) {
    panner_rig rig(make_panner(1), audio_channel_info(panner_music_51));
    rig.turn(18, 0.25f);
    rig.turn(19, 1.0f);
    const std::size_t n = 24000, from = 12000;
    std::vector<std::vector<float>> in(6, std::vector<float>(n, 0.0f));
    const std::vector<float> tone = generate({test_signal::sine, 440.0, 0.0, 0.5}, n, panner_rig::rate);
    in[0] = tone;
    in[1] = tone;
    in[2] = tone;
    const auto out = rig.process(in);
    const double l = rms(out[0], from), r = rms(out[1], from), ls = rms(out[4], from), rs = rms(out[5], from);
    EXPECT_GT(decibels(r / std::max(l, 1e-9)), 20.0);
    EXPECT_GT(decibels(rs / std::max(ls, 1e-9)), 20.0);
    EXPECT_GT(decibels(r / std::max(ls, 1e-9)), 20.0);
}

// Pass n's news: every meter at a new level and the handle at a new place.
void new_levels_and_handle(panner_rig& rig, int n) {
    for (float& v : rig.view->get_meter()->values) v = 0.0f;
    for (int32_t k = 0; k < 8; ++k) {
        auto& m = const_cast<audio::level_meter&>(rig.module->get_meter(k));
        m.decay(1000.0f);
        m.set_level(0.3f + 0.07f * float((n + k) % 9));
    }
    rig.automate(0, float(n * 37 % 360) / 360.0f);
    rig.automate(1, 0.5f + 0.04f * float(n % 10));
}

// While sound plays and automation turns the source, each pass redraws the meter, the moved
// handle (with its rings) and the readouts only; the screen stays what a full redraw draws.
TEST(SurroundPannerModuleEditView, PassesThatRedrawTheChangedPartsLeaveTheFullPicture) {
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        panner_rig rig(make_panner(mode), audio_channel_info(panner_music_71), true);
        ASSERT_NE(rig.view, nullptr);
        rig.idle(2);
        for (int n = 1; n <= 12; ++n) {
            new_levels_and_handle(rig, n);
            if (n == 6) rig.automate(12, 0.4f);  // the rings grow
            rig.idle();
            ASSERT_EQ(rig.screen_against_full_redraw(), 0u) << "pass " << n;
        }
    }
}

// A moved handle redraws its circle from a kept picture of the look and the lit speakers, new
// levels the meter from kept pictures of the look and the bars; a new skin, layout or fold state
// makes them again (a stale one would show the old look or the old speakers), and the screen
// stays what a full redraw draws at every step.
TEST(SurroundPannerModuleEditView, TheKeptCirclePictureIsMadeAgainForANewSkinLayoutOrFold) {
    panner_rig rig(make_panner(1), audio_channel_info(panner_music_71), true);
    ASSERT_NE(rig.view, nullptr);
    int n = 0;
    const auto passes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++n;
            new_levels_and_handle(rig, n);
            rig.idle();
            ASSERT_EQ(rig.screen_against_full_redraw(), 0u) << "pass " << n;
        }
    };
    rig.idle(2);
    passes(3);
    EXPECT_TRUE(rig.view->circle_kept(0));
    EXPECT_TRUE(rig.view->meter_kept());
    // The look hides the list's ground in every part.
    EXPECT_TRUE(rig.view->look_opaque());
    EXPECT_EQ(rig.view->circle_pictures_made(), 1);
    struct step {
        const char* name;
        std::function<void()> change;
        bool kept;
        int32_t made;
    };
    const std::vector<step> steps = {
        {"a new skin",
         [&] {
             platform::gui::CBitmap* look = rig.view->getBackground();
             const std::vector<platform::gui::CColor> pixels(size_t(look->getWidth()) * size_t(look->getHeight()),
                                              platform::gui::CColor{40, 90, 60, 255});
             ASSERT_TRUE(look->loadFromPixels(look->getWidth(), look->getHeight(), pixels.data()));
             rig.f.frame->invalid();
         },
         true, 2},
        {"5.1", [&] { rig.f.chain.set_channel_info(audio_channel_info(panner_music_51)); }, true, 3},
        {"folded", [&] { rig.turn(PV::tag_fold, 0.0f); }, false, 3},
        {"opened", [&] { rig.turn(PV::tag_fold, 1.0f); }, true, 4},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        rig.idle(2);
        ASSERT_EQ(rig.screen_against_full_redraw(), 0u);
        passes(s.kept ? 3 : 1);
        EXPECT_EQ(rig.view->circle_kept(0), s.kept);
        EXPECT_EQ(rig.view->meter_kept(), s.kept);
        EXPECT_EQ(rig.view->circle_pictures_made(), s.made);
    }
}

} // namespace
