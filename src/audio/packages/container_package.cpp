#include "audio/packages/container_package.h"

#include "base/err/assert.h"

namespace quendel::filez {

namespace {

// The container argument as the packages' assertion names it.
struct container_argument {
    const files::file_ptr& file;
    bool empty() const noexcept { return !file; }
};

const files::file_ptr& checked(const files::file_ptr& container) {
    const container_argument _qwif_file{container};
    CORVATH_ASSERT(!_qwif_file.empty());
    return container;
}

} // namespace

container_package::container_package(const files::file_ptr& _container)
    : shared_(new files::shared_ifile(checked(_container))),
      window_(new files::shared_file_access(shared_.get(), 0, shared_->size())) {}

container_package::~container_package() = default;

uint64_t container_package::read_at(void* destination, uint64_t offset, uint64_t count) {
    if (offset >= shared_->size() || count == 0) return 0;
    return shared_->read_at(destination, offset, count);
}

void container_package::expand_once() {
    if (expanded_.load(std::memory_order_acquire)) return;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    if (expanded_.load(std::memory_order_relaxed)) return;
    // Read whole before anything is added, so a damaged directory leaves no half table.
    const directory found = read_directory();
    for (const folder_record& folder : found.folders) add_folder(folder.path, folder.id);
    for (const item_record& item : found.items) add_item(item.name, item.folder_id, item.offset, item.size);
    expanded_.store(true, std::memory_order_release);
}

files::package::item_handle container_package::find_item(const std::string& folder_path,
                                                         const std::string& file_name) {
    expand_once();
    return packed_dir::find_item(folder_path, file_name);
}

void container_package::enumerate(const std::string& file_name, files::package::search_callback& callback) {
    expand_once();
    packed_dir::enumerate(file_name, callback);
}

void container_package::unpack(const files::filepath& target) {
    // Unpacking before any lookup must still find the items.
    expand_once();
    packed_dir::unpack(target);
}

files::file_ptr container_package::open_file(const files::package::item_handle& _item) {
    CORVATH_ASSERT(_item.valid());
    // Handles come from lookups, which expanded the table; a made-up one finds nothing.
    if (!expanded_.load(std::memory_order_acquire)) return nullptr;
    const std::vector<item_record>& items = get_items();
    if (_item.key < 0 || uint64_t(_item.key) >= items.size()) return nullptr;
    const item_record& item = items[std::size_t(_item.key)];
    return files::file_ptr(
        new files::shared_file_access(shared_.get(), data_base_ + uint64_t(item.offset), uint64_t(item.size)));
}

} // namespace quendel::filez
