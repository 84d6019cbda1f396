#pragma once
// Runs a program of the tests' own as a user would, its output and errors into one file, and
// waits for it to end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

struct program_run {
    bool started = false;
    int status = 0;  // as waitpid gives it
    std::string output;

    bool exited_with(int code) const { return started && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    // How it ended, with its output, for a failure's message.
    std::string told() const {
        if (!started) return "not started";
        const std::string end = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
        return end + ":\n" + output.substr(0, 6000);
    }
};

// args[0] is the program's path; the output goes through output_file.
inline program_run run_program(std::vector<std::string> args, const std::string& output_file) {
    program_run run;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    run.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!run.started) return run;
    run.started = waitpid(pid, &run.status, 0) == pid;
    std::stringstream all;
    all << std::ifstream(output_file).rdbuf();
    run.output = all.str();
    return run;
}

} // namespace testing_support
