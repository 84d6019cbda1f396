// The arranger's view in the rack on a real module: the chord label, the three looks and what
// each shows, the velocity window kept in order, the displays' conversions, the keyswitch menu
// appearing with a second bank, the messages after a menu or preset changed the module, a
// dropped MIDI file, and review pictures with the build's skin.
#include "editor/modulation/arranger_module_edit_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "../int_menu_rows.h"
#include "../menus/menu_review.h"
#include "base/test_temp_folder.h"
#include "controls/automation_controls.h"
#include "controls/picture_controls.h"
#include "controls/text_edit.h"
#include "editor/midi/arranger_chord_menu.h"
#include "editor/midi/arranger_menus.h"
#include "editor/midi/midi_import_menus.h"
#include "gui/bitmap_recorder.h"
#include "module_rack_fixture.h"
#include "modulation/midi_region.h"
#include "modulation/smf_writer.h"

namespace arranger_view_tests {

using namespace module_rack_test;
using arr_view = VST::quendel::arranger_module_edit_view;
using dsp::sampler::arranger_dsp_module;


std::vector<int32_t> arr_ids(const effect_test::recording_listener& l) {
    std::vector<int32_t> out;
    for (const auto& r : l.messages) out.push_back(r.id);
    return out;
}

std::unique_ptr<arranger_dsp_module> rack_arranger(bool open, bool expanded, int32_t mode) {
    auto m = std::make_unique<arranger_dsp_module>("ARRANGER 1", 0, open ? uint32_t(module_open) : 0u, nullptr, 0,
                                                   dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), mode,
                                                   0, 0);
    m->set_option(1, expanded);
    return m;
}

struct arr_rack : rack_fixture {
    explicit arr_rack(bool open = true, bool expanded = true, int32_t mode = arranger_dsp_module::mode_medium,
                      bool skin = false)
        : rack_fixture(skin) {
        id = add(rack_arranger(open, expanded, mode), false);
        rack->set_modules(nullptr, &layer->get_modules());
        settle();
    }
    arr_view& v() { return *view_as<arr_view>(0); }
    arranger_dsp_module& m() { return static_cast<arranger_dsp_module&>(*module(id)); }
    bool shown(int32_t tag) { return v().control_of(tag)->isVisible(); }
    std::set<int32_t> shown_tags() {
        std::set<int32_t> tags;
        for (int32_t tag = 0; tag < 64; ++tag)
            if (VST::Controls::CVSTControl* c = v().control_of(tag); c && c->isVisible()) tags.insert(tag);
        return tags;
    }
    int32_t id = 0;
};

TEST(ArrangerView, ChordLabelTexts) {
    struct row {
        int32_t root, type, mode;
        const char* text;
    };
    const row rows[] = {
        {-1, 7, arranger_dsp_module::mode_medium, "- -"},   {60, 0, arranger_dsp_module::mode_medium, "C"},
        {60, 1, arranger_dsp_module::mode_medium, "C"},     {60, 0, arranger_dsp_module::mode_single, "C3"},
        {12, 0, arranger_dsp_module::mode_single, "C-1"},   {0, 0, arranger_dsp_module::mode_single, "C-2"},
        {13, 0, arranger_dsp_module::mode_single, "C#-1"},  {57, 7, arranger_dsp_module::mode_complex, "A min"},
        {57, 500, arranger_dsp_module::mode_complex, "A"},  {57, -4, arranger_dsp_module::mode_complex, "A"},
    };
    for (const row& r : rows)
        EXPECT_EQ(arr_view::chord_label_text(midi::chord{r.type, r.root, 1}, r.mode), r.text) << r.root << " " << r.type;

    // Played: the module recognises A minor and the idle pass shows it.
    arr_rack f;
    EXPECT_EQ(f.v().get_chord_label()->get_text(), "- -");
    for (int32_t note : {57, 60, 64}) f.m().hold_note(note, 100);
    f.settle();
    EXPECT_EQ(f.v().get_chord_label()->get_text(), "A min");
}

TEST(ArrangerView, LooksAndWhatTheyShow) {
    arr_rack f(true, false);
    EXPECT_EQ(f.v().get_height(), 98);
    EXPECT_EQ(f.shown_tags(), (std::set<int32_t>{0, 1, 4, 7, 11, 12, 13, 14, 18, 20, 36}));
    set_by_user(f.v(), arr_view::tag_expand, 1.0f);
    EXPECT_EQ(f.v().get_height(), 293);
    EXPECT_EQ(f.listener.messages.back().id, 0x10027);
    for (int32_t tag : {16, 17, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 59})
        EXPECT_TRUE(f.shown(tag)) << tag;
    // One bank: neither the keyswitch menu nor its caption.
    EXPECT_FALSE(f.shown(arr_view::tag_keyswitch));
    EXPECT_FALSE(f.v().get_keyswitch_caption()->isVisible());
    EXPECT_FALSE(f.shown(arr_view::tag_octave_follow));

    // Closing keeps the header's switches; reopening returns to the kept look.
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    EXPECT_EQ(f.v().get_height(), 18);
    EXPECT_EQ(f.shown_tags(), (std::set<int32_t>{0, 1, 7, 11, 12, 14}));
    EXPECT_FALSE(f.v().get_keyswitch_caption()->isVisible());
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    EXPECT_EQ(f.v().get_height(), 293);
}

TEST(ArrangerView, KeyMenuAndOctaveFollowByMode) {
    struct row {
        int32_t mode;
        bool harmoniser, key_shown, octave_follow_shown;
    };
    const row rows[] = {
        {arranger_dsp_module::mode_single, true, false, false}, {arranger_dsp_module::mode_single, false, false, false},
        {arranger_dsp_module::mode_complex, false, true, true}, {arranger_dsp_module::mode_medium, true, true, false},
        {arranger_dsp_module::mode_medium, false, false, false}, {arranger_dsp_module::mode_easy, true, true, false},
    };
    for (const row& r : rows) {
        arr_rack f(true, true, r.mode);
        f.m().set_option(arranger_dsp_module::option_harmoniser, r.harmoniser);
        f.v().enable_controls();
        EXPECT_EQ(f.shown(arr_view::tag_key), r.key_shown) << r.mode << r.harmoniser;
        EXPECT_EQ(f.shown(arr_view::tag_octave_follow), r.octave_follow_shown) << r.mode;
    }
}

TEST(ArrangerView, ASecondBankShowsTheKeyswitchMenu) {
    arr_rack f;
    editor_test::popup_frame popup;
    popup.responder.choose("create new bank");
    ASSERT_TRUE(f.v().get_bank_menu()->popup(popup.frame, {}));
    EXPECT_EQ(f.m().get_banks().size(), 2u);
    EXPECT_TRUE(f.shown(arr_view::tag_keyswitch));
    EXPECT_TRUE(f.v().get_keyswitch_caption()->isVisible());
    EXPECT_EQ(f.listener.messages.back().id, 0x10027);
    EXPECT_EQ(f.v().get_bank_menu()->get_text(), "bank 2");
}

TEST(ArrangerView, TheVelocityWindowStaysInOrder) {
    struct row {
        int32_t tag;
        float dragged;
        int32_t low, high;
    };
    // From low 40, high 80.
    const row rows[] = {
        {arr_view::tag_window_low, 1.0f, 80, 80},        {arr_view::tag_window_low, 0.0f, 0, 80},
        {arr_view::tag_window_low, 80.0f / 127, 80, 80}, {arr_view::tag_window_high, 0.0f, 40, 40},
        {arr_view::tag_window_high, 1.0f, 40, 127},      {arr_view::tag_window_high, 40.0f / 127, 40, 40},
    };
    for (const row& r : rows) {
        arr_rack f;
        f.m().get_settings().input_velocity_low.set(40);
        f.m().get_settings().input_velocity_high.set(80);
        set_by_user(f.v(), r.tag, r.dragged);
        EXPECT_EQ(f.m().get_settings().input_velocity_low.get(), r.low) << r.tag << " " << r.dragged;
        EXPECT_EQ(f.m().get_settings().input_velocity_high.get(), r.high) << r.tag << " " << r.dragged;
    }
}

TEST(ArrangerView, DisplaysConvertAsTheirKinds) {
    arr_rack f;
    auto& s = f.m().get_settings();
    struct row {
        int32_t tag;
        float v;
        std::function<double()> field;
        double expected;
        const char* text;
    };
    const row rows[] = {
        {arr_view::tag_swing, 0.1234f, [&] { return s.swing.get(); }, 12.3, "12.3 %"},
        {arr_view::tag_note_length, 1.0f, [&] { return s.note_length.get(); }, 100.0, "100.0 %"},
        {arr_view::tag_timing_random, 0.0005f, [&] { return s.jitter.get(); }, 0.1, "0.1 %"},
        {arr_view::tag_transpose, 0.0f, [&] { return s.transpose.get(); }, -127, "-127 st"},
        {arr_view::tag_transpose, 0.5f, [&] { return s.transpose.get(); }, 0, "0 st"},
        {arr_view::tag_velocity_offset, 1.0f, [&] { return s.velocity_offset.get(); }, 127, "+127 vel"},
        {arr_view::tag_output_low, 0.5f, [&] { return s.output_velocity_low.get(); }, 64, "64"},
        {arr_view::tag_output_high, 0.0f, [&] { return s.output_velocity_high.get(); }, 0, "0"},
    };
    for (const row& r : rows) {
        set_by_user(f.v(), r.tag, r.v);
        EXPECT_NEAR(r.field(), r.expected, 1e-4) << r.tag;
        f.v().update_controls();
        EXPECT_EQ(shown_text(static_cast<VST::Controls::CVSTParamDisplayDeluxe&>(*f.v().control_of(r.tag))), r.text)
            << r.tag;
    }
    // The reset values: 0 for the percentages and the lower ends, 127 and 100 % for the others.
    for (int32_t tag : {21, 23, 26, 27, 28, 31}) EXPECT_EQ(f.v().control_of(tag)->getDefaultValue(), 0.0f) << tag;
    for (int32_t tag : {22, 24, 32}) EXPECT_EQ(f.v().control_of(tag)->getDefaultValue(), 1.0f) << tag;
}

TEST(ArrangerView, APresetOrBankLoadRereadsEveryControl) {
    arr_rack f;
    f.m().get_settings().swing.set(45.6f);
    f.m().set_bank_source("Groove notes");
    f.m().set_option(arranger_dsp_module::option_latch, true);
    f.m().set_edit_slot(7);
    f.listener.messages.clear();
    f.v().message(VST::quendel::message_module_preset_loaded, nullptr);
    EXPECT_FLOAT_EQ(f.v().control_of(arr_view::tag_swing)->getValue(), 0.456f);
    EXPECT_EQ(f.v().get_info_field()->get_text(), "Groove notes");
    EXPECT_EQ(f.v().control_of(arr_view::tag_latch)->getValue(), 1.0f);
    EXPECT_EQ(f.v().get_chord_menu()->get_text(), "C min (C D# G)");
    EXPECT_EQ(arr_ids(f.listener), std::vector<int32_t>{0x10027});

    // The info text the user types goes to the module.
    f.v().get_info_field()->set_text("new text");
    f.v().valueChanged(nullptr, f.v().get_info_field());
    EXPECT_EQ(f.m().get_bank_source(), "new text");
}

TEST(ArrangerView, ADroppedMidiFileGoesToTheEditedSlot) {
    arr_rack f;
    f.m().set_edit_slot(6);
    testing_support::temp_folder tmp;
    const std::string events =
        smf_writer::event(0, {0x90, 64, 90}) + smf_writer::event(480, {0x80, 64, 0}) + smf_writer::end_of_track();
    const std::string path = tmp.file("Dropped.mid", smf_writer::header(0, 1, 480) + smf_writer::track(events));
    const CPoint at = rack_fixture::at(200, 60);
    EXPECT_TRUE(f.driver.drop({path}, at.x, at.y));
    EXPECT_EQ(f.m().get_track_region_name(0, 6), "Dropped.mid");
    EXPECT_EQ(f.v().get_midi_file_menu()->get_text(), "Dropped");
}

std::string arr_review_picture(const std::string& name) { return menu_review::path("modulation", name + ".png"); }

void arr_picture(arr_rack& f, const std::string& name) {
    f.automation.reading = {1, 0.0f};
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.frame->setDirty(true);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(arr_review_picture(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 15u, 16u, 17u, 23u, 37u, 40u, 43u, 79u, 95u, 96u, 108u, 120u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a bitmap that is not the skin's";
}

midi::midi_region arr_pattern(const std::string& name) {
    midi::midi_region r(960);
    r.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);
    r.end = 1920;
    r.name = name;
    return r;
}

TEST(ArrangerView, ReviewPictures) {
    {
        arr_rack f(false, false, arranger_dsp_module::mode_medium, true);
        arr_picture(f, "arranger_closed");
    }
    {
        arr_rack f(true, false, arranger_dsp_module::mode_medium, true);
        for (int32_t note : {57, 60, 64}) f.m().hold_note(note, 100);
        arr_picture(f, "arranger_open");
    }
    arr_rack f(true, true, arranger_dsp_module::mode_complex, true);
    for (int32_t note : {57, 60, 64}) f.m().hold_note(note, 100);
    f.m().set_bank_source("Funk set, 96 bpm");
    f.m().set_track_region(0, 9 * 256 + 7, arr_pattern("A minor groove.mid"));
    f.m().set_track_region(0, 9 * 256 + 8, arr_pattern("A minor fill.mid"));
    f.m().toggle_track_region_bypass(0, 9 * 256 + 8);
    f.m().set_edit_slot(9 * 256 + 7);
    f.v().update_controls();
    arr_picture(f, "arranger_expanded");

    editor_test::popup_frame popup;
    popup.responder.dismiss();
    f.v().get_chord_menu()->popup(popup.frame, {});
    auto asked = popup.responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(menu_review::save_open(asked[0], {9, 0, 9}, CRect(0, 0, 900, 760),
                                     arr_review_picture("arranger_chord_menu_complex")),
              3u);

    f.m().add_bank(1, 36);
    f.m().add_bank(2, 38);
    f.m().set_playing_bank(1);
    f.m().set_edit_bank(2);
    popup.responder.dismiss();
    f.v().get_bank_menu()->popup(popup.frame, {});
    asked = popup.responder.menus_asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(menu_review::save_open(asked[1], {2}, CRect(0, 0, 260, 200),
                                     arr_review_picture("arranger_bank_menu")),
              1u);
}

} // namespace arranger_view_tests
