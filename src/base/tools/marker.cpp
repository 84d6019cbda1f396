#include "base/tools/marker.h"

#include <algorithm>
#include <limits>

#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"

namespace tools {

namespace {

// The tag and version checks both chunks share, then the fixed record: a payload too short
// for it is refused like any other malformed chunk stream.
void check_header(chunks::chunk_input_stream& in, uint32_t tag, uint32_t version, uint64_t record_bytes) {
    if (in.get_parent().get_tag() != tag) throw err::runtime_error("not a valid slice marker position chunk!");
    if (in.bytes_left() >= 4 && chunks::read_be32(in.get_cursor()) > version)
        throw err::runtime_error("slice marker position chunk! newer version needed!");
    if (in.bytes_left() < record_bytes) chunks::throw_chunk_stream_error();
    in.skip(4);
}

std::string default_name(int32_t id) { return "Marker" + std::to_string(id); }

} // namespace

// --- marker ------------------------------------------------------------------------------

marker_ptr marker::read_chunk(const chunks::chunk& stored) {
    chunks::chunk_input_stream in(stored);
    check_header(in, chunk_tag, chunk_version, chunk_record_bytes);
    marker_ptr m(new marker());
    m->source_position_ = int32_t(in.read_uint32());
    m->start_ = int32_t(in.read_uint32());
    m->end_ = int32_t(in.read_uint32());
    m->flags_ = in.read_uint32();
    m->id_ = int32_t(in.read_uint32());
    m->name_ = chunks::string_chunk(in.next_chunk()).get_text();
    return m;
}

chunks::chunk marker::write_chunk() const {
    chunks::mutable_chunk out(chunk_tag);
    out.append_uint32(chunk_version);
    out.append_uint32(uint32_t(source_position_));
    out.append_uint32(uint32_t(start_));
    out.append_uint32(uint32_t(end_));
    out.append_uint32(flags_);
    out.append_uint32(uint32_t(id_));
    out.append_chunk(chunks::string_chunk(0, name_));
    return out;
}

// --- marker list -------------------------------------------------------------------------

void marker_list::sort() {
    std::sort(markers_.begin(), markers_.end(),
              [](const marker_ptr& a, const marker_ptr& b) { return a->get_start() < b->get_start(); });
}

void marker_list::erase(std::size_t position) {
    if (position < markers_.size()) markers_.erase(markers_.begin() + std::ptrdiff_t(position));
}

// The last id plus one; 0 is never given, and a stored id at the top of the range starts over.
int32_t marker_list::next_id() noexcept {
    int64_t next = int64_t(last_id_) + 1;
    if (next <= 0 || next > std::numeric_limits<int32_t>::max()) next = 1;
    last_id_ = int32_t(next);
    return last_id_;
}

int32_t marker_list::add(const marker& m) {
    marker_ptr copy(new marker(m));
    const int32_t id = next_id();
    copy->set_id(id);
    if (copy->get_name().empty()) copy->set_name(default_name(id));
    markers_.push_back(copy);
    sort();
    update_ends();
    return id;
}

int32_t marker_list::append(int32_t source_position, int32_t start, uint32_t flags, const std::string& name) {
    const int32_t id = next_id();
    markers_.push_back(marker_ptr(new marker(name.empty() ? default_name(id) : name, source_position, start, start,
                                             flags, id)));
    return id;
}

void marker_list::update_ends() {
    const auto in_force = [](const marker_ptr& m) { return !(m->get_flags() & marker::flag_removed); };
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        if (!in_force(markers_[i])) continue;
        int32_t end = length_;
        for (std::size_t j = i + 1; j < markers_.size(); ++j) {
            if (!in_force(markers_[j])) continue;
            end = markers_[j]->get_start();
            break;
        }
        if (markers_[i]->get_end() == end) continue;
        marker_ptr changed(new marker(*markers_[i]));
        changed->set_end(end);
        markers_[i] = changed;
    }
}

void marker_list::remove_range(int32_t from, int32_t to) {
    for (std::size_t i = 0; i < markers_.size();) {
        const marker_ptr& m = markers_[i];
        if (m->get_start() < from || m->get_start() >= to) {
            ++i;
            continue;
        }
        if (m->get_source_position() == -1) {
            erase(i);
            continue;
        }
        if (!(m->get_flags() & marker::flag_removed)) {
            marker_ptr changed(new marker(*m));
            changed->set_flags(m->get_flags() | marker::flag_removed);
            markers_[i] = changed;
        }
        ++i;
    }
    update_ends();
}

std::size_t marker_list::index_of(int32_t id) const noexcept {
    for (std::size_t i = 0; i < markers_.size(); ++i)
        if (markers_[i]->get_id() == id) return i;
    return markers_.size();
}

int32_t marker_list::replace_or_insert(int32_t id, const marker& m) {
    const std::size_t i = index_of(id);
    if (i == markers_.size()) return add(m);
    marker_ptr copy(new marker(m));
    if (copy->get_name().empty()) copy->set_name(default_name(id));
    markers_[i] = copy;
    sort();
    update_ends();
    return id;
}

void marker_list::remove_marker(int32_t id) {
    const std::size_t i = index_of(id);
    if (i < markers_.size()) {
        if (markers_[i]->get_source_position() == -1)
            erase(i);
        else
            replace_at(i, [](marker& m) { m.set_flags(m.get_flags() | marker::flag_removed); });
    }
    update_ends();
}

void marker_list::remove_unflagged() {
    std::vector<marker_ptr> kept;
    for (const marker_ptr& m : markers_)
        if (m->get_flags() & marker::flag_keep) kept.push_back(m);
    markers_.swap(kept);
    sort();
    update_ends();
}

void marker_list::move_marker(int32_t id, int32_t start) {
    const std::size_t i = index_of(id);
    if (i == markers_.size()) return;
    replace_at(i, [start](marker& m) { m.set_start(start); });
    sort();
    update_ends();
}

void marker_list::toggle_locked(int32_t id) {
    const std::size_t i = index_of(id);
    if (i < markers_.size()) replace_at(i, [](marker& m) { m.set_flags(m.get_flags() ^ marker::flag_keep); });
}

void marker_list::switch_on(int32_t id) {
    const std::size_t i = index_of(id);
    if (i < markers_.size() && (markers_[i]->get_flags() & marker::flag_removed))
        replace_at(i, [](marker& m) { m.set_flags(m.get_flags() & ~marker::flag_removed); });
    update_ends();
}

void marker_list::switch_on_range(int32_t first, int32_t end) {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const marker& m = *markers_[i];
        if (m.get_start() >= first && m.get_start() < end && (m.get_flags() & marker::flag_removed))
            replace_at(i, [](marker& c) { c.set_flags(c.get_flags() & ~marker::flag_removed); });
    }
    update_ends();
}

marker_ptr marker_list::find_at(int32_t frame) const {
    for (const marker_ptr& m : markers_)
        if (!(m->get_flags() & marker::flag_removed) && m->get_start() <= frame && frame < m->get_end()) return m;
    return {};
}

marker_ptr marker_list::find_any_at(int32_t frame) const {
    for (const marker_ptr& m : markers_)
        if (m->get_start() <= frame && frame < m->get_end()) return m;
    return {};
}

marker_ptr marker_list::find_starting_at(int32_t frame) const {
    for (const marker_ptr& m : markers_)
        if (m->get_start() == frame) return m;
    return {};
}

marker_ptr marker_list::find_by_origin(int32_t source_position) const {
    for (const marker_ptr& m : markers_)
        if (m->get_source_position() == source_position) return m;
    return {};
}

marker_ptr marker_list::find_by_id(int32_t id) const {
    const std::size_t i = index_of(id);
    return i < markers_.size() ? markers_[i] : marker_ptr();
}

marker_list_ptr marker_list::read_chunk(const chunks::chunk& stored) {
    chunks::chunk_input_stream in(stored);
    check_header(in, chunk_tag, chunk_version, chunk_record_bytes);
    marker_list_ptr list(new marker_list());
    list->last_id_ = int32_t(in.read_uint32());
    list->length_ = int32_t(in.read_uint32());
    while (!in.at_end()) {
        const chunks::chunk sub = in.next_chunk();
        if (sub.get_size() != 0) list->push_back(marker::read_chunk(sub));
    }
    return list;
}

chunks::chunk marker_list::write_chunk() const {
    chunks::mutable_chunk out(chunk_tag);
    out.append_uint32(chunk_version);
    out.append_uint32(uint32_t(last_id_));
    out.append_uint32(uint32_t(length_));
    for (const marker_ptr& m : markers_) out.append_chunk(m->write_chunk());
    return out;
}

// --- lookup ------------------------------------------------------------------------------

marker_lookup::marker_lookup(const marker_list_ptr& list) : list_(list ? list : marker_list_ptr(new marker_list())) {
    for (std::size_t i = 0; i < list_->size(); ++i) {
        const marker_ptr& m = list_->at(i);
        if (!m || (m->get_flags() & marker::flag_removed) || m->get_start() == m->get_end()) continue;
        markers_.push_back(m);
        if (!m->get_name().empty()) by_name_[m->get_name()] = m;
    }
}

marker_lookup_ptr marker_lookup::create(const marker_list& list) {
    return marker_lookup_ptr(new marker_lookup(marker_list_ptr(new marker_list(list))));
}

marker_ptr marker_lookup::find_by_id(int32_t id) const {
    for (const marker_ptr& m : markers_)
        if (m->get_id() == id) return m;
    return {};
}

marker_ptr marker_lookup::find_at(int32_t frame) const {
    for (const marker_ptr& m : markers_)
        if (m->get_start() <= frame && frame < m->get_end()) return m;
    return {};
}

marker_ptr marker_lookup::get(const std::string& name) const {
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? marker_ptr() : found->second;
}

} // namespace tools
