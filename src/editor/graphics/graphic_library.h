#pragma once
// The pictures that content libraries bring along for custom panels: each file is read and
// decoded once and shared by every panel that shows it, for the life of the process.
#include <memory>
#include <string>

#include "audio/url/sample_url.h"
#include "base/containers/item_list.h"
#include "gui/bitmap.h"
#include "sys/spin_lock.h"

namespace files {
class file_access;
}

namespace quendel::filez {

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

    // The picture of the URL, with one reference for the caller (released with forget).
    // Throws err::runtime_error "Cannot find file: \"folder/name\"" for a URL that file access
    // cannot serve (empty, absolute or package URLs), a missing or empty file and bytes that
    // do not decode; the cache is then unchanged.
    platform::gui::CBitmap* get_bitmap(const quendel::filez::sample_url& url);

private:
    using item_list = Container::item_list_ex<cached_graphic_item, Container::owning_node<cached_graphic_item>>;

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

    platform::gui::CBitmap* get_bitmap(const quendel::filez::sample_url& url) { return cache_.get_bitmap(url); }

private:
    cached_graphics cache_;
};

} // namespace quendel::filez
