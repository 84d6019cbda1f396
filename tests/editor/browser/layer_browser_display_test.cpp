// The layer browser's list with a real engine: loading a file in place of the selected layer
// and adding files as new layers, with the editor's events in order, the question about a
// modified layer, files that are empty, gone or damaged, a listener that throws, the row the
// user saw while the worker changed the list, a name of any bytes; the rows it draws; and the
// review pictures of the list and its headline with the skin's own pictures.
#include "editor/browser/layer_browser_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/files/file_error.h"
#include "base/non_regular_files.h"
#include "base/test_temp_folder.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/obl_browser_headline.h"
#include "gui/bitmap.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "layer_browser_fixture.h"
#include "probe_bitmap.h"

namespace {

using layer_test::layer_fixture;
using layer_test::strings_list;
using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CFrame;
using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::layer_browser_display;

constexpr quendel::browser_list_colours layer_display_colours{
    {40, 46, 54, 255},    {30, 36, 43, 255},  {62, 106, 142, 255}, {201, 209, 218, 255},
    {244, 246, 248, 255}, {58, 68, 80, 255},  {42, 49, 58, 255},   {127, 139, 153, 255},
};

std::string hex(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", id);
    return text;
}

// The editor's side: the numbered events in order; one of them may be made to throw.
class event_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        events.push_back(hex(id));
        if (id == throw_on && foreign) throw std::logic_error("not one of ours");
        if (id == throw_on) throw err::runtime_error("cannot clear audio editor for some unknown reason!");
        return 0;
    }
    std::vector<std::string> events;
    int32_t throw_on = 0;
    bool foreign = false;
};

const strings_list whole_load{"10023", "1002A", "1001F", "1003B", "10024", "10019", "1000F"};
const strings_list closing_only{"10023", "10024", "10019", "1000F"};

struct layer_display_fixture : layer_fixture {
    gui_test::gui_driver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 600, 600), std::make_unique<platform::gui::headless_port>(600, 600));
    event_listener listener;
    CBitmap* icons = gui_test::make_probe_bitmap(60, 30);
    layer_browser_display* display = nullptr;

    layer_display_fixture() { driver.attach(frame); }
    ~layer_display_fixture() {
        frame->forget();
        icons->forget();
    }
    layer_browser_display& make_display(CBitmap* icon_bitmap = nullptr, const CRect& rect = CRect(0, 0, 551, 160),
                                        const std::string& font = platform::gui::test_font_name) {
        make();
        VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::layer);
        display = new layer_browser_display(rect, &listener, icon_bitmap ? icon_bitmap : icons, CPoint(), 0,
                                            font, layer_display_colours, 8, *info, 0x10038,
                                            info->display_config, false, engine(), &global().get_hd_access());
        frame->addView(display);
        driver.idle();
        return *display;
    }
    std::string file(const std::string& name) { return tmp / (std::string(layers) + "/" + name); }
    std::vector<std::string> alerts() {
        std::vector<std::string> texts;
        for (const auto& a : ui.alerts_asked()) texts.push_back(a.message);
        return texts;
    }
    dsp::sampler::layer_audio* selected() { return engine().get_project().get_selected_layer(); }
    std::vector<std::string> set_names() {
        std::vector<std::string> names;
        engine().get_project().get_selected_multi().for_each_layer(
            [&names](dsp::sampler::layer_audio& l) { names.push_back(l.get_name()); });
        return names;
    }
};

TEST(layer_browser_display, ALoadReplacesTheSelectedLayerInPlace) {
    layer_display_fixture f;
    f.write_layer(std::string(layer_fixture::layers) + "/Outer Name.qwil", {{0, "inner name"}});
    auto* old = f.add_layer();
    old->set_midi_input(3, 7);
    old->set_flags(dsp::sampler::layer_audio::flag_ignore_program_changes);
    const int32_t old_id = old->get_id();
    f.make_display();
    // A double click on the row.
    f.driver.mouse_down(200, 8);
    f.driver.advance_ms(100);
    f.driver.mouse_down(200, 8);
    EXPECT_EQ(f.listener.events, whole_load);
    auto* loaded = f.selected();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->get_id(), old_id);
    EXPECT_EQ(f.engine().get_layer(old_id), nullptr);
    EXPECT_EQ(loaded->get_name(), "Outer Name");
    EXPECT_EQ(loaded->get_midi_input_port(), 3);
    EXPECT_EQ(loaded->get_midi_input_channel(), 7);
    EXPECT_TRUE(loaded->get_flags() & dsp::sampler::layer_audio::flag_selected);
    EXPECT_TRUE(loaded->get_flags() & dsp::sampler::layer_audio::flag_ignore_program_changes);
    EXPECT_FALSE(loaded->is_modified());
    EXPECT_EQ(loaded->get_file_url(), f.global().get_file_access().get_url_for_file(files::filepath(f.file("Outer Name.qwil"))));
    EXPECT_EQ(loaded->get_file_url(), "com.files.base/layers/Outer Name.qwil");
    EXPECT_EQ(f.set_names().size(), 1u);
    EXPECT_TRUE(f.alerts().empty());
}

TEST(layer_browser_display, LoadsThatChangeNothing) {
    const struct {
        const char* name;
        bool modified;
        const char* file_state;  // "cancel", "empty", "gone"
        strings_list alerts;
    } cases[] = {
        {"a modified layer and Cancel", true, "cancel", {quendel::layer_modified_question}},
        {"an empty file", false, "empty", {}},
        {"a file deleted after listing", false, "gone", {quendel::file_moved_message}},
    };
    for (const auto& c : cases) {
        layer_display_fixture f;
        const std::string path = f.write_layer(std::string(layer_fixture::layers) + "/x.qwil");
        auto* old = f.add_layer();
        old->set_name("kept");
        old->set_modified(c.modified);
        auto& d = f.make_display();
        f.info->select_row(0);
        if (std::string(c.file_state) == "cancel") f.ui.queue_alert_answer(1);
        if (std::string(c.file_state) == "empty") f.tmp.file(std::string(layer_fixture::layers) + "/x.qwil", "");
        if (std::string(c.file_state) == "gone") std::filesystem::remove(path);
        d.load_selected();
        EXPECT_TRUE(f.listener.events.empty()) << c.name;
        EXPECT_EQ(f.selected(), old) << c.name;
        EXPECT_EQ(f.set_names(), strings_list{"kept"}) << c.name;
        EXPECT_EQ(f.alerts(), c.alerts) << c.name;
        const strings_list recent = f.global().get_hd_access().get_recent_layers();
        const bool listed = std::find(recent.begin(), recent.end(), path) != recent.end();
        EXPECT_EQ(listed, std::string(c.file_state) != "gone") << c.name;
    }
}

TEST(layer_browser_display, ADamagedFileIsReportedAndTheLoadStillEnds) {
    layer_display_fixture f;
    std::string bytes = layer_fixture::layer_bytes({{0, "x"}});
    for (std::size_t i = 12; i < bytes.size(); ++i) bytes[i] = char(0xA5 ^ i);
    f.tmp.file(std::string(layer_fixture::layers) + "/damaged.qwil", bytes);
    auto* old = f.add_layer();
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(), strings_list{"damaged.qwil"});
    f.info->select_row(0);
    d.load_selected();
    EXPECT_EQ(f.listener.events, closing_only);
    EXPECT_EQ(f.selected(), old);
    layer_patch_reader reader(bytes, f.engine().get_services().host, layer_patch_reader::layer_chunk, false, nullptr);
    ASSERT_TRUE(reader.failed());
    EXPECT_EQ(f.alerts(), strings_list{reader.get_error()});
}

TEST(layer_browser_display, ALayerFileIsReadWholeOnlyWhenItIsARegularFileTheReaderCanTake) {
    testing_support::temp_folder tmp;
    testing_support::special_files specials;
    const std::string plain = tmp.file("plain.qwil", "lyrc....");
    // Sparse: past what one chunk can hold, and no disk taken.
    const std::string huge = tmp.file("huge.qwil", "");
    ASSERT_EQ(::truncate(huge.c_str(), off_t(quendel::max_layer_file_bytes + 1)), 0);
    struct row {
        std::string path;
        std::string error;  // the message's first line; empty: read whole
    };
    std::vector<row> rows{
        {plain, ""},
        {huge, "read_whole_file_within() the file is larger than " + std::to_string(quendel::max_layer_file_bytes) +
                   " bytes and is not read!"},
    };
    for (testing_support::special_kind kind : testing_support::special_kinds) {
        const std::string path = tmp / (std::string(testing_support::special_name(kind)).substr(2) + ".qwil");
        ASSERT_TRUE(specials.make(kind, path));
        rows.push_back({path, "read_whole_file_within() this is no file!"});
    }
    for (const row& r : rows) {
        testing_support::within_bound("reading " + r.path, [&] {
            std::string error;
            std::string bytes;
            try {
                bytes = quendel::read_whole_layer_file(files::filepath(r.path));
            } catch (const files::error::file& e) {
                error = e.what();
                EXPECT_EQ(e.get_full_path(), r.path);
            }
            EXPECT_EQ(error.substr(0, error.find('\n')), r.error) << r.path;
            if (r.error.empty()) {
                EXPECT_EQ(bytes, "lyrc....");
            }
        });
    }
    // A smaller limit (a reader of its own) refuses by the same size test.
    EXPECT_THROW(quendel::read_whole_layer_file(files::filepath(plain), 7), files::error::file);
    EXPECT_EQ(quendel::read_whole_layer_file(files::filepath(plain), 8), "lyrc....");
}

TEST(layer_browser_display, AddingAFolderThatLinksToAHugeFolderTakesWhatItFoundAndSaysSo) {
    layer_display_fixture f;
    const std::string folder = std::string(layer_fixture::layers) + "/Linked";
    f.write_layer(folder + "/first.qwil", {{0, "first"}});
    // The link leads to more entries than a collection reads: none of them a layer.
    for (std::size_t i = 0; i < files::browser_walk_bound::max_entries + 10; ++i)
        f.tmp.file("elsewhere/f" + std::to_string(i), "");
    std::filesystem::create_directory_symlink(f.tmp / "elsewhere", f.tmp / (folder + "/zz elsewhere"));
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(), strings_list{"Linked"});
    f.info->select_row(0);
    d.append_selected();
    const std::vector<std::string> alerts = f.alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front(), quendel::collection_stopped_short_message);
    EXPECT_EQ(f.set_names(), strings_list{"first"});
}

TEST(layer_browser_display, AThrowingListenerStillHearsTheClosingEvents) {
    const struct {
        bool foreign;
        strings_list alerts;
    } cases[] = {{false, {"cannot clear audio editor for some unknown reason!"}}, {true, {}}};
    for (const auto& c : cases) {
        layer_display_fixture f;
        f.write_layer(std::string(layer_fixture::layers) + "/x.qwil");
        auto* old = f.add_layer();
        auto& d = f.make_display();
        f.listener.throw_on = quendel::event_clear_audio_editor;
        f.listener.foreign = c.foreign;
        f.info->select_row(0);
        d.load_selected();
        EXPECT_EQ(f.listener.events, whole_load) << c.foreign;
        EXPECT_EQ(f.selected(), old) << c.foreign;
        EXPECT_EQ(f.alerts(), c.alerts) << c.foreign;
    }
}

// Answers the question about the modified layer as a person would, after something else let
// the selected layer go while the alert was open.
class meanwhile_back_end : public platform::ui::scripted_back_end {
public:
    int show_alert(const platform::ui::alert& question) override {
        if (meanwhile) meanwhile();
        scripted_back_end::show_alert(question);
        return 0;
    }
    std::function<void()> meanwhile;
};

TEST(layer_browser_display, ALayerGoneWhileTheQuestionWasOpenIsNotReplaced) {
    layer_display_fixture f;
    meanwhile_back_end answers;
    platform::ui::scoped_back_end installed(answers);
    f.write_layer(std::string(layer_fixture::layers) + "/x.qwil");
    f.add_layer()->set_modified(true);
    auto& d = f.make_display();
    answers.meanwhile = [&f] { f.engine().delete_selected_layers(); };
    f.info->select_row(0);
    d.load_selected();
    EXPECT_EQ(answers.alerts_asked().size(), 1u);
    EXPECT_TRUE(f.set_names().empty());
    EXPECT_TRUE(f.listener.events.empty());
}

TEST(layer_browser_display, AddingTakesFreeMidiInputsInListOrder) {
    layer_display_fixture f;
    for (const char* name : {"one.qwil", "two.qwil", "three.qwil"})
        f.write_layer(std::string(layer_fixture::layers) + "/" + name);
    // Two selected layers: no single one to replace, so a load adds.
    f.add_layer(false)->set_selected(true);
    f.add_layer(false)->set_selected(true);
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(), (strings_list{"one.qwil", "three.qwil", "two.qwil"}));
    f.info->select_row(0);
    f.info->extend_selection(2);
    d.load_selected();
    EXPECT_EQ(f.listener.events, closing_only);
    std::vector<std::pair<int32_t, int32_t>> inputs;
    std::vector<std::string> added;
    f.engine().get_project().get_selected_multi().for_each_layer([&](dsp::sampler::layer_audio& l) {
        if (l.get_file_url().empty()) return;
        added.push_back(l.get_name());
        EXPECT_TRUE(l.is_selected()) << l.get_name();
        EXPECT_FALSE(l.is_modified()) << l.get_name();
        inputs.emplace_back(l.get_midi_input_port(), l.get_midi_input_channel());
    });
    EXPECT_EQ(added, (strings_list{"one", "three", "two"}));
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(std::unique(inputs.begin(), inputs.end()), inputs.end());
}

TEST(layer_browser_display, ADoubleClickLoadsTheRowTheUserSaw) {
    layer_display_fixture f;
    for (const char* name : {"m1.qwil", "m2.qwil", "m3.qwil"}) f.write_layer(std::string(layer_fixture::layers) + "/" + name);
    f.add_layer();
    f.make_display();
    // The second row as drawn: m2. Five rows come above it before the second press.
    f.driver.mouse_down(200, 24);
    f.driver.mouse_up(200, 24);
    for (const char* name : {"a1.qwil", "a2.qwil", "a3.qwil", "a4.qwil", "a5.qwil"})
        f.write_layer(std::string(layer_fixture::layers) + "/" + name);
    f.info->refresh();
    ASSERT_TRUE(browser_test::wait_idle(*f.info));
    f.driver.advance_ms(200);
    f.driver.mouse_down(200, 24);
    EXPECT_EQ(f.listener.events, whole_load);
    EXPECT_EQ(f.selected()->get_name(), "m2");
    // A home tree posted between the drawing and the presses: the rows drawn stay readable and
    // the press finds the file it showed in the new tree.
    f.driver.advance_ms(1000);
    f.driver.idle();
    f.info->reset_home_tree();
    ASSERT_TRUE(browser_test::wait_idle(*f.info));
    f.driver.mouse_down(200, 8);
    f.driver.advance_ms(100);
    f.driver.mouse_down(200, 8);
    EXPECT_EQ(f.selected()->get_name(), "a1");
}

TEST(layer_browser_display, ANameOfAnyBytesIsLoadedByItsOwnBytes) {
    layer_display_fixture f;
    const std::string name = "bad\xff\xfe name\n%s";
    f.write_layer(std::string(layer_fixture::layers) + "/" + name + ".qwil");
    f.add_layer();
    auto& d = f.make_display();
    f.driver.render();  // drawn as valid text by the toolkit
    f.info->select_row(0);
    d.load_selected();
    EXPECT_EQ(f.selected()->get_name(), name);
    EXPECT_EQ(f.selected()->get_file_url(), "com.files.base/layers/" + name + ".qwil");
}

TEST(layer_browser_display, SeparatorLinesAreFourPixelsAndNamesLoseTheirExtension) {
    layer_display_fixture f;
    const std::string l = std::string(layer_fixture::layers) + "/";
    f.write_layer(l + "1 a.qwil", {{0, "the notes"}});
    f.tmp.file(l + "2 break.---", "");
    f.write_layer(l + "3 b.qwil");
    f.tmp.file(l + "4 Vol (Ensembles).---", "");
    f.tmp.folder(l + "5 Folder.x");
    auto& d = f.make_display();
    const auto& rows = d.get_rows();
    ASSERT_EQ(rows.size(), 5u);
    const struct {
        int32_t height;
        const char* name;
    } expected[] = {{16, "1 a"}, {4, "2 break"}, {16, "3 b"}, {16, "Ensembles"}, {16, "5 Folder.x"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string text;
        d.get_item_name(rows[i], text);
        EXPECT_EQ(d.get_item_height(rows[i]), expected[i].height) << i;
        EXPECT_EQ(text, expected[i].name) << i;
    }
    f.driver.render();
    EXPECT_EQ(f.driver.pixel(300, 17), layer_display_colours.separator_row);
    EXPECT_EQ(f.driver.pixel(300, 19), layer_display_colours.line);
    EXPECT_EQ(f.driver.pixel(300, 21), layer_display_colours.background);
    // "User Notes" shown: the notes in their cell; none in the titled separator's.
    f.info->display_config.toggle_visible(11);
    f.driver.render();
    int ink = 0;
    for (CCoord x = 439; x < 439 + 100; ++x)
        for (CCoord y = 0; y < 16; ++y) ink += f.driver.pixel(x, y) == layer_display_colours.text;
    EXPECT_GT(ink, 0);
}

// ---- review pictures --------------------------------------------------------------------------

struct skin_pictures {
    skin_pictures() {
        CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        browser = new CBitmap(85 + 127);
        page = new CBitmap(9 + 127);
        // As the editor prepares them: the corner is the key, drawn with alpha.
        browser->setTransparentColor(browser->getPixel(0, 0));
        browser->setNoAlpha(false);
    }
    ~skin_pictures() {
        browser->forget();
        page->forget();
    }
    CBitmap* browser;
    CBitmap* page;
};

struct review_fixture : layer_display_fixture {
    skin_pictures skin;
    quendel::obl_browser_headline<quendel::layer_browser_info>* headline = nullptr;

    void build() {
        const std::string l = std::string(layers) + "/";
        write_layer(l + "Strings/Violin.qwil", {{0, "bright solo violin"}});
        write_layer(l + "Strings/Cello.qwil", {{0, "warm cello"}});
        tmp.file(l + "Strings/Solo (Soloists).---", "");
        write_layer(l + "Strings/Solo Viola.qwil", {{0, "viola"}});
        tmp.folder(l + "Brass");
        write_layer(l + "Choir.qwil", {{0, "voices"}});
        tmp.file(l + "Divider.---", "");
        write_layer(l + "Piano.qwil", {{0, "grand piano"}});
        write_layer(l + "Strings Ensemble.qwil", {{0, "full strings"}});
        frame->setBackgroundColor(CColor{27, 32, 39, 255});
        auto* page_view = new platform::gui::CView(CRect(0, 0, 573, 592));
        page_view->setBackground(skin.page);
        frame->addView(page_view);
        make_display(skin.browser, CRect(6, 77, 557, 558), platform::gui::bundle_font_name);
        headline = new quendel::obl_browser_headline<quendel::layer_browser_info>(
            CRect(6, 61, 568, 76), &listener, -569, *info, skin.page, skin.browser, CPoint(6, 61), CPoint(1, 78), 0,
            7, CPoint(23, 78), 7, platform::gui::bundle_font_name, 8, CColor{216, 221, 227, 255},
            CColor{244, 246, 248, 255}, CColor{240, 180, 60, 255}, CPoint(38, 78), nullptr);
        frame->addView(headline);
        info->display_config.toggle_visible(11);
        info->display_config.set_width(0, 300);
        info->horizontal_scroll.set_end(info->display_config.get_total_width());
        driver.idle();
    }
    void save(const std::string& name) {
        std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/browser");
        driver.render();
        EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/browser/" + name));
    }
};

TEST(layer_browser_display, ReviewPictures) {
    review_fixture f;
    f.build();
    // Open "Strings" (Brass, Choir, the divider, Piano, Strings), select two rows.
    f.info->toggle_folder(4);
    f.settle();
    f.driver.idle();
    ASSERT_EQ(browser_test::row_names(*f.info),
              (strings_list{"Brass", "Choir.qwil", "Divider.---", "Piano.qwil", "Strings", "  Cello.qwil", "  Soloists",
                            "    Solo Viola.qwil", "    Violin.qwil", "Strings Ensemble.qwil"}));
    f.info->select_row(3);
    f.info->toggle_row_selection(8);
    f.save("layer_list.png");
    // Sorted by name descending (separators hidden then), a column dragged over another.
    f.driver.click(6 + 100, 68);
    f.driver.idle();
    EXPECT_EQ(f.info->sort_column, 0);  // the headline's click reached the browser
    EXPECT_TRUE(f.info->descending);
    f.driver.mouse_down(6 + 480, 68);
    f.driver.mouse_move(6 + 470, 68, platform::gui::kLButton);
    f.driver.mouse_move(6 + 300, 68, platform::gui::kLButton);
    f.save("headline_sorted_drag.png");
    f.driver.mouse_up(6 + 300, 68);
    // A search result: flat, without folders and separators.
    f.driver.click(6 + 100, 68);
    f.info->set_search_string("solo");
    f.settle();
    f.save("search_result.png");
}

} // namespace
