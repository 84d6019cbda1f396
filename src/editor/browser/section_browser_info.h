#pragma once
// The section browser's model: section files (the first four bytes "sctf", whatever the name)
// found in the factory content, the installed libraries and the user's "sections" folders;
// nothing but the signature is read. Three columns: name, path and date; searches and sort
// orders over those, names compared without letter case.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser/obl_browser_info.h"

class sampler_engine;

namespace files {
class file_access;
}

namespace quendel::settings {
class oberlune_libraries;
}

namespace quendel {

class browser_section_item : public files::basic_browser_item {
public:
    using basic_browser_item::basic_browser_item;
    browser_section_item(const browser_section_item&) = default;
    ~browser_section_item() override;
};

class browser_section_item_info : public files::browser_source_item<Container::tree_node<browser_section_item>> {};

// Eight bytes could be read and the first four are "sctf"; a file that cannot be opened throws.
bool is_section_file(const files::filepath& file);

class section_browser_info : public obl_browser_info<browser_section_item, browser_section_item_info> {
public:
    // Ends by queueing the first scan. The references must outlive the information.
    section_browser_info(const files::filepath& root_folder, files::file_access& access,
                         settings::oberlune_libraries& library_list, sampler_engine& sampler);
    ~section_browser_info() override;

    bool accept_item(browser_section_item& item, const files::browser_scan_context& context) override;
    void build_home_tree(const files::browser_scan_context& context) override;
    void update_sort_function() override;
    void search(int32_t budget, const files::browser_scan_context& context) override;
    void fill_scan_context(files::browser_scan_context& context) override;

    // Worker: factory, each library's content, the user's, each library's user "sections".
    std::vector<files::filepath> get_roots(const files::browser_scan_context& context) const;
    // 0 the name, 1 the date text, -1 either, 10 the folder; no other type.
    bool match_search_word(const browser_section_item& item, const std::string& word, int32_t search_type) const;

    files::file_access& file_access;
    settings::oberlune_libraries& libraries;
    sampler_engine& engine;
};

// The sort order of a column (-1 to 10): whether a sorts before b.
section_browser_info::compare_function section_comparator(int32_t sort_column);

} // namespace quendel
