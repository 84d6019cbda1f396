#pragma once
// One running instance of a hosted plug-in: made through its library with a master's callback,
// opened at once and closed when destroyed. It converts MIDI both ways, wraps the dispatcher
// calls the program needs, and reads and writes the plug-in's state as an FXB bank.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/reference_counter.h"
#include "modulation/midi_destination.h"
#include "vst/vst_interface.h"

namespace vst {

class vst_library;
class vst_master;

class vst_plugin {
public:
    // Feeds MIDI into the plug-in through effProcessEvents. Not locked: one thread at a time
    // uses it (the audio thread for effect slots).
    class vst_midi_destination : public midi::host::midi_destination {
    public:
        explicit vst_midi_destination(AEffect* effect);
        ~vst_midi_destination() override;

        // Sizes the event buffer for blocks of up to max_events events; call it outside the
        // audio thread. The buffer only grows, so a block within that size never allocates.
        void reserve_events(std::size_t max_events);
        std::size_t get_event_capacity() const noexcept;

        void receive_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags = 0) override;
        void receive_messages(const midi::midi_message_list& messages) override;

        // The events of the last conversion (numEvents 0 before the first).
        const VstEvents* get_events() const noexcept;

    private:
        // Room for the records of n events, then the VstEvents record with n + 1 pointers.
        void ensure_room(std::size_t events);
        VstMidiEvent* records() noexcept { return reinterpret_cast<VstMidiEvent*>(buffer_.data()); }
        void finish(std::size_t room, std::size_t count);

        AEffect* effect_;
        std::vector<uint64_t> buffer_; // 8-byte words, so the records and pointers are aligned
        std::size_t events_offset_ = 0; // where the VstEvents record of the last conversion is
    };

    // Takes a reference on the library for the instance's life; creation errors pass through,
    // and an instance that could not be made raises "plugin instance could not be created!".
    vst_plugin(vst_library& library, vst_master& master);
    virtual ~vst_plugin();
    vst_plugin(const vst_plugin&) = delete;
    vst_plugin& operator=(const vst_plugin&) = delete;

    virtual void process(float** inputs, float** outputs, int32_t frames);
    virtual void process_replacing(float** inputs, float** outputs, int32_t frames);
    virtual bool want_midi();
    virtual bool need_idle();
    virtual bool size_window(int32_t width, int32_t height);
    virtual intptr_t get_directory();
    virtual bool update_display();
    virtual void idle();
    virtual intptr_t vendor_specific(int32_t index, intptr_t value, void* ptr, float opt);
    virtual bool automate(int32_t index, float value);
    virtual void send_vendor_pair(int32_t first, int32_t second);
    // The plug-in's outgoing events, as MIDI bytes to every receiver.
    virtual bool process_events(VstEvents* events);

    AEffect* get_effect() const noexcept { return effect_; }
    vst_library& get_library() const noexcept { return library_; }
    vst_master& get_master() const noexcept { return master_; }
    int32_t get_unique_id() const noexcept { return unique_id_; }
    int32_t get_vst_version() const noexcept { return vst_version_; }
    bool is_editor_open() const noexcept { return editor_open_; }
    bool wants_midi() const noexcept { return wants_midi_; }
    bool needs_idle() const noexcept { return needs_idle_; }
    vst_midi_destination& get_midi_destination() noexcept { return midi_destination_; }
    midi::host::midi_destination_list& get_midi_receivers() noexcept { return midi_receivers_; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    // Texts from the plug-in; an empty answer leaves the string as it was.
    intptr_t get_effect_name(std::string& name);
    void get_product_string(std::string& text);
    void get_vendor_string(std::string& text);
    void get_parameter_name(int32_t index, std::string& name);
    void get_program_name_indexed(int32_t category, int32_t index, std::string& name);
    void set_program_name(const std::string& name);

    // The editor's rectangle, corners in order; unchanged when the plug-in gives none.
    void get_editor_rect(ERect& rect);
    void open_editor(void* native_view);
    void close_editor();
    void idle_editor();
    void idle_plugin();

    // The state as an FXB bank; unchanged when a chunk plug-in gives no chunk.
    void get_state(std::string& bank);
    // Restores an FXB bank made for this plug-in; anything else changes nothing.
    void set_state(const void* data, std::size_t length);

    // The instance may only be destroyed with no references left.
    int64_t add_reference() const noexcept { return references_.add_reference(); }
    int64_t remove_reference() const noexcept { return references_.remove_reference(); }
    int64_t get_reference_count() const noexcept { return references_.get_reference_count(); }

private:
    // Holds the library reference, so it is let go also when construction fails.
    class library_reference {
    public:
        explicit library_reference(vst_library& library) noexcept;
        ~library_reference();
        vst_library& library;
    };

    static AEffect* create_effect(vst_library& library, vst_master& master);
    // Up to max_length characters of a text answer, read from a zeroed buffer.
    template <class Call>
    static std::string text_answer(std::size_t max_length, Call call);

    void get_chunk_state(std::string& bank);
    void get_program_bank_state(std::string& bank);
    void set_chunk_state(const uint8_t* data, std::size_t length);
    void set_program_bank_state(const uint8_t* data, std::size_t length);
    void select_program(int32_t program);

    library_reference library_reference_;
    vst_library& library_;
    AEffect* effect_;
    vst_midi_destination midi_destination_;
    midi::host::midi_destination_list midi_receivers_;
    int32_t unique_id_;
    bool editor_open_ = false;
    bool wants_midi_ = false;
    bool needs_idle_ = false;
    vst_master& master_;
    memory::reference_counter_ex references_;
    std::vector<uint8_t> midi_bytes_; // the outgoing MIDI of one call
    int32_t vst_version_ = 0;
};

} // namespace vst
