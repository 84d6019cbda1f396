#pragma once
// zenity and kdialog as the desktop's file choosers: a child program found on PATH and started
// with its arguments as a vector (never a shell), so no file or folder name can change the
// command. The answer is what it prints: zenity's paths are joined by a separator that no
// canonical path holds ("//"), kdialog's by line breaks, each path taken byte for byte
// (spaces, quotes, a leading "-", line breaks and bytes that are not UTF-8 pass unchanged).
// A program that ends with a status other than 0, or prints nothing, was cancelled; one that
// is still running when the editor goes is ended and collected.
#include <cstddef>
#include <string>
#include <vector>

#include "ui/file_chooser.h"

namespace platform::ui {

enum class chooser_program { zenity, kdialog };

// The command line that asks the question (argv[0] is program_path); empty when the program
// cannot ask it (kdialog has no choice of several folders). parent_window 0: none.
std::vector<std::string> chooser_command(chooser_program program, const std::string& program_path,
                                         const file_dialog& question, unsigned long parent_window);

// The paths in what the program printed for the question.
std::vector<std::string> chooser_answer_paths(chooser_program program, const std::string& output,
                                              const file_dialog& question);

class command_file_chooser : public file_chooser {
public:
    // More than this from the program is no answer.
    static constexpr std::size_t max_output_bytes = 16u << 20;

    explicit command_file_chooser(chooser_program program) noexcept : program_(program) {}

    std::string name() const override { return program_ == chooser_program::zenity ? "zenity" : "kdialog"; }
    chooser_outcome run(const file_dialog& question, chooser_owner& owner) override;

private:
    chooser_program program_;
};

// The folder a dialog starts in: the question's when it is a folder, else the home folder.
std::string start_folder_of(const file_dialog& question);

} // namespace platform::ui
