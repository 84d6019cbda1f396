#include "plugin/products_items.h"

#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/strings/conversions.h"
#include "base/xml/xml_iterator.h"
#include "base/xml/xml_text.h"
#include "engine/layer/layer_playback.h"
#include "plugin/oberlune_libraries.h"

namespace quendel::config {

namespace {

bool is_opening(const xml::xml_iterator& it, std::string_view name) {
    const xml::tag_data_ref& tag = it.get_tag();
    return (tag.get_flags() & xml::tag_data_ref::tag_opening) != 0 && tag.get_name() == name;
}

bool is_empty_element(const xml::xml_iterator& it) {
    return (it.get_tag().get_flags() & xml::tag_data_ref::tag_empty) != 0;
}

std::string attribute(const xml::xml_iterator& it, std::string_view name) {
    const xml::tag_attribute_ref* found = xml::find_attribute(it.get_tag().get_attributes(), name);
    return found ? xml::unescape(found->get_value()) : std::string();
}

std::string join_url(const std::string& base, const std::string& name) {
    return base.empty() ? name : base + "/" + name;
}

// "640,480": the width up to the first ',', the height after it up to the next one.
std::pair<int32_t, int32_t> parse_size(const std::string& text) {
    const std::size_t comma = text.find(',');
    const int32_t width = std::atoi(text.substr(0, comma).c_str());
    int32_t height = 0;
    if (comma != std::string::npos && comma + 1 < text.size()) {
        const std::size_t next = text.find(',', comma + 1);
        height = std::atoi(text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1).c_str());
    }
    return {width, height};
}

const layer_update_map& empty_updates() {
    // Made once, thread-safely, and never changed.
    static const layer_update_map none;
    return none;
}

} // namespace

// ---- one product -----------------------------------------------------------------------------

products_item::products_item(xml::xml_iterator& it, const std::string& base_url) : base_url_(base_url) {
    if (is_empty_element(it)) return;
    for (it.next(); !it.at_end(); it.next()) {
        const xml::tag_data_ref& tag = it.get_tag();
        if ((tag.get_flags() & xml::tag_data_ref::tag_opening) == 0) {
            if (tag.get_name() == "product_config") return;
            continue;
        }
        const std::string_view name = tag.get_name();
        if (name == "name") {
            name_ = it.get_text();
        } else if (name == "layer_icon") {
            const std::string reference = attribute(it, "file_ref");
            if (!reference.empty()) layer_icon_ = relative_url(reference);
            if (layer_icon_.empty() && !is_empty_element(it)) {
                const std::string text = it.get_text();
                if (!text.empty()) layer_icon_ = relative_url(text);
            }
        } else if (name == "layer_update") {
            const std::string reference = attribute(it, "file_ref");
            if (reference.empty()) continue;
            const version_key key = dsp::sampler::parse_version(attribute(it, "version")).fields;
            layer_updates_[key] = {relative_url(reference), tag.get_bool_attribute("encrypted", false)};
        } else if (name == "oberlune") {
            read_product_settings(it);
        } else {
            // An element written empty is looked for up to its closing tag all the same.
            it.skip_to_end_tag();
        }
    }
}

void products_item::read_product_settings(xml::xml_iterator& it) {
    if (is_empty_element(it)) return;
    for (it.next(); !it.at_end(); it.next()) {
        if ((it.get_tag().get_flags() & xml::tag_data_ref::tag_opening) == 0) {
            if (it.get_tag().get_name() == "oberlune") return;
            continue;
        }
        if (it.get_tag().get_name() == "quick_edit") read_quick_edit(it);
    }
}

void products_item::read_quick_edit(xml::xml_iterator& it) {
    std::tie(quick_edit_width_, quick_edit_height_) = parse_size(attribute(it, "size"));
    if (xml::get_float_attribute(it.get_tag().get_attributes(), "version", 0.0f) > 1.0f) return;
    // An empty element has no inner text; looking for its closing tag would run on.
    std::string panel;
    if (!is_empty_element(it)) it.get_inner_text(panel);
    if (panel.find('<') == std::string::npos) panel.clear();
    quick_edit_ = std::move(panel);
}

std::string products_item::relative_url(const std::string& reference) const { return join_url(base_url_, reference); }

// ---- the products --------------------------------------------------------------------------

products_items::products_items(files::file_access& access, quendel::settings::oberlune_libraries* libraries,
                               platform::font_registry& fonts)
    : font_registry_(fonts) {
    read_config_folders(access, libraries);
}

products_items::products_items(platform::font_registry& fonts) : font_registry_(fonts) {}

products_items::~products_items() = default;

void products_items::read_config_folders(files::file_access& access, quendel::settings::oberlune_libraries* libraries) {
    try {
        const files::filepath base = access.get_file_reference_for_url(base_config_url);
        if (base.is_valid()) scan_folder(base, scan_depth, base_config_url);
    } catch (...) {
        // No base configuration: the libraries may still have theirs.
    }
    if (libraries == nullptr) return;
    // Valid or not, in list order.
    for (const quendel::settings::oberlune_library& library : libraries->get_libraries()) {
        try {
            if (!library.folder.is_valid() || !library.folder.has_sub_folder(config_folder_name)) continue;
            scan_folder(files::filepath(library.folder, config_folder_name), scan_depth,
                        library.url_root + "/" + config_folder_name);
        } catch (...) {
            // This library's configuration is passed over; the next one is read.
        }
    }
}

void products_items::scan_folder(const files::filepath& folder, int depth, const std::string& base_url) {
    for (files::directory_iterator it(folder); it.current.is_valid(); ++it) {
        const files::filepath item = it.current;
        const std::string& name = item.get_name();
        if (name.empty() || name[0] == '.') continue;
        try {
            if (item.is_alias()) {
                const files::filepath target = files::resolve_file_path(item);
                if (!target.is_folder())
                    handle_file(target, name, base_url);
                else if (depth > 0)
                    scan_folder(target, depth - 1, join_url(base_url, name));
            } else if (item.is_folder()) {
                // Real folders use up no depth: only aliases can lead round in a circle.
                scan_folder(item, depth, join_url(base_url, name));
            } else {
                handle_file(item, name, base_url);
            }
        } catch (...) {
            // A broken alias or an unreadable file: the scan goes on.
        }
    }
}

void products_items::handle_file(const files::filepath& file, const std::string& name, const std::string& base_url) {
    const std::string extension = files::file_name(name).get_extension();
    if (strings::equal_no_case(extension, "xml")) {
        read_config_file(file, base_url);
    } else if (strings::equal_no_case(extension, "ttf")) {
        auto resource = std::make_unique<platform::font_resource>(font_registry_, font_registry_.register_font(file));
        fonts_.push_back(std::move(resource));
    }
}

void products_items::read_config_file(const files::filepath& file, const std::string& base_url) {
    files::hdd_file in(file, files::File_Read_Access);
    // A configuration is a few pages of text; a file far larger is no configuration.
    if (in.size() > max_config_file_bytes) {
        err::log("products: \"" + file.get_path() + "\" is too large to be a configuration and is not read",
                 err::log_level_error, err::log_file_and_console);
        return;
    }
    memory::data_ptr text = files::read_whole_file(in);
    if (!text || text->get_size() == 0) return;
    read_config_text(std::move(text), base_url);
}

void products_items::read_config_text(memory::data_ptr text, const std::string& base_url) {
    try {
        xml::xml_iterator it(std::move(text));
        while (!it.at_end() && !is_opening(it, "root")) it.next();
        if (it.at_end()) return;
        // A closing "root" does not end the reading: products behind it count too.
        for (it.next(); !it.at_end(); it.next()) {
            if (!is_opening(it, "product_config")) continue;
            std::unique_ptr<products_item> item;
            try {
                item = std::make_unique<products_item>(it, base_url);
            } catch (...) {
                // This product is dropped; the reading goes on with the next tag.
                continue;
            }
            if (find(item->get_name()) == nullptr) products_.push_back(std::move(item));
        }
    } catch (...) {
        // Anything else ends this file; what was read stays.
    }
}

const products_item* products_items::find(const std::string& name) const {
    for (const auto& item : products_)
        if (strings::equal_no_case(item->get_name(), name)) return item.get();
    return nullptr;
}

const layer_update_map& products_items::get_layer_updates(const std::string& name) const {
    const products_item* item = find(name);
    return item ? item->get_layer_updates() : empty_updates();
}

bool products_items::get_quick_edit(const std::string& name, quick_edit_config& out) const {
    const products_item* item = find(name);
    if (item == nullptr) return false;
    out.panel = item->get_quick_edit();
    out.base_url = item->get_base_url();
    out.width = item->get_quick_edit_width();
    out.height = item->get_quick_edit_height();
    return true;
}

} // namespace quendel::config
