// The tuning menus: "standard" and its check mark, the edited mark, saving a scrambled tuning
// file and loading it back, the tuning page toggle, files that hold no tuning, no layer, and a
// save that fails keeping the old file, URL, name and mark.
#include "editor/menus/tune_options_menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "base/test_file_size_limit.h"
#include "preset_menu_fixture.h"
#include "voice/tuning_file.h"

namespace {

using VST::quendel::tune_options_menu_ex;

constexpr const char* tune_folder_url = "com.files.main/presets/Tune Models";
constexpr int32_t tune_changed = 0x1003F;
constexpr int32_t tune_page = 0x10040;

// The system console's lines while it lives, through a pipe (a file size limit would cut a file).
class tune_console {
public:
    tune_console() {
        if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(ends_[1], 2);
    }
    ~tune_console() { text(); }
    // Ends the capture; the lines written meanwhile.
    std::string text() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            ::close(ends_[1]);
            saved_ = -1;
            char buffer[4096];
            for (ssize_t n; (n = ::read(ends_[0], buffer, sizeof buffer)) > 0;) captured_.append(buffer, std::size_t(n));
            ::close(ends_[0]);
        }
        return captured_;
    }

private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
    std::string captured_;
};

struct tune_case : preset_test::preset_fixture {
    tune_case() { folder("home/presets/Tune Models"); }
    std::unique_ptr<tune_options_menu_ex> make(int32_t mode) {
        return std::make_unique<tune_options_menu_ex>(sources(), engine, &listener, tune_folder_url, nullptr, "", mode,
                                                      "qwp");
    }
    std::string text(platform::option_menu::menu& m) {
        m.update();
        return m.get_text();
    }
    void save_panel(const std::string& name) {
        frame.responder.queue_file_dialog_answer({true, {tmp / ("home/presets/Tune Models/" + name)}});
    }
    std::string saved(const std::string& name) { return testing_support::temp_folder::read(tmp / ("home/presets/Tune Models/" + name)); }
};

TEST(TuneOptionsMenu, ANewLayerShowsAndChecksStandard) {
    tune_case f;
    f.file("base/presets/Tune Models/Just.qwp", "x");
    auto strip = f.make(0);
    EXPECT_EQ(f.text(*strip), "standard");
    EXPECT_EQ(f.shown(*strip), "[x] standard\n-----\n[ ] Just\n-----\n[ ] edit\n");
    auto title = f.make(1);
    EXPECT_EQ(f.shown(*title), "[x] standard\n-----\n[ ] Just\n-----\n[ ] save as...\n-----\n[ ] exit\n");
}

TEST(TuneOptionsMenu, SaveAsScramblesTheFileAndLoadingGivesTheTuningBack) {
    tune_case f;
    tuning& t = f.layer->get_tuning();
    ASSERT_TRUE(t.set_entry_text(3, "315.6"));
    auto m = f.make(1);
    EXPECT_EQ(f.text(*m), "standard (e)");
    f.save_panel("Meantone");
    ASSERT_TRUE(f.choose(*m, "save as..."));
    EXPECT_EQ(f.text(*m), "Meantone");
    EXPECT_EQ(f.layer->get_tuning_url(), "com.files.home/presets/Tune Models/Meantone.qwp");
    EXPECT_EQ(f.layer->get_tuning().get_name(), "Meantone");
    EXPECT_FALSE(f.layer->get_tuning().is_modified());
    EXPECT_EQ(f.listener.messages, std::vector<int32_t>{tune_changed});
    const std::string file = f.saved("Meantone.qwp");
    std::string plain(t.chunk_size(), '\0');
    ASSERT_TRUE(t.write_chunk(plain.data(), uint32_t(plain.size())));
    ASSERT_EQ(file.size(), plain.size());
    EXPECT_NE(file, plain);
    EXPECT_NE(file.substr(0, 4), "turc");

    // Back to standard, then the file again.
    ASSERT_TRUE(f.choose(*m, "standard"));
    EXPECT_EQ(f.text(*m), "standard");
    EXPECT_STREQ(f.layer->get_tuning().first_steps()[3].c_str(), "300.0");
    ASSERT_TRUE(f.choose(*m, "Meantone"));
    EXPECT_EQ(f.text(*m), "Meantone");
    EXPECT_STREQ(f.layer->get_tuning().first_steps()[3].c_str(), "315.6");
    EXPECT_EQ(f.layer->get_tuning().get_name(), "Meantone");
    EXPECT_EQ(f.layer->get_tuning().table_a(), t.table_a());
    EXPECT_NE(f.shown(*m).find("[x] Meantone"), std::string::npos);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{tune_changed, tune_changed, tune_changed}));
}

TEST(TuneOptionsMenu, EditAndExitBothToggleTheTuningPage) {
    tune_case f;
    auto strip = f.make(0);
    auto title = f.make(1);
    ASSERT_TRUE(f.choose(*strip, "edit"));
    ASSERT_TRUE(f.choose(*title, "exit"));
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{tune_page, tune_page}));
}

TEST(TuneOptionsMenu, AFileThatHoldsNoTuningLeavesTheLayer) {
    tune_case f;
    ASSERT_TRUE(f.layer->get_tuning().set_entry_text(5, "498"));
    f.layer->set_tuning_url("com.files.home/presets/Tune Models/Kept.qwp");
    std::string plain(f.layer->get_tuning().chunk_size(), '\0');
    ASSERT_TRUE(f.layer->get_tuning().write_chunk(plain.data(), uint32_t(plain.size())));
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"a text file", "a few words about a scale\n"},
        {"an unscrambled tuning chunk", plain},
        {"a scrambled file cut short", dsp::sampler::write_tuning_file(f.layer->get_tuning()).substr(0, 100)},
    };
    auto m = f.make(0);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        f.file("base/presets/Tune Models/Notes.qwp", r.bytes);
        tune_console console;
        ASSERT_TRUE(f.choose(*m, "Notes"));
        EXPECT_EQ(console.text(), "tuning::tuning() not valid tuning data!\n");
        EXPECT_STREQ(f.layer->get_tuning().first_steps()[5].c_str(), "498");
        EXPECT_TRUE(f.layer->get_tuning().is_modified());
        EXPECT_EQ(f.layer->get_tuning_url(), "com.files.home/presets/Tune Models/Kept.qwp");
    }
    EXPECT_TRUE(f.alert_texts().empty());
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(TuneOptionsMenu, WithoutALayerNothingChangesAndTheTextStays) {
    tune_case f;
    ASSERT_TRUE(f.layer->get_tuning().set_entry_text(5, "498"));
    auto m = f.make(1);
    EXPECT_EQ(f.text(*m), "standard (e)");
    f.layer->set_selected(false);
    EXPECT_EQ(f.text(*m), "standard (e)");
    f.save_panel("None");
    ASSERT_TRUE(f.choose(*m, "standard"));
    ASSERT_TRUE(f.choose(*m, "save as..."));
    EXPECT_TRUE(f.layer->get_tuning().is_modified());
    EXPECT_TRUE(f.frame.responder.dialogs_asked().empty());
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(TuneOptionsMenu, ASaveThatFailsKeepsTheOldFileUrlNameAndMark) {
    tune_case f;
    auto m = f.make(1);
    f.save_panel("Old");
    ASSERT_TRUE(f.choose(*m, "save as..."));
    const std::string old_file = f.saved("Old.qwp");
    ASSERT_TRUE(f.layer->get_tuning().set_entry_text(5, "498"));
    EXPECT_EQ(f.text(*m), "Old (e)");
    f.save_panel("Old");
    tune_console console;
    {
        testing_support::scoped_file_size_limit small(1000);
        ASSERT_TRUE(f.choose(*m, "save as..."));
    }
    EXPECT_NE(console.text().find("cannot write"), std::string::npos) << console.text();
    EXPECT_EQ(f.saved("Old.qwp"), old_file);
    EXPECT_EQ(f.layer->get_tuning_url(), "com.files.home/presets/Tune Models/Old.qwp");
    EXPECT_EQ(f.layer->get_tuning().get_name(), "Old");
    EXPECT_EQ(f.text(*m), "Old (e)");
}

} // namespace
