#include "editor/browser/section_browser_info.h"

#include <array>
#include <cstring>

#include "base/strings/conversions.h"
#include "editor/browser/browser_kind_support.h"
#include "engine/sampler_engine.h"

namespace quendel {

namespace {

int compare_section_names(const browser_section_item& a, const browser_section_item& b) {
    return strings::compare_no_case_lexical(a.name, b.name);
}

bool section_by_name(const browser_section_item& a, const browser_section_item& b) {
    return compare_section_names(a, b) < 0;
}

bool section_by_date(const browser_section_item& a, const browser_section_item& b) {
    return a.modified.compare(b.modified, tools::precision_millisecond) < 0;
}

bool section_by_folder(const browser_section_item& a, const browser_section_item& b) {
    const int folders = strings::compare_no_case_lexical(browser_sort_folder(a.path), browser_sort_folder(b.path));
    return folders != 0 ? folders < 0 : compare_section_names(a, b) < 0;
}

// Sort column + 1: -1 (none), 0 ("Name"), 1 ("Last Modified"), 2 to 9, 10 ("Path").
constexpr std::array<section_browser_info::compare_function, 12> section_comparators{
    section_by_name, section_by_name, section_by_date, section_by_name, section_by_name,  section_by_name,
    section_by_name, section_by_name, section_by_name, section_by_name, section_by_name, section_by_folder,
};

} // namespace

browser_section_item::~browser_section_item() = default;

bool is_section_file(const files::filepath& file) {
    char start[8];
    return read_file_start(file, start, sizeof start) == sizeof start && std::memcmp(start, "sctf", 4) == 0;
}

section_browser_info::section_browser_info(const files::filepath& root_folder, files::file_access& access,
                                           settings::oberlune_libraries& library_list, sampler_engine& sampler)
    : obl_browser_info(root_folder), file_access(access), libraries(library_list), engine(sampler) {
    update_sort_function();
    reset_home_tree();
}

section_browser_info::~section_browser_info() { stop_worker(); }

void section_browser_info::fill_scan_context(files::browser_scan_context& context) {
    obl_browser_info::fill_scan_context(context);
    fill_library_context(context, engine, libraries);
}

std::vector<files::filepath> section_browser_info::get_roots(const files::browser_scan_context& context) const {
    return browser_kind_roots(file_access, context, "sections");
}

void section_browser_info::build_home_tree(const files::browser_scan_context& context) {
    browse_browser_roots(*this, get_roots(context), context);
}

void section_browser_info::search(int32_t budget, const files::browser_scan_context& context) {
    search_browser_roots(*this, get_roots(context), budget, context);
}

void section_browser_info::update_sort_function() { set_compare_function(section_comparator(sort_column)); }

bool section_browser_info::match_search_word(const browser_section_item& item, const std::string& word,
                                             int32_t search_type) const {
    if ((search_type == -1 || search_type == 0) && contains_no_case(item.name, word)) return true;
    if ((search_type == -1 || search_type == 1) && contains_no_case(format_date(item.modified, reference_date), word))
        return true;
    return search_type == 10 && contains_no_case(browser_item_folder(item.path), word);
}

bool section_browser_info::accept_item(browser_section_item& item, const files::browser_scan_context& context) {
    for (const std::string& word : context.words)
        if (!match_search_word(item, word, context.search_type)) return false;
    // Eight bytes and nothing more: a file that cannot be opened throws and is skipped.
    return is_section_file(item.file);
}

section_browser_info::compare_function section_comparator(int32_t sort_column) {
    const int32_t index = sort_column + 1;
    return index >= 0 && index < int32_t(section_comparators.size()) ? section_comparators[std::size_t(index)]
                                                                       : &section_by_name;
}

} // namespace quendel
