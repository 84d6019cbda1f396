// The info line's composer and the sample page's two menus, with their item trees.
#include "editor/sample/sample_edit_menus.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using VST::quendel::audio_info_display_options;
using VST::quendel::compose_info_line;
using VST::quendel::info_line_facts;

info_line_facts info_kick() {
    info_line_facts f;
    f.file_name = "file:/samples/drums/kick.wav";
    f.bits_per_sample = 16;
    f.sample_rate = 44100.0;
    f.file_type = 1;
    f.length = 88200;
    f.channels = 2;
    return f;
}

TEST(SampleInfoLine, FieldsInTheirOrderWithoutTheLocale) {
    struct row {
        int32_t flags;
        double rate;
        const char* text;
    };
    const row rows[] = {
        {0x57, 44100, "kick.wav / 16 bit / 44.1 kHz / 0:0:2.0 / 0.3 MB"},
        {0x00, 44100, ""},
        {0x80, 44100, ""},
        {0x02, 500, "500 Hz"},
        {0x02, 22050, "22.05 kHz"},
        {0x02, 11025, "11.025 kHz"},
        {0x02, 48000, "48 kHz"},
        {0x02, 0, "1 Hz"},
        {0x28, 44100, "WAV / 88200 fr."},
        {0x10, 980, "0:1:30.0"},
    };
    // A decimal-comma locale changes nothing (where the system has one).
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string kept = before ? before : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const row& r : rows) {
        info_line_facts f = info_kick();
        f.sample_rate = r.rate;
        EXPECT_EQ(compose_info_line(r.flags, f), r.text) << r.flags << " " << r.rate;
    }
    std::setlocale(LC_NUMERIC, kept.c_str());

    info_line_facts plain = info_kick();
    plain.file_name = "snare.aif";
    plain.file_type = 7;
    EXPECT_EQ(compose_info_line(0x09, plain), "snare.aif / ") << "an unknown type adds nothing after the separator";
    plain.length = 3991050;
    EXPECT_EQ(compose_info_line(0x10, plain), "0:1:30.500");
}

std::vector<std::string> info_labels_of(audio_info_display_options& m) {
    std::vector<std::string> out;
    for (auto* n = m.items().first(); n; n = dynamic_cast<platform::option_menu::node*>(n->next)) {
        const auto* item = n->get();
        std::string line = item->label;
        if (item->flags & platform::option_menu::checked) line += " [x]";
        out.push_back(line);
    }
    return out;
}

TEST(SampleInfoMenu, ItemsFollowTheChannelsMaskAndFlags) {
    audio_info_display_options mono(nullptr);
    mono.channel_count = 1;
    mono.flags = 0x57;
    mono.build_items();
    EXPECT_EQ(info_labels_of(mono), (std::vector<std::string>{
                                   "show name [x]", "show bitrate [x]", "show samplerate [x]", "show type",
                                   "show time [x]", "show sample frames", "show size [x]", "--",
                                   "show all channels", "--", "show only channel 1", "--", "channel 1 visible [x]",
                                   "--", "update audio file information", "--", "slice edit"}));

    audio_info_display_options nine(nullptr);
    nine.channel_count = 9;
    nine.channel_mask = 0x1FF & ~0x104u;
    nine.flags = 0x80;
    nine.build_items();
    const std::vector<std::string> labels = info_labels_of(nine);
    // Slice edit mode adds the two slice exports.
    ASSERT_EQ(labels.size(), 17u + 16u + 2u);
    EXPECT_EQ(labels[10], "show only channel 1");
    EXPECT_EQ(labels[18], "show only channel 9");
    EXPECT_EQ(labels[20], "channel 1 visible [x]");
    EXPECT_EQ(labels[22], "channel 3 visible") << "bit 2 is off";
    EXPECT_EQ(labels[28], "channel 9 visible") << "bit 8 is off";
    EXPECT_EQ(labels[labels.size() - 3], "slice edit [x]");
    EXPECT_EQ(labels[labels.size() - 2], "slice and MIDI file export");
    EXPECT_EQ(labels.back(), "slice and create MIDI file");
    // Rebuilt, not appended to.
    nine.build_items();
    EXPECT_EQ(info_labels_of(nine).size(), labels.size());
}

} // namespace
