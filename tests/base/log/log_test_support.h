#pragma once
// Log files of a test folder, and child processes for what may crash or hang.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/test_temp_folder.h"
#include "base/test_wait.h"

namespace testing_support {

// The names of the files in folder, sorted.
inline std::vector<std::string> file_names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The contents of the one file in folder; empty when there is none.
inline std::string only_file_in(const std::string& folder) {
    const std::vector<std::string> names = file_names_in(folder);
    return names.size() == 1 ? temp_folder::read(folder + "/" + names[0]) : std::string();
}

// Runs body in a child process and returns its wait status. A body that returns ends the
// child with status 0; one that hangs is ended by SIGALRM at the hang limit.
template <class Body> int run_in_child(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(unsigned(hang_limit.count()));
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace testing_support
