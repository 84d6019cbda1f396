// The arpeggiator's view in the rack on a real module: folding, what steps aside while a MIDI
// file plays, the displays' defaults and writes, the speed and mode menus with their automation
// writes, the loop menu's text, the inverted velocity switch, drops onto the view, and review
// pictures with the build's skin (with and without a file, the MIDI-file menu open).
#include "editor/modulation/arpeggiator_module_edit_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/test_temp_folder.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/midi/midi_import_menus.h"
#include "gui/bitmap_recorder.h"
#include "../int_menu_rows.h"
#include "../menus/menu_review.h"
#include "module_rack_fixture.h"
#include "modulation/smf_writer.h"

namespace arpeggiator_view_tests {

using namespace module_rack_test;
using arp_view = VST::quendel::arpeggiator_module_edit_view;
using dsp::sampler::arpeggiator_dsp_module;

std::unique_ptr<arpeggiator_dsp_module> rack_arpeggiator(bool open = true) {
    return std::make_unique<arpeggiator_dsp_module>("ARP 1", 0, open ? uint32_t(module_open) : 0u, nullptr, -1, 0, 0,
                                                    0.0f, 0, 3, 1, midi::midi_region(960), "", 0);
}

midi::midi_region arp_pattern() {
    midi::midi_region r(960);
    for (int i = 0; i < 4; ++i) r.add_event(midi::region_event::kind_note, i * 480, i * 480 + 240, 0, uint8_t(60 + i), 100);
    r.end = 3840;
    return r;
}

struct arp_rack : rack_fixture {
    explicit arp_rack(bool open = true, bool skin = false) : rack_fixture(skin) {
        id = add(rack_arpeggiator(open), false);
        rack->set_modules(nullptr, &layer->get_modules());
        settle();
    }
    arp_view& v() { return *view_as<arp_view>(0); }
    arpeggiator_dsp_module& m() { return static_cast<arpeggiator_dsp_module&>(*module(id)); }
    bool shown(int32_t tag) { return v().control_of(tag)->isVisible(); }
    int32_t id = 0;
};

TEST(ArpeggiatorView, FoldedShowsTheHeaderOnly) {
    arp_rack f(false);
    ASSERT_NE(f.view_as<arp_view>(0), nullptr);
    EXPECT_EQ(f.v().get_height(), 18);
    for (int32_t tag : {0, 1, 2, 28, 45}) EXPECT_TRUE(f.shown(tag)) << tag;
    for (int32_t tag : {6, 12, 31, 32, 33, 34, 35, 46, 47}) EXPECT_FALSE(f.shown(tag)) << tag;
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    EXPECT_EQ(f.v().get_height(), 85);
    for (int32_t tag : {6, 12, 31, 32, 33, 34, 35, 46, 47}) EXPECT_TRUE(f.shown(tag)) << tag;
}

TEST(ArpeggiatorView, OctavesAndModeStepAsideWhileAFilePlays) {
    struct row {
        bool in_use, bypassed, octaves_shown;
    };
    const row rows[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
    for (const row& r : rows) {
        arp_rack f;
        f.m().set_option(arpeggiator_dsp_module::option_midi_file, r.in_use);
        f.m().set_option(arpeggiator_dsp_module::option_bypass_midi_file, r.bypassed);
        f.v().enable_controls();
        EXPECT_EQ(f.shown(arp_view::tag_octaves), r.octaves_shown) << r.in_use << r.bypassed;
        EXPECT_EQ(f.shown(arp_view::tag_mode), r.octaves_shown);
        EXPECT_TRUE(f.shown(arp_view::tag_midi_file));
    }
}

TEST(ArpeggiatorView, DisplaysTheirDefaultsAndWrites) {
    arp_rack f;
    auto& octaves = static_cast<VST::Controls::CVSTParamDisplayDeluxe&>(*f.v().control_of(arp_view::tag_octaves));
    auto& swing = static_cast<VST::Controls::CVSTParamDisplayDeluxe&>(*f.v().control_of(arp_view::tag_swing));
    auto& velocity = static_cast<VST::Controls::CVSTParamDisplayDeluxe&>(*f.v().control_of(arp_view::tag_velocity));
    for (auto* d : {&octaves, &swing, &velocity}) d->setValue(d->getDefaultValue());
    EXPECT_EQ(shown_text(octaves), "3");
    EXPECT_EQ(shown_text(swing), "0.0 %");
    EXPECT_EQ(shown_text(velocity), "0 vel");
    set_by_user(f.v(), arp_view::tag_octaves, 1.0f);
    EXPECT_EQ(f.m().get_octaves(), 5);
    set_by_user(f.v(), arp_view::tag_swing, 0.4567f);
    EXPECT_FLOAT_EQ(f.m().get_swing(), 45.7f);
    set_by_user(f.v(), arp_view::tag_velocity, 0.0f);
    EXPECT_EQ(f.m().get_velocity_offset(), -127);
    // The velocity switch is on while the played velocity is used.
    f.v().update_controls();
    EXPECT_EQ(f.v().control_of(arp_view::tag_played_velocity)->getValue(), 1.0f);
    set_by_user(f.v(), arp_view::tag_played_velocity, 0.0f);
    EXPECT_TRUE(f.m().has_option(arpeggiator_dsp_module::option_fixed_velocity));
    set_by_user(f.v(), arp_view::tag_midi_out, 1.0f);
    EXPECT_TRUE(f.m().has_option(arpeggiator_dsp_module::option_midi_out));
}

TEST(ArpeggiatorView, SpeedAndModeWriteTheirAutomation) {
    struct row {
        const char* item;
        int32_t speed;
        float written;
    };
    const row rows[] = {{"1/ 4 x speed", 3, 0.0f}, {"1/ 2 x speed", 1, 0.25f}, {"1 x speed", 0, 0.5f},
                        {"2 x speed", 2, 0.75f},   {"4 x speed", 4, 1.0f}};
    for (const row& r : rows) {
        arp_rack f;
        editor_test::popup_frame popup;
        auto* menu = static_cast<platform::option_menu::menu_ex<int>*>(f.v().get_speed_control()->get_menu());
        popup.responder.choose(r.item);
        ASSERT_TRUE(menu->popup(popup.frame, {})) << r.item;
        f.v().valueChanged(nullptr, f.v().get_speed_control());
        EXPECT_EQ(f.m().get_speed(), r.speed) << r.item;
        ASSERT_FALSE(f.automation.writes.empty());
        EXPECT_EQ(f.automation.writes.back().first.parameter, 10);
        EXPECT_FLOAT_EQ(f.automation.writes.back().second, r.written) << r.item;
    }
    arp_rack f;
    editor_test::popup_frame popup;
    auto* modes = f.v().get_mode_control()->get_menu();
    popup.responder.choose("up & down 3");
    ASSERT_TRUE(modes->popup(popup.frame, {}));
    f.v().valueChanged(nullptr, f.v().get_mode_control());
    EXPECT_EQ(f.m().get_mode(), 9);
    EXPECT_EQ(f.automation.writes.back().first.parameter, 9);
    EXPECT_FLOAT_EQ(f.automation.writes.back().second, 9.0f / 15.0f);
}

TEST(ArpeggiatorView, MenusTexts) {
    arp_rack f;
    auto* modes = f.v().get_mode_control()->get_menu();
    f.m().set_mode(0);
    EXPECT_EQ(modes->get_text(), "none");
    editor_test::popup_frame popup;
    popup.responder.dismiss();
    modes->popup(popup.frame, {});
    EXPECT_EQ(popup.responder.last_menu().find("none"), std::string::npos) << "never offered";
    f.m().set_loop_mode(1);
    EXPECT_EQ(f.v().get_loop_control()->get_menu()->get_text(), "");
    f.m().set_loop_mode(2);
    EXPECT_NE(f.v().get_loop_control()->get_menu()->get_text(), "");
}

TEST(ArpeggiatorView, ADroppedMidiFileIsImported) {
    arp_rack f;
    testing_support::temp_folder tmp;
    std::string events = smf_writer::event(0, {0x90, 64, 90}) + smf_writer::event(480, {0x80, 64, 0}) +
                         smf_writer::end_of_track();
    const std::string path = tmp.file("Dropped.mid", smf_writer::header(0, 1, 480) + smf_writer::track(events));
    const CPoint at = rack_fixture::at(200, 40);
    EXPECT_TRUE(f.driver.drop({tmp.file("readme.txt", "x"), path}, at.x, at.y));
    EXPECT_TRUE(f.m().has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_EQ(f.m().get_file_name(), "Dropped.mid");
    f.v().message(VST::quendel::message_module_preset_loaded, nullptr);
    EXPECT_EQ(f.v().get_midi_file_menu()->get_text(), "Dropped");
    EXPECT_FALSE(f.driver.drop({tmp.file("other.txt", "x")}, at.x, at.y));
}

std::string arp_review_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/midi";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

void arp_picture(arp_rack& f, const std::string& name) {
    // The targets answer as a steady engine does: the start delay "off".
    f.automation.reading = {1, 0.0f};
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.frame->setDirty(true);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(arp_review_picture(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 15u, 16u, 17u, 23u, 37u, 43u, 79u, 95u, 96u, 108u, 120u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a bitmap that is not the skin's";
}

TEST(ArpeggiatorView, ReviewPictures) {
    {
        arp_rack f(true, true);
        arp_picture(f, "arpeggiator");
    }
    {
        arp_rack f(true, true);
        VST::quendel::arpeggiator_import_option_menu::assign_midi_file(f.m(), arp_pattern(), "Funky Groove.mid");
        f.v().update_controls();
        f.v().enable_controls();
        arp_picture(f, "arpeggiator_with_file");
        // The menu as it pops up over the view, "paste" disabled, "bypass midi file" enabled.
        editor_test::popup_frame popup;
        popup.responder.dismiss();
        f.v().get_midi_file_menu()->popup(popup.frame, {});
        const auto asked = popup.responder.menus_asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(menu_review::save_open(asked[0], {0}, CRect(0, 0, 260, 180),
                                         arp_review_picture("arpeggiator_midi_file_menu")),
                  1u);
    }
}

} // namespace arpeggiator_view_tests
