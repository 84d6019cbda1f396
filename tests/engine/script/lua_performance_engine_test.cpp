// The performance script engine: its chunks, the dsp_state text, the editor's path queries,
// the newer-script search, and hostile scripts that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
#include "base/sync/log_capture.h"
#include "base/test_wait.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance.h"
#include "engine/script/lua_performance_engine.h"
#include "hostile_scripts.h"
#include "engine/malloc_probe.h"
#include "platform/pitchtime/allocation_probe.h"
#include "voice/voice_preparation.h"

namespace {

using dsp::sampler::lua_performance_engine;
using dsp::sampler::script_folders;
using dsp::sampler::voice_preparation;

// A counted engine, released at the end of the test.
struct engine_holder {
    explicit engine_holder(lua_performance_engine* e) : engine(e) { engine->add_reference(); }
    ~engine_holder() { engine->release(); }
    lua_performance_engine* operator->() const { return engine; }
    lua_performance_engine& operator*() const { return *engine; }
    lua_performance_engine* engine;
};

engine_holder make_engine(dsp::sampler::layer_audio* layer, const std::string& script) {
    return engine_holder(new lua_performance_engine(layer, script_folders{}, script, {"test", "test.guid", "1.0"}));
}

// The payload of a chunk written with its header.
chunks::chunk payload_of(const std::string& written) {
    const auto* p = reinterpret_cast<const uint8_t*>(written.data());
    return chunks::chunk(chunks::load_tag(p), new memory::heap_data(written.size() - 8, p + 8, written.size() - 8));
}

voice_preparation* new_prep() {
    auto* prep = new voice_preparation(nullptr, 0, false, 0, 0, 1.0f, 0.0f, 1.0f, 60);
    prep->add_reference();
    return prep;
}
void drop(voice_preparation* prep) {
    if (prep->remove_reference() == 0) delete prep;
}

TEST(lua_performance_engine_test, AnEngineWithoutScriptHasNoFlagsAndIgnoresTheHooks) {
    engine_holder engine(new lua_performance_engine(nullptr, script_folders{}));
    EXPECT_EQ(engine->get_flags(), 0u);
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep);
    engine->note_on(60, 100);
    EXPECT_EQ(prep->volume, 1.0f);
    drop(prep);
    std::string out;
    engine->save_chunk(out);
    const dsp::sampler::lua_performance_engine read(payload_of(out), nullptr, script_folders{});
    EXPECT_EQ(read.get_script(), "");
    EXPECT_EQ(read.get_saved_state(), "");
}

TEST(lua_performance_engine_test, FindsTheHooksAndRunsInitOnce) {
    engine_holder engine = make_engine(nullptr, R"(
        count = 0
        function init() count = count + 1 end
        function note_on() last = NOTE * 1000 + VELOCITY end
        function prepare_voice(v) v:set_volume(v:get_volume() * 0.5) v:set_bypass(NOTE == 61) end
    )");
    EXPECT_EQ(engine->get_flags(), lua_performance_engine::flag_ran | lua_performance_engine::flag_note_on |
                                       lua_performance_engine::flag_prepare_voice);
    EXPECT_EQ(engine->get_text("count"), "1");
    engine->note_on(61, 90);
    EXPECT_EQ(engine->get_text("last"), "61090");
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep);
    EXPECT_FLOAT_EQ(prep->volume, 0.5f);
    EXPECT_TRUE(prep->bypass);
    drop(prep);
}

TEST(lua_performance_engine_test, TheVoicePrepareMethodsReadAndWriteTheRecord) {
    engine_holder engine = make_engine(nullptr, R"(
        function prepare_voice(v)
            v:set_pitch(2) v:set_note(64.9) v:set_reverse(1) v:set_start_frame(10.7) v:set_end_frame(900)
            v:set_play_mode(6) v:set_loop(-1, 500)
            local s, e = v:get_loop()
            local a, b = v:get_slice_by_name("")
            r = table.concat({v:get_pitch(), v:get_note(), tostring(v:get_reverse()), v:get_start_frame(),
                              v:get_end_frame(), v:get_play_mode(), s, e, a, b}, ",")
            v:set_loop(100, 400)
            v:append_volume_asr(10, 0.5, 100)
        end
    )");
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep);
    EXPECT_EQ(engine->get_text("r"), "2,64,true,10,900,6,-1,-1,-1,-1");
    EXPECT_EQ(prep->loop.get_mode(), 1);
    EXPECT_EQ(prep->loop.get_start(), 100);
    EXPECT_EQ(prep->modifiers.size(), 1u);
    drop(prep);
}

TEST(lua_performance_engine_test, AScriptThatKeepsTheRecordKeepsItAlive) {
    engine_holder engine = make_engine(nullptr, "function prepare_voice(v) kept = v end");
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep);
    EXPECT_EQ(prep->get_reference_count(), 2u);
    drop(prep);
    engine->do_string("kept:set_volume(0.25) kept = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(engine->get_failed_calls(), 0u);
}

TEST(lua_performance_engine_test, NewerChunkVersionsAndOtherTagsAreRefused) {
    std::string out;
    make_engine(nullptr, "x = 1")->save_chunk(out);
    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + 8, 1011);
    try {
        lua_performance_engine read(payload_of(out), nullptr, script_folders{});
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lua performance engine chunk! newer version needed!");
    }
    const chunks::chunk other(chunks::make_tag("luax"), new memory::heap_data(4, "\0\0\0\0", 4));
    EXPECT_THROW(lua_performance_engine(other, nullptr, script_folders{}), err::runtime_error);
}

// A version-1000 chunk: the script and the state text only.
std::string old_chunk(const std::string& script) {
    std::string out(12, '\0');
    chunks::store_tag(reinterpret_cast<uint8_t*>(out.data()), lua_performance_engine::chunk_tag);
    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + 8, 1000);
    for (const std::string& text : {script, std::string()}) {
        std::string s(16 + text.size(), '\0');
        auto* p = reinterpret_cast<uint8_t*>(s.data());
        chunks::string_chunk::write_framed(p, 0, text);
        out += s;
    }
    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + 4, uint32_t(out.size() - 8));
    return out;
}

TEST(lua_performance_engine_test, AnOldChunkWithAScriptGetsTheDefaultIdentity) {
    const lua_performance_engine with(payload_of(old_chunk("x = 1")), nullptr, script_folders{});
    EXPECT_EQ(with.get_identity().name, "Saro Sampler");
    EXPECT_EQ(with.get_identity().guid, "holvo.saro.sampler.performance");
    EXPECT_EQ(with.get_identity().version, "1.0.0");
    const lua_performance_engine without(payload_of(old_chunk("")), nullptr, script_folders{});
    EXPECT_EQ(without.get_identity().name, "");
}

TEST(lua_performance_engine_test, DspStateSurvivesASaveAndARestore) {
    dsp::sampler::layer_audio layer("layer", 0);
    const std::string script = R"(
        function init() performance:restore_dsp_state() end
        function fill()
            dsp_state.name = "a \"quoted\"\nline\0end"
            dsp_state.slices = {"one", "two"}
            dsp_state.reverse = {true, false}
            dsp_state[7] = 1.5
            dsp_state.fn = function() end
            dsp_state[true] = "skipped"
        end
    )";
    std::string out;
    {
        engine_holder engine = make_engine(&layer, script);
        engine->do_string("fill()");
        engine->save_chunk(out);
        const std::string& text = engine->get_saved_state();
        EXPECT_EQ(text.rfind("dsp_state = {", 0), 0u);
        EXPECT_EQ(text.find("skipped"), std::string::npos);
        EXPECT_NE(text.find("[\"fn\"] = nil, "), std::string::npos);
    }
    engine_holder read(new lua_performance_engine(payload_of(out), &layer, script_folders{}));
    EXPECT_EQ(read->get_text("dsp_state/slices/2"), "two");
    EXPECT_TRUE(read->get_flag("dsp_state/reverse/1"));
    EXPECT_FALSE(read->get_flag("dsp_state/reverse/2"));
    EXPECT_EQ(read->get_text("dsp_state/7"), "1.5");
    EXPECT_EQ(read->get_text("dsp_state/name"), std::string("a \"quoted\"\nline\0end", 19));
    EXPECT_FALSE(read->get_flag("dsp_state/fn"));
    // The saved text runs without the script's globals.
    EXPECT_EQ(read->get_text("dsp_state/init"), "");
}

TEST(lua_performance_engine_test, ACyclicDspStateIsRefusedAndKeepsTheTextBefore) {
    dsp::sampler::layer_audio layer("layer", 0);
    engine_holder engine = make_engine(&layer, "dsp_state.a = 1");
    std::string first;
    engine->save_chunk(first);
    const std::string saved = engine->get_saved_state();
    engine->do_string("dsp_state.inner = {} dsp_state.inner.back = dsp_state");
    EXPECT_FALSE(engine->serialize_dsp_state().has_value());
    std::string second;
    engine->save_chunk(second);
    EXPECT_EQ(engine->get_saved_state(), saved);
    // A table shared twice is no cycle.
    engine->do_string("local t = {1} dsp_state.inner = {x = t, y = t}");
    EXPECT_TRUE(engine->serialize_dsp_state().has_value());
}

TEST(lua_performance_engine_test, PathQueries) {
    engine_holder engine = make_engine(nullptr, "dsp_state.slices = 3 t = {x = {'a', 'b'}, [2] = 'two', n = 4.5}");
    const char* rows[][2] = {
        {"dsp_state/slices/1", ""}, {"t/x/2", "b"}, {"t//x///1", "a"}, {"t/2", "two"},
        {"t/n", "4.5"},             {"t/x", ""},    {"", ""},          {"missing/1", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(engine->get_text(r[0]), r[1]) << r[0];
    EXPECT_TRUE(engine->get_flag("t/x"));
    EXPECT_FALSE(engine->get_flag(""));
    engine->do_string("dsp_state.reverse = {} dsp_state.reverse[1] = true");
    EXPECT_TRUE(engine->get_flag("dsp_state/reverse/1"));
    engine->do_string("this is not lua");
    EXPECT_TRUE(engine->get_flag("dsp_state/reverse/1"));
}

TEST(lua_performance_engine_test, AMemoryBombInTheMainChunkStopsAtTheCap) {
    // Held in a global, the memory stays taken: the state is full but nothing breaks.
    engine_holder full = make_engine(nullptr, "function prepare_voice(v) v:set_volume(0.25) end t = {} for i = 1, 1e9 do t[i] = tostring(i) end");
    EXPECT_LE(full->get_memory().get_heap_bytes(), corvath::lua::default_memory_cap);
    voice_preparation* prep = new_prep();
    full->prepare_voice(*prep);
    full->do_string("t = nil");
    drop(prep);
    // A bomb that lets go leaves a usable state.
    engine_holder engine = make_engine(nullptr, "local t = {} for i = 1, 1e9 do t[i] = tostring(i) end");
    EXPECT_LE(engine->get_memory().get_heap_bytes(), corvath::lua::default_memory_cap);
    engine->do_string("collectgarbage() ok = 1");
    EXPECT_EQ(engine->get_text("ok"), "1");
}

TEST(lua_performance_engine_test, RepeatedFailuresDoNotGrowTheState) {
    engine_holder engine = make_engine(nullptr, "function prepare_voice(v) error('always') end");
    voice_preparation* prep = new_prep();
    for (int i = 0; i < 100; ++i) engine->prepare_voice(*prep);
    const std::size_t after_warm_up = engine->get_memory().get_heap_bytes();
    for (int i = 0; i < 2000; ++i) engine->prepare_voice(*prep);
    EXPECT_EQ(engine->get_memory().get_heap_bytes(), after_warm_up);
    EXPECT_EQ(lua_gettop(engine->get_state()), 0);
    EXPECT_EQ(engine->get_failed_calls(), 2100u);
    drop(prep);
}

TEST(lua_performance_engine_test, PrepareVoiceTakesNothingFromTheHeap) {
    engine_holder engine = make_engine(nullptr, R"(
        function prepare_voice(v)
            local t = {v:get_volume(), v:get_pitch(), "x" .. v:get_note()}
            v:set_volume(t[1] * 0.5)
            local a, b = v:get_slice_by_name("Marker 1")
        end
        function note_on() last = {NOTE, VELOCITY} end
    )");
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep); // warm up
    engine->note_on(60, 100);
    engine->get_memory().prepare_for_realtime();
    const uint64_t requests = engine->get_memory().get_heap_requests();
    {
        pitchtime_fixture::allocation_probe probe;
        for (int i = 0; i < 500; ++i) {
            engine->prepare_voice(*prep);
            engine->note_on(int8_t(i % 128), 100);
        }
        EXPECT_EQ(probe.count(), 0u);
        EXPECT_EQ(probe.frees(), 0u);
    }
    EXPECT_EQ(engine->get_memory().get_heap_requests(), requests);
    EXPECT_EQ(engine->get_failed_calls(), 0u);
    drop(prep);
}

TEST(lua_performance_engine_test, TheAudioThreadSkipsABusyState) {
    engine_holder engine = make_engine(nullptr, "function prepare_voice(v) v:set_volume(0.5) end");
    voice_preparation* prep = new_prep();
    engine->get_lock().lock();
    engine->prepare_voice(*prep);
    engine->get_lock().unlock();
    EXPECT_EQ(prep->volume, 1.0f);
    EXPECT_EQ(engine->get_skipped_calls(), 1u);
    drop(prep);
}

TEST(lua_performance_engine_test, EditorOnlyClassesRefuseTheAudioThread) {
    dsp::sampler::layer_audio layer("layer", 0);
    engine_holder engine = make_engine(&layer, R"(
        function prepare_voice(v) layer.custom_control_config(0).name = "x" end
    )");
    const std::string name = layer.get_custom_control(0).name;
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep);
    EXPECT_EQ(engine->get_failed_calls(), 1u);
    EXPECT_EQ(layer.get_custom_control(0).name, name);
    drop(prep);
}

// ---- hostile scripts ---------------------------------------------------------------------------

// Instruction budgets short enough for the table to run in moments (the rows end on them or
// on the memory long before the deadlines, even in a slow sanitizer build), and the block
// each call may take on top of its budget (512 frames at 48 kHz).
constexpr corvath::lua_limits test_audio_limits{200000, 0.002};
constexpr corvath::lua_limits test_main_limits{2000000, 2.0};
constexpr double block_seconds = 512.0 / 48000.0;

class hostile_script_test : public ::testing::Test {
protected:
    hostile_script_test() { corvath::lua::set_limits(test_audio_limits, test_main_limits); }
    ~hostile_script_test() override {
        corvath::lua::set_limits(corvath::lua::default_audio_limits, corvath::lua::default_main_limits);
    }
};

// The calling thread's own processor time: what a call spends working or spinning on a lock,
// without the time a busy machine's scheduler takes the thread away.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <class F>
double seconds_of(F&& work) {
    const double start = thread_seconds();
    work();
    return thread_seconds() - start;
}

// The lines the engine logged at the error level.
std::vector<std::string> engine_lines(const test_support::log_capture& log) {
    std::vector<std::string> lines;
    for (const test_support::log_entry& e : log.at_level(4))
        if (e.message.rfind("lua_performance_engine:", 0) == 0) lines.push_back(e.message);
    return lines;
}

// Every row: the process survives; the call is refused or stopped within its budget and one
// block; the note plays without the script (the record as the script found it); a stopped
// script is off for the layer; one line is logged.
TEST_F(hostile_script_test, EveryRowEndsAsItMust) {
    using hostile_scripts::outcome;
    using hostile_scripts::place;
    for (const hostile_scripts::row& r : hostile_scripts::rows) {
        SCOPED_TRACE(std::string(r.name) + (r.where == place::main_chunk ? " in the main chunk" : " in prepare_voice"));
        const bool stopped = r.expected == outcome::stopped;
        const bool in_main = r.where == place::main_chunk;
        test_support::log_capture log;
        std::optional<engine_holder> engine;
        const double loading = seconds_of([&] { engine.emplace(new lua_performance_engine(nullptr, script_folders{}, hostile_scripts::script_of(r), {"test", "test.guid", "1.0"})); });
        if (in_main) {
            EXPECT_LE(loading, test_main_limits.seconds + block_seconds);
        }

        voice_preparation* prep = new_prep();
        for (int note = 0; note < 3; ++note) {
            const double took = seconds_of([&] { (*engine)->prepare_voice(*prep); });
            EXPECT_LE(took, test_audio_limits.seconds + block_seconds);
            EXPECT_EQ(prep->volume, in_main && !stopped ? 0.25f : 1.0f);
            EXPECT_EQ(prep->modifiers.size(), 0u);
        }
        EXPECT_EQ((*engine)->is_switched_off(), stopped);
        if (!in_main) {
            (*engine)->do_string("hostile = false");
            (*engine)->prepare_voice(*prep);
            EXPECT_EQ(prep->volume, stopped ? 1.0f : 0.25f);
        }
        dsp::sampler::lua_performance_engine::housekeeping();

        const std::vector<std::string> lines = engine_lines(log);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        const std::string& line = lines[0];
        EXPECT_NE(line.find(in_main ? "call main chunk failed! script \"test\": " : "call prepare_voice failed! script \"test\": "),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(r.message), std::string::npos) << line;
        EXPECT_EQ(line.find("the script is off for this layer") != std::string::npos, stopped) << line;
        drop(prep);
    }
}

// An editor statement that runs a while holds the state; the audio thread's calls in that
// time are skipped, none of them waits. The editor goes on until a call has met its statement,
// however the two threads are scheduled.
TEST_F(hostile_script_test, TheAudioThreadNeverWaitsOnAScriptsLock) {
    engine_holder engine = make_engine(nullptr, "function prepare_voice(v) v:set_volume(0.5) end");
    std::atomic<bool> done{false};
    std::atomic<bool> skipped{false};  // told by the audio side, which counts its calls
    std::thread editor([&] {
        int statements = 0;
        testing_support::wait_until([&] { return statements >= 5 && skipped.load(); },
                                    [&] {
                                        engine->do_string("local x = 0 for i = 1, 3e5 do x = x + i end");
                                        ++statements;
                                    });
        done = true;
    });
    voice_preparation* prep = new_prep();
    double longest = 0.0;
    while (!done) {
        longest = std::max(longest, seconds_of([&] { engine->prepare_voice(*prep); }));
        if (engine->get_skipped_calls() > 0) skipped = true;
    }
    editor.join();
    EXPECT_LT(longest, block_seconds);
    EXPECT_GT(engine->get_skipped_calls(), 0u);
    EXPECT_EQ(engine->get_failed_calls(), 0u);
    EXPECT_FALSE(engine->is_switched_off());
    drop(prep);
}

// The saved dsp_state text is replaced while prepare_voice restores from it (a race the
// thread sanitizer sees at once; the address sanitizer when a free lands inside a parse).
TEST_F(hostile_script_test, SavingWhileAVoicePreparesIsSafe) {
    dsp::sampler::layer_audio layer("layer", 0);
    engine_holder engine = make_engine(&layer, R"(
        dsp_state.n = 0
        function grow() dsp_state.n = dsp_state.n + 1 dsp_state.text = string.rep("state ", 1500 + dsp_state.n % 50) end
        function prepare_voice(v) performance:restore_dsp_state() v:set_volume(0.5) end
    )");
    std::atomic<bool> done{false};
    std::thread saver([&] {
        for (int i = 0; i < 100; ++i) {
            engine->do_string("grow()");
            std::string out;
            engine->save_chunk(out);
        }
        done = true;
    });
    voice_preparation* prep = new_prep();
    while (!done) {
        engine->prepare_voice(*prep);
        std::this_thread::yield();
    }
    saver.join();
    EXPECT_EQ(engine->get_failed_calls(), 0u);
    EXPECT_EQ(engine->get_saved_state().rfind("dsp_state = {", 0), 0u);
    drop(prep);
}

// ---- failures and their log lines ----------------------------------------------------------------

TEST(lua_performance_engine_test, FailuresAreLoggedWithScriptCallbackAndMessageOnce) {
    engine_holder engine = make_engine(nullptr, R"(
        function note_on() error("note " .. NOTE % 2) end
        function prepare_voice(v) error("always") end
        dsp_state.broken = setmetatable({}, {__index = function() error("no such value") end})
    )");
    test_support::log_capture log;
    voice_preparation* prep = new_prep();
    for (int i = 0; i < 5; ++i) {
        engine->note_on(int8_t(60 + i), 100);
        engine->prepare_voice(*prep);
    }
    // Nothing is logged on the audio thread; the housekeeping pass logs what it left.
    EXPECT_TRUE(engine_lines(log).empty());
    dsp::sampler::lua_performance_engine::housekeeping();
    engine->do_string("this is not lua");
    engine->do_string("this is not lua");
    EXPECT_EQ(engine->get_text("dsp_state/broken/x"), "");
    std::vector<std::string> lines = engine_lines(log);
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "lua_performance_engine: call do_string failed! script \"test\": "
        "editor statement:1: '=' expected near 'is'",
        "lua_performance_engine: call get_text failed! script \"test\": test:4: no such value",
        "lua_performance_engine: call note_on failed! script \"test\": test:2: note 0",
        "lua_performance_engine: call note_on failed! script \"test\": test:2: note 1",
        "lua_performance_engine: call prepare_voice failed! script \"test\": test:3: always",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(engine->get_failed_calls(), 10u);
    drop(prep);
}

// ---- voice envelopes -----------------------------------------------------------------------------

TEST(lua_performance_engine_test, AVoiceTakesABoundedNumberOfEnvelopesFromReservedPools) {
    engine_holder engine = make_engine(nullptr, R"(
        count = 2
        function prepare_voice(v) kept = v for i = 1, count do v:append_volume_asr(1, 1, 1) end end
        function note_on() kept:append_volume_asr(1, 1, 1) end
    )");
    voice_preparation* prep = new_prep();
    engine->prepare_voice(*prep);
    EXPECT_EQ(prep->modifiers.size(), 2u);
    prep->modifiers.clear();
    engine->do_string("count = 1e6");
    {
        engine_fixture::malloc_probe probe;
        engine->prepare_voice(*prep);
        if (engine_fixture::malloc_probe::available()) {
            EXPECT_EQ(probe.allocations(), 0u);
            EXPECT_EQ(probe.releases(), 0u);
        }
    }
    // The failed call gave its envelopes back.
    EXPECT_EQ(prep->modifiers.size(), 0u);
    EXPECT_EQ(engine->get_failed_calls(), 1u);
    // A record kept past its call takes none.
    engine->do_string("count = 0");
    engine->prepare_voice(*prep);
    engine->note_on(60, 100);
    EXPECT_EQ(prep->modifiers.size(), 0u);
    EXPECT_EQ(engine->get_failed_calls(), 2u);
    engine->do_string("kept = nil");
    drop(prep);
}

// A script that keeps a thousand strings and makes garbage at every note plays on: the
// collector keeps up on the audio thread, inside the room the state was given.
TEST(lua_performance_engine_test, ABenignScriptPlaysAHundredThousandNotes) {
    engine_holder engine = make_engine(nullptr, R"(
        local kept, n = {}, 0
        function prepare_voice(v)
            n = n + 1
            kept[n % 1000 + 1] = "note " .. n .. " key " .. v:get_note()
            v:set_volume(0.5)
        end
        function note_on() last = {NOTE, VELOCITY} end
    )");
    voice_preparation* prep = new_prep();
    const uint64_t requests = engine->get_memory().get_heap_requests();
    for (int i = 0; i < 100000; ++i) {
        prep->volume = 1.0f;
        engine->note_on(int8_t(i % 128), 100);
        engine->prepare_voice(*prep);
        if (prep->volume != 0.5f) break;
    }
    EXPECT_EQ(prep->volume, 0.5f);
    EXPECT_EQ(engine->get_failed_calls(), 0u);
    EXPECT_EQ(engine->get_skipped_calls(), 0u);
    EXPECT_EQ(engine->get_memory().get_heap_requests(), requests);
    drop(prep);
}

// ---- the newer-script search -----------------------------------------------------------------

class script_folder_test : public ::testing::Test {
protected:
    script_folder_test()
        : access_(files::filepath(tmp_.folder("base")), files::filepath(tmp_.folder("home")), files::filepath(),
                  files::filepath(), files::filepath(), files::filepath(), nullptr) {}

    std::string newest(const std::string& version = "1.0") {
        engine_holder engine(new lua_performance_engine(nullptr, script_folders{&access_, nullptr}, "which = 'own'",
                                                        {"own", "g.1", version}));
        return engine->get_text("which") + " " + engine->get_identity().version + " " + engine->get_identity().name;
    }

    testing_support::temp_folder tmp_;
    files::file_access access_;
};

TEST_F(script_folder_test, TheHighestVersionWinsNumerically) {
    tmp_.file("home/scripts/a.lua", "which = 'a'");
    tmp_.file("base/scripts/b.lua", "which = 'b'");
    tmp_.file("home/scripts/config.xml",
              R"(<scripts><script guid="g.1" version="1.2" file_ref="a.lua" name="A"/>
                 <script guid="other" version="9.0" file_ref="a.lua" name="X"/></scripts>)");
    tmp_.file("base/scripts/config.xml", R"(<scripts><script guid="g.1" version="1.10" file_ref="b.lua" name="B"/></scripts>)");
    EXPECT_EQ(newest(), "b 1.10 B");
    EXPECT_EQ(newest("1.10"), "own 1.10 own");
}

TEST_F(script_folder_test, EncryptedScriptsAreDescrambledAndEscapingReferencesRefused) {
    std::string secret = "which = 'secret'";
    dsp::sampler::descramble_script(secret.data(), secret.size());
    tmp_.file("home/scripts/s.lua", secret);
    tmp_.file("home/outside.lua", "which = 'outside'");
    tmp_.file("home/scripts/config.xml",
              R"(<scripts><script guid="g.1" version="3" file_ref="../outside.lua" name="O"/>
                 <script guid="g.1" version="2" file_ref="s.lua" encrypted="YES" name="S"/></scripts>)");
    EXPECT_EQ(newest(), "secret 2 S");
}

TEST(script_file_reference_test, OnlyReferencesInsideTheFolderPass) {
    const std::pair<const char*, bool> rows[] = {
        {"a.lua", true}, {"sub/a.lua", true}, {"", false},          {"/etc/passwd", false},
        {"../a", false}, {"a/../../b", false}, {"./a", false},      {"a\\b", false},
    };
    for (const auto& [ref, ok] : rows) EXPECT_EQ(dsp::sampler::is_contained_file_reference(ref), ok) << ref;
}

TEST(script_file_reference_test, DescramblingTwiceGivesTheBytesBack) {
    std::string text(2000, 'q');
    dsp::sampler::descramble_script(text.data(), text.size());
    EXPECT_NE(text, std::string(2000, 'q'));
    // The key repeats every 510 bytes.
    EXPECT_EQ(text.substr(0, 10), text.substr(510, 10));
    dsp::sampler::descramble_script(text.data(), text.size());
    EXPECT_EQ(text, std::string(2000, 'q'));
}

// ---- lua_performance ---------------------------------------------------------------------------

TEST(lua_performance_test, TheChunkCarriesIdentifierNameAndEngine) {
    dsp::sampler::layer_audio layer("layer", 0);
    std::string out;
    dsp::sampler::lua_performance(&layer, 7, "perf", script_folders{}, "dsp_state.k = 'v'", {"n", "g", "1.1"}).save_chunk(out);
    const dsp::sampler::lua_performance read(payload_of(out), &layer, script_folders{});
    EXPECT_EQ(read.get_identifier(), 7);
    EXPECT_EQ(read.get_name(), "perf");
    EXPECT_EQ(read.get_engine().get_identity().version, "1.1");
    EXPECT_NE(read.get_engine().get_saved_state().find("\"v\""), std::string::npos);

    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + 8, 1001);
    try {
        dsp::sampler::lua_performance newer(payload_of(out), &layer, script_folders{});
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lua performance chunk! newer version needed!");
    }
}

} // namespace
