#include "editor/graphics/graphic_library.h"

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/strings/conversions.h"

namespace quendel::filez {

namespace {

constexpr int debug_level = 8;
constexpr int log_file_and_console = 3;

[[noreturn]] void cannot_find(const sample_url& url) {
    throw err::runtime_error("Cannot find file: \"" + url.get_folder() + "/" + url.get_file_name() + "\"");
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

platform::gui::CBitmap* cached_graphics::get_bitmap(const sample_url& url) {
    // Only the kinds that file access resolves are served.
    const int32_t kind = url.get_kind();
    if (kind == sample_url::kind_empty || kind == sample_url::kind_absolute || kind == sample_url::kind_package)
        cannot_find(url);

    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        const std::string name = url.to_string();
        for (cached_graphic_item& item : items_) {
            if (strings::compare_no_case(item.get_name(), name) == 0) {
                item.get_bitmap()->remember();
                return item.get_bitmap();
            }
        }

        memory::data_ptr bytes;
        try {
            bytes = file_access_.read_url_data(name);
        } catch (const err::exception&) {
            bytes = nullptr;  // told as the one error below
        }
        if (bytes && bytes->get_size() > 0) {
            // The decoded size replaces the first one.
            auto* bitmap = new platform::gui::CBitmap(10, 10);
            if (bitmap->loadFromPNGData(bytes->get_data(), size_t(bytes->get_size()))) {
                auto item = std::make_unique<cached_graphic_item>(bitmap, name);
                items_.push_back(std::move(item));
                bitmap->remember();
                return bitmap;
            }
            bitmap->forget();
        }
    }
    cannot_find(url);
}

graphic_library::~graphic_library() { err::log("~graphic_library", debug_level, log_file_and_console); }

} // namespace quendel::filez
