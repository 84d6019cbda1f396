#include "plugin/modal_dialogs.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "base/platform/dialogs.h"
#include "base/xml/xml_text.h"
#include "modulation/note_names.h"
#include "ui/back_end.h"

namespace platform {
namespace {

using ui::form_dialog;
using ui::form_dialog_answer;
using ui::form_field;

form_field text_field(const char* name, const char* label, std::string text) {
    form_field field;
    field.name = name;
    field.label = label;
    field.text = std::move(text);
    return field;
}

// The name of a layout over the fields that belong to it.
form_field heading(const char* label) {
    form_field field;
    field.label = label;
    field.is_heading = true;
    return field;
}

form_field switch_field(const char* name, const char* label, bool on) {
    form_field field;
    field.name = name;
    field.label = label;
    field.is_switch = true;
    field.on = on;
    return field;
}

const form_field& field_of(const form_dialog_answer& answer, const char* name) {
    for (const form_field& field : answer.fields)
        if (field.name == name) return field;
    static const form_field none;
    return none;
}

// The whole text as an integer in the range, or nothing.
std::optional<int32_t> int_in_range(const std::string& text, int32_t low, int32_t high) {
    if (text.empty() || text.find_first_not_of("0123456789 -+") != std::string::npos) return std::nullopt;
    const std::optional<int> value = xml::parse_int(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

// Asks the form until check finds nothing wrong with the answer (an empty text) or the
// person cancels; a wrong answer is shown again with the reason as message. The answer's
// button, -1 for cancelled.
form_dialog_answer ask(form_dialog form, const std::function<std::string(const form_dialog_answer&)>& check) {
    const std::string message = form.message;
    for (int attempt = 0; attempt < max_dialog_attempts; ++attempt) {
        form_dialog_answer answer = ui::get_back_end().show_form_dialog(form);
        if (answer.button < 0 || answer.button == form.cancel_button) return {-1, answer.fields};
        const std::string problem = check(answer);
        if (problem.empty()) return answer;
        form.fields = answer.fields;
        form.message = message.empty() ? problem : message + "\n" + problem;
    }
    return {-1, form.fields};
}

std::string title_with(const char* suffix) { return std::string(alert_title) + suffix; }

} // namespace

int32_t run_midi_import_dialog(const void* parent_window) {
    form_dialog form;
    form.parent = parent_window;
    form.title = title_with(midi_import_title_suffix);
    form.message = "Please enter the key note for the MIDI file import.";
    form.fields = {text_field("key", "key note", "C3")};
    form.buttons = {"OK", "Cancel"};
    form.cancel_button = 1;
    const form_dialog_answer answer = ask(form, [](const form_dialog_answer& a) {
        return midi::note_from_name(field_of(a, "key").text) < 0 ? std::string("This is no key note.")
                                                                 : std::string();
    });
    return answer.button < 0 ? -1 : midi::note_from_name(field_of(answer, "key").text);
}

ui::form_dialog audio_import_form(const void* parent_window) {
    form_dialog form;
    form.parent = parent_window;
    form.title = title_with(audio_import_title_suffix);
    form.width = 480;
    form.height = 188;
    // Each layout's options under its name, which is also its button's.
    form.fields = {heading("X-Y-Z"),
                   switch_field("xyz_first_velocity_loudest", "first velocity is the loudest", false),
                   switch_field("xyz_one_section_per_velocity", "one section per velocity", false),
                   heading("Multi Key"),
                   switch_field("multi_key_create_section", "create section", false),
                   heading("Chromatic"),
                   text_field("chromatic_key", "start key", "C3"),
                   switch_field("chromatic_section_per_zone", "one section per zone", false),
                   heading("One Key"),
                   text_field("one_key_key", "key", "C3"),
                   switch_field("one_key_first_velocity_loudest", "first velocity is the loudest", false),
                   switch_field("one_key_create_sections", "create section", false)};
    form.buttons = {"X-Y-Z", "Multi Key", "Chromatic", "One Key", "Quick Import", "Cancel"};
    form.cancel_button = 5;
    form.default_button = 5;
    return form;
}

void run_audio_import_dialog(import_mode& mode, const void* parent_window) {
    mode.mode = 0;
    mode.chosen = false;
    const form_dialog form = audio_import_form(parent_window);
    const form_dialog_answer answer = ask(form, [](const form_dialog_answer& a) {
        const char* key = a.button == 2 ? "chromatic_key" : a.button == 3 ? "one_key_key" : nullptr;
        if (key && midi::note_from_name(field_of(a, key).text) < 0) return std::string("This is no key note.");
        return std::string();
    });
    if (answer.button < 0) return;
    mode.chosen = true;
    mode.mode = answer.button + 1;
    switch (mode.mode) {
    case 1:
        mode.xyz_first_velocity_loudest = field_of(answer, "xyz_first_velocity_loudest").on;
        mode.xyz_one_section_per_velocity = field_of(answer, "xyz_one_section_per_velocity").on;
        break;
    case 2:
        mode.multi_key_create_section = field_of(answer, "multi_key_create_section").on;
        break;
    case 3:
        mode.chromatic_key = midi::note_from_name(field_of(answer, "chromatic_key").text);
        mode.chromatic_section_per_zone = field_of(answer, "chromatic_section_per_zone").on;
        mode.chromatic_key_filter = 0;
        break;
    case 4:
        mode.one_key_key = midi::note_from_name(field_of(answer, "one_key_key").text);
        mode.one_key_first_velocity_loudest = field_of(answer, "one_key_first_velocity_loudest").on;
        mode.one_key_create_sections = field_of(answer, "one_key_create_sections").on;
        break;
    default:
        break;
    }
}

void run_save_midi_program_dialog(save_program_info& info) {
    info.confirmed = false;
    form_dialog form;
    form.parent = info.parent_window;
    form.title = title_with(save_midi_program_title_suffix);
    form.fields = {text_field("name", "layer name", info.name),
                   text_field("bank", "bank", std::to_string(info.bank)),
                   text_field("program", "program", std::to_string(info.program))};
    form.buttons = {"Save", "Cancel"};
    form.cancel_button = 1;
    const form_dialog_answer answer = ask(form, [](const form_dialog_answer& a) {
        if (!int_in_range(field_of(a, "bank").text, 0, 16383)) return std::string("The bank is 0 to 16383.");
        if (!int_in_range(field_of(a, "program").text, 0, 127)) return std::string("The program is 0 to 127.");
        return std::string();
    });
    if (answer.button < 0) return;
    info.name = field_of(answer, "name").text;
    info.bank = *int_in_range(field_of(answer, "bank").text, 0, 16383);
    info.program = *int_in_range(field_of(answer, "program").text, 0, 127);
    info.confirmed = true;
}

std::string slice_export_tempo_text(float bars, int32_t numerator, float length_seconds) {
    const double tempo = double(bars) * 60.0 * double(numerator) / double(length_seconds);
    if (!(length_seconds > 0.0f) || !std::isfinite(tempo) || tempo <= 0.0) return "--";
    char text[64];
    std::snprintf(text, sizeof(text), "%3.2f", tempo);
    return text;
}

void run_slice_export_dialog(export_mode& mode, const void* parent_window) {
    mode.saved = false;
    const float length = mode.length_seconds;
    const auto bars_of = [](const form_dialog_answer& a) -> std::optional<float> {
        const std::string& text = field_of(a, "bars").text;
        const std::optional<float> bars = xml::parse_float(text);
        // The tempo divides by it: only a positive number of bars makes a MIDI file.
        if (text.empty() || !bars || !(*bars > 0.0f) || *bars > 1024.0f) return std::nullopt;
        return bars;
    };
    form_dialog form;
    form.parent = parent_window;
    form.title = title_with(slice_export_title_suffix);
    form.fields = {text_field("start_note", "start note", midi::note_to_name(mode.start_note)),
                   switch_field("section_for_each_zone", "section for each zone", mode.section_for_each_zone),
                   text_field("bars", "bars", std::to_string(mode.bars)),
                   text_field("numerator", "meter numerator", std::to_string(mode.meter_numerator)),
                   text_field("denominator", "meter denominator", std::to_string(mode.meter_denominator))};
    form.buttons = {"Save", "Cancel"};
    form.cancel_button = 1;
    form.status = [length](const std::vector<form_field>& fields) {
        form_dialog_answer view{0, fields};
        const std::optional<float> bars = xml::parse_float(field_of(view, "bars").text);
        const std::optional<int> numerator = xml::parse_int(field_of(view, "numerator").text);
        return "tempo: " + (bars && numerator ? slice_export_tempo_text(*bars, *numerator, length) : "--");
    };
    const form_dialog_answer answer = ask(form, [&](const form_dialog_answer& a) {
        if (midi::note_from_name(field_of(a, "start_note").text) < 0) return std::string("This is no start note.");
        if (!bars_of(a)) return std::string("The bars are a number above 0.");
        if (!int_in_range(field_of(a, "numerator").text, 1, 64)) return std::string("The numerator is 1 to 64.");
        const std::optional<int32_t> denominator = int_in_range(field_of(a, "denominator").text, 1, 64);
        if (!denominator || (*denominator & (*denominator - 1)) != 0)
            return std::string("The denominator is 1, 2, 4, 8, 16, 32 or 64.");
        return std::string();
    });
    if (answer.button < 0) return;
    mode.start_note = midi::note_from_name(field_of(answer, "start_note").text);
    mode.section_for_each_zone = field_of(answer, "section_for_each_zone").on;
    mode.bars = *bars_of(answer);
    mode.meter_numerator = *int_in_range(field_of(answer, "numerator").text, 1, 64);
    mode.meter_denominator = *int_in_range(field_of(answer, "denominator").text, 1, 64);
    mode.saved = true;
}

} // namespace platform
