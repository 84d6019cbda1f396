#include "audio/packages/qwsi_package.h"

#include <cstring>
#include <vector>

#include "audio/packages/compression.h"
#include "audio/packages/package_error.h"
#include "audio/packages/package_packing.h"
#include "base/chunks/byte_order.h"
#include "base/strings/conversions.h"

namespace quendel::filez {

namespace {

constexpr uint64_t first_read = 16384;
// Path terminator, offset and size.
constexpr uint64_t smallest_entry = 1 + 4 + 4;

[[noreturn]] void refuse(const std::string& message) { throw error::qwsi(message); }

uint32_t word_at(const std::string& bytes, uint64_t offset) {
    return chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

} // namespace

qwsi_package::qwsi_package(const files::file_ptr& _qwif_file) : container_package(_qwif_file) {
    const uint64_t size = get_container_size();
    std::vector<uint8_t> head(size < first_read ? size : first_read);
    const uint64_t got = read_at(head.data(), 0, head.size());
    if (got < header_size) refuse("qwsi_package::init() Problem with reading the full header!");
    if (std::memcmp(head.data(), "qwsi", 4) != 0) refuse("qwsi_package::init() No Valid ContainerChunk!");
    version_ = chunks::read_be32(head.data() + 4);
    if (version_ != current_version) refuse("qwsi_package::init() Unknown Version!");
    const uint64_t data_base = chunks::read_be32(head.data() + 8);
    if (data_base < header_size) refuse("qwsi_package::init() the header length is smaller than the header!");
    if (data_base > size) refuse("qwsi_package::init() Problem with reading the header data!");

    directory_block_.resize(data_base - header_size);
    const uint64_t in_head = (got < data_base ? got : data_base) - header_size;
    if (in_head) std::memcpy(directory_block_.data(), head.data() + header_size, in_head);
    const uint64_t rest = directory_block_.size() - in_head;
    if (rest && read_at(directory_block_.data() + in_head, header_size + in_head, rest) != rest)
        refuse("qwsi_package::init() Problem with reading the header data!");
    data_base_ = data_base;
}

qwsi_package::~qwsi_package() = default;

// The directory's bytes: unspread, then decompressed into the size stored in front of them.
std::string qwsi_package::expand_block() const {
    const std::string unpacked = unpack_spread_bytes(reinterpret_cast<const uint8_t*>(directory_block_.data()),
                                                     directory_block_.size(), false);
    if (unpacked.size() < 8) refuse("qwsi_package::read_directory() the directory block is too short!");
    const uint64_t expanded_size = word_at(unpacked, 0);
    const uint64_t stream_length = word_at(unpacked, 4);
    if (stream_length > unpacked.size() - 8)
        refuse("qwsi_package::read_directory() the compressed directory runs past its block!");
    if (expanded_size > uint64_t(INT32_MAX) || expanded_size > max_inflated_size(stream_length))
        refuse("qwsi_package::read_directory() the directory's size of " + std::to_string(expanded_size) +
               " bytes cannot come from " + std::to_string(stream_length) + " compressed bytes!");
    std::string expanded;
    try {
        uncompress_data(expanded, unpacked.substr(8, stream_length), int32_t(expanded_size));
    } catch (const err::exception& e) {
        refuse(e.what());
    }
    return expanded;
}

container_package::directory qwsi_package::read_directory() {
    const std::string table = expand_block();
    const uint64_t end = table.size();
    if (end < 4) refuse("qwsi_package::read_directory() the directory holds no entry count!");
    const uint64_t count = word_at(table, 0);
    if (count > (end - 4) / smallest_entry)
        refuse("qwsi_package::read_directory() " + std::to_string(count) +
               " entries cannot fit a directory of " + std::to_string(end) + " bytes!");

    directory found;
    const uint64_t container = get_container_size();
    uint64_t at = 4;
    for (uint64_t i = 0; i < count; ++i) {
        const std::size_t terminator = table.find('\0', at);
        if (terminator == std::string::npos) refuse("qwsi_package::read_directory() an item name has no end!");
        if (end - terminator - 1 < 8) refuse("qwsi_package::read_directory() the directory ends inside an entry!");
        const std::string path = table.substr(at, terminator - at);
        const uint64_t offset = word_at(table, terminator + 1);
        const uint64_t size = word_at(table, terminator + 5);
        at = terminator + 9;
        // Each term is below 2^32, so the sum cannot wrap.
        if (data_base_ + offset + size > container)
            refuse("qwsi_package::read_directory() the item \"" + path + "\" lies outside the container!");

        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        int64_t folder_id = -1;
        for (const folder_record& known : found.folders)
            if (strings::compare_no_case(known.path, folder) == 0) folder_id = known.id;
        if (folder_id == -1) {
            folder_id = int64_t(found.folders.size());
            found.folders.push_back({folder, folder_id});
        }
        found.items.push_back({path.substr(slash + 1), folder_id, int64_t(i), int64_t(offset), int64_t(size)});
    }
    return found;
}

} // namespace quendel::filez
