#pragma once
// The layer-set browser's model: layer-set files (a leading "mltc" chunk, whatever the name)
// found in the factory content, the installed libraries and the user's "layer sets" folders,
// each with the descriptive texts stored in it; searches by name, date text, folder or any of
// the texts; a sort order for every column, names compared without letter case.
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

// What the editor's layer-set info field shows for an empty text; never a text of its own.
inline constexpr const char* layer_set_info_placeholder = "click here to enter your layer set info text...";

class browser_layer_set_item : public files::basic_browser_item {
public:
    // Reads the file's information at once (read_info); a file that cannot be read throws.
    browser_layer_set_item(std::string item_path, std::string item_name, files::filepath item_file,
                           uint32_t item_flags);
    browser_layer_set_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                           uint32_t item_flags);
    browser_layer_set_item(const browser_layer_set_item&) = default;
    ~browser_layer_set_item() override;

    // A new item, read again, when the file's date changed in any part down to the millisecond.
    std::shared_ptr<files::basic_browser_item> refresh(const files::browser_entry& now) const override;
    // A folder is valid; a file when it begins with a "mltc" chunk. The size when known, else -1.
    void read_info(int64_t known_size = -1);

    patch_info info;
    bool valid = false;
};

class browser_layer_set_item_info
    : public files::browser_source_item<Container::tree_node<browser_layer_set_item>> {};

class layer_set_browser_info : public obl_browser_info<browser_layer_set_item, browser_layer_set_item_info> {
public:
    // Ends by queueing the first scan. The references must outlive the information.
    layer_set_browser_info(const files::filepath& root_folder, files::file_access& access,
                           settings::oberlune_libraries& library_list, sampler_engine& sampler);
    ~layer_set_browser_info() override;

    bool accept_item(browser_layer_set_item& item, const files::browser_scan_context& context) override;
    void build_home_tree(const files::browser_scan_context& context) override;
    void update_sort_function() override;
    void search(int32_t budget, const files::browser_scan_context& context) override;
    void fill_scan_context(files::browser_scan_context& context) override;

    // Worker: factory, each library's content, the user's, each library's user "layer sets".
    std::vector<files::filepath> get_roots(const files::browser_scan_context& context) const;

    files::file_access& file_access;
    settings::oberlune_libraries& libraries;
    sampler_engine& engine;
};

// The sort order of a column (-1 to 20): whether a sorts before b.
layer_set_browser_info::compare_function layer_set_comparator(int32_t sort_column);

} // namespace quendel
