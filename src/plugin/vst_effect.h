#pragma once
// The plug-in object a host holds: one instance of Oberlune. It owns the instance's musical
// clock (the host time record), the host side for the plug-ins it hosts in its effect slots,
// the receiver of the engine's automation and MIDI output, and the sound engine with its
// project, which is the plug-in's state (program and bank chunks alike). Every entry from the
// host catches what it raises: the host sees an answer of 0 or a silent block, the log sees
// the error.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/product_version.h"
#include "engine/sampler_engine.h"
#include "modulation/media_synchronization.h"
#include "plugin/editor_link.h"
#include "plugin/effect_automation_receiver.h"
#include "plugin/global_data.h"
#include "plugin/host_edit_relay.h"
#include "plugin/host_parameter_values.h"
#include "plugin/host_parameter_texts.h"
#include "plugin/program_change_layer_loader.h"
#include "vst/audio_effect.h"
#include "vsthost/obl_gui_vst_fx_gui.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_time_info.h"

namespace App {

class CVSTEffect : public platform::vst::audio_effect, private dsp::sampler::program_change_install_observer {
public:
    static constexpr int32_t program_count = 1;
    static constexpr int32_t parameter_count = 128;
    static constexpr int32_t unique_id = VST_FOUR_CC('z', 'r', 'l', '2');
    // The product's version as the host reads it (vendor version and AEffect::version).
    static constexpr int32_t version = oberlune::vst_version;
    static constexpr const char* default_program_name = "Default";
    static constexpr const char* autoload_file_name = "Autoload.qwip";
    // The host time the plug-in asks for each block: playing, position, tempo, bars, loop
    // positions, signature.
    static constexpr int32_t time_info_filter =
        kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
    // How often the engine frees what its blocks let go of when the host sends no idle calls.
    static constexpr uint32_t housekeeping_interval_ms = 250;
    // Outgoing MIDI events one block hands to the host; more wait for the next block.
    static constexpr std::size_t midi_out_capacity = 512;
    // The largest speaker arrangement a host can give the plug-in: 64 stereo pairs.
    static constexpr int32_t most_output_channels = 128;

    explicit CVSTEffect(audioMasterCallback master);
    ~CVSTEffect() override;

    // ---- host calls ---------------------------------------------------------------------------
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
    void open() override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;

    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    int32_t processEvents(VstEvents* events) override;

    void setProgram(int32_t program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* name) override;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    // A parameter that an assignment drives is named after its target ("Volume"), its label
    // and display give the target's unit and value ("dB", "-6.0"); an unassigned one is
    // "Param<n>" with its plain value. At most kVstMaxParamStrLen characters each.
    void getParameterName(int32_t index, char* text) override;
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    // The host's edits go to it at once, or, in a host that takes them only on its audio thread,
    // after the next block (see takes_edits_on_its_audio_thread).
    bool tell_host_of_edit(int32_t opcode, int32_t index, float value) override;

    // A state chunk is at most this long both ways: getChunk answers in 32 bits.
    static constexpr intptr_t largest_chunk = INT32_MAX;
    int32_t getChunk(void** data, bool is_preset) override;
    int32_t setChunk(void* data, intptr_t size, bool is_preset) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return version; }
    int32_t canDo(const char* text) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    // An output arrangement of 1 to 64 stereo pairs becomes the host's output channel count
    // (the host is told when the count changed); any other is refused and changes nothing.
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // ---- for the editor and tests -------------------------------------------------------------
    sampler_engine& get_engine() noexcept { return *engine_; }
    oberlune::global_data& get_global_data() noexcept { return *global_; }
    media_synchronization& get_clock() noexcept { return clock_; }
    VST::quendel::effect_automation_receiver& get_receiver() noexcept { return receiver_; }
    // The message of the last failed load, chunk or request; empty after a success.
    std::string get_last_error() const;

    // Loads a project, layer set or layer file, or builds a layer from a folder of WAV
    // files. Throws err::exception with a message a person can act on; the current project
    // stays as it was when anything fails.
    void load_file(const std::string& path);
    // Builds a folder of WAV files as one part for each MIDI channel of the mask (bit c:
    // channel c + 1), each hearing its own channel only; all of them or, on failure, none.
    void load_folder_parts(const std::string& path, uint32_t channels);
    // Bit c for every MIDI channel c + 1 on which an enabled layer hears the host's MIDI (port 0).
    uint32_t heard_midi_channels();

    // GUI thread, with no engine lock held: when the state differs from the one the host saw
    // last (the chunk getChunk handed out, the one setChunk took, or the state at the start),
    // the host is told that it changed (audioMasterUpdateDisplay, which hosts take as their
    // project being modified) and the state counts as seen (where that is unknown since an edit
    // made, it is only noted). True when the host was told. Each call serialises the state, so
    // the editor calls it only once an edit may have come.
    bool tell_host_if_state_changed();
    // GUI thread, with no engine lock held: an edit the editor knows it made (a value it moved in
    // the state) reaches the host at once (audioMasterUpdateDisplay), without the state written
    // to find out. The state the host saw is then known no longer: the next comparison notes
    // the state as it is and tells the host nothing, the host having heard of the edit and of
    // what came with it; a state the host saves or sets is known again at once.
    void tell_host_of_edit_made();
    // Whether the state the host saw is unknown since an edit made.
    bool is_seen_state_unknown() const noexcept {
        return seen_state_.load(std::memory_order_relaxed) == unknown_state;
    }
    // How many times the whole state was written to be compared since the plug-in was made.
    uint64_t get_state_comparison_count() const noexcept { return state_comparisons_.load(std::memory_order_relaxed); }
    // Any thread but the audio thread, with no engine lock held: when a host parameter's
    // assignment came, went or changed its target since the host last read the names, the
    // parameters follow their targets and the host is told to read the names again
    // (audioMasterUpdateDisplay). True when it was told.
    bool tell_host_if_names_changed();

private:
    // The editor's side of program changes and state loading; null without an editor.
    editor_link* get_editor_link() const noexcept;
    // Under the editor's region: the events before the project is replaced, the replacement,
    // and the events after it (the open editor's views let go first and rebind after).
    template <class Replace>
    void replace_with_editor(Replace&& replace);
    // The program-change queue's install, on its poster thread, or offline in the host's
    // process call.
    void before_install(bool in_host_call) override;
    void after_install(std::size_t installed) override;
    static int32_t output_channel_count(const sampler_engine_settings& settings) noexcept;
    // A silent load's context, which the instance's close cancels.
    quendel::filez::audio_load_context load_context();
    void load_project_bytes(std::string_view bytes);
    // The state as getChunk saves it (the open custom panel's own state is not asked for).
    std::string serialised_state();
    // What the comparison of states compares: the bytes, without what blocks rewrite on their own.
    static uint64_t state_digest(std::string_view bytes) noexcept;
    // The state as it is now is the one the host has.
    void note_state_seen() noexcept;
    void add_loaded_layer(std::unique_ptr<dsp::sampler::layer_audio> layer);
    dsp::sampler::multi_host_objects host_objects();
    void autoload();
    void set_error(const std::string& message);
    // The audio thread only notes an error; the next call from the host logs it.
    void note_process_error(const char* message) noexcept;
    void log_process_error();
    // The texts of a host parameter, formed with no engine lock held; named apart from the
    // others when asked (only its name needs the others looked at).
    oberlune::host_parameter_texts parameter_texts(int32_t index, bool named_apart = false);
    // Whether another host parameter drives an effect's parameter whose name reads like this
    // one's: then both carry their effects' initials.
    bool is_named_alike(int32_t index, const oberlune::host_parameter_texts& texts);
    // The musical clock for the block from what the host's time information gives: its
    // position while its transport plays (or the position moves), its tempo alone while it
    // stops or gives no position, the project's own tempo when it gives neither. Returns the
    // frames up to the end of the host's loop when the loop ends inside the block (the rest
    // of the block then starts at the loop's start), else all of them.
    int32_t synchronize_time(int32_t frames) noexcept;
    // The clock for the rest of a block whose first part reached the end of the host's loop.
    void synchronize_after_loop(int32_t frames) noexcept;
    void send_midi_out(int32_t frames) noexcept;
    // Ardour (its product, or the vendor its VST host code names) handles begin, automate and
    // end of edits in its touch automation with the tempo map that only its process threads
    // carry: from the thread that runs a plug-in's editor they crash it.
    static bool takes_edits_on_its_audio_thread(const char* product, const char* vendor) noexcept;
    // After the block, for a host that takes edits only on its audio thread: the values the
    // engine noted, then every edit noted since the last block.
    void send_host_edits() noexcept;
    void install_program_changes() noexcept;
    void reserve_for_blocks(int32_t frames);
    // The arrangement records getSpeakerArrangement hands out, for the current output count.
    void describe_outputs();
    // The engine's stereo and mono output counts as its mixer fitted them to the host's.
    std::pair<int32_t, int32_t> fitted_outputs();

    oberlune::global_data::holder global_;
    // The host time record: tempo, signature and position of the running block.
    media_synchronization clock_;
    vst::vst_master master_;
    vst::vst_time_info_synchronization time_sync_;
    // The host's position at the last block (audio thread only), to tell a stopped transport
    // from a moving one where the host says nothing of its transport.
    double last_host_position_ = 0.0;
    bool has_last_host_position_ = false;
    // Where the rest of a block starts that crossed the end of the host's loop.
    struct loop_rest {
        media_synchronization::time_signature signature{4, 4};
        double position = 0.0;
        double bar_start = 0.0;
        double tempo = -1.0;
    } loop_rest_;
    // The host's output pointers moved past the part of a block before its loop's end.
    std::vector<float*> loop_outputs_;
    VST::quendel::host_parameter_values parameter_values_;
    static_assert(parameter_count <= int32_t(VST::quendel::host_parameter_values::count));
    VST::quendel::effect_automation_receiver receiver_;
    // Set once, before the editor exists, from the host's names.
    bool edits_after_block_ = false;
    oberlune::host_edit_relay host_edits_;
    // The host of hosted plug-ins' editor windows, which the slots of the engine and of the
    // loader's layers hold: it goes after them.
    std::unique_ptr<dsp::sampler::obl_gui_vst_fx_gui> effect_windows_;
    // Outlives the engine, whose job task calls it.
    std::unique_ptr<oberlune::program_change_layer_loader> program_loader_;
    std::unique_ptr<sampler_engine> engine_;
    std::string program_name_ = default_program_name;
    // The last chunk handed to the host; it stays valid until the next getChunk.
    std::string chunk_;
    // The digest of the state the host saw last (unknown_state after an edit made, which no
    // digest is); the generation moves on with every state the host sets, so that a comparison
    // begun before one is dropped.
    static constexpr uint64_t unknown_state = 0;
    std::atomic<uint64_t> seen_state_{unknown_state};
    std::atomic<uint64_t> state_generation_{0};
    std::atomic<uint64_t> state_comparisons_{0};
    // The digest of the host-parameter assignments the host's names were read for.
    std::atomic<uint64_t> named_assignments_{0};
    mutable platform::sys::spin_lock error_lock_;
    std::string last_error_;
    // Voices are refused for the process's pools: the count when this plug-in was made.
    const uint64_t refused_voices_before_;
    // The samples the last load did not find, and what it found wrong with those it plays;
    // load requests come from one host thread.
    std::vector<std::string> missing_samples_;
    std::vector<std::string> load_notes_;

    // An empty input arrangement and the output one, as long as the outputs need.
    VstSpeakerArrangement input_arrangement_{};
    std::vector<uint64_t> output_arrangement_;

    std::vector<VstMidiEvent> midi_out_events_;
    std::vector<uint64_t> midi_out_list_; // a VstEvents record with midi_out_capacity slots
    // Host channels past the engine's outputs, which every block writes silent.
    std::atomic<int32_t> engine_channels_{0};
    std::atomic<bool> process_failed_{false};
    std::array<char, 256> process_error_{};
};

} // namespace App
