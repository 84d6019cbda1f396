// oberlune-render where an install puts it: in <prefix>/bin, with the plug-in in the VST folder
// the install put it into (OBERLUNE_VST_DIR, under the prefix when relative), where the tool
// finds it without being told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;
namespace fs = std::filesystem;

TEST(RenderInstall, AnInstalledToolFindsThePluginInTheVstFolderItWasInstalledInto) {
    const fs::path folder = OBERLUNE_VST_DIR;
    if (folder.is_absolute()) GTEST_SKIP() << "this build installs into " << folder << ", outside any test's reach";
    temp_folder tmp;
    const fs::path prefix = tmp.folder("prefix");
    const fs::path bin = tmp.folder("prefix/bin");
    const fs::path plugin_folder = tmp.folder("prefix/" + folder.string() + "/Oberlune");
    // The program itself, not a link to it: it looks for the plug-in from where it lies.
    const fs::path program = bin / "oberlune-render";
    std::error_code error;
    fs::create_hard_link(OBERLUNE_RENDER_PROGRAM, program, error);
    if (error) fs::copy_file(OBERLUNE_RENDER_PROGRAM, program);
    fs::create_symlink(OBERLUNE_PLUGIN_FILE, plugin_folder / "Oberlune.so");
    fs::create_symlink(fs::path(OBERLUNE_PLUGIN_FILE).parent_path() / "Resources", plugin_folder / "Resources");

    tmp.file("samples/tone_60.wav", looped_tone(200));
    const std::string midi =
        tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(240, {0x80, 60, 0}) + end_of_track()));
    run_options options;
    options.environment["HOME"] = tmp.folder("home");
    const outcome o = run(program.string(), {"--tail", "0.1", tmp / "samples", midi, tmp / "out.wav"}, options,
                          tmp.folder("scratch"));
    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_TRUE(fs::is_regular_file(tmp / "out.wav"));
    // The help names the folder it looks in.
    const outcome help = run(program.string(), {"--help"}, options, tmp.folder("scratch"));
    EXPECT_NE(help.out.find("<prefix>/" + folder.string()), std::string::npos) << help.out;
}

} // namespace
