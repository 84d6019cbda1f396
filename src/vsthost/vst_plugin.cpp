#include "vsthost/vst_plugin.h"

#include <algorithm>
#include <cstring>

#include "base/err/exception.h"
#include "vsthost/midi_bytes.h"
#include "vsthost/vst_error.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_master.h"

namespace vst {

namespace {

// Plug-ins are known to write past the text lengths the interface gives; the answer buffer is
// far larger than any of them, and the answer is cut at the given length afterwards.
constexpr std::size_t answer_buffer_size = 512;
constexpr std::size_t outgoing_midi_reserve = 4096;

} // namespace

// --- MIDI into the plug-in -------------------------------------------------------------------

vst_plugin::vst_midi_destination::vst_midi_destination(AEffect* effect) : effect_(effect) {
    buffer_.resize(4096 / sizeof(uint64_t));
    finish(0, 0);
}

vst_plugin::vst_midi_destination::~vst_midi_destination() { cut_link(); }

void vst_plugin::vst_midi_destination::ensure_room(std::size_t events) {
    // 32 bytes per record, then the list: count and reserved word, and events + 1 pointers.
    const std::size_t needed = 40 * events + 32;
    if (buffer_.size() * sizeof(uint64_t) < needed) buffer_.resize((80 * events + 64) / sizeof(uint64_t));
}

void vst_plugin::vst_midi_destination::reserve_events(std::size_t max_events) { ensure_room(max_events + 1); }

std::size_t vst_plugin::vst_midi_destination::get_event_capacity() const noexcept {
    const std::size_t bytes = buffer_.size() * sizeof(uint64_t);
    return bytes < 72 ? 0 : (bytes - 32) / 40 - 1;
}

void vst_plugin::vst_midi_destination::finish(std::size_t room, std::size_t count) {
    events_offset_ = room * sizeof(VstMidiEvent) / sizeof(uint64_t);
    auto* list = reinterpret_cast<VstEvents*>(buffer_.data() + events_offset_);
    list->numEvents = static_cast<int32_t>(count);
    list->reserved = 0;
    VstMidiEvent* record = records();
    VstEvent** slots = VstEventSlots(list);
    for (std::size_t i = 0; i < count; ++i) slots[i] = reinterpret_cast<VstEvent*>(record + i);
    slots[count] = nullptr;
}

const VstEvents* vst_plugin::vst_midi_destination::get_events() const noexcept {
    return reinterpret_cast<const VstEvents*>(buffer_.data() + events_offset_);
}

namespace {

VstMidiEvent make_event(const uint8_t* message, std::size_t length, int32_t delta_frames) noexcept {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    // The size after type and byteSize, as the interface counts it.
    event.byteSize = 24;
    event.deltaFrames = delta_frames;
    for (std::size_t i = 0; i < length && i < 3; ++i) event.midiData[i] = static_cast<char>(message[i]);
    return event;
}

} // namespace

void vst_plugin::vst_midi_destination::receive_bytes(const uint8_t* bytes, std::size_t count, uint32_t) {
    // Counted first, so the room needed is that of the events, not of the bytes: a buffer sized
    // for the block's events is then never outgrown.
    uint8_t message[3];
    std::size_t length = 0;
    std::size_t room = 0;
    for (midi_byte_reader counter(bytes, count); counter.next(message, length);) ++room;
    ensure_room(room + 1);
    VstMidiEvent* out = records();
    std::size_t events = 0;
    for (midi_byte_reader reader(bytes, count); reader.next(message, length);) out[events++] = make_event(message, length, 0);
    finish(room + 1, events);
    if (events && effect_) effect_->dispatcher(effect_, effProcessEvents, 0, 0, buffer_.data() + events_offset_, 0.0f);
}

void vst_plugin::vst_midi_destination::receive_messages(const midi::midi_message_list& messages) {
    const std::size_t count = messages.size();
    ensure_room(count + 1);
    VstMidiEvent* out = records();
    std::size_t i = 0;
    for (const midi::midi_message& m : messages) out[i++] = make_event(m.data, 3, m.offset);
    finish(count + 1, count);
    if (count && effect_) effect_->dispatcher(effect_, effProcessEvents, 0, 0, buffer_.data() + events_offset_, 0.0f);
}

// --- construction ------------------------------------------------------------------------------

vst_plugin::library_reference::library_reference(vst_library& l) noexcept : library(l) { library.add_reference(); }
vst_plugin::library_reference::~library_reference() { library.release(); }

AEffect* vst_plugin::create_effect(vst_library& library, vst_master& master) {
    return library.create_instance(master);
}

vst_plugin::vst_plugin(vst_library& library, vst_master& master)
    : library_reference_(library),
      library_(library),
      effect_(create_effect(library, master)),
      midi_destination_(effect_),
      unique_id_(effect_ ? effect_->uniqueID : 0),
      master_(master) {
    if (!effect_) throw error::vst_runtime_error("plugin instance could not be created!");
    midi_bytes_.reserve(outgoing_midi_reserve);
    effect_->resvd1 = reinterpret_cast<intptr_t>(this);
    effect_->resvd2 = reinterpret_cast<intptr_t>(&master_);
    master_.add_plugin(this);
    dispatch(effOpen);
    vst_version_ = static_cast<int32_t>(dispatch(effGetVstVersion));
}

vst_plugin::~vst_plugin() {
    // Other plug-ins' outputs may feed this one: none reaches it once it starts closing.
    midi_destination_.cut_link();
    master_.remove_plugin(this);
    // effClose ends the plug-in's object: nothing may reach the AEffect afterwards.
    dispatch(effClose);
    effect_ = nullptr;
}

// --- operations the master forwards ------------------------------------------------------------

void vst_plugin::process(float** inputs, float** outputs, int32_t frames) {
    if (effect_->process) effect_->process(effect_, inputs, outputs, frames);
}

void vst_plugin::process_replacing(float** inputs, float** outputs, int32_t frames) {
    if (!(effect_->flags & effFlagsCanReplacing) || !effect_->processReplacing)
        throw err::runtime_error("vst_plugin::process_replacing() cannot process replacing!");
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

bool vst_plugin::want_midi() {
    wants_midi_ = true;
    return true;
}

bool vst_plugin::need_idle() {
    needs_idle_ = true;
    return true;
}

bool vst_plugin::size_window(int32_t, int32_t) { return true; }
intptr_t vst_plugin::get_directory() { return 0; }
bool vst_plugin::update_display() { return false; }
void vst_plugin::idle() {}
intptr_t vst_plugin::vendor_specific(int32_t, intptr_t, void*, float) { return 0; }
bool vst_plugin::automate(int32_t, float) { return false; }
void vst_plugin::send_vendor_pair(int32_t, int32_t) {}

bool vst_plugin::process_events(VstEvents* events) {
    midi_bytes_.clear();
    const int32_t count = events ? events->numEvents : 0;
    VstEvent* const* slots = count > 0 ? VstEventSlots(events) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const VstEvent* event = slots[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* data = reinterpret_cast<const uint8_t*>(reinterpret_cast<const VstMidiEvent*>(event)->midiData);
        // Data bytes without a status, system exclusive and meta events are not passed.
        const std::size_t length = midi_message_length(data[0]);
        midi_bytes_.insert(midi_bytes_.end(), data, data + length);
    }
    midi_receivers_.send_bytes(midi_bytes_.data(), midi_bytes_.size());
    return true;
}

// --- dispatcher calls ------------------------------------------------------------------------

intptr_t vst_plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

template <class Call>
std::string vst_plugin::text_answer(std::size_t max_length, Call call) {
    char buffer[answer_buffer_size] = {};
    call(buffer);
    buffer[answer_buffer_size - 1] = 0;
    return std::string(buffer, std::min(std::strlen(buffer), max_length));
}

namespace {
void keep_unless_empty(std::string& target, std::string answer) {
    if (!answer.empty()) target = std::move(answer);
}
} // namespace

intptr_t vst_plugin::get_effect_name(std::string& name) {
    intptr_t result = 0;
    keep_unless_empty(name, text_answer(kVstMaxEffectNameLen,
                                        [&](char* b) { result = dispatch(effGetEffectName, 0, 0, b); }));
    return result;
}

void vst_plugin::get_product_string(std::string& text) {
    keep_unless_empty(text, text_answer(kVstMaxProductStrLen, [&](char* b) { dispatch(effGetProductString, 0, 0, b); }));
}

void vst_plugin::get_vendor_string(std::string& text) {
    keep_unless_empty(text, text_answer(kVstMaxVendorStrLen, [&](char* b) { dispatch(effGetVendorString, 0, 0, b); }));
}

void vst_plugin::get_parameter_name(int32_t index, std::string& name) {
    keep_unless_empty(name, text_answer(kVstMaxParamStrLen, [&](char* b) { dispatch(effGetParamName, index, 0, b); }));
}

void vst_plugin::get_program_name_indexed(int32_t category, int32_t index, std::string& name) {
    keep_unless_empty(name, text_answer(kVstMaxProgNameLen,
                                        [&](char* b) { dispatch(effGetProgramNameIndexed, index, category, b); }));
}

void vst_plugin::set_program_name(const std::string& name) {
    char buffer[kVstMaxProgNameLen + 1] = {};
    std::memcpy(buffer, name.data(), std::min<std::size_t>(name.size(), kVstMaxProgNameLen));
    dispatch(effSetProgramName, 0, 0, buffer);
}

void vst_plugin::get_editor_rect(ERect& rect) {
    ERect* answer = nullptr;
    dispatch(effEditGetRect, 0, 0, &answer);
    if (!answer) return;
    rect.left = std::min(answer->left, answer->right);
    rect.top = std::min(answer->top, answer->bottom);
    rect.right = std::max(answer->left, answer->right);
    rect.bottom = std::max(answer->top, answer->bottom);
}

void vst_plugin::open_editor(void* native_view) {
    if (dispatch(effEditOpen, 0, 0, native_view) != 0) editor_open_ = true;
}

void vst_plugin::close_editor() {
    dispatch(effEditClose);
    editor_open_ = false;
}

void vst_plugin::idle_editor() {
    if (editor_open_) dispatch(effEditIdle);
}

void vst_plugin::idle_plugin() { dispatch(effIdle); }

} // namespace vst
