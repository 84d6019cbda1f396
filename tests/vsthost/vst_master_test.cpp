#include "vsthost/vst_master.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log/logbook.h"
#include "base/sync/log_capture.h"

namespace {

struct callback_case {
    int32_t opcode;
    intptr_t value;
    intptr_t without_effect; // while the plug-in is being made
    intptr_t with_effect;    // an AEffect of this master, no plug-in known for it
};

// The answers of the host callback, opcode by opcode.
const callback_case callback_cases[] = {
    {audioMasterAutomate, 0, 0, 0},
    {audioMasterVersion, 0, 2400, 2400},
    {audioMasterCurrentId, 0, 0, 0},
    {audioMasterIdle, 0, 0, 0},
    {audioMasterPinConnected, 0, 0, 0}, // 0: connected
    {audioMasterPinConnected, 1, 0, 0},
    {5, 0, 0, 0},
    {audioMasterWantMidi, 0, 0, 0},
    {audioMasterProcessEvents, 0, 0, 0},
    {audioMasterSetTime, 0, 0, 0},
    {audioMasterTempoAt, 0, 0, 1200000},
    {audioMasterGetNumAutomatableParameters, 0, 0, 0},
    {audioMasterGetParameterQuantization, 0, 0, 0x40000000},
    {audioMasterIOChanged, 0, 0, 0},
    {audioMasterNeedIdle, 0, 0, 0},
    {audioMasterSizeWindow, 0, 0, 0},
    {audioMasterGetSampleRate, 0, 0, 44100},
    {audioMasterGetBlockSize, 0, 0, 0},
    {audioMasterGetInputLatency, 0, 0, 0},
    {audioMasterGetOutputLatency, 0, 0, 0},
    {audioMasterGetPreviousPlug, 0, 0, -1},
    {audioMasterGetNextPlug, 0, 0, -1},
    {audioMasterWillReplaceOrAccumulate, 0, 0, 0},
    {audioMasterGetCurrentProcessLevel, 0, 0, 0},
    {audioMasterGetAutomationState, 0, 0, 0},
    {audioMasterOfflineStart, 0, 0, 0},
    {audioMasterOfflineRead, 0, 0, 0},
    {audioMasterOfflineWrite, 0, 0, 0},
    {audioMasterOfflineGetCurrentPass, 0, 0, 0},
    {audioMasterOfflineGetCurrentMetaPass, 0, 0, 0},
    {audioMasterSetOutputSampleRate, 0, 0, 1},
    {audioMasterGetOutputSpeakerArrangement, 0, 0, 0},
    {audioMasterGetVendorVersion, 0, 2520, 2520},
    {audioMasterVendorSpecific, 0, 0, 0},
    {audioMasterSetIcon, 0, 0, 0},
    {audioMasterGetLanguage, 0, 1, 1},
    {audioMasterOpenWindow, 0, 0, 0},
    {audioMasterCloseWindow, 0, 0, 0},
    {audioMasterGetDirectory, 0, 0, 0},
    {audioMasterUpdateDisplay, 0, 0, 0},
    {audioMasterBeginEdit, 0, 0, 0},
    {audioMasterEndEdit, 0, 0, 0},
    {audioMasterOpenFileSelector, 0, 0, 0},
    {audioMasterCloseFileSelector, 0, 0, 0},
    {audioMasterEditFile, 0, 0, 0},
    {audioMasterGetChunkFile, 0, 0, 0},
    {audioMasterGetInputSpeakerArrangement, 0, 0, 0},
    {50, 0, 0, 0},
    {51, 0, 0, 0},
    {1000, 0, 0, 0},
};

intptr_t call(AEffect* effect, int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
    return vst::vst_master::audio_master_callback(effect, opcode, 0, value, ptr, 0.0f);
}

std::string not_supported(int32_t opcode) {
    return "audio master callback opcode: " + std::to_string(opcode) + " is not supported during plugin initialization!";
}

TEST(vst_master, answers_every_opcode_with_and_without_an_effect) {
    vst::vst_master master;
    AEffect effect{};
    effect.resvd2 = reinterpret_cast<intptr_t>(&master);
    for (const callback_case& c : callback_cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode));
        test_support::log_capture log;
        EXPECT_EQ(call(nullptr, c.opcode, c.value), c.without_effect);
        // Outside the few initialisation answers and 50, the refusal is logged, not shown.
        const bool answered = c.opcode == audioMasterVersion || c.opcode == audioMasterGetVendorVersion ||
                              c.opcode == audioMasterGetLanguage || c.opcode == 50;
        const auto errors = log.at_level(4);
        if (answered) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].message, not_supported(c.opcode));
        }
        EXPECT_EQ(call(&effect, c.opcode, c.value), c.with_effect);
    }
}

TEST(vst_master, writes_vendor_and_product_strings_with_or_without_an_effect) {
    vst::vst_master master;
    AEffect effect{};
    effect.resvd2 = reinterpret_cast<intptr_t>(&master);
    struct string_case {
        int32_t opcode;
        const char* text;
    } cases[] = {{audioMasterGetVendorString, "Holvo"}, {audioMasterGetProductString, "Oberlune"}};
    for (const string_case& c : cases) {
        for (AEffect* e : {static_cast<AEffect*>(nullptr), &effect}) {
            char text[kVstMaxVendorStrLen + 1];
            std::memset(text, 'x', sizeof text);
            EXPECT_EQ(call(e, c.opcode, 0, text), 1);
            EXPECT_STREQ(text, c.text);
            EXPECT_EQ(call(e, c.opcode, 0, nullptr), 0);
        }
    }
}

TEST(vst_master, can_do_answers_yes_only_for_its_three_texts) {
    vst::vst_master master;
    AEffect effect{};
    effect.resvd2 = reinterpret_cast<intptr_t>(&master);
    const std::pair<const char*, intptr_t> cases[] = {
        {"sendVstMidiEvent", 1}, {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},     {"sendVstEvents", 0},
        {"receiveVstEvents", 0}, {"sendVstTimeInfo", 0},     {"sizewindow", 0},     {"", 0},
    };
    for (const auto& [text, answer] : cases)
        EXPECT_EQ(call(&effect, audioMasterCanDo, 0, const_cast<char*>(text)), answer) << text;
    EXPECT_EQ(call(&effect, audioMasterCanDo, 0, nullptr), 0);
}

TEST(vst_master, hands_out_its_time_information_and_follows_the_tempo) {
    vst::vst_master master;
    AEffect effect{};
    effect.resvd2 = reinterpret_cast<intptr_t>(&master);
    {
        // A plug-in still being made has no time to ask for.
        test_support::log_capture log;
        EXPECT_EQ(call(nullptr, audioMasterGetTime), 0);
        ASSERT_EQ(log.at_level(4).size(), 1u);
        EXPECT_EQ(log.at_level(4)[0].message, not_supported(7));
    }
    auto* info = reinterpret_cast<VstTimeInfo*>(call(&effect, audioMasterGetTime));
    ASSERT_EQ(info, master.get_time());
    EXPECT_EQ(info->sampleRate, 44100.0);
    EXPECT_EQ(info->tempo, 120.0);
    EXPECT_EQ(info->timeSigNumerator, 4);
    EXPECT_EQ(info->timeSigDenominator, 4);
    EXPECT_EQ(info->smpteFrameRate, 1);
    EXPECT_EQ(info->flags, 0);

    VstTimeInfo changed = *info;
    changed.tempo = 97.5;
    changed.sampleRate = 48000.0;
    master.set_time_info(changed);
    EXPECT_EQ(call(&effect, audioMasterTempoAt), 975000);
    EXPECT_EQ(call(&effect, audioMasterGetSampleRate), 48000);
    master.set_sample_rate(96000.0f);
    EXPECT_EQ(call(&effect, audioMasterGetSampleRate), 96000);
}

TEST(vst_master, an_effect_without_a_master_gets_nothing) {
    AEffect effect{};
    EXPECT_EQ(call(&effect, audioMasterVersion), 0);
    char text[kVstMaxVendorStrLen + 1] = "unchanged";
    EXPECT_EQ(call(&effect, audioMasterGetVendorString, 0, text), 0);
    EXPECT_STREQ(text, "unchanged");
}

// A master whose dispatch fails, to show that nothing reaches the plug-in but the answer 0.
class failing_master : public vst::vst_master {
public:
    bool plain = false;
    intptr_t dispatch_audio_master(AEffect*, int32_t, int32_t, intptr_t, void*, float) override {
        if (plain) throw std::logic_error("not ours");
        throw err::logic_error("the host cannot answer that now");
    }
};

TEST(vst_master, errors_inside_the_callback_are_logged_and_answered_with_zero) {
    failing_master master;
    AEffect effect{};
    effect.resvd2 = reinterpret_cast<intptr_t>(&master);
    test_support::log_capture log;
    EXPECT_EQ(call(&effect, audioMasterVersion), 0);
    master.plain = true;
    EXPECT_EQ(call(&effect, audioMasterVersion), 0);
    const auto errors = log.at_level(4);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "the host cannot answer that now");
    EXPECT_EQ(errors[1].message, "unknown error in vst_master::audio_master_callback()");
    EXPECT_EQ(errors[1].targets, 3);
}

TEST(vst_master, names_its_opcodes_for_the_log) {
    EXPECT_STREQ(vst::audio_master_opcode_name(audioMasterAutomate), "audioMasterAutomate");
    EXPECT_STREQ(vst::audio_master_opcode_name(audioMasterCanDo), "audioMasterCanDo");
    EXPECT_STREQ(vst::audio_master_opcode_name(audioMasterGetInputSpeakerArrangement),
                 "audioMasterGetInputSpeakerArrangement");
    EXPECT_STREQ(vst::audio_master_opcode_name(5), "");
    EXPECT_STREQ(vst::audio_master_opcode_name(50), "");
    EXPECT_STREQ(vst::audio_master_opcode_name(-1), "");
}

// Sets the logbook's thresholds for one test.
class scoped_thresholds {
public:
    scoped_thresholds(uint8_t file, uint8_t console, uint8_t notification) {
        corvath::logbook_impl& book = corvath::logbook::instance();
        old_file_ = book.get_file_threshold();
        old_console_ = book.get_console_threshold();
        old_notification_ = book.get_notification_threshold();
        book.set_thresholds(file, console, notification);
    }
    ~scoped_thresholds() {
        corvath::logbook::instance().set_thresholds(old_file_, old_console_, old_notification_);
    }

private:
    uint8_t old_file_, old_console_, old_notification_;
};

std::vector<std::string> traced_lines(const test_support::log_capture& log) {
    std::vector<std::string> out;
    for (const test_support::log_entry& e : log.at_level(8)) {
        EXPECT_EQ(e.targets, 3);
        out.push_back(e.message);
    }
    return out;
}

TEST(vst_master, traces_every_call_but_the_time_when_debug_lines_are_written) {
    vst::vst_master master;
    AEffect effect{};
    effect.resvd2 = reinterpret_cast<intptr_t>(&master);
    struct threshold_case {
        uint8_t file, console, notification;
        bool traced;
    } cases[] = {
        {0, 5, 0, false}, // as the logbook starts
        {8, 0, 0, true},  {0, 8, 0, true}, {9, 9, 9, true},
        {7, 7, 0, false}, {0, 0, 8, false}, // the notification centre alone does not count
    };
    for (const threshold_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file) + " " + std::to_string(c.console) + " " + std::to_string(c.notification));
        scoped_thresholds thresholds(c.file, c.console, c.notification);
        test_support::log_capture log;
        std::vector<std::string> expected;
        for (int32_t opcode = -1; opcode <= 52; ++opcode) {
            if (opcode == audioMasterCanDo) continue; // needs a text
            call(&effect, opcode);
            if (c.traced && opcode >= 0 && opcode <= 49 && opcode != audioMasterGetTime)
                expected.push_back(std::string("master callback opcode: ") + vst::audio_master_opcode_name(opcode));
        }
        // A plug-in still being made is answered before the master is reached.
        call(nullptr, audioMasterVersion);
        EXPECT_EQ(traced_lines(log), expected);
    }
}

} // namespace
