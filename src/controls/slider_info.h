#pragma once
// The scroll model shared by a scroller and what it scrolls (a list view and its scroll bar, a
// waveform and its time ruler): a range of integer positions, the size of the visible page and
// the current position (the start of the page). Every change of position or range counts up
// change_count, so each control that shows the model can tell that it must redraw.
//
// Positions are clamped to first_position .. position_limit - 1; when the page is larger than
// the range, first_position wins. Arithmetic on positions saturates at the 64-bit range, so an
// extreme range can never overflow. GUI thread only.
#include <cstdint>

namespace VST::Controls {

struct slider_info {
    // Throws err::runtime_error when first >= end or the page is 0 or less. The position is kept
    // as given (unclamped).
    slider_info(int64_t first, int64_t end, int64_t page, int64_t start_position);

    // One page towards the first (up) or the last (down) position; counts a change only when
    // the clamped result differs.
    void page_up();
    void page_down();
    // Moves to the position, clamped; counts a change only when it moved.
    void set_position(int64_t value);
    // A new end, at least first_position + positions_per_page; the position is clamped to it.
    void set_end(int64_t new_end);
    // A new first position, at most end_position - positions_per_page.
    void set_start(int64_t new_start);
    // A new page size, at least 1; the end stays where it is and the position is clamped.
    void set_page_size(int64_t new_page);

    int64_t clamp(int64_t value) const;

    // Handle geometry along a track of `track` pixels whose handle is at least `minimum` long:
    // the handle's length (the larger of the minimum and the page's share of the track), and its
    // offset for a position. A track no longer than the handle, or a page that leaves no room
    // to move, gives offset 0.
    int32_t get_handle_length(int64_t track, int32_t minimum) const;
    int64_t get_handle_offset(int64_t track, int32_t minimum, int64_t at) const;
    // The positions a drag of `pixels` along the track moves by (truncated toward zero); 0
    // when the handle cannot move.
    int64_t get_drag_step(int64_t pixels, int64_t track, int32_t minimum) const;

    int64_t first_position;
    int64_t end_position;
    int64_t span;
    int64_t positions_per_page;
    int64_t position_limit;
    int64_t position_count;
    int64_t position;
    int32_t change_count = 1;

private:
    void recompute();
    void count_change();
};

// Saturating 64-bit arithmetic for positions and pixel products.
int64_t saturating_add(int64_t a, int64_t b);
int64_t saturating_sub(int64_t a, int64_t b);
// a * b / divisor, truncated toward zero, without overflow in the product; divisor > 0.
int64_t scaled_quotient(int64_t a, int64_t b, int64_t divisor);

} // namespace VST::Controls
