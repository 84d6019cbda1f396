#pragma once
// oberlune-render as a user runs it: a child process with an environment of its own (its own
// HOME, or none, and its own temporary folder), optionally as another user, its output and
// errors kept apart. The instruments are folders of WAV files generated here.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/files/wave_writer.h"
#include "base/test_temp_folder.h"

namespace render_testing {

using testing_support::temp_folder;

constexpr double rate = 44100.0;
constexpr double frames_per_tick = 45.9375; // 480 ticks a beat at 120 BPM

struct outcome {
    int status = -1; // the exit status; -1 when the program did not exit
    std::string out;
    std::string errors;
};

struct run_options {
    // Variables of the child besides PATH and the sanitizers' options; HOME only when given.
    std::map<std::string, std::string> environment;
    // Run as this user and group (through setpriv); unset: as the test runs.
    std::optional<uid_t> user;
    // Where the child runs.
    std::string folder = "/";
};

// A user without a home or rights of its own, for running as someone who is not root.
constexpr uid_t nobody = 65534;

inline bool can_run_as_another_user() {
    return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
}

// Runs the program with the arguments; output and errors go through files in scratch.
inline outcome run(const std::string& program, const std::vector<std::string>& args, const run_options& options,
                   const std::string& scratch) {
    const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
    std::vector<std::string> line;
    if (options.user) {
        const std::string id = std::to_string(*options.user);
        line = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    }
    line.push_back(program);
    line.insert(line.end(), args.begin(), args.end());
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    for (const char* kept : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(kept)) environment.push_back(std::string(kept) + "=" + value);
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
    const pid_t child = fork();
    if (child == 0) {
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0 ||
            ::chdir(options.folder.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv, envp;
        for (std::string& a : line) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    outcome result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = temp_folder::read(out);
    result.errors = temp_folder::read(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

// Runs the program on a terminal of its own, as a user at a terminal does: its standard output
// to /dev/null, its errors to the terminal, HOME set when given. The exit status, and in errors
// all the terminal showed.
inline outcome run_on_a_terminal(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& home = std::string()) {
    std::vector<std::string> line = {program};
    line.insert(line.end(), args.begin(), args.end());
    outcome result;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return result;
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, 1) < 0 || (!home.empty() && ::setenv("HOME", home.c_str(), 1) != 0)) _exit(127);
        std::vector<char*> argv;
        for (std::string& a : line) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    char piece[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, piece, sizeof piece);
        if (got <= 0) break; // EIO once the child has closed its side
        result.errors.append(piece, std::size_t(got));
    }
    ::close(terminal);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// The render as another user runs it. The build may lie where only its owner may enter (a
// clone in a home of mode 0700), so the program, the plug-in and the plug-in's Resources are
// linked, or copied where a link would not do, into a folder of the test's own that every user
// may read. why_not says what stands in the way where that cannot be had.
struct render_for_another_user {
    std::string program;
    std::string plugin;
    std::string why_not;  // empty once the user can run the render
};

namespace detail {

// Whether the user passes `test flag path` (test -r, -x...).
inline bool user_may(uid_t user, const char* flag, const std::string& path, const std::string& scratch) {
    run_options as_user;
    as_user.user = user;
    return run("/usr/bin/test", {flag, path}, as_user, scratch).status == 0;
}

// A hard link where the file's own mode lets every user read (and run, for a program) it, else
// a copy of that mode.
inline bool link_or_copy(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode) {
    std::error_code error;
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0 && (st.st_mode & mode & 0555) == (mode & 0555)) {
        std::filesystem::create_hard_link(from, to, error);
        if (!error) return true;
    }
    error.clear();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error && ::chmod(to.c_str(), mode) == 0;
}

} // namespace detail

inline render_for_another_user prepare_render_for(uid_t user, const temp_folder& tmp) {
    render_for_another_user r;
    if (!can_run_as_another_user()) {
        r.why_not = "another user needs root and setpriv";
        return r;
    }
    namespace fs = std::filesystem;
    const std::string scratch = tmp.folder("another user's scratch");
    const std::string folder = tmp.folder("another user's render");
    for (const std::string& f : {tmp.path(), folder}) ::chmod(f.c_str(), 0755);
    if (!detail::user_may(user, "-x", folder, scratch)) {
        r.why_not = "user " + std::to_string(user) + " cannot reach the temporary folder " + tmp.path() +
                    " (TMPDIR lies in a folder closed to other users)";
        return r;
    }
    r.program = folder + "/oberlune-render";
    r.plugin = folder + "/Oberlune.so";
    const fs::path resources = fs::path(OBERLUNE_PLUGIN_FILE).parent_path() / "Resources";
    bool whole = detail::link_or_copy(OBERLUNE_RENDER_PROGRAM, r.program, 0755) &&
                 detail::link_or_copy(OBERLUNE_PLUGIN_FILE, r.plugin, 0755);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(resources, error);
         whole && !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path to = fs::path(folder) / "Resources" / fs::relative(it->path(), resources);
        if (it->is_directory()) {
            whole = fs::create_directories(to, error) || fs::is_directory(to);
            ::chmod(to.c_str(), 0755);
        } else {
            fs::create_directories(to.parent_path(), error);
            ::chmod(to.parent_path().c_str(), 0755);
            whole = detail::link_or_copy(it->path(), to, 0644);
        }
    }
    if (!whole || error) {
        r.why_not = "the render could not be copied to " + folder + (error ? ": " + error.message() : std::string());
        return r;
    }
    // The user loads the program and what it links.
    run_options as_user;
    as_user.user = user;
    if (run(r.program, {"--help"}, as_user, scratch).status != 0)
        r.why_not = "user " + std::to_string(user) + " cannot run " + r.program;
    return r;
}

// The lines of a text, without empty ones.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Every path below folder, relative to it, sorted.
inline std::vector<std::string> everything_in(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        found.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// A mono 16-bit WAV of a sine whose period is whole frames, 0.25 s long, its last 4800 frames
// (a whole number of periods) a seamless loop in its "smpl" chunk: a note sounds as long as it
// is held.
inline std::string looped_tone(uint32_t period, double level = 13000.0) {
    constexpr uint32_t frames = 11025, loop_start = frames - 4800;
    std::string data;
    for (uint32_t f = 0; f < frames; ++f)
        data += testing_support::sample_bytes(
            uint16_t(int16_t(std::lround(level * std::sin(2.0 * M_PI * double(f % period) / double(period))))), 2);
    return testing_support::riff(testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 44100, 16)) +
                                 testing_support::chunk("smpl", testing_support::smpl_payload({{0, loop_start, frames - 1}})) +
                                 testing_support::chunk("data", data));
}

// The frequency whose period best repeats the signal at start: normalised autocorrelation
// over lags within 10 % of the expected period, refined by a parabola through the peak.
inline double measured_frequency(const std::vector<float>& x, std::size_t start, double expected) {
    const std::size_t window = 8192;
    const double period = rate / expected;
    const auto correlation = [&](std::size_t lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            xy += double(x[i]) * x[i + lag];
            xx += double(x[i]) * x[i];
            yy += double(x[i + lag]) * x[i + lag];
        }
        return xy / std::sqrt(xx * yy + 1e-30);
    };
    std::size_t best = std::size_t(period * 0.9);
    double best_value = -2.0;
    for (std::size_t lag = std::size_t(period * 0.9); lag <= std::size_t(period * 1.1) + 1; ++lag)
        if (const double c = correlation(lag); c > best_value) {
            best_value = c;
            best = lag;
        }
    const double a = correlation(best - 1), b = best_value, c = correlation(best + 1);
    const double shift = (a - c) / (2.0 * (a - 2.0 * b + c));
    return rate / (double(best) + shift);
}

inline double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

inline double decibels(double ratio) { return 20.0 * std::log10(ratio); }

inline double peak(const std::vector<float>& x) {
    double most = 0.0;
    for (float v : x) most = std::max(most, double(std::fabs(v)));
    return most;
}

} // namespace render_testing
