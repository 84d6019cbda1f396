#pragma once
// "qwif" image packages: a container of 64-bit tagged chunks holding a data area with every
// item at an aligned place, and an index with the header words, the scrambled folder table
// and the scrambled, compressed and spread item table. The folders are read when the package
// is opened, the item table on the first lookup. write_qwif_image (qwif_writer.h) makes them.
#include <cstdint>
#include <string>

#include "audio/packages/container_package.h"
#include "base/chunks/chunk.h"
#include "base/memory/data.h"

namespace quendel::filez {

namespace qwif_format {

inline constexpr uint64_t container_header_size = 16; // "qwcf", 64-bit size, "qwif"
inline constexpr uint64_t chunk_header_size = 12;      // tag, 64-bit size
inline constexpr uint64_t data_base = container_header_size + chunk_header_size;
inline constexpr uint32_t header_version = 1210;       // scrambled header words
inline constexpr uint32_t newest_header_version = 1210;
inline constexpr uint32_t oldest_folder_chunk_version = 1100; // below: folders as "strn" 0
inline constexpr uint32_t record_version = 1200;
inline constexpr uint32_t record_folder_id_version = 1100; // older records have no folder id
inline constexpr uint32_t folder_version = 1000;
inline constexpr uint32_t top_level_header_version = 1000;
inline constexpr uint64_t header_payload_size = 116;
inline constexpr uint64_t scrambled_header_offset = 4;
inline constexpr uint64_t scrambled_header_length = 28;
inline constexpr uint64_t folder_head_size = 52;
inline constexpr uint64_t record_head_size = 64; // up to the name

} // namespace qwif_format

class qwif_package : public container_package {
public:
    // Reads the index; a damaged or foreign file throws error::qwif.
    explicit qwif_package(const files::file_ptr& _qwif_file);
    ~qwif_package() override;

    // 0 when only a top-level header was found.
    uint32_t get_version() const noexcept { return version_; }
    uint32_t get_item_count() const noexcept { return item_count_; }
    uint32_t get_mode() const noexcept { return mode_; }
    uint32_t get_page_size() const noexcept { return page_size_; }
    // Words 1 to 3 as the writer's settings gave them; not interpreted.
    uint32_t get_setting_word(int index) const noexcept { return setting_words_[index]; }
    const std::string& get_package_name() const noexcept { return package_name_; }
    const std::string& get_second_text() const noexcept { return second_text_; }
    uint64_t get_data_size() const noexcept { return data_size_; }

private:
    void read_index();
    void read_index_chunk(const chunks::chunk& index);
    void read_header_words(const uint8_t* payload, uint64_t size);
    void read_top_level_header(const uint8_t* payload, uint64_t size);
    void read_folder_table(const chunks::chunk& table);
    directory read_directory() override;
    std::string expand_item_table() const;

    uint32_t version_ = 0;
    uint32_t setting_words_[3] = {0, 0, 0};
    memory::data_ptr item_table_;
    uint32_t item_count_ = 0;
    uint32_t mode_ = 0;
    uint32_t page_size_ = 0;
    uint32_t item_table_length_ = 0;
    std::string package_name_;
    std::string second_text_;
    uint64_t data_size_ = 0;
    bool data_found_ = false;
};

} // namespace quendel::filez
