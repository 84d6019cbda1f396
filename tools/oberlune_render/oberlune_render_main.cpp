// oberlune-render: plays a Standard MIDI File through Oberlune.so (or another VST instrument)
// offline and writes a WAV file.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/files/replacement_file.h"
#include "base/platform/folders.h"
#include "base/product_version.h"
#include "plugin/global_settings.h"
#include "tool_command_line.h"
#include "vsthost/offline_render.h"

// The VST folder the install puts the plug-in into, relative to the prefix unless absolute.
#ifndef OBERLUNE_VST_DIR
#define OBERLUNE_VST_DIR "lib/vst"
#endif

namespace {

namespace fs = std::filesystem;

const char* const usage_text =
    "usage: oberlune-render [options] <instrument> <midi file> <output.wav>\n"
    "  <instrument>          a project (.qwip), layer set (.qwis) or layer (.qwil) file, a folder of WAV\n"
    "                        files whose names end with their root key, or \"-\" for the plug-in's start\n"
    "                        state (the autoload project). The root key is the last word of the name\n"
    "                        (after \"_\", \"-\", \" \" or \".\"): a note name with its octave, C3 being\n"
    "                        key 60, a \"#\" or \"b\" for sharp or flat (\"piano_C3.wav\", \"piano_Db3.wav\",\n"
    "                        \"Piano-F#2.wav\", \"bass A#-1.wav\"), or a key number 0..127 (\"pad 60.wav\")\n"
    "  <output.wav>          the WAV file to write, or \"-\" for standard output (a pipe or a file)\n"
    "  --plugin <file>       the plug-in, an instrument (default: $OBERLUNE_PLUGIN, else Oberlune.so\n"
    "                        beside or above this program, else the installed Oberlune/Oberlune.so in\n"
    "                        the VST folder it was installed into (@VST@), ~/.vst,\n"
    "                        /usr/local/lib/vst or /usr/lib/vst)\n"
    "  --rate <hz>           sample rate, 8000..768000 (44100)\n"
    "  --block <frames>      host block size, 1..8192 (256)\n"
    "  --tail <seconds>      the most rendered after the file's end (its last End of Track, or its\n"
    "                        last event where that is later), 0..3600 (2): there the pedals go up and\n"
    "                        the notes end on every channel, the render goes on until the sound has\n"
    "                        been silent (below -120 dBFS) for 0.5 s, and what still sounds at the end\n"
    "                        of the tail fades out over its last 0.1 s\n"
    "  --threads <n>         Oberlune's \"cpu cores to use\" for this render, 1 or more (default: the\n"
    "                        settings')\n"
    "  --save-project <file> also write the loaded instrument as a project file, once the WAV is written\n"
    "                        (both outputs are opened before the render: one that cannot be written is\n"
    "                        refused before it)\n"
    "  --allow-truncated     play the part of a truncated MIDI file that is there (else: exit 1)\n"
    "  --quiet, -q           no progress (warnings and errors are still said); progress is shown only\n"
    "                        on a terminal\n"
    "  --version             the version of oberlune-render\n"
    "The output is a 32-bit float WAV. A pipe or device (\"-\" or \"/dev/stdout\" into a pipe, a FIFO)\n"
    "gets it as the render goes, so its header carries no sizes: they read \"unknown\" (0xFFFFFFFF), which\n"
    "a reader of a stream takes as \"to the end\"; a program that needs the sizes wants a file written to\n"
    "disk (\"-\" into a file, or the file's name). Warnings known before the render (samples of the\n"
    "instrument that were not found, whose notes are silent, and what the instrument cannot follow)\n"
    "are said before it; the end says the peak, or that the output is silent, and warns when samples\n"
    "pass 0 dBFS or reach +6 dBFS, where Oberlune's output stops. Warnings leave the exit status 0.\n"
    "A folder instrument has a part for each channel the MIDI file plays notes on, as a General MIDI\n"
    "player has, at a General MIDI player's level (20 dB below the samples' own at full velocity and\n"
    "volume 100): each follows its own channel's velocity, volume (CC 7) and expression (CC 11) along\n"
    "40 log10(value / 127) dB, pan (CC 10), sustain (CC 64), pitch bend (2 semitones, or what RPN 0\n"
    "sets, reaching the sounding notes within 5 ms), Reset All Controllers (CC 121) and the General\n"
    "MIDI System On message.\n"
    "The plug-in runs with settings, log and user folders of the render's own, removed afterwards (the\n"
    "settings a copy of the user's), unless OBERLUNE_PREFS_DIR, OBERLUNE_LOG_DIR or\n"
    "OBERLUNE_DOCUMENTS_DIR name others; an existing user folder of the plug-in is read where it is and\n"
    "never written.\n"
    "Relative paths, also in the OBERLUNE_*_DIR folders, are taken from the working folder.\n";

// The help, naming the VST folder of the install: under the prefix unless absolute.
std::string usage() {
    std::string text = usage_text;
    const std::string folder = fs::path(OBERLUNE_VST_DIR).is_absolute() ? OBERLUNE_VST_DIR
                                                                        : "<prefix>/" OBERLUNE_VST_DIR;
    text.replace(text.find("@VST@"), 5, folder);
    return text;
}

struct options {
    vst::offline_render_request request;
    int threads = 0; // 0: the settings' own count
    bool quiet = false;
    // The output as the closing line names it.
    std::string output_name;
};

// The folders the plug-in takes from the environment.
const char* const folder_variables[] = {"OBERLUNE_PREFS_DIR", "OBERLUNE_LOG_DIR", "OBERLUNE_CONTENT_DIR",
                                        "OBERLUNE_DOCUMENTS_DIR", "OBERLUNE_RESOURCES_DIR"};

[[noreturn]] void fail_usage(const std::string& message) {
    std::fputs(oberlune_tools::usage_error("oberlune-render", message).c_str(), stderr);
    std::exit(2);
}

double number_argument(const std::string& option, const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != 0) fail_usage(option + " needs a number, not \"" + text + "\"");
    return value;
}

// A whole count of threads; 0 would leave the settings' count in force without a word.
int thread_count(const char* text) {
    const double count = number_argument("--threads", text);
    if (!(count >= 1.0 && count <= 1024.0 && count == std::floor(count))) fail_usage("--threads needs a count of 1 or more");
    return int(count);
}

// A whole number in [low, high], checked before it is narrowed: a value past the type would
// wrap to one in range.
int64_t whole_in_range(const std::string& option, const char* text, int64_t low, int64_t high, const char* unit) {
    const double value = number_argument(option, text);
    if (!(value >= double(low) && value <= double(high) && value == std::floor(value)))
        fail_usage(option + " needs a whole number of " + unit + " from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not " + text);
    return int64_t(value);
}

// An absolute path without "." and ".." elements, as the system would resolve the given one
// from the working folder (a symbolic link before ".." is followed, as the system does); the
// last element keeps its own name. Nothing needs to exist.
std::string resolved_path(const std::string& given) {
    if (given.empty()) return given;
    std::error_code error;
    fs::path absolute = fs::absolute(given, error);
    if (error) return given;
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename()) absolute = absolute.parent_path(); // "folder/" names the folder
    if (absolute == absolute.root_path()) return absolute.string();
    const fs::path parent = fs::weakly_canonical(absolute.parent_path(), error);
    return (error ? absolute : parent / absolute.filename()).string();
}

std::string program_folder(const char* argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = fs::absolute(argv0, error);
    return self.parent_path().string();
}

// Beside the program (a build folder), above it (the build's tools/), where an install puts
// it (the VST folder it was installed into: relative, under the prefix that holds the
// program's bin folder), then the VST folders of the user and of the system.
std::string default_plugin(const char* argv0) {
    if (const char* set = std::getenv("OBERLUNE_PLUGIN"); set && *set) return resolved_path(set);
    const fs::path folder = program_folder(argv0);
    const fs::path installed = fs::path(OBERLUNE_VST_DIR).is_absolute() ? fs::path(OBERLUNE_VST_DIR)
                                                                       : folder.parent_path() / OBERLUNE_VST_DIR;
    std::vector<fs::path> candidates = {folder / "Oberlune.so", folder.parent_path() / "Oberlune.so",
                                        folder.parent_path().parent_path() / "Oberlune.so",
                                        installed / "Oberlune/Oberlune.so",
                                        folder.parent_path() / "lib/vst/Oberlune/Oberlune.so"};
    if (const char* home = std::getenv("HOME"); home && *home)
        candidates.push_back(fs::path(home) / ".vst/Oberlune/Oberlune.so");
    candidates.push_back("/usr/local/lib/vst/Oberlune/Oberlune.so");
    candidates.push_back("/usr/lib/vst/Oberlune/Oberlune.so");
    std::error_code error;
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate, error)) return candidate.string();
    return (folder / "Oberlune.so").string();
}

options parse(int argc, char** argv) {
    options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail_usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--plugin")
            o.request.plugin_path = value();
        else if (arg == "--rate")
            o.request.sample_rate = uint32_t(whole_in_range(arg, value(), 8000, 768000, "Hz"));
        else if (arg == "--block")
            o.request.block_size = int32_t(whole_in_range(arg, value(), 1, 8192, "frames"));
        else if (arg == "--tail") {
            const char* text = value();
            o.request.tail_seconds = number_argument(arg, text);
            if (!(o.request.tail_seconds >= 0.0 && o.request.tail_seconds <= 3600.0))
                fail_usage("--tail needs 0 to 3600 seconds, not " + std::string(text));
        }
        else if (arg == "--threads")
            o.threads = thread_count(value());
        else if (arg == "--save-project")
            o.request.state_path = value();
        else if (arg == "--allow-truncated")
            o.request.allow_truncated = true;
        else if (arg == "--quiet" || arg == "-q")
            o.quiet = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(usage().c_str(), stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("oberlune-render %s\n", oberlune::version_text);
            std::exit(0);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-")
            fail_usage("unknown option " + arg);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3) fail_usage("needs an instrument, a MIDI file and an output file");
    o.request.instrument_path = positional[0] == "-" ? std::string() : resolved_path(positional[0]);
    o.request.midi_path = resolved_path(positional[1]);
    // "-": standard output, as most tools take it; a terminal gets no WAV.
    if (positional[2] == "-") {
        if (::isatty(STDOUT_FILENO))
            fail_usage("\"-\" writes the WAV to standard output, which is a terminal here: send it into a pipe or a "
                       "file, or name the output file");
        o.request.output_path = "/dev/stdout";
        o.output_name = "standard output";
    } else {
        o.request.output_path = resolved_path(positional[2]);
        o.output_name = o.request.output_path;
    }
    o.request.state_path = resolved_path(o.request.state_path);
    o.request.plugin_path =
        o.request.plugin_path.empty() ? default_plugin(argv[0]) : resolved_path(o.request.plugin_path);
    return o;
}

// The plug-in refuses relative folders and "." or ".." in them: it gets them resolved.
void resolve_folder_variables() {
    for (const char* name : folder_variables)
        if (const char* value = std::getenv(name); value && *value)
            setenv(name, resolved_path(value).c_str(), 1);
}

// The signal that stops the render (SIGINT, SIGTERM, SIGHUP), 0 while none came; and a pipe
// whose read end becomes readable with it, which ends a wait for an output that takes nothing.
std::atomic<int> g_stop{0};
int g_stop_pipe[2] = {-1, -1};
// The render's own folders, for the signal thread to remove should the render not stop in time.
std::mutex g_folder_lock;
std::string g_private_folder;

bool is_folder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// The plug-in keeps its settings, logs and user files in the user's home, and makes what is
// missing there. A render runs it with folders of its own instead, in the temporary folder and
// removed afterwards, so that nothing is made or written in the home; a folder the user names
// in the environment (OBERLUNE_LOG_DIR and the others) is used as it is. The settings are a
// copy of the user's, so that the render plays with the user's settings and libraries, and
// --threads changes the copy only. The user's folder of the plug-in is read where it is, if
// there is one: a project's samples may lie in it; the plug-in is told to make nothing in it.
class private_folders {
public:
    explicit private_folders(int threads) {
        const char* set = std::getenv("TMPDIR");
        const std::string temporary = set != nullptr && set[0] == '/' ? set : "/tmp";
        std::string pattern = temporary + "/oberlune-render-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw err::runtime_error("cannot make a folder for the render's own settings in " + temporary + ": " +
                                     std::strerror(errno));
        folder_ = pattern;
        {
            std::lock_guard<std::mutex> hold(g_folder_lock);
            g_private_folder = folder_;
        }
        if (threads > 0 || !named("OBERLUNE_PREFS_DIR")) copy_preferences(threads);
        if (!named("OBERLUNE_LOG_DIR")) use("OBERLUNE_LOG_DIR", "logs");
        if (!named("OBERLUNE_DOCUMENTS_DIR") &&
            !is_folder(platform::find_user_documents_folder() + "/" + quendel::settings::user_folder_in_documents))
            use("OBERLUNE_DOCUMENTS_DIR", "documents");
    }
    ~private_folders() {
        std::lock_guard<std::mutex> hold(g_folder_lock);
        std::error_code error;
        fs::remove_all(folder_, error);
        g_private_folder.clear();
    }
    private_folders(const private_folders&) = delete;
    private_folders& operator=(const private_folders&) = delete;

    // What the render could not read of the user's settings; empty when nothing.
    const std::string& get_problem() const noexcept { return problem_; }

private:
    static bool named(const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != 0;
    }
    // A folder of the render's own for the variable.
    std::string use(const char* variable, const char* name) {
        const std::string path = folder_ + "/" + name;
        if (::mkdir(path.c_str(), 0700) != 0)
            throw err::runtime_error("cannot make a folder for the render's own settings: " + path + ": " +
                                     std::strerror(errno));
        setenv(variable, path.c_str(), 1);
        return path;
    }
    void copy_preferences(int threads) {
        const std::string own = platform::find_preferences_folder();
        const std::string copy = use("OBERLUNE_PREFS_DIR", "preferences");
        if (is_folder(own)) {
            std::error_code error;
            fs::directory_iterator items(own, error);
            if (error) problem_ = "cannot read the settings in " + own + " (" + error.message() + "): the render uses the defaults";
            for (const fs::directory_entry& item : items)
                if (item.is_regular_file(error)) fs::copy_file(item.path(), fs::path(copy) / item.path().filename(), error);
        }
        if (threads <= 0) return;
        quendel::settings::global_settings settings{files::filepath(copy)};
        settings.read();
        settings.set_cpu_cores_to_use(threads);
        settings.write();
    }

    std::string folder_;
    std::string problem_;
};

// Takes the stop signals on a thread of its own (blocked everywhere else, so the plug-in's
// threads never see them): the render stops at its next block, or in a write that waits for a
// pipe's reader, and cleans up after itself; a render held up longer (a long load) is ended
// here, its private folder and unfinished outputs removed. The exit status is 128 + the
// signal's number, as a shell's own. A pipe whose reader has gone fails its write (EPIPE)
// instead of ending the program without a word.
void start_signal_thread() {
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_stop_pipe[0] = g_stop_pipe[1] = -1;
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0) return;
        g_stop.store(signal);
        if (g_stop_pipe[1] >= 0) {
            const char stop = 1;
            [[maybe_unused]] const ssize_t told = ::write(g_stop_pipe[1], &stop, 1);
        }
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::lock_guard<std::mutex> hold(g_folder_lock);
        std::error_code error;
        if (!g_private_folder.empty()) fs::remove_all(g_private_folder, error);
        files::replacement_file::remove_unfinished();
        std::fprintf(stderr, "oberlune-render: stopped by signal %d\n", signal);
        std::_Exit(128 + signal);
    }).detach();
}

// The system's reasons as a person reads them: without the file layer's error numbers
// ("(error id 21)"), and a full disk said once, not again in the system's own words.
std::string plain_reasons(std::string text) {
    const std::string id = " (error id ";
    for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at)) {
        std::size_t end = at + id.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > at + id.size() && end < text.size() && text[end] == ')') text.erase(at, end + 1 - at);
        else at = end;
    }
    const std::string full = "the disk is full: " + std::string(std::strerror(ENOSPC));
    for (std::size_t at = text.find(full); at != std::string::npos; at = text.find(full, at))
        text.replace(at, full.size(), "the disk is full");
    return text;
}

// An error on one line: the plug-in's and the file layer's texts put the path and the system's
// reason on lines of their own ("full path: ...", "reason: ..."); each line is said once.
std::string one_line(const std::string& text) {
    std::string out;
    std::string previous;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(0, 1);
        if (line.empty() || out.find(line) != std::string::npos) continue;
        const std::string path_tag = "full path: ", name_tag = "file/folder name: ", reason_tag = "reason: ";
        if (line.rfind(name_tag, 0) == 0) continue;
        if (line.rfind(path_tag, 0) == 0) {
            std::string path = line.substr(path_tag.size());
            if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
            if (out.find(path) != std::string::npos) continue;
            line = path;
        } else if (line.rfind(reason_tag, 0) == 0) {
            line = line.substr(reason_tag.size());
        } else if (line.rfind("error id: ", 0) == 0) {
            line = std::strerror(std::atoi(line.c_str() + 10));
        }
        if (!out.empty()) out += ": ";
        out += line;
    }
    return plain_reasons(out);
}

} // namespace

int main(int argc, char** argv) {
    const options o = parse(argc, argv);
    resolve_folder_variables();
    // Told to the plug-in before it loads: it reads the user's folder as a guest, making
    // nothing there, and keeps only the memory the render needs.
    setenv("OBERLUNE_OFFLINE_RENDER", "1", 1);
    start_signal_thread();
    // The progress line ends with its own line break only at 100 %: a message after a part of it
    // starts on a line of its own.
    bool mid_line = false;
    const auto say_error = [&](const std::string& text) {
        std::fprintf(stderr, "%soberlune-render: %s\n", mid_line ? "\n" : "", one_line(text).c_str());
        mid_line = false;
    };
    const auto say_warning = [&](const std::string& text) {
        std::fprintf(stderr, "%soberlune-render: warning: %s\n", mid_line ? "\n" : "", plain_reasons(text).c_str());
        mid_line = false;
    };
    try {
        const private_folders folders(o.threads);
        if (!folders.get_problem().empty()) say_warning(folders.get_problem());
        int shown = -1;
        vst::offline_render_request request = o.request;
        request.stop = &g_stop;
        request.stop_descriptor = g_stop_pipe[0];
        vst::render_progress progress;
        // On a terminal only: in a file or a pipe the line would be a string of carriage returns.
        if (!o.quiet && ::isatty(STDERR_FILENO))
            progress = [&shown, &mid_line](double fraction) {
                const int step = int(fraction * 10.0);
                if (step == shown) return;
                shown = step;
                std::fprintf(stderr, "\roberlune-render: %3d%%", step * 10);
                mid_line = step != 10;
                if (step == 10) std::fputc('\n', stderr);
                std::fflush(stderr);
            };
        const vst::offline_render_result result = vst::render_offline(request, progress, say_warning);
        char peak_text[48];
        // Below -120 dBFS, as the render's end takes it: a denormal's "-475 dBFS" is no level.
        if (result.peak > 1e-6f)
            std::snprintf(peak_text, sizeof peak_text, "peak %+.1f dBFS", 20.0 * std::log10(double(result.peak)));
        else
            std::snprintf(peak_text, sizeof peak_text, "silent");
        // A WAV written to standard output ("/dev/stdout", a pipe) gets no text after it.
        struct stat out_info, stdout_info;
        const bool wav_on_stdout = ::stat(o.request.output_path.c_str(), &out_info) == 0 &&
                                   ::fstat(STDOUT_FILENO, &stdout_info) == 0 && out_info.st_dev == stdout_info.st_dev &&
                                   out_info.st_ino == stdout_info.st_ino;
        std::fprintf(wav_on_stdout ? stderr : stdout, "oberlune-render: wrote %s (%.2f s, %d channels, %zu MIDI messages, %s)\n",
                    o.output_name.c_str(), double(result.frames) / double(o.request.sample_rate),
                    int(result.channels), result.midi_messages, peak_text);
        return 0;
    } catch (const vst::render_stopped& stopped) {
        say_error(stopped.what());
        return 128 + stopped.get_signal();
    } catch (const err::exception& e) {
        say_error(e.what());
    } catch (const std::exception& e) {
        say_error(e.what());
    }
    if (const int signal = g_stop.load(); signal != 0) return 128 + signal;
    return 1;
}
