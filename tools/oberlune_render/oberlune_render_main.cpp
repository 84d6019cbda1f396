// oberlune-render: plays a Standard MIDI File through Oberlune.so (or another VST instrument)
// offline and writes a WAV file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/platform/folders.h"
#include "plugin/global_settings.h"
#include "vsthost/offline_render.h"

namespace {

namespace fs = std::filesystem;

const char* const usage =
    "usage: oberlune-render [options] <instrument> <midi file> <output.wav>\n"
    "  <instrument>          a project (.qwip), layer set (.qwis) or layer (.qwil) file, a folder of WAV\n"
    "                        files whose names end with their root key (\"piano_C3.wav\"), or \"-\" for\n"
    "                        the plug-in's start state (the autoload project)\n"
    "  --plugin <file>       the plug-in (default: $OBERLUNE_PLUGIN, else Oberlune.so beside or above\n"
    "                        this program)\n"
    "  --rate <hz>           sample rate (44100)\n"
    "  --block <frames>      host block size (256)\n"
    "  --tail <seconds>      rendered after the last MIDI event (2)\n"
    "  --threads <n>         Oberlune's \"cpu cores to use\" for this render, 1 or more (default: the\n"
    "                        settings')\n"
    "  --save-project <file> also write the loaded instrument as a project file\n"
    "  --allow-truncated     play the part of a truncated MIDI file that is there (else: exit 1)\n"
    "  --quiet               no progress\n"
    "Relative paths, also in the OBERLUNE_*_DIR folders, are taken from the working folder.\n";

struct options {
    vst::offline_render_request request;
    int threads = 0; // 0: the settings' own count
    bool quiet = false;
};

// The folders the plug-in takes from the environment.
const char* const folder_variables[] = {"OBERLUNE_PREFS_DIR", "OBERLUNE_LOG_DIR", "OBERLUNE_CONTENT_DIR",
                                        "OBERLUNE_DOCUMENTS_DIR", "OBERLUNE_RESOURCES_DIR"};

[[noreturn]] void fail_usage(const std::string& message) {
    std::fprintf(stderr, "oberlune-render: %s\n%s", message.c_str(), usage);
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

// The plug-in's error texts may carry one line twice (a path error names its path in two
// passes): each line is shown once.
std::string without_repeated_lines(const std::string& text) {
    std::vector<std::string> seen;
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.empty() || std::find(seen.begin(), seen.end(), line) == seen.end()) {
            if (!out.empty()) out += '\n';
            out += line;
            seen.push_back(line);
        }
        at = end + 1;
    }
    return out;
}

std::string program_folder(const char* argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = fs::absolute(argv0, error);
    return self.parent_path().string();
}

std::string default_plugin(const char* argv0) {
    if (const char* set = std::getenv("OBERLUNE_PLUGIN"); set && *set) return resolved_path(set);
    const fs::path folder = program_folder(argv0);
    for (const fs::path& candidate : {folder / "Oberlune.so", folder.parent_path() / "Oberlune.so",
                                      folder.parent_path().parent_path() / "Oberlune.so"})
        if (fs::exists(candidate)) return candidate.string();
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
            o.request.sample_rate = uint32_t(number_argument(arg, value()));
        else if (arg == "--block")
            o.request.block_size = int32_t(number_argument(arg, value()));
        else if (arg == "--tail")
            o.request.tail_seconds = number_argument(arg, value());
        else if (arg == "--threads")
            o.threads = thread_count(value());
        else if (arg == "--save-project")
            o.request.state_path = value();
        else if (arg == "--allow-truncated")
            o.request.allow_truncated = true;
        else if (arg == "--quiet")
            o.quiet = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-")
            fail_usage("unknown option " + arg);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3) fail_usage("needs an instrument, a MIDI file and an output file");
    o.request.instrument_path = positional[0] == "-" ? std::string() : resolved_path(positional[0]);
    o.request.midi_path = resolved_path(positional[1]);
    o.request.output_path = resolved_path(positional[2]);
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

// The plug-in reads its settings from its preferences folder: a render with its own thread
// count gets a private copy of that folder, removed afterwards.
class private_preferences {
public:
    explicit private_preferences(int threads) {
        if (threads <= 0) return;
        char pattern[] = "/tmp/oberlune-render-XXXXXX";
        if (!mkdtemp(pattern)) throw err::runtime_error("cannot make a folder for the render's settings in /tmp");
        folder_ = pattern;
        const files::filepath own = platform::get_preferences_path();
        std::error_code error;
        for (const fs::directory_entry& item : fs::directory_iterator(own.get_path(), error))
            if (item.is_regular_file(error)) fs::copy_file(item.path(), fs::path(folder_) / item.path().filename(), error);
        quendel::settings::global_settings settings{files::filepath(folder_)};
        settings.read();
        settings.set_cpu_cores_to_use(threads);
        settings.write();
        setenv("OBERLUNE_PREFS_DIR", folder_.c_str(), 1);
    }
    ~private_preferences() {
        if (folder_.empty()) return;
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    private_preferences(const private_preferences&) = delete;
    private_preferences& operator=(const private_preferences&) = delete;

private:
    std::string folder_;
};

} // namespace

int main(int argc, char** argv) {
    const options o = parse(argc, argv);
    resolve_folder_variables();
    try {
        private_preferences preferences(o.threads);
        int shown = -1;
        vst::render_progress progress;
        if (!o.quiet)
            progress = [&shown](double fraction) {
                const int step = int(fraction * 10.0);
                if (step == shown) return;
                shown = step;
                std::fprintf(stderr, "\roberlune-render: %3d%%", step * 10);
                if (step == 10) std::fputc('\n', stderr);
                std::fflush(stderr);
            };
        const vst::offline_render_result result = vst::render_offline(o.request, progress);
        for (const std::string& warning : result.warnings)
            std::fprintf(stderr, "oberlune-render: warning: %s\n", warning.c_str());
        std::printf("oberlune-render: wrote %s (%.2f s, %d channels, %zu MIDI messages)\n",
                    o.request.output_path.c_str(), double(result.frames) / double(o.request.sample_rate),
                    int(result.channels), result.midi_messages);
        return 0;
    } catch (const err::exception& e) {
        std::fprintf(stderr, "\noberlune-render: %s\n", without_repeated_lines(e.what()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\noberlune-render: %s\n", without_repeated_lines(e.what()).c_str());
    }
    return 1;
}
