#pragma once
// The MIDI input of everything that plays notes (every layer is one). It queues complete
// messages with their time in the block, orders them, lets the MIDI modules see note-ons and
// note-offs first, keeps the held notes offered to the modules with the pedals applied, and
// decodes each message into one typed operation. The typed operations are empty here; the
// layer overrides them.
//
// One block: route_pending(n), then the owner runs its modules and tracks, then
// dispatch_pending(n), which receives what they posted with the block's own messages.
// Threads: producers outside the block append to the incoming list under the input lock;
// everything else belongs to the thread that renders the owner.
#include <cstdint>

#include "modulation/midi_message.h"
#include "modulation/note_list.h"
#include "sys/spin_lock.h"

namespace midi {

class midi_base {
public:
    static constexpr uint8_t no_sustain_controller = 255;

    midi_base();
    midi_base(const midi_base&) = delete;
    midi_base& operator=(const midi_base&) = delete;
    virtual ~midi_base();

    // ---- queueing ----
    // From outside the block (host MIDI): appended under the input lock; a negative offset
    // is queued as 0.
    void add_incoming(const midi_message& message);
    // Both return whether the first pending message was due in this block of n frames.
    bool route_pending(int32_t frames);
    bool dispatch_pending(int32_t frames);

    // The owner's sustain controller, -1..127; -1 matches no controller.
    void set_sustain_controller(int32_t controller) noexcept;
    uint8_t get_sustain_controller() const noexcept { return sustain_controller_; }

    const note_list& get_module_notes() const noexcept { return module_notes_; }
    const note_list& get_consumed_notes() const noexcept { return consumed_notes_; }
    const midi_message_list& get_pending() const noexcept { return pending_; }

    // ---- decoding and routing ----
    // A receiver that hears every channel keeps a held note per key and channel, and its pedals,
    // all-notes-off and all-sound-off act on the notes of their own channel.
    virtual bool hears_every_channel() const noexcept { return false; }
    // What a channel message's pedal or reset acts on: its channel, or every channel for a
    // receiver that merges them.
    int32_t scope_of(const midi_message& message) const noexcept {
        return hears_every_channel() ? int32_t(message.channel()) : every_channel;
    }
    virtual void receive_message(midi_message& message);
    virtual void route_message(midi_message& message);

    // ---- typed operations (empty here) ----
    // `scope`: the channel whose notes the operation acts on, or every_channel (scope_of).
    virtual void modulation_wheel(int32_t frame_offset, float value);
    virtual void balance(int32_t frame_offset, float value);
    virtual void channel_volume(int32_t frame_offset, float db);
    virtual void all_sound_off(int32_t frame_offset, int32_t scope);
    // The MIDI modules' tracks of the scope stop (all-sound-off, routed before the block).
    virtual void all_sound_off_generators(int32_t frame_offset, int32_t scope);
    virtual void reset_all_controllers(int32_t frame_offset);
    virtual void note_on(const midi_message& message);
    virtual void note_off(const midi_message& message);
    // True when a MIDI module consumed the note; may change the note before it is stored.
    virtual bool module_note_on(held_note& note, int32_t frame_offset);
    virtual void module_note_off(const held_note& note, int32_t frame_offset);
    virtual void legato_pedal(bool on, int32_t frame_offset);
    virtual void poly_pressure(uint8_t key, int32_t frame_offset, float pressure);
    virtual void control_change(uint8_t controller, uint8_t value, int32_t frame_offset);
    virtual void bank_select(int32_t bank, int32_t frame_offset);
    virtual void program_change(uint8_t program, int32_t frame_offset);
    virtual void channel_pressure(int32_t frame_offset, float pressure);
    virtual void pitch_bend(int32_t frame_offset, float value);
    virtual void mtc_quarter_frame(uint8_t data, int32_t frame_offset);
    virtual void song_position(int32_t position, int32_t frame_offset);
    virtual void song_select(uint8_t song, int32_t frame_offset);
    virtual void tune_request(int32_t frame_offset);
    virtual void timing_clock(int32_t frame_offset);
    virtual void timing_tick(int32_t frame_offset);
    virtual void sequence_start(int32_t frame_offset);
    virtual void sequence_continue(int32_t frame_offset);
    virtual void sequence_stop(int32_t frame_offset);
    virtual void active_sensing(int32_t frame_offset);
    virtual void system_reset(int32_t frame_offset);
    virtual void sustain_pedal(bool on, int32_t frame_offset, int32_t scope);
    virtual void sostenuto_pedal(bool on, int32_t frame_offset, int32_t scope);
    // Sostenuto, sustain and legato pedal up, in that order.
    virtual void release_pedals(int32_t frame_offset, int32_t scope);
    virtual void clear_held_notes(int32_t frame_offset, int32_t scope);
    virtual void all_notes_off(int32_t frame_offset, int32_t scope);
    // A message made while a block runs; received in this block when posted before its
    // dispatch (while routing, or by the modules and tracks the owner runs between).
    virtual void post_message(const midi_message& message);
    // The same; a derived receiver also sends it to its MIDI output.
    virtual void post_message_out(const midi_message& message);

    // ---- the module notes, for routing and the owner's resets ----
    // On a receiver that hears every channel the modules hear each channel's keys as its own:
    // a key held on two channels goes up for a module once per channel, with that channel.
    void release_module_notes(int32_t frame_offset);
    void module_notes_off(int32_t frame_offset, int32_t scope);
    void module_sustain(bool on, int32_t frame_offset, int32_t scope);
    void module_sostenuto(bool on, int32_t frame_offset, int32_t scope);
    void reset_module_pedals(int32_t frame_offset, int32_t scope);
    // Every queued and posted message and both held-note lists go (the owner's resets and a
    // change of its MIDI input).
    void clear_queues() noexcept;

private:
    void route_note_on(midi_message& message);
    void route_note_off(midi_message& message);
    void receive_control_change(const midi_message& message);
    // Moves every node of `from` into the pending list in offset order.
    void merge_into_pending(midi_message_list& from) noexcept;
    auto module_note_off_at(int32_t frame_offset) {
        return [this, frame_offset](const held_note& n) { module_note_off(n, frame_offset); };
    }

    midi_message_list incoming_;
    midi_message_list posted_;
    platform::sys::spin_lock input_lock_;
    midi_message_list pending_;
    note_list module_notes_{note_list::every_channel_capacity};
    note_list consumed_notes_{note_list::every_channel_capacity};
    // Controller memory: the last byte of each pair.
    uint8_t volume_coarse_ = 100;
    uint8_t volume_fine_ = 0;
    uint8_t balance_coarse_ = 64;
    uint8_t balance_fine_ = 0;
    uint8_t modulation_coarse_ = 0;
    uint8_t modulation_fine_ = 0;
    uint8_t sustain_controller_ = 64;
    uint8_t bank_coarse_ = 0;
    uint8_t bank_fine_ = 0;
    bool fine_modulation_received_ = false;
};

} // namespace midi
