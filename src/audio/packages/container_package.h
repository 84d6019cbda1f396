#pragma once
// What the two sample-package formats share: one container file read by any number of
// threads at once, a directory expanded into the folder list and item table on the first
// lookup, and items opened as read-only windows of the container.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/files/packed_dir.h"
#include "base/files/sub_file.h"

namespace quendel::filez {

class container_package : public files::package::packed_dir {
public:
    ~container_package() override;

    // A new window of the container over the item's bytes; null for a key beyond the item
    // table. The window reads through this package: it must not outlive it.
    files::file_ptr open_file(const files::package::item_handle& _item) override;
    // These expand the directory first; the format's error of a damaged directory passes out.
    files::package::item_handle find_item(const std::string& folder_path, const std::string& file_name) override;
    void enumerate(const std::string& file_name, files::package::search_callback& callback) override;
    void unpack(const files::filepath& target) override;

    uint64_t get_data_base() const noexcept { return data_base_; }
    uint64_t get_container_size() const noexcept { return shared_->size(); }

protected:
    struct directory {
        std::vector<folder_record> folders;
        std::vector<item_record> items; // keys are given in order when they are added
    };

    // _container is read from position 0 to its end; it must be open for reading.
    explicit container_package(const files::file_ptr& _container);

    // The format's directory, every offset and size checked against the container. Runs once,
    // under the packed folder's lock; a throw adds nothing, and the next lookup tries again.
    virtual directory read_directory() = 0;

    // Up to count bytes at offset of the container; fewer only at its end.
    uint64_t read_at(void* destination, uint64_t offset, uint64_t count);
    // A read-only window over the whole container, for walking its chunks.
    const files::file_ptr& get_window() const noexcept { return window_; }

    uint64_t data_base_ = 0;

private:
    void expand_once();

    std::unique_ptr<files::shared_ifile> shared_;
    files::file_ptr window_;
    std::atomic<bool> expanded_{false};
};

} // namespace quendel::filez
