// The browser's batch tool on the standard editor, over layer files the tests write into the
// content's layer folder and select in the layer browser: when the run does nothing, what each
// operation writes, a selected folder standing for its files, and files that are damaged,
// read-only or have nothing to change left exactly as they were, each failure logged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/batch_operations.h"
#include "editor/core/update_controls.h"
#include "editor/menus/browser_batch_option_menu.h"
#include "engine/layer/layer_audio.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "whole_plugin_rows_fixture.h"

namespace batch_tests {

using namespace whole_plugin_rows;
using VST::quendel::browser_batch_option_menu;
namespace batch = VST::quendel::batch;
using strings = std::vector<std::string>;

std::string layer_file_bytes(const std::map<std::size_t, std::string>& texts) {
    dsp::sampler::layer_audio layer("layer", 1);
    for (const auto& [index, text] : texts) layer.get_info().set(index, text);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    return bytes;
}

class BatchRows : public ::testing::Test, public rows_editor {
protected:
    quendel::global_obl_browser_info& browser() { return *editor->global_browser_info; }
    std::string layer(const std::string& name, const std::map<std::size_t, std::string>& texts = {}) {
        return tmp.file("content/layers/" + name, layer_file_bytes(texts));
    }
    // The texts of a layer file as read back.
    patch_info info_of(const std::string& path) {
        layer_patch_reader reader(patch_files::read_patch_file(files::filepath(path)),
                                  engine().get_services().host, layer_patch_reader::layer_chunk, true, nullptr);
        auto read = reader.release_layer();
        EXPECT_NE(read, nullptr) << path << ": " << reader.get_error();
        return read ? read->get_info() : patch_info();
    }
    // The layer browser scanned anew, the rows of these names the only ones selected.
    void select(const strings& names) {
        quendel::layer_browser_info& layers = browser().layers;
        layers.refresh();
        testing_support::wait_until([&] { return !layers.is_scanning(); }, [] { std::this_thread::yield(); });
        layers.rebuild_visible_list();
        layers.clear_selection();
        std::vector<quendel::layer_browser_info::info_type> rows;
        layers.get_visible_list(rows);
        int found = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (const std::string& n : names)
                if (rows[i].item->name == n) {
                    layers.set_row_selected(int32_t(i));
                    ++found;
                }
        ASSERT_EQ(found, int(names.size()));
    }
    void run(int operation, const std::string& batch_text) {
        auto* menu = VST::quendel::update::menu_binding<browser_batch_option_menu>(*editor, -603);
        ASSERT_NE(menu, nullptr);
        menu->current_operation = operation;
        change_text(-604, batch_text);
        click(-606);
    }
    static int64_t modified_ns(const std::string& path) {
        struct stat info;
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
};

TEST_F(BatchRows, OperationsAddAndReplaceTheTextsOfTheSelectedFiles) {
    const std::string a = layer("a.qwil", {{batch::field_keywords, "a"}, {batch::field_styles, "s"}});
    const std::string b = layer("b.qwil", {{batch::field_author_name, "old"}});
    ASSERT_TRUE(open());
    select({"a.qwil", "b.qwil"});
    struct expectation {
        const std::string* file;
        int field;
        const char* text;
    };
    const struct {
        const char* what;
        int operation;
        const char* text;
        std::vector<expectation> after;
    } cases[] = {
        {"no operation: nothing", browser_batch_option_menu::none, "x", {{&a, batch::field_keywords, "a"}}},
        {"an empty text: nothing", browser_batch_option_menu::add_keywords, "", {{&a, batch::field_keywords, "a"}}},
        {"add keywords", browser_batch_option_menu::add_keywords, "x",
         {{&a, batch::field_keywords, "a;x"}, {&b, batch::field_keywords, "x"}}},
        {"again: once more, no check for a value present", browser_batch_option_menu::add_keywords, "x",
         {{&a, batch::field_keywords, "a;x;x"}, {&b, batch::field_keywords, "x;x"}}},
        {"add styles runs without a text", browser_batch_option_menu::add_styles, "",
         {{&a, batch::field_styles, "s;"}, {&b, batch::field_styles, ""}}},
        {"replace author name", browser_batch_option_menu::replace_author_name, "Ada",
         {{&a, batch::field_author_name, "Ada"}, {&b, batch::field_author_name, "Ada"}}},
        {"replace product config", browser_batch_option_menu::replace_product_config, "p",
         {{&a, batch::field_product_config, "p"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.operation, c.text);
        for (const expectation& e : c.after) EXPECT_EQ(info_of(*e.file).get(std::size_t(e.field)), e.text) << *e.file;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(BatchRows, ASelectedFolderStandsForEveryFileInside) {
    const std::string c = layer("kit/c.qwil");
    const std::string d = layer("kit/deeper/d.qwil");
    const std::string outside = layer("e.qwil");
    ASSERT_TRUE(open());
    select({"kit"});
    run(browser_batch_option_menu::replace_author_name, "Ada");
    EXPECT_EQ(info_of(c).get(batch::field_author_name), "Ada");
    EXPECT_EQ(info_of(d).get(batch::field_author_name), "Ada");
    EXPECT_EQ(info_of(outside).get(batch::field_author_name), "");
}

TEST_F(BatchRows, FilesThatCannotBeWrittenOrNeedNoChangeStayExactlyAsTheyWere) {
    const std::string damaged = tmp.file("content/layers/a damaged.qwil", std::string("lyrc\0\0\0\x10garbage!", 16));
    const std::string locked = layer("b locked.qwil");
    const std::string good = layer("c good.qwil");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const std::string damaged_bytes = testing_support::temp_folder::read(damaged);
    const std::string locked_bytes = testing_support::temp_folder::read(locked);
    const std::string good_bytes = testing_support::temp_folder::read(good);
    const int64_t damaged_date = modified_ns(damaged), locked_date = modified_ns(locked), good_date = modified_ns(good);
    ASSERT_TRUE(open());
    select({"a damaged.qwil", "b locked.qwil", "c good.qwil"});

    // Every sample found (a layer without zones has none to look for): nothing is written.
    run(browser_batch_option_menu::update_audio_file_urls, "");
    EXPECT_EQ(testing_support::temp_folder::read(good), good_bytes);
    EXPECT_EQ(modified_ns(good), good_date);

    // The damaged and the read-only file are skipped with a line each; the next file is written.
    rows_log_capture log;
    run(browser_batch_option_menu::add_keywords, "x");
    EXPECT_EQ(info_of(good).get(batch::field_keywords), "x");
    EXPECT_EQ(testing_support::temp_folder::read(damaged), damaged_bytes);
    EXPECT_EQ(modified_ns(damaged), damaged_date);
    EXPECT_EQ(testing_support::temp_folder::read(locked), locked_bytes);
    EXPECT_EQ(modified_ns(locked), locked_date);
    EXPECT_EQ(log.count("browser batch: \"" + damaged + "\" skipped"), 1);
    EXPECT_EQ(log.count("browser batch: \"" + locked + "\" skipped"), 1);
    EXPECT_EQ(log.count("browser batch: \"" + good + "\""), 0);
    EXPECT_TRUE(alerts().empty());
    // No file of the writer's is left beside them.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.folder("content/layers"))) ++entries;
    EXPECT_EQ(entries, 3);
}

TEST_F(BatchRows, TheAudioAndMidiBrowsersRunNothingAndResetClearsTheTool) {
    const std::string a = layer("a.qwil");
    const std::string bytes = testing_support::temp_folder::read(a);
    ASSERT_TRUE(open());
    select({"a.qwil"});
    for (int32_t type : {quendel::global_obl_browser_info::type_audio_files,
                         quendel::global_obl_browser_info::type_midi_files}) {
        browser().browser_type = type;
        run(browser_batch_option_menu::replace_author_name, "Ada");
        EXPECT_EQ(testing_support::temp_folder::read(a), bytes) << type;
    }
    // A type outside the six kinds: the information's error, one alert.
    browser().browser_type = 9;
    run(browser_batch_option_menu::replace_author_name, "Ada");
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_EQ(testing_support::temp_folder::read(a), bytes);
    browser().browser_type = quendel::global_obl_browser_info::type_layers;

    click(-605);
    EXPECT_EQ(text(-604), "");
    EXPECT_EQ(VST::quendel::update::menu_binding<browser_batch_option_menu>(*editor, -603)->current_operation, 0);
}

// The editor whose panel-saving events are counted before its own handler takes them.
class batch_counting_editor : public CVSTEffectEditor {
public:
    using CVSTEffectEditor::CVSTEffectEditor;
    int32_t message(int32_t id, void* data) override {
        if (id == 0x10052) ++saves;
        return CVSTEffectEditor::message(id, data);
    }
    int saves = 0;
};

class batch_counting_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override {
        return std::make_unique<batch_counting_editor>(&effect);
    }
};

TEST(BatchEvents, ThePanelStateIsSavedBeforeEachWriteOnly) {
    static batch_counting_factory factory;
    update_editor e(&factory);
    const std::string a = e.tmp.file("content/layers/a.qwil", layer_file_bytes({}));
    const std::string b = e.tmp.file("content/layers/b.qwil", layer_file_bytes({}));
    ASSERT_TRUE(e.open());
    auto& counting = static_cast<batch_counting_editor&>(*e.editor);
    const std::vector<files::filepath> both{files::filepath(a), files::filepath(b)};
    batch::batch_result r =
        batch::rewrite_files(counting, 0, both, browser_batch_option_menu::update_audio_file_urls, "");
    EXPECT_EQ(counting.saves, 0);
    EXPECT_EQ(r.unchanged, 2);
    r = batch::rewrite_files(counting, 0, both, browser_batch_option_menu::add_categories, "c");
    EXPECT_EQ(counting.saves, 2);
    EXPECT_EQ(r.written, 2);
    // Another kind of browser, or an operation the menu does not have: nothing.
    r = batch::rewrite_files(counting, 4, both, browser_batch_option_menu::add_categories, "c");
    EXPECT_EQ(r.written + r.unchanged + r.failed, 0);
    r = batch::rewrite_files(counting, 0, both, 12, "c");
    EXPECT_EQ(r.written + r.unchanged + r.failed, 0);
    EXPECT_EQ(counting.saves, 2);
}

TEST(BatchTexts, AddingJoinsWithASemicolonAndReplacingTakesTheText) {
    const struct {
        const char* field;
        const char* text;
        bool adds;
        const char* expected;
    } cases[] = {
        {"", "x", true, "x"}, {"a", "x", true, "a;x"}, {"a", "", true, "a;"}, {"a", "x", false, "x"}, {"a", "", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(batch::apply_text(c.field, c.text, c.adds), c.expected) << c.field << c.text;
    EXPECT_EQ(batch::find_operation(0), nullptr);
    EXPECT_EQ(batch::find_operation(20), nullptr);
    EXPECT_EQ(batch::find_operation(browser_batch_option_menu::add_instruments)->field, batch::field_instruments);
}

} // namespace batch_tests
