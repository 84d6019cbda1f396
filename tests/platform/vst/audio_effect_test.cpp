#include "vst/audio_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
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

} // namespace
