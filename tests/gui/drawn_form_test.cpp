// Drawn forms in the headless modal host: typing, Tab between fields, check boxes, the
// caller's status line, Return, Escape, and buttons that need more than one line.
#include "gui/drawn_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace platform::gui;
namespace ui = platform::ui;

const CRect form_screen(0, 0, 1024, 768);

modal_event form_key(int32_t virtual_key, int32_t modifiers = 0) {
    modal_event e{modal_event::key, {}, virtual_key, 0, 0};
    e.modifiers = modifiers;
    return e;
}
std::vector<modal_event> form_type(const std::string& text) {
    std::vector<modal_event> events;
    for (char c : text) events.push_back(modal_event{modal_event::key, {}, c == ' ' ? VKEY_SPACE : 0, c, 0});
    return events;
}
std::vector<modal_event> form_click(const CRect& r) {
    const CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    modal_event down{modal_event::mouse_down, p, 0, 0, 0}, up{modal_event::mouse_up, p, 0, 0, 0};
    down.buttons = up.buttons = kLButton;
    return {down, up};
}
std::vector<modal_event> operator+(std::vector<modal_event> a, const std::vector<modal_event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ui::form_field text(const char* name, std::string value) {
    ui::form_field f;
    f.name = name;
    f.label = name;
    f.text = std::move(value);
    return f;
}
ui::form_field check(const char* name, bool on) {
    ui::form_field f;
    f.name = name;
    f.label = name;
    f.is_switch = true;
    f.on = on;
    return f;
}

// The form "save as midi program..." asks.
ui::form_dialog program_form() {
    ui::form_dialog form;
    form.title = "Holvo Oberlune - Save Midi Program";
    form.message = "The layer goes into the bank's folder.";
    form.fields = {text("layer name", "Grand"), text("bank", "0"), text("program", "0"), check("keep", false)};
    form.buttons = {"Save", "Cancel"};
    form.cancel_button = 1;
    form.status = [](const std::vector<ui::form_field>& fields) { return "bank " + fields[1].text + ", program " + fields[2].text; };
    return form;
}

TEST(DrawnForm, AnswersWithTheFieldsAsTyped) {
    const drawn_form layout(program_form());
    struct row {
        const char* name;
        std::vector<modal_event> events;
        int button;
        std::vector<std::string> texts;
        bool keep;
    };
    const row rows[] = {
        {"Return: the default button, the fields as they were", {form_key(VKEY_RETURN)}, 0, {"Grand", "0", "0"}, false},
        {"typing replaces the first field's text", form_type("Piano 2") + std::vector{form_key(VKEY_RETURN)}, 0,
         {"Piano 2", "0", "0"}, false},
        {"Tab moves on and chooses the next text", std::vector{form_key(VKEY_TAB)} + form_type("12") +
                                                       std::vector{form_key(VKEY_TAB)} + form_type("5") +
                                                       std::vector{form_key(VKEY_RETURN)},
         0, {"Grand", "12", "5"}, false},
        {"shift-Tab goes back", std::vector{form_key(VKEY_TAB), form_key(VKEY_TAB, MODIFIER_SHIFT)} + form_type("X") +
                                    std::vector{form_key(VKEY_RETURN)},
         0, {"X", "0", "0"}, false},
        {"space toggles the focused check box", std::vector{form_key(VKEY_TAB, MODIFIER_SHIFT), modal_event{modal_event::key, {}, VKEY_SPACE, ' ', 0}, form_key(VKEY_RETURN)},
         0, {"Grand", "0", "0"}, true},
        {"a click on the check box", form_click(layout.field_rect(3)) + std::vector{form_key(VKEY_RETURN)}, 0,
         {"Grand", "0", "0"}, true},
        {"Escape: the cancel button, what was typed kept", form_type("Z") + std::vector{form_key(VKEY_ESCAPE)}, 1,
         {"Z", "0", "0"}, false},
        {"a click on Cancel", form_click(layout.button_rect(1)), 1, {"Grand", "0", "0"}, false},
        {"the window closes: cancel", {modal_event{}}, 1, {"Grand", "0", "0"}, false},
        {"backspace and the arrows edit", std::vector{form_key(VKEY_END), form_key(VKEY_LEFT), form_key(VKEY_BACK)} +
                                              form_type("u") + std::vector{form_key(VKEY_RETURN)},
         0, {"Graud", "0", "0"}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        headless_modal_host host(form_screen);
        host.script(r.events);
        const ui::form_dialog_answer answer = drawn_form::run(program_form(), host);
        EXPECT_EQ(answer.button, r.button);
        ASSERT_EQ(answer.fields.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(answer.fields[i].text, r.texts[i]) << i;
        EXPECT_EQ(answer.fields[3].on, r.keep);
        EXPECT_EQ(host.events_left(), 0u);
    }
}

ui::form_field heading(const char* label) {
    ui::form_field f;
    f.label = label;
    f.is_heading = true;
    return f;
}

// Headings name the fields below them and take neither the focus nor a click.
TEST(DrawnForm, HeadingsAreNoFields) {
    ui::form_dialog form;
    form.title = "Holvo Oberlune - Audio File Import";
    form.fields = {heading("X-Y-Z"), check("loudest", false), heading("One Key"), text("key", "C3"),
                   check("sections", false)};
    form.buttons = {"OK", "Cancel"};
    form.cancel_button = 1;
    const drawn_form layout(form);
    // The first text field has the focus.
    EXPECT_EQ(layout.focused_field(), 3u);
    struct row {
        const char* name;
        std::vector<modal_event> events;
        bool loudest;
        bool sections;
    };
    const modal_event space{modal_event::key, {}, VKEY_SPACE, ' ', 0};
    const modal_event tab = form_key(VKEY_TAB), back = form_key(VKEY_TAB, MODIFIER_SHIFT), enter = form_key(VKEY_RETURN);
    const row rows[] = {
        {"Tab twice passes the heading at the top", {tab, tab, space, enter}, true, false},
        {"shift-Tab passes it going back", {tab, tab, back, space, enter}, false, true},
        {"shift-Tab passes the heading between", {back, space, enter}, true, false},
        {"a click on a heading changes nothing",
         form_click(layout.field_rect(0)) + form_click(layout.field_rect(2)) + std::vector{enter}, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        headless_modal_host host(form_screen);
        host.script(r.events);
        const ui::form_dialog_answer answer = drawn_form::run(form, host);
        ASSERT_EQ(answer.fields.size(), 5u);
        EXPECT_EQ(answer.fields[1].on, r.loudest);
        EXPECT_EQ(answer.fields[4].on, r.sections);
        EXPECT_TRUE(answer.fields[0].is_heading);
        EXPECT_EQ(answer.fields[3].text, "C3");
        EXPECT_EQ(host.events_left(), 0u);
    }
    // A heading stands above the rows it names.
    EXPECT_LT(layout.field_rect(0).bottom, layout.field_rect(1).top);
    EXPECT_LT(layout.field_rect(2).bottom, layout.field_rect(3).top);
}

TEST(DrawnForm, TheStatusLineFollowsTheTypingAndButtonsWrapInsideTheWindow) {
    drawn_form form(program_form());
    EXPECT_EQ(form.status(), "bank 0, program 0");
    form.handle(form_key(VKEY_TAB));
    for (const modal_event& e : form_type("7")) form.handle(e);
    EXPECT_EQ(form.status(), "bank 7, program 0");

    ui::form_dialog many;
    many.title = "Holvo Oberlune - Audio Import";
    many.width = 480;
    many.fields = {check("first velocity is the loudest", false), text("start key", "C3")};
    many.buttons = {"X-Y-Z", "Multi Key", "Chromatic", "One Key", "Quick Import", "Cancel"};
    many.default_button = many.cancel_button = 5;
    drawn_form wide(many);
    for (std::size_t i = 0; i < many.buttons.size(); ++i) {
        const CRect b = wide.button_rect(i);
        EXPECT_GE(b.left, 0) << i;
        EXPECT_LE(b.right, wide.size().right) << i;
        EXPECT_LE(b.bottom, wide.size().bottom) << i;
    }
    EXPECT_GT(wide.button_rect(5).top, wide.button_rect(0).top);  // onto a second line
    COffscreenContext picture(wide.size().width(), wide.size().height());
    wide.draw(&picture);
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    EXPECT_TRUE(picture.savePNG(std::string(OBERLUNE_REVIEW_DIR) + "/form_audio_import.png"));
    COffscreenContext program(form.size().width(), form.size().height());
    form.draw(&program);
    EXPECT_TRUE(program.savePNG(std::string(OBERLUNE_REVIEW_DIR) + "/form_midi_program.png"));
}

} // namespace
