#include "editor/graphics/graphic_library.h"

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/strings/conversions.h"

namespace quendel::filez {

namespace {

constexpr int debug_level = 8;
constexpr int log_file_and_console = 3;

std::string shown_name(const sample_url& url) { return url.get_folder() + "/" + url.get_file_name(); }

[[noreturn]] void cannot_find(const sample_url& url) {
    throw err::runtime_error("Cannot find file: \"" + shown_name(url) + "\"");
}

} // namespace

cached_graphic_item::~cached_graphic_item() {
    if (bitmap_) bitmap_->forget();
}

cached_graphics::~cached_graphics() {
    err::log("kill ~cached_graphics", debug_level, log_file_and_console);
    items_.clear();
    err::log("kill ~cached_graphics done", debug_level, log_file_and_console);
}

platform::gui::CBitmap* cached_graphics::get_bitmap(const sample_url& url, uint64_t max_pixels) {
    // Only the kinds that file access resolves are served.
    const int32_t kind = url.get_kind();
    if (kind == sample_url::kind_empty || kind == sample_url::kind_absolute || kind == sample_url::kind_package)
        cannot_find(url);

    const std::string name = url.to_string();
    if (platform::gui::CBitmap* cached = find(name, url, max_pixels)) return cached;

    // Read and decoded with no lock held: another thread asking meanwhile waits for nothing.
    memory::data_ptr bytes;
    try {
        const memory::intrusive_ptr<files::hdd_file> source = file_access_.get_file_for_url(name);
        if (source && source->size() > max_file_bytes)
            throw picture_too_large("Cannot load picture: \"" + shown_name(url) + "\"\nthe file is larger than " +
                                    std::to_string(max_file_bytes >> 20) + " MB");
        if (source) bytes = files::read_whole_file(*source);
    } catch (const picture_too_large&) {
        throw;
    } catch (const err::exception&) {
        bytes = nullptr;  // told as the one error below
    }
    if (!bytes || bytes->get_size() == 0) cannot_find(url);
    platform::gui::CCoord width = 0, height = 0;
    if (!platform::gui::CBitmap::readPNGSize(bytes->get_data(), size_t(bytes->get_size()), width, height))
        cannot_find(url);
    check_pixels(url, width, height, max_pixels);
    // The decoded size replaces the first one.
    auto* bitmap = new platform::gui::CBitmap(10, 10);
    if (!bitmap->loadFromPNGData(bytes->get_data(), size_t(bytes->get_size()))) {
        bitmap->forget();
        cannot_find(url);
    }
    item_list fresh;  // the node is made outside the lock
    fresh.push_back(std::make_unique<cached_graphic_item>(bitmap, name));
    bitmap->remember();
    platform::gui::CBitmap* shared = nullptr;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        // Another thread may have brought the same picture meanwhile: the first one stays.
        for (cached_graphic_item& item : items_) {
            if (strings::compare_no_case(item.get_name(), name) == 0) {
                shared = item.get_bitmap();
                shared->remember();
                break;
            }
        }
        if (shared == nullptr) items_.splice(items_.end(), fresh);
    }
    if (shared == nullptr) return bitmap;
    bitmap->forget();
    return shared;
}

platform::gui::CBitmap* cached_graphics::find(const std::string& name, const sample_url& url, uint64_t max_pixels) {
    platform::gui::CBitmap* found = nullptr;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        for (cached_graphic_item& item : items_) {
            if (strings::compare_no_case(item.get_name(), name) == 0) {
                found = item.get_bitmap();
                found->remember();
                break;
            }
        }
    }
    if (found == nullptr) return nullptr;
    try {
        check_pixels(url, found->getWidth(), found->getHeight(), max_pixels);
    } catch (...) {
        found->forget();
        throw;
    }
    return found;
}

void cached_graphics::check_pixels(const sample_url& url, platform::gui::CCoord width, platform::gui::CCoord height,
                                   uint64_t max_pixels) {
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels <= max_pixels) return;
    throw picture_too_large("Cannot load picture: \"" + shown_name(url) + "\"\nits " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels are more than the panel's pictures have left (" +
                            std::to_string(max_pixels) + " pixels)");
}

std::size_t cached_graphics::release_unused() {
    item_list unused;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        for (auto it = items_.begin(); it != items_.end();) {
            const auto at = it++;
            if (at->get_bitmap()->getNbReference() == 1) unused.splice(unused.end(), items_, at);
        }
    }
    // Freed outside the lock.
    return unused.size();
}

std::size_t cached_graphics::size() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return items_.size();
}

picture_too_large::~picture_too_large() = default;

graphic_library::~graphic_library() { err::log("~graphic_library", debug_level, log_file_and_console); }

} // namespace quendel::filez
