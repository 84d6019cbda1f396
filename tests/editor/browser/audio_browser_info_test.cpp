// The audio-file browser's model over WAV, AIFF and Ogg Vorbis files generated here: the
// property texts, which files are rows (headers read, the filters), the roots with their names
// (the user's folder, a quick link, libraries, volumes of a mount table), the searches with
// their "//" paths, and the orders of the columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "audio/files/aiff_writer.h"
#include "audio/files/ogg_encoder.h"
#include "audio/files/wave_writer.h"
#include "audio/pools/audio_pools.h"
#include "base/files/memory_file.h"
#include "base/files/whole_file.h"
#include "browser_kinds_fixture.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/browser/layer_browser_display.h"
#include "gui/draw_context.h"
#include "plugin/oberlune_libraries.h"

namespace {

using kinds_test::kinds_fixture;
using kinds_test::strings_list;
using quendel::audio_browser_info;

std::string wav(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t frames) {
    using namespace testing_support;
    return riff(chunk("fmt ", fmt_payload(1, channels, rate, bits)) +
                chunk("data", std::string(std::size_t(frames) * channels * bits / 8, '\0')));
}

std::string aiff(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t frames) {
    using namespace testing_support;
    return form("AIFF", aiff_chunk("COMM", comm_payload(int(channels), frames, int(bits), rate)) +
                            aiff_chunk("SSND", ssnd_payload(std::string(std::size_t(frames) * channels * bits / 8, '\0'))));
}

std::string ogg(uint32_t channels, uint32_t rate, uint32_t frames) {
    files::file_ptr file(new files::memory_file());
    {
        audiofiles::ogg_encoder encoder(file, rate, channels, {}, audiofiles::ogg_encoder::default_quality, {});
        std::vector<std::vector<float>> data(channels, std::vector<float>(frames, 0.0f));
        std::vector<const float*> pointers;
        for (const auto& c : data) pointers.push_back(c.data());
        uint64_t taken = 0;
        encoder.write(pointers.data(), channels, 0, frames, taken);
        encoder.write(nullptr, 0, 0, 0, taken);
    }
    const memory::data_ptr bytes = files::read_whole_file(*file);
    return std::string(reinterpret_cast<const char*>(bytes->get_data()), bytes->get_size());
}

struct audio_fixture : kinds_fixture {
    std::unique_ptr<audio_browser_info> info;
    // The user's audio folder, the first root.
    std::string audio(const std::string& relative) { return home("audio files/" + relative); }
    void write(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path(audio(relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    audio_browser_info& make(const std::string& mounts = "/nothing /nothing tmpfs rw 0 0\n") {
        std::filesystem::create_directories(audio(""));
        held_mounts = mounts;
        info = std::make_unique<audio_browser_info>(files::filepath(tmp / "content"), global().get_file_access(),
                                                    global().get_libraries(), engine());
        info->mount_table = mounts;
        info->reset_home_tree();
        release_info = [this] { info.reset(); };
        settle(*info);
        return *info;
    }
    // The rows below the first root, opened.
    strings_list opened_rows() {
        info->toggle_folder(0);
        return rows(*info);
    }
    std::string held_mounts;
};

TEST(audio_browser_info, PropertyTexts) {
    const struct {
        int64_t frames;
        int32_t rate;
        const char* text;
    } lengths[] = {
        {66150, 44100, "1.5s"},      {60 * 44100, 44100, "1m0s"},  {3600LL * 48000, 48000, "1h0m0s"},
        {3725LL * 44100, 44100, "1h2m5s"}, {3605LL * 100, 100, "1h0m5s"}, {0, 44100, "0.0s"},
        {44100, 0, ""},  // a rate of 0 divides nothing
    };
    for (const auto& l : lengths) EXPECT_EQ(quendel::length_text(l.frames, l.rate), l.text) << l.text;
    const struct {
        int32_t rate;
        const char* text;
    } rates[] = {{44100, "44.1 kHz"}, {48000, "48 kHz"}, {22050, "22.05 kHz"}, {11025, "11.025 kHz"},
                 {800, "800 Hz"},     {96001, "96.001 kHz"}};
    for (const auto& r : rates) EXPECT_EQ(quendel::rate_text(r.rate), r.text);
    EXPECT_EQ(quendel::channels_text(2), "2 ch.");
    EXPECT_EQ(quendel::bits_text(24), "24 bit");
    quendel::browser_audio_item item("/a.wav", "a.wav", files::filepath(), 0);
    item.channels = 2;
    item.bits = 16;
    item.sample_rate = 44100;
    item.length = 65 * 44100;
    item.format_kind = quendel::browser_audio_item::wav;
    EXPECT_EQ(quendel::audio_info_text(item), "1m5s, 2 ch. 16 bit, 44.1 kHzwav");
    EXPECT_EQ(quendel::audio_root_name("/ (Volume)"), "\xE2\x88\x95 (Volume)");
}

TEST(audio_browser_info, RowsAreReadableFilesWithinTheFilters) {
    audio_fixture f;
    f.write("kick.wav", wav(1, 44100, 24, 100));
    f.write("pad.aif", aiff(2, 44100, 16, 100));
    f.write("voice.ogg", ogg(2, 48000, 2000));
    f.write("deep.wav", wav(2, 96000, 24, 100));
    f.write("zero rate.wav", wav(1, 0, 16, 100));
    f.write("notes.txt", "a kick drum");
    f.write("Drums/snare.wav", wav(1, 44100, 16, 100));
    audio_browser_info& b = f.make();
    ASSERT_EQ(f.rows(b), strings_list{"AUDIO FILES"});
    // Folders and files sort together by name, letter case aside.
    EXPECT_EQ(f.opened_rows(), (strings_list{"AUDIO FILES", "  deep.wav", "  Drums", "  kick.wav", "  pad.aif",
                                             "  voice.ogg"}));
    std::vector<quendel::browser_audio_item_info> rows;
    b.get_visible_list(rows);
    const auto& voice = *rows[5].item;
    EXPECT_EQ(voice.format_kind, quendel::browser_audio_item::ogg);
    EXPECT_EQ(voice.channels, 2);
    EXPECT_EQ(voice.sample_rate, 48000);
    EXPECT_EQ(rows[4].item->format_kind, quendel::browser_audio_item::aiff);
    const struct {
        int32_t rate, bits, channels, type;
        strings_list shown;
    } filters[] = {
        {44100, 24, 0, 0, {"AUDIO FILES", "  Drums", "  kick.wav"}},
        {0, 0, 2, 0, {"AUDIO FILES", "  deep.wav", "  Drums", "  pad.aif", "  voice.ogg"}},
        {0, 0, 0, 2, {"AUDIO FILES", "  Drums", "  pad.aif"}},
        {0, 0, 0, 0, {"AUDIO FILES", "  deep.wav", "  Drums", "  kick.wav", "  pad.aif", "  voice.ogg"}},
    };
    for (const auto& k : filters) {
        b.set_filters(k.rate, k.bits, k.channels, k.type);
        EXPECT_EQ(b.has_no_filter(), k.rate == 0 && k.bits == 0 && k.channels == 0 && k.type == 0);
        EXPECT_EQ(f.rows(b), k.shown) << k.rate << " " << k.bits << " " << k.channels << " " << k.type;
    }
}

TEST(audio_browser_info, SearchesByPropertyWithRootPaths) {
    audio_fixture f;
    f.write("Drums/kick.wav", wav(2, 44100, 16, 100));
    f.write("Drums/hat.wav", wav(1, 44100, 16, 100));
    f.write("notes kick.txt", "text");
    audio_browser_info& b = f.make();
    const struct {
        int32_t type;
        const char* words;
        strings_list found;
    } searches[] = {
        {4, "2 ch", {"kick.wav"}},
        {4, "2 CH", {}},  // property texts compare exactly
        {0, "KICK", {"kick.wav", "notes kick.txt"}},
        {-1, "drums", {}},  // "All" never by the folder
        {10, "drums", {"hat.wav", "kick.wav"}},
        {6, "44.1", {"hat.wav", "kick.wav"}},
        {7, "wav", {"hat.wav", "kick.wav"}},
    };
    for (const auto& s : searches) {
        b.set_search_type_filter(s.type);
        b.set_search_string(s.words);
        EXPECT_EQ(f.rows(b), s.found) << s.type << " " << s.words;
    }
    b.set_search_type_filter(0);
    b.set_search_string("kick.wav");
    f.settle(b);
    std::vector<quendel::browser_audio_item_info> rows;
    b.get_visible_list(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].item->path, "//AUDIO FILES/Drums/kick.wav");
    EXPECT_EQ(quendel::browser_item_folder(rows[0].item->path), "//AUDIO FILES/Drums");
}

// Every entry a scan lists, from the worker.
class listed_entries : public files::browser_scan_hook {
public:
    void entry(const files::filepath& e) override {
        std::lock_guard<std::mutex> hold(lock_);
        paths_.push_back(e.get_path());
    }
    strings_list take() {
        std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(paths_, {});
    }

private:
    std::mutex lock_;
    strings_list paths_;
};

// The paths a search for the word finds, sorted, and every entry it listed; the search is
// ended again afterwards.
struct search_outcome {
    strings_list found;
    strings_list listed;
};
search_outcome search_for(kinds_fixture& f, audio_browser_info& b, listed_entries& hook, const char* word) {
    hook.take();
    b.set_search_type_filter(0);
    b.set_search_string(word);
    f.settle(b);
    search_outcome out{{}, hook.take()};
    std::vector<quendel::browser_audio_item_info> rows;
    b.get_visible_list(rows);
    for (const auto& r : rows) out.found.push_back(r.item->path);
    std::sort(out.found.begin(), out.found.end());
    b.set_search_string("");
    f.settle(b);
    return out;
}

// Clocks for the walk bound: one that never moves, so that only the entries bound a walk, and
// one that moves 0.4 s at every look, so that a walk meets its second after two entries.
int64_t frozen_clock() noexcept { return 0; }
std::atomic<int64_t> hurried_ns{0};
int64_t hurried_clock() noexcept { return hurried_ns += 400'000'000; }

// A search typed at the top of the browser walks the user's folder and every local volume of the
// mount table, each named after its volume; the system's root and its mounts, a network share
// and the kernel's file systems are not read.
TEST(audio_browser_info, ASearchFromTheTopWalksEveryLocalVolumeButTheSystemsOwn) {
    audio_fixture f;
    f.write("kick.wav", wav(2, 44100, 16, 100));
    const std::string usb = f.tmp.folder("media/usb");
    const std::string data = f.tmp.folder("mnt/data");
    const std::string card = f.tmp.folder("media/card");
    const std::string share = f.tmp.folder("share");
    f.tmp.file("media/usb/kick.wav", wav(1, 44100, 16, 100));
    f.tmp.file("mnt/data/Drums/kick.wav", wav(1, 44100, 16, 100));
    f.tmp.file("media/card/deep/er/kick snare.wav", wav(1, 44100, 16, 100));
    f.tmp.file("share/kick.wav", wav(1, 44100, 16, 100));
    audio_browser_info& b = f.make("/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /usr ext4 rw 0 0\n/dev/sdb1 " + usb +
                                   " vfat rw 0 0\n/dev/sdc1 " + data + " ext4 rw 0 0\n/dev/mmcblk0p1 " + card +
                                   " exfat rw 0 0\nserver:/x " + share + " nfs4 rw 0 0\ntmpfs /run tmpfs rw 0 0\n");
    b.walk_clock = &frozen_clock;
    listed_entries hook;
    b.set_scan_hook(&hook);
    ASSERT_EQ(b.current_path, "/");
    const search_outcome outcome = search_for(f, b, hook, "kick");
    EXPECT_EQ(outcome.found, (strings_list{"//AUDIO FILES/kick.wav", "//card (Volume)/deep/er/kick snare.wav",
                                           "//data (Volume)/Drums/kick.wav", "//usb (Volume)/kick.wav"}));
    EXPECT_FALSE(b.search_stopped_short());
    for (const std::string& entry : outcome.listed) {
        EXPECT_EQ(entry.rfind(f.tmp.path(), 0), 0u) << entry;
        EXPECT_NE(entry.rfind(share, 0), 0u) << entry;
    }
    b.set_scan_hook(nullptr);
}

// The one folder of the system's own file systems a search reads: the one shown when it
// starts, within the bound, named after the root volume; the root itself reads nothing.
TEST(audio_browser_info, ASearchStartedInAFolderOfTheSystemsRootReadsThatFolder) {
    audio_fixture f;
    f.write("kick.wav", wav(2, 44100, 16, 100));
    f.tmp.file("system/samples/deeper/kick.wav", wav(1, 44100, 16, 100));
    audio_browser_info& b = f.make("/dev/sda1 / ext4 rw 0 0\n");
    b.walk_clock = &frozen_clock;
    listed_entries hook;
    b.set_scan_hook(&hook);
    const std::string system_root = "/" + quendel::audio_root_name("/ (Volume)");
    // The root volume's row, then each folder down to the samples, as the musician opens them.
    std::vector<std::string> steps{system_root};
    const std::string samples = f.tmp / "system/samples";
    for (std::size_t at = 1; at < samples.size();) {
        const std::size_t next = std::min(samples.find('/', at), samples.size());
        steps.push_back(steps.back() + "/" + samples.substr(at, next - at));
        at = next + 1;
    }
    const struct {
        const char* where;
        std::size_t steps;  // of the steps above, opened one after the other
        strings_list found;
    } cases[] = {
        {"the system's root", 1, {"//AUDIO FILES/kick.wav"}},
        {"a folder on it", steps.size(),
         {"//AUDIO FILES/kick.wav", "//" + quendel::audio_root_name("/ (Volume)") + samples + "/deeper/kick.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        b.go_to_root();
        f.settle(b);
        for (std::size_t i = 0; i < c.steps; ++i) {
            b.open_path(steps[i]);
            f.settle(b);
        }
        ASSERT_EQ(b.current_path, steps[c.steps - 1]);
        const search_outcome outcome = search_for(f, b, hook, "kick");
        EXPECT_EQ(outcome.found, c.found);
        EXPECT_FALSE(b.search_stopped_short());
        for (const std::string& entry : outcome.listed) EXPECT_EQ(entry.rfind(f.tmp.path(), 0), 0u) << entry;
    }
    b.set_scan_hook(nullptr);
}

// A second of walking ends a volume's part of the search as 10000 entries do, measured on the
// search's clock, not the machine's.
TEST(audio_browser_info, AVolumesWalkEndsAfterItsSecond) {
    audio_fixture f;
    const std::string disk = f.tmp.folder("disk");
    for (int i = 0; i < 8; ++i) f.tmp.file("disk/kick " + std::to_string(i) + ".wav", wav(1, 44100, 16, 100));
    audio_browser_info& b = f.make("/dev/sdb1 " + disk + " ext4 rw 0 0\n");
    b.walk_clock = &hurried_clock;
    listed_entries hook;
    const search_outcome outcome = search_for(f, b, hook, "kick");
    // The bound looks at the clock when the volume's walk begins and at every entry: the third
    // entry comes 1.2 s on.
    EXPECT_EQ(outcome.found, (strings_list{"//disk (Volume)/kick 0.wav", "//disk (Volume)/kick 1.wav"}));
    b.set_search_string("kick");
    f.settle(b);
    EXPECT_EQ(b.search_stopped_short_at(), strings_list{"disk (Volume)"});
}

TEST(audio_browser_info, RootsOfQuickLinksLibrariesAndVolumes) {
    audio_fixture f;
    const std::string usb = f.tmp.folder("media/usb");
    const std::string mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + usb +
                               " vfat rw 0 0\nproc /proc proc rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
                               "server:/share " + f.tmp.folder("nfs") + " nfs rw 0 0\n";
    audio_browser_info& b = f.make(mounts);
    // No quick link 1 set: no root, no error; the root volume is written without its "/".
    // (The high bytes of U+2215 sort first, as every name's high bytes do.)
    EXPECT_EQ(f.rows(b), (strings_list{"\xE2\x88\x95 (Volume)", "AUDIO FILES", "usb (Volume)"}));
}

TEST(audio_browser_info, OrdersOfTheColumns) {
    audio_fixture f;
    f.write("b.wav", wav(1, 44100, 16, 2 * 44100));
    f.write("A.wav", wav(2, 96000, 24, 96000));
    f.write("c.aif", aiff(1, 44100, 16, 10));
    f.write("d.ogg", ogg(1, 44100, 1000));
    audio_browser_info& b = f.make();
    f.opened_rows();
    const struct {
        int32_t column;
        strings_list order;
    } cases[] = {
        {7, {"  d.ogg", "  c.aif", "  A.wav", "  b.wav"}},  // ogg, aiff, wav; A before b
        {3, {"  c.aif", "  d.ogg", "  b.wav", "  A.wav"}},  // frames, not seconds
        {4, {"  b.wav", "  c.aif", "  d.ogg", "  A.wav"}},
        {0, {"  A.wav", "  b.wav", "  c.aif", "  d.ogg"}},
    };
    for (const auto& c : cases) {
        b.set_sort_order(c.column, false);
        strings_list rows = f.rows(b);
        rows.erase(rows.begin());
        EXPECT_EQ(rows, c.order) << c.column;
    }
}

struct audio_display_fixture : audio_fixture {
    quendel::audio_browser_display* display = nullptr;
    strings_list auditioned;
    quendel::audio_browser_display& make_display(const std::string& mounts = "/nothing /nothing tmpfs rw 0 0\n") {
        make(mounts);
        VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::audio_files);
        listener.on_event = [this](int32_t id, void* data) {
            if (id == quendel::event_audition_file)
                auditioned.push_back(static_cast<quendel::filez::sample_url*>(data)->to_string());
        };
        display = &show(new quendel::audio_browser_display(
            platform::gui::CRect(0, 0, 551, 160), &listener, icons, platform::gui::CPoint(), 0,
            platform::gui::test_font_name, kinds_test::colours, 8, *info, 0x10038, info->display_config, false,
            engine(), &global().get_settings()));
        info->toggle_folder(0);
        settle(*info);
        driver.idle();
        return *display;
    }
    void click(platform::gui::CCoord y, int32_t buttons) {
        driver.advance_ms(1000);
        driver.mouse_down(200, y, buttons);
        driver.mouse_up(200, y);
    }
};

// Three volumes, one with more entries than a walk reads: the search from the top lists the
// files of each, named after its volume, the big one's until its walk stopped, and the list
// names that volume under its rows until the next search.
TEST(audio_browser_display, ASearchFromTheTopReadsEachVolumeWithinItsBoundAndTheListSaysWhereItStopped) {
    audio_display_fixture f;
    f.write("kick.wav", wav(1, 44100, 16, 100));
    const std::string big = f.tmp.folder("media/big");
    const std::string usb = f.tmp.folder("media/usb");
    const std::string data = f.tmp.folder("mnt/data");
    f.tmp.file("media/big/first kick.wav", wav(1, 44100, 16, 100));
    for (std::size_t i = 0; i < files::browser_walk_bound::max_entries + 10; ++i)
        f.tmp.file("media/big/many/f" + std::to_string(i), "");
    f.tmp.file("media/big/many/zz kick.wav", wav(1, 44100, 16, 100));
    f.tmp.file("media/usb/usb kick.wav", wav(1, 44100, 16, 100));
    f.tmp.file("mnt/data/Drums/data kick.wav", wav(1, 44100, 16, 100));
    auto& d = f.make_display("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + big + " ext4 rw 0 0\n/dev/sdc1 " + usb +
                             " vfat rw 0 0\n/dev/sdd1 " + data + " ext4 rw 0 0\n");
    audio_browser_info& b = *f.info;
    b.walk_clock = &frozen_clock;
    b.go_to_root();
    f.settle(b);
    b.set_search_type_filter(0);
    b.set_search_string("kick");
    f.settle(b);
    f.driver.idle();
    EXPECT_FALSE(d.isDirty()) << "the list with its note is drawn";
    EXPECT_EQ(b.search_stopped_short_at(), strings_list{"big (Volume)"});
    EXPECT_EQ(d.get_list_note(), "The search read 10000 entries or one second of big (Volume): only the files "
                                 "found there until then are listed.");
    // The big volume's own files were read before its sub-folders; the other two whole.
    std::vector<quendel::browser_audio_item_info> rows;
    b.get_visible_list(rows);
    strings_list found;
    for (const auto& r : rows) found.push_back(r.item->path);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (strings_list{"//AUDIO FILES/kick.wav", "//big (Volume)/first kick.wav",
                                   "//data (Volume)/Drums/data kick.wav", "//usb (Volume)/usb kick.wav"}));
    // A search that reads every volume whole says nothing.
    std::filesystem::remove_all(f.tmp / "media/big/many");
    b.set_search_string("kick ");
    f.settle(b);
    EXPECT_FALSE(b.search_stopped_short());
    EXPECT_EQ(d.get_list_note(), "");
    b.set_search_string("");
    f.settle(b);
    EXPECT_EQ(d.get_list_note(), "");
}

TEST(audio_browser_display, ClicksAuditionThroughTheEditor) {
    audio_display_fixture f;
    f.write("kick.wav", wav(1, 44100, 16, 100));
    auto& d = f.make_display();
    const std::string url = f.global().get_file_access().get_url_for_file(files::filepath(f.audio("kick.wav")));
    EXPECT_EQ(url, "com.files.audio/kick.wav");
    std::string name;
    d.get_item_name(d.get_rows()[1], name);
    EXPECT_EQ(name, "kick");
    EXPECT_EQ(d.get_info_text(d.get_rows()[1]), "0.0s, 1 ch. 16 bit, 44.1 kHzwav");
    f.info->auto_preview = false;
    f.click(24, platform::gui::kLButton);  // selects only
    EXPECT_EQ(f.auditioned, strings_list{});
    f.click(24, platform::gui::kRButton);  // auditions; the editor stops it on the second
    f.click(24, platform::gui::kRButton);
    EXPECT_EQ(f.auditioned, (strings_list{url, url}));
    f.info->auto_preview = true;
    f.click(24, platform::gui::kLButton);
    EXPECT_EQ(f.auditioned.size(), 3u);
    f.click(8, platform::gui::kRButton);  // a folder auditions nothing
    EXPECT_EQ(f.auditioned.size(), 3u);
}

// The name cell of the file being auditioned carries a "*" before the name while its voice
// sounds; the idle pass after the preview ended (stopped, or played out) takes it away. An
// import stops a running audition before anything else.
TEST(audio_browser_display, TheAuditionedFileIsMarkedWhileItSoundsAndAnImportStopsIt) {
    audio_display_fixture f;
    f.write("kick.wav", wav(1, 44100, 16, 441));
    f.write("snare.wav", wav(1, 44100, 16, 441));
    auto& d = f.make_display();
    project& current = f.engine().get_project();
    // The editor's answer to the audition event (its 0x1002D): stop the file auditioned, else
    // play it through the engine.
    f.listener.on_event = [&](int32_t id, void* data) {
        if (id != quendel::event_audition_file) return;
        const auto& url = *static_cast<quendel::filez::sample_url*>(data);
        if (current.is_previewing(url)) {
            current.stop_preview();
            return;
        }
        std::string reason;
        quendel::filez::counted_source source = f.global().get_audio_pools().get_audio(url, false, reason);
        ASSERT_TRUE(source) << reason;
        current.play_preview(*source, url.to_string(), 0, 1.0f);
    };
    // The pixels left of a row's name (a file's name, indented below its folder, starts at 26),
    // where the marker goes.
    const auto marker_place = [&](int row) {
        platform::gui::COffscreenContext picture(551, 160);
        d.draw(&picture);
        std::vector<uint32_t> pixels;
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const platform::gui::CColor c = picture.getPixel(x, y);
                pixels.push_back(uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | c.alpha);
            }
        return pixels;
    };
    const auto idle = [&] {
        f.driver.idle();
        f.driver.idle();
    };
    const quendel::filez::sample_url kick(f.global().get_file_access().get_url_for_file(files::filepath(f.audio("kick.wav"))));
    f.info->auto_preview = false;
    f.click(24, platform::gui::kLButton); // the kick's row selected, nothing auditioned
    idle();
    const auto plain_kick = marker_place(1);
    const auto plain_snare = marker_place(2);

    f.click(24, platform::gui::kRButton);
    ASSERT_TRUE(current.is_previewing(kick));
    EXPECT_TRUE(d.previewing);
    idle();
    EXPECT_NE(marker_place(1), plain_kick) << "the kick is marked";
    EXPECT_EQ(marker_place(2), plain_snare) << "only the file auditioned";
    std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/browser");
    EXPECT_TRUE(f.driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/browser/audio_file_auditioned.png"));
    // Stopped elsewhere (the page's stop button): the next idle pass takes the marker away.
    current.stop_preview();
    idle();
    EXPECT_FALSE(d.previewing);
    EXPECT_EQ(marker_place(1), plain_kick);

    // Played out by itself: the 441 frames end, the voice goes, so does the marker.
    f.click(24, platform::gui::kRButton);
    idle();
    EXPECT_NE(marker_place(1), plain_kick);
    f.render_blocks(60);
    EXPECT_FALSE(current.is_previewing(kick));
    idle();
    EXPECT_FALSE(d.previewing);
    EXPECT_EQ(marker_place(1), plain_kick);

    // An import stops the audition that runs.
    f.click(24, platform::gui::kRButton);
    ASSERT_TRUE(current.is_previewing(kick));
    d.import_selected(false);
    EXPECT_FALSE(current.is_previewing(kick));
    EXPECT_FALSE(current.get_preview().has_voices() && !current.get_preview().get_item().empty());
}

TEST(audio_browser_display, ADoubleClickImportsEachSelectedFileOnceIntoOneLayer) {
    for (int selected_layers : {0, 2}) {
        for (int answer : {1, 0}) {
            audio_display_fixture f;
            f.write("Drums/kick.wav", wav(1, 44100, 16, 100));
            f.write("Drums/snare.wav", wav(1, 44100, 16, 100));
            f.write("pad.wav", wav(2, 44100, 16, 100));
            f.selected_set().deselect_all_layers();
            for (int i = 0; i < selected_layers; ++i) f.add_layer("old", false)->set_selected(true);
            const std::size_t layers_before = f.set_names().size();
            auto& d = f.make_display();
            // The folder, opened, with one of its own rows and a file outside it.
            f.info->toggle_folder(1);
            f.settle(*f.info);
            f.driver.idle();
            ASSERT_EQ(f.rows(*f.info), (strings_list{"AUDIO FILES", "  Drums", "    kick.wav", "    snare.wav",
                                                     "  pad.wav"}));
            f.info->set_row_selected(1);
            f.info->set_row_selected(2);
            f.ui.queue_alert_answer(answer);
            d.on_item_chosen(4, 0);
            EXPECT_EQ(f.alerts().front(), quendel::audio_import_question);
            if (answer == 1) {
                EXPECT_EQ(f.set_names().size(), layers_before) << selected_layers;
                EXPECT_EQ(f.listener.events, strings_list{}) << selected_layers;
                continue;
            }
            dsp::sampler::layer_audio* made = nullptr;
            f.selected_set().for_each_layer([&](dsp::sampler::layer_audio& l) {
                if (l.get_name() == "new layer") made = &l;
            });
            ASSERT_NE(made, nullptr) << selected_layers;
            EXPECT_EQ(made->get_zone_count(), 3u) << selected_layers;
            EXPECT_EQ(f.listener.events, (strings_list{"10023", "10024", "1000F", "10019"})) << selected_layers;
        }
    }
}

} // namespace
