#include "engine/project/multi.h"

#include "engine/layer/deferred_release_queue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/err/exception.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_task.h"
#include "engine/layer/layer_destructor_job.h"
#include "engine/layer/layer_dispatcher.h"
#include "engine/project/layer_update_source.h"
#include "engine/project/project.h"

namespace dsp::sampler {

namespace {
constexpr float volume_ramp_ms = 40.0f;
constexpr float initial_sample_rate = 44100.0f;
} // namespace

// Every lock of the set, taken in order and released in reverse, also when an error passes.
class multi::all_locks {
public:
    explicit all_locks(multi& set) : set_(set) {
        set_.process_lock_.lock();
        set_.midi_lock_.lock();
        set_.parameter_lock_.lock();
        set_.list_section_.enter();
        set_.edit_section_.enter();
    }
    ~all_locks() {
        set_.edit_section_.leave();
        set_.list_section_.leave();
        set_.parameter_lock_.unlock();
        set_.midi_lock_.unlock();
        set_.process_lock_.unlock();
    }
    all_locks(const all_locks&) = delete;
    all_locks& operator=(const all_locks&) = delete;

private:
    multi& set_;
};

using section_lock = synchronization::scoped_lock<synchronization::critical_section>;
using spin_hold = synchronization::scoped_lock<synchronization::spin_lock>;

multi::multi(const multi_host_objects& host)
    : multi("new layer set", std::string(), 0, 0.0f, 0.0f, 440.0f, 0, host) {}

multi::multi(std::string name, std::string info_text, int32_t value, float volume_db, float transpose,
             float reference_pitch, int32_t index, const multi_host_objects& host)
    : name_(std::move(name)), volume_ramp_(gain_ramp_init(volume_db, volume_ramp_ms, initial_sample_rate)),
      transpose_(transpose), reference_pitch_(reference_pitch), text_(std::move(info_text)), value_(value),
      index_(index), host_(host) {
    block_gains_[0] = block_gains_[1] = volume_ramp_.get_current();
}

multi::~multi() { note_layer_change(); }

void multi::update_tuning_factor() noexcept {
    // 1/440 in single precision, as the project computes it.
    constexpr float one_over_440 = 0.0022727272f;
    tuning_factor_ = (flags_ & flag_tune_by_reference_pitch) != 0 ? reference_pitch_.get() * one_over_440
                                                                  : transpose_.get_ratio();
}

// ---- list queries ----------------------------------------------------------------------------

layer_audio& multi::operator[](std::size_t index) {
    if (index >= layer_count_.load(std::memory_order_relaxed))
        throw err::runtime_error("layer_set::[] tried to get a non existent layer!");
    auto it = layers_.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return *it;
}

int32_t multi::size() const noexcept { return static_cast<int32_t>(layers_.size()); }

layer_audio* multi::find_layer(int32_t id) noexcept {
    auto it = find_node(id);
    return it == layers_.end() ? nullptr : &*it;
}

layer_node* multi::node_of(const layer_audio& layer) noexcept {
    auto it = layers_.find(&layer);
    return it == layers_.end() ? nullptr : it.node();
}

int32_t multi::max_layer_id() {
    section_lock hold(list_section_);
    int32_t highest = 0;
    for (const layer_audio& layer : layers_) highest = std::max(highest, layer.get_id());
    return highest;
}

uint32_t multi::count_selected_layers() {
    section_lock hold(list_section_);
    return static_cast<uint32_t>(
        std::count_if(layers_.begin(), layers_.end(), [](const layer_audio& layer) { return layer.is_selected(); }));
}

layer_audio* multi::get_selected_layer() {
    if (count_selected_layers() != 1) return nullptr;
    for (layer_audio& layer : layers_)
        if (layer.is_selected()) return &layer;
    return nullptr;
}

int32_t multi::index_of_selected_layer() {
    section_lock hold(list_section_);
    int32_t position = 0;
    for (const layer_audio& layer : layers_) {
        if (layer.is_selected()) return position;
        ++position;
    }
    return -1;
}

void multi::deselect_all_layers() noexcept {
    for (layer_audio& layer : layers_) layer.set_selected(false);
}

void multi::select_first_layer() {
    section_lock hold(edit_section_);
    if (!layers_.empty()) layers_.front().set_selected(true);
}

bool multi::is_modified() {
    section_lock hold(list_section_);
    return modified_ != 0 ||
           std::any_of(layers_.begin(), layers_.end(), [](const layer_audio& layer) { return layer.is_modified(); });
}

void multi::clear_modified() {
    section_lock hold(edit_section_);
    for (layer_audio& layer : layers_) layer.set_modified(false);
    modified_ = 0;
}

bool multi::is_midi_input_used(int32_t port, int32_t channel) {
    section_lock hold(list_section_);
    return std::any_of(layers_.begin(), layers_.end(), [&](const layer_audio& layer) {
        return layer.get_midi_input_port() == port && layer.get_midi_input_channel() == channel;
    });
}

bool multi::any_layer_changed() {
    section_lock hold(list_section_);
    return std::any_of(layers_.begin(), layers_.end(),
                       [](const layer_audio& layer) { return layer.get_display_changed() != 0; });
}

bool multi::is_empty() {
    section_lock hold(list_section_);
    return std::all_of(layers_.begin(), layers_.end(), [](const layer_audio& layer) { return layer.get_zone_count() == 0; });
}

bool multi::is_host_parameter_assigned(int32_t parameter) {
    section_lock hold(list_section_);
    return std::any_of(layers_.begin(), layers_.end(),
                       [&](const layer_audio& layer) { return layer.assigns_host_parameter(parameter); });
}

void multi::mark_assigned_host_parameters(uint8_t* marks) {
    section_lock hold(list_section_);
    for (const layer_audio& layer : layers_) layer.mark_host_parameters(marks);
}

bool multi::find_host_assignment(int32_t number, automation_item& found) {
    section_lock hold(list_section_);
    return std::any_of(layers_.begin(), layers_.end(),
                       [&](const layer_audio& layer) { return layer.find_host_assignment(number, found); });
}

uint64_t multi::host_assignment_digest() {
    section_lock hold(list_section_);
    uint64_t digest = 0;
    for (const layer_audio& layer : layers_) digest += layer.host_assignment_digest();
    return digest;
}

bool multi::is_bus_used(int32_t bus_id) {
    section_lock hold(list_section_);
    return std::any_of(layers_.begin(), layers_.end(), [&](const layer_audio& layer) { return layer.is_bus_used(bus_id); });
}

bool multi::is_output_used(int32_t output_id) {
    section_lock hold(list_section_);
    return std::any_of(layers_.begin(), layers_.end(),
                       [&](const layer_audio& layer) { return layer.is_output_used(output_id); });
}

void multi::restart_alternates() {
    section_lock hold(edit_section_);
    for (layer_audio& layer : layers_) layer.restart_alternates();
}

void multi::set_all_layers_changed(uint8_t value) {
    section_lock hold(edit_section_);
    for (layer_audio& layer : layers_) layer.set_display_changed(value);
}

int32_t multi::find_pending_program_change() {
    const layer_audio* layer = find_pending_program_layer();
    return layer != nullptr ? layer->get_id() : 0;
}

layer_audio* multi::find_pending_program_layer() {
    spin_hold hold(process_lock_);
    for (layer_audio& layer : layers_)
        if (layer.get_pending_program() != -1) return &layer;
    return nullptr;
}

// ---- shared context --------------------------------------------------------------------------

void multi::set_project(::project* owner) {
    section_lock hold(edit_section_);
    project_ = owner;
    for (layer_audio& layer : layers_) layer.set_project(owner);
}

void multi::set_mixer(dsp::mixer::mixer* m) {
    section_lock hold(edit_section_);
    mixer_ = m;
    for (layer_audio& layer : layers_) layer.set_mixer(m);
}

void multi::set_outputs(deferred_release_queue* queue, int32_t stereo_outputs, int32_t mono_outputs) {
    section_lock hold(edit_section_);
    release_queue_ = queue;
    stereo_outputs_ = stereo_outputs;
    mono_outputs_ = mono_outputs;
    for (layer_audio& layer : layers_) layer.set_outputs(queue, stereo_outputs, mono_outputs);
}

void multi::set_sample_rate(float rate) {
    spin_hold hold(parameter_lock_);
    sample_rate_ = rate;
    for (layer_audio& layer : layers_) layer.set_sample_rate(rate);
}

void multi::set_index(int32_t index) {
    section_lock hold(edit_section_);
    index_ = index;
}

// ---- structure -------------------------------------------------------------------------------

void multi::append_layer(std::unique_ptr<layer_audio>&& layer) {
    if (!layer) return;
    // Finding a free id takes the list section of every set in the project in turn; taken
    // under our own locks it would order two sets' sections both ways.
    const int32_t id = project_ != nullptr ? project_->next_free_layer_id(1) : 0;
    ready_scripts(*layer);
    all_locks hold(*this);
    ensure_room(1, nullptr, "append_layer");
    take_in(*layer);
    if (project_ != nullptr) layer->set_id(id);
    layers_.push_back(std::move(layer));
    layer_count_.fetch_add(1, std::memory_order_relaxed);
    note_layer_change();
}

void multi::adopt_layer(layer_node* node) {
    all_locks hold(*this);
    layer_audio& layer = *node->get();
    multi* from = layer.get_layer_set();
    ensure_room(1, from, "adopt_layer");
    take_in(layer);
    layers_.link_node(layers_.end(), layer_list::unlink_node(layer_list::iterator(node)));
    layer_count_.fetch_add(1, std::memory_order_relaxed);
    // The giving set is held by the caller (merge_into) or out of play (a set being merged in).
    if (from != nullptr && from != this) from->layer_count_.fetch_sub(1, std::memory_order_relaxed);
    modified_ = 1;
    note_layer_change();
}

void multi::merge_into(multi& target) {
    if (&target == this) return;
    all_locks hold(*this);
    target.ensure_room(layer_count_.load(std::memory_order_relaxed), this, "merge_into");
    target.deselect_all_layers();
    while (layer_node* node = layers_.first_node()) target.adopt_layer(node);
    target.modified_ = 1;
}

void multi::prepare_layer(int32_t replace_id, layer_audio& layer) {
    bool replacing = false;
    int32_t number = 0;
    {
        section_lock hold(edit_section_);
        const auto old = find_replaced(replace_id);
        if (old != layers_.end()) {
            // What the old layer keeps on replacement passes to the new one.
            if ((old->get_second_flags() & layer_audio::keep_settings_on_replace) != 0)
                layer.copy_layer_settings(*old);
            else if ((old->get_second_flags() & layer_audio::keep_quick_edit_on_replace) != 0)
                layer.copy_quick_edit(*old);
            constexpr uint32_t kept = layer_audio::keep_settings_on_replace | layer_audio::keep_quick_edit_on_replace;
            layer.set_second_flags((layer.get_second_flags() & ~kept) | (old->get_second_flags() & kept));
            take_in(layer);
            number = old->get_layer_number();
            replacing = true;
        }
    }
    if (!replacing) {
        // A new number asks every set's list section: not while we hold our edit section.
        number = project_ != nullptr ? project_->next_layer_number() : layer.get_layer_number();
        section_lock hold(edit_section_);
        take_in(layer);
    }
    // The layer is not in the list yet: its scripts run with no lock of the set held.
    ready_scripts(layer);
    layer.set_layer_number(number);
    layer.set_modified(false);
}

void multi::insert_layer(int32_t replace_id, layer_list& incoming, layer_destructor_job& replaced) {
    if (incoming.empty()) return;
    all_locks hold(*this);
    const auto old = find_replaced(replace_id);
    if (old == layers_.end()) {
        ensure_room(1, nullptr, "insert_layer");
        layers_.splice(layers_.end(), incoming, incoming.begin());
        layer_count_.fetch_add(1, std::memory_order_relaxed);
    } else {
        layers_.splice(old, incoming, incoming.begin());
        replaced.take_layer(layer_list::unlink_node(old));
    }
    modified_ = 1;
    note_layer_change();
}

void multi::delete_selected_layers(layer_list* removed) {
    all_locks hold(*this);
    // Before the layers go: the queue may hold sources that live in their zones.
    if (release_queue_ != nullptr) release_queue_->flush();
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (!it->is_selected()) {
            ++it;
            continue;
        }
        const auto next = std::next(it);
        if (removed != nullptr)
            removed->splice(removed->end(), layers_, it);
        else
            layers_.erase(it);
        layer_count_.fetch_sub(1, std::memory_order_relaxed);
        it = next;
    }
    note_layer_change();
}

void multi::reset_hard() {
    all_locks hold(*this);
    for (layer_audio& layer : layers_) layer.reset_hard();
}

void multi::set_host_parameter(int32_t parameter, float value) {
    spin_hold hold(parameter_lock_);
    for (layer_audio& layer : layers_) layer.queue_host_parameter(parameter, value);
}

void multi::release_sample_data() {
    all_locks hold(*this);
    for (layer_audio& layer : layers_) layer.release_zone_samples();
}

// The pools may ask the person where a sample went: only the list section is held, which no
// block and no MIDI takes, and each layer holds off its own blocks only while it takes its
// samples in.
void multi::reload_sample_data(quendel::filez::audio_load_context& context) {
    section_lock hold(list_section_);
    for (layer_audio& layer : layers_) layer.reload_zone_samples(context, true);
}

void multi::release_effect_data() {
    all_locks hold(*this);
    for (layer_audio& layer : layers_) layer.release_effect_data();
}

void multi::reload_effect_data(quendel::filez::audio_load_context* context) {
    all_locks hold(*this);
    for (layer_audio& layer : layers_) layer.reload_effect_data(context);
}

void multi::drop_dangling_automation() {
    section_lock hold(edit_section_);
    for (layer_audio& layer : layers_) layer.drop_dangling_automation();
}

void multi::reset_soft() {
    spin_hold hold(midi_lock_);
    for (layer_audio& layer : layers_) layer.reset_soft();
}

void multi::move_layer_before(layer_node* position, layer_node* moving) {
    all_locks hold(*this);
    move_node(layer_list::iterator(position), moving);
}

void multi::move_layer_after(layer_node* position, layer_node* moving) {
    all_locks hold(*this);
    move_node(layer_list::iterator(position->next), moving);
}

// ---- block -----------------------------------------------------------------------------------

void multi::push_work(int32_t frames, layer_dispatcher& dispatcher) {
    spin_hold hold(process_lock_);
    if (const float asked = volume_request_.exchange(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        !std::isnan(asked))
        volume_ramp_.set_target(asked);
    block_gains_[0] = volume_ramp_.get_current();
    block_gains_[1] = volume_ramp_.advance(static_cast<uint64_t>(std::max(frames, 0)));
    for (layer_audio& layer : layers_) {
        const bool rendered = !layer.is_disabled();
        dispatcher.push({&layer, rendered ? layer_work_item::render : layer_work_item::idle, frames},
                        rendered ? layer.voices_to_render() : 0);
    }
}

bool multi::answers_layer_keyswitch(int32_t key) const noexcept {
    return key >= 0 && std::any_of(layers_.begin(), layers_.end(),
                       [&](const layer_audio& layer) { return layer.get_layer_keyswitch_key() == key; });
}

// ---- MIDI ------------------------------------------------------------------------------------

// Under the MIDI lock, which every change of the list takes (all locks) and no walk of the
// editor's holds: the list section is the editor's and the loaders', held for their walks.
void multi::receive_midi(int32_t port, const midi::midi_message& message) {
    const bool selected_only = (flags_ & flag_selected_only) != 0;
    spin_hold hold(midi_lock_);
    for (layer_audio& layer : layers_) layer.accept_midi_message(port, message, selected_only);
}

void multi::receive_keyboard_midi(const midi::midi_message& message) {
    const bool selected_only = (flags_ & flag_selected_only) != 0;
    spin_hold hold(midi_lock_);
    for (layer_audio& layer : layers_) layer.receive_midi_message(message, selected_only);
}

// ---- helpers ---------------------------------------------------------------------------------

void multi::ready_scripts(layer_audio& layer) {
    if (host_.layer_updates != nullptr && !layer.get_product_tag().empty()) {
        try {
            layer.apply_layer_updates(host_.layer_updates->get_layer_updates(layer.get_product_tag()),
                                      host_.layer_updates->get_update_files());
        } catch (...) {
            // The content could not say (out of memory): the layer comes in as it is.
        }
    }
    layer.load_performance_script();
}

void multi::take_in(layer_audio& layer) {
    layer.set_outputs(release_queue_, stereo_outputs_, mono_outputs_);
    layer.set_project(project_);
    layer.set_mixer(mixer_);
    layer.set_sample_rate(sample_rate_);
    layer.set_layer_set(this);
}

// One block carries at most the ring's capacity of items over all sets of a project, so
// a project never takes in more layers than that: a refused edit is better than a block
// whose work does not fit.
void multi::ensure_room(uint64_t added, const multi* from, const char* operation) const {
    if (from != nullptr && project_ != nullptr && from->project_ == project_) return; // moves within the project
    const uint64_t held = project_ != nullptr ? project_->get_layer_count() : get_layer_count();
    if (held + added <= layer_dispatcher::ring_capacity) return;
    throw err::overflow_error(std::string("layer_set::") + operation + "() too many layers! a project plays at most " +
                              std::to_string(layer_dispatcher::ring_capacity) + " layers");
}

layer_list::iterator multi::find_node(int32_t id) noexcept {
    return std::find_if(layers_.begin(), layers_.end(), [id](const layer_audio& layer) { return layer.get_id() == id; });
}

// Layer ids are 1 and up: a replace id of 0 replaces nothing, even in a set of no project,
// whose layers all still carry id 0.
layer_list::iterator multi::find_replaced(int32_t replace_id) noexcept {
    return replace_id == 0 ? layers_.end() : find_node(replace_id);
}

void multi::move_node(layer_list::iterator before, layer_node* moving) {
    if (before.link() == moving) return;
    layers_.link_node(before, layer_list::unlink_node(layer_list::iterator(moving)));
    note_layer_change();
}

bool multi::set_volume_normalized(float x) noexcept {
    modified_ = 1;
    volume_ramp_.value().set_normalized(values::clamp_control(x));
    const float gain = volume_ramp_.get_value().get_gain();
    const float last = std::isnan(volume_target_) ? volume_ramp_.get_target() : volume_target_;
    if (gain == last) return false;
    volume_target_ = gain;
    volume_request_.store(gain, std::memory_order_relaxed);
    return true;
}

void multi_set_master_tune(multi& set, float x) noexcept {
    set.transpose_.set_normalized(values::clamp_control(x));
    set.update_tuning_factor();
    set.set_modified();
}

void multi_set_reference_pitch(multi& set, float x) noexcept {
    const float w = values::clamp_control(x);
    set.reference_pitch_.set(std::round(w * 12000.0f) * 0.01f + 380.0f);
    if ((set.get_flags() & multi::flag_tune_by_reference_pitch) != 0) set.update_tuning_factor();
    set.set_modified();
}

} // namespace dsp::sampler
