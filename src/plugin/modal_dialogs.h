#pragma once
// The product's own modal dialogs, asked as forms through the user-interface back-end: the
// MIDI import key, the audio import layout, saving a layer as MIDI program and the slice
// export settings. Without a person (headless, tests without an answer) each one is
// cancelled. A value that does not read (a note name, a number) asks again with a message,
// a few times, then counts as cancelled.
#include <cstdint>
#include <string>

#include "engine/import/import_mode.h"
#include "ui/back_end.h"

// Saving a layer as MIDI program.
struct save_program_info {
    std::string name;
    int32_t bank = 0;
    int32_t program = 0;
    bool confirmed = false;
    const void* parent_window = nullptr;
};

// The slice export's settings; length_seconds is the caller's input.
struct export_mode {
    void* owner = nullptr;
    int32_t start_note = 36;
    bool section_for_each_zone = false;
    float bars = 1.0f;
    int32_t meter_numerator = 4;
    int32_t meter_denominator = 4;
    bool saved = false;
    float length_seconds = 1.0f;
};

namespace platform {

inline constexpr const char* midi_import_title_suffix = " - Midi File Import";
inline constexpr const char* audio_import_title_suffix = " - Audio File Import";
inline constexpr const char* save_midi_program_title_suffix = " - Save Layer as Midi Program";
inline constexpr const char* slice_export_title_suffix = " - Slice and MIDI Settings";
// How often a dialog asks again for a value that does not read.
inline constexpr int max_dialog_attempts = 3;

// The key note typed; -1 when cancelled.
int32_t run_midi_import_dialog(const void* parent_window);
// Sets mode 0 and chosen false, then a layout button sets chosen, the mode and its options.
void run_audio_import_dialog(import_mode& mode, const void* parent_window);
// The form that dialog asks: each layout's options under a heading of its name, then a button
// for each layout (button n chooses mode n + 1) and Cancel.
ui::form_dialog audio_import_form(const void* parent_window);
// Clears confirmed; Save stores name, bank (0..16383) and program (0..127) and sets it.
void run_save_midi_program_dialog(save_program_info& info);
// Save stores the values and sets saved; it stays clear otherwise.
void run_slice_export_dialog(export_mode& mode, const void* parent_window);

// The tempo the slice export would write, "%3.2f"; "--" while it cannot be computed.
std::string slice_export_tempo_text(float bars, int32_t numerator, float length_seconds);

} // namespace platform
