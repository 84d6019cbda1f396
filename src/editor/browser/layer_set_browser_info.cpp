#include "editor/browser/layer_set_browser_info.h"

#include <array>

#include "editor/browser/browser_kind_support.h"
#include "engine/sampler_engine.h"
#include "plugin/patch_chunk_format.h"

namespace quendel {

namespace {

// ---- the layer set comparators: names case-blind, ties as the columns give them -------------------

int compare_layer_set_names(const browser_layer_set_item& a, const browser_layer_set_item& b) {
    return strings::compare_no_case_lexical(a.name, b.name);
}

bool layer_set_by_name(const browser_layer_set_item& a, const browser_layer_set_item& b) {
    return compare_layer_set_names(a, b) < 0;
}

bool layer_set_by_date(const browser_layer_set_item& a, const browser_layer_set_item& b) {
    return milliseconds_since_1970(a.modified) < milliseconds_since_1970(b.modified);
}

bool layer_set_by_folder(const browser_layer_set_item& a, const browser_layer_set_item& b) {
    const int folders = strings::compare_no_case_lexical(browser_sort_folder(a.path), browser_sort_folder(b.path));
    return folders != 0 ? folders < 0 : compare_layer_set_names(a, b) < 0;
}

template <std::size_t Field>
bool layer_set_by_text(const browser_layer_set_item& a, const browser_layer_set_item& b) {
    const int texts = strings::compare_no_case_lexical(a.info.get(Field), b.info.get(Field));
    if (texts != 0) return texts < 0;
    // "Product Config" ties by path, every other text by name.
    if (Field == 7) return strings::compare_no_case_lexical(a.path, b.path) < 0;
    return compare_layer_set_names(a, b) < 0;
}

// Sort column + 1: -1 (none), 0 ("Name"), 1 ("Last Modified"), 2 to 9, 10 ("Path"), 11 to 20.
constexpr std::array<layer_set_browser_info::compare_function, 22> layer_set_comparators{
    layer_set_by_name,    layer_set_by_name,    layer_set_by_date,    layer_set_by_name,    layer_set_by_name,
    layer_set_by_name,    layer_set_by_name,    layer_set_by_name,    layer_set_by_name,    layer_set_by_name,
    layer_set_by_name,    layer_set_by_folder,  layer_set_by_text<0>, layer_set_by_text<1>, layer_set_by_text<2>,
    layer_set_by_text<3>, layer_set_by_text<4>, layer_set_by_text<5>, layer_set_by_text<6>, layer_set_by_text<7>,
    layer_set_by_text<8>, layer_set_by_text<9>,
};

} // namespace

// ---- the item -------------------------------------------------------------------------------------

browser_layer_set_item::browser_layer_set_item(std::string item_path, std::string item_name, files::filepath item_file,
                                               uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), std::move(item_file), item_flags) {
    read_info();
}

browser_layer_set_item::browser_layer_set_item(std::string item_path, std::string item_name,
                                               const files::browser_entry& entry, uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), entry, item_flags) {
    read_info(entry.size);
}

browser_layer_set_item::~browser_layer_set_item() = default;

void browser_layer_set_item::read_info(int64_t known_size) {
    read_patch_item_info(file, known_size, patch_files::layer_set_tag, layer_set_info_placeholder, info, valid);
}

std::shared_ptr<files::basic_browser_item> browser_layer_set_item::refresh(const files::browser_entry& now) const {
    if (now.modified.compare(modified, tools::precision_millisecond) == 0) return nullptr;
    return std::make_shared<browser_layer_set_item>(path, disk_name(), now, flags & files::browser_flag_alias);
}

// ---- the information ------------------------------------------------------------------------------

layer_set_browser_info::layer_set_browser_info(const files::filepath& root_folder, files::file_access& access,
                                               settings::oberlune_libraries& library_list, sampler_engine& sampler)
    : obl_browser_info(root_folder), file_access(access), libraries(library_list), engine(sampler) {
    // The kind's order from the first scan on, not only after the first change of column.
    update_sort_function();
    reset_home_tree();
}

layer_set_browser_info::~layer_set_browser_info() { stop_worker(); }

void layer_set_browser_info::fill_scan_context(files::browser_scan_context& context) {
    obl_browser_info::fill_scan_context(context);
    fill_library_context(context, engine, libraries);
}

std::vector<files::filepath> layer_set_browser_info::get_roots(const files::browser_scan_context& context) const {
    return browser_kind_roots(file_access, context, "layer sets");
}

void layer_set_browser_info::build_home_tree(const files::browser_scan_context& context) {
    browse_browser_roots(*this, get_roots(context), context);
}

void layer_set_browser_info::search(int32_t budget, const files::browser_scan_context& context) {
    search_browser_roots(*this, get_roots(context), budget, context);
}

void layer_set_browser_info::update_sort_function() { set_compare_function(layer_set_comparator(sort_column)); }

bool layer_set_browser_info::accept_item(browser_layer_set_item& item, const files::browser_scan_context& context) {
    for (const std::string& word : context.words)
        if (!matches_patch_word(item, word, context.search_type, reference_date)) return false;
    return item.valid;
}

layer_set_browser_info::compare_function layer_set_comparator(int32_t sort_column) {
    const int32_t index = sort_column + 1;
    return index >= 0 && index < int32_t(layer_set_comparators.size()) ? layer_set_comparators[std::size_t(index)]
                                                                          : &layer_set_by_name;
}

} // namespace quendel
