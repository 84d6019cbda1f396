// zenity and kdialog as file choosers: the command lines they are given, how their answers are
// read, and a stub program on PATH that answers, cancels, fails, hangs or dies.
#include "ui/command_file_chooser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"

namespace {

using namespace platform::ui;

file_dialog chooser_question(dialog_kind kind, std::string start = "", std::vector<std::string> types = {},
                     std::string name = "") {
    file_dialog q;
    q.kind = kind;
    q.start_folder = std::move(start);
    q.file_types = std::move(types);
    q.file_name = std::move(name);
    return q;
}

// Several types offered as one filter of the name.
file_dialog named_question(dialog_kind kind, std::string start, std::vector<std::string> types, std::string name) {
    file_dialog q = chooser_question(kind, std::move(start), std::move(types));
    q.title = "Import Audio Files";
    q.types_name = std::move(name);
    return q;
}

bool has_arg(const std::vector<std::string>& argv, const std::string& arg) {
    return std::find(argv.begin(), argv.end(), arg) != argv.end();
}

TEST(CommandFileChooser, CommandLinesAskEachKindWithoutAShell) {
    testing_support::temp_folder tmp;
    // A start folder whose name a shell would take apart.
    const std::string start = tmp.folder("-x 'it's \"here\"; $(rm -rf)");
    testing_support::scoped_environment env;
    env.set("HOME", tmp.path());
    struct row {
        const char* name;
        chooser_program program;
        file_dialog q;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const row rows[] = {
        {"zenity, one file", chooser_program::zenity, chooser_question(dialog_kind::open_file, start, {"qwil"}),
         {"--file-selection", "--modal", "--attach=4660", "--title=Open", "--filename=" + start + "/",
          "--file-filter=qwil files | *.qwil *.QWIL", "--file-filter=all files | *"},
         {"--multiple", "--directory", "--save"}},
        {"zenity, several files", chooser_program::zenity, chooser_question(dialog_kind::open_files, start),
         {"--multiple", "--separator=//"},
         {"--directory", "--file-filter=all files | *"}},
        {"zenity, a folder", chooser_program::zenity, chooser_question(dialog_kind::choose_folder, start, {"wav"}),
         {"--directory", "--title=Choose Folder"},
         {"--multiple", "--file-filter=wav files | *.wav *.WAV"}},
        {"zenity, several folders", chooser_program::zenity, chooser_question(dialog_kind::choose_folders, start),
         {"--directory", "--multiple", "--separator=//"},
         {}},
        {"zenity, a save", chooser_program::zenity, chooser_question(dialog_kind::save_file, start, {"qwis"}, "-new set.qwis"),
         {"--save", "--confirm-overwrite", "--filename=" + start + "/-new set.qwis", "--file-filter=qwis files | *.qwis *.QWIS"},
         {"--file-filter=all files | *", "--multiple"}},
        {"zenity, a start folder that is gone: home", chooser_program::zenity,
         chooser_question(dialog_kind::open_file, tmp / "gone"), {"--filename=" + tmp.path() + "/"}, {}},
        {"kdialog, one file", chooser_program::kdialog, chooser_question(dialog_kind::open_file, start, {"mid"}),
         {"--getopenfilename", start + "/", "*.mid *.MID|mid files\n*|all files", "--attach=4660"},
         {"--multiple"}},
        {"zenity, several types as one filter", chooser_program::zenity,
         named_question(dialog_kind::open_files, start, {"wav", "ogg"}, "audio files"),
         {"--title=Import Audio Files", "--file-filter=audio files | *.wav *.WAV *.ogg *.OGG", "--file-filter=all files | *"},
         {"--file-filter=wav files | *.wav *.WAV"}},
        {"kdialog, several types as one filter", chooser_program::kdialog,
         named_question(dialog_kind::open_files, start, {"wav", "ogg"}, "audio files"),
         {"--title=Import Audio Files", "*.wav *.WAV *.ogg *.OGG|audio files\n*|all files"},
         {}},
        {"kdialog, several files", chooser_program::kdialog, chooser_question(dialog_kind::open_files, start),
         {"--getopenfilename", "--multiple", "--separate-output"},
         {}},
        {"kdialog, a folder", chooser_program::kdialog, chooser_question(dialog_kind::choose_folder, start),
         {"--getexistingdirectory", start + "/"},
         {}},
        {"kdialog, a save", chooser_program::kdialog, chooser_question(dialog_kind::save_file, start, {"qwip"}, "song.qwip"),
         {"--getsavefilename", start + "/song.qwip", "*.qwip *.QWIP|qwip files"},
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<std::string> argv = chooser_command(r.program, "/bin/chooser", r.q, 0x1234);
        ASSERT_FALSE(argv.empty());
        EXPECT_EQ(argv[0], "/bin/chooser");
        for (const std::string& arg : r.present) EXPECT_TRUE(has_arg(argv, arg)) << arg;
        for (const std::string& arg : r.absent) EXPECT_FALSE(has_arg(argv, arg)) << arg;
    }
    // kdialog cannot choose several folders: the drawn dialog takes such a question.
    EXPECT_TRUE(chooser_command(chooser_program::kdialog, "k", chooser_question(dialog_kind::choose_folders), 0).empty());
    // No window to attach to: no such argument.
    for (const std::string& arg : chooser_command(chooser_program::zenity, "z", chooser_question(dialog_kind::open_file), 0))
        EXPECT_EQ(arg.rfind("--attach", 0), std::string::npos);
}

TEST(CommandFileChooser, AnswersAreSplitOnTheSeparatorOnly) {
    testing_support::temp_folder tmp;
    // Names that hold what other readers split on: line breaks, spaces, quotes, "|".
    const std::string broken = tmp.file("two\nlines.wav", "x");
    const std::string plain = tmp.file("a b 'c' |d|.wav", "x");
    // A chosen "take\n2.wav" beside a file "take": the second line is no path of its own.
    const std::string take = tmp.file("take", "x");
    const std::string take_two = tmp.file("take\n2.wav", "x");
    struct row {
        const char* name;
        chooser_program program;
        dialog_kind kind;
        std::string output;
        std::vector<std::string> paths;
    };
    const row rows[] = {
        {"one file", chooser_program::zenity, dialog_kind::open_file, "/a/b c.wav\n", {"/a/b c.wav"}},
        {"a name ending in a line break keeps it", chooser_program::zenity, dialog_kind::save_file, "/a/b\n\n", {"/a/b\n"}},
        {"nothing printed", chooser_program::zenity, dialog_kind::open_file, "", {}},
        {"only the line break", chooser_program::zenity, dialog_kind::open_file, "\n", {}},
        {"several", chooser_program::zenity, dialog_kind::open_files, "/a/x y//" + broken + "///-q\n",
         {"/a/x y", broken, "/-q"}},
        {"the root among several folders", chooser_program::zenity, dialog_kind::choose_folders, "////b//\xff\xfe\n",
         {"/", "/b", "\xff\xfe"}},
        {"a '|' is no separator", chooser_program::zenity, dialog_kind::open_files, plain + "\n", {plain}},
        {"kdialog: one a line", chooser_program::kdialog, dialog_kind::open_files, "/a\n/b c\n", {"/a", "/b c"}},
        {"kdialog: a name with a line break is joined again", chooser_program::kdialog, dialog_kind::open_files,
         plain + "\n" + broken + "\n", {plain, broken}},
        {"kdialog: one file keeps its line break", chooser_program::kdialog, dialog_kind::open_file, broken + "\n",
         {broken}},
        {"kdialog: a piece not beginning with / goes on the path before, though that names a file",
         chooser_program::kdialog, dialog_kind::open_files, take_two + "\n" + take + "\n", {take_two, take}},
        {"kdialog: a piece not beginning with / never begins a path", chooser_program::kdialog,
         dialog_kind::open_files, "2.wav\n/a\n", {"/a"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(chooser_answer_paths(r.program, r.output, chooser_question(r.kind)), r.paths);
    }
}

// An owner without a window that counts its waits and, when told, says the editor has gone:
// after that many waits, once what it waits for (a program that has started) is there.
class command_owner : public plain_chooser_owner {
public:
    explicit command_owner(int gone_after = -1, std::function<bool()> ready = {})
        : gone_after_(gone_after), ready_(std::move(ready)) {}
    bool wait(std::vector<pollfd>& fds, int timeout_ms) override {
        ++waits;
        if (gone_after_ >= 0 && waits > gone_after_ && (!ready_ || ready_())) return false;
        return plain_chooser_owner::wait(fds, std::min(timeout_ms, 20));
    }
    int waits = 0;

private:
    int gone_after_;
    std::function<bool()> ready_;
};

// A stub zenity on PATH: it writes its arguments (each ended by a NUL) and its process id,
// then runs the body.
class stub_zenity {
public:
    stub_zenity() {
        env_.set("PATH", tmp_.folder("bin"));
    }
    void body(const std::string& shell) {
        const std::string script = "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + tmp_ / "args" +
                                   "'\necho $$ > '" + tmp_ / "pid" + "'\n" + shell + "\n";
        const std::string path = tmp_.file("bin/zenity", script);
        ::chmod(path.c_str(), 0755);
    }
    // The bytes it prints as its answer.
    void answer(const std::string& bytes, int status = 0) {
        tmp_.file("answer", bytes);
        body("cat '" + tmp_ / "answer" + "'\nexit " + std::to_string(status));
    }
    std::vector<std::string> args() const {
        const std::string all = testing_support::temp_folder::read(tmp_ / "args");
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
    pid_t pid() const { return pid_t(std::stol("0" + testing_support::temp_folder::read(tmp_ / "pid"))); }
    const testing_support::temp_folder& folder() const { return tmp_; }

private:
    testing_support::temp_folder tmp_;
    testing_support::scoped_environment env_;
};

// Gone, or only a zombie that its new parent has yet to collect.
bool command_process_gone(pid_t pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Waits for the process to go (its new parent collects it).
bool command_process_goes(pid_t pid) {
    return testing_support::wait_until([&] { return command_process_gone(pid); },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

TEST(CommandFileChooser, AStubOnPathAnswersWithTheBytesOfItsPaths) {
    stub_zenity stub;
    const testing_support::temp_folder& tmp = stub.folder();
    const std::vector<std::string> names = {"with space.wav", "quote ' \" .wav", "-leading.wav", "new\nline.wav",
                                            "latin1 \xe9.wav"};
    std::string output;
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back(tmp.file("files/" + name, "x"));
        output += (output.empty() ? "" : "//") + expected.back();
    }
    stub.answer(output + "\n");
    command_file_chooser zenity(chooser_program::zenity);
    command_owner owner;
    const chooser_outcome outcome = zenity.run(chooser_question(dialog_kind::open_files, tmp / "files", {"wav"}), owner);
    ASSERT_EQ(outcome.kind, chooser_outcome::answered) << outcome.why;
    EXPECT_TRUE(outcome.answer.confirmed);
    EXPECT_EQ(outcome.answer.paths, expected);
    EXPECT_TRUE(has_arg(stub.args(), "--filename=" + tmp / "files/"));
    EXPECT_TRUE(command_process_gone(stub.pid()));
}

TEST(CommandFileChooser, AStubThatFailsCancelsAndOneThatIsMissingIsUnavailable) {
    stub_zenity stub;
    struct row {
        const char* name;
        std::string body;
        chooser_outcome::kind_type kind;
    };
    const row rows[] = {
        {"exits 1 (cancelled)", "exit 1", chooser_outcome::cancelled},
        {"prints and exits non-zero", "echo /etc/passwd; exit 5", chooser_outcome::cancelled},
        {"prints nothing", "exit 0", chooser_outcome::cancelled},
        {"dies by a signal", "echo /etc/passwd; kill -SEGV $$", chooser_outcome::cancelled},
        {"closes its output and ends later", "exec >&-; sleep 0.2; exit 0", chooser_outcome::cancelled},
        {"says too much", "head -c 17000000 /dev/zero", chooser_outcome::cancelled},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        stub.body(r.body);
        command_file_chooser zenity(chooser_program::zenity);
        command_owner owner;
        const chooser_outcome outcome = zenity.run(chooser_question(dialog_kind::open_file), owner);
        EXPECT_EQ(outcome.kind, r.kind);
        EXPECT_FALSE(outcome.answer.confirmed);
        EXPECT_TRUE(command_process_gone(stub.pid()));
    }
    // Nothing on PATH by that name: another chooser is asked.
    command_file_chooser kdialog(chooser_program::kdialog);
    command_owner owner;
    const chooser_outcome missing = kdialog.run(chooser_question(dialog_kind::open_file), owner);
    EXPECT_EQ(missing.kind, chooser_outcome::unavailable);
    EXPECT_NE(missing.why.find("not installed"), std::string::npos);
}

// A chooser that never answers is ended when the editor goes, and collected: no zombie. A
// wrapper that shows the dialog from a child of its own is ended with that child.
TEST(CommandFileChooser, AHangingStubIsEndedWhenTheEditorGoes) {
    stub_zenity stub;
    const std::string child = stub.folder() / "child";
    const std::string wrapper = "sleep 1000 & echo $! > '" + child + "'; wait";
    for (const std::string& body :
         {std::string("exec sleep 1000"), std::string("trap '' TERM; while :; do sleep 1; done"), wrapper}) {
        SCOPED_TRACE(body);
        std::remove(child.c_str());
        stub.body(body);
        command_file_chooser zenity(chooser_program::zenity);
        // The editor goes once the stub runs (and the wrapper's child with it), however slowly
        // a busy machine starts them.
        command_owner owner(5, [&] {
            return stub.pid() > 0 && (body != wrapper || !testing_support::temp_folder::read(child).empty());
        });
        const auto start = std::chrono::steady_clock::now();
        const chooser_outcome outcome = zenity.run(chooser_question(dialog_kind::save_file, "", {}, "x"), owner);
        EXPECT_EQ(outcome.kind, chooser_outcome::cancelled);
        EXPECT_GT(owner.waits, 5);
        // Ended, not waited for: the stub sleeps far past the hang limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, testing_support::hang_limit);
        EXPECT_TRUE(command_process_gone(stub.pid()));
        if (body == wrapper) {
            const pid_t started = pid_t(std::stol("0" + testing_support::temp_folder::read(child)));
            ASSERT_GT(started, 0);
            EXPECT_TRUE(command_process_goes(started)) << "the wrapper's child is left on screen";
        }
    }
}

} // namespace
