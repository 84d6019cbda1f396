#pragma once
// The plug-ins built for these tests (tests/vst_plugins) and small helpers around them.
#include <cstdint>
#include <string>

#include "base/files/filepath.h"
#include "modulation/midi_destination.h"
#include "vst/vst_interface.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_plugin.h"

namespace test_plugins {

inline const std::string sine = OBERLUNE_TEST_SINE;
inline const std::string sine_programs = OBERLUNE_TEST_SINE_PROGRAMS;
inline const std::string crash = OBERLUNE_TEST_CRASH;
inline const std::string hang = OBERLUNE_TEST_HANG;
inline const std::string no_entry = OBERLUNE_TEST_NO_ENTRY;
inline const std::string null_instance = OBERLUNE_TEST_NULL;
inline const std::string main_entry = OBERLUNE_TEST_MAIN_ENTRY;

inline constexpr int32_t sine_id = VST_FOUR_CC('O', 'l', 'T', 's');

// One instance of a plug-in, loaded from its file as a host would.
struct hosted {
    explicit hosted(const std::string& file) : path(file), library(path), plugin(library, master) {}
    files::filepath path;
    vst::dynamic_vst_bundle_library library;
    vst::vst_master master;
    vst::vst_plugin plugin;
};

// Collects the raw MIDI bytes it is given.
class recording_destination : public midi::host::midi_destination {
public:
    void receive_bytes(const uint8_t* bytes, std::size_t count, uint32_t) override {
        received.append(reinterpret_cast<const char*>(bytes), count);
    }
    void receive_messages(const midi::midi_message_list&) override {}
    std::string received;
};

} // namespace test_plugins

namespace test_plugins {

// The effects of tests/vst_plugins/test_effect.cpp and the instrument with speaker pins.
inline const std::string effect_stereo = OBERLUNE_TEST_EFFECT_STEREO;
inline const std::string effect_mono = OBERLUNE_TEST_EFFECT_MONO;
inline const std::string effect_51 = OBERLUNE_TEST_EFFECT_51;
inline const std::string effect_no_editor = OBERLUNE_TEST_EFFECT_NO_EDITOR;
inline const std::string sine_speakers = OBERLUNE_TEST_SINE_SPEAKERS;
inline constexpr int32_t effect_stereo_id = VST_FOUR_CC('O', 'l', 'E', '0');
inline constexpr int32_t effect_mono_id = VST_FOUR_CC('O', 'l', 'E', '1');
inline constexpr int32_t effect_51_id = VST_FOUR_CC('O', 'l', 'E', '2');
inline constexpr int32_t effect_no_editor_id = VST_FOUR_CC('O', 'l', 'E', '3');
// Stalls in reading its gain and in effMainsChanged off while its parameter 3 is at 1.
inline const std::string effect_stalling = OBERLUNE_TEST_EFFECT_STALLING;
inline constexpr int32_t effect_stalling_id = VST_FOUR_CC('O', 'l', 'E', '4');
inline constexpr int32_t sine_speakers_id = VST_FOUR_CC('O', 'l', 'T', '7');
// One input and one output: the input is added to its sine.
inline const std::string sine_mono = OBERLUNE_TEST_SINE_MONO;
inline constexpr int32_t sine_mono_id = VST_FOUR_CC('O', 'l', 'T', '8');

} // namespace test_plugins
