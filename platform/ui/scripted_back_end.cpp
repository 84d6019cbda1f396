#include "ui/scripted_back_end.h"

namespace platform::ui {

namespace {

template <class T>
bool take_front(std::deque<T>& queue, T& out) {
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return true;
}

} // namespace

void scripted_back_end::queue_alert_answer(int button) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    alert_answers_.push_back(button);
}

void scripted_back_end::queue_file_dialog_answer(const file_dialog_answer& answer) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    dialog_answers_.push_back(answer);
}

void scripted_back_end::queue_menu_answer(const menu_choice& choice) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    menu_answers_.push_back(choice);
}

void scripted_back_end::queue_list_answer(const list_dialog_answer& answer) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    list_answers_.push_back(answer);
}

void scripted_back_end::queue_form_answer(const form_answer& answer) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    form_answers_.push_back(answer);
}

form_dialog_answer scripted_back_end::show_form_dialog(const form_dialog& question) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    forms_.push_back(question);
    form_answer scripted;
    if (!take_front(form_answers_, scripted)) {
        ++unanswered_;
        return unattended_answer(question);
    }
    form_dialog_answer answer{scripted.button, question.fields};
    for (form_field& field : answer.fields) {
        for (const auto& [name, text] : scripted.texts)
            if (name == field.name) field.text = text;
        for (const auto& [name, on] : scripted.switches)
            if (name == field.name) field.on = on;
    }
    return answer;
}

int scripted_back_end::show_alert(const alert& question) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    alerts_.push_back(question);
    int answer = 0;
    if (take_front(alert_answers_, answer)) return answer;
    ++unanswered_;
    return unattended_answer(question);
}

file_dialog_answer scripted_back_end::show_file_dialog(const file_dialog& question) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    dialogs_.push_back(question);
    file_dialog_answer answer;
    if (!take_front(dialog_answers_, answer)) ++unanswered_;
    return answer;
}

menu_choice scripted_back_end::show_pop_up_menu(const pop_up_menu& menu) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    menus_.push_back(menu);
    menu_choice choice;
    if (!take_front(menu_answers_, choice)) ++unanswered_;
    return choice;
}

list_dialog_answer scripted_back_end::show_list_dialog(const list_dialog& question) {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    lists_.push_back(question);
    list_dialog_answer answer;
    if (take_front(list_answers_, answer)) return answer;
    ++unanswered_;
    return unattended_answer(question);
}

std::vector<alert> scripted_back_end::alerts_asked() {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    return alerts_;
}

std::vector<file_dialog> scripted_back_end::dialogs_asked() {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    return dialogs_;
}

std::vector<pop_up_menu> scripted_back_end::menus_asked() {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    return menus_;
}

std::vector<list_dialog> scripted_back_end::lists_asked() {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    return lists_;
}

std::vector<form_dialog> scripted_back_end::forms_asked() {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    return forms_;
}

int scripted_back_end::unanswered() {
    sys::scoped_lock<sys::critical_region> hold(lock_);
    return unanswered_;
}

} // namespace platform::ui
