#include "vst/effect_editor.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sys/critical_region.h"
#include "base/test_wait.h"
#include "ui/question_fiber.h"
#include "ui/question_scope.h"
#include "vst/audio_effect.h"

namespace {

using namespace std::chrono_literals;
namespace ui = platform::ui;

// The process's open eventfds: one for each question scope.
int open_eventfds() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(d)) {
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "anon_inode:[eventfd]")
                ++count;
        }
        closedir(d);
    }
    return count;
}

// An editor whose idle asks questions as the toolkit's do: each waits in a scope named by the
// host's window, in rounds, until it is answered or told to end. The idle holds a region of the
// editor's while it asks, as the real editor's pass holds its regions; with window_scope set,
// every question waits in one scope made when the editor opens, as the X11 port's do. With
// call_host_first set, the next idle first calls the host (audioMasterIdle), which may call the
// editor again from inside that call; a key asks too while a question is due.
class asking_editor : public platform::vst::effect_editor {
public:
    using effect_editor::effect_editor;
    ~asking_editor() override { *region_held_when_gone = region.is_held(); }

    bool open(void* parent) override {
        if (!effect_editor::open(parent)) return false;
        if (window_scope) scope_ = std::make_unique<ui::question_scope>(parent);
        return true;
    }
    void close() override {
        scope_.reset();
        effect_editor::close();
    }
    void idle() override {
        if (call_host_first.exchange(false)) {
            getEffect()->callHost(audioMasterIdle);
            return;
        }
        ++idles;
        ask_if_due();
    }
    bool onKeyDown(VstKeyCode&) override {
        ++keys;
        keys_on_fiber += ui::question_fiber::on_fiber() ? 1 : 0;
        ask_if_due();
        return true;
    }
    void ask_if_due() {
        if (questions_to_ask > 0) {
            std::lock_guard<platform::sys::critical_region> hold(region);
            --questions_to_ask;
            const std::string answer = ask();
            std::lock_guard<std::mutex> hold_answers(lock);
            answers->push_back(answer);
        }
    }

    std::string ask() {
        std::unique_ptr<ui::question_scope> own;
        if (!scope_) own = std::make_unique<ui::question_scope>(getSystemWindow());
        const ui::question_scope& scope = scope_ ? *scope_ : *own;
        ++open_questions;
        ++*questions_left;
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
        --*questions_left;
        return answer;
    }
    std::vector<std::string> taken_answers() {
        std::lock_guard<std::mutex> hold(lock);
        return *answers;
    }
    // Whether another thread could enter the region now.
    bool region_free_elsewhere() {
        bool entered = false;
        std::thread([&] {
            entered = region.try_enter();
            if (entered) region.leave();
        }).join();
        return entered;
    }

    std::atomic<int> questions_to_ask{0};
    std::atomic<int> open_questions{0};
    std::atomic<int> idles{0};
    std::atomic<int> rounds{0};
    std::atomic<int> keys{0};
    std::atomic<int> keys_on_fiber{0};
    std::atomic<bool> answer_now{false};
    std::atomic<bool> call_host_first{false};
    bool nested = false;
    bool window_scope = false;
    platform::sys::critical_region region;
    std::mutex lock;
    // Outlive the editor, for the rows where the instance goes.
    std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<bool> region_held_when_gone = std::make_shared<bool>(false);
    std::shared_ptr<std::atomic<int>> questions_left = std::make_shared<std::atomic<int>>(0);

private:
    std::unique_ptr<ui::question_scope> scope_;
};

// Holds the host's calls of some opcodes just inside the instance (admitted, counted as running)
// until they are let go.
class entry_gate {
public:
    void hold(int32_t opcode) {
        std::lock_guard<std::mutex> guard(lock_);
        held_.insert(opcode);
    }
    void let_go(int32_t opcode) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            held_.erase(opcode);
        }
        changed_.notify_all();
    }
    // Until a call of the opcode waits here.
    void wait_arrived(int32_t opcode) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return arrived_.count(opcode) != 0; });
    }
    void pass(int32_t opcode) {
        std::unique_lock<std::mutex> guard(lock_);
        if (held_.count(opcode) == 0) return;
        arrived_.insert(opcode);
        changed_.notify_all();
        changed_.wait(guard, [&] { return held_.count(opcode) == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::set<int32_t> held_, arrived_;
};

// The host's answer to audioMasterIdle: it idles its editors, or sends the key it has, from
// inside the plug-in's call, as hosts that run their event loop there do.
intptr_t host_that_idles_inside_calls(AEffect* e, int32_t opcode, int32_t, intptr_t, void*, float);

class editor_effect : public platform::vst::audio_effect {
public:
    editor_effect() : audio_effect(&host_that_idles_inside_calls, 1, 1) {
        auto made = std::make_unique<asking_editor>(this);
        editor = made.get();
        setEditor(std::move(made));
    }
    void processReplacing(float**, float**, int32_t) override {}
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override {
        if (gate) gate->pass(opcode);
        return audio_effect::dispatcher(opcode, index, value, ptr, opt);
    }
    // As the plug-in object puts a state in place: inside the editor's region.
    int32_t setChunk(void*, intptr_t, bool) override {
        platform::vst::effect_editor::work_hold work(editor);
        std::lock_guard<platform::sys::critical_region> hold(editor->region);
        questions_at_set_chunk = editor->open_questions.load();
        return 1;
    }

    asking_editor* editor;
    int questions_at_set_chunk = -1;
    // The test's, outliving the instance.
    entry_gate* gate = nullptr;
    // What the host calls from inside audioMasterIdle: effEditIdle, effEditKeyDown, or nothing.
    std::atomic<int32_t> called_inside_idle{0};
};

intptr_t host_that_idles_inside_calls(AEffect* e, int32_t opcode, int32_t, intptr_t, void*, float) {
    auto* effect = static_cast<editor_effect*>(platform::vst::audio_effect::from_effect(e));
    if (opcode != audioMasterIdle || effect == nullptr) return 0;
    VstKeyCode key{'a', 0, 0};
    switch (effect->called_inside_idle.load()) {
    case effEditIdle: e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f); break;
    case effEditKeyDown: e->dispatcher(e, effEditKeyDown, 'a', 0, &key, 0.0f); break;
    default: break;
    }
    return 1;
}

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

// Runs a host's call on a thread of its own and waits for it to return. The wait has no time
// budget; past a minute the call hangs, which fails the test and ends the run rather than
// leaving it stuck.
// Waits for what the test waits for; the minute only turns a hang into a failure.
bool comes(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void returns(const char* what, const std::function<void()>& call) {
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread caller([&] {
        call();
        returned.set_value();
    });
    if (done.wait_for(60s) != std::future_status::ready) {
        std::cerr << what << " never returned: the host hangs" << std::endl;
        std::_Exit(1);
    }
    caller.join();
}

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
    ASSERT_TRUE(comes([&] { return editor.open_questions == 1; }));
    returns("the remover's wait for the host's lock and the close", [&] {
        std::unique_lock<std::mutex> hold(host_lock);
        destroy = true;
        changed.wait(hold, [&] { return !destroy; });
        stop = true;
    });
    gui.join();
    EXPECT_EQ(editor.taken_answers(), std::vector<std::string>{"cancelled"});
    EXPECT_FALSE(editor.isOpen());
}

// A host whose GUI thread idles the editor under a lock of its own calls effEditClose,
// effClose or effSetChunk from its main thread under that lock while a question waits: the
// call returns (the GUI thread, waiting for the lock, never runs the question again), the
// question ends cancelled, and the region its work held is free (for effClose: free when the
// editor goes, with no question, scope or descriptor left). The GUI thread idles on
// afterwards; after effSetChunk the editor asks again as usual. The question may come from
// the editor's idle, or from an idle or a key the host runs inside the editor's own call to it
// (audioMasterIdle): no level of the editor's locks stays with the GUI thread meanwhile.
TEST(effect_editor, a_host_that_idles_under_its_lock_calls_from_its_main_thread_under_it_while_a_question_waits) {
    const struct {
        const char* name;
        int32_t called_inside_idle;
    } askers[] = {
        {"the idle asks", 0},
        {"an idle the host runs inside the editor's call asks", effEditIdle},
        {"a key the host sends inside the editor's call asks", effEditKeyDown},
    };
    for (const auto& asker : askers) {
        for (const int32_t opcode : {effEditClose, effClose, effSetChunk}) {
            SCOPED_TRACE(std::string(asker.name) + ", then " +
                         (opcode == effEditClose ? "effEditClose" : opcode == effClose ? "effClose" : "effSetChunk"));
            const int descriptors_before = open_eventfds();
            plugin p;
            p.open();
            asking_editor& editor = *p.effect->editor;
            const auto answers = editor.answers;
            const auto region_held_when_gone = editor.region_held_when_gone;
            const auto questions_left = editor.questions_left;
            p.effect->called_inside_idle = asker.called_inside_idle;
            editor.call_host_first = asker.called_inside_idle != 0;
            editor.questions_to_ask = 1;
            std::mutex host_lock;
            std::atomic<bool> stop{false}, released{false};
            std::atomic<int> idles_after{0};
            std::thread gui([&] {
                while (!stop) {
                    {
                        std::lock_guard<std::mutex> hold(host_lock);
                        if (!released) {
                            p.call(effEditIdle);
                            ++idles_after;
                        }
                    }
                    std::this_thread::sleep_for(1ms);
                }
            });
            ASSERT_TRUE(comes([&] { return editor.open_questions == 1; }));
            char chunk[4] = {};
            int32_t calls_left_on_main = -1;
            returns("the main thread's call", [&] {
                std::lock_guard<std::mutex> hold(host_lock);
                if (opcode == effClose) {
                    p.release();
                    released = true;
                    return;
                }
                if (opcode == effSetChunk)
                    p.call(effSetChunk, 0, sizeof chunk, chunk);
                else
                    p.call(effEditClose);
                // The host's call made inside the work ended here, where the work finished: the
                // main thread is inside no call of the instance afterwards.
                calls_left_on_main = platform::vst::audio_effect::call_scope::on_this_thread(*p.effect);
            });
            EXPECT_EQ(*answers, std::vector<std::string>{"cancelled"});
            if (opcode == effClose) {
                EXPECT_FALSE(*region_held_when_gone) << "no region went held";
                EXPECT_EQ(*questions_left, 0) << "no question went waiting";
                EXPECT_EQ(open_eventfds(), descriptors_before) << "no question's scope went open";
            } else {
                EXPECT_EQ(calls_left_on_main, 0);
                EXPECT_TRUE(editor.region_free_elsewhere()) << "no region left held";
                // The GUI thread got the lock again and idles on.
                const int before = idles_after;
                EXPECT_TRUE(comes([&] { return idles_after >= before + 2; }));
            }
            if (opcode == effSetChunk) {
                EXPECT_EQ(p.effect->questions_at_set_chunk, 0) << "the state came after the question ended";
                editor.questions_to_ask = 1;
                EXPECT_TRUE(comes([&] { return editor.open_questions == 1; }));
                const int rounds = editor.rounds;
                EXPECT_TRUE(comes([&] { return editor.rounds >= rounds + 3; }));
                EXPECT_EQ(editor.open_questions, 1) << "the next question waits as usual";
                editor.answer_now = true;
                // The answer is noted on the GUI thread after the question closes.
                EXPECT_TRUE(comes([&] { return editor.taken_answers().size() == 2; }));
                EXPECT_EQ(editor.open_questions, 0);
                EXPECT_EQ(editor.taken_answers(), (std::vector<std::string>{"cancelled", "chosen"}));
            }
            stop = true;
            gui.join();
        }
    }
}

// A state (effSetChunk) and an idle the host sent just before effClose, admitted and still on
// their way in when effClose ends the questions: the state finishes without allowing questions
// again, the idle starts no work, and effClose returns with no question, scope or descriptor
// left behind.
TEST(effect_editor, a_state_and_an_idle_admitted_just_before_effclose_leave_no_work_waiting) {
    const int descriptors_before = open_eventfds();
    plugin p;
    p.open();
    editor_effect& effect = *p.effect;
    entry_gate gate;
    effect.gate = &gate;
    const auto answers = effect.editor->answers;
    const auto questions_left = effect.editor->questions_left;
    // The idle would ask at once.
    effect.editor->questions_to_ask = 1;
    gate.hold(effSetChunk);
    gate.hold(effEditIdle);
    char chunk[4] = {};
    std::thread state([&] { p.call(effSetChunk, 0, sizeof chunk, chunk); });
    std::thread idle([&] { p.call(effEditIdle); });
    gate.wait_arrived(effSetChunk);
    gate.wait_arrived(effEditIdle);
    std::promise<void> closed;
    std::future<void> close_returned = closed.get_future();
    std::thread closer([&] {
        p.release();
        closed.set_value();
    });
    // effClose has ended the questions and waits for the two calls.
    ASSERT_TRUE(comes([&] { return effect.refuses_calls(); }));
    gate.let_go(effSetChunk);
    state.join();
    gate.let_go(effEditIdle);
    idle.join();
    if (close_returned.wait_for(60s) != std::future_status::ready) {
        std::cerr << "effClose never returned: the host hangs" << std::endl;
        std::_Exit(1);
    }
    closer.join();
    EXPECT_TRUE(answers->empty()) << "no question was asked";
    EXPECT_EQ(*questions_left, 0);
    EXPECT_EQ(open_eventfds(), descriptors_before) << "no question's scope went open";
}

// A host that changes the program, the block size, the activation or the bypass (from its GUI
// thread, say from a menu or a button of its own) while a question of the editor waits: the
// question ends cancelled, and the editor's next questions, in the window's one scope, wait for
// the person as usual.
TEST(effect_editor, a_question_ended_by_a_host_call_leaves_the_editors_next_questions_waiting) {
    const struct {
        const char* name;
        int32_t opcode;
        intptr_t value;
    } rows[] = {
        {"effSetProgram", effSetProgram, 0},
        {"effSetBlockSize", effSetBlockSize, 256},
        {"effMainsChanged", effMainsChanged, 0},
        {"effSetBypass", effSetBypass, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        plugin p;
        p.effect->editor->window_scope = true;
        p.open();
        asking_editor& editor = *p.effect->editor;
        editor.questions_to_ask = 1;
        p.call(effEditIdle);
        ASSERT_EQ(editor.open_questions, 1);
        p.call(r.opcode, 0, r.value);
        EXPECT_EQ(editor.open_questions, 0);
        EXPECT_EQ(editor.taken_answers(), std::vector<std::string>{"cancelled"});
        for (const char* next : {"the next question", "the one after"}) {
            SCOPED_TRACE(next);
            editor.questions_to_ask = 1;
            p.call(effEditIdle);
            const int rounds = editor.rounds;
            for (int i = 0; i < 3; ++i) p.call(effEditIdle);
            EXPECT_EQ(editor.open_questions, 1) << "it waits";
            EXPECT_EQ(editor.rounds, rounds + 3);
            editor.answer_now = true;
            p.call(effEditIdle);
            EXPECT_EQ(editor.open_questions, 0);
        }
        EXPECT_EQ(editor.taken_answers(), (std::vector<std::string>{"cancelled", "chosen", "chosen"}));
    }
}

} // namespace
