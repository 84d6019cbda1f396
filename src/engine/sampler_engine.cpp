#include "engine/sampler_engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/cache/audio_sample_source.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/sync/periodic_thread.h"
#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_changes.h"
#include "engine/layer/layer_destructor_job.h"
#include "engine/project/project_chunk_format.h"
#include "engine/script/lua_performance_engine.h"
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

std::unique_ptr<project> sampler_engine::make_new_project() const {
    auto made = std::make_unique<project>(new_project_values(), settings_, services_.host);
    for (std::size_t i = 0; i < new_project_multis; ++i) {
        auto set = std::make_unique<dsp::sampler::multi>(services_.host);
        set->set_modified();
        made->append_multi(std::move(set));
    }
    made->set_outputs(settings_.stereo_outputs, settings_.mono_outputs, settings_.surround_mode,
                      settings_.cache_time_ms);
    made->set_sample_rate(get_sample_rate());
    made->get_mixer().rebuild_outputs();
    return made;
}

sampler_engine::sampler_engine(const sampler_engine_settings& settings, float sample_rate, const services& with)
    : settings_(settings), sample_rate_(sample_rate), services_(with), program_changes_(*this, job_task_, with.program_loader) {
    held_midi_.reserve(held_midi_capacity);
    job_task_.run();
    project_.store(make_new_project().release(), std::memory_order_release);
    // Hosts that idle a plug-in only when asked (and a plug-in without an open editor) would
    // otherwise never let the engine free what its blocks let go of.
    if (services_.housekeeping_interval_ms != 0) {
        housekeeper_ = new synchronization::periodic_thread(services_.housekeeping_interval_ms, [this] { housekeeping(); });
        housekeeper_->run();
    }
    err::log("sampler engine initialized", debug_level, log_file_and_console);
}

sampler_engine::~sampler_engine() {
    err::log("delete sampler engine", debug_level, log_file_and_console);
    if (housekeeper_) {
        try {
            housekeeper_->stop_and_wait();
        } catch (const err::exception&) {
            // Its destructor still joins it.
        }
        housekeeper_.reset();
    }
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
    delete project_.exchange(nullptr, std::memory_order_acq_rel);
}

// ---- audio thread ----------------------------------------------------------------------------

void sampler_engine::process(float* const* outputs, int32_t frames, bool offline) {
    frames = std::max(frames, 0);
    if (offline) {
        process_offline(outputs, frames);
    } else {
        // The caller's thread is the host's audio thread: reads of late disk pages give
        // silence instead of waiting.
        const audio::audio_thread_scope audio_thread;
        std::unique_lock<dsp::sampler::ranked_spin_lock> hold(process_lock_, std::try_to_lock);
        if (hold.owns_lock()) {
            // Messages held back and those that met an edit come first, in the order they came;
            // an edit holding the MIDI lock keeps them for a later block.
            if (holding_midi_.load(std::memory_order_relaxed) ||
                waiting_midi_count_.load(std::memory_order_acquire) != 0) {
                std::unique_lock<dsp::sampler::ranked_spin_lock> midi(midi_lock_, std::try_to_lock);
                if (midi.owns_lock()) {
                    release_held_midi(true);
                    deliver_waiting_midi();
                    release_held_midi(true);
                    // The messages for the next block go to the layers as they come.
                    holding_midi_.store(false, std::memory_order_relaxed);
                    change_pending_ = false;
                }
            }
            const std::optional<uint64_t> host_values = deliver_host_values();
            current().process(outputs, frames);
            if (host_values) host_values_taken_.store(*host_values, std::memory_order_release);
        } else {
            clear_outputs(outputs, frames);
        }
        frames_rendered_.fetch_add(uint64_t(frames), std::memory_order_relaxed);
    }
    blocks_.fetch_add(1, std::memory_order_acq_rel);
    queue_program_changes();
}

void sampler_engine::process_offline(float* const* outputs, int32_t frames) {
    int32_t done = 0;
    for (;;) {
        int32_t part = frames - done;
        bool cut = false;
        const uint64_t now = frames_rendered_.load(std::memory_order_relaxed);
        {
            // The caller's thread renders, waiting for late disk pages.
            const audio::audio_thread_scope audio_thread(true);
            // Nothing waits for an offline block: the pools grow before it, not after a refusal.
            if (project::voice_pools_run_low()) {
                try {
                    project::reserve_voice_pools();
                } catch (...) {
                    // Without the memory the block still renders; voices it cannot start are counted.
                }
            }
            std::unique_lock<dsp::sampler::ranked_spin_lock> hold(process_lock_, std::try_to_lock);
            if (!hold.owns_lock()) {
                // What is left of the block is silent, as a live one is while an edit runs.
                clear_outputs(outputs, part, done);
                frames_rendered_.fetch_add(uint64_t(part), std::memory_order_relaxed);
                return;
            }
            {
                // Every message in the order it came, up to the block's next program change:
                // the part ends at its frame (a change past this call's frames waits for the next).
                std::unique_lock<dsp::sampler::ranked_spin_lock> midi(midi_lock_, std::try_to_lock);
                if (midi.owns_lock()) {
                    holding_midi_.store(true, std::memory_order_relaxed);
                    deliver_waiting_midi();
                    if (!change_pending_) release_held_midi(false);
                    if (change_pending_ && change_at_ - std::min(change_at_, now) < uint64_t(part)) {
                        part = int32_t(change_at_ - std::min(change_at_, now));
                        change_pending_ = false;
                        cut = true;
                    }
                }
            }
            const std::optional<uint64_t> host_values = deliver_host_values();
            current().process_part(outputs, done, part);
            if (host_values) host_values_taken_.store(*host_values, std::memory_order_release);
        }
        frames_rendered_.fetch_add(uint64_t(part), std::memory_order_relaxed);
        done += part;
        install_program_changes_now();
        if (!cut) return;
    }
}

void sampler_engine::release_held_midi(bool all) {
    holding_midi_.store(false, std::memory_order_relaxed);
    const uint64_t now = frames_rendered_.load(std::memory_order_relaxed);
    while (held_head_ < held_midi_.size()) {
        held_midi& held = held_midi_[held_head_++];
        held.message.offset = int32_t(std::clamp<int64_t>(int64_t(held.at) - int64_t(now), 0, INT32_MAX));
        pass_midi(held.port, held.message);
        // What follows a program change waits until it is in place.
        if (!all && held.message.kind() == 0xC0) return;
    }
    held_midi_.clear();
    held_head_ = 0;
}

void sampler_engine::install_program_changes_now() {
    struct change {
        int32_t layer_id, bank, program;
    };
    std::vector<change> changes;
    {
        // Offline the block may wait for an edit that holds the engine: it has no deadline.
        spin_hold hold(process_lock_);
        current().take_pending_program_changes([&](layer_audio& layer) {
            if (!layer.ignores_program_changes())
                changes.push_back({layer.get_id(), layer.get_pending_bank(), layer.get_pending_program()});
            layer.set_pending_program(-1);
            return true;
        });
    }
    for (const change& c : changes)
        program_changes_.install_now(c.layer_id, c.bank, c.program);
}

void sampler_engine::housekeeping() {
    {
        std::unique_lock<dsp::sampler::ranked_section> hold(section_, std::try_to_lock);
        if (hold.owns_lock()) {
            current().get_dispatcher().log_failures();
            current().get_release_queue().collect();
        }
    }
    // Topped up ahead of need, as the spare runs low; notes that still found the pools empty
    // were dropped on the audio thread and are logged here.
    if (project::voice_pools_run_low()) project::reserve_voice_pools();
    dsp::sampler::voice::log_refused_voices();
    midi::region_play_list::free_deferred();
    dsp::sampler::lua_performance_engine::housekeeping();
}

// An edit that holds the engine now holds it for longer than a block may wait: the changes
// keep their marks and are requested after a later block. Only requests are written here;
// the queue's poster makes the jobs.
void sampler_engine::queue_program_changes() noexcept {
    std::unique_lock<dsp::sampler::ranked_spin_lock> hold(process_lock_, std::try_to_lock);
    if (!hold.owns_lock()) return;
    current().take_pending_program_changes([this](layer_audio& layer) {
        const int32_t program = layer.get_pending_program();
        // A full request ring: the change keeps its mark for a later block.
        if (!layer.ignores_program_changes() &&
            !program_changes_.request(layer.get_id(), layer.get_pending_bank(), program))
            return false;
        // A layer that cannot take the change loses it all the same, so the scan ends.
        layer.set_pending_program(-1);
        return true;
    });
}

void sampler_engine::clear_outputs(float* const* outputs, int32_t frames, int32_t from) const noexcept {
    if (outputs == nullptr) return;
    int32_t channels = settings_.mono_outputs + 2 * settings_.stereo_outputs;
    // A host that told its channel count hands no more buffers than that.
    if (const int32_t host = get_output_channel_count(); host >= 0) channels = std::min(channels, host);
    for (int32_t i = 0; i < channels; ++i)
        if (outputs[i] != nullptr) std::fill_n(outputs[i] + from, frames, 0.0f);
}

// ---- queries ---------------------------------------------------------------------------------

void sampler_engine::receive_midi(int32_t port, const midi::midi_message& message) {
    std::unique_lock<dsp::sampler::ranked_spin_lock> hold(midi_lock_, std::try_to_lock);
    if (!hold.owns_lock()) {
        if (waiting_midi_.try_push({port, message, blocks_.load(std::memory_order_acquire)})) {
            waiting_midi_count_.fetch_add(1, std::memory_order_release);
            return;
        }
        // Full: losing a note-off would leave a note sounding for good; this once, wait.
        hold.lock();
    }
    deliver_waiting_midi();
    deliver_midi(port, message);
}

void sampler_engine::set_host_parameter(int32_t number, float value) {
    if (number < 0 || number >= host_parameter_count) return;
    host_values_[std::size_t(number)].store(value, std::memory_order_relaxed);
    {
        std::unique_lock<dsp::sampler::ranked_spin_lock> hold(parameter_lock_, std::try_to_lock);
        if (!hold.owns_lock()) {
            waiting_parameters_.note(std::size_t(number), value);
        } else {
            // A value that waited for this parameter is older than this one: it goes.
            waiting_parameters_.forget(std::size_t(number));
            deliver_waiting_parameters();
            current().set_host_parameter(number, value);
        }
    }
    stamp_host_value(number);
}

void sampler_engine::stamp_host_value(int32_t number) noexcept {
    const uint64_t count = host_values_set_.fetch_add(1, std::memory_order_acq_rel) + 1;
    // Two threads setting the parameter at once: the later count stands.
    std::atomic<uint64_t>& stamp = host_value_counts_[std::size_t(number)];
    uint64_t before = stamp.load(std::memory_order_relaxed);
    while (before < count && !stamp.compare_exchange_weak(before, count, std::memory_order_release,
                                                           std::memory_order_relaxed)) {
    }
}

bool sampler_engine::host_value_waits(int32_t number) const noexcept {
    if (number < 0 || number >= host_parameter_count) return false;
    return host_value_counts_[std::size_t(number)].load(std::memory_order_acquire) >
           host_values_taken_.load(std::memory_order_acquire);
}

std::optional<uint64_t> sampler_engine::deliver_host_values() {
    // Every host value counted by now was queued for its layers, or waits here; with the
    // parameter lock free no other thread is still queueing one of them.
    const uint64_t host_values = host_values_set_.load(std::memory_order_acquire);
    std::unique_lock<dsp::sampler::ranked_spin_lock> parameters(parameter_lock_, std::try_to_lock);
    if (!parameters.owns_lock()) return std::nullopt;
    if (has_waiting_parameters()) deliver_waiting_parameters();
    return host_values;
}

void sampler_engine::deliver_waiting_parameters() {
    waiting_parameters_.take_all([&](std::size_t number, float value) { current().set_host_parameter(int32_t(number), value); });
}

void sampler_engine::deliver_midi(int32_t port, const midi::midi_message& message) {
    if (!holding_midi_.load(std::memory_order_relaxed) || !hold_midi(port, message)) pass_midi(port, message);
    if ((current().get_flags() & project::flag_midi_thru) != 0 && services_.host.automation != nullptr)
        services_.host.automation->send_midi(port, message);
}

bool sampler_engine::hold_midi(int32_t port, const midi::midi_message& message) noexcept {
    if (held_midi_.size() == held_midi_capacity && held_head_ != 0) {
        // Those handed on already make room (the room is reserved: nothing is allocated).
        held_midi_.erase(held_midi_.begin(), held_midi_.begin() + std::ptrdiff_t(held_head_));
        held_head_ = 0;
    }
    // Full (more than many blocks send): the message goes on at once, ahead of those held.
    if (held_midi_.size() == held_midi_capacity) return false;
    held_midi_.push_back(
        {port, message,
         frames_rendered_.load(std::memory_order_relaxed) + uint64_t(std::max(message.offset, 0))});
    return true;
}

void sampler_engine::pass_midi(int32_t port, const midi::midi_message& message) {
    if (is_midi_port_enabled(port)) current().receive_midi(port, message);
    if (message.kind() != 0xC0) return;
    holding_midi_.store(true, std::memory_order_relaxed);
    change_pending_ = true;
    change_at_ = frames_rendered_.load(std::memory_order_relaxed) + uint64_t(std::max(message.offset, 0));
}

void sampler_engine::deliver_waiting_midi() {
    waiting_midi waiting;
    while (waiting_midi_.try_pop(waiting)) {
        waiting_midi_count_.fetch_sub(1, std::memory_order_acq_rel);
        // Its block has passed: at the start of this one, after the messages that came before.
        if (waiting.block != blocks_.load(std::memory_order_acquire)) waiting.message.offset = 0;
        deliver_midi(waiting.port, waiting.message);
    }
}

void sampler_engine::receive_keyboard_midi(const midi::midi_message& message) {
    spin_hold hold(midi_lock_);
    current().receive_keyboard_midi(message);
}

layer_audio* sampler_engine::get_layer(int32_t id) {
    section_hold hold(section_);
    return id == 0 ? current().get_selected_layer() : find_indexed_layer(id);
}

layer_audio* sampler_engine::get_layer(int32_t id, dsp::sampler::layer_lookup& lookup) {
    // Read before the lookup: a change made meanwhile makes the next call look again.
    const uint64_t count = dsp::sampler::get_layer_change_count();
    const project* now = &current();
    if (lookup.of == now && lookup.count == count && lookup.id == id) return lookup.found;
    lookup = {id, count, now, get_layer(id)};
    return lookup.found;
}

layer_audio* sampler_engine::find_indexed_layer(int32_t id) {
    // The count is read before the walk: a change made meanwhile makes the next call walk again.
    const uint64_t count = dsp::sampler::get_layer_change_count();
    project& now = current();
    std::vector<std::pair<int32_t, layer_audio*>>& by_id = layer_index_.by_id;
    if (layer_index_.of != &now || layer_index_.count != count) {
        layer_index_.of = nullptr;
        by_id.clear();
        for (std::size_t s = 0; s < now.get_multi_count(); ++s)
            now.get_multi(s).for_each_layer([&](layer_audio& layer) { by_id.emplace_back(layer.get_id(), &layer); });
        std::stable_sort(by_id.begin(), by_id.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        layer_index_.of = &now;
        layer_index_.count = count;
    }
    const auto at = std::lower_bound(by_id.begin(), by_id.end(), id, [](const auto& entry, int32_t wanted) {
        return entry.first < wanted;
    });
    return at != by_id.end() && at->first == id ? at->second : nullptr;
}

bool sampler_engine::read_effect_parameter(const dsp::sampler::automation_item& target,
                                           dsp::sampler::effect_parameter_view& view) {
    section_hold hold(section_);
    return current().read_effect_parameter(target, view);
}

int32_t sampler_engine::count_selected_layers() {
    section_hold hold(section_);
    return int32_t(current().count_selected_layers());
}

std::pair<int32_t, int32_t> sampler_engine::find_free_midi_channel() {
    section_hold hold(section_);
    for (int32_t port = 0; port < midi_port_count; ++port) {
        if (!is_midi_port_enabled(port)) continue;
        for (int32_t channel = 0; channel < midi_channel_count; ++channel)
            if (!current().is_midi_input_used(port, channel)) return {port, channel};
    }
    return {0, midi_channel_count - 1};
}

std::string sampler_engine::get_library_filter() {
    spin_hold hold(outer_lock_);
    return current().get_library_filter();
}

int32_t sampler_engine::next_pending_program_change() {
    spin_hold hold(process_lock_);
    return current().next_pending_program_change();
}

// ---- structural edits ------------------------------------------------------------------------

void sampler_engine::assign_project(std::unique_ptr<project>&& loaded) {
    if (!loaded) return;
    loaded->set_outputs(settings_.stereo_outputs, settings_.mono_outputs, settings_.surround_mode,
                        settings_.cache_time_ms);
    loaded->get_mixer().rebuild_outputs();
    // Whole before any block or message reaches it: the rate, the host's channel count and its
    // block size. The new project is made ready for them before the locks, which the block
    // tries (it renders silence while they are held); under them only a value that changed
    // meanwhile is applied again.
    struct host_setup {
        float rate;
        int32_t channels;
        uint64_t block;
        bool operator==(const host_setup&) const = default;
    };
    const auto setup_now = [&] {
        spin_hold hold(process_lock_);
        return host_setup{get_sample_rate(), get_output_channel_count(), block_size_};
    };
    const auto apply = [&](const host_setup& s) {
        loaded->set_sample_rate(s.rate);
        if (s.channels != -1) loaded->set_output_channel_count(s.channels);
        if (s.block != 0) loaded->set_block_size(s.block);
    };
    const host_setup prepared = setup_now();
    apply(prepared);
    std::unique_ptr<project> old;
    {
        // No program of the old project may replace a layer of the new one.
        const auto paused = program_changes_.pause_posting();
        auto hold = hold_all();
        program_changes_.forget_project(paused);
        if (const host_setup now{get_sample_rate(), get_output_channel_count(), block_size_}; !(now == prepared))
            apply(now);
        // The host's values still on their way reach the new project's targets with the next
        // block, as they would have reached the old one's.
        give_waiting_host_values([&](int32_t n, float v) { loaded->set_host_parameter(n, v); });
        old.reset(project_.exchange(loaded.release(), std::memory_order_acq_rel));
        dsp::sampler::note_layer_change();
    }
    bump_change_counter();
    // An open editor's views may point into the old project: it waits for the editor then.
    if (dsp::sampler::retirement_gate* gate = gate_.load(std::memory_order_acquire)) gate->hold_object(std::move(old));
    // A whole project can take long to delete: not under the locks. Any block or message call
    // that held it held a lock taken above, so none holds it any more.
    old.reset();
    follow_host_parameter_targets();
}

void sampler_engine::retire_layers(const memory::intrusive_ptr<dsp::sampler::layer_destructor_job>& job) {
    if (dsp::sampler::retirement_gate* gate = gate_.load(std::memory_order_acquire); gate && gate->hold_layers(job))
        return;
    // Should the task refuse the job, dropping it deletes the layers here instead.
    job_task_.add_job(job);
}

void sampler_engine::replace_layer_set(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set) {
    if (!set) return;
    std::unique_ptr<dsp::sampler::multi> replaced;
    {
        auto hold = hold_all();
        give_waiting_host_values([&](int32_t n, float v) { set->set_host_parameter(n, v); });
        replaced = current().replace_multi(index, std::move(set));
        bump_change_counter();
    }
    if (dsp::sampler::retirement_gate* gate = gate_.load(std::memory_order_acquire)) gate->hold_object(std::move(replaced));
    replaced.reset();
    follow_host_parameter_targets();
}

void sampler_engine::append_layer_set(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set) {
    if (!set) return;
    {
        auto hold = hold_all();
        give_waiting_host_values([&](int32_t n, float v) { set->set_host_parameter(n, v); });
        current().merge_multi(index, std::move(set));
        bump_change_counter();
    }
    follow_host_parameter_targets();
}

int32_t sampler_engine::insert_layer(int32_t replace_id, std::unique_ptr<layer_audio>&& layer) {
    const int32_t id = place_layer(replace_id, std::move(layer));
    if (id != 0) follow_host_parameter_targets();
    return id;
}

int32_t sampler_engine::place_layer(int32_t replace_id, std::unique_ptr<layer_audio>&& layer) {
    if (!layer) return 0;
    spin_hold outer(outer_lock_);
    layer->set_id(current().next_free_layer_id(1));
    current().prepare_layer(replace_id, *layer);
    layer_audio& placed = *layer;
    bool in_place = false;
    const auto insert = [&] {
        in_place = current().insert_layer(replace_id, std::move(layer), job_task_, this);
        bump_change_counter();
    };
    if (current().layer_channel_refits(replace_id, placed)) {
        // The replaced layer's channel is made anew for another layout: no block meanwhile.
        inner_locks hold(process_lock_, midi_lock_, parameter_lock_, section_);
        insert();
    } else {
        // Not the process, MIDI and parameter locks: a block and a host message only try those
        // (a block that finds them held renders silence, every voice standing still, and the
        // message waits for a later block). The section keeps the walks of the tree away; the
        // block and the messages wait for the project's and the set's own locks, which the
        // relink holds only to move two nodes.
        section_hold walks(section_);
        insert();
    }
    // A layer that went to the job task is no longer ours to touch.
    if (!in_place) return 0;
    {
        // Linked first: a host value queued meanwhile reaches the layer either way, and one
        // that came before still waits for its block, which the new layer takes it in.
        spin_hold parameters(parameter_lock_);
        give_waiting_host_values([&](int32_t n, float v) { placed.queue_host_parameter(n, v); });
    }
    current().update_layer_channel(replace_id, placed);
    // Still under the outer lock, so no other edit can delete the layer meanwhile. Its modified
    // mark was cleared when it was readied: other threads read it once it is linked.
    return placed.get_id();
}

layer_audio* sampler_engine::new_layer() {
    auto layer = std::make_unique<layer_audio>("new layer", 0, current().get_host_objects(), nullptr);
    const auto [port, channel] = find_free_midi_channel();
    layer->set_midi_input(port, channel);
    layer->set_selected(true);
    layer->set_modified(false);
    layer_audio* made = layer.get();
    insert_layer(0, std::move(layer));
    bump_change_counter();
    return made;
}

// The deleted layers go the way replaced ones go: an open editor's views may still point at
// them, so they wait at the retirement gate, then die on the job task.
void sampler_engine::delete_selected_layers() {
    memory::intrusive_ptr<dsp::sampler::layer_destructor_job> job(new dsp::sampler::layer_destructor_job(this));
    {
        dsp::sampler::layer_list deleted;
        auto hold = hold_all();
        current().delete_selected_layers(&deleted);
        bump_change_counter();
        while (!deleted.empty()) job->take_layer(dsp::sampler::layer_list::unlink_node(deleted.begin()));
    }
    if (job->size() == 0) return;
    retire_layers(job);
    // A parameter whose assignment went with them may be named after another one now.
    follow_host_parameter_targets();
}

void sampler_engine::remove_unused_custom_channels() {
    auto hold = hold_all();
    current().remove_unused_custom_channels();
    current().remove_stale_automation();
    // The strip row rebuilds from the mixer's mark: no strip outlives its channel.
    current().get_mixer().set_changed();
    bump_change_counter();
}

void sampler_engine::remove_unused_bus_channels() {
    auto hold = hold_all();
    current().remove_unused_buses();
    current().remove_stale_automation();
    // The strip row rebuilds from the mixer's mark: no strip outlives its channel.
    current().get_mixer().set_changed();
    bump_change_counter();
}

void sampler_engine::remove_unused_bus_and_custom_channels() {
    auto hold = hold_all();
    current().remove_unused_custom_channels();
    current().remove_unused_buses();
    current().remove_stale_automation();
    // The strip row rebuilds from the mixer's mark: no strip outlives its channel.
    current().get_mixer().set_changed();
    bump_change_counter();
}

void sampler_engine::reset_hard() {
    auto hold = hold_all();
    current().reset_hard();
    // The layers' queues are cleared: what waits behind a program change goes with them.
    held_midi_.clear();
    held_head_ = 0;
    holding_midi_.store(false, std::memory_order_relaxed);
    change_pending_ = false;
}

void sampler_engine::reset_all_layers() {
    auto hold = hold_all();
    current().reset_all_layers();
}

quendel::filez::audio_pools* sampler_engine::sample_pools() const noexcept {
    return services_.pools != nullptr ? services_.pools : services_.host.audio_pools;
}

// No block runs while the locks are held (the process call only tries them), and the hard
// reset leaves no voice on a sample: the sources let go of here are read by no other thread.
// The pools' readers may still hold pages of them, so the purge waits for those first. The
// zones to load again are then listed under the critical section alone, which no block takes,
// and their samples found with no lock at all: the pools may ask the person where one went for
// as long as that takes, while every layer plays on and the host's other calls (a state saved,
// a parameter's name) go on. The layers still there take their samples in under the section
// again (each holding off its own blocks only for that).
void sampler_engine::reload_samples(quendel::filez::audio_load_context& context) {
    quendel::filez::audio_pools* pools = sample_pools();
    if (pools != nullptr) pools->wait_for_pending_jobs();
    {
        auto hold = hold_all();
        project& p = current();
        p.reset_hard();
        for (std::size_t i = 0; i < p.get_multi_count(); ++i) p.get_multi(i).release_sample_data();
        if (pools != nullptr) {
            pools->wait_for_pending_jobs();
            pools->purge_unused();
        }
    }
    // By layer id: a project installed in between is whole, its zones have their samples or
    // get them; a layer that went meanwhile takes nothing.
    std::vector<std::pair<int32_t, layer_audio::zone_reload>> reloads;
    const auto each_layer = [this](auto&& visit) {
        project& p = current();
        for (std::size_t i = 0; i < p.get_multi_count(); ++i) p.get_multi(i).for_each_layer(visit);
    };
    {
        section_hold hold(section_);
        each_layer([&](layer_audio& layer) { reloads.emplace_back(layer.get_id(), layer.zones_to_reload(true)); });
    }
    // A layer's error ends its own reload only, logged, as a layer's own reload does.
    const auto logged = [](auto&& step) {
        try {
            step();
        } catch (const err::exception& e) {
            err::log(std::string("sampler_engine::reload_samples() ") + e.what(), err::log_level_error,
                     err::log_file_and_console);
        } catch (...) {
            err::log("sampler_engine::reload_samples() unknown error", err::log_level_error, err::log_file_and_console);
        }
    };
    for (auto& entry : reloads) logged([&] { entry.second.find(context); });
    {
        section_hold hold(section_);
        each_layer([&](layer_audio& layer) {
            for (auto& entry : reloads)
                if (entry.first == layer.get_id() && !entry.second.zones.empty())
                    logged([&] { layer.take_reloaded(entry.second); });
        });
        bump_change_counter();
    }
    if (pools != nullptr) pools->prefill();
}

void sampler_engine::purge_unused_samples() {
    {
        auto hold = hold_all();
        current().reset_hard();
    }
    quendel::filez::audio_pools* pools = sample_pools();
    if (pools == nullptr) return;
    pools->wait_for_pending_jobs();
    pools->purge_unused();
}

void sampler_engine::set_block_size(uint64_t frames) {
    auto hold = hold_all();
    block_size_ = std::max(block_size_, frames);
    current().set_block_size(block_size_);
}

void sampler_engine::set_sample_rate(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    dsp::sampler::ordered_hold<dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock> hold(process_lock_,
                                                                                                  parameter_lock_);
    sample_rate_.store(rate, std::memory_order_relaxed);
    current().set_sample_rate(rate);
}

void sampler_engine::set_output_channel_count(int32_t channel_count) {
    // The mixer rebuilds its outputs: a block meanwhile renders silence instead of waiting.
    auto hold = hold_all();
    host_output_channels_.store(channel_count, std::memory_order_relaxed);
    current().set_output_channel_count(channel_count);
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
    return format.append_project(current(), out);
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
