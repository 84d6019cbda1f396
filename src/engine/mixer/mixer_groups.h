#pragma once
// Channel groups: named sets of mixer channels whose volumes the mixer views move together,
// each member with its level offset in dB. The list starts with "all channels" (id -1), which
// every channel the mixer makes joins. Stored as an 'mcgc' chunk of 'mgci' records.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dsp::mixer {

struct channel_group_member {
    int32_t channel_id = 0;
    float offset = 0.0f;
    float drag_reference = 0.0f;
};

struct channel_group {
    static constexpr int32_t all_channels_id = -1;
    static constexpr int32_t flag_active = 1;
    static constexpr uint32_t record_header = 128;
    static constexpr uint32_t member_size = 12;

    std::string name;
    int32_t id = 0;
    std::vector<channel_group_member> members;
    int32_t flags = 0;

    // Appends {id, value, value} unless the channel is a member already.
    void add_member(int32_t channel_id, float value);
    // The first member with the id; the rest keep their order.
    void remove_member(int32_t channel_id);
    // The volume of the first member whose channel exists less its offset; 0 for none.
    // volume_of answers false for a channel that does not exist.
    float get_level(const std::function<bool(int32_t, float&)>& volume_of) const;

    uint32_t get_chunk_size() const noexcept { return record_header + member_size * uint32_t(members.size()); }
    bool write_chunk(uint8_t* buffer, uint32_t room) const;
    // From a whole 'mgci' record of size bytes; members beyond the record are not read.
    static channel_group read_chunk(const uint8_t* record, uint64_t size);
};

class channel_group_list {
public:
    static constexpr uint32_t header_size = 44;
    static constexpr uint32_t version = 1000;

    channel_group_list();

    std::vector<channel_group>& get_groups() noexcept { return groups_; }
    const std::vector<channel_group>& get_groups() const noexcept { return groups_; }
    int32_t get_last_id() const noexcept { return last_id_; }
    void set_last_id(int32_t id) noexcept { last_id_ = id; }
    void clear() noexcept { groups_.clear(); }
    channel_group* find(int32_t id) noexcept;
    // The first group whose name begins with the text, or null.
    const channel_group* find_by_prefix(std::string_view text) const noexcept;
    // "prefix n" past every number already in use after the prefix.
    std::string unique_name(std::string_view prefix) const;
    // A copy of the group at the end, under the next id (the counter counts up first); the id.
    int32_t append(const channel_group& group);
    // The first group of the id; nothing when there is none.
    void remove(int32_t id);

    uint32_t get_chunk_size() const noexcept;
    bool write_chunk(uint8_t* buffer, uint32_t room) const;
    // Replaces the list with a whole 'mcgc' chunk of size bytes; another version leaves it empty.
    void read_chunk(const uint8_t* chunk, uint64_t size);

private:
    std::vector<channel_group> groups_;
    int32_t last_id_ = 0;
};

} // namespace dsp::mixer
