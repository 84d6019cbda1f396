#include "modulation/midi_base.h"

#include <algorithm>
#include <cmath>

namespace midi {

namespace {

using guard = platform::sys::scoped_lock<platform::sys::spin_lock>;

// Nodes the pool keeps free for queueing, so the audio thread rarely makes it grow.
constexpr int64_t spare_nodes = 512;

bool pedal_down(uint8_t value) noexcept { return value > 63; }

int32_t pair_value(uint8_t coarse, uint8_t fine) noexcept { return int32_t(coarse) * 128 + fine; }

} // namespace

midi_base::midi_base() { midi_message_list::reserve_nodes(spare_nodes); }

midi_base::~midi_base() {
    pending_.clear();
    posted_.clear();
    guard hold(input_lock_);
    incoming_.clear();
}

void midi_base::set_sustain_controller(int32_t controller) noexcept {
    sustain_controller_ = controller < 0 || controller > 127 ? no_sustain_controller : uint8_t(controller);
}

// ---- queueing ----

void midi_base::add_incoming(const midi_message& message) {
    // The node is made outside the lock; the lock only relinks it.
    midi_message_list one;
    one.push_back(message);
    midi_message& queued = one.front();
    if (queued.offset < 0) queued.offset = 0;
    guard hold(input_lock_);
    incoming_.splice(incoming_.end(), one);
}

void midi_base::merge_into_pending(midi_message_list& from) noexcept {
    for (midi_message& m : from)
        if (m.offset < 0) m.offset = 0;
    // One pass over both lists, however many messages a block brings.
    pending_.merge_sorted(from);
}

bool midi_base::route_pending(int32_t frames) {
    midi_message_list arrived;
    {
        guard hold(input_lock_);
        arrived.splice(arrived.end(), incoming_);
    }
    merge_into_pending(arrived);
    const bool due = !pending_.empty() && pending_.front().offset <= frames;
    for (auto it = pending_.begin(); it != pending_.end() && it->offset <= frames; ++it)
        if (!(it->flags & midi_message::posted)) route_message(*it);
    // Posted while routing: received in this block.
    merge_into_pending(posted_);
    return due;
}

bool midi_base::dispatch_pending(int32_t frames) {
    // What the owner's modules and tracks posted since the routing (their steps in this block)
    // is received in this block, at its own frames.
    merge_into_pending(posted_);
    const bool due = !pending_.empty() && pending_.front().offset <= frames;
    auto walked = pending_.begin();
    auto finish = [&] {
        while (pending_.begin() != walked) pending_.pop_front();
        // A message left behind by an exception was due already: it comes at the start of the
        // next block, never at a negative offset.
        for (midi_message& m : pending_) m.offset = std::max(0, m.offset - frames);
    };
    try {
        while (walked != pending_.end() && walked->offset <= frames) {
            midi_message& m = *walked;
            ++walked; // a message that throws counts as received, so it cannot throw again
            receive_message(m);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return due;
}

// ---- routing ----

void midi_base::route_message(midi_message& message) {
    switch (message.kind()) {
    case 0xB0:
        if (message.data1() == sustain_controller_) {
            module_sustain(pedal_down(message.data2()), message.offset, scope_of(message));
            return;
        }
        switch (message.data1()) {
        case 66: module_sostenuto(pedal_down(message.data2()), message.offset, scope_of(message)); break;
        case 120: all_sound_off_generators(message.offset, scope_of(message)); break;
        case 121: reset_module_pedals(message.offset, scope_of(message)); break;
        case 123: module_notes_off(message.offset, scope_of(message)); break;
        default: break;
        }
        return;
    case 0x90: route_note_on(message); return;
    case 0x80: route_note_off(message); return;
    default: return;
    }
}

void midi_base::route_note_on(midi_message& message) {
    // Velocity 0 is a note-on here: the layer turns it into a note-off before queueing.
    held_note note{message.data1(), message.data1(), 0, message.channel(), module_notes_.get_pedal_state(message.channel()),
                   message.data2()};
    const bool consumed = module_note_on(note, message.offset);
    const bool per_channel = hears_every_channel();
    module_notes_.press(note, per_channel);
    if (!consumed) return;
    message.flags |= midi_message::consumed;
    consumed_notes_.press(
        held_note{message.data1(), message.data1(), 0, message.channel(), consumed_notes_.get_pedal_state(message.channel()),
                  message.data2()},
        per_channel);
}

void midi_base::route_note_off(midi_message& message) {
    // The layer never sees the release of a note that it never started.
    if (consumed_notes_.lift(message.data1(), message.channel(), message.data2())) message.flags |= midi_message::consumed;
    module_notes_.lift(message.data1(), message.channel(), message.data2());
    release_module_notes(message.offset);
}

void midi_base::release_module_notes(int32_t frame_offset) {
    module_notes_.release(module_note_off_at(frame_offset));
}

void midi_base::module_notes_off(int32_t frame_offset, int32_t scope) {
    module_notes_.lift_all(127, scope);
    release_module_notes(frame_offset);
}

void midi_base::module_sustain(bool on, int32_t frame_offset, int32_t scope) {
    module_notes_.sustain(on, module_note_off_at(frame_offset), scope);
}

void midi_base::module_sostenuto(bool on, int32_t frame_offset, int32_t scope) {
    module_notes_.sostenuto(on, module_note_off_at(frame_offset), scope);
}

void midi_base::reset_module_pedals(int32_t frame_offset, int32_t scope) {
    module_sostenuto(false, frame_offset, scope);
    module_sustain(false, frame_offset, scope);
    release_module_notes(frame_offset);
}

// ---- decoding ----

void midi_base::receive_message(midi_message& message) {
    const int32_t at = message.offset;
    switch (message.kind()) {
    case 0x80:
        if (!(message.flags & midi_message::consumed)) note_off(message);
        break;
    case 0x90:
        if (!(message.flags & midi_message::consumed)) note_on(message);
        break;
    case 0xA0: poly_pressure(message.data1(), at, float(message.data2()) / 127.0f); break;
    case 0xB0: receive_control_change(message); break;
    case 0xC0: program_change(message.data1(), at); break;
    case 0xD0: channel_pressure(at, float(message.data1()) / 127.0f); break;
    case 0xE0: {
        const int32_t v = pair_value(message.data2(), message.data1());
        const float value = v > 8191 ? float(v - 8192) / 8191.0f : float(v - 8192) / 8192.0f;
        pitch_bend(at, std::clamp(value, -1.0f, 1.0f));
        break;
    }
    case 0xF1: mtc_quarter_frame(message.data1(), at); break;
    case 0xF2: song_position(pair_value(message.data2(), message.data1()), at); break;
    case 0xF3: song_select(message.data1(), at); break;
    case 0xF6: tune_request(at); break;
    case 0xF8: timing_clock(at); break;
    case 0xF9: timing_tick(at); break;
    case 0xFA: sequence_start(at); break;
    case 0xFB: sequence_continue(at); break;
    case 0xFC: sequence_stop(at); break;
    case 0xFE: active_sensing(at); break;
    case 0xFF: system_reset(at); break;
    default: break; // system exclusive and undefined system messages
    }
}

void midi_base::receive_control_change(const midi_message& message) {
    const int32_t at = message.offset;
    const uint8_t value = message.data2();
    const int32_t scope = scope_of(message);
    if (message.data1() == sustain_controller_) sustain_pedal(pedal_down(value), at, scope);
    switch (message.data1()) {
    case 0:
    case 32:
        (message.data1() == 0 ? bank_coarse_ : bank_fine_) = value;
        bank_select(pair_value(bank_coarse_, bank_fine_), at);
        break;
    case 1:
        modulation_coarse_ = value;
        modulation_wheel(at, std::min(1.0f, fine_modulation_received_
                                                ? float(pair_value(modulation_coarse_, modulation_fine_)) / 16383.0f
                                                : float(modulation_coarse_) / 127.0f));
        break;
    case 33:
        // From the first fine value on, the wheel has 14-bit resolution.
        modulation_fine_ = value;
        fine_modulation_received_ = true;
        modulation_wheel(at, std::min(1.0f, float(pair_value(modulation_coarse_, modulation_fine_)) / 16383.0f));
        break;
    case 7:
    case 39: {
        (message.data1() == 7 ? volume_coarse_ : volume_fine_) = value;
        const int32_t v = pair_value(volume_coarse_, volume_fine_);
        // Coarse 127 with fine 0 is 0 dB.
        channel_volume(at, v == 0 ? -96.0f : std::min(1.0f, float(40.0 * std::log(double(v) / 16256.0))));
        break;
    }
    case 8:
    case 40: {
        (message.data1() == 8 ? balance_coarse_ : balance_fine_) = value;
        const int32_t v = pair_value(balance_coarse_, balance_fine_);
        balance(at, std::min(1.0f, v > 8191 ? float(v - 8192) / 8064.0f : float(v - 8192) / 8192.0f));
        break;
    }
    case 66: sostenuto_pedal(pedal_down(value), at, scope); break;
    case 68: legato_pedal(pedal_down(value), at); break;
    case 120:
        clear_held_notes(at, scope);
        all_sound_off(at, scope);
        break;
    case 121:
        release_pedals(at, scope);
        reset_all_controllers(at);
        break;
    case 123: all_notes_off(at, scope); break;
    default: break;
    }
    control_change(message.data1(), value, at);
}

// ---- posting ----

void midi_base::post_message(const midi_message& message) {
    midi_message copy = message;
    copy.flags |= midi_message::posted;
    if (copy.offset < 0) copy.offset = 0;
    posted_.push_back(copy);
}

void midi_base::post_message_out(const midi_message& message) { post_message(message); }

void midi_base::release_pedals(int32_t frame_offset, int32_t scope) {
    sostenuto_pedal(false, frame_offset, scope);
    sustain_pedal(false, frame_offset, scope);
    legato_pedal(false, frame_offset);
}

// ---- the empty typed operations ----

void midi_base::clear_queues() noexcept {
    midi_message_list dropped;
    {
        guard hold(input_lock_);
        dropped.splice(dropped.end(), incoming_);
    }
    dropped.clear();
    posted_.clear();
    pending_.clear();
    module_notes_.clear();
    consumed_notes_.clear();
}

void midi_base::modulation_wheel(int32_t, float) {}
void midi_base::balance(int32_t, float) {}
void midi_base::channel_volume(int32_t, float) {}
void midi_base::all_sound_off(int32_t, int32_t) {}
void midi_base::all_sound_off_generators(int32_t, int32_t) {}
void midi_base::reset_all_controllers(int32_t) {}
void midi_base::note_on(const midi_message&) {}
void midi_base::note_off(const midi_message&) {}
bool midi_base::module_note_on(held_note&, int32_t) { return false; }
void midi_base::module_note_off(const held_note&, int32_t) {}
void midi_base::legato_pedal(bool, int32_t) {}
void midi_base::poly_pressure(uint8_t, int32_t, float) {}
void midi_base::control_change(uint8_t, uint8_t, int32_t) {}
void midi_base::bank_select(int32_t, int32_t) {}
void midi_base::program_change(uint8_t, int32_t) {}
void midi_base::channel_pressure(int32_t, float) {}
void midi_base::pitch_bend(int32_t, float) {}
void midi_base::mtc_quarter_frame(uint8_t, int32_t) {}
void midi_base::song_position(int32_t, int32_t) {}
void midi_base::song_select(uint8_t, int32_t) {}
void midi_base::tune_request(int32_t) {}
void midi_base::timing_clock(int32_t) {}
void midi_base::timing_tick(int32_t) {}
void midi_base::sequence_start(int32_t) {}
void midi_base::sequence_continue(int32_t) {}
void midi_base::sequence_stop(int32_t) {}
void midi_base::active_sensing(int32_t) {}
void midi_base::system_reset(int32_t) {}
void midi_base::sustain_pedal(bool, int32_t, int32_t) {}
void midi_base::sostenuto_pedal(bool, int32_t, int32_t) {}
void midi_base::clear_held_notes(int32_t, int32_t) {}
void midi_base::all_notes_off(int32_t, int32_t) {}

} // namespace midi
