#pragma once
// The column set of one browser list: titles, widths with their bounds, order, which columns are
// shown and which one sorts in which direction. The list display draws its cells from it, the
// headline draws and edits it, the column menu shows and hides its columns. Every operation holds
// the set's spin lock for its whole run and the columns are only ever handed out as a copy;
// every change raises the change counter, which the views compare with the value they drew.
#include <cstdint>
#include <string>
#include <vector>

#include "sys/spin_lock.h"

namespace VST::Controls {

struct browser_column {
    static constexpr int32_t flag_sorted = 1;
    static constexpr int32_t flag_descending = 2;
    static constexpr int32_t flag_hidden = 4;
    static constexpr int32_t flag_fixed = 8;         // never dragged, never a drop target
    static constexpr int32_t flag_always_shown = 16; // never hidden, not in the column menu

    static constexpr int32_t align_left = 0;
    static constexpr int32_t align_centre = 1;
    static constexpr int32_t align_right = 2;

    std::string title;
    int64_t width = 0;
    int64_t default_width = 0;
    int64_t min_width = 0;
    int64_t max_width = 0;
    int32_t title_align = align_left;
    int32_t id = 0;
    int32_t reserved = 0;
    int32_t flags = 0;
    int32_t cell_align = align_left;
    int32_t title_left_inset = 0;
    int32_t title_right_inset = 0;
    int32_t title_offset_y = 0;
    int32_t cell_left_inset = 0;
    int32_t cell_right_inset = 0;
    int32_t cell_offset_y = 0;

    bool is_visible() const noexcept { return (flags & flag_hidden) == 0; }
    bool is_sorted() const noexcept { return (flags & flag_sorted) != 0; }
    bool is_descending() const noexcept { return (flags & flag_descending) != 0; }
    bool is_fixed() const noexcept { return (flags & flag_fixed) != 0; }
    bool is_always_shown() const noexcept { return (flags & flag_always_shown) != 0; }
};

class browser_display_config {
public:
    browser_display_config() = default;
    browser_display_config(const browser_display_config&) = delete;
    browser_display_config& operator=(const browser_display_config&) = delete;
    virtual ~browser_display_config();

    // Set-up: empties the set without counting, then each appended column raises the counter
    // once, so a set filled at construction counts 1 + its columns.
    void clear();
    void add_column(const browser_column& column);

    // Replaces destination with a copy of every column, in display order.
    void get_columns(std::vector<browser_column>& destination) const;
    int32_t get_change_count() const noexcept;

    // Sum of the widths of the shown columns.
    int32_t get_total_width() const;
    // 0 when no column has the id.
    int64_t get_width(int32_t id) const;
    // Clamped to the column's bounds; no column with the id: nothing.
    void set_width(int32_t id, int64_t width);

    // x counts from the left end of the first column. The edge zone of a shown column runs from
    // its right end - 3 to its right end + 3 (exclusive) and is tested before its span, so it
    // wins over the first 3 pixels of the next column. No hit: the outputs keep their values.
    void hit_test(int64_t x, int32_t& id, bool& on_edge) const;
    // The shown column whose span holds x, with its start and end; -1 (outputs untouched) for none.
    int32_t column_at(int64_t x, int64_t& start, int64_t& end) const;
    // id and the column's range when it is shown; -1 otherwise.
    int32_t get_column_range(int32_t id, int64_t& start, int64_t& end) const;
    // True when no column has the id, or the column is fixed.
    bool is_fixed(int32_t id) const;

    // The column becomes the sort column, or flips its direction when it already is one; it
    // keeps the direction it had last. The descending flag afterwards; false (no change) when no
    // column has the id.
    bool toggle_sort(int32_t id);
    // Flips the hidden flag unless the column is always shown; a change either way.
    void toggle_visible(int32_t id);
    // The moved column goes just before (or after) the target as found after taking it out.
    void move_before(int32_t target_id, int32_t moved_id);
    void move_after(int32_t target_id, int32_t moved_id);

private:
    using scoped = platform::sys::scoped_lock<platform::sys::spin_lock>;

    browser_column* find(int32_t id);
    const browser_column* find(int32_t id) const;
    void count_change() noexcept;
    void move(int32_t target_id, int32_t moved_id, bool after);

    std::vector<browser_column> columns_;
    mutable platform::sys::spin_lock lock_;
    int32_t change_count_ = 1;
};

// The columns a title always comes with (the widths, bounds, flags, alignments and insets at
// set-up); a title of no column gives a column with that title alone.
browser_column browser_column_template(const std::string& title);

// The browsers whose column sets the editor fills once per plug-in instance.
enum class browser_column_set { mapping_audio, project, layer_set, layer, section, audio_files, midi_files };

// Empties the set and adds the kind's default columns in order, one change per column.
void fill_browser_columns(browser_display_config& config, browser_column_set kind);

} // namespace VST::Controls
