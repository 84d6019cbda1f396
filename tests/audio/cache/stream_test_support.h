#pragma once
// What the streaming cache tests share: generated WAV files, readers that fail or hold back
// on request, and bounded waits for work on the audio task.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/files/audio_file_error.h"
#include "audio/files/audiofile.h"
#include "audio/files/wave.h"
#include "audio/files/wave_writer.h"
#include "base/files/hdd_file.h"
#include "base/test_wait.h"

namespace testing_support {

// Frame f of the generated files: a 16-bit word that changes with every frame and every page.
inline int16_t stream_word(uint64_t frame) { return int16_t(uint16_t(frame * 7919u + (frame >> 11) * 31u)); }
inline float stream_sample(uint64_t frame) { return float(stream_word(frame)) / 32768.0f; }

// Writes a mono 16-bit 44.1 kHz WAV of `frames` frames of stream_word to path.
inline void write_stream_wav(const std::string& path, uint64_t frames) {
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << le32(uint32_t(36 + frames * 2)) << "WAVE"
        << chunk("fmt ", fmt_payload(1, 1, 44100, 16)) << "data" << le32(uint32_t(frames * 2));
    std::vector<int16_t> block(1 << 16);
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min<uint64_t>(block.size(), frames - done);
        for (uint64_t k = 0; k < n; ++k) block[k] = stream_word(done + k); // little-endian host
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n * 2));
        done += n;
    }
}

inline audiofiles::audiofile* open_stream_wav(const std::string& path) {
    return new audiofiles::wave(files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access)));
}

// A WAV reader on a memory copy of a generated stream.
inline audiofiles::audiofile* memory_stream_wav(uint64_t frames, uint32_t channels = 1) {
    std::string data(frames * 2 * channels, '\0');
    std::size_t at = 0;
    for (uint64_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            const auto word = uint16_t(stream_word(f + 1000 * c));
            data[at++] = char(word & 0xFF);
            data[at++] = char(word >> 8);
        }
    return new audiofiles::wave(memory_file_with(riff(chunk("fmt ", fmt_payload(1, channels, 44100, 16)) + chunk("data", data))));
}

// A reader in front of another that can fail the reads touching a frame range, hold reads
// back until opened, and counts them. Reads come from the audio task's thread.
class controlled_reader : public audiofiles::audiofile {
public:
    enum class fault { none, throws, nothing, short_read };

    explicit controlled_reader(audiofiles::audiofile* inner) : audiofile(inner->get_file()), inner_(inner) {
        format_ = inner_->get_format();
        loop_ = inner_->get_loop();
    }

    void fail_frames(uint64_t first, uint64_t end, fault how) {
        fail_first_ = first;
        fail_end_ = end;
        fault_.store(how);
    }
    void hold_reads() { open_.store(false); }
    void open_reads() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            open_.store(true);
        }
        opened_.notify_all();
    }
    int reads() const { return reads_.load(); }

    void seek(uint64_t frame) override {
        inner_->seek(frame);
        format_.current_frame = frame;
    }
    void read(float* const* buffers, uint64_t frames, uint64_t& frames_read) override {
        {
            std::unique_lock<std::mutex> hold(mutex_);
            opened_.wait(hold, [&] { return open_.load(); });
        }
        ++reads_;
        const uint64_t at = format_.current_frame;
        const fault how = fault_.load();
        if (how != fault::none && at < fail_end_ && at + frames > fail_first_) {
            if (how == fault::throws) throw audiofiles::error::audio_file_error("controlled_reader::read() disk error!");
            frames_read = how == fault::nothing ? 0 : frames / 2;
            return;
        }
        inner_->read(buffers, frames, frames_read);
        format_.current_frame = inner_->get_format().current_frame;
    }
    int32_t get_format_type() const override { return inner_->get_format_type(); }

private:
    std::unique_ptr<audiofiles::audiofile> inner_;
    std::atomic<fault> fault_{fault::none};
    uint64_t fail_first_ = 0;
    uint64_t fail_end_ = 0;
    std::atomic<bool> open_{true};
    std::mutex mutex_;
    std::condition_variable opened_;
    std::atomic<int> reads_{0};
};

// Polls, yielding, until done(); false only when the hang limit passed first.
inline bool eventually(const std::function<bool()>& done) {
    return wait_until(done, [] { std::this_thread::yield(); });
}

} // namespace testing_support
