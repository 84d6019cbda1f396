#include "engine/mixer/mixer_groups.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/chunks/chunk.h"

namespace dsp::mixer {

namespace {

constexpr uint32_t mcgc_tag = chunks::make_tag("mcgc");
constexpr uint32_t mgci_tag = chunks::make_tag("mgci");
constexpr std::size_t name_field = 64;
constexpr std::size_t name_stored = 31;

} // namespace

void channel_group::add_member(int32_t channel_id, float value) {
    const bool known = std::any_of(members.begin(), members.end(),
                                   [channel_id](const auto& m) { return m.channel_id == channel_id; });
    if (!known) members.push_back({channel_id, value, value});
}

void channel_group::remove_member(int32_t channel_id) {
    auto it = std::find_if(members.begin(), members.end(),
                           [channel_id](const auto& m) { return m.channel_id == channel_id; });
    if (it != members.end()) members.erase(it);
}

float channel_group::get_level(const std::function<bool(int32_t, float&)>& volume_of) const {
    for (const channel_group_member& m : members) {
        float db = 0.0f;
        if (volume_of(m.channel_id, db)) return db - m.offset;
    }
    return 0.0f;
}

bool channel_group::write_chunk(uint8_t* buffer, uint32_t room) const {
    const uint32_t size = get_chunk_size();
    if (room < size) return false;
    std::memset(buffer, 0, size);
    chunks::store_tag(buffer, mgci_tag);
    chunks::write_be32(buffer + 4, size - 8);
    chunks::write_be32(buffer + 8, channel_group_list::version);
    std::memcpy(buffer + 12, name.data(), std::min(name.size(), name_stored));
    chunks::write_be32(buffer + 76, uint32_t(id));
    chunks::write_be32(buffer + 80, uint32_t(members.size()));
    chunks::write_be32(buffer + 84, uint32_t(flags));
    uint8_t* p = buffer + record_header;
    for (const channel_group_member& m : members) {
        chunks::write_be32(p, uint32_t(m.channel_id));
        chunks::write_be32(p + 4, std::bit_cast<uint32_t>(m.offset));
        chunks::write_be32(p + 8, std::bit_cast<uint32_t>(m.drag_reference));
        p += member_size;
    }
    return true;
}

channel_group channel_group::read_chunk(const uint8_t* record, uint64_t size) {
    channel_group g;
    if (size < 12 + name_field) return g;
    const auto* end = static_cast<const uint8_t*>(std::memchr(record + 12, 0, name_field));
    g.name.assign(reinterpret_cast<const char*>(record + 12), end ? std::size_t(end - (record + 12)) : name_field);
    if (chunks::read_be32(record + 8) != channel_group_list::version || size < record_header) return g;
    g.id = int32_t(chunks::read_be32(record + 76));
    g.flags = int32_t(chunks::read_be32(record + 84));
    // The stored count is trusted only as far as the record holds members.
    const uint64_t count = std::min<uint64_t>(chunks::read_be32(record + 80), (size - record_header) / member_size);
    g.members.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = record + record_header + i * member_size;
        g.members.push_back({int32_t(chunks::read_be32(p)), std::bit_cast<float>(chunks::read_be32(p + 4)),
                             std::bit_cast<float>(chunks::read_be32(p + 8))});
    }
    return g;
}

channel_group_list::channel_group_list() { groups_.push_back({"all channels", channel_group::all_channels_id, {}, 0}); }

channel_group* channel_group_list::find(int32_t id) noexcept {
    auto it = std::find_if(groups_.begin(), groups_.end(), [id](const auto& g) { return g.id == id; });
    return it == groups_.end() ? nullptr : &*it;
}

const channel_group* channel_group_list::find_by_prefix(std::string_view text) const noexcept {
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [text](const auto& g) { return std::string_view(g.name).starts_with(text); });
    return it == groups_.end() ? nullptr : &*it;
}

std::string channel_group_list::unique_name(std::string_view prefix) const {
    int64_t n = 1;
    for (const channel_group& g : groups_) {
        if (g.name.size() < prefix.size() + 2 || !std::string_view(g.name).starts_with(prefix)) continue;
        int64_t number = 0;
        for (std::size_t i = prefix.size() + 1; i < g.name.size() && g.name[i] >= '0' && g.name[i] <= '9'; ++i)
            number = std::min<int64_t>(number * 10 + (g.name[i] - '0'), INT32_MAX);
        n = std::max(n, number);
    }
    for (;;) {
        std::string candidate = std::string(prefix) + " " + std::to_string(n);
        if (find_by_prefix(candidate) == nullptr) return candidate;
        ++n;
    }
}

int32_t channel_group_list::append(const channel_group& group) {
    // A stored counter at the top would wrap into the ids of "all channels" and the stored groups.
    if (last_id_ < INT32_MAX) ++last_id_;
    groups_.push_back(group);
    groups_.back().id = last_id_;
    return last_id_;
}

void channel_group_list::remove(int32_t id) {
    auto it = std::find_if(groups_.begin(), groups_.end(), [id](const auto& g) { return g.id == id; });
    if (it != groups_.end()) groups_.erase(it);
}

uint32_t channel_group_list::get_chunk_size() const noexcept {
    uint32_t size = header_size;
    for (const channel_group& g : groups_) size += g.get_chunk_size();
    return size;
}

bool channel_group_list::write_chunk(uint8_t* buffer, uint32_t room) const {
    const uint32_t size = get_chunk_size();
    if (room < size) return false;
    std::memset(buffer, 0, header_size);
    chunks::store_tag(buffer, mcgc_tag);
    chunks::write_be32(buffer + 4, size - 8);
    chunks::write_be32(buffer + 8, version);
    chunks::write_be32(buffer + 12, uint32_t(last_id_));
    chunks::write_be32(buffer + 16, uint32_t(groups_.size()));
    uint32_t at = header_size;
    for (const channel_group& g : groups_) {
        g.write_chunk(buffer + at, size - at);
        at += g.get_chunk_size();
    }
    return true;
}

void channel_group_list::read_chunk(const uint8_t* chunk, uint64_t size) {
    groups_.clear();
    if (size < header_size || chunks::read_be32(chunk + 8) != version) return;
    last_id_ = int32_t(chunks::read_be32(chunk + 12));
    const uint64_t stored = chunks::read_be32(chunk + 16);
    uint64_t at = header_size;
    // Every record takes at least its 8-byte header, so the chunk bounds the count.
    for (uint64_t i = 0; i < stored && size - at >= 8; ++i) {
        const uint64_t record = uint64_t(chunks::read_be32(chunk + at + 4)) + 8;
        if (record > size - at) break;
        groups_.push_back(channel_group::read_chunk(chunk + at, record));
        at += record;
    }
}

} // namespace dsp::mixer
