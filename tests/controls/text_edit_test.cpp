// The text field, driven headless through the frame on the fake clock: the key table as data,
// paste, focus and reports, the blink and report timers across the 2^31 wrap, and its drawing
// in the test font read back pixel by pixel.
#include "controls/text_edit.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/platform/dialogs.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "ui/scripted_back_end.h"

namespace {

using namespace VST::Controls;
using platform::gui::CFrame;
using platform::gui::COffscreenContext;
using platform::gui::headless_port;
using platform::gui::kLButton;
using platform::gui::kRButton;

std::vector<std::string>& log() { return gui_test::event_log(); }

constexpr CColor black{0, 0, 0, 255};
constexpr CColor red{255, 0, 0, 255};
constexpr CColor green{0, 255, 0, 255};
constexpr CColor blue{0, 0, 255, 255};

class logging_listener : public CVSTControlListener {
public:
    void valueChanged(CDrawContext*, CControl* control) override {
        log().push_back("valueChanged " + static_cast<text_edit*>(control)->text);
        if (on_change) on_change();
    }
    int32_t message(int32_t id, void*) override {
        log().push_back("message " + std::to_string(id));
        return 0;
    }
    std::function<void()> on_change;
};

class settling_field : public text_edit {
public:
    using text_edit::text_edit;
    void text_settled() override { log().push_back("settled " + text); }
    using text_edit::erase_selection;
};

// A field of 100 x 20 at (10, 10) in the 10-pixel test font: every character is 5 pixels wide.
settling_field* make_field(CControlListener* listener, uint32_t style = 0, const std::string& text = "",
                           int32_t max_length = 32, int32_t align = 0, const std::string& hint = "",
                           const CPoint& text_offset = CPoint()) {
    return new settling_field(CRect(10, 10, 110, 30), listener, 5, nullptr, CPoint(), 0, 0, nullptr, CPoint(), nullptr,
                              CPoint(), red, green, black, blue, black, style, true, text, max_length,
                              platform::gui::test_font_name, 10, text_offset, align, 0, 0, nullptr, CPoint(), 77,
                              nullptr, hint);
}

struct fixture {
    explicit fixture(int32_t start_ticks = 100000) : driver(start_ticks) {
        driver.attach(frame);
        log().clear();
    }
    ~fixture() { frame->forget(); }
    settling_field* add(settling_field* f) {
        field = f;
        frame->addView(f);
        return f;
    }

    gui_test::gui_driver driver;
    platform::ui::scripted_back_end back_end;
    platform::ui::scoped_back_end installed{back_end};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 60), std::make_unique<headless_port>(200, 60));
    logging_listener listener;
    settling_field* field = nullptr;
};

std::string joined() {
    std::string out;
    for (const std::string& s : log()) out += (out.empty() ? "" : " | ") + s;
    return out;
}

constexpr uint8_t S = MODIFIER_SHIFT;
constexpr uint8_t C = MODIFIER_COMMAND;

// ---- the key table ------------------------------------------------------------------------------

TEST(TextEdit, KeyTable) {
    struct key_case {
        const char* name;
        std::string text;
        int32_t caret, start, end;
        int32_t character;
        uint8_t virt = 0;
        uint8_t modifiers = 0;
        // after
        std::string text_after;
        int32_t caret_after, start_after, end_after;
        bool modified;
        bool redraw;
        int32_t max_length = 32;
        std::string pasteboard_before = "";
        std::string pasteboard_after = "";
    };
    const key_case cases[] = {
        {"backspace", "abc", 3, -1, -1, 8, 0, 0, "ab", 2, -1, -1, true, true},
        {"backspace by virtual key erases the selection", "abcd", 3, 1, 3, 0, VKEY_BACK, 0, "ad", 1, -1, -1, true, true},
        {"backspace on an empty selection of an empty text", "", 0, 0, 0, 8, 0, 0, "", 0, -1, -1, true, true},
        {"backspace at the start", "abc", 0, -1, -1, 8, 0, 0, "abc", 0, -1, -1, true, true},
        {"backspace takes a whole umlaut", "a\xC3\xA4", 3, -1, -1, 8, 0, 0, "a", 1, -1, -1, true, true},
        {"delete", "abc", 1, -1, -1, 127, 0, 0, "ac", 1, -1, -1, true, true},
        {"delete at the end", "abc", 3, -1, -1, 0, VKEY_DELETE, 0, "abc", 3, -1, -1, true, true},
        {"delete takes a whole umlaut", "\xC3\xA4" "b", 0, -1, -1, 127, 0, 0, "b", 0, -1, -1, true, true},
        {"home", "abc", 2, 0, 3, 2, 0, 0, "abc", 0, -1, -1, false, true},
        {"shift home selects to the start", "abc", 2, -1, -1, 0, VKEY_HOME, S, "abc", 0, 0, 2, false, true},
        {"end", "abc", 0, -1, -1, 3, 0, 0, "abc", 3, -1, -1, false, true},
        {"shift end selects to the end", "abc", 1, -1, -1, 0, VKEY_END, S, "abc", 3, 1, 3, false, true},
        {"right", "abc", 1, -1, -1, 0, VKEY_RIGHT, 0, "abc", 2, -1, -1, false, true},
        {"right over an umlaut", "\xC3\xA4" "b", 0, -1, -1, 0, VKEY_RIGHT, 0, "\xC3\xA4" "b", 2, -1, -1, false, true},
        {"right jumps to the selection end", "abc", 0, 0, 2, 0, VKEY_RIGHT, 0, "abc", 2, -1, -1, false, true},
        {"right on an empty selection moves one", "abc", 1, 1, 1, 0, VKEY_RIGHT, 0, "abc", 2, -1, -1, false, true},
        {"right at the end clears the selection", "abc", 3, 0, 3, 0, VKEY_RIGHT, 0, "abc", 3, -1, -1, false, true},
        {"command right", "abc", 0, -1, -1, 0, VKEY_RIGHT, C, "abc", 3, -1, -1, false, true},
        {"shift right starts a selection", "abc", 1, -1, -1, 0, VKEY_RIGHT, S, "abc", 2, 1, 2, false, true},
        {"shift right grows the end", "abc", 2, 1, 2, 0, VKEY_RIGHT, S, "abc", 3, 1, 3, false, true},
        {"shift right moves the start", "abc", 1, 1, 2, 0, VKEY_RIGHT, S, "abc", 2, 2, 2, false, true},
        {"shift right from inside jumps to the end", "abcd", 0, 1, 2, 0, VKEY_RIGHT, S, "abcd", 3, 1, 3, false, true},
        {"shift command right past the end turns round", "abcd", 1, 1, 2, 0, VKEY_RIGHT, S | C, "abcd", 4, 2, 4, false,
         true},
        {"character 29 is no arrow", "ab", 1, -1, -1, 29, 0, 0, "a.b", 2, -1, -1, true, true},
        {"left", "abc", 2, -1, -1, 0, VKEY_LEFT, 0, "abc", 1, -1, -1, false, true},
        {"left over an umlaut", "a\xC3\xA4", 3, -1, -1, 0, VKEY_LEFT, 0, "a\xC3\xA4", 1, -1, -1, false, true},
        {"left jumps to the selection start", "abc", 3, 1, 3, 0, VKEY_LEFT, 0, "abc", 1, -1, -1, false, true},
        {"command left", "abc", 2, -1, -1, 0, VKEY_LEFT, C, "abc", 0, -1, -1, false, true},
        {"shift left starts a selection", "abc", 2, -1, -1, 0, VKEY_LEFT, S, "abc", 1, 1, 2, false, true},
        {"shift left on an empty selection", "abc", 2, 2, 2, 0, VKEY_LEFT, S, "abc", 1, 1, 2, false, true},
        {"shift command left past the start turns round", "abcd", 3, 2, 3, 0, VKEY_LEFT, S | C, "abcd", 0, 0, 2, false,
         true},
        {"comma becomes a full stop", "1", 1, -1, -1, ',', 0, 0, "1.", 2, -1, -1, true, true},
        {"full stop", "1", 1, -1, -1, '.', 0, 0, "1.", 2, -1, -1, true, true},
        {"keypad decimal", "1", 1, -1, -1, 0, 36, 0, "1.", 2, -1, -1, true, true},
        {"minus", "", 0, -1, -1, '-', 0, 0, "-", 1, -1, -1, true, true},
        {"keypad minus", "", 0, -1, -1, 0, 37, 0, "-", 1, -1, -1, true, true},
        {"plus", "", 0, -1, -1, '+', 0, 0, "+", 1, -1, -1, true, true},
        {"keypad plus", "", 0, -1, -1, 0, 35, 0, "+", 1, -1, -1, true, true},
        {"slash", "", 0, -1, -1, '/', 0, 0, "/", 1, -1, -1, true, true},
        {"keypad divide", "", 0, -1, -1, 0, 39, 0, "/", 1, -1, -1, true, true},
        {"digit", "", 0, -1, -1, '7', 0, 0, "7", 1, -1, -1, true, true},
        {"digit with command", "", 0, -1, -1, '7', 0, C, "7", 1, -1, -1, true, true},
        {"exclamation mark", "", 0, -1, -1, '!', 0, 0, "!", 1, -1, -1, true, true},
        {"dollar", "", 0, -1, -1, '$', 0, 0, "$", 1, -1, -1, true, true},
        {"ampersand", "", 0, -1, -1, '&', 0, 0, "&", 1, -1, -1, true, true},
        {"parenthesis", "", 0, -1, -1, '(', 0, 0, "(", 1, -1, -1, true, true},
        {"asterisk", "", 0, -1, -1, '*', 0, 0, "*", 1, -1, -1, true, true},
        {"colon", "", 0, -1, -1, ':', 0, 0, ":", 1, -1, -1, true, true},
        {"question mark", "", 0, -1, -1, '?', 0, 0, "?", 1, -1, -1, true, true},
        {"backslash", "", 0, -1, -1, '\\', 0, 0, "\\", 1, -1, -1, true, true},
        {"underscore", "", 0, -1, -1, '_', 0, 0, "_", 1, -1, -1, true, true},
        {"space key", "a", 1, -1, -1, 0, VKEY_SPACE, 0, "a ", 2, -1, -1, true, true},
        {"space character", "a", 1, -1, -1, ' ', 0, 0, "a ", 2, -1, -1, true, true},
        {"keypad 0", "", 0, -1, -1, 0, 24, 0, "0", 1, -1, -1, true, true},
        {"keypad 9", "", 0, -1, -1, 0, 33, 0, "9", 1, -1, -1, true, true},
        {"number sign ignored", "a", 1, -1, -1, '#', 0, 0, "a", 1, -1, -1, false, false},
        {"at sign ignored", "a", 1, -1, -1, '@', 0, 0, "a", 1, -1, -1, false, false},
        {"bracket ignored", "a", 1, -1, -1, '[', 0, 0, "a", 1, -1, -1, false, false},
        {"closing bracket ignored", "a", 1, -1, -1, ']', 0, 0, "a", 1, -1, -1, false, false},
        {"circumflex ignored", "a", 1, -1, -1, '^', 0, 0, "a", 1, -1, -1, false, false},
        {"backquote ignored", "a", 1, -1, -1, '`', 0, 0, "a", 1, -1, -1, false, false},
        {"quotation mark ignored", "a", 1, -1, -1, '"', 0, 0, "a", 1, -1, -1, false, false},
        {"apostrophe ignored", "a", 1, -1, -1, '\'', 0, 0, "a", 1, -1, -1, false, false},
        {"brace ignored", "a", 1, -1, -1, '{', 0, 0, "a", 1, -1, -1, false, false},
        {"code 228 ignored", "a", 1, -1, -1, 228, 0, 0, "a", 1, -1, -1, false, false},
        {"up arrow ignored", "a", 1, -1, -1, 0, VKEY_UP, 0, "a", 1, -1, -1, false, false},
        {"letter", "", 0, -1, -1, 'q', 0, 0, "q", 1, -1, -1, true, true},
        {"capital", "", 0, -1, -1, 'Z', 0, 0, "Z", 1, -1, -1, true, true},
        {"a without command is a letter", "", 0, -1, -1, 'a', 0, 0, "a", 1, -1, -1, true, true},
        {"other letters with command are letters", "", 0, -1, -1, 'z', 0, C, "z", 1, -1, -1, true, true},
        {"a letter replaces the selection", "abc", 3, 0, 3, 'x', 0, 0, "x", 1, -1, -1, true, true},
        {"full at the maximum: refused, no redraw", "abc", 3, -1, -1, 'x', 0, 0, "abc", 3, -1, -1, false, false, 3},
        {"over a selection at the maximum: erased, nothing inserted", "abcdef", 3, 1, 3, 'x', 0, 0, "adef", 1, -1, -1,
         false, false, 3},
        {"command a selects all", "abc", 1, -1, -1, 'a', 0, C, "abc", 1, 0, 3, false, true},
        {"command A selects all", "abc", 1, -1, -1, 'A', 0, C, "abc", 1, 0, 3, false, true},
        {"command c copies", "abcd", 3, 1, 3, 'c', 0, C, "abcd", 3, 1, 3, false, false, 32, "old", "bc"},
        {"command c without a selection", "abcd", 3, -1, -1, 'C', 0, C, "abcd", 3, -1, -1, false, false, 32, "old",
         "old"},
        {"command x cuts", "abcd", 3, 1, 3, 'x', 0, C, "ad", 1, -1, -1, true, false, 32, "old", "bc"},
        {"command x without a selection", "abcd", 3, 2, 2, 'X', 0, C, "abcd", 3, 2, 2, false, false, 32, "old", "old"},
        {"command v pastes", "ab", 1, -1, -1, 'v', 0, C, "axyb", 3, -1, -1, true, true, 32, "xy", "xy"},
        {"command V pastes over the selection", "abcd", 3, 1, 3, 'V', 0, C, "axyd", 3, -1, -1, true, true, 32, "xy",
         "xy"},
        {"refused characters arrive by paste", "", 0, -1, -1, 'v', 0, C, "#@[^`\"'", 7, -1, -1, true, true, 32,
         "#@[^`\"'", "#@[^`\"'"},
        {"a paste ends at a line break", "", 0, -1, -1, 'v', 0, C, "a", 1, -1, -1, true, true, 32, "a\nb", "a\nb"},
        {"an empty paste", "q", 1, -1, -1, 'v', 0, C, "q", 1, -1, -1, false, false, 32, "\nb", "\nb"},
        {"a paste is cut at the maximum", "ab", 2, -1, -1, 'v', 0, C, "abcd", 4, -1, -1, true, true, 4, "cdef",
         "cdef"},
        {"a paste is cut before a split umlaut", "ab", 2, -1, -1, 'v', 0, C, "abc", 3, -1, -1, true, true, 4,
         "c\xC3\xA4", "c\xC3\xA4"},
        {"paste refused at the maximum", "abcd", 4, -1, -1, 'v', 0, C, "abcd", 4, -1, -1, false, false, 4, "x", "x"},
    };
    for (const key_case& k : cases) {
        SCOPED_TRACE(k.name);
        fixture f;
        settling_field* field = f.add(make_field(&f.listener, 0, k.text, k.max_length));
        f.frame->setFocusView(field);
        ASSERT_TRUE(field->editing);
        field->caret = k.caret;
        field->selection_start = k.start;
        field->selection_end = k.end;
        field->setDirty(false);
        if (!k.pasteboard_before.empty()) platform::copy_text_to_pasteboard(k.pasteboard_before);
        EXPECT_EQ(f.driver.key(k.character, k.virt, k.modifiers), 1);
        EXPECT_EQ(field->text, k.text_after);
        EXPECT_EQ(field->caret, k.caret_after);
        EXPECT_EQ(field->selection_start, k.start_after);
        EXPECT_EQ(field->selection_end, k.end_after);
        EXPECT_EQ(field->modified, k.modified);
        EXPECT_EQ(field->isDirty(), k.redraw);
        EXPECT_TRUE(field->editing);
        EXPECT_TRUE(field->report_pending);  // every handled key restarts the idle timer
        EXPECT_FALSE(field->settled);
        if (!k.pasteboard_before.empty()) {
            EXPECT_EQ(platform::paste_text_from_pasteboard(), k.pasteboard_after);
        }
        EXPECT_EQ(joined(), "");
    }
}

TEST(TextEdit, KeysOutsideEditModeAreNotTaken) {
    fixture f;
    settling_field* field = f.add(make_field(&f.listener, 0, "abc"));
    f.frame->setFocusView(field);
    field->editing = false;
    EXPECT_EQ(f.driver.key('x'), -1);
    field->editing = true;
    field->setEnabled(false);
    EXPECT_EQ(f.driver.key('x'), -1);
    EXPECT_EQ(field->text, "abc");
}

// ---- focus, commit and messages -----------------------------------------------------------------

TEST(TextEdit, EditingSessions) {
    struct key {
        int32_t character;
        uint8_t virt = 0;
    };
    struct session {
        const char* name;
        uint32_t style;
        std::string text;
        std::vector<key> keys;
        std::string text_after;
        const char* log;
    };
    const key ret{13}, esc{27}, enter{0, VKEY_ENTER};
    const session sessions[] = {
        {"a click selects all and typing replaces it", 0, "old", {{'n'}, {'e'}, {'w'}, ret}, "new",
         "valueChanged new | settled new"},
        {"return without a change tells nobody", 0, "old", {ret}, "old", "settled old"},
        {"return without a change sends the message with bit 27", text_style::message_when_unchanged, "old", {enter},
         "old", "message 77 | settled old"},
        {"escape restores and reports no change", text_style::message_when_unchanged, "old", {{'x'}, esc}, "old",
         "message 77 | settled old"},
        {"escape without bit 27 is silent", 0, "old", {{'x'}, {8}, esc}, "old", "settled old"},
        {"escape restores from the last select-all", 0, "old", {{'x'}, {'a', 0}, {0, VKEY_END}, {'y'}, esc}, "x",
         "settled x"},
    };
    for (const session& s : sessions) {
        SCOPED_TRACE(s.name);
        fixture f;
        settling_field* field = f.add(make_field(&f.listener, s.style, s.text));
        f.driver.click(50, 20);
        ASSERT_TRUE(field->editing);
        EXPECT_EQ(field->selection_start, 0);
        EXPECT_EQ(field->selection_end, int32_t(s.text.size()));
        EXPECT_EQ(f.frame->getFocusView(), field);
        for (const key& k : s.keys) {
            // "a" with command in the select-all session.
            const uint8_t modifiers = k.character == 'a' ? C : 0;
            f.driver.key(k.character, k.virt, modifiers);
        }
        EXPECT_FALSE(field->editing);
        EXPECT_EQ(f.frame->getFocusView(), nullptr);
        EXPECT_EQ(field->text, s.text_after);
        EXPECT_EQ(joined(), s.log);
    }
}

TEST(TextEdit, EmptyTextStartsWithAnEmptySelection) {
    fixture f;
    settling_field* field = f.add(make_field(&f.listener));
    f.driver.click(50, 20);
    EXPECT_EQ(field->selection_start, 0);
    EXPECT_EQ(field->selection_end, 0);
    f.driver.key(8);
    EXPECT_EQ(field->text, "");
    EXPECT_EQ(field->selection_start, -1);
}

TEST(TextEdit, ClicksWhileEditingMoveTheCaret) {
    fixture f;
    settling_field* field = f.add(make_field(&f.listener, 0, "abcd"));
    // A right click on an idle field moves the caret without starting edit mode.
    f.driver.mouse_down(27, 20, kRButton);
    f.driver.mouse_up(27, 20, kRButton);
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(field->caret, 4);
    f.driver.click(50, 20);
    ASSERT_TRUE(field->editing);
    f.driver.advance_ms(1000);  // no double click
    f.driver.mouse_down(17, 20, kRButton);
    EXPECT_EQ(field->caret, 2);
    EXPECT_EQ(field->selection_start, -1);
    // A drag selects nothing.
    f.driver.mouse_move(40, 20, kRButton);
    f.driver.mouse_up(40, 20, kRButton);
    EXPECT_EQ(field->caret, 2);
    EXPECT_EQ(field->selection_start, -1);
    f.driver.advance_ms(1000);
    f.driver.click(12, 20);
    EXPECT_EQ(field->caret, 1);
    EXPECT_TRUE(field->editing);
}

TEST(TextEdit, ADisabledFieldLetsTheFocusGo) {
    fixture f;
    settling_field* other = f.add(make_field(&f.listener, 0, "other"));
    f.frame->setFocusView(other);
    f.driver.key('x');
    settling_field* field = make_field(&f.listener, 0, "off");
    field->setViewSize(CRect(10, 35, 110, 55));
    field->setEnabled(false);
    f.frame->addView(field);
    // A disabled field is never hit by its own test; a click reaching it ends other editing.
    EXPECT_FALSE(field->hitTest(CPoint(50, 40)));
    CPoint where(50, 40);
    field->onMouseDown(where, kLButton);
    EXPECT_FALSE(other->editing);
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(joined(), "valueChanged x | settled x");
}

TEST(TextEdit, HitTestHoldsTheRightAndBottomEdges) {
    fixture f;
    settling_field* field = f.add(make_field(&f.listener));
    const struct {
        CCoord x, y;
        bool hit;
    } points[] = {{10, 10, true}, {110, 30, true}, {111, 30, false}, {110, 31, false}, {9, 20, false}};
    for (const auto& p : points) {
        EXPECT_EQ(field->hitTest(CPoint(p.x, p.y)), p.hit) << p.x << "," << p.y;
    }
}

TEST(TextEdit, ACommitThatClosesTheViewIsSafe) {
    fixture f;
    settling_field* field = f.add(make_field(&f.listener, 0, "abc"));
    f.listener.on_change = [&] { f.frame->removeView(field); };
    f.driver.click(50, 20);
    f.driver.key('z');
    f.driver.key(13);
    // The field stays alive to the end of its own commit.
    EXPECT_EQ(joined(), "valueChanged z | settled z");
    EXPECT_EQ(f.frame->getFocusView(), nullptr);
}

TEST(TextEdit, FocusMovingToAnotherFieldCommitsOnce) {
    fixture f;
    settling_field* first = f.add(make_field(&f.listener, 0, "one"));
    settling_field* second = make_field(&f.listener, 0, "two");
    second->setViewSize(CRect(10, 35, 110, 55));
    f.frame->addView(second);
    f.driver.click(50, 20);
    f.driver.key('1');
    // The commit moves the focus back: the frame ignores the nested request.
    f.listener.on_change = [&] { f.frame->setFocusView(first); };
    f.driver.click(50, 45);
    EXPECT_FALSE(first->editing);
    EXPECT_TRUE(second->editing);
    EXPECT_EQ(f.frame->getFocusView(), second);
    EXPECT_EQ(joined(), "valueChanged 1 | settled 1");
}

// ---- timers -------------------------------------------------------------------------------------

TEST(TextEdit, TimersOnTheFakeClock) {
    // Steps: K a key, T the clock moves on, I an idle pass, L the caret phase logged,
    // O leaving the field.
    struct step {
        char kind;
        int32_t value = 0;
    };
    struct row {
        const char* name;
        uint32_t style;
        int32_t start;
        std::vector<step> steps;
        const char* log;
    };
    const uint32_t report = text_style::report_while_typing;
    const row rows[] = {
        {"the caret phase changes after 200 ms, not at 199", 0, 100000,
         {{'L'}, {'T', 199}, {'I'}, {'L'}, {'T', 2}, {'I'}, {'L'}, {'T', 200}, {'I'}, {'L'}},
         "caret 1 | caret 1 | caret 0 | caret 1"},
        {"after a pause above 400 ms the phase restarts from now", 0, 100000,
         {{'T', 401}, {'I'}, {'L'}, {'T', 199}, {'I'}, {'L'}, {'T', 2}, {'I'}, {'L'}},
         "caret 0 | caret 0 | caret 1"},
        {"a pause of 400 ms keeps the phase", 0, 100000,
         {{'T', 400}, {'I'}, {'L'}, {'T', 1}, {'I'}, {'L'}}, "caret 0 | caret 1"},
        {"the phase across the 2^31 wrap", 0, INT_MAX - 100,
         {{'T', 199}, {'I'}, {'L'}, {'T', 2}, {'I'}, {'L'}}, "caret 1 | caret 0"},
        {"two keys then 301 ms: one report; leaving: a second", report, 100000,
         {{'K', 'a'}, {'K', 'b'}, {'T', 300}, {'I'}, {'T', 1}, {'I'}, {'T', 100}, {'I'}, {'O'}},
         "valueChanged ab | valueChanged ab | settled ab"},
        {"no report without bit 20", 0, 100000, {{'K', 'a'}, {'T', 301}, {'I'}}, ""},
        {"the report across the 2^31 wrap", report, INT_MAX - 100,
         {{'K', 'a'}, {'T', 300}, {'I'}, {'T', 1}, {'I'}}, "valueChanged a"},
        {"settled 2 s after the last key", report, 100000,
         {{'K', 'a'}, {'T', 301}, {'I'}, {'T', 1699}, {'I'}, {'T', 1}, {'I'}, {'T', 5000}, {'I'}},
         "valueChanged a | settled a"},
        {"the settle across the 2^31 wrap", report, INT_MAX - 1000,
         {{'K', 'a'}, {'T', 2001}, {'I'}, {'I'}}, "valueChanged a | settled a"},
        {"no settle hook while typing without bit 20", 0, 100000, {{'K', 'a'}, {'T', 2001}, {'I'}}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f(r.start);
        settling_field* field = f.add(make_field(&f.listener, r.style));
        f.frame->setFocusView(field);
        for (const step& s : r.steps) {
            switch (s.kind) {
            case 'K': f.driver.key(s.value); break;
            case 'T': f.driver.advance_ms(s.value); break;
            case 'I': f.driver.idle(); break;
            case 'L': log().push_back(std::string("caret ") + (field->caret_visible ? "1" : "0")); break;
            case 'O': f.frame->setFocusView(nullptr); break;
            }
        }
        EXPECT_EQ(joined(), r.log);
    }
}

TEST(TextEdit, EditOnDoubleClickOnly) {
    struct row {
        const char* name;
        int32_t start;
        int32_t gap;
        bool editing;
    };
    const row rows[] = {
        {"a second click within the double-click time", 100000, 499, true},
        {"a second click after it", 100000, 500, false},
        {"within it across the 2^31 wrap", INT_MAX - 200, 499, true},
        {"after it across the 2^31 wrap", INT_MAX - 200, 501, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f(r.start);
        settling_field* field = f.add(make_field(&f.listener, text_style::edit_on_double_click, "abc"));
        f.driver.click(50, 20);
        EXPECT_FALSE(field->editing);
        f.driver.advance_ms(r.gap);
        f.driver.click(50, 20);
        EXPECT_EQ(field->editing, r.editing);
    }
}

// ---- geometry and drawing -----------------------------------------------------------------------

TEST(TextEdit, CharIndexAtTheMidpoints) {
    struct row {
        std::string text;
        int32_t align;
        CCoord x;
        int32_t index;
    };
    // Left: characters start at 10, 15, 20, ...; the midpoints lie 2, 7, 12, 17 pixels in.
    // Centre: "abcd" is 20 wide in 100, so it starts 40 further right.
    const row rows[] = {
        {"abcd", 0, 5, 0},   {"abcd", 0, 11, 0},  {"abcd", 0, 12, 1},  {"abcd", 0, 16, 1},
        {"abcd", 0, 17, 2},  {"abcd", 0, 26, 3},  {"abcd", 0, 27, 4},  {"abcd", 0, 105, 4},
        {"abcd", 1, 51, 0},  {"abcd", 1, 52, 1},  {"abcd", 2, 91, 0},  {"abcd", 2, 92, 1},
        {"a\xC3\xA4" "b", 0, 16, 1}, {"a\xC3\xA4" "b", 0, 17, 3}, {"a\xC3\xA4" "b", 0, 22, 4},
        {"", 0, 50, 0},
    };
    COffscreenContext context(1, 1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.text + " align " + std::to_string(r.align) + " x " + std::to_string(r.x));
        std::unique_ptr<settling_field, void (*)(settling_field*)> field(
            make_field(nullptr, 0, r.text, 32, r.align), [](settling_field* p) { p->forget(); });
        EXPECT_EQ(field->char_index_at(&context, r.x), r.index);
    }
    // Without a context every width is 0.
    std::unique_ptr<settling_field, void (*)(settling_field*)> field(make_field(nullptr, 0, "abcd"),
                                                                     [](settling_field* p) { p->forget(); });
    EXPECT_EQ(field->char_index_at(nullptr, 30), 4);
    EXPECT_EQ(field->get_text_x(nullptr, "abcd", 2, 1), 50);
}

// The pixels in which two drawings of the field differ, as rectangles' worth of columns and rows.
struct difference {
    CCoord left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int count = 0;
    bool uniform = true;
    CColor colour;
};

difference differ(const COffscreenContext& a, const COffscreenContext& b) {
    difference d;
    for (CCoord y = 0; y < a.getHeight(); ++y)
        for (CCoord x = 0; x < a.getWidth(); ++x) {
            const CColor pa = a.getPixel(x, y);
            if (pa == b.getPixel(x, y)) continue;
            if (d.count == 0) d.colour = b.getPixel(x, y);
            d.uniform = d.uniform && b.getPixel(x, y) == d.colour;
            ++d.count;
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x + 1);
            d.bottom = std::max(d.bottom, y + 1);
        }
    return d;
}

void draw_into(COffscreenContext& context, text_edit& field) {
    context.setFillColor(black);
    context.fillRect(CRect(0, 0, context.getWidth(), context.getHeight()));
    field.draw(&context);
}

TEST(TextEdit, CaretPixels) {
    struct row {
        std::string text;
        int32_t align;
        int32_t caret;
        CPoint text_offset;
        CCoord column;  // the caret's one column
    };
    const row rows[] = {
        {"abcd", 0, 0, {}, 9 + 0},  // at the field's left edge: x = 10, column 9 lies outside
        {"abcd", 0, 2, {}, 19},
        {"abcd", 1, 2, {}, 59},
        {"abcd", 2, 2, {}, 99},
        {"abcd", 2, 4, {}, 109},
        {"abcd", 0, 2, {3, 0}, 22},
        {"", 1, 0, {}, 59},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text + " align " + std::to_string(r.align) + " caret " + std::to_string(r.caret));
        std::unique_ptr<settling_field, void (*)(settling_field*)> field(
            make_field(nullptr, 0, r.text, 32, r.align, "", r.text_offset), [](settling_field* p) { p->forget(); });
        field->takeFocus();
        field->selection_start = field->selection_end = -1;
        field->caret = r.caret;
        COffscreenContext hidden(120, 40), shown(120, 40);
        field->caret_visible = false;
        draw_into(hidden, *field);
        field->caret_visible = true;
        draw_into(shown, *field);
        const difference d = differ(hidden, shown);
        if (r.column < 10) {
            EXPECT_EQ(d.count, 0);  // wholly outside the field: not drawn
            continue;
        }
        // y0 = 10 + (20 - 10 - 2) / 2 = 14: rows 15 to 26.
        EXPECT_EQ(d.left, r.column);
        EXPECT_EQ(d.right, r.column + 1);
        EXPECT_EQ(d.top, 15);
        EXPECT_EQ(d.bottom, 27);
        EXPECT_TRUE(d.uniform);
        EXPECT_EQ(d.colour, red);
    }
}

TEST(TextEdit, SelectionRunsFromOnePixelBeforeItsStart) {
    // Spaces draw nothing, so only the highlight differs.
    std::unique_ptr<settling_field, void (*)(settling_field*)> field(make_field(nullptr, 0, "    "),
                                                                     [](settling_field* p) { p->forget(); });
    field->takeFocus();
    field->caret_visible = false;
    field->selection_start = field->selection_end = -1;
    COffscreenContext plain(120, 40), selected(120, 40);
    draw_into(plain, *field);
    field->selection_start = 1;
    field->selection_end = 3;
    draw_into(selected, *field);
    const difference d = differ(plain, selected);
    EXPECT_EQ(d.left, 10 + 5 - 1);
    EXPECT_EQ(d.right, 10 + 15);
    EXPECT_EQ(d.top, 10);
    EXPECT_EQ(d.bottom, 30);
    EXPECT_EQ(d.count, 11 * 20);
    EXPECT_EQ(d.colour, blue);
}

TEST(TextEdit, HintOnlyWhileEmptyAndIdle) {
    const auto drawn = [](const std::string& text, const std::string& hint, bool editing) {
        auto* field = make_field(nullptr, 0, text, 32, 0, hint);
        if (editing) field->takeFocus();
        field->caret_visible = false;
        auto* context = new COffscreenContext(120, 40);
        draw_into(*context, *field);
        field->forget();
        return std::unique_ptr<COffscreenContext, void (*)(COffscreenContext*)>(context,
                                                                                 [](COffscreenContext* c) { c->forget(); });
    };
    const auto empty = drawn("", "", false);
    EXPECT_GT(differ(*empty, *drawn("", "find", false)).count, 0);
    EXPECT_EQ(differ(*empty, *drawn("", "find", true)).count, 0);
    EXPECT_EQ(differ(*drawn("x", "", false), *drawn("x", "find", false)).count, 0);
    // The hint is drawn where text would be: the same pixels as the text "find".
    EXPECT_EQ(differ(*drawn("find", "", false), *drawn("", "find", false)).count, 0);
}

TEST(TextEdit, SetTextReplacesTextAndCopy) {
    std::unique_ptr<settling_field, void (*)(settling_field*)> field(make_field(nullptr, 0, "long text"),
                                                                     [](settling_field* p) { p->forget(); });
    field->takeFocus();
    field->setDirty(false);
    field->set_text("ab");
    EXPECT_EQ(field->text, "ab");
    EXPECT_EQ(field->saved_text, "ab");
    EXPECT_EQ(field->caret, 2);
    EXPECT_EQ(field->selection_start, -1);
    EXPECT_TRUE(field->isDirty());
}

// A text longer than the field takes, as a file may bring it, is cut at the last character
// boundary within the limit; the edit copy is the same.
TEST(TextEdit, SetTextCutsALongTextBetweenCharacters) {
    const std::string a_umlaut = "\xC3\xA4", euro = "\xE2\x82\xAC";
    const auto repeated = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const struct {
        std::string text;
        int32_t limit;
        std::string kept;
    } rows[] = {
        {std::string(70, 'a'), 63, std::string(63, 'a')},
        {repeated(a_umlaut, 40), 63, repeated(a_umlaut, 31)},
        {repeated(euro, 50), 128, repeated(euro, 42)},
        {repeated(a_umlaut, 64), 128, repeated(a_umlaut, 64)},
        {"short", 128, "short"},
        {"x" + euro, 2, "x"},
    };
    for (const auto& r : rows) {
        std::unique_ptr<settling_field, void (*)(settling_field*)> field(make_field(nullptr, 0, "", r.limit),
                                                                         [](settling_field* p) { p->forget(); });
        field->set_text(r.text);
        EXPECT_EQ(field->get_text(), r.kept) << r.limit;
        EXPECT_EQ(field->saved_text, r.kept);
    }
}

} // namespace
