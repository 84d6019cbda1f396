#include "engine/project/project.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "audio/tools/block_operations.h"
#include "base/err/exception.h"
#include "base/memory/intrusive_ptr.h"
#include "base/platform/process.h"
#include "base/sync/async_task.h"
#include "engine/layer/layer_audio.h"
#include "sys/scheduling.h"
#include "engine/layer/layer_destructor_job.h"
#include "fx/core/render_buffers.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulator_pools.h"
#include "voice/voice.h"
#include "voice/x_fade_audio_sample_source.h"

using dsp::sampler::layer_audio;
using dsp::sampler::multi;
using dsp::sampler::audio_channel_info;

namespace {

constexpr float volume_ramp_ms = 40.0f;
constexpr float initial_sample_rate = 44100.0f;
constexpr float one_over_440 = 0.0022727272f;
// The previews are added after the mixer's output limit and held to it again.
constexpr float preview_limit = 2.0f;
// Layer channels made by the project carry this output type and index; nothing reads them.
constexpr int32_t layer_channel_output_type = dsp::mixer::channel::output_stereo;
constexpr int32_t layer_channel_output_index = 1;

using spin_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

// A live host's voices may end by the thousand between two blocks that release them. An
// offline render that releases at every block (no cache time) meets far fewer, and a full
// queue would lose nothing (the sample's own rules clear it instead).
std::size_t release_queue_capacity(uint64_t cache_time_ms) {
    constexpr std::size_t offline_capacity = 4096;
    return platform::host_is_offline_render() && cache_time_ms == 0
               ? offline_capacity
               : dsp::sampler::deferred_release_queue::default_capacity;
}

// The setting "cpu cores to use" within 1..online, else every processor online.
std::size_t processors_to_use(int32_t setting) {
    const unsigned online = platform::get_processor_count();
    return setting >= 1 && static_cast<unsigned>(setting) <= online ? static_cast<std::size_t>(setting) : online;
}

} // namespace

project::project() : project(values{}, sampler_engine_settings{}, dsp::sampler::multi_host_objects{}) {}

project::project(const values& start, const sampler_engine_settings& settings,
                 const dsp::sampler::multi_host_objects& host)
    : host_(host), name_(start.name), info_name_(start.info_name),
      volume_ramp_(dsp::sampler::gain_ramp_init(start.volume_db, volume_ramp_ms, initial_sample_rate)),
      transpose_(start.transpose), reference_pitch_(start.reference_pitch), selected_multi_(start.selected_multi),
      stereo_outputs_(settings.stereo_outputs), mono_outputs_(settings.mono_outputs),
      surround_(settings.surround_mode ? 1 : 0),
      release_queue_(settings.cache_time_ms, release_queue_capacity(settings.cache_time_ms)),
      mixer_(settings.stereo_outputs, settings.mono_outputs, settings.surround_mode, settings.standard_output_channel),
      tempo_(start.tempo), dispatcher_(processors_to_use(settings.cpu_cores_to_use)) {
    block_gains_[0] = block_gains_[1] = volume_ramp_.get_current();
    update_tuning_factor();
    set_block_size(initial_block_size);
    fit_piece_outputs();
}

// Voices that ended handed their zones' sample sources to the queue; those sources live in
// the zones, so the queue lets go of them before the layers go.
project::~project() {
    dsp::sampler::note_layer_change();
    release_queue_.flush();
}

// ---- block -----------------------------------------------------------------------------------

void project::process(float* const* outputs, int32_t frames) {
    spin_hold hold(process_lock_);
    const int32_t block = std::max(frames, 0);
    largest_block_ = std::max(largest_block_, static_cast<uint64_t>(block));
    const auto piece = static_cast<int32_t>(block_size_);
    if (block <= piece || piece <= 0) {
        process_piece(outputs, block);
        return;
    }
    // A host that asks for more than it said it would: the buffers stay as they are, and the
    // clock describes each piece in turn.
    process_pieces(outputs, 0, block);
}

void project::process_part(float* const* outputs, int32_t from, int32_t frames) {
    spin_hold hold(process_lock_);
    if (frames <= 0) {
        // At one frame with the part before: what is due there acts (a program change among
        // it), in the order it came, before anything renders on.
        for (multi& set : multis_)
            set.for_each_layer_in_block([](layer_audio& layer) { layer.idle_block(0); });
        return;
    }
    largest_block_ = std::max(largest_block_, static_cast<uint64_t>(from + frames));
    process_pieces(outputs, from, frames);
}

void project::process_pieces(float* const* outputs, int32_t from, int32_t frames) {
    const auto piece = static_cast<int32_t>(std::max<uint64_t>(block_size_, 1));
    const int32_t channels = std::min(2 * mixer_.get_stereo_outputs() + mixer_.get_mono_outputs(),
                                      static_cast<int32_t>(piece_outputs_.size()));
    for (int32_t done = 0; done < frames; done += piece) {
        for (int32_t i = 0; outputs != nullptr && i < channels; ++i)
            piece_outputs_[i] = outputs[i] != nullptr ? outputs[i] + from + done : nullptr;
        const int32_t frames_now = std::min(piece, frames - done);
        if (host_.clock != nullptr) host_.clock->cut_block(frames_now);
        process_piece(outputs != nullptr ? piece_outputs_.data() : nullptr, frames_now);
    }
}

void project::reserve_voice_pools() {
    dsp::sampler::voice::reserve_pool(reserved_voices);
    dsp::modifier::reserve_modulator_pools(reserved_voices);
    dsp::sampler::x_fade_audio_sample_source::start_shared_builder();
}

bool project::voice_pools_run_low() noexcept {
    return dsp::sampler::voice::spare_runs_low() || dsp::modifier::modulator_pools_run_low();
}

void project::set_block_size(uint64_t frames) {
    reserve_voice_pools();
    auto hold = hold_all();
    dispatcher_.resize(frames);
    mixer_.set_block_size(std::max(frames, mixer_.get_block_size()));
    block_size_ = std::max(block_size_, frames);
}

void project::fit_piece_outputs() {
    const auto wanted = static_cast<std::size_t>(
        std::max(0, 2 * std::max(stereo_outputs_, mixer_.get_stereo_outputs()) +
                        std::max(mono_outputs_, mixer_.get_mono_outputs())));
    if (piece_outputs_.size() < wanted) piece_outputs_.resize(wanted, nullptr);
}

void project::process_piece(float* const* outputs, int32_t block) {
    const auto n = static_cast<uint64_t>(block);
    if (const float asked = volume_request_.exchange(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        !std::isnan(asked))
        volume_ramp_.set_target(asked);
    block_gains_[0] = volume_ramp_.get_current();
    block_gains_[1] = volume_ramp_.advance(n);
    media_synchronization* clock = host_.clock;
    if (clock != nullptr) take_clock_mode(*clock);
    // Following MIDI clock, the block's length in beats comes from its ticks, which the
    // project's MIDI list brings next.
    if (clock != nullptr && clock->get_mode() == media_synchronization::mode_midi_clock) clock->begin_clock_block(block);
    dispatch_midi(block);
    mixer_.begin_block(outputs);
    dispatcher_.begin_block();
    for (multi& set : multis_)
        if (set.get_layer_count() > 0) set.push_work(block, dispatcher_);
    dispatcher_.run();
    mixer_.process(block);
    render_previews(block);
    float levels[2];
    {
        // Edits link and unlink channels under the mixer's lock, which the block also takes.
        spin_hold hold(mixer_.get_lock());
        mixer_.get_output_levels(levels, 2);
    }
    output_levels_[0].store(levels[0], std::memory_order_relaxed);
    output_levels_[1].store(levels[1], std::memory_order_relaxed);
    release_queue_.release_due();
    // The next block starts where this one ended, unless its update says otherwise.
    if (clock != nullptr) clock->advance();
}

// ---- previews --------------------------------------------------------------------------------

// The browser's audition and the sample editor's play are heard on the main output at the
// preview volume, whatever the layers' channels do (an empty, muted or disabled layer still
// auditions). The voices write whole groups of four frames, so they render into this thread's
// scratch, which is added into exactly the host's frames.
void project::render_previews(int32_t frames) {
    const auto n = static_cast<uint32_t>(std::max(frames, 0));
    float* host[2] = {nullptr, nullptr};
    audio_channel_info layout(1);
    const bool heard = n > 0 && mixer_.get_preview_output(host, layout);
    dsp::sampler::render_buffers& scratch = dispatcher_.get_scratch();
    memory::buffers<float>& mix = scratch[dsp::sampler::render_buffers::scratch_0];
    const uint32_t channels = layout.get_channel_count() >= 2 ? 2u : 1u;
    bool cleared = false;
    bool sounded = false;
    const auto render = [&](dsp::sampler::preview_voice_list& list) {
        if (!list.has_voices()) return;
        if (!heard) {
            list.idle();
            return;
        }
        if (!cleared) {
            Audio::tools::clear_channels_simd(mix.channels(), n, channels);
            cleared = true;
        }
        sounded |= list.render(mix.channels(), n, layout, scratch, 1.0f, 0.0f);
    };
    render(preview_);
    for (multi& set : multis_) set.for_each_layer_in_block([&](layer_audio& layer) { render(layer.get_preview()); });
    if (!sounded) return;
    for (uint32_t c = 0; c < channels; ++c)
        Audio::tools::add_limited_ramp(host[c], mix.get(c), n, 1.0f, 1.0f, preview_limit);
}

dsp::sampler::preview_voice_list& project::audition_list() {
    layer_audio* layer = get_selected_layer();
    return layer != nullptr ? layer->get_preview() : preview_;
}

void project::play_preview(audio::audio_sample_source& source, const std::string& url_text, int32_t file_kind,
                           float gain) {
    section_hold hold(section_);
    audition_list().play_file(source, url_text, file_kind, &preview_gain_, gain);
}

void project::stop_preview() {
    section_hold hold(section_);
    audition_list().stop();
}

bool project::is_previewing(const quendel::filez::sample_url& item) {
    section_hold hold(section_);
    return audition_list().is_playing(item);
}

// ---- MIDI ------------------------------------------------------------------------------------

void project::take_incoming(const midi::midi_message& message) {
    // The node is made outside the lock; the lock only relinks it.
    midi::midi_message_list one;
    one.push_back(message);
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(incoming_lock_);
    incoming_midi_.splice(incoming_midi_.end(), one);
}

bool project::is_project_controller(const midi::midi_message& message) const noexcept {
    if (message.kind() != 0xB0) return false;
    const int32_t channel = mixer_.get_midi_channel();
    return channel == -1 || channel == int32_t(message.channel());
}

void project::receive_midi(int32_t port, const midi::midi_message& message) {
    if ((get_flags() & flag_ignore_midi_input) != 0) return;
    const uint8_t kind = message.kind();
    if (kind == 0x80 || kind == 0x90) note_messages_.fetch_add(1, std::memory_order_relaxed);
    if (port == mixer_.get_midi_port() && is_project_controller(message)) take_incoming(message);
    if (message.status() >= 0xF0) take_incoming(message);
    spin_hold hold(midi_lock_);
    for (multi& set : multis_) set.receive_midi(port, message);
}

void project::receive_keyboard_midi(const midi::midi_message& message) {
    if ((get_flags() & flag_ignore_midi_input) != 0) return;
    const uint8_t kind = message.kind();
    if (kind == 0x80 || kind == 0x90) note_messages_.fetch_add(1, std::memory_order_relaxed);
    if (is_project_controller(message)) take_incoming(message);
    if (message.status() >= 0xF0) take_incoming(message);
    spin_hold hold(midi_lock_);
    for (multi& set : multis_) set.receive_keyboard_midi(message);
}

void project::dispatch_midi(int32_t frames) {
    if (deferred_controllers_.any())
        deferred_controllers_.retry([this](uint8_t c, float v) { return try_apply_controller(c, v); });
    midi::midi_message_list arrived;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(incoming_lock_);
        arrived.splice(arrived.end(), incoming_midi_);
    }
    while (!arrived.empty()) pending_midi_.insert_sorted_node(midi::midi_message_list::unlink_node(arrived.begin()));
    while (!pending_midi_.empty() && pending_midi_.front().offset <= frames) {
        const midi::midi_message message = pending_midi_.front();
        pending_midi_.pop_front();
        dispatch_message(message);
    }
    for (midi::midi_message& m : pending_midi_) m.offset -= frames;
}

void project::dispatch_message(const midi::midi_message& message) {
    const uint8_t status = message.status();
    if (message.kind() == 0xB0) {
        apply_controller(message.data1() & 0x7F, float(message.data2()) * 0.007874016f);
        return;
    }
    if (status < 0xF0) return;
    media_synchronization* clock = host_.clock;
    if ((get_flags() & flag_follow_midi_clock) == 0 || clock == nullptr) {
        if (status == 0xFF) reset_all_layers();
        return;
    }
    switch (status) {
    case 0xF2: clock->set_position(double(int32_t(message.data2()) * 128 + message.data1()) / 4.0); break;
    case 0xF8: clock->clock_tick(message.offset); break;
    case 0xFA:
        clock->set_tick_counter(0);
        clock->set_first_tick_pending(true);
        clock->set_position(0.0);
        clock->set_running(true);
        break;
    case 0xFB:
        clock->set_tick_counter(0);
        clock->set_first_tick_pending(true);
        clock->set_running(true);
        break;
    case 0xFC: clock->set_running(false); break;
    case 0xFF: reset_all_layers(); break;
    default: break;
    }
}

// ---- tempo -----------------------------------------------------------------------------------

// The option reaches the clock where the block brings the clock up to date: the editor flips
// only the project's flag, so no other thread writes the clock, which the block reads and
// writes throughout; and a project loaded with the option follows from its first block.
void project::take_clock_mode(media_synchronization& clock) noexcept {
    const bool follow = (get_flags() & flag_follow_midi_clock) != 0;
    if (follow == (clock.get_mode() == media_synchronization::mode_midi_clock)) return;
    clock.set_mode(follow ? media_synchronization::mode_midi_clock : media_synchronization::mode_own_tempo);
}

media_synchronization* project::clock_for_block(bool host_driven, double tempo) {
    media_synchronization* clock = host_.clock;
    if (clock == nullptr) return nullptr;
    take_clock_mode(*clock);
    clock->set_tempo_set_externally(host_driven);
    if (tempo > 0.0 && tempo != clock->get_tempo()) clock->set_tempo(tempo);
    return clock;
}

void project::set_host_time(int32_t frames, media_synchronization::time_signature signature, double position,
                            double tempo, double bar_start) {
    host_tempo_.store(tempo, std::memory_order_relaxed);
    if (tempo != -1.0) flags_.fetch_or(flag_host_tempo_seen, std::memory_order_relaxed);
    spin_hold hold(process_lock_);
    media_synchronization* clock = clock_for_block(true, tempo);
    if (clock == nullptr) return;
    if (signature.numerator <= 0 || signature.denominator <= 0) signature = clock->get_time_signature();
    clock->sync_to_host(frames, signature, position, bar_start);
}

void project::set_host_tempo(int32_t frames, double tempo, media_synchronization::time_signature signature) {
    host_tempo_.store(tempo, std::memory_order_relaxed);
    if (tempo != -1.0) flags_.fetch_or(flag_host_tempo_seen, std::memory_order_relaxed);
    spin_hold hold(process_lock_);
    media_synchronization* clock = clock_for_block(true, tempo);
    if (clock == nullptr) return;
    // Following MIDI clock, the clock keeps its own signature as it keeps its timing.
    if (clock->get_mode() != media_synchronization::mode_midi_clock) clock->set_time_signature(signature);
    clock->set_block_size(frames);
}

void project::use_internal_tempo(int32_t frames) {
    if ((get_flags() & flag_host_tempo_seen) != 0) {
        const double host = host_tempo_.load(std::memory_order_relaxed);
        if (host > 0.0) tempo_.set(float(std::clamp(host, 1.0, 999.0)));
        else flags_.fetch_and(~flag_host_tempo_seen, std::memory_order_relaxed);
    }
    host_tempo_.store(-1.0, std::memory_order_relaxed);
    spin_hold hold(process_lock_);
    if (media_synchronization* clock = clock_for_block(false, double(tempo_.get()))) clock->set_block_size(frames);
}

// ---- layer sets ------------------------------------------------------------------------------

void project::append_multi(std::unique_ptr<multi>&& set) {
    if (!set) return;
    auto hold = hold_all();
    ensure_room(set->get_layer_count(), 0, "append_multi");
    renumber_layers(*set);
    link_with_channels(std::move(set));
}

void project::link_multi(std::unique_ptr<multi>&& set) {
    if (!set) return;
    auto hold = hold_all();
    ensure_room(set->get_layer_count(), 0, "link_multi");
    link(std::move(set));
}

void project::link_multi_renumbered(std::unique_ptr<multi>&& set) {
    if (!set) return;
    auto hold = hold_all();
    ensure_room(set->get_layer_count(), 0, "link_multi");
    renumber_layers(*set);
    link(std::move(set));
}

std::unique_ptr<multi> project::replace_multi(std::size_t index, std::unique_ptr<multi>&& set) {
    if (!set) return nullptr;
    auto hold = hold_all();
    if (index >= multi_count_) {
        ensure_room(set->get_layer_count(), 0, "replace_multi");
        renumber_layers(*set);
        link_with_channels(std::move(set));
        return nullptr;
    }
    const auto old = position_of(index);
    ensure_room(set->get_layer_count(), old->get_layer_count(), "replace_multi");
    wait_for_layer_workers();
    renumber_layers(*set);
    set_up(*set);
    set->set_index(static_cast<int32_t>(index));
    multis_.insert(old, std::move(set));
    // Under the locks: the queue may hold sources that live in the old set's zones.
    release_queue_.flush();
    std::unique_ptr<multi> replaced = std::move(old.node()->holder());
    multis_.erase(old);
    dsp::sampler::note_layer_change();
    mixer_.remove_layer_set_channels(static_cast<int32_t>(index));
    build_layer_channels(index);
    return replaced;
}

void project::merge_multi(std::size_t index, std::unique_ptr<multi>&& set) {
    if (!set) return;
    auto hold = hold_all();
    ensure_room(set->get_layer_count(), 0, "merge_multi");
    renumber_layers(*set);
    if (index >= multi_count_) {
        link_with_channels(std::move(set));
        return;
    }
    multi& existing = *position_of(index);
    wait_for_layer_workers();
    set_up(*set);
    set->set_index(static_cast<int32_t>(index));
    set->merge_into(existing);
    set.reset();
    mixer_.remove_layer_set_channels(static_cast<int32_t>(index));
    build_layer_channels(index);
}

multi& project::get_multi(std::size_t index) {
    if (index >= multi_count_) throw err::runtime_error("project::get_multi() tried to get a non existent layer!");
    return *position_of(index);
}

multi& project::operator[](std::size_t index) {
    if (index >= multi_count_) throw err::runtime_error("project::[] tried to get a non existent layer!");
    return *position_of(index);
}

multi& project::get_selected_multi() {
    multi* set = find_selected_multi();
    if (set == nullptr) throw err::runtime_error("project::[] tried to get a non existent layer!");
    return *set;
}

int32_t project::get_selected_multi_index() { return get_selected_multi().get_index(); }

// ---- layers ----------------------------------------------------------------------------------

layer_audio* project::get_selected_layer() {
    multi* set = find_selected_multi();
    return set != nullptr ? set->get_selected_layer() : nullptr;
}

int32_t project::get_edit_page() {
    section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    // Without a single selected layer only page 0 has something to show.
    if (layer == nullptr) return 0;
    return (flags_ & flag_edit_page_per_layer) != 0 ? layer->get_edit_page() : edit_page_;
}

uint32_t project::count_selected_layers() {
    section_hold hold(section_);
    multi* set = find_selected_multi();
    return set != nullptr ? set->count_selected_layers() : 0;
}

layer_audio* project::find_layer(int32_t id) {
    for (multi& set : multis_)
        if (layer_audio* layer = set.find_layer(id)) return layer;
    return nullptr;
}

multi* project::find_multi_of_layer(int32_t id) {
    for (multi& set : multis_)
        if (set.find_layer(id) != nullptr) return &set;
    return nullptr;
}

int32_t project::next_free_layer_id(int32_t start) {
    for (multi& set : multis_) start = std::max(start, set.max_layer_id() + 1);
    return start;
}

int32_t project::next_layer_number() {
    const int32_t a = next_free_layer_id(1);
    if (layer_number_counter_ != 0 || a < 2)
        ++layer_number_counter_;
    else
        layer_number_counter_ = a;
    return layer_number_counter_;
}

uint64_t project::get_layer_count() const noexcept {
    uint64_t total = 0;
    for (const multi& set : multis_) total += set.get_layer_count();
    return total;
}

void project::renumber_layers(multi& set) {
    int32_t candidate = 1;
    set.for_each_layer([&](layer_audio& layer) {
        layer.set_old_id(layer.get_id());
        candidate = next_free_layer_id(candidate);
        layer.set_id(candidate++);
    });
}

bool project::is_midi_input_used(int32_t port, int32_t channel) {
    section_hold hold(section_);
    return std::any_of(multis_.begin(), multis_.end(),
                       [&](multi& set) { return set.is_midi_input_used(port, channel); });
}

bool project::is_modified() {
    section_hold hold(section_);
    return std::any_of(multis_.begin(), multis_.end(), [](multi& set) { return set.is_modified(); });
}

bool project::is_empty() {
    section_hold hold(section_);
    return std::all_of(multis_.begin(), multis_.end(), [](multi& set) { return set.is_empty(); });
}

void project::clear_modified() {
    spin_hold hold(outer_lock_);
    for (multi& set : multis_) set.clear_modified();
}

bool project::any_layer_changed() {
    section_hold hold(section_);
    return std::any_of(multis_.begin(), multis_.end(), [](multi& set) { return set.any_layer_changed(); });
}

void project::set_all_layers_changed(uint8_t value) {
    spin_hold hold(outer_lock_);
    for (multi& set : multis_) set.set_all_layers_changed(value);
}

layer_audio* project::find_pending_program_layer() {
    for (multi& set : multis_)
        if (layer_audio* layer = set.find_pending_program_layer()) return layer;
    return nullptr;
}

int32_t project::next_pending_program_change() {
    spin_hold hold(process_lock_);
    const layer_audio* layer = find_pending_program_layer();
    return layer != nullptr ? layer->get_id() : 0;
}

bool project::layer_channel_refits(int32_t replace_id, const layer_audio& layer) {
    const multi* target = replace_id != 0 ? find_multi_of_layer(replace_id) : nullptr;
    if (target == nullptr) return false;
    const dsp::mixer::channel* channel = mixer_.find_layer_channel(target->get_index(), replace_id);
    return channel != nullptr &&
           channel->get_configuration().get_layout_id() != layer.get_output_configuration().get_layout_id();
}

// ---- engine-side edits -----------------------------------------------------------------------

void project::prepare_layer(int32_t replace_id, layer_audio& layer) {
    spin_hold hold(outer_lock_);
    // Readied by the set that takes it, so the layer's set, gains and context are that set's
    // even when it replaces a layer outside the selected set.
    multi* target = replace_id != 0 ? find_multi_of_layer(replace_id) : &get_selected_multi();
    if (target != nullptr) target->prepare_layer(replace_id, layer);
}

bool project::insert_layer(int32_t replace_id, std::unique_ptr<layer_audio>&& layer,
                           synchronization::async_task_ex& job_task, dsp::sampler::layer_retirement* engine) {
    if (!layer) return false;
    multi* target = replace_id != 0 ? find_multi_of_layer(replace_id) : &get_selected_multi();
    // Made before the locks, which the block waits for: under them the layer's node only moves
    // into the set and the replaced one's out.
    memory::intrusive_ptr<dsp::sampler::layer_destructor_job> replaced(new dsp::sampler::layer_destructor_job(engine));
    dsp::sampler::layer_list incoming;
    incoming.push_back(std::move(layer));
    layer_audio& placed = incoming.front();
    if (target == nullptr) {
        replaced->take_layer(dsp::sampler::layer_list::unlink_node(incoming.begin()));
        job_task.add_job(replaced);
        return false;
    }
    {
        auto hold = hold_all();
        wait_for_layer_workers();
        // The channel is the replaced layer's in the set that holds it, not the selected set's.
        dsp::mixer::channel* channel =
            replace_id != 0 ? mixer_.find_layer_channel(target->get_index(), replace_id) : nullptr;
        target->insert_layer(replace_id, incoming, *replaced);
        if (channel != nullptr) channel->set_channel_info(placed.get_output_configuration());
    }
    if (replaced->size() == 0) return true;
    // No block renders the replaced layer any more: the queue lets go of the sources of its
    // zones before they go with it.
    release_queue_.flush();
    // An open editor may show the old layer: the engine lets its gate hold it meanwhile.
    if (engine != nullptr) engine->retire_layers(replaced);
    else job_task.add_job(replaced);
    return true;
}

bool project::set_selected_layer_channel_info(const audio_channel_info& configuration) {
    const int32_t id = configuration.get_layout_id();
    if (id < 0 || id >= audio_channel_info::layout_count) return false;
    const audio_channel_info whole(id);
    auto hold = hold_all();
    layer_audio* layer = get_selected_layer();
    if (layer == nullptr) return false;
    wait_for_layer_workers();
    layer->set_output_configuration(whole);
    if (const multi* set = layer->get_layer_set())
        if (dsp::mixer::channel* channel = mixer_.find_layer_channel(set->get_index(), layer->get_id()))
            channel->set_channel_info(whole);
    return true;
}

void project::update_layer_channel(int32_t replace_id, layer_audio& layer) {
    const multi* set = layer.get_layer_set();
    if (set == nullptr) return;
    const int32_t index = set->get_index();
    if (replace_id != 0 && mixer_.set_layer_channel_id(index, replace_id, layer.get_id())) return;
    add_layer_channel(index, layer);
}

void project::delete_selected_layers(dsp::sampler::layer_list* removed) {
    spin_hold hold(outer_lock_);
    multi* set = find_selected_multi();
    if (set == nullptr) return;
    wait_for_layer_workers();
    set->for_each_layer([&](layer_audio& layer) {
        if (layer.is_selected()) mixer_.remove_layer_channels(set->get_index(), layer.get_id());
    });
    set->delete_selected_layers(removed);
}

void project::reset_hard() {
    auto hold = hold_all();
    wait_for_layer_workers();
    for (multi& set : multis_) set.reset_hard();
    preview_.clear();
    release_queue_.flush();
}

void project::reset_all_layers() {
    spin_hold hold(midi_lock_);
    for (multi& set : multis_) set.reset_soft();
}

void project::set_outputs(int32_t stereo_outputs, int32_t mono_outputs, bool surround, uint64_t cache_time_ms) {
    auto hold = hold_all();
    stereo_outputs_ = stereo_outputs;
    mono_outputs_ = mono_outputs;
    surround_ = surround ? 1 : 0;
    mixer_.set_outputs(stereo_outputs, mono_outputs, surround);
    fit_piece_outputs();
    release_queue_.set_delay(cache_time_ms);
    for (multi& set : multis_) set.set_outputs(&release_queue_, stereo_outputs, mono_outputs);
}

void project::set_sample_rate(float rate) {
    reserve_voice_pools();
    spin_hold hold(parameter_lock_);
    sample_rate_ = rate;
    mixer_.set_sample_rate(rate);
    preview_.set_sample_rate(rate);
    for (multi& set : multis_) set.set_sample_rate(rate);
}

void project::set_output_channel_count(int32_t channel_count) {
    auto hold = hold_all();
    mixer_.set_output_channel_count(channel_count);
    fit_piece_outputs();
}

void project::remap_channel_layer_ids() {
    for (multi& set : multis_) {
        std::vector<dsp::mixer::mixer::id_change> changes;
        set.for_each_layer([&](const layer_audio& layer) { changes.push_back({layer.get_old_id(), layer.get_id()}); });
        mixer_.remap_layer_channel_ids(set.get_index(), changes);
    }
}

// ---- channels --------------------------------------------------------------------------------

std::string project::make_channel_name(int32_t set_index, int32_t layer_id) {
    std::string name(1, static_cast<char>('A' + set_index));
    name += " layer ";
    if (layer_id <= 9) name += '0';
    name += std::to_string(layer_id);
    return name;
}

std::string project::make_section_channel_name(int32_t set_index, int32_t layer_id, const std::string& section_name) {
    return make_channel_name(set_index, layer_id) + " " + section_name;
}

bool project::rename_selected_layer_section(int32_t section_id, const std::string& name) {
    section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    // Id 0 names no section: the whole layer's channel must keep its name.
    if (layer == nullptr || section_id == 0 || layer->find_section(section_id) == nullptr) return false;
    layer->rename_section(section_id, name);
    if (dsp::mixer::channel* c = mixer_.find_layer_channel(set->get_index(), layer->get_id(), section_id))
        c->set_name(make_section_channel_name(set->get_index(), layer->get_id(), name));
    return true;
}

void project::fit_layer_channel_layouts() {
    auto hold = hold_all();
    for (multi& set : multis_)
        set.for_each_layer([&](const layer_audio& layer) {
            if (dsp::mixer::channel* c = mixer_.find_layer_channel(set.get_index(), layer.get_id()))
                c->set_channel_info(layer.get_output_configuration());
        });
}

void project::build_layer_channels(std::size_t index) {
    const auto set_index = static_cast<int32_t>(index);
    get_multi(index).for_each_layer([&](const layer_audio& layer) { add_layer_channel(set_index, layer); });
}

void project::add_layer_channel(int32_t set_index, const layer_audio& layer) {
    mixer_.add_channel(std::make_unique<dsp::mixer::channel>(
        dsp::mixer::channel::kind_layer, dsp::mixer::channel::keys{set_index, layer.get_id(), 0},
        layer_channel_output_type, layer_channel_output_index, make_channel_name(set_index, layer.get_id()),
        layer.get_output_configuration()));
}

// ---- helpers ---------------------------------------------------------------------------------

project::all_locks project::hold_all() {
    return all_locks(outer_lock_, process_lock_, midi_lock_, parameter_lock_, section_);
}

project::multi_list::iterator project::position_of(std::size_t index) {
    auto it = multis_.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it;
}

multi* project::find_selected_multi() {
    if (selected_multi_ < 0 || static_cast<std::size_t>(selected_multi_) >= multi_count_) return nullptr;
    return &*position_of(static_cast<std::size_t>(selected_multi_));
}

void project::set_up(multi& set) {
    set.set_outputs(&release_queue_, stereo_outputs_, mono_outputs_);
    set.set_project(this);
    set.set_mixer(&mixer_);
    set.set_sample_rate(sample_rate_);
}

void project::link(std::unique_ptr<multi>&& set) {
    set_up(*set);
    multis_.push_back(std::move(set));
    ++multi_count_;
    dsp::sampler::note_layer_change();
}

void project::link_with_channels(std::unique_ptr<multi>&& set) {
    const std::size_t index = multi_count_;
    set->set_index(static_cast<int32_t>(index));
    link(std::move(set));
    build_layer_channels(index);
}

// One block carries at most the ring's capacity of items over all sets, so a project
// never takes in more layers than that: a refused edit is better than a block whose work
// does not fit.
void project::ensure_room(uint64_t added, uint64_t removed, const char* operation) const {
    if (get_layer_count() - removed + added <= dsp::sampler::layer_dispatcher::ring_capacity) return;
    throw err::overflow_error(std::string("project::") + operation + "() too many layers! a project plays at most " +
                              std::to_string(dsp::sampler::layer_dispatcher::ring_capacity) + " layers");
}

bool project::set_volume_normalized(float x) noexcept {
    volume_ramp_.value().set_normalized(dsp::values::clamp_control(x));
    const float gain = volume_ramp_.get_value().get_gain();
    const float last = std::isnan(volume_target_) ? volume_ramp_.get_target() : volume_target_;
    if (gain == last) return false;
    volume_target_ = gain;
    volume_request_.store(gain, std::memory_order_relaxed);
    return true;
}

bool project::set_follow_host_tempo(bool on) noexcept {
    const bool host_reports = get_host_tempo() != -1.0;
    if (on && host_reports) flags_.fetch_or(flag_host_tempo_seen, std::memory_order_relaxed);
    if (!on && !host_reports) flags_.fetch_and(~flag_host_tempo_seen, std::memory_order_relaxed);
    return (get_flags() & flag_host_tempo_seen) != 0;
}

void project::set_preview_volume_normalized(float x) noexcept {
    preview_volume_.set_normalized(dsp::values::clamp_control(x));
    preview_gain_.store(preview_volume_.get_gain(), std::memory_order_relaxed);
}

void project_set_master_tune(project& p, float x) noexcept {
    p.transpose_.set_normalized(dsp::values::clamp_control(x));
    p.update_tuning_factor();
}

void project_set_reference_pitch(project& p, float x) noexcept {
    const float w = dsp::values::clamp_control(x);
    p.reference_pitch_.set(std::round(w * 12000.0f) * 0.01f + 380.0f);
    if ((p.get_flags() & project::flag_tune_by_reference_pitch) != 0) p.update_tuning_factor();
}

void project::update_tuning_factor() noexcept {
    tuning_factor_ = (get_flags() & flag_tune_by_reference_pitch) != 0 ? reference_pitch_.get() * one_over_440
                                                                  : transpose_.get_ratio();
}
