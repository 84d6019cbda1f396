// A small instrument for the host-side tests, loaded through dlopen like any plug-in: one sine
// voice played by MIDI, three parameters, three programs, its state as one chunk (or as a bank
// of programs), and every received note sent back out an octave higher. Variants built from
// this file misbehave on purpose (see TEST_PLUGIN_VARIANT below).
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "vst/audio_effect.h"
#include "vst/effect_editor.h"

// 0 chunks, 1 bank of programs, 2 crashes when opened, 3 never returns from opening,
// 4 exports no entry, 5 entry answers no instance, 6 exported as "main" only, 7 six outputs
// described as a 5.1 speaker pin, 8 one input and one output, the input added to the sine.
#ifndef TEST_PLUGIN_VARIANT
#define TEST_PLUGIN_VARIANT 0
#endif

namespace {

constexpr int32_t unique_id = TEST_PLUGIN_VARIANT == 7   ? VST_FOUR_CC('O', 'l', 'T', '7')
                               : TEST_PLUGIN_VARIANT == 8 ? VST_FOUR_CC('O', 'l', 'T', '8')
                                                          : VST_FOUR_CC('O', 'l', 'T', 's');
constexpr int32_t outputs = TEST_PLUGIN_VARIANT == 7 ? 6 : TEST_PLUGIN_VARIANT == 8 ? 1 : 2;
constexpr int32_t inputs = TEST_PLUGIN_VARIANT == 8 ? 1 : 0;
constexpr int32_t num_programs = 3;
constexpr int32_t num_params = 3;
constexpr int32_t max_events = 256;
enum { param_gain, param_tune, param_echo };

struct program {
    char name[kVstMaxProgNameLen + 1];
    float values[num_params];
};

class test_editor : public platform::vst::effect_editor {
public:
    explicit test_editor(platform::vst::audio_effect* effect) : effect_editor(effect) {
        // Corners given the wrong way round, as some plug-ins do.
        rect_ = {120, 250, 20, 50};
    }
};

class test_sine : public platform::vst::audio_effect {
public:
    explicit test_sine(audioMasterCallback master) : audio_effect(master, num_programs, num_params) {
        setUniqueID(unique_id);
        setVersion(3);
        setNumInputs(inputs);
        setNumOutputs(outputs);
        isSynth(true);
        canProcessReplacing(true);
        programsAreChunks(TEST_PLUGIN_VARIANT != 1);
        setEditor(std::make_unique<test_editor>(this));
        const program initial[num_programs] = {
            {"Init", {0.5f, 0.5f, 1.0f}}, {"Soft", {0.25f, 0.5f, 1.0f}}, {"Loud", {1.0f, 0.5f, 0.0f}}};
        std::memcpy(programs_, initial, sizeof programs_);
    }

    void open() override {
#if TEST_PLUGIN_VARIANT == 2
        std::raise(SIGSEGV);
#elif TEST_PLUGIN_VARIANT == 3
        for (;;) ::pause();
#endif
        // Old-style request for MIDI, answered by the host's master.
        callHost(audioMasterWantMidi, 0, 1);
    }

    void setSampleRate(float rate) override { sample_rate_ = rate; }

    void setProgram(int32_t p) override { current_program_ = p; }
    void setProgramName(const char* name) override {
        std::snprintf(programs_[current_program_].name, sizeof programs_[0].name, "%s", name);
    }
    void getProgramName(char* name) override { std::strcpy(name, programs_[current_program_].name); }
    bool getProgramNameIndexed(int32_t, int32_t index, char* name) override {
        if (index < 0 || index >= num_programs) return false;
        std::strcpy(name, programs_[index].name);
        return true;
    }

    void setParameter(int32_t index, float value) override { programs_[current_program_].values[index] = value; }
    float getParameter(int32_t index) override { return programs_[current_program_].values[index]; }
    void getParameterName(int32_t index, char* text) override {
        static const char* names[num_params] = {"Gain", "Tune", "Echo"};
        std::strcpy(text, names[index]);
    }

    // Chunk: "OLTS", current program, then each program's name and values.
    int32_t getChunk(void** data, bool) override {
        chunk_.assign(4 + sizeof(int32_t) + sizeof programs_, 0);
        std::memcpy(chunk_.data(), "OLTS", 4);
        std::memcpy(chunk_.data() + 4, &current_program_, sizeof(int32_t));
        std::memcpy(chunk_.data() + 8, programs_, sizeof programs_);
        *data = chunk_.data();
        return static_cast<int32_t>(chunk_.size());
    }
    int32_t setChunk(void* data, intptr_t size, bool) override {
        if (size != static_cast<intptr_t>(8 + sizeof programs_) || std::memcmp(data, "OLTS", 4) != 0)
            return 0;
        const auto* bytes = static_cast<const char*>(data);
        int32_t current;
        std::memcpy(&current, bytes + 4, sizeof current);
        if (current < 0 || current >= num_programs) return 0;
        std::memcpy(programs_, bytes + 8, sizeof programs_);
        current_program_ = current;
        return 1;
    }

    int32_t outputs_count() const { return outputs; }
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override {
        if (TEST_PLUGIN_VARIANT != 7 || index != 0) return false;
        properties->flags = kVstPinIsActive | kVstPinUseSpeaker;
        properties->arrangementType = kSpeakerArr51;
        return true;
    }

    bool getEffectName(char* name) override { return std::strcpy(name, "Oberlune Test Sine"), true; }
    bool getVendorString(char* text) override { return std::strcpy(text, "Holvo Test"), true; }
    bool getProductString(char* text) override { return std::strcpy(text, "Test Sine"), true; }
    int32_t canDo(const char* text) override {
        return std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "sendVstMidiEvent") == 0;
    }

    int32_t processEvents(VstEvents* events) override {
        VstEvent** slots = VstEventSlots(events);
        for (int32_t i = 0; i < events->numEvents && pending_count_ < max_events; ++i)
            if (slots[i]->type == kVstMidiType) pending_[pending_count_++] = *reinterpret_cast<VstMidiEvent*>(slots[i]);
        return 1;
    }

    void processReplacing(float** in, float** outputs, int32_t frames) override {
        int32_t next = 0;
        for (int32_t f = 0; f < frames; ++f) {
            while (next < pending_count_ && pending_[next].deltaFrames <= f) play(pending_[next++]);
            float sample = 0.0f;
            if (note_ >= 0) {
                sample = static_cast<float>(std::sin(phase_)) * programs_[current_program_].values[param_gain];
                phase_ += 2.0 * std::numbers::pi * frequency_ / sample_rate_;
                if (phase_ > 2.0 * std::numbers::pi) phase_ -= 2.0 * std::numbers::pi;
            }
            if (inputs > 0) sample += in[0][f];
            for (int32_t c = 0; c < outputs_count(); ++c) outputs[c][f] = sample;
        }
        while (next < pending_count_) play(pending_[next++]);
        send_echo();
        pending_count_ = 0;
    }

private:
    void play(const VstMidiEvent& e) {
        const auto status = static_cast<uint8_t>(e.midiData[0]) & 0xF0;
        const int note = e.midiData[1];
        const int velocity = e.midiData[2];
        if (status == 0x90 && velocity > 0) {
            note_ = note;
            phase_ = 0.0;
            const double tune = (programs_[current_program_].values[param_tune] - 0.5) * 2.0;
            frequency_ = 440.0 * std::pow(2.0, (note - 69 + tune) / 12.0);
        } else if ((status == 0x80 || status == 0x90) && note == note_) {
            note_ = -1;
        }
        if (programs_[current_program_].values[param_echo] >= 0.5f && echo_count_ < max_events - 1) {
            VstMidiEvent out = e;
            if (status == 0x80 || status == 0x90) out.midiData[1] = static_cast<char>(note + 12);
            echo_[echo_count_++] = out;
        }
    }

    // The echoed notes, and one event of another type that hosts must pass over.
    void send_echo() {
        if (!echo_count_) return;
        VstEvent other{};
        other.type = kVstSysExType;
        other.byteSize = 24;
        struct {
            int32_t numEvents;
            intptr_t reserved;
            VstEvent* events[max_events + 1];
        } list{};
        for (int32_t i = 0; i < echo_count_; ++i) list.events[i] = reinterpret_cast<VstEvent*>(&echo_[i]);
        list.events[echo_count_] = &other;
        list.numEvents = echo_count_ + 1;
        sendVstEventsToHost(reinterpret_cast<VstEvents*>(&list));
        echo_count_ = 0;
    }

    program programs_[num_programs];
    std::vector<char> chunk_;
    VstMidiEvent pending_[max_events];
    int32_t pending_count_ = 0;
    VstMidiEvent echo_[max_events];
    int32_t echo_count_ = 0;
    int note_ = -1;
    double phase_ = 0.0;
    double frequency_ = 440.0;
};

[[maybe_unused]] AEffect* create(audioMasterCallback master) {
    // Plug-ins refuse hosts older than version 2.
    if (!master || master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) < 2) return nullptr;
#if TEST_PLUGIN_VARIANT == 5
    return nullptr;
#else
    return (new test_sine(master))->getAeffect();
#endif
}

} // namespace

#if TEST_PLUGIN_VARIANT == 6
extern "C" __attribute__((visibility("default"))) AEffect* test_sine_main(audioMasterCallback master) __asm__("main");
extern "C" AEffect* test_sine_main(audioMasterCallback master) { return create(master); }
#elif TEST_PLUGIN_VARIANT != 4
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master) {
    return create(master);
}
#else
// No entry at all: only something to find in the library.
extern "C" __attribute__((visibility("default"))) int test_sine_without_entry() { return 0; }
#endif
