// Where a render leaves its traces: the WAV it was asked for and nothing else. The plug-in's
// settings, logs and user files go to folders of the render's own, removed afterwards, whatever
// the home is: a fresh one, one that does not exist, one that cannot be written; as root and as
// a user without rights of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "audio/files/wave_channels.h"
#include "base/private_mounts.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

class RenderHome : public ::testing::Test {
protected:
    RenderHome() {
        // Readable by the user the render may run as; what it may write is said below.
        ::chmod(tmp.path().c_str(), 0755);
        tmp.file("input/samples/tone_60.wav", looped_tone(200));
        tmp.file("input/one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(240, {0x80, 60, 0}) +
                                                          end_of_track()));
        writable(tmp.folder("out"));
        writable(tmp.folder("tmpdir"));
    }
    static void writable(const std::string& folder) { ::chmod(folder.c_str(), 01777); }

    // As the test's own user, or as the other user through the render prepared for it.
    outcome render(const std::string& home, std::optional<uid_t> user) {
        run_options options;
        if (!home.empty()) options.environment["HOME"] = home;
        options.environment["TMPDIR"] = tmp / "tmpdir";
        options.user = user;
        options.folder = tmp / "input";
        const std::string program = user ? for_other.program : std::string(OBERLUNE_RENDER_PROGRAM);
        const std::string plugin = user ? for_other.plugin : std::string(OBERLUNE_PLUGIN_FILE);
        return run(program, {"--plugin", plugin, "samples", "one.mid", tmp / "out/one.wav"}, options,
                   tmp.folder("scratch"));
    }

    // The render did its work and left nothing but it: the home as it was, no folder of its own
    // left in the temporary folder, the input untouched, and at most one line said about the home.
    void expect_only_the_output(const outcome& o, const std::string& home, const std::vector<std::string>& home_before) {
        EXPECT_EQ(o.status, 0) << o.errors;
        EXPECT_EQ(everything_in(tmp / "out"), std::vector<std::string>{"one.wav"});
        EXPECT_EQ(everything_in(tmp / "tmpdir"), std::vector<std::string>{});
        EXPECT_EQ(everything_in(tmp / "input"), (std::vector<std::string>{"one.mid", "samples", "samples/tone_60.wav"}));
        if (!home.empty()) {
            EXPECT_EQ(everything_in(home), home_before);
        }
        const std::vector<std::string> said = lines_of(o.errors);
        EXPECT_LE(std::count_if(said.begin(), said.end(),
                                [&](const std::string& line) {
                                    return line.find("home") != std::string::npos ||
                                           (!home.empty() && line.find(home) != std::string::npos);
                                }),
                  1)
            << o.errors;
        // Nothing of the plug-in's inner texts.
        EXPECT_EQ(o.errors.find("error id"), std::string::npos) << o.errors;
        EXPECT_EQ(o.errors.find("get_"), std::string::npos) << o.errors;
        std::filesystem::remove(tmp / "out/one.wav");
    }

    temp_folder tmp;
    render_for_another_user for_other;
};

TEST_F(RenderHome, AFreshAMissingAndAnUnwritableHomeAreLeftAsTheyAre) {
    struct user_case {
        const char* name;
        std::optional<uid_t> user;
    };
    std::vector<user_case> users = {{"the test's own user", std::nullopt}};
    for_other = prepare_render_for(nobody, tmp);
    if (for_other.why_not.empty()) users.push_back({"a user without rights", nobody});

    const std::string fresh = tmp.folder("fresh home");
    const std::string missing = tmp / "no home/here";
    const std::string unwritable = tmp.folder("unwritable home");
    tmp.file("unwritable home/.profile", "# the user's own\n");
    ::chmod(fresh.c_str(), 01777);
    for (const user_case& u : users) {
        SCOPED_TRACE(u.name);
        {
            SCOPED_TRACE("a fresh home");
            expect_only_the_output(render(fresh, u.user), fresh, {});
        }
        {
            SCOPED_TRACE("a home that does not exist");
            expect_only_the_output(render(missing, u.user), missing, {});
            EXPECT_FALSE(std::filesystem::exists(tmp / "no home"));
        }
        {
            SCOPED_TRACE("a home that cannot be written");
            // Root's rights pass over a folder's mode: a read-only mount stops them too.
            testing_support::read_only_folder read_only(unwritable);
            if (!read_only.made()) {
                std::cout << "[  NOTE    ] no read-only folder can be had here: that home is left out\n";
            } else {
                expect_only_the_output(render(unwritable, u.user), unwritable, {".profile"});
            }
        }
        if (u.user) {
            SCOPED_TRACE("no HOME at all: the user's entry names /nonexistent");
            expect_only_the_output(render("", u.user), "", {});
            EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
        }
    }
    if (!for_other.why_not.empty())
        GTEST_SKIP() << "ran as the test's own user only, not as a user without rights: " << for_other.why_not;
}

// A user's autoload project is the plug-in's start state: it plays when the instrument is "-",
// and an instrument given plays alone, never on top of what the autoload project holds.
TEST_F(RenderHome, TheUsersAutoloadProjectPlaysOnlyWhenTheInstrumentAsksForIt) {
    const std::string home = tmp.folder("home");
    const std::string autoload = home + "/Documents/HOLVO/Oberlune/projects/Autoload.qwip";
    std::filesystem::create_directories(std::filesystem::path(autoload).parent_path());
    run_options options;
    options.environment["HOME"] = home;
    options.environment["TMPDIR"] = tmp / "tmpdir";
    options.folder = tmp / "input";
    const auto render_peak = [&](const std::string& instrument, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--plugin", OBERLUNE_PLUGIN_FILE, instrument, "one.mid", tmp / "out/one.wav"};
        args.insert(args.end(), more.begin(), more.end());
        const outcome o = run(OBERLUNE_RENDER_PROGRAM, args, options, tmp.folder("scratch"));
        EXPECT_EQ(o.status, 0) << o.errors;
        float most = 0.0f;
        for (const std::vector<float>& side : testing_support::read_wave_channels(tmp / "out/one.wav"))
            most = std::max(most, float(peak(side)));
        std::filesystem::remove(tmp / "out/one.wav");
        return most;
    };
    const float alone = render_peak("samples", {"--save-project", autoload});
    ASSERT_GT(alone, 0.01f);
    ASSERT_TRUE(std::filesystem::exists(autoload));
    EXPECT_FLOAT_EQ(render_peak("samples", {}), alone) << "the autoload project's layers played too";
    EXPECT_GT(render_peak("-", {}), 0.01f) << "the autoload project plays as the start state";
}

} // namespace
