#pragma once
// The breakpoints of a drawn envelope: an ordered list of markers (time, level, shape, flags)
// with the ranges that limit them, the editing operations of the envelope editor and the
// preset menu, and the four loop points the envelope reads while it plays.
//
// 'vlcc' (the list), big-endian:   0 "vlcc"  4 24 + 48 x count  8 version 1000  12 count
//   16 zero (16)  32 one 'vmrc' per marker, in array order
// 'vmrc' (one marker):   0 "vmrc"  4 40  8 version 1000  12 position (64-bit float)
//   20 value (float)  24 tag  28 curve (float)  32 flags  36 zero (12)
#include <array>
#include <cstdint>
#include <vector>

#include "base/chunks/chunk.h"

namespace dsp::modifier {

enum value_marker_flag : int32_t {
    marker_selected = 1,
    marker_main = 4,     // a drag of selected markers stops one spacing before it
    marker_fixed = 8,    // a drag leaves it where it is
    marker_loop_start = 16,
    marker_release = 32, // also the loop's end
};

struct value_marker {
    static constexpr uint32_t chunk_tag = chunks::make_tag("vmrc");
    static constexpr uint32_t chunk_size = 48;
    static constexpr uint32_t version = 1000;

    double position = -1.0;
    float value = 0.0f;
    int32_t tag = 0;
    float curve = 0.0f;
    int32_t flags = 0;

    value_marker() noexcept = default;
    value_marker(double position, float value, int32_t tag, float curve, int32_t flags) noexcept
        : position(position), value(value), tag(tag), curve(curve), flags(flags) {}

    // A query's answer when there is no marker: position -1, zero fields.
    bool exists() const noexcept { return position != -1.0; }
    bool has(int32_t flag) const noexcept { return (flags & flag) != 0; }

    // One marker from a 'vmrc' chunk; throws err::runtime_error on a foreign tag, a newer
    // version or a chunk too short for the fields.
    static value_marker read_chunk(const chunks::chunk& chunk);
    // From the bytes of a framed 'vmrc' (tag and size word included) of `length` bytes.
    static value_marker read_framed(const uint8_t* bytes, uint64_t length);
    // The 48-byte 'vmrc' at out.
    void write_framed(uint8_t* out) const noexcept;
};

class value_markers {
public:
    static constexpr uint32_t chunk_tag = chunks::make_tag("vlcc");
    static constexpr uint32_t header_size = 32;
    static constexpr uint32_t version = 1000;

    value_markers(double time_min, double time_max, float value_min, float value_max, float curve_min,
                  float curve_max, double spacing);
    // Copies start with an empty saved copy.
    value_markers(const value_markers& other);
    value_markers& operator=(const value_markers& other);
    value_markers(value_markers&&) noexcept = default;
    value_markers& operator=(value_markers&&) noexcept = default;

    const std::vector<value_marker>& markers() const noexcept { return markers_; }
    std::size_t size() const noexcept { return markers_.size(); }
    bool empty() const noexcept { return markers_.empty(); }
    const value_marker& operator[](std::size_t i) const noexcept { return markers_[i]; }
    const std::vector<value_marker>& saved_copy() const noexcept { return saved_; }

    double get_time_min() const noexcept { return time_min_; }
    double get_time_max() const noexcept { return time_max_; }
    float get_value_min() const noexcept { return value_min_; }
    float get_value_max() const noexcept { return value_max_; }
    float get_curve_min() const noexcept { return curve_min_; }
    float get_curve_max() const noexcept { return curve_max_; }
    double get_spacing() const noexcept { return spacing_; }

    // ---- the cached loop points (position -1 when never set) ----
    const value_marker& after_loop_start() const noexcept { return cache_[0]; }
    const value_marker& loop_start() const noexcept { return cache_[1]; }
    const value_marker& release_point() const noexcept { return cache_[2]; }
    const value_marker& after_release() const noexcept { return cache_[3]; }

    // ---- queries ----
    // The first marker (in array order) whose position is greater than x; none when there is none.
    value_marker next_marker_after(double x) const noexcept;
    // From the first marker not below x, the first release point; end() when none.
    std::vector<value_marker>::const_iterator find_release_from(double x) const noexcept;
    std::vector<value_marker>::const_iterator end() const noexcept { return markers_.end(); }
    const value_marker* first_selected() const noexcept;
    std::size_t count_selected() const noexcept;
    double first_selected_position() const noexcept;
    double end_position() const noexcept { return markers_.empty() ? 0.0 : markers_.back().position; }

    // ---- editing; each ends by updating the cached loop points ----
    void insert(const value_marker& marker);
    void remove_selected();
    void deselect_all();
    void select_at(double x);
    void select_from(double x);
    void save_copy();
    void restore_copy();
    void add_to_selected_values(float d);
    void set_selected_values(float v);
    void add_to_selected_curves(float d);
    void set_selected_curves(float c);
    void move_selected(double dx);
    // Rebuilds the cache; entries no marker sets keep their contents.
    void update_loop_points() noexcept;

    // ---- chunks ----
    uint32_t chunk_size() const noexcept;
    // False, nothing written, when capacity is below chunk_size(); otherwise written tells the size.
    bool write_chunk(void* buffer, uint32_t capacity, uint32_t& written) const noexcept;
    // Replaces the markers by a 'vlcc' chunk's, in file order. Each is taken into the list's
    // ranges (a NaN position or value as the range minimum, a NaN curve as straight). Throws
    // err::runtime_error on a foreign tag, a newer version, a marker that is not whole or not
    // a marker; the markers read before the failure stay.
    void read_chunk(const chunks::chunk& chunk);

private:
    value_marker within_ranges(value_marker m) const noexcept;
    template <class F>
    void for_selected(F&& f);

    std::vector<value_marker> saved_;
    std::vector<value_marker> markers_;
    double time_min_;
    double time_max_;
    float value_min_;
    float value_max_;
    float curve_min_;
    float curve_max_;
    double spacing_;
    std::array<value_marker, 4> cache_{};
};

} // namespace dsp::modifier
