#include "controls/browser_display_config.h"

#include <algorithm>
#include <array>

namespace VST::Controls {

browser_display_config::~browser_display_config() = default;

void browser_display_config::count_change() noexcept {
    // Only compared for equality: let it wrap instead of overflowing.
    change_count_ = static_cast<int32_t>(static_cast<uint32_t>(change_count_) + 1u);
}

browser_column* browser_display_config::find(int32_t id) {
    for (browser_column& c : columns_)
        if (c.id == id) return &c;
    return nullptr;
}

const browser_column* browser_display_config::find(int32_t id) const {
    for (const browser_column& c : columns_)
        if (c.id == id) return &c;
    return nullptr;
}

void browser_display_config::clear() {
    scoped hold(lock_);
    columns_.clear();
}

void browser_display_config::add_column(const browser_column& column) {
    scoped hold(lock_);
    columns_.push_back(column);
    count_change();
}

void browser_display_config::get_columns(std::vector<browser_column>& destination) const {
    scoped hold(lock_);
    destination = columns_;
}

int32_t browser_display_config::get_change_count() const noexcept {
    scoped hold(lock_);
    return change_count_;
}

int32_t browser_display_config::get_total_width() const {
    scoped hold(lock_);
    int64_t total = 0;
    for (const browser_column& c : columns_)
        if (c.is_visible()) total += c.width;
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int64_t browser_display_config::get_width(int32_t id) const {
    scoped hold(lock_);
    const browser_column* c = find(id);
    return c ? c->width : 0;
}

void browser_display_config::set_width(int32_t id, int64_t width) {
    scoped hold(lock_);
    browser_column* c = find(id);
    if (!c) return;
    // Below the minimum gives the minimum, otherwise at most the maximum.
    c->width = width < c->min_width ? c->min_width : std::min(width, c->max_width);
    count_change();
}

void browser_display_config::hit_test(int64_t x, int32_t& id, bool& on_edge) const {
    scoped hold(lock_);
    int64_t start = 0;
    for (const browser_column& c : columns_) {
        if (!c.is_visible()) continue;
        const int64_t end = start + c.width;
        if (x >= end - 3 && x < end + 3) {
            id = c.id;
            on_edge = true;
            return;
        }
        if (x >= start && x < end) {
            id = c.id;
            on_edge = false;
            return;
        }
        start = end;
    }
}

int32_t browser_display_config::column_at(int64_t x, int64_t& start, int64_t& end) const {
    scoped hold(lock_);
    int64_t left = 0;
    for (const browser_column& c : columns_) {
        if (!c.is_visible()) continue;
        const int64_t right = left + c.width;
        if (x >= left && x < right) {
            start = left;
            end = right;
            return c.id;
        }
        left = right;
    }
    return -1;
}

int32_t browser_display_config::get_column_range(int32_t id, int64_t& start, int64_t& end) const {
    scoped hold(lock_);
    int64_t left = 0;
    for (const browser_column& c : columns_) {
        if (!c.is_visible()) continue;
        if (c.id == id) {
            start = left;
            end = left + c.width;
            return id;
        }
        left += c.width;
    }
    return -1;
}

bool browser_display_config::is_fixed(int32_t id) const {
    scoped hold(lock_);
    const browser_column* c = find(id);
    return !c || c->is_fixed();
}

bool browser_display_config::toggle_sort(int32_t id) {
    scoped hold(lock_);
    browser_column* target = find(id);
    if (!target) return false;
    if (target->is_sorted()) {
        target->flags ^= browser_column::flag_descending;
    } else {
        for (browser_column& c : columns_) c.flags &= ~browser_column::flag_sorted;
        target->flags |= browser_column::flag_sorted;
    }
    count_change();
    return target->is_descending();
}

void browser_display_config::toggle_visible(int32_t id) {
    scoped hold(lock_);
    browser_column* c = find(id);
    if (!c) return;
    if (!c->is_always_shown()) c->flags ^= browser_column::flag_hidden;
    count_change();
}

void browser_display_config::move(int32_t target_id, int32_t moved_id, bool after) {
    scoped hold(lock_);
    if (!find(target_id)) return;
    const auto moved = std::find_if(columns_.begin(), columns_.end(),
                                    [moved_id](const browser_column& c) { return c.id == moved_id; });
    if (moved == columns_.end()) return;
    const browser_column column = *moved;
    columns_.erase(moved);
    auto target = std::find_if(columns_.begin(), columns_.end(),
                               [target_id](const browser_column& c) { return c.id == target_id; });
    // A column moved onto itself is gone from the list now: it goes back where it was found.
    if (target == columns_.end()) target = columns_.begin() + (moved - columns_.begin());
    else if (after) ++target;
    columns_.insert(target, column);
    count_change();
}

void browser_display_config::move_before(int32_t target_id, int32_t moved_id) { move(target_id, moved_id, false); }

void browser_display_config::move_after(int32_t target_id, int32_t moved_id) { move(target_id, moved_id, true); }

// ---- the templates and the sets at set-up -------------------------------------------------------

namespace {

struct browser_column_values {
    const char* title;
    int32_t id;
    int64_t width, min, max;
    int32_t flags;
    int32_t align; // title and cell alike
    int32_t title_left, title_right, cell_left, cell_right;
};

constexpr int32_t column_left = browser_column::align_left;
constexpr int32_t column_right = browser_column::align_right;
constexpr int32_t name_column_flags =
    browser_column::flag_sorted | browser_column::flag_fixed | browser_column::flag_always_shown;
constexpr int32_t column_hidden = browser_column::flag_hidden;

constexpr std::array<browser_column_values, 21> column_templates{{
    {"Name", 0, 439, 200, 562, name_column_flags, column_left, 14, 4, 0, 3},
    {"Last Modified", 1, 112, 100, 150, 0, column_right, 3, 4, 2, 4},
    {"Size", 3, 40, 30, 50, 0, column_right, 3, 4, 2, 3},
    {"Channels", 4, 44, 30, 60, 0, column_right, 3, 4, 2, 3},
    {"Bits", 5, 31, 30, 50, 0, column_right, 3, 4, 2, 3},
    {"Samplerate", 6, 55, 30, 70, 0, column_right, 3, 4, 2, 3},
    {"Type", 7, 35, 30, 50, 0, column_right, 3, 4, 2, 3},
    {"Bars", 3, 60, 40, 70, 0, column_right, 3, 4, 2, 3},
    {"Meter", 4, 60, 50, 70, 0, column_right, 3, 4, 2, 3},
    {"BPM", 5, 60, 50, 70, 0, column_right, 3, 4, 2, 3},
    {"Path", 10, 250, 100, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"User Notes", 11, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Author Notes", 12, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Author Name", 13, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Author Weblink", 14, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Keywords", 15, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Categories", 16, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Attributes", 17, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Product Config", 18, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Styles", 19, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
    {"Instruments", 20, 100, 70, 500, column_hidden, column_left, 3, 4, 2, 3},
}};

browser_column column_with_width(browser_column column, int64_t width) {
    column.width = column.default_width = width;
    return column;
}

} // namespace

browser_column browser_column_template(const std::string& title) {
    browser_column c;
    c.title = title;
    for (const browser_column_values& v : column_templates) {
        if (title != v.title) continue;
        c.id = v.id;
        c.width = c.default_width = v.width;
        c.min_width = v.min;
        c.max_width = v.max;
        c.flags = v.flags;
        c.title_align = c.cell_align = v.align;
        c.title_left_inset = v.title_left;
        c.title_right_inset = v.title_right;
        c.cell_left_inset = v.cell_left;
        c.cell_right_inset = v.cell_right;
        break;
    }
    return c;
}

void fill_browser_columns(browser_display_config& config, browser_column_set kind) {
    config.clear();
    const auto add = [&config](const char* title) { config.add_column(browser_column_template(title)); };
    const auto add_name = [&config](int64_t width) {
        config.add_column(column_with_width(browser_column_template("Name"), width));
    };
    switch (kind) {
    case browser_column_set::mapping_audio: {
        browser_column name = column_with_width(browser_column_template("Name"), 208);
        name.min_width = name.max_width = 208;
        name.cell_right_inset = 4;
        config.add_column(name);
        browser_column info = browser_column_template("Last Modified");
        info.title = "Info";
        info.width = info.default_width = info.min_width = info.max_width = 90;
        config.add_column(info);
        break;
    }
    case browser_column_set::project:
    case browser_column_set::layer_set:
    case browser_column_set::layer:
        add_name(439);
        for (const char* title : {"Path", "User Notes", "Author Notes", "Author Name", "Author Weblink",
                                  "Last Modified", "Keywords", "Categories", "Styles", "Instruments", "Attributes",
                                  "Product Config"})
            add(title);
        break;
    case browser_column_set::section:
        add_name(439);
        add("Path");
        add("Last Modified");
        break;
    case browser_column_set::audio_files:
        add_name(234);
        for (const char* title : {"Path", "Size", "Channels", "Bits", "Samplerate", "Type", "Last Modified"})
            add(title);
        break;
    case browser_column_set::midi_files:
        add_name(259);
        for (const char* title : {"Path", "Bars", "Meter", "BPM", "Last Modified"}) add(title);
        break;
    }
}

} // namespace VST::Controls
