#pragma once
// Asking a newly found plug-in who it is. Other makers' code may crash or never return while it
// is opened, so the question is asked in a child process with a time limit: whatever the
// plug-in does, the process that scans goes on.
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

// probe_plugin in a child process made for it; false when the child fails, crashes or is
// still busy after the time-out (it is then killed).
bool probe_in_child(const files::filepath& path, std::chrono::milliseconds timeout, probe_result& result);

} // namespace vst
