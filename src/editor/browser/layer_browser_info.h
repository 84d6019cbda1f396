#pragma once
// The layer browser's model: layer files found in the factory content, the installed libraries
// and the user's folders, each with the descriptive texts stored in it, separator rows that the
// content's authors placed among them, searches by name, date text, folder or any of the texts,
// and a sort order for every column.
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

// What the editor's layer info field shows for an empty text; never a text of its own.
inline constexpr const char* layer_info_placeholder = "click here to enter your layer info text...";

class browser_layer_item : public files::basic_browser_item {
public:
    // Reads the file's information at once (read_info); a file that cannot be read throws.
    browser_layer_item(std::string item_path, std::string item_name, files::filepath item_file, uint32_t item_flags);
    // From what the scan read of the entry (its date and size).
    browser_layer_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                       uint32_t item_flags);
    browser_layer_item(const browser_layer_item&) = default;
    ~browser_layer_item() override;

    // A new item, read again, when the file's date changed in any part down to the millisecond.
    std::shared_ptr<files::basic_browser_item> refresh(const files::browser_entry& now) const override;
    // A folder is valid and reads nothing; a file is valid when it begins with a "lyrc" chunk,
    // whose "pinf" (if any) gives the texts. A file shorter than a chunk header is not valid.
    // The size when the caller knows it, else -1.
    void read_info(int64_t known_size = -1);

    patch_info info;
    bool valid = false;
};

class browser_layer_item_info : public files::browser_source_item<Container::tree_node<browser_layer_item>> {};

class layer_browser_info : public obl_browser_info<browser_layer_item, browser_layer_item_info> {
public:
    // The search types that match one information text: 11 to 20 for texts 0 to 9.
    static constexpr int32_t first_info_column = 11;
    static constexpr int32_t info_column_count = 10;

    // Ends by queueing the first scan. The references must outlive the information.
    layer_browser_info(const files::filepath& root_folder, files::file_access& access,
                       settings::oberlune_libraries& library_list, sampler_engine& sampler);
    ~layer_browser_info() override;

    bool accept_item(browser_layer_item& item, const files::browser_scan_context& context) override;
    void build_home_tree(const files::browser_scan_context& context) override;
    void update_sort_function() override;
    void search(int32_t budget, const files::browser_scan_context& context) override;
    bool is_item_visible(const node_type& node) const override;
    // Adds the project's library filter and the valid libraries' folders, copied while the
    // library list is held for the copy only.
    void fill_scan_context(files::browser_scan_context& context) override;

    // Worker: the roots in order (factory "layers", each library's content "layers", the
    // user's "layers", each library's user "layers"); roots that do not resolve are left out.
    std::vector<files::filepath> get_roots(const files::browser_scan_context& context) const;
    // Whether a word matches the item under the search type.
    bool matches_word(const browser_layer_item& item, const std::string& word, int32_t search_type) const;

    files::file_access& file_access;
    settings::oberlune_libraries& libraries;
    sampler_engine& engine;
};

// The sort order of a column (-1 to 20): whether a sorts before b.
layer_browser_info::compare_function layer_comparator(int32_t sort_column);
// The word occurs in the text, ASCII letters compared without case.
bool contains_no_case(const std::string& text, const std::string& word);

} // namespace quendel
