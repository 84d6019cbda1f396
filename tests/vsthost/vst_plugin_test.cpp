#include "vsthost/vst_plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "vsthost/test_plugins.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_master.h"

namespace {

using test_plugins::hosted;

struct stereo_block {
    explicit stereo_block(int32_t frames) : left(frames, 9.0f), right(frames, 9.0f) {}
    float** outputs() { return pointers; }
    std::vector<float> left, right;
    float* pointers[2] = {left.data(), right.data()};
};

midi::midi_message_list messages(std::initializer_list<midi::midi_message> list) {
    midi::midi_message_list out;
    for (const midi::midi_message& m : list) out.insert_sorted(m);
    return out;
}

TEST(vst_plugin, opens_the_plugin_and_reads_what_it_says_about_itself) {
    files::filepath path(test_plugins::sine);
    vst::dynamic_vst_bundle_library library(path);
    EXPECT_FALSE(library.is_loaded());
    {
        vst::vst_master master;
        vst::vst_plugin plugin(library, master);
        EXPECT_TRUE(library.is_loaded());
        EXPECT_EQ(library.get_reference_count(), 1);
        EXPECT_EQ(plugin.get_unique_id(), test_plugins::sine_id);
        EXPECT_EQ(plugin.get_vst_version(), 2400);
        EXPECT_TRUE(plugin.wants_midi()); // asked for through the master while opening
        EXPECT_EQ(plugin.get_effect()->resvd1, reinterpret_cast<intptr_t>(&plugin));
        EXPECT_EQ(plugin.get_effect()->resvd2, reinterpret_cast<intptr_t>(&master));

        std::string name, vendor = "unchanged", product, parameter, program;
        EXPECT_EQ(plugin.get_effect_name(name), 1);
        EXPECT_EQ(name, "Oberlune Test Sine");
        plugin.get_vendor_string(vendor);
        EXPECT_EQ(vendor, "Holvo Test");
        plugin.get_product_string(product);
        EXPECT_EQ(product, "Test Sine");
        plugin.get_parameter_name(2, parameter);
        EXPECT_EQ(parameter, "Echo");
        plugin.get_program_name_indexed(0, 1, program);
        EXPECT_EQ(program, "Soft");
        // No answer leaves the text alone.
        program = "kept";
        plugin.get_program_name_indexed(0, 7, program);
        EXPECT_EQ(program, "kept");
    }
    // The last instance took the code with it; the id stays known.
    EXPECT_FALSE(library.is_loaded());
    EXPECT_EQ(library.get_reference_count(), 0);
    EXPECT_EQ(library.get_unique_id(), test_plugins::sine_id);
}

TEST(vst_plugin, note_on_plays_the_sine_and_note_off_silences_it) {
    hosted h(test_plugins::sine);
    vst::vst_plugin& plugin = h.plugin;
    constexpr double rate = 48000.0;
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    plugin.dispatch(effMainsChanged, 0, 1);

    // A4 from frame 100 on, at the first program's gain of 0.5.
    plugin.get_midi_destination().receive_messages(messages({{{0x90, 69, 100}, 100}}));
    stereo_block on(480);
    plugin.process_replacing(nullptr, on.outputs(), 480);
    for (int f = 0; f < 100; ++f) ASSERT_EQ(on.left[f], 0.0f) << f;
    for (int f = 100; f < 480; ++f) {
        const double expected = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * (f - 100) / rate);
        ASSERT_NEAR(on.left[f], expected, 1e-4) << f;
        ASSERT_EQ(on.right[f], on.left[f]);
    }

    plugin.get_midi_destination().receive_messages(messages({{{0x80, 69, 0}, 0}}));
    stereo_block off(480);
    plugin.process_replacing(nullptr, off.outputs(), 480);
    EXPECT_EQ(off.left, std::vector<float>(480, 0.0f));
    EXPECT_EQ(off.right, std::vector<float>(480, 0.0f));
}

TEST(vst_plugin, raw_bytes_reach_the_plugin_and_its_outgoing_midi_reaches_receivers) {
    hosted h(test_plugins::sine);
    vst::vst_plugin& plugin = h.plugin;
    test_plugins::recording_destination receiver_object;
    auto* receiver = &receiver_object;
    plugin.get_midi_receivers().add(receiver);

    // The plug-in echoes notes an octave up and controllers as they are, and adds an event of
    // another type that must not come through.
    const uint8_t in[] = {0x90, 0x3C, 0x64, 0xB0, 0x07, 0x40, 0x80, 0x3C, 0x00};
    plugin.get_midi_destination().receive_bytes(in, sizeof in);
    stereo_block block(64);
    plugin.process_replacing(nullptr, block.outputs(), 64);
    EXPECT_EQ(receiver->received, std::string("\x90\x48\x64\xB0\x07\x40\x80\x48\x00", 9));

    EXPECT_TRUE(plugin.get_midi_receivers().remove(receiver));
}

// One plug-in's output feeds another's input: the list holds no owning reference to the
// receiving plug-in's member, whichever of the two goes first.
TEST(vst_plugin, a_plugin_feeding_another_can_be_destroyed_before_or_after_it) {
    const uint8_t note_on[] = {0x90, 0x45, 0x64};
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = 24;
    for (int i = 0; i < 3; ++i) event.midiData[i] = static_cast<char>(note_on[i]);
    struct {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[2];
    } list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
    auto sends = [&](hosted& from) { return from.plugin.process_events(reinterpret_cast<VstEvents*>(&list)); };
    auto plays = [](hosted& h) {
        h.plugin.dispatch(effMainsChanged, 0, 1);
        stereo_block block(64);
        h.plugin.process_replacing(nullptr, block.outputs(), 64);
        for (float sample : block.left)
            if (sample != 0.0f) return true;
        return false;
    };

    for (const bool source_goes_first : {true, false}) {
        SCOPED_TRACE(source_goes_first ? "source first" : "receiver first");
        auto a = std::make_unique<hosted>(test_plugins::sine);
        auto b = std::make_unique<hosted>(test_plugins::sine);
        a->plugin.get_midi_receivers().add(&b->plugin.get_midi_destination());
        EXPECT_EQ(b->plugin.get_midi_destination().get_link_count(), 2);
        EXPECT_TRUE(sends(*a));
        EXPECT_TRUE(plays(*b)) << "the note reached the second plug-in";
        if (source_goes_first) {
            a.reset();
            EXPECT_EQ(b->plugin.get_midi_destination().get_link_count(), 1) << "the list let go of its link";
            EXPECT_EQ(b->plugin.get_midi_destination().get_reference_count(), 0);
        } else {
            b.reset();
            EXPECT_EQ(a->plugin.get_midi_receivers().size(), 0u) << "a receiver that went is passed over";
            EXPECT_TRUE(sends(*a)) << "and sending to it reaches nothing";
            EXPECT_FALSE(a->plugin.get_midi_receivers().remove(nullptr));
        }
    }
}

TEST(vst_plugin, outgoing_events_are_cut_to_their_message_length) {
    hosted h(test_plugins::sine);
    test_plugins::recording_destination receiver_object;
    auto* receiver = &receiver_object;
    h.plugin.get_midi_receivers().add(receiver);
    auto event = [](std::initializer_list<uint8_t> bytes) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = 24;
        int i = 0;
        for (uint8_t b : bytes) e.midiData[i++] = static_cast<char>(b);
        return e;
    };
    VstMidiEvent events[] = {
        event({0xC0, 0x05, 0x77}), event({0xF0, 0x01, 0x02}), event({0xF8, 0x01, 0x02}), event({0x3C, 0x40, 0x00}),
        event({0xFF, 0x00, 0x00}), event({0xF2, 0x01, 0x02}), event({0xE0, 0x00, 0x40}), event({0xF3, 0x01, 0x02}),
    };
    struct {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[9];
    } list{8, 0, {}};
    for (int i = 0; i < 8; ++i) list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    EXPECT_TRUE(h.plugin.process_events(reinterpret_cast<VstEvents*>(&list)));
    EXPECT_EQ(receiver->received, std::string("\xC0\x05\xF8\xF2\x01\x02\xE0\x00\x40\xF3\x01", 11));
}

TEST(vst_plugin, the_master_forwards_to_the_plugin_of_the_calling_effect) {
    hosted h(test_plugins::sine);
    AEffect* effect = h.plugin.get_effect();
    auto call = [&](int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return vst::vst_master::audio_master_callback(effect, opcode, index, value, ptr, 0.0f);
    };
    VstEvents empty{};
    const std::pair<int32_t, intptr_t> cases[] = {
        {audioMasterAutomate, 0}, {audioMasterWantMidi, 1},      {audioMasterNeedIdle, 1},
        {audioMasterSizeWindow, 1}, {audioMasterGetDirectory, 0}, {audioMasterUpdateDisplay, 0},
        {audioMasterVendorSpecific, 0}, {audioMasterIdle, 0},     {audioMasterPinConnected, 0},
    };
    for (const auto& [opcode, answer] : cases) EXPECT_EQ(call(opcode, 300, 200), answer) << opcode;
    EXPECT_EQ(call(audioMasterProcessEvents, 0, 0, &empty), 1);
    EXPECT_TRUE(h.plugin.needs_idle());
}

TEST(vst_plugin, idle_reaches_every_plugin_of_the_master) {
    struct counting_plugin : vst::vst_plugin {
        using vst_plugin::vst_plugin;
        void idle() override { ++idles; }
        int idles = 0;
    };
    files::filepath path(test_plugins::sine);
    vst::dynamic_vst_bundle_library library(path);
    vst::vst_master master;
    counting_plugin a(library, master), b(library, master);
    EXPECT_EQ(library.get_reference_count(), 2);
    vst::vst_master::audio_master_callback(a.get_effect(), audioMasterIdle, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(a.idles, 1);
    EXPECT_EQ(b.idles, 1);
}

TEST(vst_plugin, editor_rectangle_comes_back_with_its_corners_in_order) {
    hosted h(test_plugins::sine);
    ERect rect{1, 2, 3, 4};
    h.plugin.get_editor_rect(rect);
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 250);
    EXPECT_EQ(rect.bottom, 120);

    EXPECT_FALSE(h.plugin.is_editor_open());
    int window = 0;
    h.plugin.open_editor(nullptr); // the plug-in refuses: no parent
    EXPECT_FALSE(h.plugin.is_editor_open());
    h.plugin.open_editor(&window);
    EXPECT_TRUE(h.plugin.is_editor_open());
    h.plugin.idle_editor();
    h.plugin.close_editor();
    EXPECT_FALSE(h.plugin.is_editor_open());
}

TEST(vst_plugin, program_names_are_cut_to_the_interface_length) {
    hosted h(test_plugins::sine);
    h.plugin.set_program_name("abcdefghijklmnopqrstuvwxyz0123"); // 30 characters
    std::string name;
    h.plugin.get_program_name_indexed(0, 0, name);
    EXPECT_EQ(name, "abcdefghijklmnopqrstuvwx");
}

TEST(vst_plugin, process_replacing_needs_the_plugins_consent) {
    hosted h(test_plugins::sine);
    AEffect* effect = h.plugin.get_effect();
    effect->flags &= ~effFlagsCanReplacing;
    stereo_block block(16);
    try {
        h.plugin.process_replacing(nullptr, block.outputs(), 16);
        FAIL() << "no error";
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "vst_plugin::process_replacing() cannot process replacing!");
    }
    effect->flags |= effFlagsCanReplacing;
}

TEST(vst_plugin, the_old_entry_name_main_is_found_too) {
    hosted h(test_plugins::main_entry);
    EXPECT_EQ(h.plugin.get_unique_id(), test_plugins::sine_id);
}

} // namespace
