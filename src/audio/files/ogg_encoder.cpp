#include "audio/files/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "audio/files/audio_file_error.h"
#include "base/err/assert.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/tools/random.h"

namespace audiofiles {

namespace {

// Frames handed to the analysis at once, so a large write needs no large analysis buffer.
constexpr uint64_t largest_block = 4096;

// A stream serial number of its own: the process-wide generator is left alone, so encoding
// never disturbs the sequences the players draw from it.
int serial_number() {
    std::mt19937 local(tools::unshared_seed());
    return int(local());
}

} // namespace

// The libvorbis and libogg state of one stream; each part is cleared only once it was set up.
struct ogg_encoder_data {
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool has_info = false, has_comment = false, has_dsp = false, has_block = false, has_stream = false;

    ogg_encoder_data() = default;
    ogg_encoder_data(const ogg_encoder_data&) = delete;
    ogg_encoder_data& operator=(const ogg_encoder_data&) = delete;
    virtual ~ogg_encoder_data() {
        if (has_stream) ogg_stream_clear(&stream);
        if (has_block) vorbis_block_clear(&block);
        if (has_dsp) vorbis_dsp_clear(&dsp);
        if (has_comment) vorbis_comment_clear(&comment);
        if (has_info) vorbis_info_clear(&info);
    }
};

ogg_encoder::ogg_encoder(const files::file_ptr& file, uint32_t sample_rate, uint32_t channels,
                         const audiofile_loop& loop, float quality, const ogg_comments& comments)
    : data_(new ogg_encoder_data), file_(file), channels_(channels), loop_(loop) {
    CORVATH_ASSERT(file != nullptr);
    ogg_encoder_data& d = *data_;
    vorbis_info_init(&d.info);
    d.has_info = true;
    if (channels == 0 || sample_rate == 0 || sample_rate > INT32_MAX ||
        vorbis_encode_init_vbr(&d.info, long(channels), long(sample_rate), quality) != 0)
        throw error::audio_file_error("ogg_encoder init failed!");

    vorbis_comment_init(&d.comment);
    d.has_comment = true;
    if (loop.mode != audiofile::loop_off) {
        if (loop.mode == audiofile::loop_alternating)
            vorbis_comment_add_tag(&d.comment, "LOOP_TYPE", "BIDIRECTIONAL");
        else if (loop.mode == audiofile::loop_forward)
            vorbis_comment_add_tag(&d.comment, "LOOP_TYPE", "FORWARD");
        vorbis_comment_add_tag(&d.comment, "LOOP_START", std::to_string(loop.start).c_str());
        vorbis_comment_add_tag(&d.comment, "LOOP_END", std::to_string(loop.end).c_str());
    }
    for (const auto& [key, value] : comments) vorbis_comment_add_tag(&d.comment, key.c_str(), value.c_str());

    if (vorbis_analysis_init(&d.dsp, &d.info) != 0) throw error::audio_file_error("ogg_encoder init failed!");
    d.has_dsp = true;
    if (vorbis_block_init(&d.dsp, &d.block) != 0) throw error::audio_file_error("ogg_encoder init failed!");
    d.has_block = true;
    if (ogg_stream_init(&d.stream, serial_number()) != 0) throw error::audio_file_error("ogg_encoder init failed!");
    d.has_stream = true;

    ogg_packet identification, comment_header, codebooks;
    if (vorbis_analysis_headerout(&d.dsp, &d.comment, &identification, &comment_header, &codebooks) != 0)
        throw error::audio_file_error("ogg_encoder init failed!");
    ogg_stream_packetin(&d.stream, &identification);
    ogg_stream_packetin(&d.stream, &comment_header);
    ogg_stream_packetin(&d.stream, &codebooks);
    // The headers get pages of their own, so the audio starts on a fresh page.
    try {
        while (ogg_stream_flush(&d.stream, &d.page) != 0) {
            write_bytes(d.page.header, d.page.header_len);
            write_bytes(d.page.body, d.page.body_len);
        }
    } catch (...) {
        failed_ = true;
        throw;
    }
}

ogg_encoder::~ogg_encoder() {
    if (end_of_stream_ || failed_) return;
    try {
        finish();
    } catch (const err::exception& e) {
        err::log(std::string("ogg_encoder::~ogg_encoder() the end of the stream was not written: ") + e.what(),
                 err::runtime_error_log_level, err::runtime_error_log_targets);
    } catch (...) {
        err::log("ogg_encoder::~ogg_encoder() the end of the stream was not written", err::runtime_error_log_level,
                 err::runtime_error_log_targets);
    }
}

void ogg_encoder::write(const float* const* channels, uint32_t channel_count, uint64_t, uint64_t frames,
                        uint64_t& frames_written) {
    frames_written = 0;
    if (end_of_stream_ || failed_) return;
    if (frames == 0) {
        finish();
        return;
    }
    CORVATH_ASSERT(channels != 0);
    ogg_encoder_data& d = *data_;
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min(frames - done, largest_block);
        float** buffer = vorbis_analysis_buffer(&d.dsp, int(n));
        for (uint32_t c = 0; c < channels_; ++c) {
            if (c < channel_count && channels[c])
                std::memcpy(buffer[c], channels[c] + done, sizeof(float) * n);
            else
                std::fill_n(buffer[c], n, 0.0f);
        }
        vorbis_analysis_wrote(&d.dsp, int(n));
        encode_blocks();
        done += n;
    }
    frames_written = frames;
}

void ogg_encoder::finish() {
    if (end_of_stream_) return;
    if (failed_) throw error::audio_file_error("ogg_encoder::finish() the stream is broken by an earlier write error!");
    // Set first: the end may be declared only once, also when its pages fail to be written.
    end_of_stream_ = true;
    vorbis_analysis_wrote(&data_->dsp, 0);
    encode_blocks();
}

void ogg_encoder::encode_blocks() {
    ogg_encoder_data& d = *data_;
    try {
        bool stream_ended = false;
        while (!stream_ended && vorbis_analysis_blockout(&d.dsp, &d.block) == 1) {
            vorbis_analysis(&d.block, nullptr);
            vorbis_bitrate_addblock(&d.block);
            while (!stream_ended && vorbis_bitrate_flushpacket(&d.dsp, &d.packet) == 1) {
                ogg_stream_packetin(&d.stream, &d.packet);
                while (!stream_ended && ogg_stream_pageout(&d.stream, &d.page) != 0) {
                    write_bytes(d.page.header, d.page.header_len);
                    write_bytes(d.page.body, d.page.body_len);
                    stream_ended = ogg_page_eos(&d.page) != 0;
                }
            }
        }
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void ogg_encoder::write_bytes(const void* bytes, long count) {
    if (count <= 0) return;
    uint64_t written = 0;
    file_->write(bytes, uint64_t(count), written);
    if (written != uint64_t(count))
        throw error::audio_file_error("ogg_encoder::write() only " + std::to_string(written) + " of " +
                                      std::to_string(count) + " bytes of the stream were written!");
}

ogg_file_writer::ogg_file_writer(const files::filepath& folder, const std::string& name, uint32_t sample_rate,
                                 uint32_t channels, const audiofile_loop& loop, float quality,
                                 const ogg_comments& comments)
    : output_(folder.get_path() + "/" + name) {
    if (!output_.is_open())
        throw files::error::cannot_open_file("cannot open file for write access! it may be opened by another application?",
                                             output_.get_target());
    // A failure here leaves output_ to remove the new file.
    file_ = new files::hdd_file(files::filepath(output_.get_path()), files::File_Write_Access);
    encoder_.reset(new ogg_encoder(file_, sample_rate, channels, loop, quality, comments));
}

// The encoder and the file close before output_ removes an uncommitted file.
ogg_file_writer::~ogg_file_writer() = default;

files::filepath ogg_file_writer::commit() {
    CORVATH_ASSERT(!committed_);
    encoder_->finish();
    static_cast<files::hdd_file&>(*file_).sync();
    if (!output_.replace_target())
        throw files::error::cannot_open_file(
            err::with_error_id("ogg_file_writer::commit() cannot give the stream the file's name!", errno),
            output_.get_target());
    committed_ = true;
    return files::filepath(output_.get_target());
}

} // namespace audiofiles
