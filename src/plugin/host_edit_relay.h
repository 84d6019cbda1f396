#pragma once
// The host's edits (audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit) made on the
// editor's and the host's other threads, held for the audio thread to send after its block:
// for a host that can take them only on its process threads (Ardour runs a plug-in's editor on
// a thread of its own, where its touch automation finds no tempo map and crashes).
//
// Each host parameter keeps a record: how many edits began and ended, and its latest value.
// After its block the audio thread sends what came since its last round, parameter by
// parameter from the lowest, each in the order begin, value, end. Values coalesce to the
// latest; edits that began and ended between two rounds go as one begin, the value and one
// end; an edit still open goes on in the next round; an end is never lost. Memory is the 128
// records; nothing is allocated and nothing waits.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/containers/latest_values.h"
#include "vst/vst_interface.h"

namespace oberlune {

class host_edit_relay {
public:
    static constexpr int32_t parameter_count = 128;

    // Begins and ends come from one thread at a time (the editor's); an end without an open
    // edit of its parameter is dropped. Indices outside 0..127 are ignored.
    void begin(int32_t index) noexcept;
    void end(int32_t index) noexcept;
    // Any thread, the audio thread too.
    void value(int32_t index, float value) noexcept;
    // Whether an edit of the parameter has begun and not yet ended (any thread): the musician
    // holds its control, and the host may not know yet, having heard of no begin.
    bool held(int32_t index) const noexcept;

    // The audio thread, after its block: send(opcode, index, value) for everything noted since
    // the last round; send must not throw.
    template <class Send>
    void deliver(Send&& send) noexcept {
        snapshot now;
        take(now);
        for (int32_t index = 0; index < parameter_count; ++index)
            if (now.has_value(index) || now.begun[std::size_t(index)] != sent_begun_[std::size_t(index)] ||
                now.ended[std::size_t(index)] != sent_ended_[std::size_t(index)])
                send_parameter(now, index, send);
    }

private:
    static constexpr std::size_t words = std::size_t(parameter_count) / 64;
    static constexpr uint64_t bit(int32_t index) noexcept { return uint64_t(1) << (index % 64); }

    // What one round found.
    struct snapshot {
        std::array<uint32_t, parameter_count> begun{};
        std::array<uint32_t, parameter_count> ended{};
        std::array<float, parameter_count> values{};
        std::array<uint64_t, words> valued{};
        bool has_value(int32_t index) const noexcept { return (valued[std::size_t(index) / 64] & bit(index)) != 0; }
    };
    void take(snapshot& now) noexcept;

    // One parameter's part of a round, from its counts: the host's open edits that end, whether
    // edits began and ended within the round, and the edits begun that stay open.
    struct parameter_round {
        bool was_open = false;
        uint32_t closing = 0;
        bool whole = false;
        uint32_t opening = 0;
    };
    parameter_round round_of(const snapshot& now, int32_t index) noexcept;

    template <class Send>
    void send_parameter(const snapshot& now, int32_t index, Send& send) noexcept {
        const parameter_round r = round_of(now, index);
        const bool has_value = now.has_value(index);
        const auto automate = [&] {
            if (has_value) send(int32_t(audioMasterAutomate), index, now.values[std::size_t(index)]);
        };
        // An open edit takes the value before it ends.
        if (r.was_open) automate();
        for (uint32_t n = 0; n < r.closing; ++n) send(int32_t(audioMasterEndEdit), index, 0.0f);
        if (r.whole) {
            send(int32_t(audioMasterBeginEdit), index, 0.0f);
            automate();
            send(int32_t(audioMasterEndEdit), index, 0.0f);
        }
        for (uint32_t n = 0; n < r.opening; ++n) send(int32_t(audioMasterBeginEdit), index, 0.0f);
        if (r.opening > 0) automate();
        // A value outside every edit (automation fed back) goes alone.
        if (!r.was_open && !r.whole && r.opening == 0) automate();
    }

    std::array<std::atomic<uint32_t>, parameter_count> begun_{};
    std::array<std::atomic<uint32_t>, parameter_count> ended_{};
    Container::latest_values<float, std::size_t(parameter_count)> values_;
    // The counts the host was sent (audio thread only).
    std::array<uint32_t, parameter_count> sent_begun_{};
    std::array<uint32_t, parameter_count> sent_ended_{};
};

} // namespace oberlune
