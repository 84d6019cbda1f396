#include "plugin/program_change_layer_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../base/sync/log_capture.h"
#include "base/files/fake_library_list.h"
#include "base/test_temp_folder.h"
#include "engine/fake_layers.h"
#include "engine/sampler_engine.h"
#include "plugin/layer_patch.h"

namespace {

using dsp::sampler::layer_audio;
using oberlune::program_change_layer_loader;

// A layer file's bytes; the layer's name tells the files apart.
std::string layer_file(const std::string& name) {
    layer_audio layer(name, 0);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    return bytes;
}

TEST(ProgramChangeLayerLoader, NamesBankFoldersAndMatchesProgramFiles) {
    const std::pair<int32_t, const char*> banks[] = {
        {0, "Bank 000"}, {7, "Bank 007"}, {42, "Bank 042"}, {123, "Bank 123"}, {1000, "Bank 1000"}};
    for (const auto& [bank, name] : banks) EXPECT_EQ(program_change_layer_loader::bank_folder_name(bank), name);
    EXPECT_EQ(program_change_layer_loader::program_prefix(5), "005");
    EXPECT_EQ(program_change_layer_loader::program_prefix(127), "127");

    struct row {
        const char* file;
        bool matches;
    };
    const row rows[] = {
        {"005 piano.qwil", true},  {"005.QWIL", true},         {"005 old.Saro", true},
        {"0051.qwil", true},       {"5 piano.qwil", false},    {"05.qwil", false},
        {"005 piano.wav", false},  {"005 piano", false},       {"", false},
        {"006 piano.qwil", false}, {"005 piano.qwil.", false}, {"005 piano.qwilx", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(program_change_layer_loader::matches(r.file, "005"), r.matches) << '"' << r.file << '"';
}

// In the user's program folder: for program 5 of bank 7 the first matching file with bytes
// loads, named after its place; empty files are passed over, other programs never match.
TEST(ProgramChangeLayerLoader, LoadsTheFirstMatchingFileWithBytes) {
    testing_support::temp_folder tmp;
    tmp.file("programs/Bank 007/004 before.qwil", layer_file("four"));
    tmp.file("programs/Bank 007/005 a empty.qwil", "");
    tmp.folder("programs/Bank 007/005 b folder.qwil");
    tmp.file("programs/Bank 007/005 c.qwil", layer_file("first"));
    tmp.file("programs/Bank 007/005 d.qwil", layer_file("second"));
    tmp.file("programs/Bank 007/5 e.qwil", layer_file("blank"));
    program_change_layer_loader loader(nullptr, files::filepath(tmp / "programs"), {}, nullptr, nullptr);

    const auto layer = loader.load_program("", 7, 5);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_name(), "first");
    EXPECT_EQ(layer->get_file_url(), "com.files.home/layers/midi programs/Bank 007/005 c.qwil");

    EXPECT_EQ(loader.load_program("", 7, 6), nullptr) << "no file of program 6";
    EXPECT_THROW(loader.load_program("", 8, 5), err::exception) << "no folder of bank 8";
}

// The first file with bytes decides: when it does not read, a later good one is not tried.
TEST(ProgramChangeLayerLoader, AFileThatDoesNotReadEndsTheSearch) {
    testing_support::temp_folder tmp;
    const std::string good = layer_file("good");
    tmp.file("programs/Bank 000/010 a.qwil", good.substr(0, good.size() / 2));
    tmp.file("programs/Bank 000/010 b.qwil", good);
    program_change_layer_loader loader(nullptr, files::filepath(tmp / "programs"), {}, nullptr, nullptr);
    EXPECT_EQ(loader.load_program("", 0, 10), nullptr);
}

// A file larger than its header says (a sparse gigabyte of zeros, a layer with bytes after its
// chunk) is refused by its size before it is read, and said once however often it is asked for.
TEST(ProgramChangeLayerLoader, AFileLargerThanItCanBeIsRefusedByItsSizeAndSaidOnce) {
    testing_support::temp_folder tmp;
    const std::string huge = tmp.file("programs/Bank 000/000 piano.qwil", "");
    std::filesystem::resize_file(huge, std::uintmax_t(1) << 30);
    tmp.file("programs/Bank 001/000 tail.qwil", layer_file("tail") + "trailing bytes");
    program_change_layer_loader loader(nullptr, files::filepath(tmp / "programs"), {}, nullptr, nullptr);
    for (int bank : {0, 1}) {
        SCOPED_TRACE(bank);
        test_support::log_capture log;
        for (int time = 0; time < 3; ++time) EXPECT_ANY_THROW(loader.load_program("", bank, 0));
        const auto said = log.at_level(err::log_level_error);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].message.find("larger than its header says"), std::string::npos) << said[0].message;
    }
}

// A project filtered to an installed library loads from the library's own program folder;
// a filter that names no library falls back to the user's.
TEST(ProgramChangeLayerLoader, ALibraryFilterChoosesTheLibrarysFolder) {
    testing_support::temp_folder tmp;
    tmp.file("library/layers/midi programs/Bank 002/001 lib.qwil", layer_file("from the library"));
    tmp.file("user/Bank 002/001 user.saro", layer_file("from the user"));
    testing_support::fake_library_list libraries;
    libraries.add("Strings", "GUID-1", tmp / "library");
    program_change_layer_loader loader(&libraries, files::filepath(tmp / "user"), {}, nullptr, nullptr);

    struct row {
        const char* filter;
        const char* name;
        const char* url;
    };
    const row rows[] = {
        {"guid-1", "from the library", "GUID-1/layers/midi programs/Bank 002/001 lib.qwil"},
        {"", "from the user", "com.files.home/layers/midi programs/Bank 002/001 user.saro"},
        {"GUID-2", "from the user", "com.files.home/layers/midi programs/Bank 002/001 user.saro"},
    };
    for (const row& r : rows) {
        const auto layer = loader.load_program(r.filter, 2, 1);
        ASSERT_NE(layer, nullptr) << r.filter;
        EXPECT_EQ(layer->get_name(), r.name) << r.filter;
        EXPECT_EQ(layer->get_file_url(), r.url) << r.filter;
    }
}

// A program file of the Saro format, in the Saro form, comes in converted.
TEST(ProgramChangeLayerLoader, ASaroProgramLoadsConverted) {
    testing_support::temp_folder tmp;
    layer_audio saro("saro keys", 0);
    saro.add_saro_default_modules();
    std::string bytes;
    patch_files::create_layer_chunk(bytes, saro, patch_files::layer_form::saro);
    tmp.file("programs/Bank 000/003 keys.saro", bytes);
    program_change_layer_loader loader(nullptr, files::filepath(tmp / "programs"), {}, nullptr, nullptr);
    const auto layer = loader.load_program("", 0, 3);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_custom_panel_name(), "SARO V1.0 VIEW A");
    EXPECT_EQ(layer->get_custom_control(19).name, "delay time");
    EXPECT_FALSE(layer->get_automation().empty());
}

// The whole path: a program change arrives with the MIDI of a block; the layer loads on the
// job task from the folder while another thread keeps rendering blocks; after a later block
// the queue's poster puts it in place of the old layer, which keeps its MIDI input.
TEST(ProgramChangeLayerLoader, AProgramChangeReplacesTheLayerWhileBlocksRender) {
    testing_support::temp_folder tmp;
    tmp.file("programs/Bank 000/005 strings.qwil", layer_file("strings"));
    tmp.file("programs/Bank 007/005 organ.qwil", layer_file("organ"));
    program_change_layer_loader loader(nullptr, files::filepath(tmp / "programs"), {}, nullptr, nullptr);
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    sampler_engine::services services;
    services.program_loader = &loader;
    sampler_engine engine(settings, 44100.0f, services);
    engine.set_block_size(64);
    layer_audio* old = engine.new_layer();
    old->set_midi_input(0, 3);
    const int32_t old_id = old->get_id();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load()) {
            engine.process(outputs, 64);
            // What the plug-in object does after each block.
            if (engine.get_program_changes().has_finished()) engine.get_program_changes().request_install();
            blocks.fetch_add(1);
        }
    });
    struct change {
        int32_t bank;
        const char* name;
        bool by_midi;
    };
    // Bank 20000 is past the last bank (MIDI cannot send it) and reads as bank 0.
    for (const change& c : {change{7, "organ", true}, change{20000, "strings", false}}) {
        const int32_t id = engine.get_project().get_multi(0)[0].get_id();
        const int32_t edits = engine.get_change_counter();
        if (c.by_midi) {
            // Bank select (controllers 0 and 32) and program change 5 on the layer's channel.
            engine.receive_midi(0, midi::midi_message(0xB3, uint8_t(c.bank >> 7), 0, 0, 0));
            engine.receive_midi(0, midi::midi_message(0xB3, 32, uint8_t(c.bank & 0x7F), 0, 0));
            engine.receive_midi(0, midi::midi_message(0xC3, 5, 0, 0, 0));
        } else {
            engine.get_program_changes().queue(id, c.bank, 5);
        }
        ASSERT_TRUE(test_support::eventually([&] {
            return engine.get_change_counter() != edits && engine.get_program_changes().size() == 0;
        })) << c.name;
        const int before = blocks.load();
        EXPECT_TRUE(test_support::eventually([&] { return blocks.load() > before + 2; })) << "blocks go on";
        layer_audio& now = engine.get_project().get_multi(0)[0];
        EXPECT_EQ(now.get_name(), c.name);
        EXPECT_EQ(now.get_midi_input_channel(), 3);
        EXPECT_EQ(now.get_midi_input_port(), 0);
        EXPECT_EQ(now.get_pending_bank(), c.bank > 16383 ? 0 : c.bank);
        EXPECT_NE(now.get_id(), id);
        EXPECT_NE(now.get_id(), old_id);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(engine.get_project().get_multi(0).size(), 1);
}

} // namespace
