#pragma once
// A plug-in that a benchmark makes keeps its settings, log, content and user folders in a
// temporary folder of its own (the prefix, then the process id), never the user's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bench_support {

inline std::filesystem::path private_plugin_folders(const char* prefix) {
    char name[96];
    std::snprintf(name, sizeof name, "%s%lld", prefix, static_cast<long long>(getpid()));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    for (const char* sub : {"prefs", "logs", "content", "docs"}) std::filesystem::create_directories(folder / sub);
    setenv("OBERLUNE_PREFS_DIR", (folder / "prefs").c_str(), 1);
    setenv("OBERLUNE_LOG_DIR", (folder / "logs").c_str(), 1);
    setenv("OBERLUNE_CONTENT_DIR", (folder / "content").c_str(), 1);
    setenv("OBERLUNE_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    return folder;
}

} // namespace bench_support
