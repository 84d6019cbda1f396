#pragma once
// Everything that asks a person something: alerts, file dialogs, pop-up menus, and the
// pasteboard. One interface with exchangeable back-ends: the headless one (the default) logs
// each question and gives the default or cancel answer at once; the scripted one replays
// answers that a test queued. Nothing here ever waits for a person unless a real desktop
// back-end is installed.
#include <functional>
#include <string>
#include <vector>

#include "sys/critical_region.h"
#include "sys/spin_lock.h"

namespace platform::ui {

enum class alert_style { critical, informational };

struct alert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // in order; the answer is an index into them
    alert_style style = alert_style::critical;
    int default_button = 0;
    int cancel_button = -1; // none
    const void* parent = nullptr; // the editor's frame the question comes from; null: the last used
};

// Rows to choose one of, with buttons: a list of found files, say.
struct list_dialog {
    std::string title;
    std::string message;
    std::vector<std::string> rows;
    std::vector<std::string> buttons; // in order; the answer's button is an index into them
    int default_button = 0;
    int cancel_button = -1; // none
    const void* parent = nullptr;
};

struct list_dialog_answer {
    int button = -1; // -1: closed without a button
    int row = -1;    // the chosen row; -1 for none
};

// A modal window of named fields (texts and switches) with buttons, the stand-in for the
// dialogs a desktop build draws itself.
struct form_field {
    std::string name;        // the caller's key for the field
    std::string label;       // what the person reads beside it
    bool is_switch = false;  // a check box: on; otherwise a text field: text
    bool on = false;
    std::string text;
    bool is_heading = false; // a line naming what the fields below it are for; no value
};

struct form_dialog {
    std::string title;
    std::string message;
    std::vector<form_field> fields;
    std::vector<std::string> buttons; // in order; the answer's button is an index into them
    int default_button = 0;
    int cancel_button = -1; // none
    int width = 0;          // points; 0: the back-end's choice
    int height = 0;
    // A line the back-end shows under the fields and computes again while they change.
    std::function<std::string(const std::vector<form_field>&)> status;
    const void* parent = nullptr;
};

struct form_dialog_answer {
    int button = -1;                // -1: closed without a button
    std::vector<form_field> fields; // as the person left them
};

enum class dialog_kind { open_file, open_files, choose_folder, choose_folders, save_file };

struct file_dialog {
    dialog_kind kind = dialog_kind::open_file;
    std::string title;
    std::string start_folder;            // empty: the back-end's choice
    std::vector<std::string> file_types; // extensions without the dot
    std::string file_name;               // proposed name of a save dialog
    const void* parent = nullptr;
    // When named, the file types form one filter of this name ("audio files"), offered first;
    // otherwise each type is a filter of its own.
    std::string types_name;
};

// A folder the file dialogs offer beside the user's home: the program's own folders.
struct file_place {
    std::string name;
    std::string path;
};
// The places every file dialog offers (any thread; the latest list counts).
void set_file_places(std::vector<file_place> places);
std::vector<file_place> get_file_places();

struct file_dialog_answer {
    bool confirmed = false;
    std::vector<std::string> paths; // absolute POSIX paths, in the order chosen
};

struct menu_item {
    std::string title;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool submenu = false; // opens its children (an empty submenu is still one)
    std::vector<menu_item> children;
};

// Opens with no entry preselected, its top-left at the point.
struct pop_up_menu {
    std::vector<menu_item> items;
    int x = 0;
    int y = 0;
    int font_size = 11; // pixels of the menu font
};

// The indexes from the top level down to the chosen item; empty when nothing was chosen.
using menu_choice = std::vector<int>;

// One kind at a time: copying text drops files and the other way round.
struct pasteboard_content {
    bool has_text = false;
    std::string text;
    bool has_files = false;
    std::vector<std::string> files;
};

class back_end {
public:
    back_end() = default;
    back_end(const back_end&) = delete;
    back_end& operator=(const back_end&) = delete;
    virtual ~back_end();

    // The index of the button pressed.
    virtual int show_alert(const alert& question) = 0;
    virtual file_dialog_answer show_file_dialog(const file_dialog& question) = 0;
    virtual menu_choice show_pop_up_menu(const pop_up_menu& menu) = 0;
    virtual list_dialog_answer show_list_dialog(const list_dialog& question) = 0;
    // Back-ends without forms answer as nobody would.
    virtual form_dialog_answer show_form_dialog(const form_dialog& question);

    // The pasteboard of this process; a desktop back-end replaces it by the system's.
    virtual void set_pasteboard(const pasteboard_content& content);
    virtual pasteboard_content get_pasteboard();

    // The answer given when nobody answers: the cancel button, or the default one when the
    // alert has no cancel button.
    static int unattended_answer(const alert& question) noexcept;
    // The same button rule for a list, with no row chosen.
    static list_dialog_answer unattended_answer(const list_dialog& question) noexcept;
    // The same button rule for a form, its fields as they were.
    static form_dialog_answer unattended_answer(const form_dialog& question);

private:
    sys::critical_region pasteboard_lock_;
    pasteboard_content pasteboard_;
};

// Where the headless back-end writes its questions.
using question_log = void (*)(const std::string& text);

class headless_back_end : public back_end {
public:
    explicit headless_back_end(question_log log) noexcept : log_(log) {}

    int show_alert(const alert& question) override;
    file_dialog_answer show_file_dialog(const file_dialog& question) override;
    menu_choice show_pop_up_menu(const pop_up_menu& menu) override;
    list_dialog_answer show_list_dialog(const list_dialog& question) override;
    form_dialog_answer show_form_dialog(const form_dialog& question) override;

private:
    void write(const std::string& text) const;

    question_log log_;
};

// The installed back-end, or the process's headless one when none is installed.
back_end& get_back_end() noexcept;
// Installs a back-end that the caller keeps alive while it is installed; null goes back to the
// headless one. Returns the back-end that was installed before (null for the headless one).
back_end* set_back_end(back_end* replacement) noexcept;
// Where the process's headless back-end logs (standard error until set).
void set_question_log(question_log log) noexcept;

// One line describing a question, for logs.
std::string describe(const alert& question);
std::string describe(const file_dialog& question);
std::string describe(const pop_up_menu& menu);
std::string describe(const list_dialog& question);
std::string describe(const form_dialog& question);

} // namespace platform::ui
