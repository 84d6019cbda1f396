#include "plugin/vst_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/files/wave_file_writer.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/counting_source.h"
#include "modulation/midi_message.h"
#include "vsthost/oberlune_requests.h"

namespace {

using testing_support::temp_folder;

// What the plug-in told its host.
struct host_record {
    std::vector<VstMidiEvent> midi_out;
    std::vector<int> midi_out_blocks; // the block each event came in
    std::vector<std::pair<int32_t, float>> automated;
    int block = 0;
    VstTimeInfo time{};
    bool give_time = false;
};
host_record* host = nullptr;

intptr_t host_callback(AEffect*, int32_t opcode, int32_t index, intptr_t, void* ptr, float opt) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        if (host) host->automated.push_back({index, opt});
        return 1;
    case audioMasterGetTime:
        return host && host->give_time ? reinterpret_cast<intptr_t>(&host->time) : 0;
    case audioMasterProcessEvents: {
        auto* events = static_cast<VstEvents*>(ptr);
        for (int32_t i = 0; host && i < events->numEvents; ++i) {
            host->midi_out.push_back(*reinterpret_cast<VstMidiEvent*>(VstEventSlots(events)[i]));
            host->midi_out_blocks.push_back(host->block);
        }
        return 1;
    }
    default:
        return 0;
    }
}

class VstEffect : public ::testing::Test {
protected:
    VstEffect() {
        env.set("OBERLUNE_PREFS_DIR", tmp.folder("prefs"));
        env.set("OBERLUNE_LOG_DIR", tmp.folder("logs"));
        env.set("OBERLUNE_CONTENT_DIR", tmp.folder("content"));
        env.set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("docs"));
        host = &record;
    }
    ~VstEffect() override {
        if (effect) close();
        host = nullptr;
    }

    void settings(const std::string& lines) { tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\n" + lines); }
    AEffect* open() {
        plugin = new App::CVSTEffect(&host_callback);
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
        return effect;
    }
    void close() {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        effect = nullptr;
        plugin = nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // One block into as many buffers as the plug-in has outputs, each filled with 7 first.
    std::vector<std::vector<float>> block(int32_t frames = 256) {
        std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(std::size_t(frames), 7.0f));
        std::vector<float*> pointers;
        for (auto& c : out) pointers.push_back(c.data());
        effect->processReplacing(effect, nullptr, pointers.data(), frames);
        ++record.block;
        return out;
    }
    // Two WAV files on C2 and C4 in the folder "kit".
    std::string make_kit() {
        const std::vector<float> samples(441, 0.5f);
        tmp.folder("kit");
        for (const char* name : {"low_C2.wav", "high_C4.wav"}) {
            audiofiles::wave_file_writer writer(tmp / ("kit/" + std::string(name)), 1, 44100);
            const float* channels[] = {samples.data()};
            writer.write(channels, samples.size());
            writer.finish();
        }
        return tmp / "kit";
    }
    intptr_t load(std::string path) {
        return dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, path.data());
    }
    std::string chunk() {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        return size > 0 && data ? std::string(static_cast<const char*>(data), std::size_t(size)) : std::string();
    }
    intptr_t set_chunk(std::string bytes) { return dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()); }
    std::string request_error() {
        char text[vst::oberlune_request::error_text_size] = {};
        dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::get_error_text, text);
        return text;
    }

    temp_folder tmp;
    testing_support::scoped_environment env;
    host_record record;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
};

TEST_F(VstEffect, PresentsItselfAsAChunkedSynthWithTheSettingsOutputs) {
    struct outputs_case {
        const char* lines;
        int32_t channels;
        const char* last_label;
        int32_t last_flags;
    };
    const outputs_case table[] = {
        {"stereo outputs = 1\r\nmono outputs = 0\r\n", 2, "Oberlune 1 R", kVstPinIsActive | kVstPinIsStereo},
        {"stereo outputs = 2\r\nmono outputs = 3\r\n", 7, "Oberlune Mono 3", kVstPinIsActive},
        // No output at all would give the host nothing to play: one pair then.
        {"stereo outputs = 0\r\nmono outputs = 0\r\n", 2, "Oberlune 1 R", kVstPinIsActive | kVstPinIsStereo},
    };
    for (const outputs_case& c : table) {
        SCOPED_TRACE(c.lines);
        settings(c.lines);
        open();
        EXPECT_EQ(effect->uniqueID, VST_FOUR_CC('z', 'r', 'l', '2'));
        EXPECT_EQ(effect->numInputs, 0);
        EXPECT_EQ(effect->numOutputs, c.channels);
        EXPECT_EQ(effect->numParams, 128);
        EXPECT_EQ(effect->numPrograms, 1);
        EXPECT_EQ(effect->flags & (effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor),
                  effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks);
        EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategSynth);
        EXPECT_EQ(dispatch(effGetVstVersion), 2400);
        VstPinProperties pin{};
        EXPECT_EQ(dispatch(effGetOutputProperties, c.channels - 1, 0, &pin), 1);
        EXPECT_STREQ(pin.label, c.last_label);
        EXPECT_EQ(pin.flags, c.last_flags);
        EXPECT_EQ(dispatch(effGetOutputProperties, c.channels, 0, &pin), 0);
        close();
    }
}

TEST_F(VstEffect, AnswersTheHostsQuestions) {
    open();
    char text[256] = {};
    dispatch(effGetEffectName, 0, 0, text);
    EXPECT_STREQ(text, "Oberlune");
    dispatch(effGetVendorString, 0, 0, text);
    EXPECT_STREQ(text, "Holvo");
    dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "Default");
    dispatch(effSetProgramName, 0, 0, const_cast<char*>("A very long program name cut at 24"));
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 0, 0, text), 1);
    EXPECT_STREQ(text, "A very long program name");
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 1, 0, text), 0);
    dispatch(effGetParamName, 127, 0, text);
    EXPECT_STREQ(text, "Param128");
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstMidiEvent", "receiveVstTimeInfo"})
        EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>(yes)), 1) << yes;
    EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>("offline")), -1);
    EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>("bypass")), 0);
}

TEST_F(VstEffect, ParametersKeepTheirLastValueWhereverItCameFrom) {
    open();
    struct set_case {
        int32_t index;
        float value;
        float read; // what getParameter gives afterwards
    };
    const set_case table[] = {{0, 0.25f, 0.25f}, {127, 1.0f, 1.0f}, {5, 3.0f, 1.0f}, {6, -1.0f, 0.0f}};
    for (const set_case& c : table) {
        effect->setParameter(effect, c.index, c.value);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, c.index), c.read) << c.index;
    }
    effect->setParameter(effect, 0, std::nanf(""));
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.25f);
    effect->setParameter(effect, 128, 0.5f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 128), 0.0f);

    // Feedback from the engine's automation goes to the host, and is the value read back.
    plugin->get_receiver().host_parameter_changed(9, 0.75f);
    ASSERT_EQ(record.automated.size(), 1u);
    EXPECT_EQ(record.automated[0].first, 9);
    EXPECT_FLOAT_EQ(record.automated[0].second, 0.75f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 9), 0.75f);
}

TEST_F(VstEffect, AnEmptyProjectRendersSilenceIntoEveryOutput) {
    settings("stereo outputs = 1\r\nmono outputs = 1\r\n");
    open();
    for (int32_t frames : {256, 1, 1000}) {
        const auto out = block(frames);
        for (const auto& channel : out)
            for (float v : channel) ASSERT_EQ(v, 0.0f) << frames;
    }
}

TEST_F(VstEffect, TheIdleCallsFreeWhatTheBlocksLetGo) {
    open();
    test_support::counting_source released;
    plugin->get_engine().get_project().get_release_queue().push(&released);
    block();
    dispatch(effGetProgram);
    EXPECT_EQ(released.clears, 0) << "other calls may come from any thread: they free nothing";
    dispatch(effIdle);
    EXPECT_EQ(released.clears, 1);

    test_support::counting_source next;
    plugin->get_engine().get_project().get_release_queue().push(&next);
    block();
    dispatch(effEditIdle);
    EXPECT_EQ(next.clears, 1) << "the editor's idle does it too, open or not";
    close(); // before the samples go
}

TEST_F(VstEffect, EngineMidiReachesTheHostInTheBlockItIsDueIn) {
    open();
    auto& receiver = plugin->get_receiver();
    receiver.send_midi(0, midi::midi_message(0x90, 60, 100, 0, 300));
    receiver.send_midi(3, midi::midi_message(0xB2, 7, 99, 0, 10));
    receiver.send_midi(0, midi::midi_message(0x80, 60, 0, 0, 255));
    receiver.send_midi(32, midi::midi_message(0x90, 1, 1, 0, 0)); // no such port
    block();
    block();
    struct expected {
        int block;
        int32_t offset;
        uint8_t status, data1;
    };
    // Port by port within a block: the host has one MIDI output.
    const expected table[] = {{0, 255, 0x80, 60}, {0, 10, 0xB2, 7}, {1, 44, 0x90, 60}};
    ASSERT_EQ(record.midi_out.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.midi_out_blocks[i], table[i].block);
        EXPECT_EQ(record.midi_out[i].type, kVstMidiType);
        EXPECT_EQ(record.midi_out[i].deltaFrames, table[i].offset);
        EXPECT_EQ(uint8_t(record.midi_out[i].midiData[0]), table[i].status);
        EXPECT_EQ(uint8_t(record.midi_out[i].midiData[1]), table[i].data1);
    }
    // Suspending drops what still waits.
    receiver.send_midi(0, midi::midi_message(0x90, 61, 100, 0, 1000));
    dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(receiver.queued_count(0), 0u);
}

TEST_F(VstEffect, AFolderOfWavFilesBecomesALayer) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    EXPECT_EQ(request_error(), "");
    project& loaded = plugin->get_engine().get_project();
    EXPECT_EQ(loaded.get_layer_count(), 1u);
    dsp::sampler::multi& set = loaded.get_selected_multi();
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set[0].get_name(), "kit");
    EXPECT_EQ(set[0].get_zone_count(), 2u);
}

TEST_F(VstEffect, NotesFromTheHostsEventsSound) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = int32_t(sizeof on);
    on.deltaFrames = 10;
    on.midiData[0] = char(0x90);
    on.midiData[1] = 60;
    on.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&on);
    dispatch(effProcessEvents, 0, 0, &events);
    float peak = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (const auto& channel : block())
            for (float v : channel) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
}

TEST_F(VstEffect, AFailedLoadKeepsTheProjectAndSaysWhy) {
    open();
    const uint64_t layers = plugin->get_engine().get_project().get_layer_count();
    struct failure {
        std::string path;
        std::string message;
    };
    const failure table[] = {
        {tmp / "missing", "cannot load " + tmp / "missing" + ": no such file or folder: " + tmp / "missing"},
        {tmp.file("text.qwip", "just some text"),
         "cannot load " + tmp / "text.qwip" + ": not a project, layer set or layer file: " + tmp / "text.qwip"},
        {tmp.file("empty/readme.txt", "x").substr(0, (tmp / "empty").size()),
         "cannot load " + tmp / "empty" + ": no WAV file in the folder " + tmp / "empty"},
    };
    for (const failure& f : table) {
        std::string path = f.path;
        EXPECT_EQ(dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file, path.data()), 0);
        EXPECT_EQ(request_error(), f.message);
        EXPECT_EQ(plugin->get_engine().get_project().get_layer_count(), layers);
    }
    // Requests of another vendor are not ours to answer.
    std::string path = tmp / "missing";
    EXPECT_EQ(dispatch(effVendorSpecific, VST_FOUR_CC('s', 't', 'C', 'A'), vst::oberlune_request::load_file, path.data()), 0);
}

TEST_F(VstEffect, TheStateChunkIsTheProjectAndRoundTrips) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    const std::string saved = chunk();
    ASSERT_GE(saved.size(), 8u);
    EXPECT_EQ(saved.substr(0, 4), "prjt");
    close();

    // A fresh instance restored from it holds the same project, and saves the same bytes.
    open();
    EXPECT_EQ(plugin->get_engine().get_project().get_layer_count(), 0u);
    ASSERT_EQ(set_chunk(saved), 1) << request_error();
    EXPECT_EQ(request_error(), "");
    project& restored = plugin->get_engine().get_project();
    ASSERT_EQ(restored.get_layer_count(), 1u);
    EXPECT_EQ(restored.get_selected_multi()[0].get_name(), "kit");
    EXPECT_EQ(restored.get_selected_multi()[0].get_zone_count(), 2u);
    // Saved again, the restored project gives the same bytes.
    EXPECT_TRUE(chunk() == saved) << "the restored project saves other bytes";
}

TEST_F(VstEffect, ADamagedChunkKeepsTheCurrentProjectAndSaysWhy) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    const std::string saved = chunk();
    ASSERT_GE(saved.size(), 16u);
    std::string newer = saved;
    newer[8] = char(0x7F); // the version word, big-endian
    std::string wrong_tag = saved;
    wrong_tag[0] = 'x';
    const std::string prefix = "CVSTEffect::setChunk() the project was not loaded: ";
    struct damaged {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const damaged table[] = {
        {"cut short", saved.substr(0, saved.size() / 2), prefix + "project file size is corrupt! cannot load project!"},
        {"newer", newer, prefix + "project chunk! newer version needed!"},
        {"another chunk", wrong_tag, prefix + "not a valid project chunk!"},
        {"a few bytes", "prj", prefix + "not a valid project chunk!"},
    };
    for (const damaged& d : table) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(set_chunk(d.bytes), 0);
        EXPECT_EQ(request_error(), d.message);
        EXPECT_TRUE(chunk() == saved) << "the project changed";
    }
}

// The host's count is the bytes there are: a size word claiming more, or a count that no chunk
// of ours can have, is refused before a byte past the buffer is read, and the project stays.
TEST_F(VstEffect, ChunkSizesAreCheckedAgainstTheBytesTheHostGives) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    const std::string saved = chunk();
    ASSERT_GE(saved.size(), 16u);
    const auto with_size_word = [&](uint64_t more) {
        std::string bytes = saved;
        const uint64_t word = uint64_t(saved.size()) - 8 + more;
        for (int i = 0; i < 4; ++i)
            bytes[std::size_t(4 + i)] = char(uint8_t(word >> (24 - 8 * i)));
        return bytes;
    };
    const std::string prefix = "CVSTEffect::setChunk() the project was not loaded: ";
    const std::string corrupt = prefix + "project file size is corrupt! cannot load project!";
    // What the call before each case leaves: a count that never reaches the plug-in keeps it.
    const std::string before = prefix + "not a valid project chunk!";
    const intptr_t whole = intptr_t(saved.size());
    struct size_case {
        const char* name;
        std::string bytes; // the buffer, exactly this long
        intptr_t count;    // what the host says
        intptr_t result;
        std::string message;
    };
    const size_case table[] = {
        {"size word 1 byte too large", with_size_word(1), whole, 0, corrupt},
        {"size word 4096 bytes too large", with_size_word(4096), whole, 0, corrupt},
        {"size word 2^31 too large", with_size_word(uint64_t(1) << 31), whole, 0, corrupt},
        {"count 1 byte short", saved, whole - 1, 0, corrupt},
        {"count 0", saved, 0, 0, before},
        {"count -1", saved, -1, 0, before},
        // 64-bit counts are taken whole, never cut to their low 32 bits.
        {"count 2^31", saved, intptr_t(1) << 31, 0, corrupt},
        {"count 2^32 + 10", saved, (intptr_t(1) << 32) + 10, 0, corrupt},
        {"count 2^32 + the true size", saved, (intptr_t(1) << 32) + whole, 0, corrupt},
        {"the true count", saved, whole, 1, ""},
    };
    for (const size_case& c : table) {
        SCOPED_TRACE(c.name);
        set_chunk("prj");
        // A buffer of exactly its bytes, so that the sanitizer sees any read past it.
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(dispatch(effSetChunk, 0, c.count, buffer.data()), c.result);
        EXPECT_EQ(request_error(), c.message);
        EXPECT_TRUE(chunk() == saved) << "the project changed";
    }
}

TEST_F(VstEffect, TheAutoloadProjectIsTheStartState) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    const std::string saved = chunk();
    close();
    tmp.file("docs/HOLVO/Oberlune/projects/Autoload.qwip", saved);
    open();
    EXPECT_EQ(plugin->get_engine().get_project().get_layer_count(), 1u);
    EXPECT_TRUE(chunk() == saved) << "the autoload project saves other bytes";
    close();
    // A damaged one leaves the new project in place.
    tmp.file("docs/HOLVO/Oberlune/projects/Autoload.qwip", saved.substr(0, 20));
    open();
    EXPECT_EQ(plugin->get_engine().get_project().get_layer_count(), 0u);
}

} // namespace
