// The process-wide state makes the graphics library through the installed maker, after logging
// "initialize graphics library", and destroys it with itself; without a maker it starts without
// one. The shared object installs the editor's maker before its first instance.
#include "plugin/graphics_library_maker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log/logbook.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "modulation/smf_writer.h"
#include "plugin/global_data.h"

namespace {

using oberlune::global_data;
using testing_support::temp_folder;

struct counted_holder : oberlune::graphics_library_holder {
    static inline int made = 0, destroyed = 0;
    static inline const files::file_access* given = nullptr;
    ~counted_holder() override { ++destroyed; }
};

std::unique_ptr<oberlune::graphics_library_holder> make_counted(const files::file_access& access) {
    ++counted_holder::made;
    counted_holder::given = &access;
    return std::make_unique<counted_holder>();
}

class GraphicsLibraryMaker : public ::testing::Test {
protected:
    GraphicsLibraryMaker() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\ndebug mode = yes\r\n");
        counted_holder::made = counted_holder::destroyed = 0;
        counted_holder::given = nullptr;
    }
    ~GraphicsLibraryMaker() override { oberlune::install_graphics_library_maker(nullptr); }

    // The text of the one log file.
    std::string log_text() const {
        corvath::logbook::instance().drain();
        std::vector<std::string> logs;
        for (const auto& entry : std::filesystem::directory_iterator(tmp / "logs")) logs.push_back(entry.path());
        return logs.size() == 1 ? temp_folder::read(logs[0]) : std::string();
    }

    temp_folder tmp;
    testing_support::scoped_environment env;
};

TEST_F(GraphicsLibraryMaker, TheStateMakesTheLibraryAtStartUpAndDestroysItWithItself) {
    oberlune::install_graphics_library_maker(&make_counted);
    {
        global_data::holder state;
        EXPECT_EQ(counted_holder::made, 1);
        EXPECT_EQ(counted_holder::given, &state->get_file_access());
        EXPECT_NE(dynamic_cast<counted_holder*>(state->get_graphics_library()), nullptr);
        global_data::holder second;  // a second instance shares it
        EXPECT_EQ(counted_holder::made, 1);
        EXPECT_EQ(counted_holder::destroyed, 0);
    }
    EXPECT_EQ(counted_holder::destroyed, 1);
}

TEST_F(GraphicsLibraryMaker, WithoutAMakerTheStateStartsWithoutALibrary) {
    global_data::holder state;
    EXPECT_EQ(state->get_graphics_library(), nullptr);
    EXPECT_EQ(counted_holder::made, 0);
}

// Oberlune.so as a host loads it, in a process of its own: its log shows the library made at
// start-up, after the product configurations, and destroyed at the end of the process's state.
TEST_F(GraphicsLibraryMaker, TheSharedObjectMakesTheEditorsLibrary) {
    using namespace smf_writer;
    const std::string midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) +
                                                                             event(480, {0x80, 60, 0}) + end_of_track()));
    const std::string command = std::string("'") + OBERLUNE_RENDER_PROGRAM + "' --quiet --plugin '" +
                                OBERLUNE_PLUGIN_FILE + "' - '" + midi + "' '" + (tmp / "out.wav") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string text = log_text();
    ASSERT_NE(text.find("initialize graphics library"), std::string::npos) << text;
    EXPECT_LT(text.find("global_data: product configurations"), text.find("initialize graphics library"));
    EXPECT_NE(text.find("~graphic_library"), std::string::npos) << text;
}

} // namespace
