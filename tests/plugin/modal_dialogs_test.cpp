#include "plugin/modal_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/scripted_back_end.h"

namespace {

using platform::ui::scripted_back_end;

class ModalDialogs : public ::testing::Test {
protected:
    scripted_back_end ui;
    platform::ui::scoped_back_end installed{ui};
};

TEST_F(ModalDialogs, MidiImportAsksForAKeyNote) {
    ui.queue_form_answer({0, {{"key", "A-1"}}, {}});
    EXPECT_EQ(platform::run_midi_import_dialog(nullptr), 21);
    ui.queue_form_answer({0, {{"key", "X9"}}, {}}); // no note: asked again
    ui.queue_form_answer({0, {{"key", "60"}}, {}});
    EXPECT_EQ(platform::run_midi_import_dialog(nullptr), 60);
    ui.queue_form_answer({1, {}, {}});
    EXPECT_EQ(platform::run_midi_import_dialog(nullptr), -1);
    EXPECT_EQ(platform::run_midi_import_dialog(nullptr), -1) << "nobody answers: cancelled";
    const auto forms = ui.forms_asked();
    ASSERT_EQ(forms.size(), 5u);
    EXPECT_EQ(forms[0].title, "Holvo Oberlune - Midi File Import");
    EXPECT_NE(forms[2].message.find("This is no key note."), std::string::npos);

    for (int i = 0; i < platform::max_dialog_attempts; ++i) ui.queue_form_answer({0, {{"key", "?"}}, {}});
    EXPECT_EQ(platform::run_midi_import_dialog(nullptr), -1) << "wrong again and again counts as cancelled";
}

TEST_F(ModalDialogs, AudioImportFillsTheChosenLayout) {
    struct layout_case {
        scripted_back_end::form_answer answer;
        int32_t mode;
        bool chosen;
    } cases[] = {
        {{0, {}, {{"xyz_first_velocity_loudest", true}}}, 1, true},
        {{1, {}, {{"multi_key_create_section", true}}}, 2, true},
        {{2, {{"chromatic_key", "D3"}}, {{"chromatic_section_per_zone", true}}}, 3, true},
        {{3, {{"one_key_key", "C#1"}}, {{"one_key_create_sections", true}}}, 4, true},
        {{4, {}, {}}, 5, true},
        {{5, {}, {}}, 0, false},
        {{-1, {}, {}}, 0, false},
    };
    for (const layout_case& c : cases) {
        ui.queue_form_answer(c.answer);
        import_mode mode;
        mode.mode = 7;
        mode.chosen = true;
        platform::run_audio_import_dialog(mode, nullptr);
        EXPECT_EQ(mode.mode, c.mode) << c.answer.button;
        EXPECT_EQ(mode.chosen, c.chosen) << c.answer.button;
        if (c.mode == 1) {
            EXPECT_TRUE(mode.xyz_first_velocity_loudest);
        }
        if (c.mode == 2) {
            EXPECT_TRUE(mode.multi_key_create_section);
        }
        if (c.mode == 3) {
            EXPECT_EQ(mode.chromatic_key, 62);
            EXPECT_TRUE(mode.chromatic_section_per_zone);
            EXPECT_EQ(mode.chromatic_key_filter, 0);
        }
        if (c.mode == 4) {
            EXPECT_EQ(mode.one_key_key, 37);
            EXPECT_TRUE(mode.one_key_create_sections);
            EXPECT_FALSE(mode.one_key_first_velocity_loudest);
        }
    }
    const auto forms = ui.forms_asked();
    EXPECT_EQ(forms[0].title, "Holvo Oberlune - Audio File Import");
    EXPECT_EQ(forms[0].width, 480);
    EXPECT_EQ(forms[0].height, 188);
    // Each layout's options under a heading of its button's name; the two options of the same
    // text are told apart by theirs.
    std::vector<std::string> rows;
    for (const platform::ui::form_field& f : forms[0].fields)
        rows.push_back(f.is_heading ? "[" + f.label + "]" : f.label);
    EXPECT_EQ(rows, (std::vector<std::string>{"[X-Y-Z]", "first velocity is the loudest", "one section per velocity",
                                              "[Multi Key]", "create section", "[Chromatic]", "start key",
                                              "one section per zone", "[One Key]", "key",
                                              "first velocity is the loudest", "create section"}));
    for (const platform::ui::form_field& f : forms[0].fields)
        if (f.is_heading) {
            EXPECT_NE(std::find(forms[0].buttons.begin(), forms[0].buttons.end(), f.label), forms[0].buttons.end());
        }
}

TEST_F(ModalDialogs, SaveMidiProgramChecksItsNumbers) {
    save_program_info info;
    info.name = "Soft Pad";
    info.confirmed = true;
    ui.queue_form_answer({0, {{"program", "128"}}, {}});
    ui.queue_form_answer({0, {{"program", "5"}, {"bank", "2"}, {"name", "Pad"}}, {}});
    platform::run_save_midi_program_dialog(info);
    EXPECT_TRUE(info.confirmed);
    EXPECT_EQ(info.name, "Pad");
    EXPECT_EQ(info.bank, 2);
    EXPECT_EQ(info.program, 5);
    EXPECT_EQ(ui.forms_asked()[0].fields[0].text, "Soft Pad");

    ui.queue_form_answer({1, {{"name", "Other"}}, {}});
    platform::run_save_midi_program_dialog(info);
    EXPECT_FALSE(info.confirmed);
    EXPECT_EQ(info.name, "Pad") << "cancel changes nothing";
}

TEST_F(ModalDialogs, SliceExportRefusesValuesTheMidiFileCannotTake) {
    export_mode mode;
    mode.length_seconds = 2.0f;
    // Zero bars would divide the tempo by zero; a denominator of 3 is no note value.
    ui.queue_form_answer({0, {{"bars", "0"}}, {}});
    ui.queue_form_answer({0, {{"bars", "2"}, {"denominator", "3"}}, {}});
    ui.queue_form_answer({0, {{"bars", "2"}, {"denominator", "8"}, {"start_note", "C2"}}, {}});
    platform::run_slice_export_dialog(mode, nullptr);
    EXPECT_TRUE(mode.saved);
    EXPECT_EQ(mode.bars, 2.0f);
    EXPECT_EQ(mode.meter_denominator, 8);
    EXPECT_EQ(mode.start_note, 48);
    const auto forms = ui.forms_asked();
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0].title, "Holvo Oberlune - Slice and MIDI Settings");
    ASSERT_TRUE(forms[0].status);
    EXPECT_EQ(forms[0].status(forms[0].fields), "tempo: 120.00") << "1 bar of 4/4 in 2 s";

    ui.queue_form_answer({1, {}, {}});
    platform::run_slice_export_dialog(mode, nullptr);
    EXPECT_FALSE(mode.saved);

    EXPECT_EQ(platform::slice_export_tempo_text(2.0f, 4, 3.0f), "160.00");
    EXPECT_EQ(platform::slice_export_tempo_text(1.0f, 4, 0.0f), "--");
    EXPECT_EQ(platform::slice_export_tempo_text(0.0f, 4, 1.0f), "--");
}

} // namespace
