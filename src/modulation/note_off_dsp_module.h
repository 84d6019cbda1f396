#pragma once
// The note-off module (type 8, "TIME MOD" in the rack): a modulation source that measures
// playing time. For each key (and for any key) it keeps when notes started and ended, on a
// 64-bit monotonic millisecond clock, and gives voice preparation a value 0..1 that grows
// with the time between the two events its mode names, between a minimum and a maximum time.
//
// Chunk: 'dsmd' (type 8, data version 1001), 144 bytes plus the preset name, big-endian:
//   96 mode  100 minimum ms (float)  104 maximum ms (float)  108 zero  128 'strn' preset name
// Time stamps are not stored.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_module.h"

namespace dsp::sampler {

enum note_off_mode : int32_t {
    poly_note_on_note_off = 0, // the key's last note-on to its last note-off
    poly_note_on_note_on = 1,  // the key's last two note-ons
    poly_note_off_note_on = 2, // the key's last note-off to its last note-on
    mono_note_on_note_on = 3,  // the last two note-ons of any key
    mono_note_off_note_on = 4, // the last note-off of any key to the last note-on of any key
};
inline constexpr int32_t note_off_mode_count = 5;

class note_off_dsp_module final : public dsp_module {
public:
    static constexpr int32_t type_id = module_note_off;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t payload_end = 128;
    static constexpr std::size_t any_key = 128;

    note_off_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags, int32_t mode,
                        float minimum_ms, float maximum_ms, media_synchronization* clock);

    // The rack's add menu: id 0, open, mode 0, 0 to 10000 ms.
    static std::unique_ptr<note_off_dsp_module> create_for_rack(const std::string& display_name,
                                                                media_synchronization* clock);
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    // "poly note on - note off", ... for modes 0..4 (and their short forms); null otherwise.
    static const char* mode_label(int32_t mode) noexcept;
    static const char* mode_short_label(int32_t mode) noexcept;

    void note_on(const midi::midi_message& message) override;
    void note_off(const midi::midi_message& message) override;
    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "note off"; }
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}
    void set_sample_rate(float rate) override;
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    // The same as note_on / note_off with the time given (milliseconds of the monotonic clock).
    void note_on_at(int32_t key, uint64_t now_ms) noexcept;
    void note_off_at(int32_t key, uint64_t now_ms) noexcept;

    // 0..1 for a key 0..127 (0 for any other), as the mode measures it.
    float get_value(int32_t key) const noexcept;
    bool is_value_ready() const noexcept { return value_ready_; }

    int32_t get_mode() const noexcept { return mode_.load(); }
    // Modes outside 0..4 are clamped.
    void set_mode(int32_t mode) noexcept;
    const values::time_frames<1>& get_minimum() const noexcept { return minimum_; }
    const values::time_frames<1>& get_maximum() const noexcept { return maximum_; }
    // Parameters 0 and 1: whole milliseconds over each time's range.
    void set_minimum_normalized(float value) noexcept { minimum_.set_normalized(value); }
    void set_maximum_normalized(float value) noexcept { maximum_.set_normalized(value); }

    // Milliseconds of the monotonic clock; never 0, which stands for "never".
    static uint64_t now_ms() noexcept;

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    using stamps = std::array<uint64_t, 129>;
    static void stamp(stamps& previous, stamps& last, std::size_t index, uint64_t now) noexcept;

    // The editor writes it while the rendering thread reads it.
    shared_field<int32_t> mode_{poly_note_on_note_off};
    values::time_frames<1> minimum_;
    values::time_frames<1> maximum_;
    stamps previous_on_{};
    stamps last_on_{};
    stamps previous_off_{};
    stamps last_off_{};
    bool value_ready_ = false;
};

} // namespace dsp::sampler
