#pragma once
// "qwsi" sample packages: a 12-byte header, a spread and compressed directory of
// (path, offset, size) entries, then the items' bytes one after another. The directory block
// is kept as it is and expanded on the first lookup.
#include <cstdint>
#include <string>

#include "audio/packages/container_package.h"

namespace quendel::filez {

class qwsi_package : public container_package {
public:
    static constexpr uint32_t current_version = 1000;
    static constexpr uint64_t header_size = 12;

    // Checks the header and reads the directory block; a damaged or foreign file throws
    // error::qwsi.
    explicit qwsi_package(const files::file_ptr& _qwif_file);
    ~qwsi_package() override;

    uint32_t get_version() const noexcept { return version_; }

private:
    directory read_directory() override;
    std::string expand_block() const;

    uint32_t version_ = 0;
    std::string directory_block_;
};

} // namespace quendel::filez
