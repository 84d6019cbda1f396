// The browser's search field and filter controls as the construction makes them: the field
// takes at most 31 bytes, hands every report it hears from itself to the editor's listener and
// can go at any time without a listener left pointing at it; the filter display holds its menu
// for as long as it lives and draws the caption of the filters, whose texts a table checks.
#include "editor/browser/browser_search_controls.h"

#include <gtest/gtest.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu_control.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "ui/scripted_back_end.h"

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::browser_display_filter;
using quendel::browser_recent_searchs;
using quendel::browser_search_text;
using quendel::filter_options_display;
using quendel::global_obl_browser_info;

constexpr CColor grey{182, 182, 182, 255};
constexpr CColor white{255, 255, 255, 255};
constexpr uint8_t C = MODIFIER_COMMAND;

// Stands in for the plug-in's browser information: the controls only keep its address.
int browser_state = 0;
global_obl_browser_info* browser() { return reinterpret_cast<global_obl_browser_info*>(&browser_state); }

// The editor's listener: what reached it, as text.
class editor_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* control) override {
        auto* field = dynamic_cast<VST::Controls::text_edit*>(control);
        heard.push_back("valueChanged " + std::to_string(control->getTag()) + " " + (field ? field->text : "?"));
    }
    int32_t message(int32_t id, void*) override {
        heard.push_back("message " + std::to_string(id));
        return 7;
    }
    std::vector<std::string> heard;
};

struct search_fixture {
    gui_test::gui_driver driver;
    platform::ui::scripted_back_end back_end;
    platform::ui::scoped_back_end installed{back_end};
    platform::gui::CFrame* frame =
        new platform::gui::CFrame(CRect(0, 0, 600, 100), std::make_unique<platform::gui::headless_port>(600, 100));
    editor_listener editor;

    search_fixture() { driver.attach(frame); }
    ~search_fixture() { frame->forget(); }

    // At its place, reporting while typing, as the construction makes it; in the frame and
    // focused, its text selected.
    browser_search_text* add_field(uint32_t style = VST::Controls::text_style::report_while_typing) {
        auto* field = new browser_search_text(
            CRect(386, 34, 553, 49), &editor, -545, nullptr, CPoint(341, 67), 0, 0, nullptr, CPoint(), nullptr,
            CPoint(341, 82), grey, grey, CColor{40, 40, 40, 255}, CColor{40, 40, 40, 255}, white, style, true,
            "search here...", 31, platform::gui::test_font_name, 8, CPoint(3, 0), 0, 0, 0, nullptr, CPoint(), 0x1234,
            nullptr, "", browser());
        frame->addView(field);
        frame->setFocusView(field);
        driver.key('a', 0, C);  // select all
        return field;
    }
    void type(const std::string& characters) {
        for (char c : characters) driver.key(static_cast<unsigned char>(c));
    }
};

TEST(BrowserSearchText, RefusesA32ndCharacter) {
    search_fixture f;
    browser_search_text* field = f.add_field();
    EXPECT_EQ(field->browser_info, browser());
    EXPECT_EQ(field->max_length, 31);
    f.type(std::string(31, 'q'));
    EXPECT_EQ(field->text, std::string(31, 'q'));
    f.type("r");
    EXPECT_EQ(field->text, std::string(31, 'q'));
}

TEST(BrowserSearchText, PassesItsChangesToTheEditorsListener) {
    search_fixture f;
    browser_search_text* field = f.add_field();
    // The field is its own listener; the editor's hears it through the field.
    EXPECT_EQ(field->getListener(), static_cast<platform::gui::CControlListener*>(field));
    EXPECT_EQ(field->outer_listener, &f.editor);

    f.type("pad");
    f.driver.advance_ms(VST::Controls::text_edit::report_delay_ms + 1);
    f.driver.idle();  // the report while typing
    f.type("s");
    f.driver.key(13);  // Return ends the edit
    EXPECT_EQ(f.editor.heard, (std::vector<std::string>{"valueChanged -545 pad", "valueChanged -545 pads"}));
    EXPECT_FALSE(field->editing);
}

TEST(BrowserSearchText, PassesItsMessagesOn) {
    search_fixture f;
    browser_search_text* field =
        f.add_field(VST::Controls::text_style::report_while_typing | VST::Controls::text_style::message_when_unchanged);
    f.driver.key(13);  // ended without a change: the field's message
    EXPECT_EQ(f.editor.heard, std::vector<std::string>{"message 4660"});
    EXPECT_EQ(field->message(0x10045, nullptr), 7);  // the editor's answer comes back
}

TEST(BrowserSearchText, GoesWithoutAListenerLeftPointingAtIt) {
    search_fixture f;
    browser_search_text* field = f.add_field();
    f.type("kick");  // a report and a settle pending
    f.frame->removeView(field);
    // Nothing runs into the field that is gone (the address sanitizer would tell), and the
    // editor hears nothing of it: the edit that had not ended went with it.
    f.driver.advance_ms(VST::Controls::text_edit::settle_delay_ms + 1);
    f.driver.idle();
    f.driver.key('x');
    f.driver.key(13);
    EXPECT_TRUE(f.editor.heard.empty());
    EXPECT_EQ(f.frame->getFocusView(), nullptr);
}

// The filter display and the two menus as the construction leaves them.
int filters_gone = 0;
class counted_filter : public browser_display_filter {
public:
    using browser_display_filter::browser_display_filter;
    ~counted_filter() override { ++filters_gone; }
};

TEST(FilterOptionsDisplay, HoldsItsFilterMenuForAsLongAsItLives) {
    filters_gone = 0;
    int owner = 0;
    memory::intrusive_ptr<counted_filter> made(new counted_filter(&owner, browser()));
    EXPECT_EQ(made->browser_info, browser());
    EXPECT_EQ(made->get_owner(), &owner);
    EXPECT_TRUE(made->items().empty());  // built at each pop-up by the browser

    auto* display = new filter_options_display(
        CRect(482, 5, 569, 20), nullptr, -543, nullptr, nullptr, CPoint(1, 67), 0x901000, grey, grey,
        "DAZEvorAderizezu", grey, CPoint(2, 0), 8, 0, made.get(), " ", false, 2, CPoint(1, 82), CPoint(1, 82),
        white, CPoint(1, 82), CPoint(), CRect(), browser());
    EXPECT_EQ(display->browser_info, browser());
    EXPECT_EQ(display->get_menu(), made.get());
    made.reset();  // the construction drops its reference
    EXPECT_EQ(display->get_menu()->get_reference_count(), 1);
    EXPECT_EQ(filters_gone, 0);
    display->forget();
    EXPECT_EQ(filters_gone, 1);

    browser_recent_searchs recent(&owner, browser());
    EXPECT_EQ(recent.browser_info, browser());
    EXPECT_EQ(recent.get_reference_count(), 0);
}

// Every stored state names one of the caption's texts.
TEST(FilterCaption, EveryStoredStateGivesOneOfTheTexts) {
    using quendel::browser_filter_values;
    const struct {
        const char* what;
        browser_filter_values filters;  // days, Hz, bits, channels, file type
        const char* caption;
    } rows[] = {
        {"no filter", {}, "all files"},
        {"the whole summary", {0, 44100, 24, 2, 1}, "2 ch. 24 b. 44.1 kHz wav"},
        {"three decimals", {0, 11025, 0, 0, 0}, "11.025 kHz"},
        {"two decimals", {0, 22050, 0, 0, 0}, "22.05 kHz"},
        {"a whole kHz", {0, 48000, 0, 0, 0}, "48 kHz"},
        {"below 1000 Hz", {0, 800, 0, 0, 0}, "800 Hz"},
        {"1000 Hz", {0, 1000, 0, 0, 0}, "1 kHz"},
        {"a remainder below 100", {0, 8005, 0, 0, 0}, "8.005 kHz"},
        {"the type alone keeps its blank", {0, 0, 0, 0, 3}, " ogg"},
        {"aiff", {0, 0, 16, 0, 2}, "16 b.  aif"},
        {"channels alone", {0, 0, 0, 6, 0}, "6 ch. "},
        {"a date the menu does not offer", {45, 0, 0, 0, 0}, "all files"},
        {"a week", {7, 0, 0, 0, 0}, "last week"},
        {"a month", {30, 0, 0, 0, 0}, "last month"},
        {"three months", {90, 0, 0, 0, 0}, "last 3 months"},
        {"a year", {360, 0, 0, 0, 0}, "last year"},
        {"a date and an audio filter", {90, 0, 0, 2, 0}, "multiple filter"},
        {"an odd date beside an audio filter", {45, 0, 0, 2, 0}, "2 ch. "},
        {"counts of 0 and below are no filter", {0, -44100, -24, -2, 0}, "all files"},
        {"a file type no item carries", {0, 0, 0, 0, 9}, "all files"},
        {"the largest values", {0, 2147483647, 2147483647, 2147483647, 1},
         "2147483647 ch. 2147483647 b. 2147483.647 kHz wav"},
    };
    for (const auto& r : rows) EXPECT_EQ(quendel::filter_caption(r.filters), r.caption) << r.what;
}

TEST(FilterCaption, APointWhateverTheLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool comma_locale = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    const std::string caption = quendel::filter_caption({0, 44100, 0, 0, 0});
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma_locale) std::cout << "no de_DE.utf8 locale here: the caption is made in the C locale\n";
    EXPECT_EQ(caption, "44.1 kHz");
}

// The display draws the caption where an option menu draws its text, whatever its style says of
// the menu's own text; without a browser it names no filter.
TEST(FilterOptionsDisplay, DrawsTheCaptionOfTheFiltersAsAMenuDrawsItsText) {
    search_fixture f;
    const CRect place(10, 10, 97, 25);
    auto* display = new filter_options_display(place, nullptr, -543, nullptr, nullptr, CPoint(1, 67), 0x901000, grey,
                                               grey, platform::gui::test_font_name, white, CPoint(2, 0), 8, 0, nullptr,
                                               " ", false, 2, CPoint(1, 82), CPoint(1, 82), white, CPoint(1, 82),
                                               CPoint(), CRect(), nullptr);
    EXPECT_EQ(display->current_filters().date_days, 0);
    f.frame->addView(display);
    f.driver.render();
    std::vector<CColor> drawn;
    for (int y = 10; y < 25; ++y)
        for (int x = 10; x < 97; ++x) drawn.push_back(f.driver.pixel(x, y));
    f.frame->removeView(display);
    auto* menu = new VST::Controls::vst_option_menu(place, nullptr, -1, nullptr, nullptr, CPoint(1, 67), 0, grey, grey,
                                                    platform::gui::test_font_name, white, CPoint(2, 0), 8, 0, nullptr,
                                                    "all files", false, 2, CPoint(1, 82), CPoint(1, 82), white,
                                                    CPoint(1, 82), CPoint(), CRect());
    f.frame->addView(menu);
    f.driver.render();
    std::vector<CColor> expected;
    bool inked = false;
    for (int y = 10; y < 25; ++y)
        for (int x = 10; x < 97; ++x) {
            expected.push_back(f.driver.pixel(x, y));
            inked = inked || expected.back() != grey;
        }
    EXPECT_TRUE(inked) << "the reference draws a text";
    EXPECT_EQ(drawn, expected);
}

} // namespace
