#pragma once
// What the installed content says about its products in configuration files: for each product
// a name, a layer icon, a quick-edit panel with its size and the scripts that bring older
// layers of the product up to date. The same folder scan registers the fonts the content
// brings along. Read at start-up and again, adding to it, after library changes; it only grows.
//
// No lock of its own: filled on the thread that makes the process-wide state, then by the
// editor's thread, which reads it along with the layer loading code.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "base/memory/data.h"
#include "base/platform/fonts.h"

namespace files {
class file_access;
}
namespace quendel::settings {
class oberlune_libraries;
}
namespace xml {
class xml_iterator;
}

namespace quendel::config {

// (major, minor, patch, build), compared in that order.
using version_key = std::array<int32_t, 4>;

struct layer_update {
    std::string url;
    bool encrypted = false;

    bool operator==(const layer_update&) const = default;
};

using layer_update_map = std::map<version_key, layer_update>;

// The quick-edit panel of a product, as get_quick_edit copies it out.
struct quick_edit_config {
    std::string panel;
    std::string base_url;
    int32_t width = 0;
    int32_t height = 0;
};

class products_item {
public:
    // Reads one product from the iterator on its opening "product_config" tag up to the
    // matching closing tag or the end of the text. File references are relative to base_url.
    products_item(xml::xml_iterator& it, const std::string& base_url);

    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_layer_icon() const noexcept { return layer_icon_; }
    const std::string& get_quick_edit() const noexcept { return quick_edit_; }
    const std::string& get_base_url() const noexcept { return base_url_; }
    int32_t get_quick_edit_width() const noexcept { return quick_edit_width_; }
    int32_t get_quick_edit_height() const noexcept { return quick_edit_height_; }
    const layer_update_map& get_layer_updates() const noexcept { return layer_updates_; }

private:
    void read_product_settings(xml::xml_iterator& it);
    void read_quick_edit(xml::xml_iterator& it);
    // The base URL, "/" and the reference; no "/" for an empty base URL.
    std::string relative_url(const std::string& reference) const;

    std::string name_;
    std::string layer_icon_;
    std::string quick_edit_;
    std::string base_url_;
    int32_t quick_edit_width_ = 0;
    int32_t quick_edit_height_ = 0;
    layer_update_map layer_updates_;
};

class products_items {
public:
    static constexpr int scan_depth = 5;
    // A configuration file larger than this is passed over unread.
    static constexpr uint64_t max_config_file_bytes = uint64_t(16) << 20;
    static constexpr const char* base_config_url = "com.files.base/config";
    static constexpr const char* config_folder_name = "config";

    // Empty lists, then read_config_folders. libraries may be null (none installed); fonts
    // go to the registry, which must outlive this object.
    products_items(files::file_access& access, quendel::settings::oberlune_libraries* libraries,
                   platform::font_registry& fonts = platform::get_process_font_registry());
    // Empty lists, nothing read yet.
    explicit products_items(platform::font_registry& fonts);
    products_items(const products_items&) = delete;
    products_items& operator=(const products_items&) = delete;
    virtual ~products_items();

    // The base content's "config" folder, then each installed library's; reports nothing.
    void read_config_folders(files::file_access& access, quendel::settings::oberlune_libraries* libraries);
    // Items beginning with '.' are passed over; aliases use up depth, real folders do not.
    void scan_folder(const files::filepath& folder, int depth, const std::string& base_url);
    // A product whose name is in the list already is dropped.
    void read_config_file(const files::filepath& file, const std::string& base_url);
    void read_config_text(memory::data_ptr text, const std::string& base_url);

    // ASCII case ignored; null for none.
    const products_item* find(const std::string& name) const;
    // An empty map for a name not in the list.
    const layer_update_map& get_layer_updates(const std::string& name) const;
    // False, out unchanged, for a name not in the list.
    bool get_quick_edit(const std::string& name, quick_edit_config& out) const;

    std::size_t size() const noexcept { return products_.size(); }
    const products_item& operator[](std::size_t i) const { return *products_.at(i); }
    std::size_t get_font_count() const noexcept { return fonts_.size(); }

private:
    void handle_file(const files::filepath& file, const std::string& name, const std::string& base_url);

    std::vector<std::unique_ptr<products_item>> products_;
    std::vector<std::unique_ptr<platform::font_resource>> fonts_;
    platform::font_registry& font_registry_;
};

} // namespace quendel::config
