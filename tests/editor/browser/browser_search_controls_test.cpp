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
#include "editor/browser/global_obl_browser_info.h"
#include "layer_browser_fixture.h"
#include "menu_responder.h"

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
    browser_search_text* add_field(uint32_t style = VST::Controls::text_style::report_while_typing,
                                   global_obl_browser_info* over = nullptr) {
        auto* field = new browser_search_text(
            CRect(386, 34, 553, 49), &editor, -545, nullptr, CPoint(341, 67), 0, 0, nullptr, CPoint(), nullptr,
            CPoint(341, 82), grey, grey, CColor{40, 40, 40, 255}, CColor{40, 40, 40, 255}, white, style, true,
            "search here...", 31, platform::gui::test_font_name, 8, CPoint(3, 0), 0, 0, 0, nullptr, CPoint(), 0x1234,
            nullptr, "", over);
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

// Every stored state names one of the caption's texts, or none for a date no item carries.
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
        {"a date the menu does not offer draws no text", {45, 0, 0, 0, 0}, ""},
        {"a week", {7, 0, 0, 0, 0}, "last week"},
        {"a month", {30, 0, 0, 0, 0}, "last month"},
        {"three months", {90, 0, 0, 0, 0}, "last 3 months"},
        {"a year", {360, 0, 0, 0, 0}, "last year"},
        {"a date and an audio filter", {90, 0, 0, 2, 0}, "multiple filter"},
        {"an odd date beside an audio filter", {45, 0, 0, 2, 0}, "multiple filter"},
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

// ---- over the plug-in's browser holder ---------------------------------------------------------------

using search_strings = std::vector<std::string>;

// A plug-in's holder over the test's folders (its six first scans done), a frame whose pop-ups
// the responder answers, and the editor's listener.
struct holder_controls : layer_test::layer_fixture {
    holder_controls() {
        quendel::browser_roots roots;
        roots.layers = files::filepath(tmp / layers);
        holder = std::make_unique<global_obl_browser_info>(roots, global().get_file_access(), global().get_libraries(),
                                                           engine());
        // As the editor fills them.
        VST::Controls::fill_browser_columns(holder->layers.display_config, VST::Controls::browser_column_set::layer);
        settle_all();
        driver.attach(frame);
    }
    ~holder_controls() {
        frame->forget();
        settle_all();
        holder.reset();
    }
    void settle_all() {
        EXPECT_TRUE(browser_test::wait_idle(holder->audio));
        EXPECT_TRUE(browser_test::wait_idle(holder->layers));
        EXPECT_TRUE(browser_test::wait_idle(holder->layer_sets));
        EXPECT_TRUE(browser_test::wait_idle(holder->projects));
        EXPECT_TRUE(browser_test::wait_idle(holder->sections));
        EXPECT_TRUE(browser_test::wait_idle(holder->midi_files));
    }
    // The live field at its place, focused with its text selected (typing replaces it).
    browser_search_text* add_field() {
        auto* field = new browser_search_text(
            CRect(386, 34, 553, 49), &editor, -545, nullptr, CPoint(341, 67), 0, 0, nullptr, CPoint(), nullptr,
            CPoint(341, 82), grey, grey, CColor{40, 40, 40, 255}, CColor{40, 40, 40, 255}, white,
            VST::Controls::text_style::report_while_typing, true, "", 31, platform::gui::test_font_name, 8,
            CPoint(3, 0), 0, 0, 0, nullptr, CPoint(), 0x1234, nullptr, "", holder.get());
        frame->addView(field);
        return field;
    }
    void focus(browser_search_text* field) {
        frame->setFocusView(field);
        driver.key('a', 0, C);  // select all
    }
    // The menu popped up and answered by its labels; the dump of what it showed.
    std::string pop_up(platform::option_menu::menu& menu, const std::string& choice = "") {
        if (choice.empty())
            responder.dismiss();
        else
            responder.choose(choice);
        menu.popup(frame, {});
        return responder.last_menu();
    }
    // A new home tree of the layers counts as one posting.
    uint64_t layer_postings() const { return holder->layers.get_generation(); }

    gui_test::menu_responder responder;
    platform::ui::scoped_back_end answers{responder};
    gui_test::gui_driver driver;
    platform::gui::CFrame* frame =
        new platform::gui::CFrame(CRect(0, 0, 600, 100), std::make_unique<platform::gui::headless_port>(600, 100));
    editor_listener editor;
    std::unique_ptr<global_obl_browser_info> holder;
};

// Typing "str" with keys 100 ms apart: one search 300 ms after the last key, and the text among
// the recent searches 2 s after it, once.
TEST(BrowserSearchText, TypingSearchesOnceAfterThePauseAndRemembersItOnceAfterTwoSeconds) {
    holder_controls f;
    browser_search_text* field = f.add_field();
    EXPECT_EQ(field->browser_info, f.holder.get());
    f.focus(field);
    const uint64_t before = f.layer_postings();
    for (char c : std::string("str")) {
        f.driver.key(static_cast<unsigned char>(c));
        f.driver.advance_ms(100);
        f.driver.idle();
    }
    EXPECT_EQ(f.layer_postings(), before) << "no search while typing";
    f.driver.advance_ms(201);  // 301 ms after the last key
    f.driver.idle();
    EXPECT_EQ(f.layer_postings(), before + 1);
    EXPECT_EQ(f.holder->get_search_string(), "str");
    EXPECT_TRUE(f.holder->get_recent_searches().empty());
    EXPECT_EQ(f.editor.heard, search_strings{"valueChanged -545 str"});
    f.driver.advance_ms(1600);  // 1901 ms after the last key
    f.driver.idle();
    EXPECT_TRUE(f.holder->get_recent_searches().empty());
    f.driver.advance_ms(100);  // 2001 ms
    f.driver.idle();
    EXPECT_EQ(f.holder->get_recent_searches(), search_strings{"str"});
    for (int i = 0; i < 5; ++i) {
        f.driver.advance_ms(1000);
        f.driver.idle();
    }
    EXPECT_EQ(f.holder->get_recent_searches(), search_strings{"str"});
    EXPECT_EQ(f.layer_postings(), before + 1) << "the commit searched nothing new";
}

// Return right after typing: the search and the recent entry at once. Leaving the field
// unchanged moves its text to the front again. An empty commit ends the search and adds nothing.
TEST(BrowserSearchText, ReturnLeavingAndAnEmptyCommit) {
    holder_controls f;
    browser_search_text* field = f.add_field();
    f.focus(field);
    for (char c : std::string("pad")) f.driver.key(static_cast<unsigned char>(c));
    f.driver.key(13);
    EXPECT_EQ(f.holder->get_search_string(), "pad");
    EXPECT_EQ(f.holder->get_recent_searches(), search_strings{"pad"});

    f.holder->commit_search_string("bass");
    EXPECT_EQ(f.holder->get_recent_searches(), (search_strings{"bass", "pad"}));
    field->set_text("pad");
    f.focus(field);
    f.driver.key(13);  // left without a change
    EXPECT_EQ(f.holder->get_recent_searches(), (search_strings{"pad", "bass"}));
    EXPECT_EQ(f.holder->get_search_string(), "pad") << "the field's text searched again";

    const uint64_t before = f.layer_postings();
    field->set_text("");
    f.focus(field);
    f.driver.key(13);
    EXPECT_EQ(f.holder->get_search_string(), "");
    EXPECT_EQ(f.layer_postings(), before + 1) << "the folders listed again";
    EXPECT_EQ(f.holder->get_recent_searches(), (search_strings{"pad", "bass"}));
}

// The field goes (the window closes) with a report and a commit pending: nothing reaches the
// holder or the editor afterwards.
TEST(BrowserSearchText, AFieldThatGoesWhileItsReportAndCommitWaitSendsNothing) {
    holder_controls f;
    browser_search_text* field = f.add_field();
    f.focus(field);
    f.driver.key('k');
    f.frame->removeView(field);
    f.driver.advance_ms(2500);
    f.driver.idle();
    EXPECT_EQ(f.holder->get_search_string(), "");
    EXPECT_TRUE(f.holder->get_recent_searches().empty());
    EXPECT_TRUE(f.editor.heard.empty());
}

// "search here..." only while the search is empty and the field is not being edited.
TEST(BrowserSearchText, TheHintShowsOnlyWhileTheSearchIsEmptyAndTheFieldNotEdited) {
    holder_controls f;
    browser_search_text* field = f.add_field();
    const auto inked = [&] {
        f.driver.render();
        int n = 0;
        for (int y = 34; y < 49; ++y)
            for (int x = 386; x < 553; ++x) n += f.driver.pixel(x, y) != CColor{40, 40, 40, 255};
        return n;
    };
    const int hint = inked();
    EXPECT_GT(hint, 40) << "the hint over an empty search";
    f.holder->set_search_string("pad");
    EXPECT_EQ(inked(), 0) << "a search set: the field's own (empty) text";
    f.holder->set_search_string("");
    EXPECT_EQ(inked(), hint);
    f.focus(field);
    EXPECT_LT(inked(), 20) << "edited: the caret only";
    f.frame->setFocusView(nullptr);
    EXPECT_EQ(inked(), hint);
}

// The search scopes and recent searches of the layer browser, as the pop-up shows them.
TEST(BrowserRecentSearchs, TheLayerBrowsersMenuListsEveryColumnByTitleThenTheRecentSearches) {
    holder_controls f;
    f.holder->add_recent_search("pad");
    f.holder->add_recent_search("warm");
    browser_recent_searchs menu(nullptr, f.holder.get());
    EXPECT_EQ(f.pop_up(menu),
              "[ ] Search in (disabled)\n[x]   All\n[ ]   Attributes\n[ ]   Author Name\n[ ]   Author Notes\n"
              "[ ]   Author Weblink\n[ ]   Categories\n[ ]   Instruments\n[ ]   Keywords\n[ ]   Last Modified\n"
              "[ ]   Name\n[ ]   Path\n[ ]   Product Config\n[ ]   Styles\n[ ]   User Notes\n-----\n"
              "[ ] Recent Searches (disabled)\n[ ]   warm\n[ ]   pad\n-----\n[ ] Clear Recent Searches\n");
    // A column with no search set: the type only, no posting; the check follows it.
    const uint64_t before = f.layer_postings();
    f.pop_up(menu, "  Keywords");
    EXPECT_EQ(f.holder->get_search_type_filter(), 15);
    EXPECT_EQ(f.layer_postings(), before);
    EXPECT_NE(f.pop_up(menu).find("[x]   Keywords\n"), std::string::npos);
    EXPECT_NE(f.responder.last_menu().find("[ ]   All\n"), std::string::npos);
    // With a search set a new column restarts the browser once.
    f.holder->set_search_string("pad");
    EXPECT_TRUE(browser_test::wait_idle(f.holder->layers));
    const uint64_t searching = f.layer_postings();
    f.pop_up(menu, "  Name");
    EXPECT_EQ(f.holder->get_search_type_filter(), 0);
    EXPECT_EQ(f.layer_postings(), searching + 1);
    EXPECT_TRUE(browser_test::wait_idle(f.holder->layers));
}

TEST(BrowserRecentSearchs, ARecentSearchIsSearchedAgainAndClearingEmptiesOnlyThatBrowsersList) {
    holder_controls f;
    f.holder->add_recent_search("pad");
    f.holder->add_recent_search("warm");
    f.holder->browser_type = global_obl_browser_info::type_midi_files;
    f.holder->add_recent_search("groove");
    f.holder->browser_type = global_obl_browser_info::type_layers;
    browser_recent_searchs menu(nullptr, f.holder.get());
    f.pop_up(menu, "  pad");
    EXPECT_EQ(f.holder->get_search_string(), "pad");
    EXPECT_EQ(f.holder->get_recent_searches(), (search_strings{"pad", "warm"}));
    // The titles cannot be chosen.
    f.pop_up(menu, "Recent Searches");
    EXPECT_EQ(f.holder->get_search_type_filter(), -1);
    f.pop_up(menu, "Clear Recent Searches");
    EXPECT_TRUE(f.holder->get_recent_searches().empty());
    f.holder->browser_type = global_obl_browser_info::type_midi_files;
    EXPECT_EQ(f.holder->get_recent_searches(), search_strings{"groove"});
    // A type outside 0 to 5 opens an empty menu, without an error.
    f.holder->browser_type = 9;
    f.pop_up(menu);
    EXPECT_TRUE(menu.items().empty());
    f.holder->browser_type = global_obl_browser_info::type_layers;
    EXPECT_TRUE(browser_test::wait_idle(f.holder->layers));
}

int filter_checks(const std::string& dump) {
    int n = 0;
    for (std::size_t at = dump.find("[x]"); at != std::string::npos; at = dump.find("[x]", at + 1)) ++n;
    return n;
}

// The filter menu: the dates anywhere, the audio categories only in the audio browser, one check
// per category; and the display's caption after each choice.
TEST(BrowserDisplayFilter, TheMenuByBrowserAndTheCaptionAfterEachChoice) {
    holder_controls f;
    browser_display_filter menu(nullptr, f.holder.get());
    const auto caption = [&] {
        filter_options_display display(CRect(482, 5, 569, 20), nullptr, -543, nullptr, nullptr, CPoint(1, 67),
                                       0x901000, grey, grey, platform::gui::test_font_name, grey, CPoint(2, 0), 8, 0,
                                       nullptr, " ", false, 2, CPoint(1, 82), CPoint(1, 82), white, CPoint(1, 82),
                                       CPoint(), CRect(), f.holder.get());
        return quendel::filter_caption(display.current_filters());
    };
    EXPECT_EQ(f.pop_up(menu), "[x] all files\n[ ] last week\n[ ] last month\n[ ] last 3 months\n[ ] last year\n-----\n"
                              "[ ] reset all\n");
    f.pop_up(menu, "last 3 months");
    EXPECT_EQ(caption(), "last 3 months");
    EXPECT_EQ(f.holder->layers.date_filter, 90);
    f.pop_up(menu, "reset all");
    EXPECT_EQ(caption(), "all files");

    f.holder->browser_type = global_obl_browser_info::type_audio_files;
    std::string full = "[x] all files\n[ ] last week\n[ ] last month\n[ ] last 3 months\n[ ] last year\n-----\n"
                       "[x] all samplerates\n[ ] 44.1 kHz\n[ ] 48 kHz\n[ ] 88.2 kHz\n[ ] 96 kHz\n[ ] 192 kHz\n-----\n"
                       "[x] all bitrates\n[ ] 8 bit\n[ ] 16 bit\n[ ] 24 bit\n[ ] 32 bit\n-----\n[x] all channels\n";
    for (int n = 1; n <= 9; ++n) full += "[ ] " + std::to_string(n) + " channels\n";
    full += "-----\n[x] all file types\n[ ] wav files\n[ ] aiff files\n[ ] ogg files\n-----\n[ ] reset all\n";
    EXPECT_EQ(f.pop_up(menu), full);
    f.pop_up(menu, "44.1 kHz");
    f.pop_up(menu, "24 bit");
    EXPECT_EQ(caption(), "24 b. 44.1 kHz");
    f.pop_up(menu, "last week");
    EXPECT_EQ(caption(), "multiple filter");
    const std::string shown = f.pop_up(menu);
    for (const char* checked : {"[x] last week\n", "[x] 44.1 kHz\n", "[x] 24 bit\n", "[x] all channels\n",
                                "[x] all file types\n"})
        EXPECT_NE(shown.find(checked), std::string::npos) << checked;
    EXPECT_EQ(filter_checks(shown), 5) << "one check per category";
    f.pop_up(menu, "reset all");
    EXPECT_EQ(caption(), "all files");
    EXPECT_EQ(f.holder->audio.sample_rate_filter, 0);
    EXPECT_EQ(f.holder->audio.bit_depth_filter, 0);

    f.pop_up(menu, "2 channels");
    f.pop_up(menu, "24 bit");
    f.pop_up(menu, "44.1 kHz");
    f.pop_up(menu, "wav files");
    EXPECT_EQ(caption(), "2 ch. 24 b. 44.1 kHz wav");
    // A stored value no item carries: its category unchecked, the caption still true to it.
    f.holder->audio.sample_rate_filter = 22050;
    const std::string odd = f.pop_up(menu);
    EXPECT_EQ(filter_checks(odd), 4) << "no rate checked";
    EXPECT_EQ(odd.find("[x] all samplerates"), std::string::npos);
    EXPECT_EQ(caption(), "2 ch. 24 b. 22.05 kHz wav");
    // A date of 14 days alone: no date checked and no text drawn.
    f.pop_up(menu, "reset all");
    f.holder->set_date_filter(14);
    EXPECT_EQ(f.pop_up(menu).find("[x] all files"), std::string::npos);
    EXPECT_EQ(caption(), "");
}

} // namespace
