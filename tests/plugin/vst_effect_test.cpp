#include "plugin/vst_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/files/wave_file_writer.h"
#include "audio_thread_allocations.h"
#include "base/err/exception.h"
#include "base/product_version.h"
#include "base/test_wait.h"
#include "engine/automation/automation_item.h"
#include "engine/counting_source.h"
#include "engine/layer/layer_audio.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "plugin/global_data.h"
#include "plugin/layer_patch.h"
#include "plugin/wav_folder_layer.h"
#include "sys/spin_lock.h"
#include "voice/voice.h"
#include "vst_test_host.h"

namespace {

using testing_support::temp_folder;

class VstEffect : public test_support::VstTestHost {};

TEST_F(VstEffect, PresentsItselfAsAChunkedSynthWithTheSettingsOutputs) {
    struct outputs_case {
        const char* lines;
        int32_t channels;
        const char* last_label;
        int32_t last_flags;
    };
    const outputs_case table[] = {
        // A fresh settings store: one stereo pair, which every host of this platform plays.
        {nullptr, 2, "Oberlune 1 R", kVstPinIsActive | kVstPinIsStereo},
        // A stored file keeps its counts.
        {"stereo outputs = 8\r\nmono outputs = 8\r\n", 24, "Oberlune Mono 8", kVstPinIsActive},
        {"stereo outputs = 1\r\nmono outputs = 0\r\n", 2, "Oberlune 1 R", kVstPinIsActive | kVstPinIsStereo},
        {"stereo outputs = 2\r\nmono outputs = 3\r\n", 7, "Oberlune Mono 3", kVstPinIsActive},
        // No output at all would give the host nothing to play: one pair then.
        {"stereo outputs = 0\r\nmono outputs = 0\r\n", 2, "Oberlune 1 R", kVstPinIsActive | kVstPinIsStereo},
    };
    for (const outputs_case& c : table) {
        SCOPED_TRACE(c.lines ? c.lines : "no settings file");
        if (c.lines)
            settings(c.lines);
        else
            std::filesystem::remove(tmp / "prefs/settings.cfg");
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

// One version, the build's: answered to the host in the byte fields the hosts here read (a
// version number of decimal digits read that way shows 1030 as 0.4.6), and written at the head
// of the log.
TEST_F(VstEffect, TellsTheHostAndTheLogTheBuildsOneVersion) {
    open();
    const auto answered = uint32_t(dispatch(effGetVendorVersion));
    const std::string decoded = std::to_string(answered >> 16 & 0xFF) + "." + std::to_string(answered >> 8 & 0xFF) +
                                "." + std::to_string(answered & 0xFF);
    EXPECT_EQ(decoded, oberlune::version_text);
    EXPECT_EQ(answered >> 24, 0u);
    EXPECT_EQ(uint32_t(effect->version), answered);
    char text[256] = {};
    dispatch(effGetProductString, 0, 0, text);
    EXPECT_STREQ(text, "Oberlune");
    // Something is logged, so the log file with its head exists.
    err::log("version test", err::log_level_error, err::log_file_and_console);
    std::string heads;
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "logs"))
        heads += temp_folder::read(entry.path().string());
    EXPECT_NE(heads.find(std::string("Holvo Oberlune version ") + oberlune::version_text + "\r\n"), std::string::npos)
        << heads;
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

    // Feedback from the engine's automation is the value read back at once; the host hears
    // of it from the next call that holds no engine lock.
    plugin->get_receiver().host_parameter_changed(9, 0.5f);
    plugin->get_receiver().host_parameter_changed(9, 0.75f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 9), 0.75f);
    EXPECT_TRUE(record.automated.empty());
    dispatch(effIdle);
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

// Released samples' data goes when the host idles the plug-in (which it asks for), and also
// when no host ever does: the engine's own housekeeper frees it then.
TEST_F(VstEffect, WhatTheBlocksLetGoIsFreedWithOrWithoutIdleCalls) {
    open();
    EXPECT_GE(record.need_idle.load(), 1) << "the plug-in asks for idle calls";
    sampler_engine& engine = plugin->get_engine();
    const auto cleared = [&](test_support::counting_source& source) {
        // Housekeeping frees inside the engine's critical section.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        return source.clears;
    };
    const auto push = [&](test_support::counting_source& source) {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        engine.get_project().get_release_queue().push(&source);
    };
    test_support::counting_source released;
    push(released);
    block();
    dispatch(effIdle);
    EXPECT_EQ(cleared(released), 1);

    test_support::counting_source next;
    push(next);
    block();
    EXPECT_TRUE(testing_support::wait_until([&] { return cleared(next) == 1; })) << "nothing freed without idle calls";
    close(); // before the samples go
}

// The host's idle calls never wait for the engine's critical section: another thread holds it
// (as work that waits for the person may), and effIdle and effEditIdle return meanwhile; what
// they would have freed goes at a later round.
TEST_F(VstEffect, TheIdleCallsNeverWaitForTheEnginesSection) {
    open();
    sampler_engine& engine = plugin->get_engine();
    test_support::counting_source released;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        engine.get_project().get_release_queue().push(&released);
    }
    block();
    std::promise<void> held, release;
    std::thread holder([&] {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    bool let_go = false;
    const auto let_the_holder_go = [&] {
        if (!std::exchange(let_go, true)) release.set_value();
    };
    for (const int32_t opcode : {effIdle, effEditIdle}) {
        SCOPED_TRACE(opcode == effIdle ? "effIdle" : "effEditIdle");
        std::future<void> call = std::async(std::launch::async, [&] { dispatch(opcode); });
        // A minute only keeps a hang from holding the run.
        const bool returned = call.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the idle call waited for the section";
        if (!returned) let_the_holder_go();
        call.get();
    }
    let_the_holder_go();
    holder.join();
    dispatch(effIdle);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        EXPECT_EQ(released.clears, 1) << "freed once the section was free";
    }
    close();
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

// The render tool's folder instrument: a part for each channel asked for, each hearing only its
// own channel, all playing the same samples, which the pools hold once. A request that cannot be
// met adds no part.
TEST_F(VstEffect, AFolderLoadsAsOnePartForEachChannelAskedFor) {
    open();
    const std::string kit = make_kit();
    vst::oberlune_request::folder_parts parts;
    const auto load_parts = [&](const std::string& path, uint32_t channels) {
        parts.path = path.c_str();
        parts.channels = channels;
        return dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_folder_parts, &parts);
    };
    const auto heard = [&] {
        uint32_t channels = 0;
        dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::get_heard_channels, &channels);
        return channels;
    };
    project& loaded = plugin->get_engine().get_project();
    ASSERT_EQ(load_parts(kit, 1u << 0 | 1u << 1 | 1u << 4 | 1u << 15), 1) << request_error();
    EXPECT_EQ(request_error(), "");
    struct part {
        const char* name;
        int32_t channel;
    };
    const part expected[] = {{"kit 1", 0}, {"kit 2", 1}, {"kit 5", 4}, {"kit 16", 15}};
    dsp::sampler::multi& set = loaded.get_selected_multi();
    ASSERT_EQ(std::size_t(set.size()), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(set[i].get_name(), expected[i].name);
        EXPECT_EQ(set[i].get_midi_input_channel(), expected[i].channel);
        EXPECT_EQ(set[i].get_zone_count(), 2u);
        EXPECT_EQ(set[i].is_selected(), i == 0) << "the first part is the one worked on";
    }
    EXPECT_EQ(heard(), 0x8013u);
    // Two files, two sources, however many parts play them.
    EXPECT_EQ(plugin->get_global_data().get_audio_pools().get_source_count(), 2u);

    struct failure {
        const char* name;
        std::string path;
        uint32_t channels;
        std::string message;
    };
    const std::string file = tmp.file("text.qwip", "just some text");
    tmp.file("empty/readme.txt", "x");
    const failure failures[] = {
        {"no channel", kit, 0, "cannot load " + kit + ": no MIDI channel to make a part of the folder " + kit + " for"},
        {"channels past 16 only", kit, 1u << 16, "cannot load " + kit + ": no MIDI channel to make a part of the folder " + kit + " for"},
        {"a file", file, 1, "cannot load " + file + ": not a folder of WAV files"},
        {"a missing folder", tmp / "missing", 1, "cannot load " + tmp / "missing" + ": no such file or folder"},
        {"a folder without samples", tmp / "empty", 3, "cannot load " + tmp / "empty" + ": no WAV file in the folder"},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(load_parts(f.path, f.channels), 0);
        EXPECT_EQ(request_error(), f.message);
        EXPECT_EQ(loaded.get_layer_count(), std::size(expected));
    }
    // The request without a path is refused.
    parts.path = nullptr;
    EXPECT_EQ(dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_folder_parts, &parts), 0);
}

TEST_F(VstEffect, NotesFromTheHostsEventsSound) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    test_support::host_events on;
    on.add(0x90, 60, 100, 10);
    send(on);
    EXPECT_GT(peak_of_blocks(4), 0.1f);
}

TEST_F(VstEffect, AFailedLoadKeepsTheProjectAndSaysWhy) {
    open();
    const uint64_t layers = plugin->get_engine().get_project().get_layer_count();
    struct failure {
        std::string path;
        std::string message;
    };
    const failure table[] = {
        {tmp / "missing", "cannot load " + tmp / "missing" + ": no such file or folder"},
        {tmp.file("text.qwip", "just some text"), "cannot load " + tmp / "text.qwip" + ": not a project, layer set or layer file"},
        {tmp.file("empty/readme.txt", "x").substr(0, (tmp / "empty").size()),
         "cannot load " + tmp / "empty" + ": no WAV file in the folder"},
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

// A song made at 44.1 kHz opened in a host running at 96 kHz: the restored project keeps the
// milliseconds of its section's envelope (and saves the same bytes), and a note's release lasts
// 30 ms at 96 kHz.
TEST_F(VstEffect, AProjectSavedAt44kHzAndLoadedAt96kHzKeepsItsMilliseconds) {
    const auto envelope = [&]() -> dsp::sampler::volume_ahdsr& {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(plugin->get_engine().get_critical_section());
        return plugin->get_engine().get_project().get_selected_multi()[0].get_default_section()->envelope();
    };
    open();
    ASSERT_EQ(load(make_kit(44100)), 1) << request_error();
    envelope().attack_time.set(20.0f);
    ASSERT_EQ(envelope().release_time.get_ms(), 30.0f);
    const std::string saved = chunk();
    close();

    open();
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    dispatch(effMainsChanged, 0, 1);
    ASSERT_EQ(set_chunk(saved), 1) << request_error();
    EXPECT_EQ(envelope().attack_time.get_ms(), 20.0f);
    EXPECT_EQ(envelope().release_time.get_ms(), 30.0f);
    EXPECT_EQ(envelope().release_time.get_frames(), 2880u);
    EXPECT_TRUE(chunk() == saved) << "the project saves other bytes at another rate";

    test_support::host_events on, off;
    on.add(0x90, 60, 100, 0);
    off.add(0x80, 60, 0, 0);
    std::vector<float> left;
    for (int i = 0; i < 20; ++i) {
        if (i == 0) send(on);
        if (i == 8) send(off);
        const auto out = block(256);
        left.insert(left.end(), out[0].begin(), out[0].end());
    }
    ASSERT_GT(left[8 * 256 - 1], 0.01f) << "the note sounds until its note-off";
    std::size_t end = left.size();
    while (end > 0 && left[end - 1] == 0.0f) --end;
    EXPECT_NEAR(double(end) - 8 * 256, 2880.0, 1.0) << "the release lasts 30 ms at 96 kHz";
}

// A turned custom knob comes back with the host's song, and so does what it drives: the
// knob shows its value again, a note through the section modulation it feeds sounds as it did
// before the save, and the knob's next turn glides on from there (not up from 0).
TEST_F(VstEffect, TheStateChunkKeepsCustomControlValuesAndWhatTheyModulate) {
    const std::string kit = make_kit(44100);
    dsp::sampler::automation_item knob;
    knob.target_type = dsp::sampler::automation_item::target_custom_control;
    knob.parameter = 3;
    const auto layer = [&]() -> dsp::sampler::layer_audio& {
        return plugin->get_engine().get_project().get_selected_multi()[0];
    };
    const auto peak_of = [](const std::vector<float>& x) {
        float p = 0.0f;
        for (float v : x) p = std::max(p, std::fabs(v));
        return p;
    };
    // settle: blocks before the note, long enough for a value's 0.1 s glide.
    const auto play = [&](int settle) {
        for (int i = 0; i < settle; ++i) block();
        test_support::host_events on;
        on.add(0x90, 60, 100, 0);
        send(on);
        std::vector<float> heard;
        for (int i = 0; i < 6; ++i) {
            const auto out = block();
            heard.insert(heard.end(), out[0].begin(), out[0].end());
        }
        test_support::host_events off;
        off.add(0x80, 60, 0, 0);
        send(off);
        for (int i = 0; i < 20; ++i) block();
        return heard;
    };

    open();
    ASSERT_EQ(load(kit), 1) << request_error();
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer().get_layer_lock());
        auto volume = std::make_unique<dsp::sampler::dsp_modifier>();
        volume->set_source_kind(dsp::sampler::source_custom_control);
        volume->set_controller(3);
        volume->set_destination(dsp::sampler::destination_volume);
        volume->set_lower(-30.0f);
        volume->set_upper(0.0f);
        ASSERT_NE(layer().add_section_modifier_unlocked(-1, std::move(volume)), 0);
    }
    layer().set_automation_value(knob, 0.665f);
    const std::string saved = chunk();
    const std::vector<float> before = play(40);
    close();

    open();
    ASSERT_EQ(set_chunk(saved), 1) << request_error();
    EXPECT_FLOAT_EQ(layer().get_custom_control(3).value, 0.665f);
    EXPECT_FLOAT_EQ(float(layer().get_automation_value(knob).value), 0.665f) << "what the knob shows";
    const std::vector<float> after = play(2);
    ASSERT_EQ(after.size(), before.size());
    float difference = 0.0f;
    for (std::size_t i = 0; i < after.size(); ++i) difference = std::max(difference, std::fabs(after[i] - before[i]));
    const float peak = peak_of(before);
    EXPECT_GT(peak, 0.01f) << "the note sounded";
    EXPECT_LT(difference, 1e-5f) << "the reloaded layer renders as the saved one did";

    // A small turn right away: the note starts near the level of the value restored.
    layer().set_automation_value(knob, 0.7f);
    EXPECT_GT(peak_of(play(0)), peak * 0.8f) << "the glide starts at the restored value";
    // And the knob still drives the modulation: at 0 the note is far quieter.
    layer().set_automation_value(knob, 0.0f);
    EXPECT_LT(peak_of(play(40)), peak * 0.2f);
}

// The browser's audition and the sample editor's play, started as the editor starts them, are
// heard through the plug-in's process call on the main output, end when stopped (after their
// short release), and the blocks that play them take nothing from the heap.
TEST_F(VstEffect, PreviewsAreHeardInTheBlockAndStopWithoutAllocatingOnTheAudioThread) {
    // A full-scale sine, one second, on C3.
    tmp.folder("tone");
    const std::string file = tmp / "tone/tone_C3.wav";
    {
        std::vector<float> sine(44100);
        for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = float(std::sin(2.0 * M_PI * 441.0 * double(i) / 44100.0));
        audiofiles::wave_file_writer writer(file, 1, 44100);
        const float* channels[] = {sine.data()};
        writer.write(channels, sine.size());
        writer.finish();
    }
    struct row {
        const char* what;
        bool with_layer;
        std::function<void(App::CVSTEffect&)> start;
        std::function<void(App::CVSTEffect&)> stop;
    };
    const auto engine_section = [](App::CVSTEffect& p, auto&& act) {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(p.get_engine().get_critical_section());
        act(p.get_engine().get_project());
    };
    const auto audition = [&](App::CVSTEffect& p) {
        oberlune::global_data& global = p.get_global_data();
        const quendel::filez::sample_url url(files::filepath(file), global.get_file_access());
        std::string reason;
        quendel::filez::counted_source source = global.get_audio_pools().get_audio(url, false, reason);
        ASSERT_TRUE(source) << reason;
        engine_section(p, [&](project& current) { current.play_preview(*source, url.to_string(), 0, 1.0f); });
    };
    const auto stop_audition = [&](App::CVSTEffect& p) {
        engine_section(p, [](project& current) { current.stop_preview(); });
    };
    const auto zone_layer = [](App::CVSTEffect& p) -> dsp::sampler::layer_audio& {
        return p.get_engine().get_project().get_selected_multi()[0];
    };
    const row rows[] = {
        {"the browser's audition without a layer", false, audition, stop_audition},
        {"the browser's audition in the selected layer", true, audition, stop_audition},
        {"the sample editor's play of a zone", true,
         [&](App::CVSTEffect& p) {
             dsp::sampler::layer_audio& layer = zone_layer(p);
             layer.preview_zone(layer.get_first_audio_zone()->get_id(), 1, nullptr, 1.0f);
         },
         [&](App::CVSTEffect& p) { zone_layer(p).stop_preview(); }},
        {"the sample editor's play of a range", true,
         [&](App::CVSTEffect& p) {
             dsp::sampler::layer_audio& layer = zone_layer(p);
             layer.preview_zone_range(layer.get_first_audio_zone()->get_id(), 1000, 40000, nullptr, 1.0f);
         },
         [&](App::CVSTEffect& p) { zone_layer(p).stop_preview(); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        open();
        if (r.with_layer) {
            ASSERT_EQ(load(tmp / "tone"), 1) << request_error();
        }
        r.start(*plugin);
        if (HasFatalFailure()) return;
        std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(256));
        std::vector<float*> outputs;
        for (auto& c : out) outputs.push_back(c.data());
        const auto render = [&](int blocks) {
            double sum = 0.0;
            for (int b = 0; b < blocks; ++b) {
                {
                    const audio::audio_thread_scope audio_thread;
                    effect->processReplacing(effect, nullptr, outputs.data(), 256);
                }
                for (const auto& c : out)
                    for (float v : c) sum += double(v) * double(v);
            }
            return std::sqrt(sum / double(blocks * 256 * effect->numOutputs));
        };
        std::size_t allocations = 0, frees = 0;
        double playing = 0.0, stopped = 0.0;
        {
            testing_support::audio_thread_allocations counter;
            playing = render(40);
            r.stop(*plugin);
            render(10); // the 2048 frames of release
            stopped = render(4);
            allocations = counter.allocations();
            frees = counter.frees();
        }
        EXPECT_GT(20.0 * std::log10(playing), -40.0) << "rms " << playing;
        EXPECT_EQ(stopped, 0.0);
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
        close();
    }
}

// The host's song brings back the layout chosen for a layer, and the layer's mixer channel
// with it.
TEST_F(VstEffect, TheStateChunkKeepsTheLayersChannelLayout) {
    const int32_t surround = dsp::sampler::audio_channel_info::from_channel_count(6).get_layout_id();
    const std::string kit = make_kit();
    for (const int32_t layout : {0, 1, surround}) {
        SCOPED_TRACE(layout);
        open();
        ASSERT_EQ(load(kit), 1) << request_error();
        ASSERT_TRUE(plugin->get_engine().get_project().set_selected_layer_channel_info(
            dsp::sampler::audio_channel_info(layout)));
        const std::string saved = chunk();
        close();

        open();
        ASSERT_EQ(set_chunk(saved), 1) << request_error();
        project& restored = plugin->get_engine().get_project();
        ASSERT_EQ(restored.get_layer_count(), 1u);
        dsp::sampler::layer_audio& layer = restored.get_selected_multi()[0];
        EXPECT_EQ(layer.get_output_configuration().get_layout_id(), layout);
        const dsp::mixer::channel* channel =
            restored.get_mixer().find_layer_channel(restored.get_selected_multi().get_index(), layer.get_id());
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->get_configuration().get_layout_id(), layout);
        close();
    }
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

// ---- host-facing faults ---------------------------------------------------------------------

using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;

// The layers of every set, read between blocks.
std::vector<layer_audio*> all_layers(App::CVSTEffect& plugin) {
    std::vector<layer_audio*> layers;
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(plugin.get_engine().get_critical_section());
    project& p = plugin.get_engine().get_project();
    for (std::size_t i = 0; i < p.get_multi_count(); ++i)
        p.get_multi(i).for_each_layer([&](layer_audio& layer) { layers.push_back(&layer); });
    return layers;
}

// The names of the layers of every set, read under the section that guards the tree: a
// replaced layer may be deleted by the engine's job task at any time.
std::vector<std::string> layer_names(App::CVSTEffect& plugin) {
    std::vector<std::string> names;
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(plugin.get_engine().get_critical_section());
    project& p = plugin.get_engine().get_project();
    for (std::size_t i = 0; i < p.get_multi_count(); ++i)
        p.get_multi(i).for_each_layer([&](layer_audio& layer) { names.push_back(layer.get_name()); });
    return names;
}

// Host parameter `number` moves layer value `value` of the layer (0..maximum, normalized),
// assigned in the layer's automation.
automation_item assign_layer_value(layer_audio& layer, int32_t number, int32_t value, float maximum = 1.0f) {
    automation_item item;
    item.kind = automation_item::kind_host;
    item.source_number = number;
    item.target_type = automation_item::target_layer_value;
    item.layer_id = layer.get_id();
    item.parameter = value;
    item.maximum = maximum;
    dsp::sampler::automation_container items = layer.get_automation();
    items.add(item);
    layer.set_automation(items);
    return item;
}

// Layer values of the tests.
constexpr int32_t layer_pan = 1;
constexpr int32_t layer_midi_delay = 22;

// The normalized MIDI delay of that many milliseconds.
float midi_delay_of(float ms) {
    dsp::values::time_frames<100> probe{0.0f, 44100.0f, 0.0f, 5000.0f};
    probe.set(ms);
    return probe.get_normalized();
}

// The layer, named so, as a program of bank 0 in the user's folder; the layer keeps its own name.
void write_program(const temp_folder& tmp, layer_audio& layer, const std::string& file, const std::string& named) {
    const std::string name = layer.get_name();
    layer.set_name(named);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    layer.set_name(name);
    tmp.file("docs/HOLVO/Oberlune/layers/midi programs/Bank 000/" + file, bytes);
}

// Program 0 of bank 0 is the layer, named "program 0".
void write_program_zero(const temp_folder& tmp, layer_audio& layer) {
    write_program(tmp, layer, "000 kit.qwil", "program 0");
}

// Whatever a host sends, no note is left sounding: each row plays host events, blocks and
// other host calls through the dispatcher, then every note it started must have ended (the
// kit's samples are three seconds long, so a stuck note still sounds at the end).
TEST_F(VstEffect, NoNoteIsLeftSoundingByWhatAHostSends) {
    const std::string kit = make_kit(3 * 44100);
    struct row {
        const char* name;
        std::function<void(VstEffect&)> play;
    };
    const auto events = [](VstEffect& t, std::initializer_list<std::array<uint8_t, 3>> list) {
        test_support::host_events e;
        for (const auto& m : list) e.add(m[0], m[1], m[2]);
        t.send(e);
    };
    const auto blocks = [](VstEffect& t, int count) { t.peak_of_blocks(count); };
    const row rows[] = {
        {"suspend and resume with the sustain pedal down",
         [&](VstEffect& t) {
             events(t, {{0xB0, 64, 127}, {0x90, 60, 100}});
             blocks(t, 4);
             events(t, {{0x80, 60, 0}});
             blocks(t, 4);
             t.dispatch(effMainsChanged, 0, 0);
             t.dispatch(effMainsChanged, 0, 1);
             events(t, {{0x90, 62, 100}});
             blocks(t, 4);
             events(t, {{0x80, 62, 0}});
         }},
        {"a system reset with the sustain pedal down",
         [&](VstEffect& t) {
             events(t, {{0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}});
             blocks(t, 4);
             events(t, {{0xFF, 0, 0}});
             blocks(t, 2);
             events(t, {{0x90, 62, 100}});
             blocks(t, 4);
             events(t, {{0x80, 62, 0}});
         }},
        {"the MIDI delay lowered while a note-on waits",
         [&](VstEffect& t) {
             assign_layer_value(*all_layers(*t.plugin).at(0), 0, layer_midi_delay, midi_delay_of(1000.0f));
             t.effect->setParameter(t.effect, 0, 1.0f);
             blocks(t, 1);
             events(t, {{0x90, 60, 100}});
             blocks(t, 80);
             t.effect->setParameter(t.effect, 0, 0.0f);
             blocks(t, 1);
             events(t, {{0x80, 60, 0}});
             blocks(t, 200);
         }},
        {"all notes off while notes sound",
         [&](VstEffect& t) {
             events(t, {{0x90, 60, 100}, {0x90, 64, 90}});
             blocks(t, 4);
             events(t, {{0xB0, 123, 0}});
         }},
        {"the same key twice before its note-offs",
         [&](VstEffect& t) {
             events(t, {{0x90, 60, 100}});
             blocks(t, 2);
             events(t, {{0x90, 60, 80}});
             blocks(t, 2);
             events(t, {{0x80, 60, 0}});
             blocks(t, 2);
             events(t, {{0x80, 60, 0}});
         }},
        {"a layer keyswitch between note-on and note-off",
         [&](VstEffect& t) {
             ASSERT_EQ(t.load(kit), 1) << t.request_error();
             const std::vector<layer_audio*> layers = all_layers(*t.plugin);
             ASSERT_EQ(layers.size(), 2u);
             for (std::size_t i = 0; i < 2; ++i) {
                 dsp::sampler::keygroup* section = layers[i]->get_default_section();
                 section->keyswitch_key = int32_t(24 + 2 * i);
                 section->set_flag(dsp::sampler::keygroup::flag_keyswitch_on, true);
                 layers[i]->refresh_sections();
             }
             events(t, {{0x90, 24, 100}, {0x80, 24, 0}, {0x90, 60, 100}});
             blocks(t, 4);
             events(t, {{0x90, 26, 100}});
             blocks(t, 2);
             events(t, {{0x80, 60, 0}, {0x80, 26, 0}});
         }},
        {"a program change while a note sounds",
         [&](VstEffect& t) {
             events(t, {{0x90, 60, 100}});
             blocks(t, 4);
             events(t, {{0xC0, 0, 0}});
             // The program loads on the engine's job task and is installed after a later block.
             ASSERT_TRUE(testing_support::wait_until([&] {
                 blocks(t, 1);
                 return layer_names(*t.plugin) == std::vector<std::string>{"program 0"};
             }));
             events(t, {{0x80, 60, 0}});
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        open();
        ASSERT_EQ(load(kit), 1) << request_error();
        write_program_zero(tmp, *all_layers(*plugin).at(0));
        r.play(*this);
        peak_of_blocks(8);
        EXPECT_EQ(peak_of_blocks(4), 0.0f) << "a note still sounds";
        for (layer_audio* layer : all_layers(*plugin)) {
            EXPECT_EQ(layer->get_held_notes().size(), 0u) << layer->get_name();
            EXPECT_EQ(layer->get_voices().count_active(), 0) << layer->get_name();
        }
        close();
    }
}

// A host that renders offline (its process level says so): program changes that load layers
// from a "Bank NNN" folder while notes sound are in place at their messages' frames, whatever
// the blocks, and a render made twice (or in other blocks) is the same to the bit. Three kits
// of one level each: the layer's own (0.5), program 1's (0.25) and program 2's (0.125). A
// note, then at one frame program 1 and a note after it, then at another program 2 and its
// note: each program's layer plays from its change's frame (the layer before goes there, its
// notes with it).
TEST_F(VstEffect, OfflineProgramChangesAreInPlaceAtTheirFramesAndARenderRepeats) {
    const auto kit = [&](const std::string& name, float level) {
        const std::vector<float> samples(3 * 44100, level);
        for (const char* file : {"low_C2.wav", "high_C4.wav"}) {
            tmp.folder(name);
            audiofiles::wave_file_writer writer(tmp / (name + "/" + file), 1, 44100);
            const float* channels[] = {samples.data()};
            writer.write(channels, samples.size());
            writer.finish();
        }
        return tmp / name;
    };
    record.process_level = kVstProcessLevelOffline;
    open();
    ASSERT_EQ(load(kit("one", 0.25f)), 1) << request_error();
    ASSERT_EQ(load(kit("two", 0.125f)), 1) << request_error();
    {
        const std::vector<layer_audio*> layers = all_layers(*plugin);
        ASSERT_EQ(layers.size(), 2u);
        write_program(tmp, *layers[0], "001 one.qwil", "program 1");
        write_program(tmp, *layers[1], "002 two.qwil", "program 2");
    }
    close();
    const std::string layer_kit = kit("kit", 0.5f);

    constexpr int32_t note = 100, first_change = 3001, second_change = 7777, length = 16384;
    struct message {
        int32_t frame;
        uint8_t status, data1, data2;
    };
    // In the order the host sends them: each note after its frame's program change.
    const message played[] = {{note, 0x90, 60, 100},          {first_change, 0xC0, 1, 0},
                              {first_change, 0x90, 62, 100},  {second_change, 0xC0, 2, 0},
                              {second_change, 0x90, 64, 100}, {12000, 0x80, 62, 0},
                              {12000, 0x80, 64, 0}};
    const auto render = [&](const std::vector<int32_t>& plan) {
        open(8192);
        EXPECT_EQ(load(layer_kit), 1) << request_error();
        std::vector<float> heard;
        for (std::size_t turn = 0; int32_t(heard.size()) < length; ++turn) {
            const int32_t start = int32_t(heard.size());
            const int32_t frames = std::min(plan[turn % plan.size()], length - start);
            test_support::host_events events;
            for (const message& m : played)
                if (m.frame >= start && m.frame < start + frames)
                    events.add(m.status, m.data1, m.data2, m.frame - start);
            if (events.size() != 0) send(events);
            const std::vector<float> left = block(frames).at(0);
            heard.insert(heard.end(), left.begin(), left.end());
        }
        EXPECT_EQ(layer_names(*plugin), std::vector<std::string>{"program 2"});
        close();
        return heard;
    };
    struct plan_case {
        const char* name;
        std::vector<int32_t> sizes;
    };
    const plan_case plans[] = {{"one block of 8192", {8192}},
                               {"blocks of 100", {100}},
                               {"changing blocks", {1000, 17, 4096, 1}},
                               {"blocks that begin at the changes",
                                {first_change, second_change - first_change, 1000}}};
    std::vector<float> first;
    for (const plan_case& p : plans) {
        SCOPED_TRACE(p.name);
        const std::vector<float> heard = render(p.sizes);
        ASSERT_EQ(heard.size(), std::size_t(length));
        // The note's level per unit of sample: each layer's from its change's frame on.
        const float gain = heard[note + 50] / 0.5f;
        ASSERT_GT(gain, 0.01f);
        const auto level = [&](int32_t frame) { return heard[std::size_t(frame)] / gain; };
        EXPECT_NEAR(level(first_change - 1), 0.5f, 1e-4f);
        EXPECT_NEAR(level(first_change), 0.25f, 1e-4f);
        EXPECT_NEAR(level(second_change - 1), 0.25f, 1e-4f);
        EXPECT_NEAR(level(second_change), 0.125f, 1e-4f);
        EXPECT_NEAR(level(11999), 0.125f, 1e-4f);
        if (first.empty()) {
            first = heard;
            // Rendered again: the same to the bit.
            EXPECT_TRUE(render(p.sizes) == first) << "a second render differs";
        } else {
            EXPECT_TRUE(heard == first) << "the render differs from the one in a block of 8192";
        }
    }
}

// Region waits noted by the spin lock's observer: a thread found a critical section taken.
std::atomic<int> g_region_waits{0};
void count_region_waits(platform::sys::wait_kind kind, const void*) noexcept {
    if (kind == platform::sys::wait_kind::region) g_region_waits.fetch_add(1);
}

// Three layers on channels 1 to 3 hold notes. Channel 1's program is loaded and its install
// waits for the editor's walk of the tree (the section the test holds), channel 3's program is
// still loading (its load waits for the same), when the host sends all-notes-off or
// all-sound-off on every channel: every note is in its release from that block on, none
// sounds once the 30 ms release has passed, and the layers installed after it start silent.
TEST_F(VstEffect, AnAllNotesOffEndsEveryNoteInItsBlockWhateverProgramChangesArePending) {
    const std::string kit = make_kit(3 * 44100);
    constexpr int32_t frames = 64;
    // 30 ms at 44.1 kHz in blocks of 64 frames.
    const int release_blocks = int(std::ceil(oberlune::wav_folder_release_ms * 0.001 * 44100.0 / frames));
    struct row {
        const char* name;
        uint8_t controller;
    };
    const row rows[] = {{"all notes off", 123}, {"all sound off", 120}};
    platform::sys::set_wait_observer(count_region_waits);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        open();
        sampler_engine& engine = plugin->get_engine();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(load(kit), 1) << request_error();
        std::vector<layer_audio*> layers = all_layers(*plugin);
        ASSERT_EQ(layers.size(), 3u);
        // The kit is the name of all three; channel 2's layer is the one beside the replaced ones.
        const std::string kit_name = layers[1]->get_name();
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
            for (int32_t c = 0; c < 3; ++c) layers[std::size_t(c)]->set_midi_input(0, c);
            write_program_zero(tmp, *layers[0]);
        }
        test_support::host_events notes;
        for (uint8_t c = 0; c < 3; ++c) notes.add(0x90 | c, 60, 100).add(0x90 | c, 64, 90);
        send(notes);
        peak_of_blocks(4, frames);

        test_support::host_events first_change;
        first_change.add(0xC0, 0, 0);
        send(first_change);
        block(frames);
        // Loaded; no block has asked for its install yet.
        ASSERT_TRUE(testing_support::wait_until([&] { return engine.get_program_changes().has_finished(); }));
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_section> walk(engine.get_critical_section());
            const int waits = g_region_waits.load();
            block(frames);
            // The install has begun and waits for the walk.
            ASSERT_TRUE(testing_support::wait_until([&] { return engine.get_outer_lock().is_locked() && g_region_waits.load() > waits; }));
            test_support::host_events second_change;
            second_change.add(0xC2, 0, 0);
            send(second_change);
            block(frames);

            test_support::host_events off;
            for (uint8_t c = 0; c < 3; ++c) off.add(0xB0 | c, r.controller, 0);
            send(off);
            EXPECT_GT(peak_of_blocks(1, frames), 0.1f) << "the releases sound in the block of the " << r.name;
            for (layer_audio* layer : layers) {
                EXPECT_EQ(layer->get_held_notes().size(), 0u) << layer->get_name();
                int held = 0;
                for (const dsp::sampler::voice& v : layer->get_voices().get_list()) held += v.is_alive() && !v.is_released();
                EXPECT_EQ(held, 0) << layer->get_name() << ": voices not in their release";
                EXPECT_GT(layer->get_voices().count_active(), 0) << layer->get_name();
            }
            peak_of_blocks(release_blocks - 1, frames);
            for (layer_audio* layer : layers) EXPECT_EQ(layer->get_voices().count_active(), 0) << layer->get_name();
            EXPECT_EQ(peak_of_blocks(1, frames), 0.0f) << "a note sounds past its release";
            EXPECT_EQ(layer_names(*plugin), (std::vector<std::string>{kit_name, kit_name, kit_name}))
                << "a program went in while the walk went on";
        }
        // The walk is over: both programs go in while blocks render, and start silent.
        float peak = 0.0f;
        EXPECT_TRUE(testing_support::wait_until([&] {
            peak = std::max(peak, peak_of_blocks(1, frames));
            return engine.get_program_changes().size() == 0 &&
                   layer_names(*plugin) == std::vector<std::string>{"program 0", kit_name, "program 0"};
        })) << "the programs were not installed";
        EXPECT_EQ(peak, 0.0f) << "an installed layer sounds";
        for (layer_audio* layer : all_layers(*plugin)) EXPECT_EQ(layer->get_voices().count_active(), 0) << layer->get_name();
        close();
    }
    platform::sys::set_wait_observer(nullptr);
}

// More MIDI out than a block's 512 events: the rest comes with the next block, in order.
TEST_F(VstEffect, MidiOutBeyondABlocksRoomWaitsForTheNextBlockInOrder) {
    open();
    auto& receiver = plugin->get_receiver();
    for (int i = 0; i < 600; ++i)
        receiver.send_midi(0, midi::midi_message(i % 2 == 0 ? 0x90 : 0x80, uint8_t(i % 128), uint8_t(i / 128), 0, 0));
    block();
    block();
    block();
    ASSERT_EQ(record.midi_out.size(), 600u);
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.midi_out_blocks[std::size_t(i)], i < 512 ? 0 : 1);
        EXPECT_EQ(uint8_t(record.midi_out[std::size_t(i)].midiData[1]), i % 128);
        EXPECT_EQ(uint8_t(record.midi_out[std::size_t(i)].midiData[2]), i / 128);
        EXPECT_EQ(record.midi_out[std::size_t(i)].deltaFrames, 0);
    }
}

// Hosts set a parameter inside audioMasterAutomate. Automation that feeds a value back to a
// host parameter calls the host only after the engine let go of its locks, so the host's
// setParameter finds them free: no lock-order failure, no deadlock, on layer or mixer targets.
TEST_F(VstEffect, AHostThatSetsTheParameterInsideItsAutomateCallIsServed) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    layer_audio& layer = *all_layers(*plugin).at(0);
    sampler_engine& engine = plugin->get_engine();
    std::atomic<int> reentered{0};
    record.on_automate = [&](AEffect* e, int32_t index, float value) {
        reentered.fetch_add(1);
        e->setParameter(e, index, value);
    };

    const automation_item pan = assign_layer_value(layer, 3, layer_pan);
    automation_item volume; // the layer channel's volume, on host parameter 4
    volume.kind = automation_item::kind_host;
    volume.source_number = 4;
    volume.target_type = automation_item::target_mixer_parameter;
    volume.parameter = 0;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        project& p = engine.get_project();
        volume.address = p.get_mixer().find_layer_channel(p.get_selected_multi().get_index(), layer.get_id())->get_id();
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> automation(p.get_automation_lock());
        p.get_automation().add(volume);
    }
    struct row {
        const char* target;
        automation_item item;
        int32_t parameter;
    };
    const row rows[] = {{"a layer value", pan, 3}, {"a mixer channel's volume", volume, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.target);
        const int before = reentered.load();
        engine.set_automation_value(r.item, 0.25f); // a control moved the target
        EXPECT_EQ(reentered.load(), before + 1) << "the host heard of it";
        const auto automated = record.automated_copy();
        ASSERT_FALSE(automated.empty());
        EXPECT_EQ(automated.back().first, r.parameter);
        EXPECT_FLOAT_EQ(automated.back().second, 0.25f);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, r.parameter), 0.25f);
        block();
    }
}

// A host may send events from its audio thread while its GUI thread restores a state. Each
// round brings both calls to the same moment: an edit holds the MIDI lock while the restore
// waits for it with the new project ready, and the events call comes meanwhile. Every call
// must meet the old project or the new one whole, never the old one as it is deleted.
TEST_F(VstEffect, EventsWhileAStateIsRestoredMeetAWholeProject) {
    open();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    const std::string one_layer = chunk();
    ASSERT_EQ(load(make_kit()), 1) << request_error();
    const std::string two_layers = chunk();
    sampler_engine& engine = plugin->get_engine();
    test_support::host_events many;
    for (int i = 0; i < 400; ++i) many.add(i % 2 == 0 ? 0x90 : 0x80, uint8_t(40 + i % 40), 100, i % 64);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::promise<void> held;
        std::promise<void> release;
        std::thread edit([&] {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(engine.get_midi_lock());
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        auto restore = std::async(std::launch::async, [&] { return set_chunk(round % 2 == 0 ? one_layer : two_layers); });
        // The restore holds the engine's process lock once it waits for the MIDI lock.
        EXPECT_TRUE(testing_support::wait_until([&] { return engine.get_process_lock().is_locked(); }));
        auto events = std::async(std::launch::async, [&] { return send(many); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        release.set_value();
        edit.join();
        EXPECT_EQ(events.get(), 1);
        EXPECT_EQ(restore.get(), 1) << request_error();
        block(64);
        EXPECT_EQ(all_layers(*plugin).size(), round % 2 == 0 ? 1u : 2u);
    }
}

// An edit holding the engine (here: a thread of the test, as a long edit would) never makes
// the host's audio-thread calls wait: events and parameter values wait in the engine and
// reach the project with the next block.
TEST_F(VstEffect, TheAudioThreadsCallsNeverWaitForAnEdit) {
    open();
    ASSERT_EQ(load(make_kit(3 * 44100)), 1) << request_error();
    sampler_engine& engine = plugin->get_engine();
    layer_audio& layer = *all_layers(*plugin).at(0);
    const automation_item pan = assign_layer_value(layer, 5, layer_pan);
    ASSERT_EQ(engine.get_automation_value(pan).value, 0.5) << "the pan starts in the middle";
    test_support::host_events on;
    on.add(0x90, 60, 100, 0);
    {
        std::promise<void> held;
        std::promise<void> release;
        std::thread edit([&] {
            dsp::sampler::ordered_hold hold(engine.get_outer_lock(), engine.get_process_lock(), engine.get_midi_lock(),
                                            engine.get_parameter_lock(), engine.get_critical_section());
            held.set_value();
            release.get_future().wait_for(testing_support::hang_limit);
        });
        held.get_future().wait();
        auto call = std::async(std::launch::async, [&] {
            send(on);
            effect->setParameter(effect, 5, 0.0f);
        });
        const bool returned = call.wait_for(testing_support::hang_limit) == std::future_status::ready;
        EXPECT_TRUE(returned) << "effProcessEvents or setParameter waited for the edit";
        EXPECT_EQ(engine.get_waiting_midi_count(), returned ? 1u : 0u);
        EXPECT_EQ(engine.has_waiting_parameters(), returned);
        release.set_value();
        edit.join();
        call.wait();
    }
    EXPECT_GT(peak_of_blocks(2), 0.1f) << "the waiting note-on played";
    EXPECT_FALSE(engine.has_waiting_parameters());
    EXPECT_EQ(engine.get_automation_value(pan).value, 0.0) << "the waiting value reached the layer";
}

// A host's speaker arrangement of 1 to 64 stereo pairs becomes the output count, with
// audioMasterIOChanged when the count changes; any other arrangement changes nothing.
TEST_F(VstEffect, AHostsSpeakerArrangementSetsTheOutputCount) {
    open();
    ASSERT_EQ(effect->numOutputs, 2);
    struct row {
        int32_t offered;
        intptr_t answer;
        int32_t outputs;
        bool io_changed;
    };
    const row rows[] = {
        {4, 1, 4, true}, {4, 1, 4, false}, {24, 1, 24, true}, {128, 1, 128, true}, {2, 1, 2, true},
        {3, 0, 2, false}, {1, 0, 2, false}, {0, 0, 2, false}, {-2, 0, 2, false}, {130, 0, 2, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.offered);
        VstSpeakerArrangement input{};
        VstSpeakerArrangement output{};
        output.type = kSpeakerArrUserDefined;
        output.numChannels = r.offered;
        const int changes = record.io_changed.load();
        EXPECT_EQ(dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&input), &output), r.answer);
        EXPECT_EQ(effect->numOutputs, r.outputs);
        EXPECT_EQ(record.io_changed.load(), changes + (r.io_changed ? 1 : 0));
        EXPECT_EQ(plugin->get_engine().get_output_channel_count(), r.answer ? r.offered : plugin->get_engine().get_output_channel_count());
        VstSpeakerArrangement* got_input = nullptr;
        VstSpeakerArrangement* got_output = nullptr;
        EXPECT_EQ(dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&got_input), &got_output), 1);
        ASSERT_NE(got_output, nullptr);
        EXPECT_EQ(got_output->numChannels, r.outputs);
        EXPECT_EQ(got_input->numChannels, 0);
        // Every channel the host hands over is written, silent without notes.
        for (const auto& channel : block(64))
            for (float v : channel) ASSERT_EQ(v, 0.0f);
        VstPinProperties pin{};
        EXPECT_EQ(dispatch(effGetOutputProperties, r.outputs - 1, 0, &pin), 1);
        EXPECT_EQ(dispatch(effGetOutputProperties, r.outputs, 0, &pin), 0);
    }
}

} // namespace
