#pragma once
// Keyswitches: keys that make no sound of their own but choose which sections sound. Each
// keyswitch section names a key; pressing it unmutes the sections of that key and mutes the
// other keyswitch sections. The key's mode says how long a switch lasts: until the next
// keyswitch (default), for the next note only (next note), or while the key is held (hold).
//
// One engine per layer. Every operation walks the layer's sections in list order, given as a
// range whose elements are sections (keygroup) or pointers to them. The layer section (id -1)
// can learn a key but never takes part in the switching.
#include <array>
#include <cstdint>
#include <memory>

#include "voice/keygroup.h"

namespace dsp::sampler {

class keyswitch_engine {
public:
    // Section flags the engine reads and writes.
    static constexpr uint32_t flag_muted_by_keyswitch = keygroup::flag_keyswitch_muted;
    static constexpr uint32_t flag_keyswitch_on = keygroup::flag_keyswitch_on;
    // Keyswitch keys of sections besides 0..127.
    static constexpr int32_t no_key = keygroup::keyswitch_none;
    static constexpr int32_t learn_key = keygroup::keyswitch_learn;
    static constexpr int32_t layer_section_id = keygroup::layer_section_id;

    enum mode : int32_t { mode_default = 0, mode_next_note = 1, mode_hold = 2 };

    virtual ~keyswitch_engine() = default;

    // Key tables and layer keyswitch from the sections; an unmuted keyswitch section's key
    // becomes the current key. Pending mode, countdown and last key stay as they are.
    template <class It>
    void rebuild(It first, It end) {
        rebuild_tables(first, end, false);
    }
    // The same, and every unmuted keyswitch section also becomes the last key.
    template <class It>
    void rebuild_and_reset(It first, It end) {
        rebuild_tables(first, end, true);
    }

    // Every section waiting to learn (key -10) takes `key`; true when one did.
    template <class It>
    bool learn(It first, It end, int32_t key) {
        bool learned = false;
        for (It it = first; it != end; ++it) learned = learn_section(section(*it), key) || learned;
        return learned;
    }
    // The same for one section; a key outside 0..127 is never learned.
    template <class Section>
    bool learn_section(Section& s, int32_t key) {
        if (s.keyswitch_key != learn_key || !is_key(key)) return false;
        s.keyswitch_key = key;
        if (s.get_id() == layer_section_id) layer_keyswitch_ = true;
        // Sections of one key share one mode: the first one's.
        if (key_used_[std::size_t(key)])
            s.keyswitch_mode = key_mode_[std::size_t(key)];
        else
            key_mode_[std::size_t(key)] = s.keyswitch_mode;
        s.set_flag(flag_keyswitch_on, true);
        key_used_[std::size_t(key)] = true;
        return true;
    }

    // A key goes down: true when it is a keyswitch key (or a section learned it). The
    // sections of the key sound, the other keyswitch sections are muted.
    template <class It>
    bool press(It first, It end, int32_t key) {
        const bool learned = learn(first, end, key);
        if (!is_key(key) || !key_used_[std::size_t(key)]) return learned;
        last_key_ = key;
        pending_mode_ = key_mode_[std::size_t(key)];
        countdown_ = 2;
        if (pending_mode_ == mode_default) current_key_ = key;
        unmute_only(first, end, key);
        return true;
    }

    // Once per note-on, the keyswitch key's own included: true when a next-note switch ended
    // and the current key's sections sound again.
    template <class It>
    bool count_note(It first, It end) {
        const int32_t before = countdown_;
        if (countdown_ > 0) --countdown_; // held at 0: a long session never overflows it
        if (pending_mode_ != mode_next_note || before != 1) return false;
        restore_current(first, end);
        pending_mode_ = mode_default;
        return true;
    }

    // A key goes up: true when it ends a hold-mode switch.
    template <class It>
    bool release(It first, It end, int32_t key) {
        if (pending_mode_ != mode_hold || key != last_key_) return false;
        restore_current(first, end);
        pending_mode_ = mode_default;
        return true;
    }

    // The current key's sections sound, the other keyswitch sections are muted.
    template <class It>
    void restore_current(It first, It end) {
        unmute_only(first, end, current_key_);
    }

    bool has_layer_keyswitch() const noexcept { return layer_keyswitch_; }
    bool is_key_used(int32_t key) const noexcept { return is_key(key) && key_used_[std::size_t(key)]; }
    int32_t get_key_mode(int32_t key) const noexcept { return is_key(key) ? key_mode_[std::size_t(key)] : 0; }
    int32_t get_current_key() const noexcept { return current_key_; }
    int32_t get_pending_mode() const noexcept { return pending_mode_; }
    int32_t get_countdown() const noexcept { return countdown_; }
    int32_t get_last_key() const noexcept { return last_key_; }

private:
    static bool is_key(int32_t key) noexcept { return key >= 0 && key < 128; }

    template <class S>
    static S& section(S& s) noexcept {
        return s;
    }
    template <class S>
    static S& section(S* s) noexcept {
        return *s;
    }
    template <class S>
    static S& section(const std::unique_ptr<S>& s) noexcept {
        return *s;
    }

    template <class It>
    void rebuild_tables(It first, It end, bool set_last_key) {
        layer_keyswitch_ = false;
        key_used_.fill(false);
        key_mode_.fill(0);
        for (It it = first; it != end; ++it) {
            const auto& s = section(*it);
            const int32_t key = s.keyswitch_key;
            const bool on = s.has_flag(flag_keyswitch_on);
            if (s.get_id() == layer_section_id) {
                if (key != learn_key && key != no_key && on) layer_keyswitch_ = true;
                continue;
            }
            if (!is_key(key) || !on) continue;
            key_used_[std::size_t(key)] = true;
            key_mode_[std::size_t(key)] = s.keyswitch_mode;
            if (!s.has_flag(flag_muted_by_keyswitch)) {
                current_key_ = key;
                if (set_last_key) last_key_ = key;
            }
        }
    }

    template <class It>
    void unmute_only(It first, It end, int32_t key) {
        for (It it = first; it != end; ++it) {
            auto& s = section(*it);
            if (s.get_id() == layer_section_id || s.keyswitch_key == no_key || !s.has_flag(flag_keyswitch_on))
                continue;
            s.set_flag(flag_muted_by_keyswitch, s.keyswitch_key != key);
        }
    }

    bool layer_keyswitch_ = false;
    std::array<bool, 128> key_used_{};
    std::array<int32_t, 128> key_mode_{};
    int32_t current_key_ = -1;
    int32_t pending_mode_ = mode_default;
    int32_t countdown_ = 0;
    int32_t last_key_ = -1;
};

} // namespace dsp::sampler
