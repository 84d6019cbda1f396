#pragma once
// The project browser's model: project files (a leading "prjt" chunk, whatever the name)
// found in the factory content, the installed libraries and the user's "projects" folders,
// each with the descriptive texts stored in it; searches by name, date text, folder or any of
// the texts; a sort order for every column, its texts compared byte by byte with letter case.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser/obl_browser_info.h"
#include "script/patch_info.h"

class sampler_engine;

namespace files {
class file_access;
}

namespace quendel::settings {
class oberlune_libraries;
}

namespace quendel {

// What the editor's project info field shows for an empty text; never a text of its own.
inline constexpr const char* project_info_placeholder = "click here to enter your project info text...";

class browser_project_item : public files::basic_browser_item {
public:
    // Reads the file's information at once (read_info); a file that cannot be read throws.
    browser_project_item(std::string item_path, std::string item_name, files::filepath item_file,
                         uint32_t item_flags);
    browser_project_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                         uint32_t item_flags);
    browser_project_item(const browser_project_item&) = default;
    ~browser_project_item() override;

    // A new item, read again, when the file's date changed in any part down to the millisecond.
    std::shared_ptr<files::basic_browser_item> refresh(const files::browser_entry& now) const override;
    // A folder is valid; a file when it begins with a "prjt" chunk. The size when known, else -1.
    void read_info(int64_t known_size = -1);

    patch_info info;
    bool valid = false;
};

class browser_project_item_info : public files::browser_source_item<Container::tree_node<browser_project_item>> {};

class project_browser_info : public obl_browser_info<browser_project_item, browser_project_item_info> {
public:
    // Ends by queueing the first scan. The references must outlive the information.
    project_browser_info(const files::filepath& root_folder, files::file_access& access,
                         settings::oberlune_libraries& library_list, sampler_engine& sampler);
    ~project_browser_info() override;

    bool accept_item(browser_project_item& item, const files::browser_scan_context& context) override;
    void build_home_tree(const files::browser_scan_context& context) override;
    void update_sort_function() override;
    void search(int32_t budget, const files::browser_scan_context& context) override;
    void fill_scan_context(files::browser_scan_context& context) override;

    // Worker: factory, each library's content, the user's, each library's user "projects".
    std::vector<files::filepath> get_roots(const files::browser_scan_context& context) const;

    files::file_access& file_access;
    settings::oberlune_libraries& libraries;
    sampler_engine& engine;
};

// The sort order of a column (-1 to 20): whether a sorts before b.
project_browser_info::compare_function project_comparator(int32_t sort_column);

} // namespace quendel
