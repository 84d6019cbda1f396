// The desktop back-end: drawn alerts, lists, forms and menus in the port's modal windows; file
// dialogs by the desktop's choosers first, drawn where none serves; the pasteboard in-process.
#include "gui/desktop_back_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/test_temp_folder.h"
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

// A chooser of the desktop as the test tells it to answer, counting its questions.
class fake_chooser : public ui::file_chooser {
public:
    fake_chooser(std::string name, ui::chooser_outcome::kind_type kind, std::string path = "")
        : name_(std::move(name)), kind_(kind), path_(std::move(path)) {}
    std::string name() const override { return name_; }
    ui::chooser_outcome run(const ui::file_dialog&, ui::chooser_owner&) override {
        ++asked;
        ui::chooser_outcome outcome;
        outcome.kind = kind_;
        outcome.why = "not here";
        if (kind_ == ui::chooser_outcome::answered)
            outcome.answer = {true, {path_.empty() ? "/chosen/by/" + name_ : path_}};
        return outcome;
    }
    int asked = 0;

private:
    std::string name_;
    ui::chooser_outcome::kind_type kind_;
    std::string path_;
};

TEST(DesktopBackEnd, TheDesktopsChoosersComeFirstAndTheDrawnDialogServesWhenNoneCan) {
    g_log.clear();
    testing_support::temp_folder tmp;
    const std::string chosen = tmp.file("chosen.wav", "x");
    headless_modal_host host(CRect(0, 0, 1024, 768));
    ui::plain_chooser_owner owner;
    host.set_chooser_owner(&owner);
    fake_chooser portal("the portal", ui::chooser_outcome::unavailable);
    fake_chooser zenity("zenity", ui::chooser_outcome::answered, chosen);
    fake_chooser never("kdialog", ui::chooser_outcome::answered, chosen);
    desktop_back_end desktop(host, &capture, {&portal, &zenity, &never});
    ui::file_dialog question;
    question.title = "Load Program";
    for (int round = 0; round < 2; ++round) {
        const ui::file_dialog_answer answer = desktop.show_file_dialog(question);
        EXPECT_TRUE(answer.confirmed);
        EXPECT_EQ(answer.paths, std::vector<std::string>{chosen});
        EXPECT_EQ(desktop.last_chooser(), "zenity");
    }
    EXPECT_EQ(portal.asked, 2);
    EXPECT_EQ(never.asked, 0);
    EXPECT_EQ(host.windows_opened(), 0);
    // Logged once, whatever the number of dialogs.
    EXPECT_EQ(g_log, (std::vector<std::string>{"file dialogs: the portal is passed over: not here",
                                                "file dialogs: zenity serves them"}));

    // A chooser that ran and was cancelled is the answer: the drawn dialog does not follow.
    fake_chooser cancelled("zenity", ui::chooser_outcome::cancelled);
    desktop.set_choosers({&portal, &cancelled, &never});
    EXPECT_FALSE(desktop.show_file_dialog(question).confirmed);
    EXPECT_EQ(never.asked, 0);
    EXPECT_EQ(host.windows_opened(), 0);

    // None can serve: the drawn dialog (Escape cancels it).
    desktop.set_choosers({&portal});
    host.script({key(VKEY_ESCAPE)});
    EXPECT_FALSE(desktop.show_file_dialog(question).confirmed);
    EXPECT_EQ(desktop.last_chooser(), "drawn");
    EXPECT_EQ(host.windows_opened(), 1);
    EXPECT_EQ(g_log.back(), "file dialogs: drawn by Oberlune");

    // Without a window system to wait with, the choosers are not asked at all.
    host.set_chooser_owner(nullptr);
    desktop.set_choosers({&zenity});
    host.script({key(VKEY_ESCAPE)});
    desktop.show_file_dialog(question);
    EXPECT_EQ(zenity.asked, 2);
    EXPECT_EQ(host.windows_opened(), 2);
}

// A chooser confirms the name as typed; the caller adds the file type's extension. A file of
// that fuller name was never shown, so its replacement is asked first.
TEST(DesktopBackEnd, AChosenSaveNameGetsItsTypeAndAFileInTheWayIsAskedFor) {
    testing_support::temp_folder tmp;
    tmp.file("song.qwis", "old");
    headless_modal_host host(CRect(0, 0, 1024, 768));
    ui::plain_chooser_owner owner;
    host.set_chooser_owner(&owner);
    ui::file_dialog save;
    save.kind = ui::dialog_kind::save_file;
    save.file_types = {"qwis"};
    struct row {
        const char* name;
        std::string chosen;
        std::vector<modal_event> answers;
        bool confirmed;
        std::string path;
        int windows;
    };
    const row rows[] = {
        {"a new name gets the type", tmp / "take", {}, true, tmp / "take.qwis", 0},
        {"a name with the type stays", tmp / "song.QWIS", {}, true, tmp / "song.QWIS", 0},
        {"a file in the way, replaced", tmp / "song", {key(VKEY_RETURN)}, true, tmp / "song.qwis", 1},
        {"a file in the way, kept", tmp / "song", {key(VKEY_ESCAPE)}, false, "", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_chooser chooser("zenity", ui::chooser_outcome::answered, r.chosen);
        desktop_back_end desktop(host, &capture, {&chooser});
        const int opened = host.windows_opened();
        host.script(r.answers);
        const ui::file_dialog_answer answer = desktop.show_file_dialog(save);
        EXPECT_EQ(answer.confirmed, r.confirmed);
        EXPECT_EQ(answer.paths, r.confirmed ? std::vector<std::string>{r.path} : std::vector<std::string>{});
        EXPECT_EQ(host.windows_opened() - opened, r.windows);
    }
}

// What a chooser of another program answers is kept to what was asked: regular files for the
// open dialogs (it may show a FIFO, which must never be opened), folders for folder dialogs.
TEST(DesktopBackEnd, AChoosersAnswerKeepsOnlyWhatTheQuestionAskedFor) {
    testing_support::temp_folder tmp;
    const std::string file = tmp.file("take.wav", "x");
    const std::string folder = tmp.folder("takes");
    const std::string fifo = tmp / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string pipe_save = tmp / "pipe.qwis";
    ASSERT_EQ(::mkfifo(pipe_save.c_str(), 0644), 0);
    headless_modal_host host(CRect(0, 0, 1024, 768));
    ui::plain_chooser_owner owner;
    host.set_chooser_owner(&owner);
    struct row {
        const char* name;
        ui::dialog_kind kind;
        std::vector<std::string> chosen;
        std::vector<std::string> kept;  // empty: cancelled
    };
    const row rows[] = {
        {"a file", ui::dialog_kind::open_file, {file}, {file}},
        {"a FIFO is never opened", ui::dialog_kind::open_file, {fifo}, {}},
        {"a folder is no file", ui::dialog_kind::open_file, {folder}, {}},
        {"gone since", ui::dialog_kind::open_file, {tmp / "gone.wav"}, {}},
        {"several: only the files", ui::dialog_kind::open_files, {fifo, file, folder}, {file}},
        {"a folder", ui::dialog_kind::choose_folder, {folder}, {folder}},
        {"a file is no folder", ui::dialog_kind::choose_folders, {file, folder}, {folder}},
        {"a save onto a FIFO", ui::dialog_kind::save_file, {tmp / "pipe"}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        struct several_chooser : ui::file_chooser {
            std::vector<std::string> paths;
            std::string name() const override { return "zenity"; }
            ui::chooser_outcome run(const ui::file_dialog&, ui::chooser_owner&) override {
                ui::chooser_outcome outcome;
                outcome.kind = ui::chooser_outcome::answered;
                outcome.answer = {true, paths};
                return outcome;
            }
        } chooser;
        chooser.paths = r.chosen;
        desktop_back_end desktop(host, &capture, {&chooser});
        ui::file_dialog question;
        question.kind = r.kind;
        if (r.kind == ui::dialog_kind::save_file) question.file_types = {"qwis"};
        const ui::file_dialog_answer answer = desktop.show_file_dialog(question);
        EXPECT_EQ(answer.confirmed, !r.kept.empty());
        EXPECT_EQ(answer.paths, r.kept);
    }
    EXPECT_EQ(host.windows_opened(), 0);
}

TEST(DesktopBackEnd, FormsAreDrawnOverTheEditor) {
    headless_modal_host host(CRect(0, 0, 1024, 768));
    host.set_owner_area(CRect(600, 400, 1000, 700));
    desktop_back_end desktop(host, &capture);
    ui::form_dialog form;
    form.title = "Holvo Oberlune";
    ui::form_field bars;
    bars.name = "bars";
    bars.label = "bars";
    bars.text = "4";
    form.fields = {bars};
    form.buttons = {"Save", "Cancel"};
    form.cancel_button = 1;
    host.script({modal_event{modal_event::key, {}, 0, '8', 0}, key(VKEY_RETURN)});
    const ui::form_dialog_answer answer = desktop.show_form_dialog(form);
    EXPECT_EQ(answer.button, 0);
    EXPECT_EQ(answer.fields[0].text, "8");
    // Centred over the editor's area, moved inside the screen.
    const CRect w = host.last_window();
    EXPECT_EQ((w.left + w.right) / 2, 800);
    EXPECT_LE(w.bottom, 768);

    ui::pasteboard_content text;
    text.has_text = true;
    text.text = "copied";
    desktop.set_pasteboard(text);
    EXPECT_EQ(desktop.get_pasteboard().text, "copied");
}

} // namespace
