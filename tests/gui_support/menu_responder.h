#pragma once
// Answers pop-up menus in tests the way a person would: by the labels of the entries. Built on
// the scripted back-end, so alerts and dialogs are scripted as before. Each pop-up takes the
// next queued answer; a pop-up with none left is dismissed and counted, so no test hangs.
#include <deque>
#include <string>
#include <vector>

#include "ui/scripted_back_end.h"

namespace gui_test {

class menu_responder : public platform::ui::scripted_back_end {
public:
    // Labels joined by " / " from the top level down, e.g. "Sub / Item".
    void choose(const std::string& label_path);
    void dismiss();

    platform::ui::menu_choice show_pop_up_menu(const platform::ui::pop_up_menu& menu) override;

    // The last menu shown, in the dump form of the native pop-up layer ("" before any).
    std::string last_menu() const;
    // Label paths that named no entry of their menu (answered as a dismissal).
    const std::vector<std::string>& unresolved() const { return unresolved_; }

    // The index path of the label path in the menu; empty when an entry is missing.
    static platform::ui::menu_choice resolve(const platform::ui::pop_up_menu& menu, const std::string& label_path);

private:
    struct answer {
        bool dismiss = true;
        std::string path;
    };
    std::deque<answer> answers_;
    std::vector<std::string> unresolved_;
    std::string last_;
};

} // namespace gui_test
