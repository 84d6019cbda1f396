#include "engine/sampler_engine.h"

#include <algorithm>
#include <mutex>

#include "audio/cache/audio_sample_source.h"
#include "base/err/exception.h"
#include "engine/layer_audio.h"
#include "engine/project_chunk_format.h"
#include "modulation/region_play_list.h"
#include "voice/voice.h"

using dsp::sampler::layer_audio;

namespace {

constexpr int debug_level = err::log_level_debug;
using err::log_file_and_console;

using spin_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;
// Process, MIDI and parameter lock and the critical section: all but the outer lock.
using inner_locks = dsp::sampler::ordered_hold<dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock,
                                               dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_section>;

project::values new_project_values() {
    project::values values;
    values.name = "new project";
    values.reference_pitch = 440.0f;
    values.tempo = 120.0f;
    return values;
}

} // namespace

sampler_engine::sampler_engine(const sampler_engine_settings& settings, float sample_rate, const services& with)
    : settings_(settings), sample_rate_(sample_rate), services_(with), program_changes_(*this, job_task_, with.program_loader) {
    job_task_.run();
    project_ = std::make_unique<project>(new_project_values(), settings_, services_.host);
    for (std::size_t i = 0; i < new_project_multis; ++i) {
        auto set = std::make_unique<dsp::sampler::multi>(services_.host);
        set->set_modified();
        project_->append_multi(std::move(set));
    }
    project_->set_outputs(settings_.stereo_outputs, settings_.mono_outputs, settings_.surround_mode,
                          settings_.cache_time_ms);
    project_->set_sample_rate(sample_rate_);
    project_->get_mixer().rebuild_outputs();
    err::log("sampler engine initialized", debug_level, log_file_and_console);
}

sampler_engine::~sampler_engine() {
    err::log("delete sampler engine", debug_level, log_file_and_console);
    // No load job may be added once the task is stopped: its job would outlive the queue.
    program_changes_.stop_posting();
    err::log("stop async jobs task", debug_level, log_file_and_console);
    try {
        job_task_.stop_and_wait();
    } catch (const err::exception&) {
        // Logged when it was built; the task's own destructor still joins its thread.
    }
    // Dropped, not run: a layer destructor job still deletes its layers when it goes.
    job_task_.clear();
    err::log("async jobs stopped", debug_level, log_file_and_console);
    project_.reset();
}

// ---- audio thread ----------------------------------------------------------------------------

void sampler_engine::process(float* const* outputs, int32_t frames) {
    // The caller's thread is the host's audio thread: reads of late disk pages give silence
    // instead of waiting.
    const audio::audio_thread_scope audio_thread;
    frames = std::max(frames, 0);
    {
        std::unique_lock<dsp::sampler::ranked_spin_lock> hold(process_lock_, std::try_to_lock);
        if (hold.owns_lock())
            project_->process(outputs, frames);
        else
            clear_outputs(outputs, frames);
    }
    queue_program_changes();
}

void sampler_engine::housekeeping() {
    {
        section_hold hold(section_);
        project_->get_dispatcher().log_failures();
        project_->get_release_queue().collect();
    }
    // Notes that found the voice pools empty were dropped on the audio thread: the pools grow here.
    if (dsp::sampler::voice::log_refused_voices() != 0) project::reserve_voice_pools();
    midi::region_play_list::free_deferred();
}

// An edit that holds the engine now holds it for longer than a block may wait: the changes
// keep their marks and are requested after a later block. Only requests are written here;
// the queue's poster makes the jobs.
void sampler_engine::queue_program_changes() noexcept {
    std::unique_lock<dsp::sampler::ranked_spin_lock> hold(process_lock_, std::try_to_lock);
    if (!hold.owns_lock()) return;
    // The layer tree changes only under this lock, so the layers found stay while it is held.
    while (layer_audio* layer = project_->find_pending_program_layer()) {
        const int32_t program = layer->get_pending_program();
        // A full request ring: the change keeps its mark for a later block.
        if (!layer->ignores_program_changes() &&
            !program_changes_.request(layer->get_id(), layer->get_pending_bank(), program))
            return;
        // A layer that cannot take the change loses it all the same, so the scan ends.
        layer->set_pending_program(-1);
    }
}

void sampler_engine::clear_outputs(float* const* outputs, int32_t frames) const noexcept {
    if (outputs == nullptr) return;
    int32_t channels = settings_.mono_outputs + 2 * settings_.stereo_outputs;
    // A host that told its channel count hands no more buffers than that.
    if (const int32_t host = get_output_channel_count(); host >= 0) channels = std::min(channels, host);
    for (int32_t i = 0; i < channels; ++i)
        if (outputs[i] != nullptr) std::fill_n(outputs[i], frames, 0.0f);
}

// ---- queries ---------------------------------------------------------------------------------

void sampler_engine::receive_midi(int32_t port, const midi::midi_message& message) {
    if (!is_midi_port_enabled(port)) return;
    spin_hold hold(midi_lock_);
    project_->receive_midi(port, message);
}

void sampler_engine::receive_keyboard_midi(const midi::midi_message& message) {
    spin_hold hold(midi_lock_);
    project_->receive_keyboard_midi(message);
}

layer_audio* sampler_engine::get_layer(int32_t id) {
    section_hold hold(section_);
    return id == 0 ? project_->get_selected_layer() : project_->find_layer(id);
}

std::pair<int32_t, int32_t> sampler_engine::find_free_midi_channel() {
    section_hold hold(section_);
    for (int32_t port = 0; port < midi_port_count; ++port) {
        if (!is_midi_port_enabled(port)) continue;
        for (int32_t channel = 0; channel < midi_channel_count; ++channel)
            if (!project_->is_midi_input_used(port, channel)) return {port, channel};
    }
    return {0, midi_channel_count - 1};
}

std::string sampler_engine::get_library_filter() {
    spin_hold hold(outer_lock_);
    return project_->get_library_filter();
}

int32_t sampler_engine::next_pending_program_change() {
    spin_hold hold(process_lock_);
    return project_->next_pending_program_change();
}

// ---- structural edits ------------------------------------------------------------------------

void sampler_engine::assign_project(std::unique_ptr<project>&& loaded) {
    if (!loaded) return;
    loaded->set_outputs(settings_.stereo_outputs, settings_.mono_outputs, settings_.surround_mode,
                        settings_.cache_time_ms);
    loaded->set_sample_rate(sample_rate_);
    loaded->get_mixer().rebuild_outputs();
    if (const int32_t host = get_output_channel_count(); host != -1) loaded->set_output_channel_count(host);
    std::unique_ptr<project> old;
    {
        auto hold = hold_all();
        // Made for the host's block size before any block reaches it.
        if (block_size_ != 0) loaded->set_block_size(block_size_);
        old = std::exchange(project_, std::move(loaded));
    }
    bump_change_counter();
    // A whole project can take long to delete: not under the locks.
    old.reset();
}

void sampler_engine::replace_layer_set(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set) {
    if (!set) return;
    auto hold = hold_all();
    project_->replace_multi(index, std::move(set));
    bump_change_counter();
}

void sampler_engine::append_layer_set(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set) {
    if (!set) return;
    auto hold = hold_all();
    project_->merge_multi(index, std::move(set));
    bump_change_counter();
}

void sampler_engine::insert_layer(int32_t replace_id, std::unique_ptr<layer_audio>&& layer) {
    if (!layer) return;
    spin_hold outer(outer_lock_);
    layer->set_id(project_->next_free_layer_id(1));
    project_->prepare_layer(replace_id, *layer);
    layer_audio& placed = *layer;
    bool in_place = false;
    {
        inner_locks hold(process_lock_, midi_lock_, parameter_lock_, section_);
        in_place = project_->insert_layer(replace_id, std::move(layer), job_task_, this);
        bump_change_counter();
    }
    // A layer that went to the job task is no longer ours to touch.
    if (!in_place) return;
    project_->update_layer_channel(replace_id, placed);
    // Any block that began before the edit has ended once the process lock is ours again.
    // Still under the outer lock, so no other edit can delete the layer meanwhile.
    { spin_hold wait_for_block(process_lock_); }
    placed.set_modified(false);
}

layer_audio* sampler_engine::new_layer() {
    auto layer = std::make_unique<layer_audio>("new layer", 0, project_->get_host_objects(), nullptr);
    const auto [port, channel] = find_free_midi_channel();
    layer->set_midi_input(port, channel);
    layer->set_selected(true);
    layer->set_modified(false);
    layer_audio* made = layer.get();
    insert_layer(0, std::move(layer));
    bump_change_counter();
    return made;
}

void sampler_engine::delete_selected_layers() {
    auto hold = hold_all();
    project_->delete_selected_layers();
    bump_change_counter();
}

void sampler_engine::reset_hard() {
    auto hold = hold_all();
    project_->reset_hard();
}

void sampler_engine::reset_all_layers() {
    auto hold = hold_all();
    project_->reset_all_layers();
}

void sampler_engine::set_block_size(uint64_t frames) {
    auto hold = hold_all();
    block_size_ = std::max(block_size_, frames);
    project_->set_block_size(block_size_);
}

void sampler_engine::set_output_channel_count(int32_t channel_count) {
    spin_hold hold(outer_lock_);
    host_output_channels_.store(channel_count, std::memory_order_relaxed);
    project_->set_output_channel_count(channel_count);
}

// ---- project chunks --------------------------------------------------------------------------

void sampler_engine::load_project_chunk(std::string_view bytes, project_chunk_format& format) {
    if (bytes.empty()) return;
    std::unique_ptr<project> loaded = format.read_project(*this, bytes);
    try {
        assign_project(std::move(loaded));
    } catch (const err::exception&) {
        throw;
    } catch (...) {
        throw err::runtime_error("unknown error while assigning the new loaded project!");
    }
    if (const int32_t host = get_output_channel_count(); host != -1) {
        try {
            set_output_channel_count(host);
        } catch (const err::exception&) {
            throw;
        } catch (...) {
            throw err::runtime_error("unknown error while updating the output channels!");
        }
    }
    bump_change_counter();
}

std::size_t sampler_engine::save_project_chunk(std::string& out, project_chunk_format& format) {
    section_hold hold(section_);
    out.clear();
    out.reserve(project_chunk_reserve);
    return format.append_project(*project_, out);
}

// ---- search text and MIDI ports --------------------------------------------------------------

void sampler_engine::set_search_text(const std::string& text) {
    search_text_ = text;
    if (!text.empty()) recent_searches_.add(text);
}

bool sampler_engine::is_midi_port_enabled(int32_t port) const noexcept {
    return port >= 0 && port < midi_port_count && (get_midi_port_mask() & (1u << port)) != 0;
}

void sampler_engine::set_midi_port_enabled(int32_t port, bool enabled) noexcept {
    if (port < 0 || port >= midi_port_count) return;
    const uint32_t bit = 1u << port;
    if (enabled)
        midi_port_mask_.fetch_or(bit, std::memory_order_relaxed);
    else
        midi_port_mask_.fetch_and(~bit, std::memory_order_relaxed);
}

// ---- helpers ---------------------------------------------------------------------------------

sampler_engine::all_locks sampler_engine::hold_all() {
    return all_locks(outer_lock_, process_lock_, midi_lock_, parameter_lock_, section_);
}
