#include "editor/browser/layer_browser_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "base/files/file_access.h"
#include "editor/browser/browser_display.h"
#include "editor/browser/browser_kind_support.h"
#include "engine/sampler_engine.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/patch_chunk_format.h"
#include "plugin/patch_files.h"

namespace quendel {

namespace {

constexpr int64_t layer_chunk_header_size = 8;

bool is_shorter_than_a_layer_header(const files::filepath& file) {
    struct stat info;
    return ::stat(file.get_path().c_str(), &info) != 0 || info.st_size < layer_chunk_header_size;
}

// ---- the layer_comparators ------------------------------------------------------------------------------

int compare_layer_paths(const browser_layer_item& a, const browser_layer_item& b) {
    return strings::compare_no_case_lexical(a.path, b.path);
}

bool layer_by_path(const browser_layer_item& a, const browser_layer_item& b) { return compare_layer_paths(a, b) < 0; }

bool layer_by_date(const browser_layer_item& a, const browser_layer_item& b) {
    return milliseconds_since_1970(a.modified) < milliseconds_since_1970(b.modified);
}

template <std::size_t Field>
bool layer_by_text(const browser_layer_item& a, const browser_layer_item& b) {
    const int texts = strings::compare_no_case_lexical(a.info.get(Field), b.info.get(Field));
    return texts != 0 ? texts < 0 : compare_layer_paths(a, b) < 0;
}

// Sort column + 1: -1 (none), 0 ("Name"), 1 ("Last Modified"), 2 to 9, 10 ("Path"), 11 to 20.
constexpr std::array<layer_browser_info::compare_function, 22> layer_comparators{
    layer_by_path,     layer_by_path,     layer_by_date,     layer_by_path,     layer_by_path,     layer_by_path,
    layer_by_path,     layer_by_path,     layer_by_path,     layer_by_path,     layer_by_path,     layer_by_path,
    layer_by_text<0>,  layer_by_text<1>,  layer_by_text<2>,  layer_by_text<3>,  layer_by_text<4>,  layer_by_text<5>,
    layer_by_text<6>,  layer_by_text<7>,  layer_by_text<8>,  layer_by_text<9>,
};

} // namespace

// ---- the item -------------------------------------------------------------------------------------

browser_layer_item::browser_layer_item(std::string item_path, std::string item_name, files::filepath item_file,
                                       uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), std::move(item_file), item_flags) {
    read_info();
}

browser_layer_item::browser_layer_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                                       uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), entry, item_flags) {
    read_info(entry.size);
}

browser_layer_item::~browser_layer_item() = default;

void browser_layer_item::read_info(int64_t known_size) {
    info = patch_info();
    valid = false;
    if (file.is_folder()) {
        valid = true;
        return;
    }
    // A short file is no layer file (an empty separator file among them); never an error.
    if (!file.is_valid()) return;
    if (known_size >= 0 ? known_size < layer_chunk_header_size : is_shorter_than_a_layer_header(file)) return;
    valid = patch_files::read_patch_file_info(file, patch_files::layer_tag, info);
    if (info.get(0) == layer_info_placeholder) info.set(0, std::string());
}

std::shared_ptr<files::basic_browser_item> browser_layer_item::refresh(const files::browser_entry& now) const {
    if (now.modified.compare(modified, tools::precision_millisecond) == 0) return nullptr;
    return std::make_shared<browser_layer_item>(path, disk_name(), now, flags & files::browser_flag_alias);
}

// ---- the information ------------------------------------------------------------------------------

layer_browser_info::layer_browser_info(const files::filepath& root_folder, files::file_access& access,
                                       settings::oberlune_libraries& library_list, sampler_engine& sampler)
    : obl_browser_info(root_folder), file_access(access), libraries(library_list), engine(sampler) {
    reset_home_tree();
}

layer_browser_info::~layer_browser_info() { stop_worker(); }

void layer_browser_info::fill_scan_context(files::browser_scan_context& context) {
    obl_browser_info::fill_scan_context(context);
    fill_library_context(context, engine, libraries);
}

std::vector<files::filepath> layer_browser_info::get_roots(const files::browser_scan_context& context) const {
    std::vector<files::filepath> roots;
    const auto add_url = [&](const char* url) {
        try {
            const files::filepath folder = file_access.get_file_reference_for_url(url);
            if (folder.is_valid() && folder.is_folder()) roots.push_back(folder);
        } catch (...) {
            // A virtual folder that does not resolve is no root.
        }
    };
    const auto add_libraries = [&](bool content) {
        for (const files::browser_library_folders& library : context.libraries) {
            const files::filepath& folder = content ? library.content : library.user;
            try {
                if (folder.has_sub_folder("layers")) roots.emplace_back(folder, "layers");
            } catch (...) {
            }
        }
    };
    add_url("com.files.base/layers");
    add_libraries(true);
    add_url("com.files.home/layers");
    add_libraries(false);
    return roots;
}

void layer_browser_info::build_home_tree(const files::browser_scan_context& context) {
    for (const files::filepath& folder : get_roots(context)) {
        if (is_superseded(context)) return;
        try {
            scan_folder_tree(root_, folder, alias_budget, context);
        } catch (...) {
            // A root that cannot be read is skipped, the others are scanned.
        }
    }
}

void layer_browser_info::search(int32_t budget, const files::browser_scan_context& context) {
    for (const files::filepath& folder : get_roots(context)) {
        if (is_superseded(context)) return;
        try {
            search_folder(folder, "/", budget, context);
        } catch (...) {
        }
    }
    mark_missing_items(root_, context);
}

void layer_browser_info::update_sort_function() { set_compare_function(layer_comparator(sort_column)); }

bool layer_browser_info::is_item_visible(const node_type& node) const {
    if (node.is_folder() || !(node.item->flags & files::browser_separator_flags)) return true;
    return sort_column == -1 || (sort_column == 0 && !descending);
}

bool layer_browser_info::accept_item(browser_layer_item& item, const files::browser_scan_context& context) {
    for (const std::string& word : context.words)
        if (!matches_word(item, word, context.search_type)) return false;
    const std::size_t dot = item.name.rfind('.');
    if (dot != std::string::npos && item.name.compare(dot + 1, std::string::npos, "---") == 0) {
        // A separator, layer file or not: titled by the text between the last "(" and ")".
        const std::string base = item.name.substr(0, dot);
        const std::size_t open = base.rfind('(');
        const std::size_t close = base.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open && close - open >= 2) {
            item.flags |= files::browser_flag_titled_separator | files::browser_flag_not_selectable;
            item.name = base.substr(open + 1, close - open - 1);
        } else {
            item.flags |= files::browser_flag_separator_line | files::browser_flag_not_selectable;
        }
        return true;
    }
    return item.valid;
}

bool layer_browser_info::matches_word(const browser_layer_item& item, const std::string& word,
                                      int32_t search_type) const {
    const auto in_date = [&] { return contains_no_case(format_date(item.modified, reference_date), word); };
    if (search_type == 0) return contains_no_case(item.name, word);
    if (search_type == 1) return in_date();
    if (search_type == 10) return contains_no_case(browser_item_folder(item.path), word);
    if (search_type >= first_info_column && search_type < first_info_column + info_column_count)
        return contains_no_case(item.info.get(std::size_t(search_type - first_info_column)), word);
    if (search_type != -1) return false;
    if (contains_no_case(item.name, word) || in_date()) return true;
    for (std::size_t field = 0; field < std::size_t(info_column_count); ++field)
        if (contains_no_case(item.info.get(field), word)) return true;
    return false;
}

layer_browser_info::compare_function layer_comparator(int32_t sort_column) {
    const int32_t index = sort_column + 1;
    return index >= 0 && index < int32_t(layer_comparators.size()) ? layer_comparators[std::size_t(index)] : &layer_by_path;
}

bool contains_no_case(const std::string& text, const std::string& word) {
    const auto same = [](char a, char b) { return strings::upper_ascii(a) == strings::upper_ascii(b); };
    return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

} // namespace quendel
