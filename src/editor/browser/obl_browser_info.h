#pragma once
// What every content browser of the editor shares on top of the tree model: the search string
// and the words made from it, the search type, the date filter, the reference date the rows'
// dates are written against, the two scroll models of its list and its column set, and the
// search and rescan operations. The kinds derive their informations from it. Editor's thread,
// except what the worker reads through its job's copy.
#include <cstdint>
#include <string>
#include <vector>

#include "base/platform/local_time.h"
#include "controls/browser_display_config.h"
#include "controls/slider_info.h"
#include "editor/browser/browser_date_text.h"
#include "editor/browser/browser_tree.h"

namespace quendel {

// The string split at spaces: no empty words, order, case and repeats kept.
std::vector<std::string> split_search_words(const std::string& text);

template <class Item, class Info>
class obl_browser_info : public files::browser_info<Item, Info> {
public:
    static constexpr int64_t day_milliseconds = 86400000;

    explicit obl_browser_info(const files::filepath& root_folder)
        : files::browser_info<Item, Info>(root_folder), reference_date(platform::get_current_date_time()) {}
    ~obl_browser_info() override { this->stop_worker(); }

    void update_search_words() override { search_words = split_search_words(search_string); }
    bool has_search_words() const override { return !search_words.empty(); }
    bool has_no_filter() const override { return date_filter == 0; }
    void fill_scan_context(files::browser_scan_context& context) override {
        context.words = search_words;
        context.search_type = search_type_filter;
    }

    // The navigation back to "/" and a new home tree, its scan queued.
    void reset_home_tree() {
        this->reset_navigation();
        // Assigned by character: g++ 12 at -O2 warns falsely on a literal assigned to a member.
        this->current_path.assign(1, '/');
        this->headline_path.assign(1, '/');
        this->update_home_tree();
        this->on_navigate();
    }
    // A changed string, or the same after a stopped search, starts a new home tree.
    void set_search_string(const std::string& text) {
        if (text == search_string && !search_stopped) return;
        search_stopped = false;
        search_string = text;
        reset_home_tree();
    }
    void reset_search() {
        if (!search_string.empty()) {
            search_type_filter = -1;
            search_string.clear();
        }
        reset_home_tree();
    }
    // While scanning, a search is stopped and its text kept; otherwise the search ends.
    void clear_search() {
        if (this->is_scanning()) {
            if (!search_string.empty()) {
                this->abort_scan();
                search_stopped = true;
                return;
            }
            search_type_filter = -1;
        } else {
            search_type_filter = -1;
            if (!search_string.empty()) {
                search_string.clear();
                reset_home_tree();
            }
        }
        search_stopped = false;
    }
    void set_search_type_filter(int32_t type) {
        if (type == search_type_filter) return;
        search_type_filter = type;
        if (has_search_words()) reset_home_tree();
    }
    void set_date_filter(int32_t days) {
        if (days == date_filter) return;
        date_filter = days;
        this->rebuild_visible_list();
    }
    void refresh() {
        this->update_visible_tree(this->current_path);
        this->on_navigate();
    }

    std::string search_string;
    std::vector<std::string> search_words;
    int32_t date_filter = 0;
    const tools::date_time reference_date;
    bool show_details = true;
    int32_t search_type_filter = -1;
    VST::Controls::slider_info horizontal_scroll{0, 1, 1, 0};
    VST::Controls::slider_info vertical_scroll{0, 1, 1, 0};
    VST::Controls::browser_display_config display_config;
    bool search_stopped = false;

protected:
    // A file older than the chosen number of days before the reference date is no row.
    bool is_within_filters(const Item& item) const override {
        if (date_filter <= 0) return true;
        const int64_t age = milliseconds_since_1970(reference_date) - milliseconds_since_1970(item.modified);
        return age <= int64_t(date_filter) * day_milliseconds;
    }
};

} // namespace quendel
