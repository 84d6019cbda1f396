// The sample page's slice exports: slices cut at the markers, the MIDI file byte for byte, the
// settings no MIDI file carries refused before anything is made, the slice zones with their
// sections, the saved file and the MIDI-file zone, and automatic slicing's markers.
#include "editor/sample/slice_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/tools/marker.h"
#include "editor/core/update_fixture.h"
#include "editor/sample/audio_edit_view.h"
#include "editor/sample/sample_edit_menus.h"
#include "engine/layer/layer_fixtures.h"
#include "ui/scripted_back_end.h"
#include "voice/auto_slice_detector.h"
#include "voice/keygroup.h"
#include "voice/zone_sample.h"

namespace {

using VST::quendel::audio_edit_view;
using VST::quendel::slice_midi_facts;
using VST::quendel::slice_range;
using dsp::sampler::zone;

std::string export_bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += char(b);
    return out;
}

tools::marker_list_ptr export_markers(int32_t length, std::initializer_list<std::pair<int32_t, uint32_t>> at) {
    tools::marker_list_ptr list(new tools::marker_list(length));
    for (const auto& [start, flags] : at) list->append(start, start, flags, std::string());
    list->sort();
    list->update_ends();
    return list;
}

export_mode export_settings(int32_t note, float bars, int32_t numerator, int32_t denominator, float seconds = 2.0f) {
    export_mode m;
    m.start_note = note;
    m.bars = bars;
    m.meter_numerator = numerator;
    m.meter_denominator = denominator;
    m.length_seconds = seconds;
    m.saved = true;
    return m;
}

TEST(SliceExport, SlicesAreCutAtTheSwitchedOnMarkersInside) {
    const uint32_t off = tools::marker::flag_removed;
    const struct {
        const char* what;
        tools::marker_list_ptr markers;
        int32_t start, end;
        std::vector<slice_range> slices;
    } rows[] = {
        {"no marker list", nullptr, 100, 900, {{100, 900}}},
        {"markers only before the start", export_markers(1000, {{0, 0}, {50, 0}, {100, 0}}), 100, 900, {{100, 900}}},
        {"a switched-off marker cuts nothing", export_markers(1000, {{0, 0}, {300, off}, {600, 0}}), 0, 1000,
         {{0, 600}, {600, 1000}}},
        {"markers past the end", export_markers(1000, {{0, 0}, {400, 0}, {950, 0}}), 0, 900, {{0, 400}, {400, 900}}},
        {"a locked marker cuts", export_markers(1000, {{0, 0}, {250, tools::marker::flag_keep}}), 0, 1000,
         {{0, 250}, {250, 1000}}},
        {"an empty range", export_markers(1000, {{0, 0}}), 500, 500, {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(VST::quendel::cut_slices(r.markers.get(), r.start, r.end), r.slices) << r.what;
}

TEST(SliceExport, TheMidiFileByteForByte) {
    // 2 s at 44100 Hz in four slices of 0.5 s, 4 bars of 4/4: 480 beats per minute, a slice
    // of 3839 ticks (the factor lies just under 16).
    slice_midi_facts f;
    f.file_name = "file:/samples/kick.wav";
    f.rate = 44100.0;
    f.start = 0;
    f.end = 88200;
    f.slices = {{0, 22050}, {22050, 44100}, {44100, 66150}, {66150, 88200}};
    const export_mode m = export_settings(36, 4.0f, 4, 4);
    ASSERT_EQ(VST::quendel::check_slice_export(m, f), "");
    const std::string track = export_bytes({0x00, 0xFF, 0x02, 0x06}) + "lalala" + export_bytes({0x00, 0xFF, 0x03, 8}) +
                              "kick.wav" + export_bytes({0x00, 0xFF, 0x51, 0x03, 0x01, 0xE8, 0x48,       // tempo
                                                         0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, // 4/4
                                                         0x00, 0x90, 36, 0x7F,                           //
                                                         0x9D, 0x7F, 0x80, 36, 0x00, 0x00, 0x90, 37, 0x7F, //
                                                         0x9D, 0x7F, 0x80, 37, 0x00, 0x00, 0x90, 38, 0x7F, //
                                                         0x9D, 0x7F, 0x80, 38, 0x00, 0x00, 0x90, 39, 0x7F, //
                                                         0x9D, 0x7F, 0x80, 39, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    const std::string expected = std::string("MThd") + export_bytes({0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0}) + "MTrk" +
                                 export_bytes({0, 0, 0, int(track.size())}) + track;
    EXPECT_EQ(VST::quendel::compose_slice_midi(m, f), expected);
}

TEST(SliceExport, TrackNameAndTimeSignatureBytes) {
    const std::string forty(40, 'n');
    const struct {
        const char* what;
        std::string file_name;
        int32_t denominator;
        std::string name_event; // empty: none
        int dd;
    } rows[] = {
        {"denominator 4", "a/b.wav", 4, export_bytes({0, 0xFF, 0x03, 5}) + "b.wav", 2},
        {"denominator 8", "b.wav", 8, export_bytes({0, 0xFF, 0x03, 5}) + "b.wav", 3},
        {"denominator 1", "b.wav", 1, export_bytes({0, 0xFF, 0x03, 5}) + "b.wav", 0},
        {"40 characters cut to 31", std::string("x/") + forty, 16, export_bytes({0, 0xFF, 0x03, 31}) + std::string(31, 'n'), 4},
        {"an empty name writes no name event", "", 4, "", 2},
        {"a name ending in a slash is empty", "folder/", 4, "", 2},
    };
    for (const auto& r : rows) {
        slice_midi_facts f;
        f.file_name = r.file_name;
        f.rate = 44100.0;
        f.end = 44100;
        f.slices = {{0, 44100}};
        const std::string file = VST::quendel::compose_slice_midi(export_settings(60, 1.0f, 3, r.denominator), f);
        const std::string after_text = file.substr(32);
        EXPECT_EQ(after_text.substr(0, r.name_event.size()), r.name_event) << r.what;
        const std::string rest = after_text.substr(r.name_event.size());
        ASSERT_GE(rest.size(), 15u) << r.what;
        EXPECT_EQ(rest.substr(0, 4), export_bytes({0, 0xFF, 0x51, 3})) << "tempo next: " << r.what;
        EXPECT_EQ(rest.substr(7, 8), export_bytes({0, 0xFF, 0x58, 4, 3, r.dd, 0x18, 0x08})) << r.what;
        // One note of the whole length: 1 bar of 3/4 over 1 s is 3 beats, 2879 ticks.
        EXPECT_EQ(rest.substr(15), export_bytes({0, 0x90, 60, 0x7F, 0x96, 0x3F, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}))
            << r.what;
    }
}

TEST(SliceExport, SettingsNoMidiFileCarriesAreRefused) {
    const auto facts = [](std::size_t count, int32_t frames) {
        slice_midi_facts f;
        f.rate = 44100.0;
        f.end = frames;
        for (std::size_t i = 0; i < count; ++i) f.slices.push_back({int32_t(i), int32_t(i + 1)});
        return f;
    };
    const struct {
        const char* what;
        export_mode mode;
        slice_midi_facts facts;
        std::string reason; // empty: accepted
    } rows[] = {
        {"130 slices from C1", export_settings(36, 4, 4, 4), facts(130, 88200),
         "The slices from C1 do not fit below G8: 130 slices."},
        {"92 slices from C1 end on G8", export_settings(36, 4, 4, 4), facts(92, 88200), ""},
        {"93 slices from C1 pass G8", export_settings(36, 4, 4, 4), facts(93, 88200),
         "The slices from C1 do not fit below G8: 93 slices."},
        {"0 bars", export_settings(36, 0, 4, 4), facts(2, 88200), "The slices need a number of bars above 0."},
        {"negative bars", export_settings(36, -1, 4, 4), facts(2, 88200), "The slices need a number of bars above 0."},
        {"bars that are no number", export_settings(36, std::nanf(""), 4, 4), facts(2, 88200),
         "The slices need a number of bars above 0."},
        {"numerator 0", export_settings(36, 4, 0, 4), facts(2, 88200), "The meter numerator of the slices is 1 to 255."},
        {"denominator 3", export_settings(36, 4, 4, 3), facts(2, 88200),
         "The meter denominator of the slices is a power of two (1, 2, 4, 8, 16 ...)."},
        {"denominator 0", export_settings(36, 4, 4, 0), facts(2, 88200),
         "The meter denominator of the slices is a power of two (1, 2, 4, 8, 16 ...)."},
        {"length 0", export_settings(36, 4, 4, 4, 0.0f), facts(2, 88200), "The sliced range of the sample has no length."},
        {"a tempo beyond 24 bits", export_settings(36, 0.01f, 1, 4), facts(2, 88200 * 100),
         "A MIDI file cannot carry the tempo of these slices (0.00 beats per minute)."},
    };
    for (const auto& r : rows) EXPECT_EQ(VST::quendel::check_slice_export(r.mode, r.facts), r.reason) << r.what;
}

TEST(SliceExport, ZoneNames) {
    EXPECT_EQ(VST::quendel::slice_zone_name("file:/loops/kick.wav", 60), "kick.wav C3");
    EXPECT_EQ(VST::quendel::slice_zone_name("loop.aif", 13), "loop.aif C#-1");
    EXPECT_EQ(VST::quendel::slice_zone_name("loop.aif", 0), "loop.aif C-2");
}

// A generated sample: decaying bursts every quarter of the length, silence between.
struct export_frames {
    explicit export_frames(int64_t length) : data(std::size_t(length)) {
        for (int64_t f = 0; f < length; ++f) {
            const int64_t in = f % (length / 4);
            data[std::size_t(f)] = in < 2000 ? float(0.9 * std::sin(double(f) * 0.3) * std::exp(-double(in) / 600.0)) : 0.0f;
        }
        pointer = data.data();
    }
    std::vector<float> data;
    float* pointer = nullptr;
};

class export_source : private export_frames, public audio::static_buffer_sample_source {
public:
    explicit export_source(int64_t length)
        : export_frames(length), static_buffer_sample_source(&pointer, length, 1, 0, 44100.0f) {}
};

// The zone page with one selected audio zone in slice edit mode, dialogs answered by the test.
class slice_export_editor : public update_test::recording_rows_editor {
public:
    explicit slice_export_editor(const std::string& url = "file:/samples/kick.wav", int64_t length = 88200) {
        EXPECT_TRUE(open());
        layer = add_layer();
        sources().push_back(std::make_unique<export_source>(length));
        dsp::sampler::zone_settings s = test_support::zone_keys(0, 40, 50);
        s.flags = zone::flag_selected;
        layer->add_zone(zone(s, dsp::sampler::zone_sample(sources().back().get(), nullptr, url)));
        editor->message(0x10000, nullptr);
        EXPECT_NE(page().get_sample(), nullptr);
        page().set_info_flags(page().get_info_flags() | VST::quendel::info_flags::slice_edit);
        events().clear();
    }
    audio_edit_view& page() { return *dynamic_cast<audio_edit_view*>(editor->sample_editor); }
    void set_markers(std::initializer_list<std::pair<int32_t, uint32_t>> at) {
        page().get_sample()->slices().create(*export_markers(int32_t(page().get_sample()->get_source_length()), at));
    }
    void answer_slice_dialog(const char* note, bool sections, const char* bars = "4", const char* numerator = "4",
                             const char* denominator = "4") {
        ui.queue_form_answer({0,
                              {{"start_note", note}, {"bars", bars}, {"numerator", numerator}, {"denominator", denominator}},
                              {{"section_for_each_zone", sections}}});
    }
    std::vector<dsp::sampler::zone_ptr> zones() const { return layer->get_zones(); }
    std::size_t count_of(int32_t event) {
        std::size_t n = 0;
        for (int32_t e : events()) n += e == event;
        return n;
    }

    static std::vector<std::unique_ptr<export_source>>& sources() {
        static std::vector<std::unique_ptr<export_source>> all;
        return all;
    }
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end ui_scope{ui};
    dsp::sampler::layer_audio* layer = nullptr;
};

std::string export_read(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char b[4096];
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) out.append(b, n);
        std::fclose(f);
    }
    return out;
}

TEST(SliceExportPage, TheItemsExportTheSlicesAndTheFileIsSaved) {
    slice_export_editor f;
    f.set_markers({{0, 0}, {22050, 0}, {44100, 0}, {66150, 0}});
    f.page().get_sample()->set_loop(audio::loop_region(1, 1000, 20000, 100, 0));
    f.answer_slice_dialog("C1", false);
    const std::string folder = f.tmp.folder("exports");
    f.ui.queue_file_dialog_answer({true, {folder + "/my slices"}});
    f.page().get_info_menu()->select(VST::quendel::audio_info_display_options::action_export_midi, 0);

    const std::string saved = export_read(folder + "/my slices.mid");
    ASSERT_EQ(saved.substr(0, 14), export_bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0}));
    EXPECT_NE(saved.find(export_bytes({0, 0xFF, 0x51, 3, 0x01, 0xE8, 0x48})), std::string::npos) << "480 BPM";
    EXPECT_EQ(f.count_of(0x10000), 1u);
    EXPECT_EQ(f.ui.alerts_asked().size(), 0u);
    EXPECT_EQ(f.ui.forms_asked().at(0).title, "Holvo Oberlune - Slice and MIDI Settings");
    ASSERT_EQ(f.ui.dialogs_asked().size(), 1u);
    EXPECT_EQ(f.ui.dialogs_asked()[0].file_name, "midi export.mid");

    const auto zones = f.zones();
    ASSERT_EQ(zones.size(), 5u) << "the sample's zone and one per slice";
    const struct {
        const char* name;
        int32_t key, first, end;
    } made[] = {{"kick.wav C1", 36, 0, 22050}, {"kick.wav C#1", 37, 22050, 44100},
                {"kick.wav D1", 38, 44100, 66150}, {"kick.wav D#1", 39, 66150, 88200}};
    for (std::size_t i = 0; i < 4; ++i) {
        const zone& z = *zones[i + 1];
        EXPECT_EQ(z.get_name(), made[i].name);
        EXPECT_EQ(z.get_root_key(), made[i].key);
        EXPECT_EQ(z.get_key_low(), made[i].key);
        EXPECT_EQ(z.get_key_high(), made[i].key);
        EXPECT_EQ(z.get_velocity_low(), 0);
        EXPECT_EQ(z.get_velocity_high(), 127);
        EXPECT_EQ(z.get_flags(), uint32_t(zone::flag_fixed_pitch)) << made[i].name;
        EXPECT_EQ(z.get_play_mode(), 5);
        EXPECT_EQ(z.get_section_id(), 0) << "no sections asked";
        EXPECT_EQ(z.sample().get_start_frame(), made[i].first);
        EXPECT_EQ(z.sample().get_end_frame(), made[i].end);
        EXPECT_EQ(z.sample().get_loop().get_mode(), 0) << "no loop";
        EXPECT_EQ(z.sample().get_loop().get_crossfade(), 0);
    }
}

TEST(SliceExportPage, WithSectionsEachZoneHasItsOwnNewSection) {
    slice_export_editor f("file:/loops/loop.aif", 30000);
    f.set_markers({{0, 0}, {10000, 0}, {20000, 0}});
    f.answer_slice_dialog("36", true);
    f.page().slice_and_export_midi_file(); // the save dialog is cancelled
    EXPECT_EQ(f.count_of(0x10000), 1u) << "the editor is told also when the save is cancelled";
    const auto zones = f.zones();
    ASSERT_EQ(zones.size(), 4u) << "the zones stay when the save is cancelled";
    std::set<int32_t> sections;
    const char* names[] = {"loop.aif C1", "loop.aif C#1", "loop.aif D1"};
    for (std::size_t i = 0; i < 3; ++i) {
        const zone& z = *zones[i + 1];
        EXPECT_EQ(z.get_name(), names[i]);
        const dsp::sampler::keygroup* s = f.layer->get_sections().find_by_id(z.get_section_id());
        ASSERT_NE(s, nullptr) << names[i];
        EXPECT_EQ(s->get_name().rfind(names[i], 0), 0u) << s->get_name();
        EXPECT_TRUE(s->has_flag(dsp::sampler::keygroup::flag_shown));
        EXPECT_TRUE(s->has_flag(dsp::sampler::keygroup::flag_tempo_sync));
        EXPECT_FLOAT_EQ(s->envelope().attack_time.get_ms(), 0.8f);
        EXPECT_FLOAT_EQ(s->envelope().release_time.get_ms(), 10.0f);
        sections.insert(z.get_section_id());
    }
    EXPECT_EQ(sections.size(), 3u) << "a section each";
}

TEST(SliceExportPage, RefusedSettingsMakeNothing) {
    slice_export_editor f;
    f.set_markers({{0, 0}, {20000, 0}});
    // Through the page's own write: the dialog never lets these through.
    const struct {
        const char* what;
        export_mode mode;
    } rows[] = {
        {"notes past 127", export_settings(127, 4, 4, 4)},
        {"0 bars", export_settings(36, 0, 4, 4)},
        {"denominator 3", export_settings(36, 4, 4, 3)},
    };
    for (const auto& r : rows) {
        std::string data = "untouched";
        EXPECT_FALSE(f.page().write_slice_midi(r.mode, &data)) << r.what;
        EXPECT_EQ(data, "untouched") << r.what;
        EXPECT_EQ(f.zones().size(), 1u) << r.what;
    }
    EXPECT_EQ(f.ui.alerts_asked().size(), 3u) << "each says why";
    EXPECT_EQ(f.ui.alerts_asked()[0].message, "The slices from G8 do not fit below G8: 2 slices.");
}

TEST(SliceExportPage, AFolderThatCannotBeWrittenGivesOneAlertAndTheOldFileStays) {
    slice_export_editor f;
    f.set_markers({{0, 0}, {44100, 0}});
    const std::string folder = f.tmp.folder("read only");
    f.tmp.file("read only/slices.mid", "old");
    // A folder without write access; where the tests run with every right, a file in place of
    // the folder the name lies in.
    const bool superuser = ::geteuid() == 0;
    std::string target = folder + "/slices.mid";
    if (superuser) {
        f.tmp.file("read only/not a folder", "plain");
        target = folder + "/not a folder/slices.mid";
    }
    ::chmod(folder.c_str(), 0555);
    f.answer_slice_dialog("C1", false);
    f.ui.queue_file_dialog_answer({true, {target}});
    f.page().slice_and_export_midi_file();
    ::chmod(folder.c_str(), 0755);
    ASSERT_EQ(f.ui.alerts_asked().size(), 1u);
    EXPECT_NE(f.ui.alerts_asked()[0].message.find("cannot create a new file beside the file"), std::string::npos)
        << f.ui.alerts_asked()[0].message;
    EXPECT_NE(f.ui.alerts_asked()[0].message.find("full path: \"" + target + "\""), std::string::npos)
        << f.ui.alerts_asked()[0].message;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, superuser ? 2u : 1u) << "no new file, not even a temporary one";
    EXPECT_EQ(export_read(folder + "/slices.mid"), "old");
    EXPECT_EQ(f.count_of(0x10000), 1u);
}

TEST(SliceExportPage, AnOldFileIsReplacedWhole) {
    slice_export_editor f;
    const std::string folder = f.tmp.folder("again");
    f.tmp.file("again/slices.mid", "old");
    f.answer_slice_dialog("C1", false);
    f.ui.queue_file_dialog_answer({true, {folder + "/slices"}});
    f.page().slice_and_export_midi_file();
    EXPECT_EQ(export_read(folder + "/slices.mid").substr(0, 4), "MThd");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(SliceExportPage, CreateMidiFileAddsAMidiFileZoneOnTheChosenKey) {
    slice_export_editor f;
    f.set_markers({{0, 0}, {44100, 0}});
    // Cancelled: the slice zones stay, no MIDI-file zone, the editor told.
    f.answer_slice_dialog("C4", false);
    f.page().slice_and_create_midi_file();
    EXPECT_EQ(f.zones().size(), 3u);
    EXPECT_EQ(f.count_of(0x10000), 1u);

    f.events().clear();
    f.answer_slice_dialog("C1", false);
    f.ui.queue_form_answer({0, {{"key", "D3"}}, {}});
    f.page().get_info_menu()->select(VST::quendel::audio_info_display_options::action_create_midi, 0);
    EXPECT_EQ(f.count_of(0x10000), 1u);
    const auto zones = f.zones();
    ASSERT_EQ(zones.size(), 6u) << "the sample, twice two slices and the MIDI file";
    const zone& midi = *zones.back();
    EXPECT_TRUE(midi.is_midi_file());
    EXPECT_EQ(midi.get_name(), "kick.wav.mid");
    EXPECT_EQ(midi.get_root_key(), 62);
    EXPECT_EQ(midi.get_key_low(), 62);
    EXPECT_EQ(midi.get_key_high(), 62);
    EXPECT_TRUE(midi.has_flag(zone::flag_selected));
    for (std::size_t i = 0; i + 1 < zones.size(); ++i)
        EXPECT_FALSE(zones[i]->has_flag(zone::flag_selected)) << "all others deselected";
    EXPECT_FALSE(f.layer->has_undo());
}

TEST(SliceExportPage, NothingOutsideSliceEditModeOrWhenTheDialogIsCancelled) {
    slice_export_editor f;
    f.page().get_info_menu()->select(VST::quendel::audio_info_display_options::action_export_midi, 0);
    EXPECT_EQ(f.zones().size(), 1u) << "cancelled";
    EXPECT_EQ(f.count_of(0x10000), 0u);
    f.page().set_info_flags(f.page().get_info_flags() & ~VST::quendel::info_flags::slice_edit);
    f.answer_slice_dialog("C1", false);
    f.page().slice_and_export_midi_file();
    EXPECT_EQ(f.ui.forms_asked().size(), 1u) << "not asked outside slice edit mode";
    EXPECT_EQ(f.zones().size(), 1u);
}

// ---- automatic slicing ----------------------------------------------------------------------------

TEST(AutoSlicing, AGridOfFourOverAThousandFramesKeepingTheLockedMarkers) {
    const struct {
        const char* what;
        int64_t count;
        std::vector<int32_t> starts;
    } rows[] = {
        {"four", 4, {0, 250, 333, 500, 750}},
        {"none", 0, {333}},
        {"less than none", -3, {333}},
        {"past the length", 5000, {}},
    };
    for (const auto& r : rows) {
        tools::marker_list list(1000);
        list.append(100, 100, 0, std::string());
        list.append(333, 333, tools::marker::flag_keep, std::string());
        VST::quendel::auto_slice_detector(list).fix_grid(1000, r.count);
        if (r.count > 1000) {
            EXPECT_EQ(list.size(), 1001u) << r.what;
            continue;
        }
        std::vector<int32_t> starts;
        for (std::size_t i = 0; i < list.size(); ++i) starts.push_back(list.at(i)->get_start());
        EXPECT_EQ(starts, r.starts) << r.what;
    }
}

TEST(AutoSlicing, NoDetectedMarkerInTheFirstFramesAndTheLockedOnesStay) {
    // A burst right at frame 10 and another at 20000, over silence.
    std::vector<float> data(40000, 0.0f);
    for (int32_t f = 0; f < 1500; ++f) {
        data[std::size_t(10 + f)] = float(0.9 * std::sin(f * 0.3));
        data[std::size_t(20000 + f)] = float(0.9 * std::sin(f * 0.3));
    }
    float* pointer = data.data();
    audio::static_buffer_sample_source source(&pointer, 40000, 1, 0, 44100.0f);
    tools::marker_list list(40000);
    list.append(7000, 7000, tools::marker::flag_keep, std::string());
    list.append(9000, 9000, 0, std::string());
    VST::quendel::auto_slice_detector(list).detect(&source, 100.0f);
    bool locked = false, unlocked = false, second = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int32_t at = list.at(i)->get_start();
        EXPECT_TRUE(at == 0 || at >= 256) << at;
        locked |= at == 7000;
        unlocked |= at == 9000;
        second |= at >= 19900 && at < 20100;
    }
    EXPECT_TRUE(locked);
    EXPECT_FALSE(unlocked);
    EXPECT_TRUE(second) << "the later onset is found";
    EXPECT_EQ(list.at(0)->get_start(), 0);
}

} // namespace
