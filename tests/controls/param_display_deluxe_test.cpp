// The value display, driven headless through the frame: drag tables, clicks, typed numbers (also
// under a decimal-comma locale), and its drawing read back through probe bitmaps and the test
// font.
#include "controls/param_display_deluxe.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/gui_log.h"
#include "gui_driver.h"
#include "menu_responder.h"
#include "probe_bitmap.h"

namespace {

using namespace VST::Controls;
using platform::gui::CFrame;
using platform::gui::COffscreenContext;
using platform::gui::headless_port;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;
using platform::gui::kRButton;
using platform::gui::kShift;

std::vector<std::string>& log() { return gui_test::event_log(); }

std::string joined() {
    std::string out;
    for (const std::string& s : log()) out += (out.empty() ? "" : " | ") + s;
    return out;
}

constexpr CColor black{0, 0, 0, 255};
constexpr CColor white{255, 255, 255, 255};
constexpr CColor yellow{255, 255, 0, 255};
constexpr CColor grey{90, 90, 90, 255};
constexpr CColor green{0, 255, 0, 255};

class logging_listener : public CVSTControlListener {
public:
    void valueChanged(CDrawContext*, CControl* control) override {
        log().push_back("valueChanged " + std::to_string(int(std::lround(control->getValue() * 100))));
    }
    void controlBeginEdit(CDrawContext*, CControl*) override { log().push_back("beginEdit"); }
    void controlEndEdit(CDrawContext*, CControl*) override { log().push_back("endEdit"); }
};

// A converter that shows a text the test chooses.
std::string g_shown;
void show_chosen(char* buffer, std::string_view, double, double, double) { write_formatted(buffer, g_shown); }

struct setup {
    double display_scale = 100;
    double display_offset = 0;
    double value_scale = 100;
    double drag_step = 1;
    uint32_t style = 0;
    int32_t pixels_per_step = 2;
    int32_t fine_pixels_per_step = 10;
    string_convert convert = format_integer;
    CBitmap* background = nullptr;
    CBitmap* selection = nullptr;
    CBitmap* disabled = nullptr;
    CPoint text_offset;
    CPoint selection_offset;
    CPoint disabled_offset;
    int32_t align = 0;
    bool enabled = true;
    float value = 0.5f;
    float default_value = 0.25f;
};

// 100 x 20 at (10, 10), the 10-pixel test font (5 pixels a character), white on black, yellow
// while dragged.
CVSTParamDisplayDeluxe* make_display(CControlListener* listener, const setup& s) {
    auto* d = new CVSTParamDisplayDeluxe(
        CRect(10, 10, 110, 30), listener, 9, s.background, nullptr, s.display_scale, s.display_offset, s.value_scale,
        0, s.drag_step, s.selection, s.style, s.pixels_per_step, s.fine_pixels_per_step, platform::gui::test_font_name,
        white, black, grey, s.text_offset, 10, s.align, s.convert, s.enabled, CPoint(), CPoint(), s.selection_offset,
        yellow, nullptr, CPoint(), s.disabled, s.disabled_offset, "", 32, black, 0, 0, 0, nullptr);
    d->setValue(s.value);
    d->setDefaultValue(s.default_value);
    return d;
}

struct fixture {
    explicit fixture(int32_t start_ticks = 100000) : driver(start_ticks) {
        driver.attach(frame);
        log().clear();
        control_tracking = 0;
    }
    ~fixture() {
        frame->forget();
        EXPECT_EQ(control_tracking, 0);
    }
    CVSTParamDisplayDeluxe* add(const setup& s) {
        display = make_display(&listener, s);
        frame->addView(display);
        return display;
    }
    int units() const { return int(std::lround(display->getValue() * 100)); }

    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 60), std::make_unique<headless_port>(200, 60));
    logging_listener listener;
    CVSTParamDisplayDeluxe* display = nullptr;
};

// ---- dragging -----------------------------------------------------------------------------------

TEST(ParamDisplayDeluxe, DragTable) {
    struct move {
        CCoord y;
        bool shift = false;
    };
    struct row {
        const char* name;
        setup s;
        bool press_with_shift;
        std::vector<move> moves;
        int units_after;  // value x 100
    };
    const auto with = [](auto change) {
        setup s;
        change(s);
        return s;
    };
    std::vector<move> ten_small;
    for (CCoord y = 18; y >= 0; y -= 2) ten_small.push_back({y});
    const row rows[] = {
        {"20 px in one event: n = 10 accelerated to 21", setup(), false, {{0}}, 71},
        {"the same 20 px in ten events: 10", setup(), false, ten_small, 60},
        {"n = 6 moves 7", setup(), false, {{8}}, 57},
        {"n = 4 moves 4", setup(), false, {{12}}, 54},
        {"n = -9 moves -18", setup(), false, {{38}}, 32},
        {"bit 16 inverts", with([](setup& s) { s.style = style::reverse_drag; }), false, {{12}}, 46},
        {"movements below a step accumulate", with([](setup& s) { s.pixels_per_step = 4; }), false,
         {{19}, {18}, {17}, {16}}, 51},
        {"shift takes fine steps", setup(), true, {{0, true}}, 52},
        {"shift with bit 16", with([](setup& s) { s.style = style::reverse_drag; }), true, {{0, true}}, 48},
        {"a shift change restarts the drag where it happens", setup(), false,
         {{16}, {16, true}, {6, true}, {5, true}}, 53},
        {"letting shift go restarts it too", setup(), true, {{10, true}, {10}, {8}}, 52},
        {"pixels per step 0 counts as 1", with([](setup& s) { s.pixels_per_step = 0; }), false, {{17}}, 53},
        {"fine pixels per step below 0 count as 1", with([](setup& s) { s.fine_pixels_per_step = -5; }), true,
         {{17, true}}, 53},
        {"a drag step of 10 moves on its grid", with([](setup& s) {
             s.drag_step = 10;
             s.value = 0.53f;
         }),
         false, {{18}}, 60},
        {"the range ends the drag", with([](setup& s) { s.value = 0.95f; }), false, {{0}}, 100},
        // The move that sets the default leaves the drag's start point where it was.
        {"from -1 the first move sets the default", with([](setup& s) { s.value = -1; }), false, {{18}}, 25},
        {"and the next counts from the press", with([](setup& s) { s.value = -1; }), false, {{18}, {16}}, 27},
        {"with bit 26 -1 is a value like any", with([](setup& s) {
             s.value = -1;
             s.style = display_style::special_values_plain;
         }),
         false, {{18}}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        f.add(r.s);
        const int32_t press = kLButton | (r.press_with_shift ? kShift : 0);
        EXPECT_EQ(f.driver.mouse_down(50, 20, press), kMouseEventHandled);
        EXPECT_TRUE(f.display->popup_active);
        EXPECT_EQ(control_tracking, 1);
        CCoord last_y = 20;
        for (const move& m : r.moves) {
            f.driver.mouse_move(50, m.y, kLButton | (m.shift ? kShift : 0));
            last_y = m.y;
        }
        f.driver.mouse_up(50, last_y, kLButton);
        EXPECT_EQ(f.units(), r.units_after);
        EXPECT_FALSE(f.display->popup_active);
        EXPECT_EQ(log().front(), "beginEdit");
        EXPECT_EQ(log().back(), "endEdit");
    }
}

TEST(ParamDisplayDeluxe, Clicks) {
    struct row {
        const char* name;
        setup s;
        int32_t buttons;
        platform::gui::CMouseEventResult result;
        int units_after;
        const char* log;
        bool focus_kept;
    };
    const auto with = [](auto change) {
        setup s;
        change(s);
        return s;
    };
    const row rows[] = {
        {"-2 refuses the click and clears the focus", with([](setup& s) { s.value = -2; }), kLButton,
         kMouseEventNotHandled, -200, "", false},
        {"with bit 26 -2 starts a drag", with([](setup& s) {
             s.value = -2;
             s.style = display_style::special_values_plain;
         }),
         kLButton, kMouseEventHandled, -200, "beginEdit", true},
        {"bit 14 ignores the mouse", with([](setup& s) { s.style = style::no_mouse; }), kLButton,
         kMouseEventNotHandled, 50, "", true},
        // Its hit test is false, so the frame hands the click to nobody.
        {"a disabled display is not hit", with([](setup& s) { s.enabled = false; }), kLButton,
         kMouseEventNotHandled, 50, "", true},
        {"command-click resets", setup(), kLButton | kCommand, kMouseDownEventHandledButDontNeedMovedOrUpEvents, 25,
         "valueChanged 25", true},
        {"command-click at the default tells nobody", with([](setup& s) { s.value = 0.25f; }), kLButton | kCommand,
         kMouseDownEventHandledButDontNeedMovedOrUpEvents, 25, "", true},
        {"bit 18: command-click drags instead", with([](setup& s) { s.style = style::no_default_click; }),
         kLButton | kCommand, kMouseEventHandled, 50, "beginEdit", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        // Another view holds the focus.
        auto* other = make_display(nullptr, setup());
        other->setViewSize(CRect(10, 35, 110, 55));
        f.frame->addView(other);
        f.frame->setFocusView(other);
        f.add(r.s);
        EXPECT_EQ(f.driver.mouse_down(50, 20, r.buttons), r.result);
        EXPECT_EQ(f.units(), r.units_after);
        EXPECT_EQ(joined(), r.log);
        EXPECT_EQ(f.frame->getFocusView() == other, r.focus_kept);
        f.driver.mouse_up(50, 20, kLButton);
    }
}

TEST(ParamDisplayDeluxe, DoubleClickEntersTextModeWithTheShownText) {
    fixture f;
    setup s;
    s.convert = format_hertz;
    f.add(s);
    f.driver.click(50, 20);
    f.driver.advance_ms(100);
    EXPECT_EQ(f.driver.mouse_down(50, 20), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.display->text_mode, 1);
    EXPECT_TRUE(f.display->editing);
    EXPECT_EQ(f.display->text, "50 Hz");
    EXPECT_EQ(f.display->saved_text, "50 Hz");
    EXPECT_EQ(f.display->selection_end, 5);
    EXPECT_EQ(f.frame->getFocusView(), f.display);
    f.driver.mouse_up(50, 20);
    // The click of the first press was a drag of nothing; the up of the second ends no edit.
    EXPECT_EQ(joined(), "beginEdit | endEdit");
    EXPECT_EQ(control_tracking, 0);
    // A later double click is not taken for a new one: the field only moves its caret.
    f.driver.advance_ms(600);
    f.driver.click(12, 20);
    EXPECT_TRUE(f.display->editing);
    EXPECT_EQ(f.display->caret, 1);
}

TEST(ParamDisplayDeluxe, AClickReachingADisabledDisplayLetsTheFocusGo) {
    fixture f;
    setup s;
    s.enabled = false;
    f.add(s);
    auto* other = make_display(nullptr, setup());
    other->setViewSize(CRect(10, 35, 110, 55));
    f.frame->addView(other);
    f.frame->setFocusView(other);
    CPoint where(50, 20);
    EXPECT_EQ(f.display->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.frame->getFocusView(), nullptr);
    EXPECT_EQ(joined(), "");
}

// ---- typed numbers ------------------------------------------------------------------------------

TEST(ParamDisplayDeluxe, ReadTypedNumber) {
    const std::optional<double> none;
    const struct {
        const char* text;
        std::optional<double> value;
    } rows[] = {
        {"50", 50},        {" -3.5e2xyz", -350}, {"+7", 7},     {".5", 0.5},   {"5.", 5},     {"1e", 1},
        {"12.5x", 12.5},   {"e5", none},         {"-", none},   {"inf", none}, {"-inf", none}, {"nan", none},
        {"abc", none},     {"0x10", 0},          {"1e-999", 0}, {"", none},
        {"1e999", std::numeric_limits<double>::max()},
    };
    for (const auto& r : rows) EXPECT_EQ(read_typed_number(r.text), r.value) << r.text;
}

void check_typed_numbers() {
    struct row {
        const char* name;
        std::string typed;  // "\b" types a backspace
        double display_scale;
        double display_offset;
        float value_after;
    };
    const row rows[] = {
        {"50 is half", "50", 100, 0, 0.5f},
        {"150 is clamped to the maximum", "150", 100, 0, 1.0f},
        {"a word is the value of parameter 0", "abc", 100, 0, 0.0f},
        {"a word with an offset is the bottom, not the shown 0", "abc", 48, -24, 0.0f},
        {"an empty text leaves the value", "\b", 100, 0, 0.37f},
        {"the leading number", "12.5x", 100, 0, 0.125f},
        {"a typed comma is a point", "12,5", 100, 0, 0.125f},
        {"inf is no number", "inf", 100, 0, 0.0f},
        {"a display scale of 0 leaves the value", "50", 0, 0, 0.37f},
        {"an offset", "-6", 48, -24, 0.375f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        setup s;
        s.display_scale = r.display_scale;
        s.display_offset = r.display_offset;
        s.value_scale = 1000;
        s.value = 0.37f;
        f.add(s);
        f.display->takeFocus();
        for (char c : r.typed) f.driver.key(c == '\b' ? 8 : c);
        f.driver.key(13);
        EXPECT_EQ(f.display->text_mode, 0);
        EXPECT_FALSE(f.display->editing);
        EXPECT_FLOAT_EQ(f.display->getValue(), r.value_after);
    }
}

TEST(ParamDisplayDeluxe, TypedNumbers) { check_typed_numbers(); }

// A word that is no number: one of the display's own texts (at either end, at the default, where
// the shown value is 0) reads back as the value it shows; any other word is control value 0.
TEST(ParamDisplayDeluxe, TypedWordsAreTheDisplaysOwnTextsOrTheBottom) {
    struct row {
        const char* name;
        string_convert convert;
        double scale, offset;
        float default_value;
        const char* typed;
        double expected;
    };
    const row rows[] = {
        {"a level's bottom word", format_decibel_off_at_60, 60, -60, 1.0f, "off", 0.0},
        {"a level's own word, in any case and blanks", format_decibel_off_at_60, 60, -60, 1.0f, " Off ", 0.0},
        {"another word on a level", format_decibel_off_at_60, 60, -60, 1.0f, "-inf", 0.0},
        {"a word on a level without an off", format_decibel, 120, -120, 1.0f, "nan", 0.0},
        {"a percentage's off at its bottom", format_percent_or_off, 100, 0, 0.5f, "off", 0.0},
        {"the pan's centre", format_pan, 200, -100, 0.0f, "< C >", 0.5},
        {"part of the pan's centre is a word", format_pan, 200, -100, 0.5f, "C", 0.0},
        {"a count's word at its top", format_count_or_no_limit, 1025, 0, 0.0f, "no limit", 1.0},
        {"a time's inf where it shows 0", format_time_or_inf, 1000, -500, 0.0f, "inf", 0.5},
        {"a number on a level", format_decibel, 120, -120, 1.0f, "-6", 0.95},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        setup s;
        s.convert = r.convert;
        s.display_scale = r.scale;
        s.display_offset = r.offset;
        s.default_value = r.default_value;
        CVSTParamDisplayDeluxe* d = make_display(nullptr, s);
        EXPECT_NEAR(d->typed_value(r.typed), r.expected, 1e-9);
        d->forget();
    }
}

TEST(ParamDisplayDeluxe, TypedNumbersUnderDecimalCommaLocale) {
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    if (!found) {
        GTEST_SKIP() << "no decimal-comma locale installed (tried de_DE and fr_FR)";
    }
    check_typed_numbers();
    std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(ParamDisplayDeluxe, UnchangedTextAppliesNothing) {
    fixture f;
    setup s;
    s.value = 0.371f;
    s.value_scale = 1000;
    f.add(s);
    f.display->takeFocus();
    f.driver.key(13);
    // The shown text "37" was not typed: the value keeps its third decimal.
    EXPECT_FLOAT_EQ(f.display->getValue(), 0.371f);
}

// ---- drawing ------------------------------------------------------------------------------------

struct picture {
    COffscreenContext* context;
    explicit picture(CCoord w = 200, CCoord h = 60) : context(new COffscreenContext(w, h, green)) {}
    ~picture() { context->forget(); }
    picture(const picture&) = delete;
    CColor at(CCoord x, CCoord y) const { return context->getPixel(x, y); }
    int count(const CColor& c) const {
        int n = 0;
        for (CCoord y = 0; y < context->getHeight(); ++y)
            for (CCoord x = 0; x < context->getWidth(); ++x) n += at(x, y) == c;
        return n;
    }
    bool same_as(const picture& other) const {
        for (CCoord y = 0; y < context->getHeight(); ++y)
            for (CCoord x = 0; x < context->getWidth(); ++x)
                if (!(at(x, y) == other.at(x, y))) return false;
        return true;
    }
    // Nothing outside the display's rectangle changed from the green it started with.
    bool outside_untouched() const {
        for (CCoord y = 0; y < context->getHeight(); ++y)
            for (CCoord x = 0; x < context->getWidth(); ++x)
                if (!CRect(10, 10, 110, 30).pointInside(CPoint(x, y)) && !(at(x, y) == green)) return false;
        return true;
    }
};

// The display of the setup drawn with the converter showing `shown`.
std::unique_ptr<picture> drawn(setup s, const std::string& shown, uint32_t extra_style = 0) {
    g_shown = shown;
    if (s.convert == format_integer) s.convert = show_chosen;
    s.style |= extra_style;
    auto p = std::make_unique<picture>();
    CVSTParamDisplayDeluxe* d = make_display(nullptr, s);
    d->draw(p->context);
    EXPECT_FALSE(d->isDirty());
    d->forget();
    return p;
}

TEST(ParamDisplayDeluxe, SpecialValuesAndCutText) {
    setup value_minus_1;
    value_minus_1.value = -1;
    setup value_minus_2;
    value_minus_2.value = -2;
    setup plain;
    const std::string a30(30, 'a');
    std::string ae30;
    for (int i = 0; i < 30; ++i) ae30 += "\xC3\xA4";
    std::string ae17;
    for (int i = 0; i < 17; ++i) ae17 += "\xC3\xA4";
    setup centred;
    centred.align = 1;
    setup offset;
    offset.text_offset = CPoint(3, 0);

    struct row {
        const char* name;
        std::unique_ptr<picture> drawn;
        std::unique_ptr<picture> expected;
        bool same;
    };
    row rows[] = {
        {"-1 shows --", drawn(value_minus_1, "X"), drawn(plain, "--"), true},
        {"-2 shows nothing", drawn(value_minus_2, "X"), drawn(plain, ""), true},
        {"bit 26: -1 is a value", drawn(value_minus_1, "X", display_style::special_values_plain), drawn(plain, "X"),
         true},
        {"bit 26: -2 is a value", drawn(value_minus_2, "X", display_style::special_values_plain), drawn(plain, "X"),
         true},
        {"a text drawn at all", drawn(plain, "X"), drawn(plain, ""), false},
        {"cut: 17 characters and ... fill the 100 pixels", drawn(plain, a30), drawn(plain, std::string(17, 'a') + "..."),
         true},
        {"cut: not one character fewer", drawn(plain, a30), drawn(plain, std::string(16, 'a') + "..."), false},
        {"cut between whole umlauts", drawn(plain, ae30), drawn(plain, ae17 + "..."), true},
        {"cut when centred", drawn(centred, a30), drawn(centred, std::string(17, 'a') + "..."), true},
        {"cut with a text offset", drawn(offset, a30), drawn(offset, std::string(16, 'a') + "..."), true},
        {"bit 11: background only", drawn(plain, "X", style::no_text), drawn(plain, ""), true},
        {"bit 12: background only", drawn(plain, "X", style::no_text_at_all), drawn(plain, ""), true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.drawn->same_as(*r.expected), r.same);
        EXPECT_TRUE(r.drawn->outside_untouched());
    }
    // Not even one character and "..." fits: nothing is drawn.
    setup narrow;
    narrow.text_offset = CPoint(85, 0);
    EXPECT_TRUE(drawn(narrow, a30)->same_as(*drawn(narrow, "")));
    // A text pushed out to the right stays inside the rectangle.
    setup pushed;
    pushed.text_offset = CPoint(95, 0);
    pushed.style = display_style::special_values_plain;
    EXPECT_TRUE(drawn(pushed, "ab")->outside_untouched());
}

TEST(ParamDisplayDeluxe, BackgroundsFromProbeBitmaps) {
    CBitmap* probe = gui_test::make_probe_bitmap(300, 200);
    struct row {
        const char* name;
        setup s;
        CCoord x, y;
        CPoint source;  // (-1, -1): not a probe pixel
        CColor colour = {};
    };
    const auto with = [&](auto change) {
        setup s;
        s.disabled = probe;
        s.disabled_offset = CPoint(5, 7);
        change(s);
        return s;
    };
    const row rows[] = {
        {"disabled with bit 23: the disabled bitmap", with([](setup& s) {
             s.enabled = false;
             s.style = style::disabled_look;
         }),
         10, 10, {5, 7}},
        {"its far corner", with([](setup& s) {
             s.enabled = false;
             s.style = style::disabled_look;
         }),
         109, 29, {104, 26}},
        {"-2 with bit 23: the disabled bitmap", with([](setup& s) {
             s.value = -2;
             s.style = style::disabled_look;
         }),
         10, 10, {5, 7}},
        {"disabled without bit 23: the back colour", with([](setup& s) { s.enabled = false; }), 10, 10, {-1, -1},
         black},
        {"enabled with bit 23: the back colour", with([](setup& s) { s.style = style::disabled_look; }), 109, 29,
         {-1, -1}, black},
        {"the background bitmap", with([&](setup& s) { s.background = probe; }), 109, 29, {99, 19}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto p = drawn(r.s, "50");
        if (r.source.x >= 0)
            EXPECT_EQ(gui_test::source_at(p->at(r.x, r.y)), r.source);
        else
            EXPECT_EQ(p->at(r.x, r.y), r.colour);
        EXPECT_TRUE(p->outside_untouched());
    }
    // A disabled display draws no text.
    setup disabled;
    disabled.enabled = false;
    EXPECT_TRUE(drawn(disabled, "50")->same_as(*drawn(setup(), "")));
    probe->forget();
}

TEST(ParamDisplayDeluxe, DraggingLook) {
    CBitmap* probe = gui_test::make_probe_bitmap(300, 200);
    fixture f;
    setup s;
    s.convert = format_integer;
    f.add(s);
    picture idle, dragging;
    f.display->draw(idle.context);
    EXPECT_GT(idle.count(white), 0);
    EXPECT_EQ(idle.count(yellow), 0);
    f.driver.mouse_down(50, 20);
    f.display->draw(dragging.context);
    EXPECT_GT(dragging.count(yellow), 0);
    EXPECT_EQ(dragging.count(white), 0);
    f.driver.mouse_up(50, 20);
    // With a selection bitmap, the drag draws it from its offset.
    f.display->set_bitmap(3, probe);
    f.display->bitmap_offsets[3] = CPoint(3, 4);
    f.driver.advance_ms(600);  // no double click
    f.driver.mouse_down(50, 20);
    picture with_bitmap;
    f.display->draw(with_bitmap.context);
    EXPECT_EQ(gui_test::source_at(with_bitmap.at(109, 29)), CPoint(102, 23));
    f.driver.mouse_up(50, 20);
    probe->forget();
}

TEST(ParamDisplayDeluxe, MissingConverterDrawsTheBackgroundAndLogsOnce) {
    static std::vector<std::string> messages;
    messages.clear();
    platform::gui::set_log_hook([](const std::string& m) { messages.push_back(m); });
    setup s;
    s.convert = nullptr;
    CVSTParamDisplayDeluxe* d = make_display(nullptr, s);
    picture first, second;
    d->draw(first.context);
    d->draw(second.context);
    platform::gui::set_log_hook(nullptr);
    EXPECT_TRUE(first.same_as(*drawn(setup(), "")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("stringConvert != NULL"), std::string::npos);
    // A converter given later is used.
    d->setStringConvert(show_chosen);
    g_shown = "X";
    EXPECT_FALSE(d->isDirty());
    picture third;
    d->draw(third.context);
    EXPECT_TRUE(third.same_as(*drawn(setup(), "X")));
    d->forget();
}

TEST(ParamDisplayDeluxe, SettersRedrawOnlyOnAChange) {
    CVSTParamDisplayDeluxe* d = make_display(nullptr, setup());
    struct row {
        const char* name;
        std::function<void()> change;
        bool dirty;
    };
    const row rows[] = {
        {"the same font colour", [&] { d->setFontColor(white); }, false},
        {"another font colour", [&] { d->setFontColor(CColor{255, 255, 255, 254}); }, true},
        {"the same value text colour", [&] { d->set_value_text_colour(CColor{255, 255, 255, 254}); }, false},
        {"another value text colour", [&] { d->set_value_text_colour(yellow); }, true},
        {"the same back colour", [&] { d->setBackColor(black); }, false},
        {"another back colour", [&] { d->setBackColor(grey); }, true},
        {"the same highlight colour", [&] { d->setHighlightBackColor(grey); }, false},
        {"another highlight colour", [&] { d->setHighlightBackColor(white); }, true},
        {"the same active colour", [&] { d->setActiveFontColor(yellow); }, false},
        {"another active colour", [&] { d->setActiveFontColor(white); }, true},
        {"the same size", [&] { d->setFontSize(10); }, false},
        {"another size", [&] { d->setFontSize(11); }, true},
        {"the same alignment", [&] { d->setHoriAlign(0); }, false},
        {"another alignment", [&] { d->setHoriAlign(2); }, true},
        {"a font name always", [&] { d->setFontName(platform::gui::test_font_name); }, true},
        {"a converter never", [&] { d->setStringConvert(format_decibel); }, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        d->setDirty(false);
        r.change();
        EXPECT_EQ(d->isDirty(), r.dirty);
    }
    EXPECT_EQ(d->font_color, yellow);
    EXPECT_EQ(d->alignment, 2);
    d->forget();
}

TEST(ParamDisplayDeluxe, HiddenDisplayTakesNoKeysNorHits) {
    fixture f;
    f.add(setup());
    f.display->takeFocus();
    EXPECT_TRUE(f.display->hitTest(CPoint(50, 20)));
    f.display->setVisible(false);
    EXPECT_FALSE(f.display->hitTest(CPoint(50, 20)));
    VstKeyCode key{'5', 0, 0};
    EXPECT_EQ(f.display->onKeyDown(key), -1);
    EXPECT_EQ(f.display->onKeyUp(key), -1);
}

// ---- the right-click menu -----------------------------------------------------------------------

class logging_menu : public platform::option_menu::option_menu_ex<int> {
public:
    logging_menu() : option_menu_ex<int>(1) { add_item(nullptr, "Item", 1); }
    void prepare(platform::option_menu::native_view* view, const CPoint& point) override {
        log().push_back("popup " + std::to_string(point.x) + "," + std::to_string(point.y) +
                        (control_tracking ? " tracked" : "") + (watched && watched->popup_active ? " pressed" : ""));
        option_menu_ex<int>::prepare(view, point);
    }
    CVSTControl* watched = nullptr;
};

TEST(ParamDisplayDeluxeEx, RightClickPopsTheMenuBelow) {
    struct row {
        const char* name;
        uint32_t style;
        int32_t buttons;
        const char* log;
    };
    const row rows[] = {
        {"right click", 0, kRButton, "popup 14,36 tracked pressed"},
        {"bit 31: no menu; the click is a plain one", style::no_context_menu, kRButton, "beginEdit | endEdit"},
        {"a left click drags", 0, kLButton, "beginEdit | endEdit"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        f.responder.dismiss();
        auto* menu = new logging_menu;
        const setup s;
        auto* d = new param_display_deluxe_ex(
            CRect(10, 10, 110, 30), &f.listener, 9, menu, CPoint(4, 6), nullptr, nullptr, s.display_scale,
            s.display_offset, s.value_scale, 0, s.drag_step, nullptr, r.style, s.pixels_per_step,
            s.fine_pixels_per_step, platform::gui::test_font_name, white, black, grey, CPoint(), 10, 0, format_integer,
            true, CPoint(), CPoint(), CPoint(), yellow, nullptr, CPoint(), nullptr, CPoint(), "", 32, black, 0, 0, 0,
            nullptr);
        menu->watched = d;
        f.frame->addView(d);
        f.driver.mouse_down(50, 20, r.buttons);
        f.driver.mouse_up(50, 20, r.buttons);
        EXPECT_EQ(joined(), r.log);
        EXPECT_FALSE(d->popup_active);
        EXPECT_EQ(control_tracking, 0);
    }
}

} // namespace
