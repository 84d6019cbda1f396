#include "controls/slider_info.h"

#include <algorithm>
#include <limits>

#include "base/err/exception.h"

namespace VST::Controls {

namespace {

constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64_min = std::numeric_limits<int64_t>::min();

} // namespace

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? int64_max : int64_min;
}

int64_t saturating_sub(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? int64_max : int64_min;
}

int64_t scaled_quotient(int64_t a, int64_t b, int64_t divisor) {
    const __int128 q = static_cast<__int128>(a) * b / divisor;
    if (q > int64_max) return int64_max;
    if (q < int64_min) return int64_min;
    return static_cast<int64_t>(q);
}

slider_info::slider_info(int64_t first, int64_t end, int64_t page, int64_t start_position)
    : first_position(first), end_position(end), span(0), positions_per_page(page), position_limit(0),
      position_count(0), position(start_position) {
    if (first >= end)
        throw err::runtime_error("slider_info::slider_info() endposition is lower or equal the first position!");
    if (page <= 0)
        throw err::runtime_error("slider_info::slider_info() _positions_per_page is lower or equal than 0!");
    recompute();
}

void slider_info::recompute() {
    span = saturating_sub(end_position, first_position);
    position_limit = saturating_add(saturating_sub(end_position, positions_per_page), 1);
    position_count = saturating_add(saturating_sub(saturating_sub(end_position, positions_per_page), first_position), 1);
}

void slider_info::count_change() {
    // Only compared for equality: let it wrap instead of overflowing.
    change_count = static_cast<int32_t>(static_cast<uint32_t>(change_count) + 1u);
}

int64_t slider_info::clamp(int64_t value) const {
    return std::max(std::min(value, saturating_sub(position_limit, 1)), first_position);
}

void slider_info::set_position(int64_t value) {
    const int64_t clamped = clamp(value);
    if (clamped == position) return;
    position = clamped;
    count_change();
}

void slider_info::page_up() { set_position(saturating_sub(position, positions_per_page)); }

void slider_info::page_down() { set_position(saturating_add(position, positions_per_page)); }

void slider_info::set_end(int64_t new_end) {
    new_end = std::max(new_end, saturating_add(first_position, positions_per_page));
    if (new_end == end_position) return;
    end_position = new_end;
    recompute();
    position = clamp(position);
    count_change();
}

void slider_info::set_start(int64_t new_start) {
    if (saturating_sub(end_position, new_start) < positions_per_page)
        new_start = saturating_sub(end_position, positions_per_page);
    if (new_start == first_position) return;
    first_position = new_start;
    recompute();
    position = clamp(position);
    count_change();
}

void slider_info::set_page_size(int64_t new_page) {
    new_page = std::max<int64_t>(new_page, 1);
    if (new_page == positions_per_page) return;
    positions_per_page = new_page;
    recompute();
    position = clamp(position);
    count_change();
}

int32_t slider_info::get_handle_length(int64_t track, int32_t minimum) const {
    const int64_t natural = span > 0 ? scaled_quotient(track, positions_per_page, span) : track;
    const int64_t length = std::max<int64_t>(minimum, natural);
    return static_cast<int32_t>(std::clamp<int64_t>(length, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t slider_info::get_handle_offset(int64_t track, int32_t minimum, int64_t at) const {
    const int64_t room = saturating_sub(track, get_handle_length(track, minimum));
    if (position_count <= 1 || room <= 0) return 0;
    return scaled_quotient(saturating_sub(at, first_position), room, position_count - 1);
}

int64_t slider_info::get_drag_step(int64_t pixels, int64_t track, int32_t minimum) const {
    const int64_t room = saturating_sub(track, get_handle_length(track, minimum));
    if (position_count <= 0 || room <= 0) return 0;
    return scaled_quotient(pixels, position_count, room);
}

} // namespace VST::Controls
