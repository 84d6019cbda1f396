#include "ui/back_end.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::ui {

namespace {

void log_to_stderr(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::atomic<question_log> g_question_log{&log_to_stderr};
std::atomic<back_end*> g_installed{nullptr};

void log_through_current(const std::string& text) { g_question_log.load(std::memory_order_acquire)(text); }

// The cancel button, or the default one when there is no cancel button.
int unattended_button(const std::vector<std::string>& buttons, int default_button,
                      int cancel_button) noexcept {
    const int count = int(buttons.size());
    if (cancel_button >= 0 && cancel_button < count) return cancel_button;
    return default_button >= 0 && default_button < count ? default_button : 0;
}

std::string answered_button(const std::vector<std::string>& buttons, int answer) {
    return answer >= 0 && answer < int(buttons.size()) ? "\"" + buttons[std::size_t(answer)] + "\""
                                                       : "nothing";
}

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string text = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        text += (i ? ", \"" : "\"") + texts[i] + "\"";
    return text + "]";
}

const char* kind_name(dialog_kind kind) noexcept {
    switch (kind) {
    case dialog_kind::open_file: return "open file";
    case dialog_kind::open_files: return "open files";
    case dialog_kind::choose_folder: return "choose folder";
    case dialog_kind::choose_folders: return "choose folders";
    case dialog_kind::save_file: return "save file";
    }
    return "file";
}

} // namespace

back_end::~back_end() = default;

namespace {
std::mutex g_places_lock;
std::vector<file_place> g_places;
} // namespace

void set_file_places(std::vector<file_place> places) {
    std::lock_guard<std::mutex> hold(g_places_lock);
    g_places.swap(places);
}

std::vector<file_place> get_file_places() {
    std::lock_guard<std::mutex> hold(g_places_lock);
    return g_places;
}

void back_end::set_pasteboard(const pasteboard_content& content) {
    sys::scoped_lock<sys::critical_region> hold(pasteboard_lock_);
    pasteboard_ = content;
}

pasteboard_content back_end::get_pasteboard() {
    sys::scoped_lock<sys::critical_region> hold(pasteboard_lock_);
    return pasteboard_;
}

int back_end::unattended_answer(const alert& question) noexcept {
    return unattended_button(question.buttons, question.default_button, question.cancel_button);
}

list_dialog_answer back_end::unattended_answer(const list_dialog& question) noexcept {
    return {unattended_button(question.buttons, question.default_button, question.cancel_button), -1};
}

form_dialog_answer back_end::unattended_answer(const form_dialog& question) {
    return {unattended_button(question.buttons, question.default_button, question.cancel_button), question.fields};
}

form_dialog_answer back_end::show_form_dialog(const form_dialog& question) { return unattended_answer(question); }

form_dialog_answer headless_back_end::show_form_dialog(const form_dialog& question) {
    form_dialog_answer answer = unattended_answer(question);
    write(describe(question) + "; no one to ask, answered " + answered_button(question.buttons, answer.button));
    return answer;
}

int headless_back_end::show_alert(const alert& question) {
    const int answer = unattended_answer(question);
    write(describe(question) + "; no one to ask, answered " + answered_button(question.buttons, answer));
    return answer;
}

list_dialog_answer headless_back_end::show_list_dialog(const list_dialog& question) {
    const list_dialog_answer answer = unattended_answer(question);
    write(describe(question) + "; no one to ask, answered " +
          answered_button(question.buttons, answer.button));
    return answer;
}

file_dialog_answer headless_back_end::show_file_dialog(const file_dialog& question) {
    write(describe(question) + "; no one to ask, cancelled");
    return {};
}

menu_choice headless_back_end::show_pop_up_menu(const pop_up_menu& menu) {
    write(describe(menu) + "; no one to ask, nothing chosen");
    return {};
}

void headless_back_end::write(const std::string& text) const {
    if (log_) log_(text);
}

back_end& get_back_end() noexcept {
    static headless_back_end headless(&log_through_current);
    back_end* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : headless;
}

back_end* set_back_end(back_end* replacement) noexcept {
    return g_installed.exchange(replacement, std::memory_order_acq_rel);
}

void set_question_log(question_log log) noexcept {
    g_question_log.store(log ? log : &log_to_stderr, std::memory_order_release);
}

std::string describe(const alert& question) {
    return "alert \"" + question.title + "\": \"" + question.message + "\" " + quoted_list(question.buttons);
}

std::string describe(const list_dialog& question) {
    return "list dialog \"" + question.title + "\": \"" + question.message + "\" rows " +
           quoted_list(question.rows) + " " + quoted_list(question.buttons);
}

std::string describe(const form_dialog& question) {
    std::vector<std::string> labels;
    for (const form_field& field : question.fields) labels.push_back(field.label);
    return "form \"" + question.title + "\": \"" + question.message + "\" fields " + quoted_list(labels) + " " +
           quoted_list(question.buttons);
}

std::string describe(const file_dialog& question) {
    std::string text = std::string(kind_name(question.kind)) + " dialog \"" + question.title + "\"";
    if (!question.start_folder.empty()) text += " in \"" + question.start_folder + "\"";
    if (!question.file_name.empty()) text += " proposing \"" + question.file_name + "\"";
    return text;
}

std::string describe(const pop_up_menu& menu) {
    std::string text = "pop-up menu [";
    bool first = true;
    for (const menu_item& item : menu.items) {
        if (item.separator) continue;
        text += (first ? "\"" : ", \"") + item.title + "\"";
        first = false;
    }
    return text + "]";
}

} // namespace platform::ui
