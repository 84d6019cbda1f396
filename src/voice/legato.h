#pragma once
// Legato definitions: how a layer plays connected notes within a key range. A new note played
// while another is held hands over to the upward or downward target section (or the second
// pair, by chance), with the start offset, fade and delay times given here, and the previous
// note's voices fade out. Stored as 192-byte raw records "lgto", a layer's list of them as the
// block "ltlc".
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/chunks/chunk.h"
#include "fx/core/parameter_values.h"
#include "modulation/dsp_module.h"
#include "modulation/legato_history.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"

namespace dsp::sampler {

class legato : public performance {
public:
    static constexpr uint32_t raw_tag = chunks::make_tag("lgto");
    static constexpr uint32_t raw_size = 192;
    static constexpr uint32_t version = 1000;
    // Records that carry the extra target and chance 2.
    static constexpr uint32_t extra_version = 1010;
    static constexpr uint32_t name_limit = 31;
    // The times' rate until the layer gives the legato its own.
    static constexpr float initial_rate = 44100.0f;

    static constexpr int32_t flag_bypass = 1;

    // The resolved targets, in the order the routing rebuild fills them.
    enum target : std::size_t {
        target_attached,
        target_up,
        target_down,
        target_second_up,
        target_second_down,
        target_extra,
        target_count,
    };

    legato(std::string_view name, int32_t id);
    // A raw record of `available` bytes (at least 192, big-endian). Throws err::runtime_error
    // for another tag, a short record or a version above 1010.
    legato(const uint8_t* record, std::size_t available);
    // Every setting, the ids, the name and the targets; the note buffer starts empty.
    legato(const legato& other);
    legato& operator=(const legato&) = delete;
    ~legato() override;

    void note_on() override {}
    void note_off() override {}

    // Writes the 192-byte record; false, nothing written, when capacity is below it.
    bool write_raw(void* buffer, std::size_t capacity) const;
    // 1010 when the extra target or chance 2 is set, else 1000.
    uint32_t raw_version() const noexcept;

    // Index 0 is the bypass switch, on from 0.5.
    void set_automation_value(int32_t index, float value) noexcept;
    tagged_value get_automation_value(int32_t index) const noexcept;

    // The frames into the sample a legato voice starts at, for a draw r in [0, 1): the start
    // offset and the random part, which may be negative.
    int64_t start_offset_frames(double r) const noexcept;
    // The same at another rate (a voice's sample rate).
    int64_t start_offset_frames(double rate, double r) const noexcept;
    // Recomputes every time's frames.
    void set_sample_rate(float sample_rate) noexcept;

    const std::string& get_name() const noexcept { return name_; }
    void set_name(std::string_view name) { name_ = name; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    bool is_bypassed() const noexcept { return (flags & flag_bypass) != 0; }

    // The routing rebuild: each target id becomes the section with that id, or the alternate
    // that owns it when it is an alternate's own section; an id that names no section gives
    // none. The attached section points back to this definition. `alternates` is the layer's
    // alternate list, of alternates or pointers to them.
    template <class Alternates>
    void resolve_targets(const keygroups& sections, Alternates& alternates) {
        resolve_targets_with(sections, [&](int32_t owner) -> alternate* {
            for (auto& a : alternates)
                if (alternate& found = as_alternate(a); found.get_id() == owner) return &found;
            return nullptr;
        });
    }
    performance* get_target(target which) const noexcept { return targets_[which]; }
    void set_target(target which, performance* p) noexcept { targets_[which] = p; }
    legato_note_buffer& note_buffer() noexcept { return notes_; }
    const legato_note_buffer& note_buffer() const noexcept { return notes_; }

    int32_t lowest_key = 0;
    int32_t highest_key = 127;
    values::integer<-60, 60> transpose{0};
    values::time_frames<100> start_offset{50.0f, initial_rate, 0.0f, 99000.0f};
    values::time_frames<100> random_start_range{0.0f, initial_rate, -9000.0f, 9000.0f};
    values::time_frames<100> fade_in_time{35.0f, initial_rate, 2.0f, 99000.0f};
    values::straight_float<-100, 100, 10> fade_in_curve{0.0f};
    // The fade the note path puts on the previous note's voices.
    values::time_frames<100> fade_time{40.0f, initial_rate, 2.0f, 99000.0f};
    values::straight_float<-100, 100, 100> fade_level{0.0f};
    values::time_frames<100> delay{0.0f, initial_rate, 0.0f, 99000.0f};
    int32_t second_up_id = 0;
    values::time_frames<100> fade_out_time{2.0f, initial_rate, 2.0f, 99000.0f};
    int32_t ghost_key = -1;
    int32_t flags = 0;
    // Percent chances the note path compares with a draw: the second pair, the extra target.
    values::straight_float<0, 100, 10> chance{0.0f};
    values::straight_float<0, 100, 10> chance_2{0.0f};
    int32_t second_down_id = 0;
    int32_t up_id = 0;
    int32_t down_id = 0;
    int32_t attached_id = 0;
    int32_t extra_id = 0;

private:
    template <class F>
    void resolve_targets_with(const keygroups& sections, F&& alternate_of) {
        const int32_t ids[target_count] = {attached_id, up_id, down_id, second_up_id, second_down_id, extra_id};
        for (std::size_t i = 0; i < target_count; ++i) {
            keygroup* section = sections.find_by_id(ids[i]);
            alternate* owner = nullptr;
            if (section && !section->is_layer_section() && section->get_owner_alternate() != 0)
                owner = alternate_of(section->get_owner_alternate());
            targets_[i] = owner ? static_cast<performance*>(owner) : section;
        }
        if (keygroup* attached = sections.find_by_id(attached_id)) attached->legato_definition = this;
    }
    static alternate& as_alternate(alternate& a) noexcept { return a; }
    static alternate& as_alternate(alternate* a) noexcept { return *a; }
    static alternate& as_alternate(const std::unique_ptr<alternate>& a) noexcept { return *a; }

    std::string name_;
    int32_t id_ = 0;
    std::array<performance*, target_count> targets_{};
    legato_note_buffer notes_;
};

// A layer's legato definitions, in list order.
class legato_list {
public:
    static constexpr uint32_t block_tag = chunks::make_tag("ltlc");
    static constexpr uint32_t block_version = 1000;
    // Tag, size, version, count and 16 zero bytes.
    static constexpr uint32_t header_size = 32;

    // Reads an "ltlc" block (its payload after the tag and size words) and appends one
    // definition per record, in record order. Another tag throws err::runtime_error; another
    // version appends nothing. A bad record stops the reading with its error; the definitions
    // appended before it stay.
    void append_raw(const chunks::chunk& block);

    // The whole block, header included: 32 + 192 per definition.
    uint32_t raw_size() const noexcept { return header_size + legato::raw_size * uint32_t(items_.size()); }
    // False, nothing written, when capacity is below raw_size().
    bool write_raw(void* buffer, std::size_t capacity) const;

    void add(std::unique_ptr<legato> item) { items_.push_back(std::move(item)); }
    // Takes the first definition with that id out of the list; null when none has it.
    std::unique_ptr<legato> take(int32_t id);
    // Takes every definition out, in list order.
    std::vector<std::unique_ptr<legato>> take_all() noexcept { return std::exchange(items_, {}); }
    // The first definition with that id; null when none has it.
    legato* find(int32_t id) const noexcept;
    std::size_t size() const noexcept { return items_.size(); }
    legato& operator[](std::size_t i) const noexcept { return *items_[i]; }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

private:
    std::vector<std::unique_ptr<legato>> items_;
};

} // namespace dsp::sampler
