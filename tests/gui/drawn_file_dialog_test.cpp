// The drawn file dialog in the headless modal host: a folder made by the test with folders,
// files of two types, a FIFO, links and names that are not UTF-8, answered by keys and clicks;
// saves with and without a file in the way; a folder of 20,000 entries.
#include "gui/drawn_file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"

namespace {

using namespace platform::gui;
namespace ui = platform::ui;

const CRect screen(0, 0, 1024, 768);

std::string review(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

modal_event key(int32_t virtual_key, int32_t modifiers = 0) {
    modal_event e{modal_event::key, {}, virtual_key, 0, 0};
    e.modifiers = modifiers;
    return e;
}
modal_event typed(char c, int32_t modifiers = 0) {
    modal_event e{modal_event::key, {}, 0, c, 0};
    e.modifiers = modifiers;
    return e;
}
std::vector<modal_event> type(const std::string& text) {
    std::vector<modal_event> events;
    for (char c : text) {
        modal_event e = c == ' ' ? key(VKEY_SPACE) : typed(c);
        e.character = c;
        events.push_back(e);
    }
    return events;
}
// The whole text chosen, then the text typed over it.
std::vector<modal_event> fresh(const std::string& text) {
    std::vector<modal_event> events{typed('a', MODIFIER_COMMAND)};
    for (const modal_event& e : type(text)) events.push_back(e);
    return events;
}
CPoint middle(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
modal_event at(modal_event::kind_type kind, const CRect& r, int32_t buttons = kLButton, uint32_t time = 0) {
    modal_event e{kind, middle(r), 0, 0, 0};
    e.buttons = buttons;
    e.time = time;
    return e;
}
// A press and a release of the left button on the rectangle.
std::vector<modal_event> click(const CRect& r, int32_t modifiers = 0, uint32_t time = 0) {
    return {at(modal_event::mouse_down, r, kLButton | modifiers, time), at(modal_event::mouse_up, r, kLButton | modifiers, time)};
}
std::vector<modal_event> operator+(std::vector<modal_event> a, const std::vector<modal_event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Two presses close together; the dialog answers on the second press.
std::vector<modal_event> double_click(const CRect& r, uint32_t time = 1000) {
    return click(r, 0, time) + std::vector<modal_event>{at(modal_event::mouse_down, r, kLButton, time + 200)};
}

ui::file_dialog question(ui::dialog_kind kind, const std::string& start, std::vector<std::string> types = {},
                         std::string name = "") {
    ui::file_dialog q;
    q.kind = kind;
    q.start_folder = start;
    q.file_types = std::move(types);
    q.file_name = std::move(name);
    return q;
}

class DrawnFileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("HOME", tmp_.folder("home"));
        ui::set_file_places({{"my Oberlune", tmp_.folder("home/Oberlune")}, {"gone", tmp_ / "nowhere"}});
        root_ = tmp_.folder("music");
        tmp_.folder("music/Alpha");
        tmp_.file("music/Alpha/inside.wav", "x");
        tmp_.folder("music/beta");
        for (const char* name : {"a.wav", "B.WAV", "c.txt", "old.qwis", ".hidden.wav", "new\nline.wav", "\xff\xfe.wav"})
            tmp_.file(std::string("music/") + name, "x");
        ::mkfifo((root_ + "/fifo.wav").c_str(), 0644);
        ::mkfifo((root_ + "/pipe.qwis").c_str(), 0644);
        std::filesystem::create_directory_symlink(root_ + "/Alpha", root_ + "/link to alpha");
        std::filesystem::create_symlink(root_ + "/missing.wav", root_ + "/dangling.wav");
    }
    void TearDown() override { ui::set_file_places({}); }

    // The answer to the question for the events, and whether every event was used.
    ui::file_dialog_answer ask(const ui::file_dialog& q, const std::vector<modal_event>& events) {
        headless_modal_host host(screen);
        host.set_owner_area(CRect(100, 50, 998, 815));
        host.script(events);
        const ui::file_dialog_answer answer = drawn_file_dialog::run(q, host);
        left_ = host.events_left();
        last_window_ = host.last_window();
        return answer;
    }
    drawn_file_dialog layout(const ui::file_dialog& q) const { return drawn_file_dialog(q, ui::get_file_places(), tmp_ / "home"); }
    std::string in(const std::string& name) const { return root_ + "/" + name; }

    testing_support::temp_folder tmp_;
    testing_support::scoped_environment env_;
    std::string root_;
    std::size_t left_ = 0;
    CRect last_window_;
};

TEST_F(DrawnFileDialog, ListsFoldersFirstThenTheFilesTheFilterShowsAndNeverAFifo) {
    const drawn_file_dialog all = layout(question(ui::dialog_kind::open_file, root_));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < all.shown_count(); ++i) names.push_back(all.shown(i).name);
    // Links count as what they point to; hidden names, FIFOs and dangling links are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "link to alpha", "a.wav", "B.WAV", "c.txt",
                                                "new\nline.wav", "old.qwis", "\xff\xfe.wav"}));
    EXPECT_EQ(all.filter_label(), "all files");
    const drawn_file_dialog wav = layout(question(ui::dialog_kind::open_file, root_, {"wav"}));
    names.clear();
    for (std::size_t i = 0; i < wav.shown_count(); ++i) names.push_back(wav.shown(i).name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "link to alpha", "a.wav", "B.WAV", "new\nline.wav",
                                                "\xff\xfe.wav"}));
    // Named, the types are one filter, offered first, and "all files" after it.
    ui::file_dialog named = question(ui::dialog_kind::open_files, root_, {"wav", "qwis"});
    named.types_name = "audio and sets";
    const drawn_file_dialog grouped = layout(named);
    EXPECT_EQ(grouped.filter_label(), "audio and sets");
    names.clear();
    for (std::size_t i = 0; i < grouped.shown_count(); ++i) names.push_back(grouped.shown(i).name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "link to alpha", "a.wav", "B.WAV", "new\nline.wav",
                                                "old.qwis", "\xff\xfe.wav"}));
    const drawn_file_dialog folders = layout(question(ui::dialog_kind::choose_folder, root_, {"wav"}));
    EXPECT_EQ(folders.shown_count(), 3u);
    // The places: home, the program's folders that exist, the file system.
    ASSERT_EQ(all.place_count(), 3u);
    EXPECT_EQ(all.place(1).name, "my Oberlune");
    EXPECT_EQ(all.place(2).path, "/");
    // A start folder that is gone opens at home.
    EXPECT_EQ(layout(question(ui::dialog_kind::open_file, tmp_ / "gone")).folder(), tmp_ / "home");
}

TEST_F(DrawnFileDialog, OpensFilesByKeysAndClicks) {
    const ui::file_dialog one = question(ui::dialog_kind::open_file, root_, {"wav"});
    const ui::file_dialog several = question(ui::dialog_kind::open_files, root_, {"wav"});
    const drawn_file_dialog shown = layout(one);
    // Rows: Alpha, beta, link to alpha, a.wav, B.WAV, new\nline.wav, \xff\xfe.wav.
    const CRect alpha = shown.row_rect(0), a_wav = shown.row_rect(3), b_wav = shown.row_rect(4),
                odd = shown.row_rect(6);
    struct row {
        const char* name;
        ui::file_dialog q;
        std::vector<modal_event> events;
        bool confirmed;
        std::vector<std::string> paths;
    };
    const row rows[] = {
        {"Escape cancels", one, {key(VKEY_ESCAPE)}, false, {}},
        {"the window closes", one, {modal_event{}}, false, {}},
        {"the port is lost", one, {}, false, {}},
        {"typed letters find a name, Return opens it", one, type("b.") + std::vector{key(VKEY_RETURN)}, true, {in("B.WAV")}},
        {"a letter again moves on", one, type("a") + type("a") + std::vector{key(VKEY_RETURN)}, true, {in("a.wav")}},
        {"arrows and Return", one, {key(VKEY_END), key(VKEY_UP), key(VKEY_RETURN)}, true, {in("new\nline.wav")}},
        {"a name that is not UTF-8 is answered as it is", one, {key(VKEY_END), key(VKEY_RETURN)}, true, {in("\xff\xfe.wav")}},
        {"a double click", one, double_click(a_wav), true, {in("a.wav")}},
        {"two clicks far apart in time are no double click", one,
         click(a_wav, 0, 1000) + click(a_wav, 0, 3000) + std::vector{key(VKEY_ESCAPE)}, false, {}},
        {"Open with the selection", one, click(b_wav) + click(shown.accept_rect()), true, {in("B.WAV")}},
        {"Open with nothing chosen waits", one, click(shown.accept_rect()) + std::vector{key(VKEY_ESCAPE)}, false, {}},
        {"Cancel", one, click(b_wav) + click(shown.cancel_rect()), false, {}},
        {"into a folder by double click, then a file there", one,
         double_click(alpha) + std::vector{key(VKEY_DOWN), key(VKEY_RETURN)}, true,
         {in("Alpha/inside.wav")}},
        {"Backspace goes back up and stands on the folder left", one,
         double_click(alpha) + std::vector{key(VKEY_BACK), key(VKEY_RETURN), key(VKEY_DOWN),
                                                                    key(VKEY_RETURN)},
         true, {in("Alpha/inside.wav")}},
        {"shift extends a click to a range", several, click(a_wav) + click(odd, kShift) + std::vector{key(VKEY_RETURN)},
         true, {in("a.wav"), in("B.WAV"), in("new\nline.wav"), in("\xff\xfe.wav")}},
        {"ctrl adds and takes away", several,
         click(a_wav) + click(odd, kCommand) + click(b_wav, kCommand) + click(a_wav, kCommand) +
             std::vector{key(VKEY_RETURN)},
         true, {in("B.WAV"), in("\xff\xfe.wav")}},
        {"shift with the arrows", several, type("a.") + std::vector{key(VKEY_DOWN, MODIFIER_SHIFT), key(VKEY_RETURN)}, true,
         {in("a.wav"), in("B.WAV")}},
        {"one file only: shift does not extend", one, click(a_wav) + click(b_wav, kShift) + std::vector{key(VKEY_RETURN)},
         true, {in("B.WAV")}},
        {"a typed path to a file", one,
         click(shown.path_rect()) + std::vector{typed('a', MODIFIER_COMMAND)} + type(in("c.txt")) +
             std::vector{key(VKEY_RETURN)},
         true, {in("c.txt")}},
        {"a typed path to a FIFO opens nothing", one,
         click(shown.path_rect()) + std::vector{typed('a', MODIFIER_COMMAND)} + type(in("fifo.wav")) +
             std::vector{key(VKEY_RETURN), key(VKEY_ESCAPE)},
         false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const ui::file_dialog_answer answer = ask(r.q, r.events);
        EXPECT_EQ(answer.confirmed, r.confirmed);
        EXPECT_EQ(answer.paths, r.paths);
        EXPECT_EQ(left_, 0u);
    }
    // Centred over the editor's area, not the screen.
    EXPECT_EQ(last_window_.left, 100 + (898 - drawn_file_dialog::width) / 2);
}

TEST_F(DrawnFileDialog, ChoosesFoldersAndGoesToPlacesAndTypedPaths) {
    const ui::file_dialog one = question(ui::dialog_kind::choose_folder, root_);
    const ui::file_dialog several = question(ui::dialog_kind::choose_folders, root_);
    const drawn_file_dialog shown = layout(one);
    struct row {
        const char* name;
        ui::file_dialog q;
        std::vector<modal_event> events;
        std::vector<std::string> paths;
    };
    const row rows[] = {
        {"the selected folder", one, click(shown.row_rect(1)) + click(shown.accept_rect()), {in("beta")}},
        {"nothing selected: the folder shown", one, click(shown.accept_rect()), {root_}},
        {"Return enters, Return again chooses where it is", one, type("al") + std::vector{key(VKEY_RETURN), key(VKEY_RETURN)},
         {in("Alpha")}},
        {"several", several, click(shown.row_rect(0)) + click(shown.row_rect(1), kShift) + click(shown.accept_rect()),
         {in("Alpha"), in("beta")}},
        {"a place", one, click(shown.place_rect(1)) + click(shown.accept_rect()), {tmp_ / "home/Oberlune"}},
        {"the parent button, standing on the folder left", one, click(shown.up_rect()) + click(shown.accept_rect()),
         {root_}},
        {"the parent button, nothing chosen there", one,
         click(shown.up_rect()) + click(CRect(shown.list_rect().left + 20, shown.list_rect().bottom - 12, shown.list_rect().left + 40,
                   shown.list_rect().bottom - 4)) +
             click(shown.accept_rect()),
         {tmp_.path()}},
        {"a typed folder", one,
         click(shown.path_rect()) + std::vector{typed('a', MODIFIER_COMMAND)} + type("~/Oberlune") +
             std::vector{key(VKEY_RETURN), key(VKEY_RETURN)},
         {tmp_ / "home/Oberlune"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const ui::file_dialog_answer answer = ask(r.q, r.events);
        EXPECT_TRUE(answer.confirmed);
        EXPECT_EQ(answer.paths, r.paths);
        EXPECT_EQ(left_, 0u);
    }
}

TEST_F(DrawnFileDialog, SavesAskBeforeReplacingAndNeverReplaceAFifo) {
    const ui::file_dialog save = question(ui::dialog_kind::save_file, root_, {"qwis"}, "song.qwis");
    const drawn_file_dialog shown = layout(save);
    // The proposed name; its part before the extension is chosen, so typing replaces that.
    EXPECT_EQ(shown.name_text(), "song.qwis");
    // The confirmation: an alert whose Return is OK and Escape Cancel.
    struct row {
        const char* name;
        std::vector<modal_event> events;
        bool confirmed;
        std::string path;
        int windows;  // the dialog, and a confirmation when one was asked
    };
    const row rows[] = {
        {"the proposed name", {key(VKEY_RETURN)}, true, in("song.qwis"), 1},
        {"a typed name gets the type", type("take 2") + std::vector{key(VKEY_RETURN)}, true, in("take 2.qwis"), 1},
        {"a name with its type keeps it", fresh("Take.QWIS") + std::vector{key(VKEY_RETURN)}, true, in("Take.QWIS"), 1},
        {"a leading dash and quotes are a name like any", type("-it's") + std::vector{key(VKEY_RETURN)}, true,
         in("-it's.qwis"), 1},
        {"a file in the way: OK replaces it", fresh("old") + std::vector{key(VKEY_RETURN), key(VKEY_RETURN)}, true,
         in("old.qwis"), 2},
        {"a file in the way: Cancel keeps the dialog", fresh("old") + std::vector{key(VKEY_RETURN), key(VKEY_ESCAPE), key(VKEY_ESCAPE)},
         false, "", 2},
        {"a FIFO in the way is refused without asking", fresh("pipe") + std::vector{key(VKEY_RETURN), key(VKEY_ESCAPE)},
         false, "", 1},
        {"a folder's name opens it", fresh("Alpha") + std::vector{key(VKEY_RETURN)} + type("x") + std::vector{key(VKEY_RETURN)},
         true, in("Alpha/x.qwis"), 1},
        {"a path as the name", fresh("beta/y") + std::vector{key(VKEY_RETURN)}, true, in("beta/y.qwis"), 1},
        {"a path into a folder that is not there", fresh("gone/y") + std::vector{key(VKEY_RETURN), key(VKEY_ESCAPE)}, false,
         "", 1},
        {"an empty name waits", std::vector{typed('a', MODIFIER_COMMAND), key(VKEY_BACK), key(VKEY_RETURN), key(VKEY_ESCAPE)},
         false, "", 1},
        {"a click on a file takes its name", std::vector<modal_event>{} + click(shown.row_rect(3)) + click(shown.accept_rect()) +
                                                 std::vector{key(VKEY_RETURN)},
         true, in("old.qwis"), 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        headless_modal_host host(screen);
        host.script(r.events);
        const ui::file_dialog_answer answer = drawn_file_dialog::run(save, host);
        EXPECT_EQ(answer.confirmed, r.confirmed);
        EXPECT_EQ(answer.paths, r.confirmed ? std::vector<std::string>{r.path} : std::vector<std::string>{});
        EXPECT_EQ(host.windows_opened(), r.windows);
        EXPECT_EQ(host.events_left(), 0u);
    }
    // The FIFO was never opened: it is still there, and nothing waits on it.
    struct stat st {};
    ASSERT_EQ(::lstat(in("pipe.qwis").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DrawnFileDialog, TheFilterMenuChangesWhatIsListed) {
    const ui::file_dialog q = question(ui::dialog_kind::open_file, root_, {"qwis"});
    const drawn_file_dialog shown = layout(q);
    EXPECT_EQ(shown.shown_count(), 4u);  // three folders and old.qwis
    headless_modal_host host(screen);
    // The menu opens below the filter button: down twice to "all files", Return.
    host.script(click(shown.filter_rect()) +
                std::vector{key(VKEY_DOWN), key(VKEY_DOWN), key(VKEY_RETURN), key(VKEY_END), key(VKEY_RETURN)});
    const ui::file_dialog_answer answer = drawn_file_dialog::run(q, host);
    EXPECT_EQ(host.windows_opened(), 2);
    EXPECT_EQ(answer.paths, std::vector<std::string>{in("\xff\xfe.wav")});
}

TEST_F(DrawnFileDialog, AFolderOfTwentyThousandEntriesListsAndDrawsOnlyItsVisibleRows) {
    const std::string big = tmp_.folder("big");
    for (int i = 0; i < 20000; ++i) std::ofstream(big + "/take " + std::to_string(100000 + i) + ".wav");
    tmp_.folder("big/zz folder");
    drawn_file_dialog dialog(question(ui::dialog_kind::open_files, big, {"wav"}), {}, tmp_ / "home");
    ASSERT_EQ(dialog.shown_count(), 20001u);
    EXPECT_EQ(dialog.shown(0).name, "zz folder");
    COffscreenContext picture(drawn_file_dialog::width, drawn_file_dialog::height);
    dialog.draw(&picture);
    EXPECT_EQ(std::size_t(dialog.rows_drawn()), dialog.visible_rows());
    for (const modal_event& e : {key(VKEY_END), key(VKEY_UP, MODIFIER_SHIFT)}) dialog.handle(e);
    dialog.draw(&picture);
    EXPECT_EQ(dialog.first_visible(), 20001u - dialog.visible_rows());
    EXPECT_EQ(dialog.selection(), (std::vector<std::size_t>{19999, 20000}));
    EXPECT_TRUE(picture.savePNG(review("file_dialog_big_folder.png")));
    for (const modal_event& e : type("take 110")) dialog.handle(e);
    ASSERT_EQ(dialog.selection().size(), 1u);
    EXPECT_EQ(dialog.shown(dialog.selection()[0]).name, "take 110000.wav");
}

TEST_F(DrawnFileDialog, AFolderThatCannotBeReadSaysSoAndTheDialogStaysWhereItWas) {
    const std::string vanishing = tmp_.folder("music/vanishing");
    drawn_file_dialog dialog(question(ui::dialog_kind::open_file, root_), {}, tmp_ / "home");
    for (const modal_event& e : type("va")) dialog.handle(e);
    // Gone between the listing and the double click.
    std::filesystem::remove(vanishing);
    dialog.handle(key(VKEY_RETURN));
    EXPECT_EQ(dialog.folder(), root_);
    EXPECT_NE(dialog.status().find("cannot open"), std::string::npos);
}

TEST_F(DrawnFileDialog, IsDrawnForReview) {
    for (const auto& [file, q] : {std::pair{"file_dialog_open.png", question(ui::dialog_kind::open_files, root_, {"wav"})},
                                  std::pair{"file_dialog_save.png", question(ui::dialog_kind::save_file, root_, {"qwis"}, "song.qwis")},
                                  std::pair{"file_dialog_folder.png", question(ui::dialog_kind::choose_folder, root_)}}) {
        drawn_file_dialog dialog(q, ui::get_file_places(), tmp_ / "home");
        dialog.handle(key(VKEY_DOWN));
        COffscreenContext picture(drawn_file_dialog::width, drawn_file_dialog::height);
        dialog.draw(&picture);
        EXPECT_TRUE(picture.savePNG(review(file)));
    }
}

} // namespace
