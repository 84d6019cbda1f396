// Every kind of question Oberlune asks, as the code makes it, drawn over the whole editor in a
// host's window under Xvfb: the alerts (one button; OK and Cancel; Yes and No; save changes;
// a file not found), the list of found files and the forms. Another person clicks the middle
// of each button through the X server: every button lies whole inside its window, the window
// on the screen and no wider than the editor, and the click answers that button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/pools/sample_dialogs.h"
#include "audio/url/sample_url.h"
#include "base/platform/dialogs.h"
#include "engine/import/import_mode.h"
#include "gui/drawn_dialog.h"
#include "gui/drawn_form.h"
#include "plugin/modal_dialogs.h"
#include "ui/scripted_back_end.h"
#include "editor_in_window.h"
#include "person.h"

namespace {

namespace ui = platform::ui;
using platform::gui::CRect;

// A question as the back-end gets it, the places of its buttons as it lays them out, and the
// back-end's call that shows it; the answer is the button pressed.
struct question {
    std::string name;
    std::vector<CRect> buttons;
    CRect size;
    std::function<int()> show;
};

std::vector<CRect> buttons_of(const platform::gui::drawn_dialog& d) {
    std::vector<CRect> out;
    for (std::size_t i = 0; i < d.button_count(); ++i) out.push_back(d.button_rect(int(i)));
    return out;
}

// What the code asks, recorded by the scripted back-end (which answers as nobody would).
std::vector<question> every_question() {
    ui::scripted_back_end recorder;
    {
        ui::scoped_back_end scope(recorder);
        const std::string long_text =
            "The program \"Concert Grand Sustain Pedal Down\" was changed. Do you want to save the changes "
            "before loading another one? Changes you do not save are lost.";
        platform::message_box("Please select a new path before pressing the Select Button!", platform::alert_title);
        platform::message_box_ok_cancel(long_text, platform::alert_title);
        platform::message_box_yes_no(long_text, platform::alert_title);
        platform::ask_save_changes(platform::alert_title, long_text);
        platform::run_sample_not_found_dialog("Concert Grand C3 Sustain Pedal Down.wav",
                                              "Holvo Concert Grand/Samples/Sustain/Pedal Down/Stereo Close",
                                              quendel::filez::sample_url::kind_package, nullptr,
                                              "The disk that holds it is not mounted.");
        std::vector<quendel::filez::sample_url> found = {
            quendel::filez::sample_url(quendel::filez::sample_url::kind_audio, "/Grand/Close/C3.wav"),
            quendel::filez::sample_url(quendel::filez::sample_url::kind_package, "/Grand/Far/C3.wav")};
        quendel::filez::sample_url chosen;
        platform::run_search_result_dialog("C3.wav", "Grand/Close", quendel::filez::sample_url::kind_audio, found,
                                           chosen, nullptr);
        platform::run_midi_import_dialog(nullptr);
        import_mode mode;
        platform::run_audio_import_dialog(mode, nullptr);
        save_program_info program;
        program.name = "Concert Grand";
        platform::run_save_midi_program_dialog(program);
        export_mode slices;
        platform::run_slice_export_dialog(slices, nullptr);
    }
    std::vector<question> out;
    for (const ui::alert& a : recorder.alerts_asked()) {
        const platform::gui::drawn_dialog layout(a);
        std::string name = "alert";
        for (const std::string& b : a.buttons) name += " / " + b;
        out.push_back({name, buttons_of(layout), layout.size(), [a] { return ui::get_back_end().show_alert(a); }});
    }
    for (const ui::list_dialog& l : recorder.lists_asked()) {
        const platform::gui::drawn_dialog layout(l);
        out.push_back({"list " + l.title, buttons_of(layout), layout.size(),
                       [l] { return ui::get_back_end().show_list_dialog(l).button; }});
    }
    for (const ui::form_dialog& f : recorder.forms_asked()) {
        const platform::gui::drawn_form layout(f);
        std::vector<CRect> buttons;
        for (std::size_t i = 0; i < f.buttons.size(); ++i) buttons.push_back(layout.button_rect(i));
        out.push_back({"form " + f.title, buttons, layout.size(),
                       [f] { return ui::get_back_end().show_form_dialog(f).button; }});
    }
    return out;
}

class QuestionsInWindow : public x11_test::editor_in_window {};

TEST_F(QuestionsInWindow, EveryButtonOfEveryQuestionShowsWholeAndAClickAtItsMiddleAnswersIt) {
    add_layers(1);
    ASSERT_NO_FATAL_FAILURE(open());
    {
        x11_test::person p;
        ASSERT_TRUE(p.can_act()) << "the X server has no XTest";
    }
    const std::vector<question> questions = every_question();
    // Five alerts (one of them the file not found), the found files, four forms.
    ASSERT_EQ(questions.size(), 10u);
    XWindowAttributes screen{};
    XGetWindowAttributes(host->display(), host->root(), &screen);
    for (const question& q : questions) {
        SCOPED_TRACE(q.name);
        ASSERT_FALSE(q.buttons.empty());
        EXPECT_LE(q.size.width(), 898);
        for (std::size_t i = 0; i < q.buttons.size(); ++i) {
            SCOPED_TRACE("button " + std::to_string(i));
            const CRect b = q.buttons[i];
            const bool inside = b.left >= 0 && b.top >= 0 && b.right <= q.size.right && b.bottom <= q.size.bottom &&
                                b.width() > 0 && b.height() > 0;
            EXPECT_TRUE(inside) << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << " in "
                                << q.size.width() << " x " << q.size.height();
            CRect shown;
            bool answered_by_click = false;
            x11_test::person p;
            p.note_present();
            std::thread other([&] {
                const Window w = p.wait_window();
                if (!w) return;
                shown = p.where(w);
                // A button outside its window takes no click: Return ends the question then.
                if (inside) {
                    p.click_in(w, b);
                    answered_by_click = p.wait_gone(w);
                }
                if (!answered_by_click) p.key(XK_Return);
            });
            const int answer = q.show();
            other.join();
            EXPECT_TRUE(answered_by_click);
            EXPECT_EQ(answer, int(i));
            EXPECT_EQ(shown.width(), q.size.width());
            EXPECT_EQ(shown.height(), q.size.height());
            EXPECT_GE(shown.left, 0);
            EXPECT_GE(shown.top, 0);
            EXPECT_LE(shown.right, screen.width);
            EXPECT_LE(shown.bottom, screen.height);
            idle();
        }
    }
}

} // namespace
