#pragma once
// The pictures that content libraries bring along for custom panels: each file is read and
// decoded once and shared by every panel that shows it, as long as a panel holds it
// (release_unused lets go of the rest). Files are read and decoded outside the cache's lock,
// so a slow disk holds only the thread that asked; only regular files of a bounded size are
// read, and a picture larger than its caller allows is refused from its header, undecoded.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/url/sample_url.h"
#include "base/containers/item_list.h"
#include "base/err/exception.h"
#include "gui/bitmap.h"
#include "sys/spin_lock.h"

namespace files {
class file_access;
}

namespace quendel::filez {

// A picture refused for its size: the text names it, its size and the limit.
class picture_too_large : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~picture_too_large() override;
};

class cached_graphic_item {
public:
    // Takes over one reference of the bitmap.
    cached_graphic_item(platform::gui::CBitmap* bitmap, std::string name) : bitmap_(bitmap), name_(std::move(name)) {}
    virtual ~cached_graphic_item();
    cached_graphic_item(const cached_graphic_item&) = delete;
    cached_graphic_item& operator=(const cached_graphic_item&) = delete;

    platform::gui::CBitmap* get_bitmap() const noexcept { return bitmap_; }
    const std::string& get_name() const noexcept { return name_; }

private:
    platform::gui::CBitmap* bitmap_;
    std::string name_;
};

class cached_graphics {
public:
    // file_access must outlive the cache.
    explicit cached_graphics(const files::file_access& file_access) : file_access_(file_access) {}
    virtual ~cached_graphics();
    cached_graphics(const cached_graphics&) = delete;
    cached_graphics& operator=(const cached_graphics&) = delete;

    // A picture file larger than this is refused unread: the largest picture a panel may
    // show compresses far below it.
    static constexpr uint64_t max_file_bytes = uint64_t(64) << 20;
    static constexpr uint64_t no_pixel_limit = UINT64_MAX;

    // The picture of the URL, with one reference for the caller (released with forget).
    // Throws err::runtime_error "Cannot find file: \"folder/name\"" for a URL that file access
    // cannot serve (empty, absolute or package URLs), a missing or empty file, one that is no
    // regular file and bytes that do not decode; picture_too_large for a file past
    // max_file_bytes or a picture of more than max_pixels (width x height). The cache is then
    // unchanged.
    platform::gui::CBitmap* get_bitmap(const quendel::filez::sample_url& url, uint64_t max_pixels = no_pixel_limit);
    // Drops the pictures nobody but the cache holds; the number dropped.
    std::size_t release_unused();
    std::size_t size();

private:
    using item_list = Container::item_list_ex<cached_graphic_item, Container::owning_node<cached_graphic_item>>;

    // The cached picture of the name with a reference for the caller, or null.
    platform::gui::CBitmap* find(const std::string& name, const quendel::filez::sample_url& url, uint64_t max_pixels);
    static void check_pixels(const quendel::filez::sample_url& url, platform::gui::CCoord width,
                             platform::gui::CCoord height, uint64_t max_pixels);

    const files::file_access& file_access_;
    item_list items_;  // in the order they were loaded
    platform::sys::spin_lock lock_;
};

class graphic_library {
public:
    explicit graphic_library(const files::file_access& file_access) : cache_(file_access) {}
    virtual ~graphic_library();
    graphic_library(const graphic_library&) = delete;
    graphic_library& operator=(const graphic_library&) = delete;

    platform::gui::CBitmap* get_bitmap(const quendel::filez::sample_url& url,
                                       uint64_t max_pixels = cached_graphics::no_pixel_limit) {
        return cache_.get_bitmap(url, max_pixels);
    }
    std::size_t release_unused() { return cache_.release_unused(); }
    std::size_t size() { return cache_.size(); }

private:
    cached_graphics cache_;
};

} // namespace quendel::filez
