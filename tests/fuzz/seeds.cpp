// Writes the fuzz targets' seeds: small valid inputs made by the project's own writers (and
// the tests' writers of formats the program only reads), one folder per target.
//   fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/files/aiff_writer.h"
#include "audio/files/ogg_encoder.h"
#include "audio/files/wave_writer.h"
#include "audio/packages/qwif_test_builder.h"
#include "audio/packages/qwsi_test_writer.h"
#include "base/chunks/chunk.h"
#include "base/config/config_file.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/files/memory_file.h"
#include "base/files/whole_file.h"
#include "base/xml/xml_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

fs::path g_root;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string bytes_of(files::file& file) {
    file.seek(0, files::seek_from_start);
    const memory::data_ptr data = files::read_whole_file(file);
    return std::string(reinterpret_cast<const char*>(data->get_data()), data->get_size());
}

// Chunks in the 32-bit big-endian header form, as the chunk writers lay them out.
std::string be_chunk(const std::string& tag, const std::string& payload) { return tag + be32(uint32_t(payload.size())) + payload; }

std::string sine_pcm16(uint32_t channels, uint32_t frames) {
    std::string data;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) data += sample_bytes(uint16_t(int16_t(8000 * ((f * (c + 1)) % 16) / 16)), 2);
    return data;
}

std::string wav_seed() {
    return riff(chunk("fmt ", fmt_payload(1, 2, 44100, 16)) + chunk("smpl", smpl_payload({{0, 4, 60}})) +
                chunk("data", sine_pcm16(2, 64)));
}

std::string aiff_seed() {
    std::string frames;
    for (int f = 0; f < 64; ++f) frames += sample_bytes_be(uint16_t(int16_t(f * 300)), 2);
    return form("AIFF", aiff_chunk("COMM", comm_payload(1, 64, 16, 44100)) + aiff_chunk("SSND", ssnd_payload(frames)));
}

std::string ogg_seed() {
    files::file_ptr file(new files::memory_file());
    {
        audiofiles::ogg_encoder encoder(file, 44100, 1, audiofiles::audiofile_loop{});
        std::vector<float> tone(2048);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = float((i % 100) / 100.0 - 0.5);
        const float* channel = tone.data();
        uint64_t taken = 0;
        encoder.write(&channel, 1, 0, tone.size(), taken);
        encoder.write(nullptr, 0, 0, 0, taken); // the end of the stream
    }
    return bytes_of(*file);
}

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
    return std::string{char(window_start), char((window_end - window_start) / 4)} + bytes_of(*inner);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = argv[1];

    const std::string wav = wav_seed();
    seed("audio_file", "tone.wav", wav);
    seed("audio_file", "tone.aiff", aiff_seed());
    seed("audio_file", "tone.ogg", ogg_seed());

    seed("chunk_stream", "nested", be_chunk("prog", be32(7) + be_chunk("name", "Pad") + be_chunk("layr", be_chunk("zone", be32(1)))));
    seed("chunk_stream", "qwif", qwif_container(chunk64("qwda", "data") + chunk64("qwih", strn64(0, "name"))));
    seed("chunk_file_iterator", "wave", wav);
    seed("chunk_file_iterator", "big_endian", be_chunk("prog", be_chunk("name", "Pad")) + be_chunk("next", "x"));
    seed("chunk_file_iterator", "sixty_four", chunk64("qwda", "abc") + chunk64("qwih", ""));

    const std::string config = config_seed();
    seed("config_file", "settings.cfg", config);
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
    seed("qwif_package", "image.qwif", qwif_image(wav, qwif_folder(1, "Drums"), qwin(kick), 1));
    return 0;
}
