#include "plugin/vst_effect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "base/err/exception.h"
#include "base/files/file_kind.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "plugin/editor_factory.h"
#include "plugin/layer_patch.h"
#include "plugin/layer_set_patch.h"
#include "plugin/project_patch.h"
#include "plugin/project_save_question.h"
#include "modulation/midi_message.h"
#include "plugin/wav_folder_layer.h"
#include "voice/voice.h"
#include "vst/effect_editor.h"
#include "vsthost/oberlune_requests.h"
#include "sys/float_mode.h"

namespace App {

namespace {

constexpr int debug_level = err::log_level_debug;
constexpr int error_level = err::log_level_error;
using err::log_file_and_console;

using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;
using rate_locks = dsp::sampler::ordered_hold<dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock>;

// Copies text into a host buffer of size bytes, always terminated, the rest zeroed.
void copy_text(char* destination, const char* text, std::size_t size) noexcept {
    if (!destination || size == 0) return;
    const std::size_t length = ::strnlen(text, size - 1);
    std::memcpy(destination, text, length);
    std::memset(destination + length, 0, size - length);
}

// What one block's time information from the host gives, each part checked.
struct host_time {
    bool tempo_valid = false;
    bool position_valid = false;
    bool bars_valid = false;
    bool signature_valid = false;
    bool playing = false;
    bool looping = false;
    double tempo = -1.0;
    double position = 0.0;
    double bar_start = 0.0;
    double loop_start = 0.0;
    double loop_end = 0.0;
    media_synchronization::time_signature signature{4, 4};

    double bar_length() const noexcept { return double(signature.numerator) * 4.0 / double(signature.denominator); }
    // The bar line at or before a position: counted from the host's bar start when it gives
    // one (the signature holds from there), else from the song's start.
    double bar_start_at(double at) const noexcept {
        const double from = bars_valid ? bar_start : 0.0;
        return from + std::floor((at - from) / bar_length() + 1e-9) * bar_length();
    }
};

host_time read_host_time(const VstTimeInfo* info, media_synchronization::time_signature current) noexcept {
    host_time t;
    t.signature = current;
    if (!info) return t;
    const int32_t flags = info->flags;
    t.tempo_valid = (flags & kVstTempoValid) && std::isfinite(info->tempo) && info->tempo > 0.0;
    if (t.tempo_valid) t.tempo = info->tempo;
    t.position_valid = (flags & kVstPpqPosValid) && std::isfinite(info->ppqPos);
    if (t.position_valid) t.position = info->ppqPos;
    t.signature_valid = (flags & kVstTimeSigValid) && info->timeSigNumerator > 0 && info->timeSigNumerator <= 127 &&
                        info->timeSigDenominator > 0 && info->timeSigDenominator <= 127;
    if (t.signature_valid)
        t.signature = {int8_t(info->timeSigNumerator), int8_t(info->timeSigDenominator)};
    // A bar start after the position is no bar the position lies in.
    t.bars_valid = t.position_valid && (flags & kVstBarsValid) && std::isfinite(info->barStartPos) &&
                   info->barStartPos <= t.position + 1e-9;
    if (t.bars_valid) t.bar_start = info->barStartPos;
    t.playing = (flags & kVstTransportPlaying) != 0;
    t.looping = t.position_valid && (flags & kVstTransportCycleActive) && (flags & kVstCyclePosValid) &&
                std::isfinite(info->cycleStartPos) && std::isfinite(info->cycleEndPos) &&
                info->cycleEndPos > info->cycleStartPos;
    if (t.looping) {
        t.loop_start = info->cycleStartPos;
        t.loop_end = info->cycleEndPos;
    }
    return t;
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

int32_t CVSTEffect::output_channel_count(const sampler_engine_settings& settings) noexcept {
    const int32_t channels = 2 * settings.stereo_outputs + settings.mono_outputs;
    return channels > 0 ? channels : 2;
}

CVSTEffect::CVSTEffect(audioMasterCallback master)
    : audio_effect(master, program_count, parameter_count), receiver_(*this, &parameter_values_),
      refused_voices_before_(dsp::sampler::voice::get_refused_voice_total()) {
    // A host that tells its rate before the first effSetSampleRate saves one rebuild later.
    const intptr_t host_rate = callHost(audioMasterGetSampleRate);
    if (host_rate > 0 && host_rate < 10000000) sample_rate_ = float(host_rate);
    // Before anything can make an edit: the host's names decide where edits go. A host writes
    // at most 64 bytes; the rest stays zero.
    std::array<char, 256> product{};
    std::array<char, 256> vendor{};
    getHostProductString(product.data());
    getHostVendorString(vendor.data());
    product.back() = vendor.back() = 0;
    edits_after_block_ = takes_edits_on_its_audio_thread(product.data(), vendor.data());
    if (edits_after_block_)
        err::log(std::string("host \"") + product.data() + "\" (" + vendor.data() +
                     "): edits reach it from the audio thread, after each block",
                 debug_level, log_file_and_console);
    clock_.set_sample_rate(sample_rate_);
    master_.set_sample_rate(sample_rate_);

    sampler_engine_settings settings = global_->get_settings().get_engine_settings();
    // No output at all would leave the host nothing to play: one stereo pair then.
    if (settings.stereo_outputs == 0 && settings.mono_outputs == 0) settings.stereo_outputs = 1;
    sampler_engine::services services;
    services.host.global_data = &*global_;
    services.host.automation = &receiver_;
    services.host.clock = &clock_;
    services.host.plugin_host = &master_;
    services.host.plugin_libraries = &global_->get_vst_libraries();
    services.host.audio_pools = &global_->get_audio_pools();
    services.host.layer_updates = &*global_;
    editor_factory* editors = get_editor_factory();
    if (editors) effect_windows_ = editors->make_effect_windows(*this);
    services.host.effect_windows = effect_windows_.get();
    program_loader_ = std::make_unique<oberlune::program_change_layer_loader>(
        &global_->get_libraries(), global_->get_program_change_folder(), services.host, &global_->get_audio_pools(),
        &*global_, &closing());
    services.program_loader = program_loader_.get();
    services.pools = &global_->get_audio_pools();
    services.housekeeping_interval_ms = housekeeping_interval_ms;
    engine_ = std::make_unique<sampler_engine>(settings, sample_rate_, services);

    setNumInputs(0);
    setNumOutputs(output_channel_count(settings));
    engine_channels_.store(effect_.numOutputs, std::memory_order_relaxed);
    describe_outputs();
    setUniqueID(unique_id);
    setVersion(version);
    isSynth(true);
    canProcessReplacing(true);
    programsAreChunks(true);

    midi_out_events_.resize(midi_out_capacity);
    loop_outputs_.resize(std::size_t(most_output_channels), nullptr);
    midi_out_list_.resize((sizeof(VstEvents) + midi_out_capacity * sizeof(VstEvent*)) / sizeof(uint64_t) + 1);
    reserve_for_blocks(block_size_);
    autoload();
    // The host reads the parameters the autoload project gave when it builds its controls.
    receiver_.forget_host_parameters();
    // Nothing edited yet: the project loses nothing when it goes.
    oberlune::note_project_saved(*engine_);
    // The names the host reads first are those of the assignments loaded now.
    named_assignments_.store(engine_->host_assignment_digest(), std::memory_order_relaxed);
    // The state the host starts from, for the editor to tell it of edits.
    if (editors) note_state_seen();
    // Last: the editor reads the engine and the state it holds from here on.
    if (editors) setEditor(editors->make_editor(*this));
    engine_->get_program_changes().set_install_observer(this);
}

CVSTEffect::~CVSTEffect() {
    // No install round may reach the editor once it goes: the poster ends first.
    if (engine_) {
        engine_->get_program_changes().stop_posting();
        engine_->get_program_changes().set_install_observer(nullptr);
    }
    // The editor, open or not, reads the engine: it goes first.
    setEditor(nullptr);
    if (engine_) {
        try {
            engine_->reset_hard();
        } catch (const err::exception& e) {
            err::log(std::string("CVSTEffect::~CVSTEffect() ") + e.what(), error_level, log_file_and_console);
        } catch (...) {
        }
        engine_.reset();
        err::log("sampler engine destructed", debug_level, log_file_and_console);
    }
}

void CVSTEffect::autoload() {
    const files::filepath file = global_->get_file_access().find_file_in_folder_urls(
        "com.files.home/projects", "com.files.base/projects", autoload_file_name);
    if (!file.is_valid()) return;
    try {
        files::hdd_file source(file, files::File_Read_Access);
        memory::data_ptr bytes = files::read_whole_file(source);
        load_project_bytes(std::string_view(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size())));
        err::log("autoload project loaded: " + file.get_path(), debug_level, log_file_and_console);
    } catch (const err::exception& e) {
        // A broken autoload project must not keep the plug-in from starting.
        err::log("autoload project not loaded: " + file.get_path() + ": " + e.what(), error_level, log_file_and_console);
    }
}

// ---- the editor's side ------------------------------------------------------------------------

editor_link* CVSTEffect::get_editor_link() const noexcept { return dynamic_cast<editor_link*>(getEditor()); }

template <class Replace>
void CVSTEffect::replace_with_editor(Replace&& replace) {
    // The regions a question of the editor holds are the ones needed here: the question ends
    // and the editor's work finishes on this thread first, and none starts until the end.
    platform::vst::effect_editor::work_hold work(editor_.get());
    editor_link* link = get_editor_link();
    // Before any engine lock, as the editor's idle takes it.
    editor_region_hold hold(link);
    const bool open = link && link->link_is_open();
    if (link) link->link_event(editor_events::clear_sample_editor, nullptr);
    if (open) {
        link->link_event(editor_events::forget_mixer, nullptr);
        link->link_event(editor_events::clear_layer_list, nullptr);
    }
    // A failed load leaves the project as it was; the editor still rebinds what it let go.
    struct rebind {
        editor_link* link;
        bool open;
        ~rebind() {
            if (!open) return;
            link->link_event(editor_events::rebind_layer_list, nullptr);
            link->link_event(editor_events::full_update, nullptr);
        }
    } after{link, open};
    replace();
}

void CVSTEffect::before_install(bool in_host_call) {
    if (editor_link* link = get_editor_link()) {
        // A host's offline render waits for no question: as a program the host sets, the
        // question ends and the editor's work finishes here first. Once the region is held,
        // no new work can take it until the install is done.
        std::optional<platform::vst::effect_editor::work_hold> work;
        if (in_host_call) work.emplace(editor_.get());
        link->link_enter_region();
        link->link_event(editor_events::clear_sample_editor, nullptr);
    }
}

void CVSTEffect::after_install(std::size_t /*installed*/) {
    if (editor_link* link = get_editor_link()) {
        link->link_full_update();
        link->link_leave_region();
    }
}

// ---- errors ----------------------------------------------------------------------------------

void CVSTEffect::set_error(const std::string& message) {
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(error_lock_);
        last_error_ = message;
    }
    if (!message.empty()) err::log(message, error_level, log_file_and_console);
}

std::string CVSTEffect::get_last_error() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(error_lock_);
    return last_error_;
}

void CVSTEffect::note_process_error(const char* message) noexcept {
    // The first error of a run of failing blocks is the one worth reading.
    if (process_failed_.load(std::memory_order_acquire)) return;
    copy_text(process_error_.data(), message, process_error_.size());
    process_failed_.store(true, std::memory_order_release);
}

void CVSTEffect::log_process_error() {
    if (!process_failed_.load(std::memory_order_acquire)) return;
    err::log(std::string("CVSTEffect::processReplacing() rendered a silent block: ") + process_error_.data(),
             error_level, log_file_and_console);
    process_failed_.store(false, std::memory_order_release);
}

// ---- host calls ------------------------------------------------------------------------------

intptr_t CVSTEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    try {
        // Every call from the host's other threads is a chance to log what the audio thread
        // noted and to tell the host the parameters automation fed back: no engine lock is
        // held here.
        if (opcode != effProcessEvents) {
            log_process_error();
            receiver_.deliver_host_parameters();
        }
        // The idle calls come from the host's idle or editor thread, never the audio thread:
        // there the engine logs and frees what its blocks left behind (its own housekeeper
        // does it too, for hosts that idle no plug-in).
        if (opcode == effIdle || opcode == effEditIdle) engine_->housekeeping();
        const bool names_may_change = opcode == effIdle || opcode == effEditIdle || opcode == effSetChunk;
        const intptr_t answer = audio_effect::dispatcher(opcode, index, value, ptr, opt);
        // The instance went with the call.
        if (opcode == effClose) return answer;
        // The host's idle calls, and a state it set, are where it hears that its parameters'
        // names changed.
        if (names_may_change) tell_host_if_names_changed();
        // What the call loaded or assigned: the host hears of the parameters that followed
        // their targets before the call returns.
        if (opcode != effProcessEvents) receiver_.deliver_host_parameters();
        return answer;
    } catch (const err::exception& e) {
        set_error(std::string("CVSTEffect::dispatcher() opcode ") + std::to_string(opcode) + ": " + e.what());
    } catch (const std::exception& e) {
        set_error(std::string("CVSTEffect::dispatcher() opcode ") + std::to_string(opcode) + ": " + e.what());
    } catch (...) {
        set_error("unknown error in Oberlune!");
    }
    return 0;
}

void CVSTEffect::open() {
    // Hosts that idle a plug-in only when asked send effIdle from now on.
    callHost(audioMasterNeedIdle);
}

void CVSTEffect::suspend() {
    engine_->reset_hard();
    receiver_.clear();
}

void CVSTEffect::resume() { callHost(audioMasterNeedIdle); }

void CVSTEffect::setSampleRate(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    audio_effect::setSampleRate(rate);
    engine_->set_sample_rate(rate);
    {
        rate_locks hold(engine_->get_process_lock(), engine_->get_parameter_lock());
        clock_.set_sample_rate(rate);
    }
    master_.set_sample_rate(rate);
    project::reserve_voice_pools();
}

void CVSTEffect::setBlockSize(int32_t frames) {
    if (frames <= 0) return;
    audio_effect::setBlockSize(frames);
    reserve_for_blocks(frames);
}

void CVSTEffect::reserve_for_blocks(int32_t frames) {
    engine_->set_block_size(uint64_t(frames));
    clock_.set_block_size(frames);
}

// ---- audio thread ----------------------------------------------------------------------------

int32_t CVSTEffect::synchronize_time(int32_t frames) noexcept {
    const host_time t = read_host_time(getTimeInfo(time_info_filter), clock_.get_time_signature());
    // The hosted plug-ins see the host's time as the record holds it.
    vst::host_time_record record;
    record.sample_rate = sample_rate_;
    if (t.signature_valid) {
        record.time_signature_numerator = t.signature.numerator;
        record.time_signature_denominator = t.signature.denominator;
    }
    if (t.tempo_valid) record.tempo = t.tempo;
    if (t.position_valid) record.musical_position = t.position;
    if (t.bars_valid) record.bar_start = t.bar_start;
    time_sync_.synchronize(record);
    master_.set_time_info(time_sync_.get_time_info());

    // A host that says nothing of its transport plays while its position moves; the first
    // block after a start may still report the position it stopped at, with the playing flag.
    const bool moved = t.position_valid && has_last_host_position_ && t.position != last_host_position_;
    const bool follow = t.position_valid && (t.playing || moved);
    has_last_host_position_ = t.position_valid;
    last_host_position_ = t.position;

    // A loop whose end falls inside the block: the block plays to it, then on from its start.
    int32_t first = frames;
    if (follow && t.looping && t.position < t.loop_end) {
        const double tempo = t.tempo_valid ? t.tempo : clock_.get_tempo();
        const double frames_per_beat = double(sample_rate_) * 60.0 / tempo;
        const double to_end = (t.loop_end - t.position) * frames_per_beat;
        if (to_end < double(frames) - 1e-6) {
            first = std::clamp(int32_t(std::ceil(to_end - 1e-6)), 1, frames - 1);
            // The frames past the loop's end count from its start.
            loop_rest_.position = t.loop_start + (double(first) - to_end) / frames_per_beat;
            loop_rest_.bar_start = t.bar_start_at(loop_rest_.position);
            loop_rest_.signature = t.signature;
            loop_rest_.tempo = t.tempo;
        }
    }

    // A block that finds an edit holding the engine keeps the clock as it was.
    std::unique_lock<dsp::sampler::ranked_spin_lock> hold(engine_->get_process_lock(), std::try_to_lock);
    if (!hold.owns_lock()) return first;
    project& current = engine_->get_project();
    if (follow)
        current.set_host_time(first, t.signature, t.position, t.tempo, t.bar_start_at(t.position));
    else if (t.tempo_valid)
        current.set_host_tempo(first, t.tempo, t.signature_valid ? t.signature : media_synchronization::time_signature{0, 0});
    else
        current.use_internal_tempo(first);
    return first;
}

void CVSTEffect::synchronize_after_loop(int32_t frames) noexcept {
    std::unique_lock<dsp::sampler::ranked_spin_lock> hold(engine_->get_process_lock(), std::try_to_lock);
    if (!hold.owns_lock()) return;
    engine_->get_project().set_host_time(frames, loop_rest_.signature, loop_rest_.position, loop_rest_.tempo,
                                         loop_rest_.bar_start);
}

void CVSTEffect::processReplacing(float** /*inputs*/, float** outputs, int32_t frames) {
    if (!outputs || frames <= 0) return;
    // Decaying tails cost no more than silence; the host's mode comes back after the block.
    const platform::sys::scoped_flush_to_zero float_mode;
    try {
        receiver_.set_block_offset(0);
        const int32_t first = synchronize_time(frames);
        // A host rendering offline (a bounce, the render tool) waits for the disk rather than
        // hearing silence; a real-time block never waits.
        const bool offline = getCurrentProcessLevel() == kVstProcessLevelOffline;
        engine_->process(outputs, first, offline);
        if (first < frames) {
            const std::size_t channels = std::size_t(std::max(effect_.numOutputs, 0));
            for (std::size_t c = 0; c < loop_outputs_.size(); ++c)
                loop_outputs_[c] = c < channels && outputs[c] ? outputs[c] + first : nullptr;
            receiver_.set_block_offset(first);
            synchronize_after_loop(frames - first);
            engine_->process(loop_outputs_.data(), frames - first, offline);
        }
        // Channels a host's arrangement gave beyond what the engine fills.
        for (int32_t c = engine_channels_.load(std::memory_order_relaxed); c < effect_.numOutputs; ++c)
            if (outputs[c]) std::fill_n(outputs[c], frames, 0.0f);
    } catch (const err::exception& e) {
        note_process_error(e.what());
        for (int32_t c = 0; c < effect_.numOutputs; ++c)
            if (outputs[c]) std::fill_n(outputs[c], frames, 0.0f);
    } catch (...) {
        note_process_error("unknown error");
        for (int32_t c = 0; c < effect_.numOutputs; ++c)
            if (outputs[c]) std::fill_n(outputs[c], frames, 0.0f);
    }
    install_program_changes();
    send_midi_out(frames);
    send_host_edits();
}

void CVSTEffect::send_host_edits() noexcept {
    if (!edits_after_block_) return;
    try {
        // The values the engine fed back join the editor's (no engine lock is held here).
        receiver_.deliver_host_parameters();
        host_edits_.deliver([this](int32_t opcode, int32_t index, float value) {
            callHost(opcode, index, 0, nullptr, value);
        });
    } catch (...) {
        note_process_error("the host's edits could not be sent");
    }
}

void CVSTEffect::install_program_changes() noexcept {
    try {
        dsp::sampler::program_change_queue& changes = engine_->get_program_changes();
        // The queue's poster installs it: the install allocates and frees.
        if (changes.has_finished()) changes.request_install();
    } catch (const err::exception& e) {
        note_process_error(e.what());
    } catch (...) {
        note_process_error("unknown error while installing a program change");
    }
}

void CVSTEffect::send_midi_out(int32_t frames) noexcept {
    auto* list = reinterpret_cast<VstEvents*>(midi_out_list_.data());
    VstEvent** slots = VstEventSlots(list);
    std::size_t count = 0;
    // Every port goes to the host's one MIDI output; what does not fit waits a block.
    receiver_.take_due(frames, midi_out_capacity, [&](int32_t, const midi::midi_message& message) {
        VstMidiEvent& event = midi_out_events_[count];
        event = VstMidiEvent{};
        event.type = kVstMidiType;
        event.byteSize = int32_t(sizeof(VstMidiEvent));
        event.deltaFrames = std::clamp(message.offset, 0, frames - 1);
        event.midiData[0] = char(message.data[0]);
        event.midiData[1] = char(message.data[1]);
        event.midiData[2] = char(message.data[2]);
        slots[count++] = reinterpret_cast<VstEvent*>(&event);
    });
    if (count == 0) return;
    list->numEvents = int32_t(count);
    list->reserved = 0;
    sendVstEventsToHost(list);
}

int32_t CVSTEffect::processEvents(VstEvents* events) {
    if (!events || events->numEvents <= 0) return 1;
    // Offsets beyond the block the host is about to render would play notes late or never.
    const int32_t last_frame = std::max(block_size_ - 1, 0);
    VstEvent** slots = VstEventSlots(events);
    // Offline a program change goes in at its frame, waiting for no person: a question the
    // editor's work asks ends first and the work finishes here, so that what it puts in place
    // (the layer a load asked about) is there before the change reaches its layer. A block
    // in real time never waits: its changes go in once the question is answered.
    const bool changes_program = std::any_of(slots, slots + events->numEvents, [](const VstEvent* event) {
        return event && event->type == kVstMidiType &&
               (uint8_t(reinterpret_cast<const VstMidiEvent*>(event)->midiData[0]) & 0xF0) == 0xC0;
    });
    if (changes_program && getCurrentProcessLevel() == kVstProcessLevelOffline) {
        const platform::vst::effect_editor::work_hold settled(editor_.get());
    }
    // The engine never lets this wait for an edit, and finds the project (and its MIDI thru)
    // under its own lock: a project restored meanwhile is never met half-installed.
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = slots[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi_event = reinterpret_cast<const VstMidiEvent*>(event);
        midi::midi_message message(uint8_t(midi_event->midiData[0]), uint8_t(midi_event->midiData[1]) & 0x7F,
                                   uint8_t(midi_event->midiData[2]) & 0x7F, 0,
                                   std::clamp(midi_event->deltaFrames, 0, last_frame));
        if (message.status() < 0x80) continue;
        engine_->receive_midi(0, message);
    }
    return 1;
}

// ---- programs and parameters ---------------------------------------------------------------

void CVSTEffect::setProgram(int32_t program) {
    // One program: the project. Switching to it changes nothing.
    audio_effect::setProgram(std::clamp(program, 0, program_count - 1));
}

void CVSTEffect::setProgramName(const char* name) { program_name_.assign(name, strnlen(name, kVstMaxProgNameLen)); }

void CVSTEffect::getProgramName(char* name) { copy_text(name, program_name_.c_str(), kVstMaxProgNameLen + 1); }

bool CVSTEffect::getProgramNameIndexed(int32_t /*category*/, int32_t index, char* name) {
    if (index < 0 || index >= program_count) return false;
    copy_text(name, program_name_.c_str(), kVstMaxProgNameLen + 1);
    return true;
}

void CVSTEffect::setParameter(int32_t index, float value) {
    if (index < 0 || index >= parameter_count || !std::isfinite(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    // A host that hears of edits after the block plays its automation back into a parameter
    // until the begin reaches it: while the musician holds the control, the hand wins, or the
    // lane's old value would pull the target (and the control) off the gesture's course.
    if (edits_after_block_ && host_edits_.held(index)) return;
    // Never waits for an edit: the engine keeps the value for its next block meanwhile. The
    // parameter takes it once the engine has counted it as waiting, so that a load's look at
    // the targets that comes between keeps the host's value (follow_host_parameter_targets).
    engine_->set_host_parameter(index, value);
    parameter_values_.set(std::size_t(index), value);
}

float CVSTEffect::getParameter(int32_t index) {
    if (index < 0 || index >= parameter_count) return 0.0f;
    return parameter_values_.get(std::size_t(index));
}

oberlune::host_parameter_texts CVSTEffect::parameter_texts(int32_t index, bool named_apart) {
    dsp::sampler::automation_item assigned;
    dsp::sampler::effect_parameter_view effect;
    // The assignment and what its effect says are copied under the engine's locks; the texts
    // are formed after.
    const bool found = index >= 0 && index < parameter_count && engine_->find_host_parameter_assignment(index, assigned);
    const bool of_effect = found && engine_->read_effect_parameter(assigned, effect) && effect.parameter[0] != '\0';
    const float value = getParameter(index);
    oberlune::host_parameter_texts texts =
        oberlune::texts_of_host_parameter(index, found ? &assigned : nullptr, value, of_effect ? &effect : nullptr);
    if (named_apart && of_effect && is_named_alike(index, texts))
        texts = oberlune::texts_of_host_parameter(index, &assigned, value, &effect, true);
    return texts;
}

bool CVSTEffect::is_named_alike(int32_t index, const oberlune::host_parameter_texts& texts) {
    // One parameter at a time: each lookup takes the engine's locks for a copy.
    for (int32_t n = 0; n < parameter_count; ++n) {
        dsp::sampler::automation_item assigned;
        dsp::sampler::effect_parameter_view effect;
        if (n == index || !engine_->find_host_parameter_assignment(n, assigned) ||
            !engine_->read_effect_parameter(assigned, effect) || effect.parameter[0] == '\0')
            continue;
        if (oberlune::texts_of_host_parameter(n, &assigned, 0.0f, &effect).name == texts.name) return true;
    }
    return false;
}

void CVSTEffect::getParameterName(int32_t index, char* text) {
    copy_text(text, parameter_texts(index, true).name.data(), kVstMaxParamStrLen + 1);
}

void CVSTEffect::getParameterLabel(int32_t index, char* text) {
    copy_text(text, parameter_texts(index).label.data(), kVstMaxParamStrLen + 1);
}

void CVSTEffect::getParameterDisplay(int32_t index, char* text) {
    copy_text(text, parameter_texts(index).display.data(), kVstMaxParamStrLen + 1);
}

bool CVSTEffect::tell_host_of_edit(int32_t opcode, int32_t index, float value) {
    if (!edits_after_block_) return audio_effect::tell_host_of_edit(opcode, index, value);
    switch (opcode) {
    case audioMasterBeginEdit: host_edits_.begin(index); return true;
    case audioMasterEndEdit: host_edits_.end(index); return true;
    case audioMasterAutomate: host_edits_.value(index, value); return true;
    default: return audio_effect::tell_host_of_edit(opcode, index, value);
    }
}

bool CVSTEffect::takes_edits_on_its_audio_thread(const char* product, const char* vendor) noexcept {
    return std::string_view(product) == "Ardour" || std::string_view(vendor) == "Linux Audio Systems";
}

bool CVSTEffect::tell_host_if_names_changed() {
    // Only tried: the idle calls that look never wait for the section; the next one looks again.
    uint64_t now = 0;
    if (!engine_->try_host_assignment_digest(now)) return false;
    if (now == named_assignments_.exchange(now, std::memory_order_acq_rel)) return false;
    // An assignment that came another way than the engine's commands and installs (a script's)
    // is read here, before the host reads the names.
    engine_->follow_host_parameter_targets();
    updateDisplay();
    return true;
}

// ---- state -----------------------------------------------------------------------------------

int32_t CVSTEffect::getChunk(void** data, bool /*is_preset*/) {
    // The open panel's state goes into its layer first; not under the editor's region, which
    // the GUI thread may hold while it waits for this thread.
    if (editor_link* link = get_editor_link()) link->link_event(editor_events::save_panel_state, nullptr);
    std::string bytes;
    project_patch_format format;
    engine_->save_project_chunk(bytes, format);
    if (bytes.size() > std::size_t(largest_chunk)) {
        set_error("CVSTEffect::getChunk() the project is too large for a host chunk");
        return 0;
    }
    chunk_ = std::move(bytes);
    *data = chunk_.data();
    // The host holds this state now: only a change from it is news to the host.
    seen_state_.store(state_digest(chunk_), std::memory_order_relaxed);
    set_error(std::string());
    return int32_t(chunk_.size());
}

int32_t CVSTEffect::setChunk(void* data, intptr_t size, bool /*is_preset*/) {
    try {
        // A count no chunk of ours can have is the host's mistake: no byte is read for it.
        if (size <= 0 || size > largest_chunk) throw err::runtime_error(project_patch_reader::size_error);
        state_generation_.fetch_add(1, std::memory_order_acq_rel);
        replace_with_editor([&] { load_project_bytes(std::string_view(static_cast<const char*>(data), std::size_t(size))); });
        // What the host restored is its own state: saved again as this build saves it, so
        // that a stored file of another form counts as unchanged.
        state_generation_.fetch_add(1, std::memory_order_acq_rel);
        if (editor_) note_state_seen();
        set_error(std::string());
        return 1;
    } catch (const err::exception& e) {
        // The reader builds the new project aside: the current one plays on.
        set_error(std::string("CVSTEffect::setChunk() the project was not loaded: ") + e.what());
        return 0;
    }
}

std::string CVSTEffect::serialised_state() {
    state_comparisons_.fetch_add(1, std::memory_order_relaxed);
    std::string bytes;
    project_patch_format format;
    engine_->save_project_chunk(bytes, format);
    return bytes;
}

uint64_t CVSTEffect::state_digest(std::string_view bytes) noexcept {
    const uint64_t digest = oberlune::project_state_digest(bytes);
    return digest == unknown_state ? unknown_state + 1 : digest;
}

void CVSTEffect::note_state_seen() noexcept {
    try {
        seen_state_.store(state_digest(serialised_state()), std::memory_order_relaxed);
    } catch (const err::exception& e) {
        // The next comparison then tells the host once more than needed, nothing worse.
        err::log(std::string("CVSTEffect: the state could not be compared: ") + e.what(), error_level,
                 log_file_and_console);
    } catch (...) {
    }
}

bool CVSTEffect::tell_host_if_state_changed() {
    const uint64_t generation = state_generation_.load(std::memory_order_acquire);
    const uint64_t now = state_digest(serialised_state());
    // A state the host set meanwhile is its own; this comparison came too early for it.
    if (generation != state_generation_.load(std::memory_order_acquire)) return false;
    const uint64_t seen = seen_state_.exchange(now, std::memory_order_acq_rel);
    if (seen == now || seen == unknown_state) return false;
    updateDisplay();
    return true;
}

void CVSTEffect::tell_host_of_edit_made() {
    seen_state_.store(unknown_state, std::memory_order_relaxed);
    updateDisplay();
}

quendel::filez::audio_load_context CVSTEffect::load_context() {
    quendel::filez::audio_load_context context(global_->get_audio_pools(), false, nullptr, &*global_);
    // effClose waits for a load still running: it ends at its next sample instead.
    context.cancel = &closing();
    return context;
}

void CVSTEffect::load_project_bytes(std::string_view bytes) {
    // One load, one context: the missing-sample search's answers hold for this load only.
    quendel::filez::audio_load_context context = load_context();
    project_patch_format format(&context);
    // The engine installs it whole, at the host's current rate, outputs and block size.
    engine_->load_project_chunk(bytes, format);
    oberlune::note_project_saved(*engine_);
    missing_samples_ = context.missing;
}

void CVSTEffect::add_loaded_layer(std::unique_ptr<dsp::sampler::layer_audio> layer) {
    // The layer a person opens is the one they work on, unless they work on others already.
    bool first = false;
    {
        section_hold hold(engine_->get_critical_section());
        first = engine_->get_project().count_selected_layers() == 0;
    }
    layer->set_selected(first);
    engine_->add_layer(std::move(layer));
}

dsp::sampler::multi_host_objects CVSTEffect::host_objects() {
    // Under the section: another host thread may be restoring a state meanwhile.
    section_hold hold(engine_->get_critical_section());
    return engine_->get_project().get_host_objects();
}

uint32_t CVSTEffect::heard_midi_channels() {
    if (!engine_->is_midi_port_enabled(0)) return 0;
    uint32_t heard = 0;
    section_hold hold(engine_->get_critical_section());
    project& current = engine_->get_project();
    for (std::size_t i = 0; i < current.get_multi_count(); ++i)
        current.get_multi(i).for_each_layer([&](const dsp::sampler::layer_audio& layer) {
            if (layer.get_midi_input_port() != 0 || layer.is_disabled()) return;
            const int32_t channel = layer.get_midi_input_channel();
            if (channel == -1) heard = 0xFFFF;
            else if (channel >= 0 && channel < 16) heard |= 1u << channel;
        });
    return heard;
}

void CVSTEffect::load_file(const std::string& path) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) throw err::runtime_error("no such file or folder");
    const files::filepath file(path);
    quendel::filez::audio_load_context context = load_context();
    const dsp::sampler::multi_host_objects host = host_objects();
    if (file.is_folder()) {
        add_loaded_layer(oberlune::build_wav_folder_layer(file, host, context));
        return;
    }
    files::hdd_file source(file, files::File_Read_Access);
    const int32_t kind = files::get_file_type(source);
    memory::data_ptr bytes = files::read_whole_file(source);
    const std::string_view view(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size()));
    switch (kind) {
    case files::file_kind_project:
        replace_with_editor([&] { load_project_bytes(view); });
        return;
    case files::file_kind_layer_set: {
        layer_set_patch_reader reader(view, host, false, &context);
        if (reader.failed()) throw err::runtime_error(reader.get_error());
        // The set takes the selected set's place, as opening a layer set file does.
        int32_t selected = 0;
        {
            section_hold hold(engine_->get_critical_section());
            selected = std::max(engine_->get_project().get_selected_multi_position(), 0);
        }
        replace_with_editor([&] { engine_->replace_layer_set(std::size_t(selected), reader.release_multi()); });
        missing_samples_ = context.missing;
        return;
    }
    case files::file_kind_layer: {
        layer_patch_reader reader(view, host, layer_patch_reader::layer_chunk, false, &context);
        if (reader.failed()) throw err::runtime_error(reader.get_error());
        add_loaded_layer(reader.release_layer());
        missing_samples_ = context.missing;
        return;
    }
    default:
        throw err::runtime_error("not a project, layer set or layer file");
    }
}

void CVSTEffect::load_folder_parts(const std::string& path, uint32_t channels) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) throw err::runtime_error("no such file or folder");
    const files::filepath folder(path);
    if (!folder.is_folder()) throw err::runtime_error("not a folder of WAV files");
    quendel::filez::audio_load_context context = load_context();
    // Every part is built before the first goes in: a failure leaves the project as it was.
    for (auto& part : oberlune::build_wav_folder_parts(folder, channels, host_objects(), context, &load_notes_))
        add_loaded_layer(std::move(part));
}

intptr_t CVSTEffect::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
    // While a question waits the turn stays the host's, as keys do.
    if (index == kVstWheelVendor && value == kVstWheelRequest) return editor_ && editor_->host_wheel(opt) ? 1 : 0;
    if (index != vst::oberlune_request::vendor) return 0;
    if (value == vst::oberlune_request::ask_save_project) {
        editor_link* link = get_editor_link();
        // The open panel's state goes into its layer first, as for getChunk.
        if (link) link->link_event(editor_events::save_panel_state, nullptr);
        std::string refusal = "\"Cancel\" was chosen";
        const auto save = [&] {
            return oberlune::save_project_for_question(*engine_, global_->get_hd_access(), &global_->get_file_access(),
                                                      nullptr, &refusal);
        };
        try {
            // No lock is held while the musician answers.
            const oberlune::save_answer answer = oberlune::ask_to_save_project(*engine_, save, nullptr);
            if (answer == oberlune::save_answer::cancelled) {
                set_error("the save question was refused: " + refusal);
                return 0;
            }
            set_error(std::string());
            if (answer != oberlune::save_answer::saved) return 2;
            // The editor shows the project's new name.
            if (link) link->link_full_update();
            return 1;
        } catch (const err::exception& e) {
            set_error(std::string("the save question could not be asked: ") + e.what());
            return 0;
        }
    }
    if (value == vst::oberlune_request::start_empty) {
        try {
            replace_with_editor([&] { engine_->assign_project(engine_->make_new_project()); });
            set_error(std::string());
            return 1;
        } catch (const err::exception& e) {
            set_error(std::string("cannot start an empty project: ") + e.what());
            return 0;
        }
    }
    if (!ptr) return 0;
    if (value == vst::oberlune_request::get_error_text) {
        copy_text(static_cast<char*>(ptr), get_last_error().c_str(), vst::oberlune_request::error_text_size);
        return 1;
    }
    if (value == vst::oberlune_request::get_heard_channels) {
        *static_cast<uint32_t*>(ptr) = heard_midi_channels();
        return 1;
    }
    if (value == vst::oberlune_request::get_refused_voices) {
        *static_cast<uint64_t*>(ptr) = dsp::sampler::voice::get_refused_voice_total() - refused_voices_before_;
        return 1;
    }
    if (value == vst::oberlune_request::load_file || value == vst::oberlune_request::load_folder_parts) {
        const auto* parts = value == vst::oberlune_request::load_folder_parts
                                ? static_cast<const vst::oberlune_request::folder_parts*>(ptr)
                                : nullptr;
        if (parts != nullptr && parts->path == nullptr) return 0;
        const std::string path(parts != nullptr ? parts->path : static_cast<const char*>(ptr));
        missing_samples_.clear();
        load_notes_.clear();
        try {
            if (parts != nullptr) load_folder_parts(path, parts->channels);
            else load_file(path);
            set_error(std::string());
            return 1;
        } catch (const err::exception& e) {
            // The path once: a reason that ends with it ("no WAV file in the folder X") drops it.
            std::string reason = e.what();
            if (reason.size() > path.size() + 1 && reason.compare(reason.size() - path.size(), path.size(), path) == 0 &&
                reason[reason.size() - path.size() - 1] == ' ')
                reason.resize(reason.size() - path.size() - 1);
            set_error("cannot load " + path + ": " + reason);
            return 0;
        }
    }
    if (value == vst::oberlune_request::get_missing_samples || value == vst::oberlune_request::get_load_notes) {
        const std::vector<std::string>& told =
            value == vst::oberlune_request::get_missing_samples ? missing_samples_ : load_notes_;
        std::string lines;
        for (const std::string& line : told)
            if (lines.size() + line.size() + 1 < vst::oberlune_request::missing_samples_text_size) lines += line + "\n";
        copy_text(static_cast<char*>(ptr), lines.c_str(), vst::oberlune_request::missing_samples_text_size);
        return intptr_t(told.size());
    }
    return 0;
}

// ---- names -----------------------------------------------------------------------------------

bool CVSTEffect::getEffectName(char* name) {
    copy_text(name, "Oberlune", kVstMaxEffectNameLen + 1);
    return true;
}

bool CVSTEffect::getVendorString(char* text) {
    copy_text(text, "Holvo", kVstMaxVendorStrLen);
    return true;
}

bool CVSTEffect::getProductString(char* text) {
    copy_text(text, "Oberlune", kVstMaxProductStrLen);
    return true;
}

int32_t CVSTEffect::canDo(const char* text) {
    const std::string_view asked(text);
    if (asked == "receiveVstEvents" || asked == "receiveVstMidiEvent" || asked == "sendVstEvents" ||
        asked == "sendVstMidiEvent" || asked == "receiveVstTimeInfo")
        return 1;
    return asked == "offline" || asked == "noRealTime" ? -1 : 0;
}

std::pair<int32_t, int32_t> CVSTEffect::fitted_outputs() {
    section_hold hold(engine_->get_critical_section());
    dsp::mixer::mixer& mixer = engine_->get_project().get_mixer();
    return {mixer.get_stereo_outputs(), mixer.get_mono_outputs()};
}

bool CVSTEffect::getOutputProperties(int32_t index, VstPinProperties* properties) {
    if (index < 0 || index >= effect_.numOutputs) return false;
    std::memset(properties, 0, sizeof *properties);
    const auto [stereo, mono] = fitted_outputs();
    const int32_t stereo_channels = 2 * stereo;
    char label[kVstMaxLabelLen];
    if (index < stereo_channels || index >= stereo_channels + mono) {
        std::snprintf(label, sizeof label, "Oberlune %d %s", index / 2 + 1, index % 2 ? "R" : "L");
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
    } else {
        std::snprintf(label, sizeof label, "Oberlune Mono %d", index - stereo_channels + 1);
        properties->flags = kVstPinIsActive;
    }
    copy_text(properties->label, label, kVstMaxLabelLen);
    std::snprintf(label, sizeof label, "Obl%d", index + 1);
    copy_text(properties->shortLabel, label, kVstMaxShortLabelLen);
    return true;
}

bool CVSTEffect::setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* output) {
    if (output == nullptr) return false;
    const int32_t channels = output->numChannels;
    if (channels < 2 || channels > most_output_channels || channels % 2 != 0) return false;
    const bool changed = channels != effect_.numOutputs;
    engine_->set_output_channel_count(channels);
    const auto [stereo, mono] = fitted_outputs();
    engine_channels_.store(std::min(channels, 2 * stereo + mono), std::memory_order_relaxed);
    setNumOutputs(channels);
    describe_outputs();
    // After the engine's locks are let go: the host may ask about the outputs at once.
    if (changed) ioChanged();
    return true;
}

bool CVSTEffect::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    if (input != nullptr) *input = &input_arrangement_;
    if (output != nullptr) *output = reinterpret_cast<VstSpeakerArrangement*>(output_arrangement_.data());
    return input != nullptr || output != nullptr;
}

void CVSTEffect::describe_outputs() {
    input_arrangement_ = VstSpeakerArrangement{};
    input_arrangement_.type = kSpeakerArrEmpty;
    const int32_t channels = effect_.numOutputs;
    // The record is as long as its speakers need; eight is only its declared size.
    const std::size_t bytes =
        offsetof(VstSpeakerArrangement, speakers) + std::size_t(std::max(channels, 8)) * sizeof(VstSpeakerProperties);
    std::vector<uint64_t> storage((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    auto* arrangement = reinterpret_cast<VstSpeakerArrangement*>(storage.data());
    arrangement->type = channels == 2 ? kSpeakerArrStereo : kSpeakerArrUserDefined;
    arrangement->numChannels = channels;
    VstSpeakerProperties* speakers = arrangement->speakers;
    for (int32_t i = 0; i < channels; ++i) {
        VstSpeakerProperties& speaker = speakers[i];
        speaker.type = i % 2 == 0 ? kSpeakerL : kSpeakerR;
        std::snprintf(speaker.name, sizeof speaker.name, "Obl%d", i + 1);
    }
    output_arrangement_ = std::move(storage);
}

} // namespace App
