#pragma once
// The back-end of tests: answers are queued beforehand and given in order; every question is
// recorded. A question with no answer left gets the unattended answer, so a test never hangs.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ui/back_end.h"

namespace platform::ui {

class scripted_back_end : public back_end {
public:
    void queue_alert_answer(int button);
    void queue_file_dialog_answer(const file_dialog_answer& answer);
    void queue_menu_answer(const menu_choice& choice);
    void queue_list_answer(const list_dialog_answer& answer);
    // The button, and the field values by name that the person typed (others stay as asked).
    struct form_answer {
        int button = -1;
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<std::pair<std::string, bool>> switches;
    };
    void queue_form_answer(const form_answer& answer);

    int show_alert(const alert& question) override;
    file_dialog_answer show_file_dialog(const file_dialog& question) override;
    menu_choice show_pop_up_menu(const pop_up_menu& menu) override;
    list_dialog_answer show_list_dialog(const list_dialog& question) override;
    form_dialog_answer show_form_dialog(const form_dialog& question) override;

    std::vector<alert> alerts_asked();
    std::vector<file_dialog> dialogs_asked();
    std::vector<pop_up_menu> menus_asked();
    std::vector<list_dialog> lists_asked();
    std::vector<form_dialog> forms_asked();
    // Questions that found no queued answer.
    int unanswered();

private:
    sys::critical_region lock_;
    std::deque<int> alert_answers_;
    std::deque<file_dialog_answer> dialog_answers_;
    std::deque<menu_choice> menu_answers_;
    std::deque<list_dialog_answer> list_answers_;
    std::deque<form_answer> form_answers_;
    std::vector<form_dialog> forms_;
    std::vector<alert> alerts_;
    std::vector<file_dialog> dialogs_;
    std::vector<pop_up_menu> menus_;
    std::vector<list_dialog> lists_;
    int unanswered_ = 0;
};

// Installs a back-end for the lifetime of the scope and puts the previous one back.
class scoped_back_end {
public:
    explicit scoped_back_end(back_end& replacement) noexcept : previous_(set_back_end(&replacement)) {}
    ~scoped_back_end() { set_back_end(previous_); }
    scoped_back_end(const scoped_back_end&) = delete;
    scoped_back_end& operator=(const scoped_back_end&) = delete;

private:
    back_end* previous_;
};

} // namespace platform::ui
