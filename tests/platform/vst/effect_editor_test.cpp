#include "vst/effect_editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"
#include "ui/question_fiber.h"
#include "ui/question_scope.h"
#include "vst/audio_effect.h"

namespace {

using namespace std::chrono_literals;
namespace ui = platform::ui;

// An editor whose idle asks questions as the toolkit's do: each waits in a scope named by the
// host's window, in rounds, until it is answered or told to end.
class asking_editor : public platform::vst::effect_editor {
public:
    using effect_editor::effect_editor;

    void idle() override {
        ++idles;
        if (questions_to_ask > 0) {
            --questions_to_ask;
            const std::string answer = ask();
            std::lock_guard<std::mutex> hold(lock);
            answers->push_back(answer);
        }
    }
    bool onKeyDown(VstKeyCode&) override {
        ++keys;
        keys_on_fiber += ui::question_fiber::on_fiber() ? 1 : 0;
        return true;
    }

    std::string ask() {
        ui::question_scope scope(getSystemWindow());
        ++open_questions;
        std::string answer = "cancelled";
        while (!scope.ended()) {
            if (answer_now.exchange(false)) {
                // A confirmation over the question, as a save's "replace?" is.
                answer = nested ? "confirmed " + ask() : "chosen";
                break;
            }
            ++rounds;
            if (!ui::question_fiber::suspend_current()) std::this_thread::sleep_for(1ms);
        }
        --open_questions;
        return answer;
    }
    std::vector<std::string> taken_answers() {
        std::lock_guard<std::mutex> hold(lock);
        return *answers;
    }

    std::atomic<int> questions_to_ask{0};
    std::atomic<int> open_questions{0};
    std::atomic<int> idles{0};
    std::atomic<int> rounds{0};
    std::atomic<int> keys{0};
    std::atomic<int> keys_on_fiber{0};
    std::atomic<bool> answer_now{false};
    bool nested = false;
    std::mutex lock;
    // Outlives the editor, for the rows where the instance goes.
    std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
};

class editor_effect : public platform::vst::audio_effect {
public:
    editor_effect() : audio_effect(nullptr, 1, 1) {
        auto made = std::make_unique<asking_editor>(this);
        editor = made.get();
        setEditor(std::move(made));
    }
    void processReplacing(float**, float**, int32_t) override {}
    int32_t setChunk(void*, intptr_t, bool) override {
        questions_at_set_chunk = editor->open_questions.load();
        return 1;
    }

    asking_editor* editor;
    int questions_at_set_chunk = -1;
};

struct plugin {
    editor_effect* effect = new editor_effect;
    AEffect* e = effect->getAeffect();
    int window = 0;

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
    }
    void open() { ASSERT_EQ(call(effEditOpen, 0, 0, &window), 1); }
    void release() {
        if (e) call(effClose);
        e = nullptr;
    }
    ~plugin() { release(); }
};

TEST(effect_editor, a_question_gives_the_host_its_thread_back_and_each_idle_is_a_round_of_it) {
    plugin p;
    p.open();
    asking_editor& editor = *p.effect->editor;
    editor.questions_to_ask = 1;
    p.call(effEditIdle);
    EXPECT_EQ(editor.open_questions, 1) << "the idle returned with the question open";
    EXPECT_TRUE(editor.question_waiting());
    // While it waits the rest of the editor's work waits with it, and keys stay the host's.
    VstKeyCode key{'a', 0, 0};
    EXPECT_EQ(p.call(effEditKeyDown, 'a', 0, &key), 0);
    EXPECT_EQ(editor.keys, 0);
    const int rounds = editor.rounds;
    p.call(effEditIdle);
    p.call(effEditIdle);
    EXPECT_EQ(editor.rounds, rounds + 2);
    EXPECT_EQ(editor.idles, 1);
    editor.answer_now = true;
    p.call(effEditIdle);
    EXPECT_EQ(editor.taken_answers(), std::vector<std::string>{"chosen"});
    EXPECT_FALSE(editor.question_waiting());
    p.call(effEditIdle);
    EXPECT_EQ(editor.idles, 2) << "the next idle is the editor's own again";
    EXPECT_EQ(p.call(effEditKeyDown, 'a', 0, &key), 1);
}

// Keys come on the editor's stack from the thread that idles it; from another thread (Ardour
// sends keys from its main thread) they run in place, where a question they ask can go on.
TEST(effect_editor, keys_run_on_the_editors_stack_only_from_the_thread_that_idles_it) {
    plugin p;
    p.open();
    asking_editor& editor = *p.effect->editor;
    VstKeyCode key{'a', 0, 0};
    p.call(effEditIdle);
    EXPECT_EQ(p.call(effEditKeyDown, 'a', 0, &key), 1);
    EXPECT_EQ(editor.keys_on_fiber, 1);
    std::thread([&] { EXPECT_EQ(p.call(effEditKeyDown, 'a', 0, &key), 1); }).join();
    EXPECT_EQ(editor.keys, 2);
    EXPECT_EQ(editor.keys_on_fiber, 1);
}

// Closing or replacing while a question waits: the question and any it opened end cancelled
// before the host's call goes on, whichever call and thread it is.
TEST(effect_editor, the_host_closing_or_replacing_ends_a_waiting_question_first) {
    const struct {
        const char* name;
        int32_t opcode;
        bool nested;
    } rows[] = {
        {"effEditClose", effEditClose, false},
        {"effEditClose over a confirmation", effEditClose, true},
        {"effEditOpen on another window", effEditOpen, false},
        {"effSetChunk", effSetChunk, false},
        {"effClose", effClose, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        plugin p;
        p.open();
        asking_editor& editor = *p.effect->editor;
        editor.nested = r.nested;
        editor.questions_to_ask = 1;
        p.call(effEditIdle);
        if (r.nested) {
            editor.answer_now = true;
            p.call(effEditIdle);
        }
        ASSERT_EQ(editor.open_questions, r.nested ? 2 : 1);
        int other = 0;
        char chunk[4] = {};
        if (r.opcode == effClose) {
            const auto answers = editor.answers;
            p.release();
            EXPECT_EQ(*answers, std::vector<std::string>{"cancelled"});
            continue;
        }
        if (r.opcode == effEditOpen) p.call(effEditOpen, 0, 0, &other);
        if (r.opcode == effSetChunk) p.call(effSetChunk, 0, sizeof chunk, chunk);
        if (r.opcode == effEditClose) p.call(effEditClose);
        EXPECT_EQ(editor.open_questions, 0);
        EXPECT_EQ(editor.taken_answers(),
                  std::vector<std::string>{r.nested ? "confirmed cancelled" : "cancelled"});
        if (r.opcode == effSetChunk) {
            EXPECT_EQ(p.effect->questions_at_set_chunk, 0) << "the state came after the question ended";
            // The editor stays open and asks again as usual.
            editor.questions_to_ask = 1;
            p.call(effEditIdle);
            EXPECT_EQ(editor.open_questions, 1);
        }
    }
}

// As Ardour does: its GUI thread calls effEditIdle holding a lock of the plug-in's; removing
// the plug-in, its main thread takes that lock, asks the GUI thread to close the editor, and
// waits for it.
TEST(effect_editor, a_host_that_idles_under_its_own_lock_gets_it_while_a_question_waits) {
    plugin p;
    p.open();
    asking_editor& editor = *p.effect->editor;
    editor.questions_to_ask = 1;
    std::mutex host_lock;
    std::condition_variable changed;
    bool destroy = false, stop = false;
    std::thread gui([&] {
        for (;;) {
            std::unique_lock<std::mutex> hold(host_lock);
            if (stop) return;
            if (destroy) {
                p.call(effEditClose);
                destroy = false;
                changed.notify_all();
            } else {
                p.call(effEditIdle);
            }
            hold.unlock();
            std::this_thread::sleep_for(5ms);
        }
    });
    ASSERT_TRUE(testing_support::wait_until([&] { return editor.open_questions == 1; }));
    {
        // The host takes its lock between two idles while the question still waits; an idle
        // that held it until the answer would keep it to the hang limit.
        ASSERT_TRUE(testing_support::wait_until([&] { return host_lock.try_lock(); })) << "the host got its lock";
        std::unique_lock<std::mutex> hold(host_lock, std::adopt_lock);
        EXPECT_EQ(editor.open_questions, 1) << "the question waits while the host holds its lock";
        destroy = true;
        EXPECT_TRUE(changed.wait_for(hold, testing_support::hang_limit, [&] { return !destroy; })) << "the editor closed";
        stop = true;
    }
    gui.join();
    EXPECT_EQ(editor.taken_answers(), std::vector<std::string>{"cancelled"});
    EXPECT_FALSE(editor.isOpen());
}

// effEditClose from a thread of its own while the host's GUI thread idles the editor: the
// question ends on the GUI thread's next idle, and the close waits for that, not for a person.
TEST(effect_editor, a_close_from_another_thread_ends_the_question_on_the_thread_that_asked) {
    plugin p;
    p.open();
    asking_editor& editor = *p.effect->editor;
    editor.questions_to_ask = 1;
    std::atomic<bool> stop{false};
    std::thread gui([&] {
        while (!stop) {
            p.call(effEditIdle);
            std::this_thread::sleep_for(5ms);
        }
    });
    ASSERT_TRUE(testing_support::wait_until([&] { return editor.open_questions == 1; }));
    // No one answers: a close that waited for an answer would never return.
    p.call(effEditClose);
    EXPECT_EQ(editor.open_questions, 0);
    EXPECT_EQ(editor.taken_answers(), std::vector<std::string>{"cancelled"});
    stop = true;
    gui.join();
}

} // namespace
