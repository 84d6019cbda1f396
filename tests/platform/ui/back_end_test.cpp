#include "ui/back_end.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/scripted_back_end.h"

namespace {

using namespace platform::ui;

std::vector<std::string> g_questions;
void capture(const std::string& text) { g_questions.push_back(text); }

alert make_alert(std::vector<std::string> buttons, int cancel) {
    alert a;
    a.title = "Holvo Oberlune";
    a.message = "question";
    a.buttons = std::move(buttons);
    a.cancel_button = cancel;
    return a;
}

TEST(HeadlessBackEnd, AnswersDefaultOrCancelAtOnceAndLogsTheQuestion) {
    g_questions.clear();
    headless_back_end headless(&capture);
    struct row {
        alert question;
        int expected;
    };
    const row rows[] = {
        {make_alert({"OK"}, -1), 0},
        {make_alert({"OK", "Cancel"}, 1), 1},
        {make_alert({"Yes", "No"}, 1), 1},
        {make_alert({"Save", "Discard", "Cancel"}, 2), 2},
        {make_alert({}, -1), 0},
        {make_alert({"OK"}, 7), 0}, // a cancel index outside the buttons is ignored
    };
    for (const row& r : rows) EXPECT_EQ(headless.show_alert(r.question), r.expected);

    file_dialog open;
    open.title = "Import Samples";
    open.start_folder = "/somewhere";
    const file_dialog_answer answer = headless.show_file_dialog(open);
    EXPECT_FALSE(answer.confirmed);
    EXPECT_TRUE(answer.paths.empty());

    pop_up_menu menu;
    menu_item cut, separator, paste;
    cut.title = "cut";
    separator.separator = true;
    paste.title = "paste";
    menu.items = {cut, separator, paste};
    EXPECT_TRUE(headless.show_pop_up_menu(menu).empty());

    ASSERT_EQ(g_questions.size(), 8u);
    EXPECT_EQ(g_questions[1], "alert \"Holvo Oberlune\": \"question\" [\"OK\", \"Cancel\"]; no one to ask, answered \"Cancel\"");
    EXPECT_EQ(g_questions[6], "open file dialog \"Import Samples\" in \"/somewhere\"; no one to ask, cancelled");
    EXPECT_EQ(g_questions[7], "pop-up menu [\"cut\", \"paste\"]; no one to ask, nothing chosen");
}

TEST(HeadlessBackEnd, IsTheDefaultAndLogsWhereItIsTold) {
    g_questions.clear();
    set_question_log(&capture);
    EXPECT_EQ(get_back_end().show_alert(make_alert({"Yes", "No"}, 1)), 1);
    set_question_log(nullptr);
    EXPECT_EQ(g_questions.size(), 1u);
}

TEST(ScriptedBackEnd, ReplaysQueuedAnswersThenFallsBackToCancel) {
    scripted_back_end script;
    {
        scoped_back_end installed(script);
        EXPECT_EQ(&get_back_end(), &script);
        script.queue_alert_answer(0);
        script.queue_alert_answer(2);
        script.queue_file_dialog_answer({true, {"/a", "/b"}});
        script.queue_menu_answer({1, 0});

        EXPECT_EQ(get_back_end().show_alert(make_alert({"OK", "Cancel"}, 1)), 0);
        EXPECT_EQ(get_back_end().show_alert(make_alert({"Save", "Discard", "Cancel"}, 2)), 2);
        EXPECT_EQ(get_back_end().show_alert(make_alert({"OK", "Cancel"}, 1)), 1) << "queue empty: cancel";
        file_dialog dialog;
        dialog.kind = dialog_kind::open_files;
        const file_dialog_answer answer = get_back_end().show_file_dialog(dialog);
        EXPECT_TRUE(answer.confirmed);
        EXPECT_EQ(answer.paths, (std::vector<std::string>{"/a", "/b"}));
        EXPECT_FALSE(get_back_end().show_file_dialog(dialog).confirmed);
        EXPECT_EQ(get_back_end().show_pop_up_menu({}), (menu_choice{1, 0}));
        EXPECT_TRUE(get_back_end().show_pop_up_menu({}).empty());
    }
    EXPECT_NE(&get_back_end(), &script) << "the previous back-end is back";
    EXPECT_EQ(script.alerts_asked().size(), 3u);
    EXPECT_EQ(script.dialogs_asked().size(), 2u);
    EXPECT_EQ(script.menus_asked().size(), 2u);
    EXPECT_EQ(script.unanswered(), 3);
}

TEST(ScriptedBackEnd, AnswersQuestionsFromSeveralThreads) {
    scripted_back_end script;
    for (int i = 0; i < 200; ++i) script.queue_alert_answer(0);
    std::vector<std::thread> threads;
    std::vector<int> answers(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) answers[t] += script.show_alert(make_alert({"OK", "Cancel"}, 1));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(answers[0] + answers[1] + answers[2] + answers[3], 200) << "200 OK answers, then 200 cancels";
    EXPECT_EQ(script.unanswered(), 200);
}

TEST(BackEnd, PasteboardKeepsOneKindAtATime) {
    headless_back_end headless(nullptr);
    EXPECT_FALSE(headless.get_pasteboard().has_text);
    pasteboard_content text;
    text.has_text = true;
    text.text = "zone data";
    headless.set_pasteboard(text);
    EXPECT_EQ(headless.get_pasteboard().text, "zone data");
    pasteboard_content files;
    files.has_files = true;
    files.files = {"/x.wav"};
    headless.set_pasteboard(files);
    EXPECT_FALSE(headless.get_pasteboard().has_text);
    EXPECT_EQ(headless.get_pasteboard().files, (std::vector<std::string>{"/x.wav"}));
}

} // namespace

namespace {

using namespace platform::ui;

list_dialog make_list(std::vector<std::string> buttons, int cancel) {
    list_dialog d;
    d.title = "Holvo Oberlune";
    d.message = "kick.wav";
    d.rows = {"/Drums", "/Old/Drums (image file)"};
    d.buttons = std::move(buttons);
    d.cancel_button = cancel;
    return d;
}

TEST(ListDialog, HeadlessAnswersTheCancelButtonWithNoRowAndLogsTheRows) {
    g_questions.clear();
    headless_back_end headless(&capture);
    const list_dialog_answer answer =
        headless.show_list_dialog(make_list({"Back", "Ignore", "Select", "Abort"}, 1));
    EXPECT_EQ(answer.button, 1);
    EXPECT_EQ(answer.row, -1);
    EXPECT_EQ(headless.show_list_dialog(make_list({"OK"}, -1)).button, 0) << "no cancel button: the default";
    ASSERT_EQ(g_questions.size(), 2u);
    EXPECT_EQ(g_questions[0],
              "list dialog \"Holvo Oberlune\": \"kick.wav\" rows [\"/Drums\", \"/Old/Drums (image "
              "file)\"] [\"Back\", \"Ignore\", \"Select\", \"Abort\"]; no one to ask, answered \"Ignore\"");
}

TEST(ListDialog, ScriptedReplaysButtonAndRowThenFallsBackToCancel) {
    scripted_back_end script;
    scoped_back_end installed(script);
    script.queue_list_answer({2, 1});
    const list_dialog question = make_list({"Back", "Ignore", "Select", "Abort"}, 1);
    const list_dialog_answer chosen = get_back_end().show_list_dialog(question);
    EXPECT_EQ(chosen.button, 2);
    EXPECT_EQ(chosen.row, 1);
    const list_dialog_answer unanswered = get_back_end().show_list_dialog(question);
    EXPECT_EQ(unanswered.button, 1);
    EXPECT_EQ(unanswered.row, -1);
    EXPECT_EQ(script.lists_asked().size(), 2u);
    EXPECT_EQ(script.lists_asked()[0].rows, question.rows);
    EXPECT_EQ(script.unanswered(), 1);
}

form_dialog make_form() {
    form_dialog form;
    form.title = "Holvo Oberlune - Midi File Import";
    form.message = "key";
    form.fields = {{"key", "Key", false, false, "C3"}, {"sections", "One section per zone", true, false, ""}};
    form.buttons = {"OK", "Cancel"};
    form.cancel_button = 1;
    return form;
}

TEST(FormDialog, HeadlessCancelsAndKeepsTheFields) {
    g_questions.clear();
    headless_back_end headless(&capture);
    const form_dialog_answer answer = headless.show_form_dialog(make_form());
    EXPECT_EQ(answer.button, 1);
    ASSERT_EQ(answer.fields.size(), 2u);
    EXPECT_EQ(answer.fields[0].text, "C3");
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0], "form \"Holvo Oberlune - Midi File Import\": \"key\" fields [\"Key\", \"One section "
                              "per zone\"] [\"OK\", \"Cancel\"]; no one to ask, answered \"Cancel\"");
}

TEST(FormDialog, ScriptedFillsTheNamedFieldsThenFallsBackToCancel) {
    scripted_back_end script;
    scoped_back_end installed(script);
    script.queue_form_answer({0, {{"key", "A-1"}, {"nothing", "x"}}, {{"sections", true}}});
    const form_dialog_answer answer = get_back_end().show_form_dialog(make_form());
    EXPECT_EQ(answer.button, 0);
    EXPECT_EQ(answer.fields[0].text, "A-1");
    EXPECT_TRUE(answer.fields[1].on);
    EXPECT_EQ(get_back_end().show_form_dialog(make_form()).button, 1);
    EXPECT_EQ(script.forms_asked().size(), 2u);
    EXPECT_EQ(script.unanswered(), 1);
}

} // namespace
