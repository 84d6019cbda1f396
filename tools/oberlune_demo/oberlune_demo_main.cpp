// oberlune-demo: writes a small instrument of our own synthesised samples and a MIDI file to
// play on it, for the README's first render: <folder>/instrument/tone_C1.wav ... tone_C5.wav
// (a plucked tone on every C from key 36 to 84) and <folder>/demo.mid.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "audio/files/wave_file_writer.h"
#include "base/err/exception.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"
#include "tool_command_line.h"

namespace {

constexpr uint32_t sample_rate = 44100;
constexpr double tone_seconds = 1.5;
constexpr int resolution = 480;

// Samples peak here, as recorded samples are levelled: a folder instrument plays them 20 dB
// lower, as a General MIDI player does.
constexpr double tone_peak_dbfs = -1.0;

// A plucked tone: four harmonics, the higher ones dying sooner, a 3 ms attack, peaking at
// tone_peak_dbfs.
std::vector<float> pluck(double frequency) {
    std::vector<double> tone(std::size_t(tone_seconds * sample_rate));
    double loudest = 0.0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        const double t = double(i) / sample_rate;
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin(2.0 * std::numbers::pi * frequency * h * t) * std::exp(-t * (2.0 + 3.0 * h)) / (h * h);
        tone[i] = v * std::min(1.0, t / 0.003);
        loudest = std::max(loudest, std::fabs(tone[i]));
    }
    const double gain = std::pow(10.0, tone_peak_dbfs / 20.0) / loudest;
    std::vector<float> out(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i) out[i] = float(tone[i] * gain);
    return out;
}

void write_tone(const std::string& path, int key) {
    const std::vector<float> tone = pluck(440.0 * std::pow(2.0, (key - 69) / 12.0));
    audiofiles::wave_file_writer writer(path, 1, sample_rate);
    const float* channels[] = {tone.data()};
    writer.write(channels, tone.size());
    writer.finish();
}

void put_number(std::string& out, uint32_t value) {
    std::string bytes(1, char(value & 0x7F));
    while (value >>= 7) bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
    out += bytes;
}

void put_be(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char(value >> (8 * i) & 0xFF);
}

// A format-0 file at 100 BPM: a chord every bar under a rising and falling line, over a bass,
// each on a channel of its own at full channel volume, as a mix of a few parts is levelled.
std::string demo_midi() {
    struct note {
        uint32_t start, length;
        uint8_t channel;
        int key, velocity;
    };
    std::vector<note> notes;
    const int chords[4][4] = {{48, 52, 55, 60}, {45, 48, 52, 57}, {41, 45, 48, 53}, {43, 47, 50, 55}};
    const int line[8] = {72, 76, 79, 84, 79, 76, 74, 71};
    for (uint32_t bar = 0; bar < 4; ++bar) {
        for (int k : chords[bar]) notes.push_back({bar * 4 * resolution, 4 * resolution - 20, 0, k, 120});
        for (uint32_t step = 0; step < 8; ++step)
            notes.push_back({bar * 4 * resolution + step * resolution / 2, resolution / 2 - 10, 1,
                             line[(step + 2 * bar) % 8], 127});
        for (uint32_t beat = 0; beat < 4; beat += 2)
            notes.push_back({(bar * 4 + beat) * resolution, 2 * resolution - 20, 2, chords[bar][0] - 12, 127});
    }
    struct event {
        uint32_t tick;
        uint8_t status, first, second;
    };
    std::vector<event> events;
    for (uint8_t channel = 0; channel < 3; ++channel) events.push_back({0, uint8_t(0xB0 | channel), 7, 127});
    for (const note& n : notes) {
        events.push_back({n.start, uint8_t(0x90 | n.channel), uint8_t(n.key), uint8_t(n.velocity)});
        events.push_back({n.start + n.length, uint8_t(0x80 | n.channel), uint8_t(n.key), 64});
    }
    std::stable_sort(events.begin(), events.end(), [](const event& a, const event& b) { return a.tick < b.tick; });
    std::string track;
    put_number(track, 0);
    track += std::string("\xFF\x51\x03", 3);
    put_be(track, 600000, 3); // 100 BPM
    uint32_t at = 0;
    for (const event& e : events) {
        put_number(track, e.tick - at);
        at = e.tick;
        track += char(e.status);
        track += char(e.first);
        track += char(e.second);
    }
    put_number(track, resolution);
    track += std::string("\xFF\x2F\x00", 3);
    std::string file = "MThd";
    put_be(file, 6, 4);
    put_be(file, 0, 2);
    put_be(file, 1, 2);
    put_be(file, resolution, 2);
    file += "MTrk";
    put_be(file, uint32_t(track.size()), 4);
    return file + track;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    files::replacement_file replacement(path);
    if (!replacement.is_open()) throw err::runtime_error("cannot create a file beside " + path);
    {
        files::hdd_file out(files::filepath(replacement.get_path()), files::File_Write_Access);
        uint64_t written = 0;
        out.write(bytes.data(), bytes.size(), written);
    }
    if (!replacement.replace_target()) throw err::runtime_error("cannot write " + path);
}

} // namespace

constexpr const char* usage =
    "usage: oberlune-demo <folder>\n"
    "Writes a small instrument of synthesised tones (<folder>/instrument/tone_C1.wav to tone_C5.wav)\n"
    "and a MIDI file to play on it (<folder>/demo.mid).\n"
    "  --help    this text\n";

int main(int argc, char** argv) {
    oberlune_tools::command_line line(argc, argv, "oberlune-demo", usage, {});
    if (line.status() >= 0) return line.status();
    if (line.positional().size() != 1) return line.refuse_with("needs one folder");
    const std::string folder = line.positional()[0];
    const std::string instrument = folder + "/instrument";
    mkdir(folder.c_str(), 0777);
    mkdir(instrument.c_str(), 0777);
    try {
        const char* names[] = {"C1", "C2", "C3", "C4", "C5"};
        for (int i = 0; i < 5; ++i) write_tone(instrument + "/tone_" + names[i] + ".wav", 36 + 12 * i);
        write_bytes(folder + "/demo.mid", demo_midi());
    } catch (const err::exception& e) {
        std::fprintf(stderr, "oberlune-demo: %s\n", e.what());
        return 1;
    }
    std::printf("oberlune-demo: wrote %s and %s/demo.mid\n", instrument.c_str(), folder.c_str());
    return 0;
}
