#include "vst/audio_effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vst/effect_editor.h"

namespace {

int g_closed = 0;

// A plug-in with two programs and three parameters that records what reached it.
class probe_effect : public platform::vst::audio_effect {
public:
    explicit probe_effect(audioMasterCallback master) : audio_effect(master, 2, 3) {
        setNumOutputs(2);
        canProcessReplacing(true);
        programsAreChunks(true);
    }
    ~probe_effect() override { ++g_closed; }

    void processReplacing(float**, float** outputs, int32_t frames) override {
        if (fail) throw std::runtime_error("render failed");
        for (int32_t i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = 1.0f;
    }
    void setParameter(int32_t index, float value) override { params[index] = value; }
    float getParameter(int32_t index) override { return params[index]; }
    int32_t getChunk(void** data, bool is_preset) override {
        preset_asked = is_preset;
        *data = chunk;
        return sizeof(chunk);
    }
    int32_t setChunk(void* data, intptr_t size, bool) override {
        received_size = size;
        // Only small counts are true ones here: the large rows pass a short buffer.
        if (size <= 16) received.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
        return 1;
    }

    bool fail = false;
    bool preset_asked = false;
    float params[3] = {};
    char chunk[5] = {'a', 'b', 'c', 'd', 'e'};
    std::vector<char> received;
    intptr_t received_size = 0;
};

intptr_t g_last_opcode = -1;
float g_last_float = 0.0f;
intptr_t recording_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float opt) {
    g_last_opcode = opcode;
    g_last_float = opt;
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(audio_effect, routes_dispatcher_calls_and_ends_itself_on_close) {
    g_closed = 0;
    auto* plugin = new probe_effect(&recording_host);
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->object, plugin);
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks);

    e->dispatcher(e, effSetProgram, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f), 1);
    // Out of range programs are not the plug-in's business.
    e->dispatcher(e, effSetProgram, 0, 2, nullptr, 0.0f);
    e->dispatcher(e, effSetProgram, 0, -1, nullptr, 0.0f);
    EXPECT_EQ(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f), 1);

    e->setParameter(e, 2, 0.25f);
    e->setParameter(e, 3, 0.5f); // no such parameter
    EXPECT_EQ(e->getParameter(e, 2), 0.25f);
    EXPECT_EQ(e->getParameter(e, 3), 0.0f);

    void* data = nullptr;
    EXPECT_EQ(e->dispatcher(e, effGetChunk, 1, 0, &data, 0.0f), 5);
    EXPECT_TRUE(plugin->preset_asked);
    EXPECT_EQ(data, plugin->chunk);
    char bytes[3] = {'x', 'y', 'z'};
    EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, 3, bytes, 0.0f), 1);
    EXPECT_EQ(std::string(plugin->received.begin(), plugin->received.end()), "xyz");
    // The host's count reaches the plug-in whole; no count or a negative one never does.
    struct count_case {
        intptr_t value;
        intptr_t result, received;
    };
    const count_case counts[] = {{intptr_t(1) << 31, 1, intptr_t(1) << 31},
                                 {(intptr_t(1) << 32) + 10, 1, (intptr_t(1) << 32) + 10},
                                 {0, 0, -7},
                                 {-1, 0, -7}};
    for (const count_case& c : counts) {
        plugin->received_size = -7;
        EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, c.value, bytes, 0.0f), c.result) << c.value;
        EXPECT_EQ(plugin->received_size, c.received) << c.value;
    }

    // No editor: the host learns it from the flags and gets no rectangle.
    ERect* rect = nullptr;
    EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(e->dispatcher(e, 1000, 0, 0, nullptr, 0.0f), 0);

    plugin->setParameterAutomated(1, 0.75f);
    EXPECT_EQ(g_last_opcode, audioMasterAutomate);
    EXPECT_EQ(g_last_float, 0.75f);
    EXPECT_EQ(plugin->getMasterVersion(), 2400);

    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(g_closed, 1);
}

TEST(audio_effect, a_failing_render_gives_silence_and_foreign_effects_are_refused) {
    probe_effect plugin(nullptr);
    AEffect* e = plugin.getAeffect();
    std::vector<float> left(8, 0.5f), right(8, 0.5f);
    float* outputs[2] = {left.data(), right.data()};
    plugin.fail = true;
    e->processReplacing(e, nullptr, outputs, 8);
    EXPECT_EQ(left, std::vector<float>(8, 0.0f));
    EXPECT_EQ(right, std::vector<float>(8, 0.0f));
    EXPECT_EQ(plugin.getMasterVersion(), 1); // no host: older than 2

    AEffect foreign{};
    foreign.magic = kEffectMagic;
    foreign.object = &plugin;
    EXPECT_EQ(platform::vst::audio_effect::from_effect(&foreign), nullptr);
    EXPECT_EQ(platform::vst::audio_effect::from_effect(e), &plugin);
}

TEST(audio_effect, the_editor_answers_its_rectangle_and_open_state) {
    probe_effect plugin(nullptr);
    AEffect* e = plugin.getAeffect();
    plugin.setEditor(std::make_unique<platform::vst::effect_editor>(&plugin));
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    ASSERT_NE(rect, nullptr);
    int window = 0;
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, &window, 0.0f), 1);
    EXPECT_TRUE(plugin.getEditor()->isOpen());
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(plugin.getEditor()->isOpen());
}

// A plug-in whose chunk restore waits, inside the instance, until the test lets it go on; it
// then asks the host for its version, as a long load calls the host on its way. What it saw
// is kept here, where it outlives the instance.
int g_host_calls = 0;
intptr_t counting_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    ++g_host_calls;
    return opcode == audioMasterVersion ? 2400 : 0;
}
struct restore_record {
    int32_t version_seen = -1;
    int closed_before_its_end = -1;
};
restore_record g_restore;

class held_effect : public platform::vst::audio_effect {
public:
    explicit held_effect(audioMasterCallback master) : audio_effect(master, 1, 1) {
        setNumOutputs(2);
        canProcessReplacing(true);
    }
    ~held_effect() override { ++g_closed; }
    void processReplacing(float**, float** outputs, int32_t frames) override {
        ++blocks;
        for (int32_t i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = 1.0f;
    }
    void setParameter(int32_t, float) override { ++parameters; }
    int32_t setChunk(void*, intptr_t, bool) override {
        inside.set_value();
        go_on.get_future().wait();
        g_restore.version_seen = getMasterVersion();
        g_restore.closed_before_its_end = g_closed;
        return 1;
    }

    std::promise<void> inside;
    std::promise<void> go_on;
    std::atomic<int> blocks{0};
    std::atomic<int> parameters{0};
};

// effClose while another thread is inside a call: calls that come meanwhile are refused (an
// answer of 0, a silent block), the running call ends with the instance whole and no longer
// reaches the host, and the instance goes once it has left.
TEST(audio_effect, close_waits_for_a_running_call_and_refuses_the_calls_that_come_meanwhile) {
    g_closed = 0;
    g_host_calls = 0;
    g_restore = restore_record{};
    auto* plugin = new held_effect(&counting_host);
    AEffect* e = plugin->getAeffect();
    auto inside = plugin->inside.get_future();
    char byte = 0;
    std::future<intptr_t> restore =
        std::async(std::launch::async, [&] { return e->dispatcher(e, effSetChunk, 0, 1, &byte, 0.0f); });
    inside.wait();
    EXPECT_EQ(plugin->calls_in_flight(), 1);
    std::future<intptr_t> close =
        std::async(std::launch::async, [&] { return e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); });
    while (!plugin->refuses_calls()) std::this_thread::yield();
    EXPECT_TRUE(plugin->closing().load()) << "the restore is not told to end early";

    // The restore holds the instance whole: these reach it and are refused.
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    std::vector<float> left(4, 0.5f), right(4, 0.5f);
    float* outputs[2] = {left.data(), right.data()};
    e->processReplacing(e, nullptr, outputs, 4);
    EXPECT_EQ(left, std::vector<float>(4, 0.0f));
    EXPECT_EQ(right, std::vector<float>(4, 0.0f));
    e->setParameter(e, 0, 0.5f);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    EXPECT_EQ(plugin->blocks.load(), 0);
    EXPECT_EQ(plugin->parameters.load(), 0);
    EXPECT_EQ(g_closed, 0);

    const int host_calls = g_host_calls;
    plugin->go_on.set_value();
    EXPECT_EQ(restore.get(), 1);
    EXPECT_EQ(close.get(), 1);
    EXPECT_EQ(g_closed, 1);
    EXPECT_EQ(g_restore.closed_before_its_end, 0);
    // Not asked while the close waited: no answer, as from a host that gives none.
    EXPECT_EQ(g_restore.version_seen, 1);
    EXPECT_EQ(g_host_calls, host_calls);
}

// A host that sends effClose from inside a call to the host, on the thread of a call still in
// the plug-in: the close does not wait for its own thread, and the instance goes once that
// thread has left the outer call.
int g_nested_close_answer = -1;
int g_closed_inside = -1;
intptr_t closing_host(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterUpdateDisplay)
        g_nested_close_answer = int(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f));
    return 0;
}

class display_effect : public probe_effect {
public:
    using probe_effect::probe_effect;
    void setProgram(int32_t program) override {
        updateDisplay();
        g_closed_inside = g_closed;
        probe_effect::setProgram(program);
    }
};

TEST(audio_effect, a_close_sent_from_inside_a_call_ends_the_instance_after_that_call) {
    g_closed = 0;
    g_nested_close_answer = -1;
    g_closed_inside = -1;
    auto* plugin = new display_effect(&closing_host);
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->dispatcher(e, effSetProgram, 0, 1, nullptr, 0.0f), 0);
    EXPECT_EQ(g_nested_close_answer, 1);
    EXPECT_EQ(g_closed_inside, 0);
    EXPECT_EQ(g_closed, 1);
}

} // namespace
