#include "seed_audio_files.h"

#include <cstdint>
#include <vector>

#include "audio/files/aiff_writer.h"
#include "audio/files/ogg_encoder.h"
#include "audio/files/wave_writer.h"
#include "base/files/memory_file.h"
#include "base/files/whole_file.h"

namespace fuzz_seeds {

using namespace testing_support;

std::string bytes_of(files::file& file) {
    file.seek(0, files::seek_from_start);
    const memory::data_ptr data = files::read_whole_file(file);
    return std::string(reinterpret_cast<const char*>(data->get_data()), data->get_size());
}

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

std::vector<std::pair<std::string, std::string>> looped_wav_seeds() {
    const auto looped = [](const std::string& smpl) {
        return riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("smpl", smpl) + chunk("data", sine_pcm16(1, 64)));
    };
    const std::string whole = smpl_payload({{0, 16, 47}});
    return {
        {"loop_alternating.wav", looped(smpl_payload({{1, 8, 55}}))},
        {"loop_past_the_end.wav", looped(smpl_payload({{0, 10, 100000}}))},
        {"loop_to_the_last_frame_number.wav", looped(smpl_payload({{0, 0, 0xFFFFFFFFu}}))},
        {"loop_start_after_its_end.wav", looped(smpl_payload({{0, 50, 10}}))},
        {"loop_two_loops.wav", looped(smpl_payload({{0, 4, 20}, {1, 30, 60}}))},
        {"smpl_cut_before_its_loop.wav", looped(whole.substr(0, 40))},
        {"smpl_cut_before_its_count.wav", looped(whole.substr(0, 20))},
    };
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

std::vector<std::pair<std::string, std::string>> refused_audio_seeds() {
    const std::string data = chunk("data", sine_pcm16(1, 16));
    std::string frames;
    for (int f = 0; f < 16; ++f) frames += sample_bytes_be(uint16_t(int16_t(f * 300)), 2);
    return {
        {"twelve_bit.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 12)) + data)},
        {"ten_channels.wav", riff(chunk("fmt ", fmt_payload(1, 10, 44100, 16)) + chunk("data", sine_pcm16(10, 4)))},
        {"rate_zero.wav", riff(chunk("fmt ", fmt_payload(1, 1, 0, 16)) + data)},
        {"no_data.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)))},
        {"ulaw.aifc", form("AIFC", aiff_chunk("COMM", comm_payload(1, 16, 16, 44100, "ulaw")) +
                                       aiff_chunk("SSND", ssnd_payload(frames)))},
    };
}

} // namespace fuzz_seeds
