#include "editor/browser/project_browser_info.h"

#include <array>

#include "editor/browser/browser_kind_support.h"
#include "engine/sampler_engine.h"
#include "plugin/patch_chunk_format.h"

namespace quendel {

namespace {

// ---- the project comparators: byte by byte, letter case counting --------------------------------

bool project_by_name(const browser_project_item& a, const browser_project_item& b) { return a.name < b.name; }

bool project_by_date(const browser_project_item& a, const browser_project_item& b) {
    return milliseconds_since_1970(a.modified) < milliseconds_since_1970(b.modified);
}

bool project_by_folder(const browser_project_item& a, const browser_project_item& b) {
    const int folders = browser_sort_folder(a.path).compare(browser_sort_folder(b.path));
    return folders != 0 ? folders < 0 : a.name < b.name;
}

template <std::size_t Field>
bool project_by_text(const browser_project_item& a, const browser_project_item& b) {
    const int texts = a.info.get(Field).compare(b.info.get(Field));
    if (texts != 0) return texts < 0;
    // "Product Config" ties by path, every other text by name.
    return Field == 7 ? a.path < b.path : a.name < b.name;
}

// Sort column + 1: -1 (none), 0 ("Name"), 1 ("Last Modified"), 2 to 9, 10 ("Path"), 11 to 20.
constexpr std::array<project_browser_info::compare_function, 22> project_comparators{
    project_by_name,    project_by_name,    project_by_date,    project_by_name,    project_by_name,
    project_by_name,    project_by_name,    project_by_name,    project_by_name,    project_by_name,
    project_by_name,    project_by_folder,  project_by_text<0>, project_by_text<1>, project_by_text<2>,
    project_by_text<3>, project_by_text<4>, project_by_text<5>, project_by_text<6>, project_by_text<7>,
    project_by_text<8>, project_by_text<9>,
};

} // namespace

// ---- the item -------------------------------------------------------------------------------------

browser_project_item::browser_project_item(std::string item_path, std::string item_name, files::filepath item_file,
                                           uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), std::move(item_file), item_flags) {
    read_info();
}

browser_project_item::browser_project_item(std::string item_path, std::string item_name,
                                           const files::browser_entry& entry, uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), entry, item_flags) {
    read_info(entry.size);
}

browser_project_item::~browser_project_item() = default;

void browser_project_item::read_info(int64_t known_size) {
    read_patch_item_info(file, known_size, patch_files::project_tag, project_info_placeholder, info, valid);
}

std::shared_ptr<files::basic_browser_item> browser_project_item::refresh(const files::browser_entry& now) const {
    if (now.modified.compare(modified, tools::precision_millisecond) == 0) return nullptr;
    return std::make_shared<browser_project_item>(path, disk_name(), now, flags & files::browser_flag_alias);
}

// ---- the information ------------------------------------------------------------------------------

project_browser_info::project_browser_info(const files::filepath& root_folder, files::file_access& access,
                                           settings::oberlune_libraries& library_list, sampler_engine& sampler)
    : obl_browser_info(root_folder), file_access(access), libraries(library_list), engine(sampler) {
    // The kind's order from the first scan on, not only after the first change of column.
    update_sort_function();
    reset_home_tree();
}

project_browser_info::~project_browser_info() { stop_worker(); }

void project_browser_info::fill_scan_context(files::browser_scan_context& context) {
    obl_browser_info::fill_scan_context(context);
    fill_library_context(context, engine, libraries);
}

std::vector<files::filepath> project_browser_info::get_roots(const files::browser_scan_context& context) const {
    return browser_kind_roots(file_access, context, "projects");
}

void project_browser_info::build_home_tree(const files::browser_scan_context& context) {
    browse_browser_roots(*this, get_roots(context), context);
}

void project_browser_info::search(int32_t budget, const files::browser_scan_context& context) {
    search_browser_roots(*this, get_roots(context), budget, context);
}

void project_browser_info::update_sort_function() { set_compare_function(project_comparator(sort_column)); }

bool project_browser_info::accept_item(browser_project_item& item, const files::browser_scan_context& context) {
    for (const std::string& word : context.words)
        if (!matches_patch_word(item, word, context.search_type, reference_date)) return false;
    return item.valid;
}

project_browser_info::compare_function project_comparator(int32_t sort_column) {
    const int32_t index = sort_column + 1;
    return index >= 0 && index < int32_t(project_comparators.size()) ? project_comparators[std::size_t(index)]
                                                                        : &project_by_name;
}

} // namespace quendel
