// The desktop back-end: drawn alerts, lists and menus in the port's modal windows; file
// dialogs answered and logged as headless; the pasteboard in-process.
#include "gui/desktop_back_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/drawn_dialog.h"
#include "ui/native_popup_menu.h"
#include "ui/scripted_back_end.h"

namespace {

using namespace platform::gui;
namespace ui = platform::ui;

std::vector<std::string> g_log;
void capture(const std::string& text) { g_log.push_back(text); }

modal_event key(int32_t virtual_key) { return {modal_event::key, {}, virtual_key, 0, 0}; }

TEST(DesktopBackEnd, DrawsAlertsListsAndMenusInModalWindows) {
    headless_modal_host host(CRect(0, 0, 640, 480));
    desktop_back_end desktop(host, &capture);
    ui::scoped_back_end installed(desktop);

    ui::alert a;
    a.title = "Holvo Oberlune";
    a.message = "Replace it?";
    a.buttons = {"Yes", "No", "Cancel"};
    a.cancel_button = 2;
    host.script({key(VKEY_ESCAPE)});
    EXPECT_EQ(ui::get_back_end().show_alert(a), 2);
    host.script({key(VKEY_RETURN)});
    EXPECT_EQ(ui::get_back_end().show_alert(a), 0);

    ui::list_dialog l;
    l.title = "Request!";
    l.rows = {"one", "two"};
    l.buttons = {"OK"};
    host.script({key(VKEY_DOWN), key(VKEY_DOWN), key(VKEY_RETURN)});
    const ui::list_dialog_answer answer = ui::get_back_end().show_list_dialog(l);
    EXPECT_EQ(answer.button, 0);
    EXPECT_EQ(answer.row, 1);

    // A pop-up of an item tree goes through the drawn menu, hidden entries left out.
    using platform::native_popup_menu::node;
    const node tree{"", 0, nullptr, {node{"Gone", 0x10, nullptr, {}}, node{"First", 0, nullptr, {}},
                                     node{"Second", 0, nullptr, {}}}};
    host.script({key(VKEY_DOWN), key(VKEY_DOWN), key(VKEY_RETURN)});
    EXPECT_EQ(platform::native_popup_menu::show(tree, 30, 40), &tree.children[2]);
    EXPECT_EQ(host.windows_opened(), 4);
    EXPECT_TRUE(g_log.empty());
}

TEST(DesktopBackEnd, FileDialogsAreAnsweredAsHeadlessAndLogged) {
    g_log.clear();
    headless_modal_host host(CRect(0, 0, 640, 480));
    desktop_back_end desktop(host, &capture);
    ui::file_dialog question;
    question.title = "Load Program";
    EXPECT_FALSE(desktop.show_file_dialog(question).confirmed);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("Load Program"), std::string::npos);
    EXPECT_EQ(host.windows_opened(), 0);

    ui::pasteboard_content text;
    text.has_text = true;
    text.text = "copied";
    desktop.set_pasteboard(text);
    EXPECT_EQ(desktop.get_pasteboard().text, "copied");
}

} // namespace
