#include "plugin/global_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../base/sync/log_capture.h"
#include "base/test_environment.h"
#include "base/test_file_size_limit.h"
#include "base/test_temp_folder.h"
#include "fx/core/audio_channel_info.h"
#include "sys/scheduling.h"
#include "ui/scripted_back_end.h"

namespace {

using quendel::settings::global_settings;
using testing_support::temp_folder;

// A settings text of the current version with the given lines in its "Setup" section.
std::string settings_text(const std::string& lines) {
    return "\xEF\xBB\xBF[Setup]\r\nversion = 1.0.3\r\n" + lines;
}

TEST(GlobalSettings, RoundTripKeepsEveryValue) {
    temp_folder tmp;
    tmp.folder("user");
    tmp.folder("link2");
    global_settings written{files::filepath(tmp.path())};
    written.stereo_outputs = 3;
    written.mono_outputs = 0;
    written.surround_mode = true;
    written.standard_output_channel = 2;
    written.rf_hdd_preload = 1234;
    written.rf_hdd_blocksize = 8192;
    written.rf_hdd_cache_time = 1500;
    written.minimum_mb_ram_to_use = 64;
    written.memory_32_bit_mode = true;
    written.cpu_cores_to_use = -1;
    written.midi_program_change = true;
    written.use_midi_cc_defaults = false;
    written.sample_auto_find = false;
    written.debug_mode = true;
    written.default_author_name = "Ann Example";
    written.default_author_weblink = "https://example.org/?a=1&b=2";
    written.default_root_key = 37;
    ASSERT_TRUE(written.set_import_layout(3, dsp::sampler::audio_channel_info::from_channel_count(3).get_layout_id()));
    written.user_folder = tmp / "user";
    written.quick_links[1] = tmp / "link2";
    written.write();

    const std::string text = temp_folder::read(tmp / "settings.cfg");
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("[Setup]\r\n"), std::string::npos);
    EXPECT_NE(text.find("default root key = C#1\r\n"), std::string::npos);
    EXPECT_NE(text.find("standard output channel = surround 2\r\n"), std::string::npos);

    global_settings read{files::filepath(tmp.path())};
    read.read();
    EXPECT_EQ(read.write_text(), written.write_text());
    EXPECT_EQ(read.default_root_key, 37);
    EXPECT_EQ(read.get_user_folder().get_path(), tmp / "user");
    EXPECT_EQ(read.get_quick_link(1).get_path(), tmp / "link2");
    EXPECT_FALSE(read.get_quick_link(0).is_valid());
}

TEST(GlobalSettings, ReaderClampsAndDefaults) {
    const int32_t online = int32_t(platform::get_processor_count());
    struct clamp_case {
        std::string line;
        int32_t global_settings::*field;
        int32_t expected;
    } cases[] = {
        {"rf-hdd blocksize = 5000", &global_settings::rf_hdd_blocksize, 4096},
        {"rf-hdd blocksize = 70000", &global_settings::rf_hdd_blocksize, 65536},
        {"rf-hdd blocksize = 12287", &global_settings::rf_hdd_blocksize, 8192},
        {"rf-hdd blocksize = 0", &global_settings::rf_hdd_blocksize, 4096},
        {"rf-hdd blocksize = -5", &global_settings::rf_hdd_blocksize, 4096},
        {"rf-hdd blocksize = lots", &global_settings::rf_hdd_blocksize, 24576},
        {"rf-hdd blocksize = 99999999999999", &global_settings::rf_hdd_blocksize, 24576},
        {"cpu cores to use = 0", &global_settings::cpu_cores_to_use, -1},
        {"cpu cores to use = -7", &global_settings::cpu_cores_to_use, -1},
        {"cpu cores to use = 999", &global_settings::cpu_cores_to_use, online},
        {"rf-hdd preload = 5", &global_settings::rf_hdd_preload, 100},
        {"rf-hdd preload = 9000", &global_settings::rf_hdd_preload, 3000},
        {"rf-hdd cache time = -1", &global_settings::rf_hdd_cache_time, 0},
        {"rf-hdd cache time = 30000", &global_settings::rf_hdd_cache_time, 20000},
        {"minimum mb ram to use = 600", &global_settings::minimum_mb_ram_to_use, 512},
        {"minimum mb ram to use = -3", &global_settings::minimum_mb_ram_to_use, 0},
        {"stereo outputs = 100", &global_settings::stereo_outputs, 64},
        {"mono outputs = -1", &global_settings::mono_outputs, 0},
        {"default root key = C3", &global_settings::default_root_key, 60},
        {"default root key = 48", &global_settings::default_root_key, 48},
        {"default root key = X9", &global_settings::default_root_key, 60},
        {"default root key = C1", &global_settings::default_root_key, 36},
        {"default root key =", &global_settings::default_root_key, 60},
        {"", &global_settings::default_root_key, 60},
        {"standard output channel = surround 1", &global_settings::standard_output_channel, 0},
    };
    for (const clamp_case& c : cases) {
        global_settings settings;
        settings.read_text(settings_text(c.line + "\r\n"));
        EXPECT_EQ(settings.*c.field, c.expected) << c.line;
    }

    global_settings both_zero;
    both_zero.read_text(settings_text("stereo outputs = 0\r\nmono outputs = 0\r\n"));
    EXPECT_EQ(both_zero.stereo_outputs, 1);
    EXPECT_EQ(both_zero.mono_outputs, 0);

    global_settings surround;
    surround.read_text(settings_text("surround mode = yes\r\nstandard output channel = surround 3\r\n"));
    EXPECT_EQ(surround.standard_output_channel, 3);

    struct switch_case {
        std::string line;
        bool expected;
    } memory_cases[] = {{"memory 32 bit mode = no", false},
                        {"memory 32 bit mode = yes", true},
                        {"memory 32 bit mode = off", true}, // only "no" turns it off
                        {"memory 32 bit mode =", false}};
    for (const switch_case& c : memory_cases) {
        global_settings settings;
        settings.read_text(settings_text(c.line + "\r\n"));
        EXPECT_EQ(settings.memory_32_bit_mode, c.expected) << c.line;
    }

    global_settings switches;
    switches.read_text(settings_text("debug mode = ON\r\nsample auto find = 1\r\n"));
    EXPECT_TRUE(switches.debug_mode);
    EXPECT_FALSE(switches.sample_auto_find) << "switches read as text_to_bool: 1 is not a yes";
}

TEST(GlobalSettings, OlderOrBrokenFilesGiveTheDefaults) {
    const global_settings defaults;
    const std::string default_text = defaults.write_text();
    const std::string cases[] = {
        "[Setup]\r\nversion = 1.0.2\r\nrf-hdd preload = 900\r\n",
        "[Setup]\r\nrf-hdd preload = 900\r\n", // no version: older than any
        "[Setup]\r\nversion = 0.9.9.9\r\nrf-hdd preload = 900\r\n",
        "[Setup\r\nversion = 1.0.3\r\nrf-hdd preload = 900\r\n", // corrupt section line
        "",
        std::string("\0\0\0\0", 4),
    };
    for (const std::string& text : cases) {
        global_settings settings;
        settings.rf_hdd_preload = 777;
        settings.read_text(text);
        EXPECT_EQ(settings.write_text(), default_text) << text;
    }
    global_settings newer;
    newer.read_text("[Setup]\r\nversion = 1.1\r\nrf-hdd preload = 900\r\n");
    EXPECT_EQ(newer.rf_hdd_preload, 900);
}

// What is wrong with the file is said first as what it is: random bytes are no settings file,
// not an old one.
TEST(GlobalSettings, TheProblemSaidIsTheFilesOwn) {
    struct row {
        std::string text;
        const char* said;
    };
    const row rows[] = {
        {std::string("\x93\x07\xfe random bytes\x01\x02", 18), "is not a settings file"},
        {"", "it is empty"},
        {"[Other]\r\nversion = 1.0.3\r\n", "is not a settings file"},
        {"[Setup]\r\nversion = 1.0.2\r\n", "is older than version 1.0.3"},
        {"[Setup]\r\nrf-hdd preload = 900\r\n", "is older than version 1.0.3"},
    };
    for (const row& r : rows) {
        test_support::log_capture log;
        global_settings settings;
        settings.read_text(r.text);
        std::string all;
        for (const auto& entry : log.at_level(err::log_level_error)) all += entry.message + "\n";
        EXPECT_NE(all.find(r.said), std::string::npos) << r.text << " said: " << all;
        if (std::string(r.said) != "is older than version 1.0.3") {
            EXPECT_EQ(all.find("older"), std::string::npos) << r.text;
        }
    }
}

TEST(GlobalSettings, FolderKeysMustBeAbsolute) {
    global_settings settings;
    settings.read_text(settings_text("user folder = ../../etc\r\nquick link 1 = /tmp\r\n"));
    EXPECT_EQ(settings.user_folder, "");
    EXPECT_EQ(settings.quick_links[0], "/tmp");
}

TEST(GlobalSettings, ImportLayoutsNeedTheirChannelCount) {
    global_settings settings;
    const int32_t five = dsp::sampler::audio_channel_info::from_channel_count(5).get_layout_id();
    const int32_t stereo = 1;
    EXPECT_FALSE(settings.set_import_layout(5, stereo));
    EXPECT_TRUE(settings.set_import_layout(5, five));
    EXPECT_FALSE(settings.set_import_layout(2, stereo)) << "only 3..9 channels have a setting";
    EXPECT_EQ(settings.get_import_layout(5), five);

    global_settings read;
    read.read_text(settings_text("import type for 4 channels = 1\r\n"));
    EXPECT_EQ(read.import_layouts[1], -1) << "a stereo layout is no 4-channel layout";
}

TEST(GlobalSettings, MissingFileKeepsDefaultsAndWriteReplacesWhole) {
    temp_folder tmp;
    global_settings settings{files::filepath(tmp.path())};
    settings.read();
    EXPECT_EQ(settings.write_text(), global_settings().write_text());
    // One stereo output and no mono ones: what the hosts of this platform play.
    EXPECT_EQ(settings.stereo_outputs, 1);
    EXPECT_EQ(settings.mono_outputs, 0);

    settings.rf_hdd_preload = 444;
    settings.write();
    const std::string good = temp_folder::read(tmp / "settings.cfg");
    // A write that fails half-way (a full disk) leaves the old file whole.
    settings.rf_hdd_preload = 555;
    {
        testing_support::scoped_file_size_limit full_disk(16);
        EXPECT_ANY_THROW(settings.write());
    }
    EXPECT_EQ(temp_folder::read(tmp / "settings.cfg"), good);
    global_settings read{files::filepath(tmp.path())};
    read.read();
    EXPECT_EQ(read.rf_hdd_preload, 444);
}

// A settings file that does not read is the user's: what this session changes is not written
// over it, and its problem is said once. An old one is replaced, as ever.
TEST(GlobalSettings, AFileThatDoesNotReadIsNeverReplacedByDefaults) {
    struct row {
        const char* name;
        std::string text;
        std::size_t size;  // the file made this large (sparse); 0: as written
        bool kept;
    };
    const std::string good = "[Setup]\r\nversion = 1.0.3\r\nrf-hdd preload = 900\r\n";
    const row rows[] = {
        {"larger than a settings file can be", good, std::size_t(1) << 30, true},
        {"random bytes", std::string("\x93\x07\xfe random bytes\x01\x02", 18), 0, true},
        {"a broken section line", "[Setup\r\nversion = 1.0.3\r\n", 0, true},
        {"older than version 1.0.3", "[Setup]\r\nversion = 1.0.2\r\n", 0, false},
        {"empty", "", 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_folder tmp;
        const std::string path = tmp.file("settings.cfg", r.text);
        if (r.size) std::filesystem::resize_file(path, r.size);
        const std::string before = r.size ? std::string() : temp_folder::read(path);
        test_support::log_capture log;
        global_settings settings{files::filepath(tmp.path())};
        settings.read();
        EXPECT_EQ(settings.keeps_file(), r.kept);
        settings.rf_hdd_preload = 444;
        settings.write();
        settings.write();
        if (r.kept) {
            EXPECT_EQ(std::filesystem::file_size(path), r.size ? r.size : before.size());
            if (!r.size) {
                EXPECT_EQ(temp_folder::read(path), before);
            }
            int said = 0;
            for (const auto& entry : log.at_level(err::log_level_error))
                said += entry.message.find("is kept as it is") != std::string::npos;
            EXPECT_EQ(said, 1);
        } else {
            EXPECT_EQ(temp_folder::read(path), settings.write_text());
        }
    }
}

TEST(RecentFileList, MostRecentFirstWithoutDuplicates) {
    quendel::settings::recent_file_list list(3);
    for (const char* path : {"/a", "/b", "/c", "/a", "/d"}) list.add(path);
    EXPECT_EQ(list.get(), (std::vector<std::string>{"/d", "/a", "/c"}));
}

TEST(GlobalSettings, OpenDialogRemembersItsFolder) {
    temp_folder tmp;
    testing_support::scoped_environment env;
    env.set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("docs"));
    tmp.file("elsewhere/kick.wav", "x");
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end install(ui);
    ui.queue_file_dialog_answer({true, {tmp / "elsewhere/kick.wav"}});

    global_settings settings;
    const files::filepath chosen = settings.choose_open_file("kick.wav");
    EXPECT_EQ(chosen.get_path(), tmp / "elsewhere/kick.wav");
    EXPECT_FALSE(settings.choose_open_file("kick.wav").is_valid()) << "no answer left: cancelled";
    const auto asked = ui.dialogs_asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Open kick.wav");
    EXPECT_EQ(asked[0].start_folder, tmp / "docs/HOLVO/Oberlune") << "first the default user folder";
    EXPECT_EQ(asked[1].start_folder, tmp / "elsewhere");

    ui.queue_file_dialog_answer({true, {tmp / "elsewhere/kick.wav"}});
    settings.choose_audio_file();
    EXPECT_EQ(settings.recent_audio_files.get(), (std::vector<std::string>{tmp / "elsewhere/kick.wav"}));
}

TEST(ParseVersion, DottedTextToFourNumbers) {
    using quendel::settings::parse_version;
    using quendel::settings::version_number;
    EXPECT_EQ(parse_version("1.0.3"), (version_number{1, 0, 3, 0}));
    EXPECT_EQ(parse_version("2.1"), (version_number{2, 1, 0, 0}));
    EXPECT_EQ(parse_version(""), (version_number{}));
    EXPECT_EQ(parse_version("1.2.3.4.5"), (version_number{1, 2, 3, 4}));
}

TEST(GlobalSettings, CoresToUseAreAllBelowOneAndAtMostTheProcessorsOnline) {
    struct processors {
        explicit processors(unsigned n) { platform::set_processor_count_override(n); }
        ~processors() { platform::set_processor_count_override(0); }
    } eight(8);
    temp_folder tmp;
    global_settings s{files::filepath(tmp.path())};
    for (const auto& [asked, stored] : std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {-5, -1}, {1, 1}, {8, 8}, {64, 8}}) {
        s.set_cpu_cores_to_use(asked);
        EXPECT_EQ(s.cpu_cores_to_use, stored) << asked;
    }
}

} // namespace
