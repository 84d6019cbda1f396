#include "ui/command_file_chooser.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "sys/child_process.h"

namespace platform::ui {

namespace {

bool several(const file_dialog& q) {
    return q.kind == dialog_kind::open_files || q.kind == dialog_kind::choose_folders;
}

bool folders(const file_dialog& q) {
    return q.kind == dialog_kind::choose_folder || q.kind == dialog_kind::choose_folders;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// "*.wav *.WAV" for "wav".
std::string patterns_of(const std::string& type) {
    const std::string lower = "*." + type;
    const std::string high = "*." + upper(type);
    return lower == high ? lower : lower + " " + high;
}

// The patterns of every type, in their order: "*.wav *.WAV *.ogg *.OGG".
std::string patterns_of_all(const std::vector<std::string>& types) {
    std::string all;
    for (const std::string& type : types) {
        if (type.empty()) continue;
        if (!all.empty()) all += ' ';
        all += patterns_of(type);
    }
    return all;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::vector<std::string> zenity_command(const std::string& program, const file_dialog& q, unsigned long parent) {
    std::vector<std::string> argv{program, "--file-selection", "--title=" + default_title(q), "--modal"};
    if (parent) argv.push_back("--attach=" + std::to_string(parent));
    if (several(q)) {
        argv.push_back("--multiple");
        argv.push_back("--separator=//");
    }
    if (folders(q)) argv.push_back("--directory");
    const std::string folder = start_folder_of(q);
    if (q.kind == dialog_kind::save_file) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
        argv.push_back("--filename=" + in_folder(folder, q.file_name));
    } else {
        // The trailing slash opens the folder itself rather than choosing it.
        argv.push_back("--filename=" + in_folder(folder, ""));
    }
    if (!folders(q) && !q.file_types.empty()) {
        if (!q.types_name.empty()) {
            argv.push_back("--file-filter=" + q.types_name + " | " + patterns_of_all(q.file_types));
        } else {
            for (const std::string& type : q.file_types)
                argv.push_back("--file-filter=" + type + " files | " + patterns_of(type));
        }
        if (q.kind != dialog_kind::save_file) argv.push_back("--file-filter=all files | *");
    }
    return argv;
}

std::vector<std::string> kdialog_command(const std::string& program, const file_dialog& q, unsigned long parent) {
    if (q.kind == dialog_kind::choose_folders) return {};
    std::vector<std::string> argv{program, "--title=" + default_title(q)};
    if (parent) argv.push_back("--attach=" + std::to_string(parent));
    std::string filter;
    if (!q.types_name.empty() && !q.file_types.empty()) {
        filter = patterns_of_all(q.file_types) + "|" + q.types_name;
    } else {
        for (const std::string& type : q.file_types) {
            if (!filter.empty()) filter += "\n";
            filter += patterns_of(type) + "|" + type + " files";
        }
    }
    if (!filter.empty() && q.kind != dialog_kind::save_file) filter += "\n*|all files";
    const std::string folder = start_folder_of(q);
    switch (q.kind) {
    case dialog_kind::open_file:
    case dialog_kind::open_files:
        argv.insert(argv.end(), {"--getopenfilename", in_folder(folder, "")});
        if (!filter.empty()) argv.push_back(filter);
        if (several(q)) argv.insert(argv.end(), {"--multiple", "--separate-output"});
        break;
    case dialog_kind::choose_folder: argv.insert(argv.end(), {"--getexistingdirectory", in_folder(folder, "")}); break;
    case dialog_kind::save_file:
        argv.insert(argv.end(), {"--getsavefilename", in_folder(folder, q.file_name)});
        if (!filter.empty()) argv.push_back(filter);
        break;
    case dialog_kind::choose_folders: break;
    }
    return argv;
}

} // namespace

std::string start_folder_of(const file_dialog& question) {
    struct stat st {};
    const std::string& folder = question.start_folder;
    if (!folder.empty() && folder[0] == '/' && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string trimmed = folder;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        return trimmed;
    }
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string("/");
}

std::vector<std::string> chooser_command(chooser_program program, const std::string& program_path,
                                         const file_dialog& question, unsigned long parent_window) {
    return program == chooser_program::zenity ? zenity_command(program_path, question, parent_window)
                                              : kdialog_command(program_path, question, parent_window);
}

std::vector<std::string> chooser_answer_paths(chooser_program program, const std::string& output,
                                              const file_dialog& question) {
    std::string text = output;
    // The program ends its answer with one line break; a name may end with another.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<std::string> paths;
    if (text.empty()) return paths;
    if (!several(question)) {
        paths.push_back(text);
        return paths;
    }
    if (program == chooser_program::zenity) {
        // Each path is absolute and canonical: "//" only stands between two of them, and a
        // path is never empty ("/" itself is one character long).
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t cut = text.find("//", start + 1);
            if (cut == std::string::npos) {
                paths.push_back(text.substr(start));
                break;
            }
            paths.push_back(text.substr(start, cut - start));
            start = cut + 2;
        }
        return paths;
    }
    // kdialog: one path a line. A name that holds a line break spans lines: a piece that
    // does not begin with "/" goes on the path before it (it is never a path of its own, to be
    // looked up in the host's working folder); where a piece does begin with "/", it still
    // goes on the path before when only the joined path names something.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<std::string> grouped;
    for (std::string& piece : pieces) {
        if (!piece.empty() && piece[0] == '/')
            grouped.push_back(std::move(piece));
        else if (!grouped.empty())
            grouped.back() += "\n" + piece;
    }
    for (std::size_t i = 0; i < grouped.size();) {
        std::string path = grouped[i];
        std::size_t used = 1;
        if (!exists(path)) {
            std::string joined = path;
            for (std::size_t j = i + 1; j < grouped.size(); ++j) {
                joined += "\n" + grouped[j];
                if (exists(joined)) {
                    path = joined;
                    used = j - i + 1;
                    break;
                }
            }
        }
        paths.push_back(path);
        i += used;
    }
    return paths;
}

chooser_outcome command_file_chooser::run(const file_dialog& question, chooser_owner& owner) {
    chooser_outcome outcome;
    const std::string program = sys::find_on_path(name());
    if (program.empty()) {
        outcome.why = name() + " is not installed";
        return outcome;
    }
    const std::vector<std::string> argv = chooser_command(program_, program, question, owner.transient_for());
    if (argv.empty()) {
        outcome.why = name() + " cannot ask this question";
        return outcome;
    }
    sys::watched_child child;
    if (const int error = child.start(argv)) {
        outcome.why = name() + " does not start: " + std::strerror(error);
        return outcome;
    }
    outcome.kind = chooser_outcome::cancelled;
    std::string output;
    bool reading = true;
    bool placed = false;
    int status = -1;
    for (;;) {
        // zenity opens centred on the screen, owned by nobody, whatever it is told.
        if (!placed) placed = owner.place_window_of(child.group());
        std::vector<pollfd> fds;
        if (reading) fds.push_back({child.output_fd(), POLLIN, 0});
        // While the pipe is open its end wakes the wait; after that the child's end is polled.
        if (!owner.wait(fds, reading ? 250 : 50)) {
            child.end();
            return outcome;
        }
        if (reading) {
            reading = child.read_available(output, max_output_bytes);
            if (!reading && child.said_too_much()) {
                child.end();
                return outcome;
            }
        }
        if (child.ended(status)) {
            if (reading) child.read_available(output, max_output_bytes);
            break;
        }
    }
    if (status != 0 || child.said_too_much()) return outcome;
    std::vector<std::string> paths = chooser_answer_paths(program_, output, question);
    if (paths.empty()) return outcome;
    outcome.kind = chooser_outcome::answered;
    outcome.answer.confirmed = true;
    outcome.answer.paths = std::move(paths);
    return outcome;
}

} // namespace platform::ui
