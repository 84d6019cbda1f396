#include "audio/pools/sample_dialogs.h"

#include "base/platform/dialogs.h"
#include "ui/back_end.h"

namespace platform {

namespace {

// How often "Select" without a row is answered before the dialog counts as left.
constexpr int most_selects_without_row = 8;

std::string place_label(int32_t kind) {
    return kind == quendel::filez::sample_url::kind_package ? "in image file:" : "in audio files folder:";
}

} // namespace

int32_t run_sample_not_found_dialog(const std::string& file_name, const std::string& folder, int32_t kind,
                                    const void* parent_window, const std::string& reason) {
    ui::alert question;
    question.parent = parent_window;
    question.title = std::string(alert_title) + " - File Not Found";
    question.message = file_name + "\n" + place_label(kind) + "\n/" + folder;
    if (!reason.empty()) question.message += "\n\n" + reason;
    // The index of each button is its answer.
    question.buttons = {"Abort", "Ignore", "Retry", "Find", "Auto Find", "Ignore All"};
    question.default_button = sample_not_found_auto_find;
    question.cancel_button = sample_not_found_ignore;
    const int answer = ui::get_back_end().show_alert(question);
    return answer >= sample_not_found_abort && answer <= sample_not_found_ignore_all
               ? answer
               : sample_not_found_closed;
}

sample_not_found_mode run_search_result_dialog(const std::string& file_name, const std::string& folder,
                                               int32_t kind,
                                               const std::vector<quendel::filez::sample_url>& found,
                                               quendel::filez::sample_url& chosen,
                                               const void* parent_window) {
    enum button { back_button, ignore_button, select_button, abort_button };
    ui::list_dialog question;
    question.parent = parent_window;
    question.title = alert_title;
    question.message = file_name + "\n" + place_label(kind) + "\n/" + folder;
    for (const quendel::filez::sample_url& url : found)
        question.rows.push_back(search_result_row(url));
    question.buttons = {"Back", "Ignore", "Select", "Abort"};
    question.default_button = select_button;
    question.cancel_button = ignore_button;
    for (int round = 0; round < most_selects_without_row; ++round) {
        const ui::list_dialog_answer answer = ui::get_back_end().show_list_dialog(question);
        switch (answer.button) {
        case ignore_button:
            return {sample_not_found_mode::ignore, -1};
        case abort_button:
            return {sample_not_found_mode::abort, -1};
        case select_button:
            if (answer.row >= 0 && std::size_t(answer.row) < found.size()) {
                chosen = found[std::size_t(answer.row)];
                return {sample_not_found_mode::select, answer.row};
            }
            message_box("Please select a new path before pressing the Select Button!", alert_title,
                        parent_window);
            break;
        default:
            return {sample_not_found_mode::back, -1};
        }
    }
    return {sample_not_found_mode::back, -1};
}

std::string search_result_row(const quendel::filez::sample_url& url) {
    std::string row = "/" + url.get_folder();
    if (url.get_kind() == quendel::filez::sample_url::kind_package) row += " (image file)";
    return row;
}

} // namespace platform
