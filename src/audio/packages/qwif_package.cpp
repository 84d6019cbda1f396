#include "audio/packages/qwif_package.h"

#include <cstring>

#include "audio/packages/compression.h"
#include "audio/packages/package_error.h"
#include "audio/packages/package_key.h"
#include "audio/packages/package_packing.h"
#include "base/chunks/byte_order.h"
#include "base/chunks/chunk_file_iterator.h"
#include "base/chunks/chunk_input_stream.h"

namespace quendel::filez {

namespace {

namespace fmt = qwif_format;

constexpr uint32_t tag_data = chunks::make_tag("qwda");
constexpr uint32_t tag_header = chunks::make_tag("qwhc");
constexpr uint32_t tag_index = chunks::make_tag("qwih");
constexpr uint32_t tag_folders = chunks::make_tag("qwfc");
constexpr uint32_t tag_folder = chunks::make_tag("qwfd");
constexpr uint32_t tag_items = chunks::make_tag("qwic");

constexpr const char* corrupt_message = "qwif_package::init() corrupt qwif file!";
constexpr const char* version_message = "qwif_package::init() unknown version!";

[[noreturn]] void refuse(const std::string& message) { throw error::qwif(message); }

uint32_t word_at(const uint8_t* bytes, uint64_t offset) noexcept { return chunks::read_be32(bytes + offset); }

std::string text_at(const uint8_t* bytes, uint64_t offset, uint64_t length) {
    return std::string(reinterpret_cast<const char*>(bytes) + offset, length);
}

// The folder table as written, copied out of the file's buffer and descrambled.
chunks::chunk descrambled_copy(const chunks::chunk& table) {
    const uint64_t size = table.get_size();
    memory::intrusive_ptr<memory::heap_data> copy(new memory::heap_data(size, table.get_bytes(), size));
    scramble_with_key(copy->get_mutable_data(), size, 0, package_key::key_text_1());
    return chunks::chunk(table.get_tag(), copy);
}

} // namespace

qwif_package::qwif_package(const files::file_ptr& _qwif_file) : container_package(_qwif_file) {
    try {
        read_index();
    } catch (const error::qwif&) {
        throw;
    } catch (const err::exception&) {
        // A chunk whose size runs past its parent, a string chunk that does not fit...
        refuse(corrupt_message);
    }
    if (item_count_ == 0 || !item_table_ || !data_found_) refuse(corrupt_message);
}

qwif_package::~qwif_package() = default;

void qwif_package::read_index() {
    uint8_t head[fmt::container_header_size];
    if (read_at(head, 0, sizeof head) != sizeof head)
        refuse("qwif_package::init() Problem with reading the full header!");
    if (std::memcmp(head, "qwcf", 4) != 0 || std::memcmp(head + 12, "qwif", 4) != 0)
        refuse("qwif_package::init() not a valid container chunk!");

    const files::file_ptr& window = get_window();
    window->seek(int64_t(fmt::container_header_size), files::seek_from_start);
    chunks::chunk_file_iterator_64 it(window, get_container_size() - fmt::container_header_size);
    for (; it.valid(); it.advance()) {
        switch (it.get_tag()) {
        case tag_data:
            // The items are checked against this area, so it must lie whole in the file.
            if (it.get_size() > it.get_end() - it.get_payload_position()) refuse(corrupt_message);
            data_base_ = it.get_payload_position();
            data_size_ = it.get_size();
            data_found_ = true;
            break;
        case tag_header: {
            const chunks::chunk header = it.get_chunk();
            read_top_level_header(header.get_bytes(), header.get_size());
            break;
        }
        case tag_items:
            item_table_ = it.get_chunk().get_data();
            break;
        case tag_index:
            read_index_chunk(it.get_chunk());
            break;
        default:
            break;
        }
    }
}

// The header of the old form, outside any index: its words in the old order, then the one
// folder's path.
void qwif_package::read_top_level_header(const uint8_t* payload, uint64_t size) {
    if (size < fmt::header_payload_size) refuse(corrupt_message);
    if (word_at(payload, 0) > fmt::top_level_header_version) refuse(version_message);
    read_header_words(payload, size);
    const uint64_t name_length = word_at(payload, 112);
    if (name_length > size - fmt::header_payload_size) refuse(corrupt_message);
    add_folder(text_at(payload, fmt::header_payload_size, name_length), 0);
}

// The words of both layouts: count, then mode and page size before (old) or after (1210)
// the three setting words, then the item table's length.
void qwif_package::read_header_words(const uint8_t* payload, uint64_t size) {
    if (size < fmt::scrambled_header_offset + fmt::scrambled_header_length) refuse(corrupt_message);
    const uint32_t version = word_at(payload, 0);
    uint8_t words[fmt::scrambled_header_offset + fmt::scrambled_header_length];
    std::memcpy(words, payload, sizeof words);
    const bool scrambled = version == fmt::header_version;
    if (scrambled)
        scramble_with_key(words + fmt::scrambled_header_offset, fmt::scrambled_header_length,
                          package_key::key_offset_1, package_key::key_text_1());
    item_count_ = word_at(words, 4);
    const uint64_t settings_at = scrambled ? 8 : 16;
    const uint64_t mode_at = scrambled ? 20 : 8;
    for (int i = 0; i < 3; ++i) setting_words_[i] = word_at(words, settings_at + 4 * uint64_t(i));
    mode_ = word_at(words, mode_at);
    page_size_ = word_at(words, mode_at + 4);
    item_table_length_ = word_at(words, 28);
}

void qwif_package::read_index_chunk(const chunks::chunk& index) {
    chunks::chunk_input_stream_64 stream(index);
    while (!stream.at_end()) {
        const chunks::chunk sub = stream.next_chunk();
        switch (sub.get_tag()) {
        case tag_header: {
            if (sub.get_size() < 4) refuse(corrupt_message);
            const uint32_t version = word_at(sub.get_bytes(), 0);
            if (version > fmt::newest_header_version) refuse(version_message);
            read_header_words(sub.get_bytes(), sub.get_size());
            version_ = version;
            break;
        }
        case tag_folders:
            read_folder_table(sub);
            break;
        case tag_items:
            item_table_ = sub.get_data();
            break;
        case chunks::string_chunk::tag: {
            const chunks::string_chunk text(sub);
            if (text.get_leading_word() == 1)
                second_text_ = text.get_text();
            else if (text.get_leading_word() == 0 && version_ <= fmt::oldest_folder_chunk_version)
                add_folder(text.get_text(), 0);
            else if (text.get_leading_word() == 0)
                package_name_ = text.get_text();
            break;
        }
        default:
            break;
        }
    }
}

// "qwfd" chunks, one a folder: version, 0, id, zeros, then a "strn" with the path.
void qwif_package::read_folder_table(const chunks::chunk& table) {
    if (table.get_size() == 0) return;
    const chunks::chunk plain = descrambled_copy(table);
    chunks::chunk_input_stream_64 folders(plain);
    while (!folders.at_end()) {
        const chunks::chunk folder = folders.next_chunk();
        if (folder.get_tag() != tag_folder) continue;
        if (folder.get_size() < fmt::folder_head_size) refuse(corrupt_message);
        if (word_at(folder.get_bytes(), 0) > fmt::folder_version)
            refuse("qwif_package::init() unknown folder data chunk version!");
        const int64_t id = int32_t(word_at(folder.get_bytes(), 8));
        std::string path;
        chunks::chunk_input_stream_64 parts(folder);
        parts.skip(fmt::folder_head_size);
        while (!parts.at_end()) {
            const chunks::chunk part = parts.next_chunk();
            if (part.get_tag() != chunks::string_chunk::tag) continue;
            const chunks::string_chunk text(part);
            if (text.get_leading_word() != 0) continue;
            path = text.get_text();
            break;
        }
        add_folder(path, id);
    }
}

// The item table as written: unspread, decompressed, and for the newer index descrambled.
std::string qwif_package::expand_item_table() const {
    const std::string unpacked = unpack_spread_bytes(item_table_->get_data(), item_table_->get_size(), true);
    if (item_table_length_ > uint32_t(INT32_MAX) || item_table_length_ > max_inflated_size(unpacked.size()))
        refuse("qwif_package::read_item_table() an item table of " + std::to_string(item_table_length_) +
               " bytes cannot come from " + std::to_string(unpacked.size()) + " compressed bytes!");
    std::string table;
    try {
        uncompress_data(table, unpacked, int32_t(item_table_length_));
    } catch (const err::exception& e) {
        refuse(e.what());
    }
    if (version_ >= fmt::header_version)
        scramble_with_key(table.data(), table.size(), package_key::key_offset_2, package_key::key_text_2());
    return table;
}

container_package::directory qwif_package::read_directory() {
    const std::string table = expand_item_table();
    const auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
    const uint64_t end = table.size();
    directory found;
    for (uint64_t at = 0; end - at >= fmt::chunk_header_size;) {
        const uint8_t* record = bytes + at;
        const uint64_t size = chunks::read_be64(record + 4);
        if (size > end - at - fmt::chunk_header_size)
            refuse("qwif_package::read_item_table() a record runs past the end of the item table!");
        at += fmt::chunk_header_size + size;
        const uint64_t length = fmt::chunk_header_size + size;
        if (length < 16) refuse("qwif_package::read_item_table() a record is too short for its version!");
        const uint32_t version = word_at(record, 12);
        if (version > fmt::record_version) continue;
        if (length < fmt::record_head_size)
            refuse("qwif_package::read_item_table() a record is too short for its fields!");
        const bool current = version == fmt::record_version;
        const uint64_t item_size = chunks::read_be64(record + 24);
        const uint64_t offset = chunks::read_be64(record + (current ? 32 : 16));
        const int64_t folder_id = current ? int32_t(word_at(record, 20))
                                          : version >= fmt::record_folder_id_version ? int32_t(word_at(record, 36))
                                                                                        : 0;
        const uint64_t name_length = word_at(record, 60);
        if (name_length > length - fmt::record_head_size)
            refuse("qwif_package::read_item_table() an item name runs past its record!");
        const std::string name = text_at(record, fmt::record_head_size, name_length);
        if (item_size > data_size_ || offset > data_size_ - item_size)
            refuse("qwif_package::read_item_table() the item \"" + name + "\" lies outside the data area!");
        found.items.push_back({name, folder_id, int64_t(found.items.size()), int64_t(offset), int64_t(item_size)});
    }
    return found;
}

} // namespace quendel::filez
