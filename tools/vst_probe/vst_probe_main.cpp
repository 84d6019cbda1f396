// oberlune-vst-probe: asks one plug-in file who it is, for the plug-in scan of the host side.
// Installed beside the plug-in; the scan starts it once per newly found plug-in.
#include "tool_command_line.h"
#include "vsthost/vst_probe.h"

namespace {

constexpr const char* usage =
    "usage: oberlune-vst-probe <plug-in file>\n"
    "Opens the VST 2.4 plug-in, writes its identity record to standard output and ends with 0;\n"
    "1 when the plug-in cannot be opened. The plug-in scan starts it with a time limit.\n"
    "  --help    this text\n";

} // namespace

int main(int argc, char** argv) {
    oberlune_tools::command_line line(argc, argv, "oberlune-vst-probe", usage, {});
    if (line.status() >= 0) return line.status();
    if (line.positional().size() != 1) return line.refuse_with("needs one plug-in file");
    std::string file = line.positional()[0];
    char* args[] = {argv[0], file.data(), nullptr};
    return vst::probe_main(2, args);
}
