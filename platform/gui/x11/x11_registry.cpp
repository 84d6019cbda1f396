#include "gui/x11/x11_registry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/desktop_back_end.h"
#include "gui/gui_log.h"
#include "gui/x11/x11_port.h"
#include "ui/command_file_chooser.h"
#include "ui/question_fiber.h"
#include "ui/portal_file_chooser.h"

namespace platform::gui::x11 {

namespace {

// Editors open and close on the host's GUI thread, and close (and finish their work) on its
// other threads too: the list and the current port change under this lock.
std::mutex& ports_lock() {
    static std::mutex lock;
    return lock;
}
std::vector<x11_port*>& ports() {
    static std::vector<x11_port*> list;
    return list;
}
std::atomic<x11_port*> g_current{nullptr};
// The thread the editors run on: the host's GUI thread. The ports' connections are used
// there only.
std::atomic<std::thread::id> g_gui_thread{};

void log_question(const std::string& text) { log_message(text); }

// Windows of the current port; with none, a window that reports its port lost at once.
class current_host : public modal_host {
public:
    CRect screen() const override {
        x11_port* port = current_port();
        return port ? port->screen() : CRect();
    }
    CRect owner_area() const override {
        x11_port* port = current_port();
        return port ? port->owner_area() : CRect();
    }
    ui::chooser_owner* chooser_owner() override {
        x11_port* port = current_port();
        return port ? port->chooser_owner() : nullptr;
    }
    std::unique_ptr<modal_window> open(const CRect& where, modal_role role) override {
        if (x11_port* port = current_port()) return port->open(where, role);
        return lost_.open(where, role);
    }

private:
    headless_modal_host lost_{CRect()};
};

// The desktop's choosers in the order a person on this desktop expects: the portal, then the
// program of the desktop's own toolkit.
std::vector<ui::file_chooser*> desktop_choosers() {
    static ui::portal_file_chooser portal;
    static ui::command_file_chooser zenity(ui::chooser_program::zenity);
    static ui::command_file_chooser kdialog(ui::chooser_program::kdialog);
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const bool kde = desktop && (std::strstr(desktop, "KDE") || std::strstr(desktop, "LXQt"));
    if (kde) return {&portal, &kdialog, &zenity};
    return {&portal, &zenity, &kdialog};
}

// Questions asked on another thread than the editors' (a loader's) cannot use the windows:
// they are answered as nobody would, and logged. The editor's own work is the editors' on
// whatever thread it goes on (a host's close finishes it on the closing thread): its questions
// end there as the editor's do, "cancelled", never answered by default.
bool on_gui_thread() { return std::this_thread::get_id() == g_gui_thread || ui::question_fiber::on_fiber(); }

class x11_back_end : public desktop_back_end {
public:
    x11_back_end() : desktop_back_end(host_, &log_question) {}

    int show_alert(const ui::alert& question) override {
        if (!on_gui_thread()) return unattended().show_alert(question);
        choose_port(question.parent);
        return desktop_back_end::show_alert(question);
    }
    ui::list_dialog_answer show_list_dialog(const ui::list_dialog& question) override {
        if (!on_gui_thread()) return unattended().show_list_dialog(question);
        choose_port(question.parent);
        return desktop_back_end::show_list_dialog(question);
    }
    ui::form_dialog_answer show_form_dialog(const ui::form_dialog& question) override {
        if (!on_gui_thread()) return unattended().show_form_dialog(question);
        choose_port(question.parent);
        return desktop_back_end::show_form_dialog(question);
    }
    ui::file_dialog_answer show_file_dialog(const ui::file_dialog& question) override {
        if (!on_gui_thread()) return unattended().show_file_dialog(question);
        choose_port(question.parent);
        set_choosers(desktop_choosers());
        return desktop_back_end::show_file_dialog(question);
    }

    // The menu's point comes in editor window coordinates.
    ui::menu_choice show_pop_up_menu(const ui::pop_up_menu& menu) override {
        if (!on_gui_thread()) return unattended().show_pop_up_menu(menu);
        ui::pop_up_menu placed = menu;
        if (x11_port* port = current_port()) {
            const CPoint root = port->to_root(CPoint(menu.x, menu.y));
            placed.x = int(std::clamp<CCoord>(root.x, INT_MIN, INT_MAX));
            placed.y = int(std::clamp<CCoord>(root.y, INT_MIN, INT_MAX));
        }
        return desktop_back_end::show_pop_up_menu(placed);
    }

    void set_pasteboard(const ui::pasteboard_content& content) override {
        back_end::set_pasteboard(content);
        if (!on_gui_thread()) return;
        if (x11_port* port = current_port()) port->copy_to_clipboard(content);
    }

    ui::pasteboard_content get_pasteboard() override {
        if (!on_gui_thread()) return back_end::get_pasteboard();
        if (x11_port* port = current_port()) return port->paste_from_clipboard();
        return back_end::get_pasteboard();
    }

private:
    // The editor the question names opens its windows; otherwise the one last used.
    static void choose_port(const void* parent) {
        if (!parent) return;
        std::lock_guard<std::mutex> hold(ports_lock());
        for (x11_port* port : ports())
            if (!port->gone() && port->frame() == parent) g_current = port;
    }

    current_host host_;
};

x11_back_end& the_back_end() {
    static x11_back_end back_end;
    return back_end;
}
ui::back_end* g_previous = nullptr;

} // namespace

void register_port(x11_port* port) {
    std::lock_guard<std::mutex> hold(ports_lock());
    auto& list = ports();
    if (list.empty()) {
        g_previous = ui::set_back_end(&the_back_end());
        g_gui_thread = std::this_thread::get_id();
    }
    list.push_back(port);
    g_current = port;
}

void unregister_port(x11_port* port) {
    std::lock_guard<std::mutex> hold(ports_lock());
    auto& list = ports();
    const auto it = std::find(list.begin(), list.end(), port);
    if (it == list.end()) return;
    list.erase(it);
    if (g_current == port) g_current = list.empty() ? nullptr : list.back();
    // Someone who installed a back-end of their own after us keeps it.
    if (list.empty() && &ui::get_back_end() == &the_back_end()) ui::set_back_end(g_previous);
}

void note_activity(x11_port* port) { g_current = port; }

x11_port* port_of_window(Window window) {
    std::lock_guard<std::mutex> hold(ports_lock());
    for (x11_port* port : ports())
        if (!port->gone() && port->window() == window) return port;
    return nullptr;
}

x11_port* current_port() { return g_current; }

} // namespace platform::gui::x11
