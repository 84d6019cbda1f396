#pragma once
// A layer's scale: one text per step (cents, or a frequency ratio such as "3/2"), the steps per
// period, a root key and options, and the two tables of pitch offsets in semitones that voice
// preparation adds to each key's equal-tempered pitch. Stored as the chunk "turc" inside layer
// chunks and tuning preset files.
//
// Voices read the pitch tables on the audio thread while the editor, a loader or the host's
// chunk call changes the tuning. The two tables are therefore never rewritten in place: every
// change builds a new pair aside and publishes it with one atomic pointer swap, and the pair it
// replaces is freed by the changing thread once no reader holds it any more. A reader sees the
// old pair or the new one, never a mix. The texts and options are the editing threads' alone.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/chunks/chunk.h"
#include "base/strings/fixed_string.h"
#include "fx/core/parameter_values.h"

class tuning {
public:
    using step_text = strings::fixed_string<32>;
    using step_table = std::array<step_text, 129>;
    using pitch_table = std::array<float, 129>;

    static constexpr uint32_t chunk_tag = chunks::make_tag("turc");
    static constexpr uint32_t chunk_version = 1101;
    static constexpr uint32_t undescribed_version = 1100;
    static constexpr uint32_t legacy_version = 1000;
    // Header, options, both step tables and the description length; the description follows.
    static constexpr uint32_t fixed_size = 8388;
    static constexpr uint32_t name_limit = 31;
    // Longer descriptions are cut, so that a chunk's size always fits its size word.
    static constexpr std::size_t description_limit = 65536;
    static constexpr int32_t key_count = 129;

    // Flags bit: the two step tables give different pitch tables.
    static constexpr int32_t flag_two_tables = 1;

    // Both tables together: what one voice start reads.
    struct pitch_tables {
        pitch_table a{};
        pitch_table b{};
    };

    tuning();
    // Throws err::runtime_error for another tag, an unknown version or a chunk too short for
    // what its version holds.
    explicit tuning(const chunks::chunk& chunk);
    // Copies publish a pair of their own.
    tuning(const tuning& other);
    tuning& operator=(const tuning& other);
    ~tuning();
    // Exchanges everything; each side's readers keep the pair they hold until they are done.
    void swap(tuning& other) noexcept;

    // Equal temperament, 24 steps, name "standard", the default step texts.
    void reset();
    // Entry i of both tables: i x 100 cents; entry 12 "2/1", entry 24 "4/1"; no description.
    void set_default_labels();
    // Recomputes both pitch tables from the step texts, the steps, the root key and the options,
    // and publishes them. Not on the audio thread (allocates, and waits for readers to leave).
    void update_table();

    // Cents of a step text: -1 for an empty text, the leading decimal number (0 when none), or
    // 1200 x log2(a/b) for "a/b". A ratio that is not positive, or whose denominator is 0 or
    // missing, is no interval: 0 cents.
    static double parse_cents(std::string_view text);
    // Appends the digits of a typed text to a step text, "." for "," or ".", "/" for "/";
    // drops everything else (and whatever no longer fits).
    static void filter_step_text(std::string_view typed, step_text& into);

    // A typed text for entry `entry` (0..128) of the first or the second step table: filtered
    // as above, then refused when nothing is left or when it is a ratio whose numerator is
    // empty or 0 (no interval: minus infinity cents). Accepted: stored, both pitch tables
    // recomputed, the tuning marked modified. False, nothing changed, when refused.
    bool set_entry_text(int32_t entry, std::string_view typed);
    bool set_second_entry_text(int32_t entry, std::string_view typed);
    // Set by the typed-entry setters; the owner clears it once it has saved.
    bool is_modified() const noexcept { return modified_; }
    void set_modified(bool modified) noexcept { modified_ = modified; }

    // fixed_size + description length.
    uint32_t chunk_size() const noexcept { return fixed_size + uint32_t(description_.size()); }
    // Writes a version-1101 chunk; false, nothing written, when room is below chunk_size().
    bool write_chunk(void* buffer, uint32_t room) const;

    step_table& first_steps() noexcept { return first_; }
    const step_table& first_steps() const noexcept { return first_; }
    step_table& second_steps() noexcept { return second_; }
    const step_table& second_steps() const noexcept { return second_; }
    int32_t get_steps() const noexcept { return steps_.get(); }
    void set_steps(int32_t steps) noexcept { steps_.set(steps); }
    const std::string& get_name() const noexcept { return name_; }
    void set_name(std::string_view name) { name_ = name; }
    int32_t get_flags() const noexcept { return flags_; }
    void set_flags(int32_t flags) noexcept { flags_ = flags; }
    int32_t get_root_key() const noexcept { return root_key_; }
    // Held to the keys 0..128.
    void set_root_key(int32_t key) noexcept { root_key_ = key < 0 ? 0 : key > key_count - 1 ? key_count - 1 : key; }
    int32_t get_mode() const noexcept { return mode_; }
    void set_mode(int32_t mode) noexcept { mode_ = mode; }
    const std::string& get_description() const noexcept { return description_; }
    void set_description(std::string_view text) { description_ = text.substr(0, description_limit); }

    // Semitones to add at the pitch n (a key number with a fraction, held to 0..128): between
    // the two neighbouring keys of one whole published table, a for upward notes, else b. Any
    // thread, the audio thread included: no lock, no allocation, no system call.
    double offset_at(double n, bool upward) const noexcept;

    // Semitones to add to key i's equal-tempered pitch. For the threads that change the tuning
    // (the editor, loaders, tests): the table stays valid until their next change.
    const pitch_table& table_a() const noexcept { return published_.load(std::memory_order_acquire)->a; }
    const pitch_table& table_b() const noexcept { return published_.load(std::memory_order_acquire)->b; }

private:
    void read_legacy(const chunks::chunk& chunk);
    bool set_typed_entry(step_table& table, int32_t entry, std::string_view typed);
    // Makes the pair the published one and frees the pair it replaces once no reader holds it.
    void publish(std::unique_ptr<pitch_tables> tables);
    // Returns once every reader that may have seen the pair published before the last swap
    // has left. The writer lock is held.
    void wait_for_readers() const noexcept;

    step_table first_;
    step_table second_;
    dsp::values::integer<1, 24> steps_{24};
    std::string name_;
    int32_t flags_ = 0;
    int32_t root_key_ = 0;
    int32_t mode_ = 0;
    std::string description_;
    bool modified_ = false;

    // The published pair, owned by current_; replaced under the writer lock only.
    std::atomic<const pitch_tables*> published_{nullptr};
    std::unique_ptr<pitch_tables> current_;
    mutable std::mutex writer_lock_;
    // Readers announce themselves in the counter of the current phase; a writer flips the
    // phase and waits for the other counter to empty, twice, so that no late reader is missed
    // and a stream of new readers cannot hold it up.
    mutable std::atomic<uint32_t> phase_{0};
    mutable std::atomic<uint32_t> readers_[2] = {0, 0};
};
