// What zenity or kdialog print as their answer (another program's bytes): the paths read from
// it, for each kind of question. Split on the separator only, the pieces give back the answer.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/command_file_chooser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string output(reinterpret_cast<const char*>(data), size);
    std::string answer = output;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    for (const platform::ui::chooser_program program : {platform::ui::chooser_program::zenity, platform::ui::chooser_program::kdialog})
        for (const platform::ui::dialog_kind kind : {platform::ui::dialog_kind::open_file, platform::ui::dialog_kind::open_files}) {
            platform::ui::file_dialog question;
            question.kind = kind;
            const std::vector<std::string> paths = platform::ui::chooser_answer_paths(program, output, question);
            // kdialog's lines before the first that begins with "/" are never a path of their own.
            std::string expected = answer;
            if (program == platform::ui::chooser_program::kdialog &&
                kind == platform::ui::dialog_kind::open_files) {
                std::size_t first = 0;
                while (first < expected.size() && expected[first] != '/') {
                    const std::size_t line = expected.find('\n', first);
                    first = line == std::string::npos ? expected.size() : line + 1;
                }
                expected = expected.substr(first);
            }
            if (expected.empty() != paths.empty()) __builtin_trap();
            std::string joined;
            const std::string separator = program == platform::ui::chooser_program::zenity ? "//" : "\n";
            for (std::size_t i = 0; i < paths.size(); ++i) joined += (i ? separator : "") + paths[i];
            // A separator at the very end stands before nothing and is dropped.
            if (joined != expected && joined + separator != expected) __builtin_trap();
            if (kind == platform::ui::dialog_kind::open_file && paths.size() > 1) __builtin_trap();
        }
    return 0;
}
