#include "audio/packages/qwif_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "audio/files/ogg_encoder.h"
#include "audio/files/open_audio_file.h"
#include "audio/packages/compression.h"
#include "audio/packages/package_key.h"
#include "audio/packages/package_packing.h"
#include "audio/packages/qwif_package.h"
#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/files/path_checks.h"
#include "base/files/replacement_file.h"
#include "base/files/sub_file.h"
#include "base/strings/conversions.h"
#include "base/tools/random.h"

namespace quendel::filez {

namespace {

namespace fmt = qwif_format;

constexpr uint64_t copy_block = 65536;
constexpr uint64_t encode_block_frames = 4096;
constexpr int error_level = err::log_level_error;
using err::log_file_and_console;

constexpr const char* header_write_message = "cannot write full header data to image file";

void append_be32(std::string& out, uint32_t value) {
    uint8_t bytes[4];
    chunks::write_be32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

void append_be64(std::string& out, uint64_t value) {
    uint8_t bytes[8];
    chunks::write_be64(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 8);
}

// Tag and 64-bit payload size.
std::string chunk_header(const char (&tag)[5], uint64_t size) {
    std::string out(tag, 4);
    append_be64(out, size);
    return out;
}

// "strn" with the 64-bit header: leading word, text length, text.
std::string string_chunk(uint32_t leading_word, const std::string& text) {
    std::string out = chunk_header("strn", 8 + text.size());
    append_be32(out, leading_word);
    append_be32(out, uint32_t(text.size()));
    return out + text;
}

void write_all(files::file& out, const void* bytes, uint64_t count, const char* message) {
    if (count == 0) return;
    uint64_t put = 0;
    out.write(bytes, count, put);
    if (put != count) throw err::runtime_error(message);
}

void write_all(files::file& out, const std::string& bytes, const char* message) {
    write_all(out, bytes.data(), bytes.size(), message);
}

uint64_t round_up(uint64_t value, uint64_t alignment) noexcept { return (value + alignment - 1) & ~(alignment - 1); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class image_writer {
public:
    image_writer(const qwif_write_settings& settings, const files::file_ptr& out, files::file* listing)
        : settings_(settings), alignment_(uint64_t(settings.alignment)), out_(out), listing_(listing),
          copy_buffer_(copy_block) {
        // The data area starts right behind the two headers; the first item at the first
        // aligned place after them.
        write_zeros(alignment_, "cannot write header spacing to image file");
        next_offset_ = round_up(fmt::data_base, alignment_) - fmt::data_base;
    }

    void add(std::string& source_text, qwif_source_provider& pools, qwif_write_result& result);
    void finish();

private:
    // The id of the folder, new ones numbered in order of appearance; letter case ignored.
    uint32_t folder_id_for(const std::string& path);
    uint64_t append_copy(files::file& source);
    // The audio file's frames as an Ogg Vorbis stream with its loop.
    uint64_t append_encoded(audiofiles::audiofile& reader);
    // Appends count zero bytes at the end of the output.
    void write_zeros(uint64_t count, const char* message);
    // The reader is given when the item is to be encoded.
    void append_item(const files::file_ptr& source, audiofiles::audiofile* reader, const std::string& name,
                     uint32_t folder_id, const std::string& path);
    void skip(qwif_write_result& result, const std::string& source_text, const std::string& reason);

    const qwif_write_settings& settings_;
    uint64_t alignment_;
    files::file_ptr out_;
    files::file* listing_;
    std::vector<char> copy_buffer_;
    std::vector<std::string> folder_paths_;
    std::string folder_table_;
    std::string item_table_;
    uint64_t next_offset_ = 0; // of the next item, from the data base
    uint32_t item_count_ = 0;
};

void image_writer::skip(qwif_write_result& result, const std::string& source_text, const std::string& reason) {
    err::log(reason, error_level, log_file_and_console);
    result.skipped.push_back({source_text, reason});
}

void image_writer::add(std::string& source_text, qwif_source_provider& pools, qwif_write_result& result) {
    const std::string given = source_text;
    sample_url url;
    try {
        url = sample_url(given);
        if (!pools.resolve(url)) {
            skip(result, given, "write_qwif_image() cannot find the sample " + quoted(given) + "!");
            return;
        }
    } catch (const err::exception& e) {
        skip(result, given, e.what());
        return;
    }
    source_text = url.to_string();
    std::string path = url.get_folder().empty() ? url.get_file_name() : url.get_folder() + "/" + url.get_file_name();

    files::file_ptr source;
    std::string failure;
    try {
        source = pools.open_file_for_url(url);
    } catch (const err::exception& e) {
        failure = std::string("\n") + e.what();
    }
    if (!source) {
        skip(result, given, "write_qwif_image() cannot open the sample " + quoted(source_text) + "!" + failure);
        return;
    }

    const bool encode = settings_.encode_audio && audiofiles::is_audio_file(source);
    if (encode && !settings_.keep_names) {
        const std::size_t dot = path.rfind('.');
        const std::size_t slash = path.rfind('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            path += ".ogg";
        else
            path = path.substr(0, dot) + ".ogg";
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    if (name.empty()) {
        skip(result, given, "write_qwif_image() the sample " + quoted(source_text) + " has no file name!");
        return;
    }
    // An audio file that does not open as one is reported like a missing one; the image so
    // far stays whole because nothing of the item is written yet.
    std::unique_ptr<audiofiles::audiofile> reader;
    if (encode) {
        try {
            source->seek(0, files::seek_from_start);
            reader.reset(audiofiles::open_audio_file(source));
        } catch (const err::exception& e) {
            skip(result, given,
                 "write_qwif_image() cannot read the sample " + quoted(source_text) + " as audio!\n" + e.what());
            return;
        }
    }
    append_item(source, reader.get(), name, folder_id_for(folder), path);
    ++result.items_written;
}

uint32_t image_writer::folder_id_for(const std::string& path) {
    for (std::size_t i = 0; i < folder_paths_.size(); ++i)
        if (strings::compare_no_case(folder_paths_[i], path) == 0) return uint32_t(i);
    const uint32_t id = uint32_t(folder_paths_.size());
    folder_paths_.push_back(path);
    std::string payload;
    append_be32(payload, fmt::folder_version);
    append_be32(payload, 0);
    append_be32(payload, id);
    payload.append(fmt::folder_head_size - 12, '\0');
    payload += string_chunk(0, path);
    folder_table_ += chunk_header("qwfd", payload.size()) + payload;
    return id;
}

void image_writer::write_zeros(uint64_t count, const char* message) {
    std::fill(copy_buffer_.begin(), copy_buffer_.end(), 0);
    out_->seek(0, files::seek_from_end);
    for (uint64_t left = count; left != 0;) {
        const uint64_t piece = left < copy_buffer_.size() ? left : copy_buffer_.size();
        write_all(*out_, copy_buffer_.data(), piece, message);
        left -= piece;
    }
}

uint64_t image_writer::append_copy(files::file& source) {
    const uint64_t start = out_->size();
    files::file_ptr window(new files::sub_file(out_, start, 0));
    source.seek(0, files::seek_from_start);
    for (uint64_t left = source.size(); left != 0;) {
        const uint64_t count = left < copy_buffer_.size() ? left : copy_buffer_.size();
        uint64_t got = 0;
        source.read(copy_buffer_.data(), count, got);
        if (got != count) throw err::runtime_error("cannot read full source file data");
        write_all(*window, copy_buffer_.data(), count, "cannot write full file data to image file");
        left -= count;
    }
    return window->size();
}

uint64_t image_writer::append_encoded(audiofiles::audiofile& reader) {
    const audiofiles::audiofile_format& format = reader.get_format();
    const uint32_t channels = format.channels;
    files::file_ptr window(new files::sub_file(out_, out_->size(), 0));
    audiofiles::ogg_encoder encoder(window, format.sample_rate, channels, reader.get_loop(),
                                    float(settings_.ogg_quality));
    std::vector<float> samples(std::size_t(channels) * encode_block_frames);
    std::vector<float*> buffers(channels);
    for (uint32_t c = 0; c < channels; ++c) buffers[c] = samples.data() + std::size_t(c) * encode_block_frames;
    for (uint64_t left = reader.get_length(); left != 0;) {
        const uint64_t count = left < encode_block_frames ? left : encode_block_frames;
        uint64_t got = 0;
        reader.read(buffers.data(), count, got);
        if (got != count) throw err::runtime_error("cannot read full source file data");
        uint64_t taken = 0;
        encoder.write(buffers.data(), channels, 0, count, taken);
        left -= count;
    }
    encoder.finish();
    return window->size();
}

void image_writer::append_item(const files::file_ptr& source, audiofiles::audiofile* reader, const std::string& name,
                               uint32_t folder_id, const std::string& path) {
    const uint64_t written = reader ? append_encoded(*reader) : append_copy(*source);
    const uint64_t padding = round_up(written, alignment_) - written;
    write_zeros(padding, "cannot write full file data to image file");

    item_table_ += "qwin";
    append_be64(item_table_, name.size() + fmt::record_head_size - fmt::chunk_header_size);
    append_be32(item_table_, fmt::record_version);
    append_be32(item_table_, 0);
    append_be32(item_table_, folder_id);
    append_be64(item_table_, written);
    append_be64(item_table_, next_offset_);
    item_table_.append(fmt::record_head_size - 44, '\0');
    append_be32(item_table_, uint32_t(name.size()));
    item_table_ += name;
    next_offset_ += written + padding;
    ++item_count_;

    if (listing_) write_all(*listing_, "/" + path + "\r\n", "cannot write the listing of the image file");
}

void image_writer::finish() {
    if (item_table_.size() > uint64_t(INT32_MAX))
        throw err::runtime_error("write_qwif_image() the item table is too large for an image file!");

    std::string header;
    append_be32(header, fmt::header_version);
    append_be32(header, item_count_);
    for (uint32_t word : settings_.setting_words) append_be32(header, word);
    append_be32(header, uint32_t(settings_.mode));
    append_be32(header, uint32_t(settings_.page_size));
    append_be32(header, uint32_t(item_table_.size()));
    header.append(fmt::header_payload_size - header.size(), '\0');
    scramble_with_key(header.data() + fmt::scrambled_header_offset, fmt::scrambled_header_length,
                      package_key::key_offset_1, package_key::key_text_1());

    scramble_with_key(item_table_.data(), item_table_.size(), package_key::key_offset_2, package_key::key_text_2());
    std::string compressed;
    compress_data(compressed, item_table_);
    // Filler bytes from a generator of its own: the shared one feeds the players' sequences.
    std::mt19937 filler(tools::unshared_seed());
    const std::string packed = spread_bytes(compressed, [&filler] { return uint8_t(filler()); });
    scramble_with_key(folder_table_.data(), folder_table_.size(), 0, package_key::key_text_1());

    const std::string names = string_chunk(0, settings_.package_name) + string_chunk(1, settings_.second_text);
    std::string index = chunk_header("qwhc", header.size()) + header + names;
    index += chunk_header("qwfc", folder_table_.size()) + folder_table_;
    index += chunk_header("qwic", packed.size()) + packed;
    out_->seek(0, files::seek_from_end);
    write_all(*out_, chunk_header("qwih", index.size()) + index, header_write_message);

    // Everything after the container's own tag and size.
    const uint64_t container_size = 4 + fmt::chunk_header_size + next_offset_ + fmt::chunk_header_size + index.size();
    std::string front = chunk_header("qwcf", container_size);
    front += "qwif" + chunk_header("qwda", next_offset_);
    out_->seek(0, files::seek_from_start);
    write_all(*out_, front, header_write_message);
}

void check_settings(const qwif_write_settings& settings) {
    const int64_t a = settings.alignment;
    if (a < 32 || (a & (a - 1)) != 0)
        throw err::runtime_error("write_qwif_image() the alignment " + std::to_string(a) +
                                 " is not a power of two of at least 32!");
    if (settings.page_size < 0 || settings.page_size > int64_t(UINT32_MAX))
        throw err::runtime_error("write_qwif_image() the page size " + std::to_string(settings.page_size) +
                                 " does not fit the image header!");
}

} // namespace

qwif_write_result write_qwif_image(const qwif_write_settings& settings, const files::filepath& folder,
                                   const std::string& file_name, std::vector<std::string>& sources,
                                   files::file* listing, qwif_source_provider& pools) {
    check_settings(settings);
    if (!files::is_plain_name(file_name))
        throw err::runtime_error("write_qwif_image() " + quoted(file_name) + " is not a plain file name!");
    if (!folder.is_folder())
        throw err::runtime_error("write_qwif_image() cannot write " + quoted(file_name) + ": no such folder!");
    // The new image is removed again unless it takes the old one's place.
    files::replacement_file image(folder.get_path() + "/" + file_name);
    if (!image.is_open())
        throw err::runtime_error("write_qwif_image() cannot make a temporary file for " + quoted(file_name) + "!");

    qwif_write_result result;
    try {
        memory::intrusive_ptr<files::hdd_file> out(
            new files::hdd_file(files::filepath(image.get_path()), files::File_Write_Access));
        image_writer writer(settings, out, listing);
        for (std::string& source : sources) writer.add(source, pools, result);
        if (result.items_written == 0)
            throw err::runtime_error("write_qwif_image() no sample could be written to " + quoted(file_name) + "!");
        writer.finish();
        out->sync();
    } catch (const err::exception& e) {
        // A failure of the hidden new image (a full disk) is said of the image asked for; a
        // source that does not read is said as it stands.
        if (std::string(e.what()).find(image.get_path()) == std::string::npos) throw;
        throw err::runtime_error("write_qwif_image() cannot write the image file " + quoted(image.get_target()) +
                                 ": " + files::error::reason_in(e.what()));
    }
    if (!image.replace_target())
        throw err::runtime_error(err::with_error_id(
            "write_qwif_image() cannot put the image file " + quoted(image.get_target()) + " in place!", errno));
    return result;
}

} // namespace quendel::filez
