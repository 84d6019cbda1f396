// Every program in tools/ answers --help with its usage on standard output and status 0, and
// refuses an option it does not know (status 2, the reason and where the usage is on standard
// error) before it reads, writes or makes anything: a mistyped option never becomes a folder or
// a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_temp_folder.h"

namespace {

using testing_support::temp_folder;

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program in the folder, its output kept in files there.
run_result run(const std::string& program, const std::vector<std::string>& args, const temp_folder& in) {
    const std::string out = in / "stdout.txt";
    const std::string err = in / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(in.path().c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    run_result r;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = temp_folder::read(out);
    r.err = temp_folder::read(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// What the folder holds besides nothing: the names of its entries.
std::vector<std::string> entries(const temp_folder& in) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(in.path())) names.push_back(e.path().filename().string());
    return names;
}

struct tool {
    const char* name;
    const char* program;
    const char* usage_start;
};

const tool tools[] = {
    {"oberlune-demo", OBERLUNE_DEMO_PROGRAM, "usage: oberlune-demo <folder>"},
    {"oberlune-render", OBERLUNE_RENDER_PROGRAM, "usage: oberlune-render"},
    {"oberlune-scramble", OBERLUNE_SCRAMBLE_PROGRAM, "usage: oberlune-scramble <input> <output>"},
    {"oberlune-vst-probe", OBERLUNE_VST_PROBE_PROGRAM, "usage: oberlune-vst-probe <plug-in file>"},
    {"skin_gen", OBERLUNE_SKIN_GEN_PROGRAM, "usage: skin_gen <catalogue> <resources folder>"},
    {"gui_demo", OBERLUNE_GUI_DEMO_PROGRAM, "usage: gui_demo"},
};

TEST(ToolCommandLines, EveryToolAnswersHelpAndRefusesAnOptionItDoesNotKnow) {
    for (const tool& t : tools) {
        for (const char* help : {"--help", "-h"}) {
            temp_folder in;
            const run_result r = run(t.program, {help}, in);
            EXPECT_EQ(r.status, 0) << t.name << " " << help << ": " << r.err;
            EXPECT_EQ(r.out.rfind(t.usage_start, 0), 0u) << t.name << " " << help << ": " << r.out;
            EXPECT_TRUE(entries(in).empty()) << t.name << " " << help << " made " << entries(in).front();
        }
        // An unknown option anywhere on the line, even where a file name would go.
        for (const std::vector<std::string>& line : {std::vector<std::string>{"--frobnicate"},
                                                     std::vector<std::string>{"--frobnicate", "a", "b", "c"},
                                                     std::vector<std::string>{"a", "--frobnicate"}}) {
            temp_folder in;
            const run_result r = run(t.program, line, in);
            EXPECT_EQ(r.status, 2) << t.name << " " << line.front();
            // The reason and where the usage is, not the whole usage.
            EXPECT_EQ(r.err, std::string(t.name) + ": unknown option --frobnicate (see " + t.name + " --help)\n")
                << t.name;
            EXPECT_TRUE(r.out.empty()) << t.name << ": " << r.out;
            EXPECT_TRUE(entries(in).empty()) << t.name << " made " << entries(in).front();
        }
    }
}

// The demo still writes its instrument where it is told, "--" letting a folder begin with "-".
TEST(ToolCommandLines, TheDemoWritesIntoTheFolderItIsGiven) {
    temp_folder in;
    run_result r = run(OBERLUNE_DEMO_PROGRAM, {"demo"}, in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(in / "demo/demo.mid"));
    EXPECT_TRUE(std::filesystem::is_regular_file(in / "demo/instrument/tone_C3.wav"));
    r = run(OBERLUNE_DEMO_PROGRAM, {"--", "-dashed"}, in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(in / "-dashed/demo.mid"));
    r = run(OBERLUNE_DEMO_PROGRAM, {}, in);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "oberlune-demo: needs one folder (see oberlune-demo --help)\n");
}

} // namespace
