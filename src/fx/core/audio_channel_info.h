#pragma once
// A channel configuration: a speaker layout id (0 mono, 1 stereo, 2..84 the surround and
// multi-channel layouts, -1 none) and its channel count.
//
// The layout table also gives each layout its display names and its channel order as speaker
// positions (0 L, 1 R, 2 C, 3 LFE, 4 Ls, 5 Rs, 6 L2, 7 R2, 8 Cs/S, 9 Lc, 10 Rc, 10 + n the
// n-th channel of a layout without named speakers). Audio is routed between layouts by
// position: channel i of layout B takes the channel of layout A that carries the position
// channel i of B carries, or nothing when A has no such speaker.
#include <cstdint>

#include "vst/vst_interface.h"

namespace dsp::sampler {

class audio_channel_info {
public:
    static constexpr int32_t layout_count = 85;
    static constexpr int32_t position_count = 43;
    // A routing target that feeds both L and R; it belongs to no layout, only to the name table.
    static constexpr int32_t position_left_and_right = 43;
    static constexpr int32_t first_generic_layout = 29; // "1 channel"; id 28 + n holds n channels
    static constexpr int32_t last_generic_layout = 60;  // "32 channels"
    enum position : int32_t {
        pos_l = 0,
        pos_r = 1,
        pos_c = 2,
        pos_lfe = 3,
        pos_ls = 4,
        pos_rs = 5,
        pos_l2 = 6,
        pos_r2 = 7,
        pos_cs = 8,
        pos_lc = 9,
        pos_rc = 10,
        pos_generic_1 = 11,
    };

    // The channel count comes from the layout table; ids outside it have no channels.
    explicit audio_channel_info(int32_t layout_id = 1) noexcept;
    audio_channel_info(int32_t layout_id, int32_t channel_count) noexcept
        : layout_id_(layout_id), channel_count_(channel_count) {}

    // The layout of 1..9 channels; none (-1, 0 channels) for other counts.
    static audio_channel_info from_channel_count(int32_t channels) noexcept;
    static int32_t channels_of_layout(int32_t layout_id) noexcept;

    void set_none() noexcept {
        layout_id_ = -1;
        channel_count_ = 0;
    }

    int32_t get_layout_id() const noexcept { return layout_id_; }
    int32_t get_channel_count() const noexcept { return channel_count_; }

    bool operator==(const audio_channel_info&) const noexcept = default;

    // ---- the layout table --------------------------------------------------------------------
    // Menu names; "" for an id outside the table.
    static const char* long_name(int32_t layout_id) noexcept;
    static const char* short_name(int32_t layout_id) noexcept;
    // "L" .. "Ch. 32", and "L + R" for position 43; "" outside.
    static const char* position_name(int32_t position) noexcept;

    // The speaker tables: the position channel i of a layout carries, and the channel of a
    // layout that carries a position. Both give -1 for none and for anything outside the tables.
    static int32_t position_of_channel(int32_t layout_id, int32_t channel) noexcept;
    static int32_t channel_of_position(int32_t layout_id, int32_t position) noexcept;
    // The source channel that feeds channel i of the destination layout: -1 when the source
    // has no speaker at that channel's position.
    static int32_t routed_channel(int32_t source_layout, int32_t destination_layout, int32_t channel) noexcept {
        return channel_of_position(source_layout, position_of_channel(destination_layout, channel));
    }

    // ---- the VST 2.4 speaker arrangements ------------------------------------------------------
    // The arrangement type the effect slot requests for a layout; kSpeakerArrEmpty for none.
    static int32_t vst_arrangement_of(int32_t layout_id) noexcept;
    // The layout the effect slot then uses for the hosted plug-in's channels; -1 for none.
    static int32_t hosted_layout_of(int32_t layout_id) noexcept;
    // The layout of an arrangement type; none for a type without one.
    static audio_channel_info layout_of_vst_arrangement(int32_t type) noexcept;

private:
    int32_t layout_id_;
    int32_t channel_count_;
};

// Room for the nine speakers of the 8.1 arrangements: one more than the interface's record
// declares, in one block so that the record's speaker array runs on into the extra slot.
struct vst_speaker_arrangement_storage {
    VstSpeakerArrangement record;
    VstSpeakerProperties extra;
};
static_assert(sizeof(vst_speaker_arrangement_storage) == sizeof(VstSpeakerArrangement) + sizeof(VstSpeakerProperties));

// Fills the record for arrangement types 0..27: type, channel count and one speaker record per
// channel (speaker type and name, every other byte 0). speaker_room is how many speaker records
// the caller's block holds; a type needing more, or any other type, leaves the record unchanged
// and returns false.
bool build_vst_arrangement(int32_t type, VstSpeakerArrangement* record, int32_t speaker_room) noexcept;
inline bool build_vst_arrangement(int32_t type, vst_speaker_arrangement_storage& storage) noexcept {
    return build_vst_arrangement(type, &storage.record, 9);
}

} // namespace dsp::sampler
