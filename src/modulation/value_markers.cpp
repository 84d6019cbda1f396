#include "modulation/value_markers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"

namespace dsp::modifier {

namespace {

// Offsets within a framed 'vmrc'.
enum vmrc_field : uint32_t {
    at_size = 4,
    at_version = 8,
    at_position = 12,
    at_value = 20,
    at_tag = 24,
    at_curve = 28,
    at_flags = 32,
    fields_end = 36,
};
constexpr uint32_t vmrc_payload = value_marker::chunk_size - 8;
constexpr uint32_t at_count = 12;

float float_at(const uint8_t* p) noexcept { return std::bit_cast<float>(chunks::read_be32(p)); }
void put_float(uint8_t* p, float v) noexcept { chunks::write_be32(p, std::bit_cast<uint32_t>(v)); }

} // namespace

// ---- value_marker ----

value_marker value_marker::read_framed(const uint8_t* bytes, uint64_t length) {
    if (length < 8 || chunks::load_tag(bytes) != chunk_tag) throw err::runtime_error("not a valid value marker chunk!");
    if (length < fields_end) throw err::runtime_error("value marker chunk 'vmrc' is cut short!");
    if (chunks::read_be32(bytes + at_version) > version)
        throw err::runtime_error("cannot load value_marker_data chunk! newer version needed!");
    return value_marker(std::bit_cast<double>(chunks::read_be64(bytes + at_position)), float_at(bytes + at_value),
                        int32_t(chunks::read_be32(bytes + at_tag)), float_at(bytes + at_curve),
                        int32_t(chunks::read_be32(bytes + at_flags)));
}

value_marker value_marker::read_chunk(const chunks::chunk& chunk) {
    // The fields as a framed chunk of the payload we hold.
    uint8_t framed[chunk_size] = {};
    chunks::store_tag(framed, chunk.get_tag());
    const uint64_t held = std::min<uint64_t>(chunk.get_size(), vmrc_payload);
    if (held) std::memcpy(framed + 8, chunk.get_bytes(), held);
    chunks::write_be32(framed + at_size, uint32_t(held));
    return read_framed(framed, held + 8);
}

void value_marker::write_framed(uint8_t* out) const noexcept {
    std::memset(out, 0, chunk_size);
    chunks::store_tag(out, chunk_tag);
    chunks::write_be32(out + at_size, vmrc_payload);
    chunks::write_be32(out + at_version, version);
    chunks::write_be64(out + at_position, std::bit_cast<uint64_t>(position));
    put_float(out + at_value, value);
    chunks::write_be32(out + at_tag, uint32_t(tag));
    put_float(out + at_curve, curve);
    chunks::write_be32(out + at_flags, uint32_t(flags));
}

// ---- value_markers ----

value_markers::value_markers(double time_min, double time_max, float value_min, float value_max, float curve_min,
                             float curve_max, double spacing)
    : time_min_(time_min), time_max_(time_max), value_min_(value_min), value_max_(value_max),
      curve_min_(curve_min), curve_max_(curve_max), spacing_(spacing) {}

value_markers::value_markers(const value_markers& o)
    : markers_(o.markers_), time_min_(o.time_min_), time_max_(o.time_max_), value_min_(o.value_min_),
      value_max_(o.value_max_), curve_min_(o.curve_min_), curve_max_(o.curve_max_), spacing_(o.spacing_),
      cache_(o.cache_) {}

value_markers& value_markers::operator=(const value_markers& other) {
    value_markers copy(other);
    std::swap(*this, copy);
    return *this;
}

value_marker value_markers::next_marker_after(double x) const noexcept {
    for (const value_marker& m : markers_)
        if (m.position > x) return m;
    return value_marker();
}

std::vector<value_marker>::const_iterator value_markers::find_release_from(double x) const noexcept {
    auto it = std::find_if(markers_.begin(), markers_.end(), [x](const value_marker& m) { return !(m.position < x); });
    return std::find_if(it, markers_.end(), [](const value_marker& m) { return m.has(marker_release); });
}

const value_marker* value_markers::first_selected() const noexcept {
    for (const value_marker& m : markers_)
        if (m.has(marker_selected)) return &m;
    return nullptr;
}

std::size_t value_markers::count_selected() const noexcept {
    return std::size_t(std::count_if(markers_.begin(), markers_.end(),
                                     [](const value_marker& m) { return m.has(marker_selected); }));
}

double value_markers::first_selected_position() const noexcept {
    const value_marker* m = first_selected();
    return m ? m->position : time_min_;
}

void value_markers::insert(const value_marker& marker) {
    auto it = std::find_if(markers_.begin(), markers_.end(),
                           [&](const value_marker& m) { return !(m.position < marker.position); });
    if (it != markers_.end() && it->position == marker.position) {
        it->value = marker.value;
        it->tag = marker.tag;
        it->curve = marker.curve;
        it->flags = (it->flags & ~marker_selected) | (marker.flags & marker_selected);
    } else {
        markers_.insert(it, marker);
    }
    update_loop_points();
}

void value_markers::remove_selected() {
    std::erase_if(markers_, [](const value_marker& m) { return m.has(marker_selected); });
    update_loop_points();
}

void value_markers::deselect_all() {
    for (value_marker& m : markers_) m.flags &= ~marker_selected;
    update_loop_points();
}

void value_markers::select_at(double x) {
    auto it = std::find_if(markers_.begin(), markers_.end(), [x](const value_marker& m) { return m.position == x; });
    if (it != markers_.end()) it->flags |= marker_selected;
    update_loop_points();
}

void value_markers::select_from(double x) {
    for (value_marker& m : markers_)
        if (!(m.position < x)) m.flags |= marker_selected;
    update_loop_points();
}

void value_markers::save_copy() {
    saved_ = markers_;
    update_loop_points();
}

void value_markers::restore_copy() {
    markers_ = saved_;
    update_loop_points();
}

template <class F>
void value_markers::for_selected(F&& f) {
    for (value_marker& m : markers_)
        if (m.has(marker_selected)) f(m);
    update_loop_points();
}

void value_markers::add_to_selected_values(float d) {
    for_selected([&](value_marker& m) { m.value = std::clamp(m.value + d, value_min_, value_max_); });
}
void value_markers::set_selected_values(float v) {
    for_selected([&](value_marker& m) { m.value = std::clamp(v, value_min_, value_max_); });
}
void value_markers::add_to_selected_curves(float d) {
    for_selected([&](value_marker& m) { m.curve = std::clamp(m.curve + d, curve_min_, curve_max_); });
}
void value_markers::set_selected_curves(float c) {
    for_selected([&](value_marker& m) { m.curve = std::clamp(c, curve_min_, curve_max_); });
}

void value_markers::move_selected(double dx) {
    auto selected = [](const value_marker& m) { return m.has(marker_selected); };
    const auto first = std::find_if(markers_.begin(), markers_.end(), selected);
    if (first == markers_.end() || std::isnan(dx)) return update_loop_points();

    if (dx < 0.0) {
        const double p = first->position;
        auto main = std::find_if(std::make_reverse_iterator(first), markers_.rend(),
                                 [](const value_marker& m) { return m.has(marker_main); });
        double limit = time_min_ - p;
        if (main != markers_.rend()) limit = main->position - p >= -spacing_ ? 0.0 : main->position - p + spacing_;
        dx = std::max(dx, limit);
        if (first != markers_.begin())
            std::erase_if(markers_, [&](const value_marker& m) {
                return !m.has(marker_selected) && m.position >= p + dx && m.position < p;
            });
    } else if (dx > 0.0) {
        const auto last = std::find_if(markers_.rbegin(), markers_.rend(), selected).base() - 1;
        const double q = last->position;
        auto main = std::find_if(last + 1, markers_.end(), [](const value_marker& m) { return m.has(marker_main); });
        double limit = time_max_ - q;
        if (main != markers_.end()) limit = main->position - q > spacing_ ? main->position - q - spacing_ : 0.0;
        dx = std::min(dx, limit);
        if (last + 1 != markers_.end())
            std::erase_if(markers_, [&](const value_marker& m) {
                return !m.has(marker_selected) && m.position > q && m.position <= q + dx;
            });
    }
    for (value_marker& m : markers_)
        if (m.has(marker_selected) && !m.has(marker_fixed)) m.position = std::clamp(m.position + dx, time_min_, time_max_);
    update_loop_points();
}

void value_markers::update_loop_points() noexcept {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const value_marker& m = markers_[i];
        const bool has_next = i + 1 < markers_.size();
        if (m.has(marker_loop_start)) {
            cache_[1] = m;
            if (has_next) cache_[0] = markers_[i + 1];
        } else if (m.has(marker_release)) {
            cache_[2] = m;
            if (!has_next) return;
            cache_[3] = markers_[i + 1];
        }
    }
}

// ---- chunks ----

uint32_t value_markers::chunk_size() const noexcept {
    return header_size + value_marker::chunk_size * uint32_t(markers_.size());
}

bool value_markers::write_chunk(void* buffer, uint32_t capacity, uint32_t& written) const noexcept {
    const uint32_t size = chunk_size();
    if (capacity < size) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, header_size);
    chunks::store_tag(out, chunk_tag);
    chunks::write_be32(out + 4, size - 8);
    chunks::write_be32(out + 8, version);
    chunks::write_be32(out + at_count, uint32_t(markers_.size()));
    uint8_t* at = out + header_size;
    for (const value_marker& m : markers_) {
        m.write_framed(at);
        at += value_marker::chunk_size;
    }
    written = size;
    return true;
}

value_marker value_markers::within_ranges(value_marker m) const noexcept {
    m.position = std::isnan(m.position) ? time_min_ : std::clamp(m.position, time_min_, time_max_);
    m.value = std::isnan(m.value) ? value_min_ : std::clamp(m.value, value_min_, value_max_);
    m.curve = std::isnan(m.curve) ? std::clamp(0.0f, curve_min_, curve_max_) : std::clamp(m.curve, curve_min_, curve_max_);
    return m;
}

void value_markers::read_chunk(const chunks::chunk& chunk) {
    if (chunk.get_tag() != chunk_tag) throw err::runtime_error("not a valid value markers chunk!");
    const uint8_t* payload = chunk.get_bytes();
    const uint64_t size = chunk.get_size(); // the payload: offsets below are of the whole chunk
    if (size < header_size - 8) throw err::runtime_error("value markers chunk 'vlcc' is cut short!");
    if (chunks::read_be32(payload + 0) > version)
        throw err::runtime_error("cannot load value markers data chunk! newer version needed!");
    const uint32_t count = chunks::read_be32(payload + at_count - 8);

    markers_.clear();
    update_loop_points();
    markers_.reserve(std::min<uint64_t>(count, (size - (header_size - 8)) / value_marker::chunk_size));
    uint64_t at = header_size - 8; // within the payload
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t left = size - at;
        const uint64_t length = left >= 8 ? chunks::read_be32(payload + at + 4) : 0;
        if (left < 8 || length < vmrc_payload || length > left - 8) {
            update_loop_points();
            throw err::runtime_error("value markers chunk 'vlcc': marker " + std::to_string(i + 1) + " of " +
                                     std::to_string(count) + " is not whole!");
        }
        try {
            markers_.push_back(within_ranges(value_marker::read_framed(payload + at, length + 8)));
        } catch (const err::exception&) {
            update_loop_points();
            throw;
        }
        at += length + 8;
    }
    update_loop_points();
}

} // namespace dsp::modifier
