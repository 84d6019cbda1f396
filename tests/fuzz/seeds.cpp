// Writes the fuzz targets' seeds: small valid inputs made by the project's own writers (and
// the tests' writers of formats the program only reads), one folder per target.
//   fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/packages/qwif_test_builder.h"
#include "audio/packages/qwif_package.h"
#include "audio/packages/qwsi_package.h"
#include "audio/packages/qwsi_test_writer.h"
#include "base/chunks/chunk.h"
#include "base/config/config_file.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/files/memory_file.h"
#include "base/files/whole_file.h"
#include "base/xml/xml_writer.h"
#include "engine/script/hostile_scripts.h"
#include "fuzz_input.h"
#include "modulation/midi_region.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region_ex.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "seed_audio_files.h"
#include "seed_dsp_chunks.h"
#include "seed_panels.h"
#include "seed_patch_files.h"
#include "seed_plugin_states.h"
#include "smf_writer.h"
#include "voice/tuning_file.h"
#include "voice/zone.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

fs::path g_root;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Chunks in the 32-bit big-endian header form, as the chunk writers lay them out.
std::string be_chunk(const std::string& tag, const std::string& payload) { return tag + be32(uint32_t(payload.size())) + payload; }

std::string config_seed() {
    o_config_file config;
    config.append("version", "3");
    config.append_section("Plugins");
    config.append("path", "/usr/lib/vst/synth.so");
    config.append("enabled", "true");
    config.append_section("Models");
    config.append("name", "Grand");
    return config.get_text();
}

std::string xml_seed() {
    std::string out;
    {
        xml::xml_writer writer(out);
        writer.open_tag("program");
        writer.set_attribute("name", "Pad & <Strings>");
        writer.set_attribute("volume", "0.75");
        writer.open_tag("layer");
        writer.set_attribute("id", "3");
        writer.set_attribute("on", "true");
        writer.add_text("text &amp; more");
        writer.close_tag();
        writer.open_tag("empty");
        writer.close_tag();
        writer.close_tag();
    }
    return out;
}

std::string scrambled_seed(const std::string& plain, int64_t window_start, int64_t window_end) {
    files::file_ptr inner(new files::memory_file());
    files::file_ptr view(new cryption::files::crypted_file<cryption::easy_crypt>(inner, window_start, window_end,
                                                                                 cryption::resource_file_key()));
    uint64_t put = 0;
    view->write(plain.data(), plain.size(), put);
    // The target reads the window from the first two bytes.
    return std::string{char(window_start), char((window_end - window_start) / 4)} + fuzz_seeds::bytes_of(*inner);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = argv[1];

    const std::string wav = fuzz_seeds::wav_seed();
    seed("audio_file", "tone.wav", wav);
    for (const auto& [name, bytes] : fuzz_seeds::looped_wav_seeds()) seed("audio_file", name, bytes);
    seed("audio_file", "tone.aiff", fuzz_seeds::aiff_seed());
    seed("audio_file", "tone.ogg", fuzz_seeds::ogg_seed());
    // Files an import refuses, each one step from a good one.
    for (const auto& [name, bytes] : fuzz_seeds::refused_audio_seeds()) seed("audio_file", name, bytes);
    for (const char* name : {"Piano X60 Y2 Z3.wav", "PianoX60Z2Y3.wav", "Snare C#2.wav", "Kick 36.wav",
                             "\xC3\x89tude X50 Y1.aif", "PadX200X61.ogg", "Loop 200"})
        seed("import_file_name", name, name);

    seed("chunk_stream", "nested", be_chunk("prog", be32(7) + be_chunk("name", "Pad") + be_chunk("layr", be_chunk("zone", be32(1)))));
    seed("chunk_stream", "qwif", qwif_container(chunk64("qwda", "data") + chunk64("qwih", strn64(0, "name"))));
    seed("chunk_file_iterator", "wave", wav);
    seed("chunk_file_iterator", "big_endian", be_chunk("prog", be_chunk("name", "Pad")) + be_chunk("next", "x"));
    seed("chunk_file_iterator", "sixty_four", chunk64("qwda", "abc") + chunk64("qwih", ""));

    const std::string config = config_seed();
    seed("config_file", "settings.cfg", config);
    seed("uri_list", "files", "file:///tmp/take%20one.wav\r\n# comment\r\nhttp://example.com/x\r\nfile://localhost/b.aif\n");
    seed("chooser_answer", "zenity", "/home/a/take one.wav///home/a/-b 'c'.wav\n");
    seed("chooser_answer", "lines", "/a\n/b c\n/d\xe9\n");
    seed("number_pattern", "decibel", std::string("\x6e\x86\x1b\xf0\xf9\x21\x09\x40", 8) + "+#,## dB");
    seed("number_pattern", "grouped", std::string("\0\0\0\0\0\x4a\x93\x40", 8) + "#'###");
    seed("scrambled_resource", "models", scrambled_seed(config, 4, 4 + 4 * 20));
    seed("scrambled_resource", "whole", scrambled_seed(config, 0, 4 * 255));

    const std::string xml = xml_seed();
    seed("xml_document", "program.xml", xml);
    seed("xml_iterator", "program.xml", xml);

    const std::vector<qwsi_entry> library = {{"Drums/kick.wav", wav}, {"pad.wav", "pad bytes"}};
    seed("qwsi_package", "library.qwsi", qwsi_file(library));
    qwif_record kick;
    kick.folder_id = 1;
    kick.size = wav.size();
    kick.name = "kick.wav";
    const std::string image = qwif_image(wav, qwif_folder(1, "Drums"), qwin(kick), 1);
    seed("qwif_package", "image.qwif", image);

    for (const auto& [name, bytes] : fuzz_seeds::modulation_chunk_seeds()) seed("modulation_chunks", name, bytes);
    seed("rack_module_list", "copy.mmco", fuzz_seeds::modulation_chunk_seeds().at("copy.mmco"));
    for (const auto& [name, bytes] : fuzz_seeds::value_markers_seeds()) seed("vlcc", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::effect_chunk_seeds()) seed("effect_chunks", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::legato_record_seeds()) seed("lgto", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::legato_list_seeds()) seed("ltlc", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::mixer_seeds()) seed("mxer", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::tuning_seeds()) seed("turc", name, bytes);
    seed("modifier_preset", "copy.mmco", fuzz_seeds::modulation_chunk_seeds().at("copy.mmco"));
    seed("fx_chain_bank", "chain.mfxc", fuzz_seeds::effect_chunk_seeds().at("chain.mfxc"));
    for (const auto& [name, bytes] : fuzz_seeds::tuning_seeds()) {
        // The files scramble what the chunk reader reads plainly.
        std::string file = bytes;
        cryption::easy_crypt::apply(file.data(), file.size(), 0, 0, dsp::sampler::tuning_file_window_end,
                                    cryption::resource_file_key());
        seed("tuning_file", name, file);
    }
    for (const auto& [name, bytes] : fuzz_seeds::dynamics_dfxm_seeds()) seed("dynamics_dfxm", name, bytes);
    // The chooser's autoload presets: the first byte picks the compressor.
    for (const auto& [name, bytes] : fuzz_seeds::dynamics_dfxm_seeds()) seed("autoload_preset", name, std::string(1, '\x02') + bytes);
    for (const auto& [name, bytes] : fuzz_seeds::amp_chunk_seeds()) seed("amp_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::distortion_dfxm_seeds()) seed("distortion_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::modulation_dfxm_seeds()) seed("modulation_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::delay_dfxm_seeds()) seed("delay_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::reverb_dfxm_seeds()) seed("reverb_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::controller_value_seeds()) seed("ladc", name, bytes);
    for (const char* target : {"luae", "luap", "cccr", "pinf"})
        for (const auto& [name, bytes] : fuzz_seeds::script_chunk_seeds(target)) seed(target, name, bytes);
    // The engine tests' hostile scripts, and one that behaves.
    for (std::size_t i = 0; i < std::size(hostile_scripts::rows); ++i)
        seed("lua_performance_script", "hostile_" + std::to_string(i) + ".lua", hostile_scripts::script_of(hostile_scripts::rows[i]));
    seed("lua_performance_script", "benign.lua",
         "dsp_state.slices = {'a', 'b'}\nfunction init() performance:restore_dsp_state() end\n"
         "function prepare_voice(v) v:set_volume(v:get_volume() * 0.5) v:append_volume_asr(5, 0.8, 50)\n"
         "  local s, e = v:get_slice_by_name('a') if s >= 0 then v:set_start_frame(s) end end\n"
         "function note_on() last = string.format('%d/%d', NOTE, VELOCITY):gsub('/', ':') end\n");
    for (const auto& [target, name, bytes] : fuzz_seeds::patch_file_seeds()) {
        seed(target, name, bytes);
        // The browsers read the same files for their information.
        if (target == "layer_set_patch") seed("browser_layer_set_item", name, bytes);
        if (target == "project_patch") seed("browser_project_item", name, bytes);
    }
    seed("browser_audio_item", "tone.wav", wav);
    seed("browser_audio_item", "tone.aiff", fuzz_seeds::aiff_seed());
    seed("browser_audio_item", "tone.ogg", fuzz_seeds::ogg_seed());
    seed("images_setup", "two.txt",
         "[Animals]\r\nmenu = yes\r\n[Animals/Cat]\r\nimage_id = 3\r\n[Animals/Dog]\r\nimage_id = 4\r\n"
         "[Plain]\r\nimage_id = 12\r\n");
    for (const auto& [name, bytes] : fuzz_seeds::convolution_dfxm_seeds()) seed("convolution_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::impulse_model_dfxm_seeds()) seed("impulse_model_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::hd_drp_set_seeds()) seed("hd_drp_set", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::preamp_model_list_seeds()) seed("preamp_model_list", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::surround_dfxm_seeds()) seed("surround_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::calibration_metronome_dfxm_seeds())
        seed("calibration_metronome_dfxm", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::quick_edit_seeds()) seed("qept", name, bytes);
    seed("products_config", "product.xml",
         "<?xml version=\"1.0\"?><root><product_config><name>Strings</name>"
         "<layer_icon file_ref=\"icons/a.png\"/><layer_update file_ref=\"up.lua\" version=\"1.2\" encrypted=\"yes\"/>"
         "<oberlune><quick_edit size=\"640,480\"><panel><knob/></panel></quick_edit></oberlune>"
         "</product_config></root>");

    for (const auto& [name, bytes] : fuzz_seeds::plugin_state_seeds()) seed("fxb_restore", name, bytes);
    for (const auto& [name, bytes] : fuzz_seeds::panel_description_seeds()) seed("panel_description", name, bytes);
    // slice editor: a payload as its display writes one
    seed("slice_payload", "payload.xml",
         "<?xml version=\"1.0\" ?>\n<root>\n\t<drag_n_drop>\n\t\t<type>saro slice</type>\n\t\t<data>\n"
         "\t\t\t<name>Marker3</name>\n\t\t</data>\n\t</drag_n_drop>\n</root>\n");
    for (const auto& [name, bytes] : fuzz_seeds::panel_script_seeds()) seed("panel_script", name, bytes);
    // Pictures the toolkit reads from files: the pipe, socket and device beside them, by name
    // and as numbered resources.
    for (const char* stem : {"fifo", "socket", "device"}) seed("png_bitmap", std::string("names_") + stem, std::string("file:") + stem + ".png");
    for (const char* number : {"900", "901", "902"}) seed("png_bitmap", std::string("resource_") + number, std::string("resource:") + number);

    // Note on and off, running status, a controller, pitch bend, a bare meta event, clock.
    {
        using namespace smf_writer;
        const std::string notes = event(0, {0xC0, 5}) + event(0, {0x90, 60, 100}) + event(240, {62, 90}) +
                                  event(240, {0x80, 60, 0}) + event(0, {0xB1, 7, 100}) + event(10, {0xE1, 0, 64}) +
                                  event(0, {0xF0, 3, 0x7E, 0x10, 0xF7}) + event(100, {62, 0}) + end_of_track();
        seed("smf", "format0.mid", header(0, 1, 480) + track(tempo(0, 500000) + event(0, {0xFF, 0x58, 4, 6, 3, 24, 8}) + notes));
        seed("smf", "format1.mid", header(1, 2, 96) + track(tempo(0, 350000) + end_of_track()) + track(notes));
        seed("browser_midi_item", "format1.mid", header(1, 2, 96) + track(tempo(0, 350000) + end_of_track()) + track(notes));
        seed("midi_schedule", "format0.mid", header(0, 1, 480) + track(tempo(0, 500000) + notes));
        seed("midi_schedule", "format1.mid", header(1, 2, 96) + track(tempo(0, 350000) + end_of_track()) + track(notes));
        // A tempo map and time signatures in a track of their own; an SMPTE division; a cut file.
        const std::string map = track(tempo(0, 500000) + event(0, {0xFF, 0x58, 4, 3, 2, 24, 8}) + tempo(1920, 1000000) +
                                      event(960, {0xFF, 0x58, 4, 7, 3, 24, 8}) + tempo(480, 333333) + end_of_track());
        seed("midi_schedule", "tempo_map.mid", header(1, 2, 480) + track(notes) + map);
        seed("midi_schedule", "smpte.mid", header(0, 1, 0xE728) + track(tempo(0, 250000) + notes));
        const std::string whole = header(1, 2, 480) + track(notes) + map;
        seed("midi_schedule", "truncated.mid", whole.substr(0, whole.size() - 9));
        // Tracks the reader refuses: one that ends in a delta time, one whose meta event is longer
        // than the track, one whose first event has no status byte.
        seed("midi_schedule", "delta_at_end.mid", header(1, 2, 480) + track(notes) + track(notes.substr(0, 7) + bytes({0xFF, 0x2F})));
        seed("midi_schedule", "long_meta.mid", header(0, 1, 480) + track(notes.substr(0, 7) + event(0, {0xFF, 0x01, 0x40, 'x'})));
        seed("midi_schedule", "no_status.mid", header(1, 2, 480) + track(notes) + track(event(0, {60, 100}) + end_of_track()));
        midi::midi_region region;
        region.name = "groove";
        region.end = 1920;
        region.add_event(1, 0, 480, 0, 60, 100);
        region.add_event(3, 240, 0, 1, 7, 90);
        std::string terc(region.chunk_size(), '\0');
        region.write_chunk(reinterpret_cast<uint8_t*>(terc.data()), terc.size());
        seed("terc", "two_events", terc);

        // Zones as the layer writes them, without tag and size: the target adds its own.
        dsp::sampler::zone_settings settings;
        settings.name = "zone seed";
        settings.key_low = 36;
        settings.key_high = 72;
        settings.velocity_low = 20;
        settings.fade_low = 10;
        settings.play_mode = dsp::sampler::zone::play_loop_forward;
        std::string audio_zone;
        dsp::sampler::zone(settings, dsp::sampler::zone_sample(nullptr)).write_raw(audio_zone);
        seed("zone", "audio", audio_zone.substr(8));
        midi::midi_region_ex zone_region;
        zone_region.add_event(1, 0, 480, 0, 60, 100);
        std::string midi_zone;
        dsp::sampler::zone(settings, zone_region, nullptr).write_raw(midi_zone);
        seed("zone", "midi", midi_zone.substr(8));
    }
    {
        auto sequencer = dsp::sampler::step_sequenzer_midi_module::create_for_rack("STEP SEQ # 1", nullptr);
        sequencer->set_preset_url("groove");
        for (int i : {0, 3, 6, 10}) sequencer->set_step(i, 0.25f * float(1 + i % 4));
        const std::string bytes = fuzz_input::written(sequencer->get_chunk_size(), [&](void* b, uint32_t n) {
            return sequencer->save_chunk(b, n);
        });
        seed("step_sequencer_dsmd", "pattern.dsmd", bytes);
        seed("modulation_chunks", "step_sequencer.dsmd", bytes);
    }
    {
        dsp::sampler::arranger_dsp_module arranger("ARRANGER 1", 1, 0, nullptr, 5,
                                                   dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), 1, 0, 4);
        arranger.add_bank(1, 36);
        midi::midi_region groove(960);
        for (int beat = 0; beat < 4; ++beat) groove.add_event(1, beat * 960, beat * 960 + 240, 0, uint8_t(60 + beat), 100);
        groove.end = 3840;
        groove.play_mode = 1;
        arranger.set_track_region(0, 1, groove);
        arranger.set_track_region(1, 7, groove);
        arranger.set_preset_url("groove");
        const std::string bytes = fuzz_input::written(arranger.get_chunk_size(), [&](void* b, uint32_t n) {
            return arranger.save_chunk(b, n);
        });
        seed("arranger_dsmd", "patterns.dsmd", bytes);
        seed("arranger_dsmd", "bank.dsmd", arranger.export_bank(1));
        seed("arranger_bank_file", "bank.qwp", arranger.export_bank(1));
        seed("modulation_chunks", "arranger.dsmd", bytes);
    }
    {
        midi::midi_region figure(960);
        for (int step = 0; step < 3; ++step) figure.add_event(1, step * 960, step * 960 + 480, 0, uint8_t(60 + 4 * step), 100);
        dsp::sampler::arpeggiator_dsp_module arpeggiator(
            "ARPEGGIATOR 1", 1, 0, nullptr, 15, dsp::sampler::arpeggiator_dsp_module::option_midi_file, 0, 30.0f, 0, 2,
            dsp::sampler::arpeggiator_dsp_module::mode_up_down, figure, "figure.mid", 10);
        arpeggiator.set_preset_url("figure");
        const std::string bytes = fuzz_input::written(arpeggiator.get_chunk_size(), [&](void* b, uint32_t n) {
            return arpeggiator.save_chunk(b, n);
        });
        seed("arpeggiator_dsmd", "figure.dsmd", bytes);
        seed("modulation_chunks", "arpeggiator.dsmd", bytes);
    }
    // Layouts as the readers choose them (layout bytes, then frames): WAV 16-bit stereo, WAV 24
    // bits in 4-byte containers, AIFF 20-bit mono, and WAV 8-bit stereo with a byte after each
    // frame and the second channel without a destination.
    seed("frame_decoders", "wav16_stereo", std::string("\x29\x80\x00\x00\x80\xff\x7f\x01\x00\xff\xff", 11));
    seed("frame_decoders", "wav24_in_32", std::string("\x2b\x17\x00\x00\x00\x00\x80\xff\xff\xff\x7f", 11));
    seed("frame_decoders", "aiff20_mono", std::string("\x0e\x13\x00\x80\x00\x0f\x7f\xff\xf0", 9));
    seed("frame_decoders", "wav8_padded", std::string("\x20\x80\x19\x00\xff\x00\x80\x7f\x00", 9));
    seed("midi_bytes", "messages", std::string("\x90\x3c\x64\x3e\x50\x80\x3c\x00\xb0\x07\x7f\xe0\x00\x40\xff\x2f\x00\xf8", 18));

    o_config_file cache;
    cache.append_section("Synth");
    cache.append("path", "Synths/synth.so");
    cache.append("filepath", "/usr/lib/vst/Synths/synth.so");
    cache.append("unique id", "1330926707");
    cache.append("vendor", "Holvo Test");
    cache.append("category", "2");
    cache.append("enabled", "yes");
    seed("plugin_list_cache", "vst_settings.cfg", cache.get_text());

    // A skin catalogue with one region of every kind.
    seed("skin_catalogue", "catalogue.txt",
         "# seed\nsize 1 64 64\n1 0 0 64 64 panel fill=#102030 bevel=1 frame=#405060 \"a\"\n"
         "1 0 0 8 2 key colour=#ff00ff\n1 10 4 12 24 strip frames=2 height=12\n"
         "1 30 4 16 32 knob frames=2 height=16 from=-90 to=90\n1 50 4 8 18 buttons frames=2 height=9 fill=#334455\n"
         "1 2 40 20 3 meter offset=4 images=4 segment=2\n1 30 50 5 5 swatch colour=#abcdef\n1 40 40 10 10 alpha alpha=9\n");
    // A strip of states: labels per state, a disabled frame, and a states line.
    seed("skin_catalogue", "states.txt",
         "states 3 10 normal pressed disabled\n3 0 0 40 30 panel\n"
         "4 0 0 40 30 buttons frames=3 height=10 disabled=2 \"off\" \"on\" \"off\"\n");
    // The octave keyboard: a bitmap of the strip's whole layout.
    seed("skin_catalogue", "octave_keyboard.txt",
         "size 2 970 120\n2 0 0 961 118 keyboard white=#eeeeee black=#111111 line=#777777 marker=#ff9900 fill=#202020\n");

    // A seed the reader refuses would only test the refusal.
    const auto items_of = [](auto&& package) {
        package.find_item("", "");
        return package.get_items().size();
    };
    const auto view = [](const std::string& bytes) {
        return fuzz_input::read_only_file_with(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    if (items_of(quendel::filez::qwsi_package(view(qwsi_file(library)))) != 2 ||
        items_of(quendel::filez::qwif_package(view(image))) != 1) {
        std::fprintf(stderr, "fuzz_seeds: a package seed does not read back\n");
        return 1;
    }
    return 0;
}
