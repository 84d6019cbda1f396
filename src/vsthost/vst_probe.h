#pragma once
// Asking a newly found plug-in who it is. Other makers' code may crash or never return while it
// is opened, so the question is asked in a helper program of its own with a time limit:
// whatever the plug-in does, the process that scans goes on.
#include <chrono>
#include <cstdint>
#include <string>

#include "base/files/filepath.h"

namespace vst {

class vst_library;

struct probe_result {
    int32_t unique_id = 0;
    std::string vendor; // empty when the plug-in gave none
    int32_t category = 0;
};

// Opens an instance of the library with a master of its own, reads its identity and closes it.
// Errors pass through.
probe_result probe_plugin(vst_library& library);

// The helper program that probes one plug-in: "oberlune-vst-probe <plug-in file>" writes the
// answer record to its standard output and ends with status 0.
inline constexpr const char* probe_program_name = "oberlune-vst-probe";
// Overrides where the helper is looked for.
inline constexpr const char* probe_program_variable = "OBERLUNE_VST_PROBE";

// Where the helper is: the file the environment variable names, else the helper beside the
// shared object (or program) this code was loaded from.
std::string find_probe_program();

// probe_plugin in the helper program; false when it cannot be started, fails, crashes or is
// still busy after the time-out (it is then killed).
bool probe_in_child(const std::string& probe_program, const files::filepath& path,
                    std::chrono::milliseconds timeout, probe_result& result);

// The helper's body: argv[1] is the plug-in file. Returns the exit status.
int probe_main(int argc, char** argv);

} // namespace vst
