#include "engine/import/import_audio_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/import/import_mode.h"
#include "import_fixture.h"

namespace {

using import_test::import_rig;
using import_test::zone_row;
using quendel::filez::sample_url;

// A chooser that answers as the dialog would: one layout, or cancel.
class fake_chooser : public dsp::sampler::import_layout_chooser {
public:
    explicit fake_chooser(int32_t answer) : answer_(answer) {}
    void choose_layout(import_mode& mode, const void*) override {
        ++asked;
        seen_file_count = mode.file_count;
        mode.mode = 0;
        mode.chosen = false;
        if (answer_ == 0) return;
        mode.mode = answer_;
        mode.chosen = true;
        mode.chromatic_key = 48;
    }
    int asked = 0;
    int32_t seen_file_count = -1;

private:
    int32_t answer_;
};

std::string big16(uint32_t v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string big32(uint32_t v) { return big16(v >> 16) + big16(v & 0xFFFF); }
std::string iff_chunk(const std::string& tag, const std::string& payload) {
    return tag + big32(uint32_t(payload.size())) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}

TEST(ImportModeWords, DecodeToTheirLayoutAndOptions) {
    struct word_case {
        int32_t word;
        int32_t mode;
        bool xyz_loudest, xyz_per_velocity, multi_section, chromatic_sections;
        int32_t filter;
        bool one_key_loudest, one_key_sections;
    } cases[] = {
        {0x101, 1, false, false, false, false, 0, false, false},
        {0x102, 1, true, false, false, false, 0, false, false},
        {0x103, 1, false, true, false, false, 0, false, false},
        {0x104, 1, true, true, false, false, 0, false, false},
        {0x105, 1, false, false, false, false, 0, false, false},
        {0x100, 1, false, false, false, false, 0, false, false},
        {0x201, 2, false, false, false, false, 0, false, false},
        {0x202, 2, false, false, true, false, 0, false, false},
        {0x300, 3, false, false, false, false, 0, false, false},
        {0x301, 3, false, false, false, false, 0, false, false},
        {0x302, 3, false, false, false, true, 0, false, false},
        {0x311, 3, false, false, false, false, 1, false, false},
        {0x312, 3, false, false, false, true, 1, false, false},
        {0x321, 3, false, false, false, false, 2, false, false},
        {0x322, 3, false, false, false, true, 2, false, false},
        {0x401, 4, false, false, false, false, 0, false, false},
        {0x402, 4, false, false, false, false, 0, true, false},
        {0x403, 4, false, false, false, false, 0, false, true},
        {0x404, 4, false, false, false, false, 0, true, true},
        {0x5FF, 5, false, false, false, false, 0, false, false},
        {0x600, 0, false, false, false, false, 0, false, false},
        {0x1101, 0, false, false, false, false, 0, false, false},
        {0x0FF, 0, false, false, false, false, 0, false, false},
        {-0x101, 0, false, false, false, false, 0, false, false},
    };
    for (const word_case& c : cases) {
        import_mode mode;
        // Options of an earlier choice do not survive a word.
        mode.xyz_first_velocity_loudest = mode.one_key_create_sections = mode.multi_key_create_section = true;
        mode.chosen = true;
        const bool chosen = decode_mode_word(c.word, 61, mode);
        SCOPED_TRACE(c.word);
        EXPECT_EQ(chosen, c.mode != 0);
        EXPECT_EQ(mode.chosen, c.mode != 0);
        EXPECT_EQ(mode.mode, c.mode);
        EXPECT_EQ(mode.xyz_first_velocity_loudest, c.xyz_loudest);
        EXPECT_EQ(mode.xyz_one_section_per_velocity, c.xyz_per_velocity);
        EXPECT_EQ(mode.multi_key_create_section, c.multi_section);
        EXPECT_EQ(mode.chromatic_section_per_zone, c.chromatic_sections);
        EXPECT_EQ(mode.chromatic_key_filter, c.filter);
        EXPECT_EQ(mode.one_key_first_velocity_loudest, c.one_key_loudest);
        EXPECT_EQ(mode.one_key_create_sections, c.one_key_sections);
        if (c.mode == 3) {
            EXPECT_EQ(mode.chromatic_key, 61);
        }
        if (c.mode == 4) {
            EXPECT_EQ(mode.one_key_key, 61);
        }
    }
}

TEST(ImportAudioFiles, ModeWordsChooseTheLayout) {
    {
        import_rig rig;
        rig.import(rig.wavs({"a.wav", "b.wav", "c.wav"}), 0x300, 60);
        EXPECT_EQ(rig.zones().front().low, 60);
        EXPECT_EQ(rig.zones().back().low, 62) << "no key filter";
        EXPECT_TRUE(rig.sections().empty());
    }
    {
        import_rig rig;
        rig.import(rig.wavs({"a.wav"}), 0x311, 61);
        EXPECT_EQ(rig.zones().front().low, 62) << "white keys";
    }
    for (int32_t word : {0x600, 0x1101}) {
        import_rig rig;
        const std::size_t sources = rig.pools->get_source_count();
        rig.import(rig.wavs({"C3.wav"}), word);
        EXPECT_TRUE(rig.zones().empty()) << word;
        EXPECT_EQ(rig.pools->get_source_count(), sources) << "nothing loaded";
    }
}

TEST(ImportAudioFiles, WordZeroAsksTheChooser) {
    import_rig rig;
    fake_chooser chromatic(import_layout::chromatic);
    rig.import(rig.wavs({"a.wav", "b.wav"}), 0, -1, 0, &chromatic);
    EXPECT_EQ(chromatic.asked, 1);
    EXPECT_EQ(chromatic.seen_file_count, 2);
    EXPECT_EQ(rig.zones().front().low, 48);

    // Cancelled, or no one to ask: nothing loaded, the layer as it was.
    for (const bool with_chooser : {true, false}) {
        import_rig quiet;
        quiet.import(quiet.wavs({"C3.wav"}), 0x201);
        const std::vector<zone_row> before = quiet.zones();
        const std::size_t sources = quiet.pools->get_source_count();
        const uint32_t flags = quiet.layer.get_flags();
        fake_chooser cancel(0);
        quiet.import(quiet.wavs({"D3.wav", "E3.wav"}), 0, -1, 0, with_chooser ? &cancel : nullptr);
        EXPECT_EQ(cancel.asked, with_chooser ? 1 : 0);
        EXPECT_EQ(quiet.zones(), before);
        EXPECT_EQ(quiet.pools->get_source_count(), sources);
        EXPECT_EQ(quiet.layer.get_flags(), flags);
        EXPECT_TRUE(quiet.alerts().empty());
    }
}

TEST(ImportAudioFiles, AnEmptyListStillRunsTheLayout) {
    struct empty_case {
        int32_t word;
        std::size_t sections;
    } cases[] = {{0x202, 1}, {0x403, 1}, {0x201, 0}, {0x101, 0}, {0x302, 0}, {0x501, 0}};
    for (const empty_case& c : cases) {
        import_rig rig;
        rig.import({}, c.word, 60);
        EXPECT_TRUE(rig.zones().empty()) << c.word;
        EXPECT_EQ(rig.sections().size(), c.sections) << c.word;
        EXPECT_TRUE(rig.alerts().empty()) << c.word;
    }
}

TEST(ImportAudioFiles, TwoUrlsOfOneFileAreTwoZones) {
    import_rig rig;
    const sample_url url = rig.wav("C3.wav");
    rig.import({url, url}, 0x501);
    EXPECT_EQ(rig.zones().size(), 2u);
}

TEST(ImportAudioFiles, RefusedNamesAreListedAndTheOthersPlaced) {
    import_rig rig;
    rig.import(rig.wavs({"PianoX60Y0.wav", "PianoX60Z17.wav", "PianoX60Z1.wav", "PianoX60Z200.wav", "PianoX62.wav"}),
               0x101);
    std::vector<std::string> names;
    for (const zone_row& z : rig.zones()) names.push_back(z.name);
    EXPECT_EQ(names, (std::vector<std::string>{"PianoX60Z1.wav", "PianoX62.wav"}));
    EXPECT_EQ(rig.sections().size(), 1u) << "Z1 alone: one section, no alternate";
    EXPECT_TRUE(rig.layer.get_alternates().empty());
    std::vector<std::string> refused = rig.refused();
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(refused, (std::vector<std::string>{"PianoX60Y0.wav: velocity layer below 1",
                                                  "PianoX60Z17.wav: alternate above 16 (an alternate has 16 steps)",
                                                  "PianoX60Z200.wav: alternate above 128"}));
    ASSERT_EQ(rig.alerts().size(), 1u);

    // Root key C2 (48): the offset 12 lifts G8 off the keyboard.
    import_rig high;
    high.import(high.wavs({"Hi_G8.wav", "Lo_C1.wav"}), 0x201, 0, 60 - 48);
    EXPECT_EQ(high.zones().size(), 1u);
    EXPECT_EQ(high.zones()[0].low, 36 + 12);
    EXPECT_EQ(high.refused(), (std::vector<std::string>{"Hi_G8.wav: key 139 is not on the keyboard (0 to 127)"}));

    // Root key C4 (72): "Piano_C4.wav" lands on 60.
    import_rig low;
    low.import(low.wavs({"Piano_C4.wav"}), 0x201, 0, 60 - 72);
    EXPECT_EQ(low.zones()[0].low, 60);
}

TEST(ImportAudioFiles, FilesTheReadersRefuseAreNamedWithTheReadersText) {
    import_rig rig;
    const std::string unknown = "Cannot load a selected audio file! File is Corrupt or File Format unknown.";
    using namespace testing_support;
    std::vector<sample_url> urls = {rig.wav("C3.wav")};
    struct bad_file {
        const char* name;
        std::string bytes;
        std::string reason;
    } bad[] = {
        {"loop.wav", "these bytes are no audio at all", unknown},
        {"loop.mp3", "ID3 these bytes are no audio either", unknown},
        {"hat.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 12)) + chunk("data", std::string(8, '\0'))),
         "WAV supports only 8/16/20/24/32 bit!"},
        {"wide.wav", riff(chunk("fmt ", fmt_payload(1, 10, 44100, 16)) + chunk("data", std::string(40, '\0'))),
         "wave::read_header() 10 channels, but at most 9 are supported!"},
        {"still.wav", riff(chunk("fmt ", fmt_payload(1, 1, 0, 16)) + chunk("data", std::string(8, '\0'))),
         "wave::read_header() the format chunk gives a sample rate of 0!"},
        {"hollow.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16))), "wave::read_header() no data chunk found!"},
        {"ulaw.aif",
         "FORM" + big32(4 + 8 + 30 + 8 + 8 + 8) + "AIFC" +
             iff_chunk("COMM", big16(1) + big32(4) + big16(16) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10) +
                                   "ulaw" + std::string("\x04none", 5) + std::string(1, '\0')) +
             iff_chunk("SSND", big32(0) + big32(0) + std::string(8, '\0')),
         "compression type of AIFC file not supported!"},
        {"opus.ogg", import_test::ogg_page("OpusHead-not-vorbis"), "ogg file not a vorbis file"},
        {"empty.wav", "", unknown},
    };
    for (const bad_file& b : bad) urls.push_back(rig.file(b.name, b.bytes));
    const sample_url gone = rig.wav("gone.wav");
    std::filesystem::remove(rig.drop_folder + "/gone.wav");
    urls.push_back(gone);
    urls.push_back(rig.url_of(rig.tree.tmp.folder("drop/folder.wav")));
    urls.push_back(rig.wav("D3.wav"));
    const bool as_root = geteuid() == 0;
    const sample_url locked = rig.wav("E3.wav");
    chmod((rig.drop_folder + "/E3.wav").c_str(), 0);
    urls.push_back(locked);

    static std::vector<std::string> log_lines;
    log_lines.clear();
    const err::log_hook before = err::get_log_hook();
    err::set_log_hook([](const std::string& message, int, int) { log_lines.push_back(message); });
    rig.import(urls, 0x201);
    err::set_log_hook(before);

    std::vector<std::string> placed;
    for (const zone_row& z : rig.zones()) placed.push_back(z.name);
    EXPECT_EQ(placed, (as_root ? std::vector<std::string>{"C3.wav", "D3.wav", "E3.wav"}
                               : std::vector<std::string>{"C3.wav", "D3.wav"}));
    std::vector<std::string> expected;
    for (const bad_file& b : bad) expected.push_back(std::string(b.name) + ": " + b.reason);
    expected.push_back("gone.wav: Cannot find file: \"" + gone.to_string() + "\"");
    const std::vector<std::string> refused = rig.refused();
    ASSERT_GE(refused.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(refused[i], expected[i]);
    EXPECT_EQ(refused[expected.size()].rfind("folder.wav: ", 0), 0u) << refused[expected.size()];
    EXPECT_GT(refused[expected.size()].size(), std::string("folder.wav: ").size()) << "with a reason";
    if (as_root) {
        std::cout << "[ SKIPPED  ] the unreadable file: the tests run as root, who reads it anyway\n";
        EXPECT_EQ(refused.size(), expected.size() + 1);
    } else {
        ASSERT_EQ(refused.size(), expected.size() + 2);
        EXPECT_EQ(refused.back().rfind("E3.wav: ", 0), 0u) << refused.back();
    }
    // One alert for all of them, and one log line each.
    const auto alerts = rig.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
    EXPECT_EQ(alerts[0].message.rfind(import_info::load_header, 0), 0u);
    // A long reason is cut in the alert (the log keeps it whole).
    for (const std::string& line : refused)
        EXPECT_NE(alerts[0].message.find(line.substr(0, import_info::summary_line_bytes - 3)), std::string::npos) << line;
    for (const import_refusal& r : rig.refusals) {
        const std::string line = "audio import: " + r.file_name + " not imported: " + r.reason;
        EXPECT_EQ(std::count(log_lines.begin(), log_lines.end(), line), 1) << line;
    }
}

} // namespace
