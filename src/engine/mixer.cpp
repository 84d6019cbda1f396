#include "engine/mixer.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace dsp::mixer {

namespace {

using hold = sampler::ranked_hold<sampler::ranked_spin_lock>;

constexpr int32_t layout_mono = 0;
constexpr int32_t layout_stereo = 1;
constexpr int32_t default_surround_layouts[mixer::surround_outputs] = {16, 17, 25};
constexpr int32_t most_fitted_outputs = 8;

// "01" .. "09", then "10" and up.
std::string two_digits(int32_t n) { return (n <= 9 ? "0" : "") + std::to_string(n); }

std::unique_ptr<channel> make_output(int32_t type, int32_t index, const std::string& name,
                                     const sampler::audio_channel_info& configuration) {
    return std::make_unique<channel>(channel::kind_output, channel::keys{}, type, index, name, configuration);
}

} // namespace

mixer::mixer(int32_t stereo_outputs, int32_t mono_outputs, bool surround, int32_t standard_output_channel)
    : stereo_outputs_(stereo_outputs), mono_outputs_(mono_outputs), surround_(surround ? 1 : 0),
      standard_output_channel_(standard_output_channel) {
    for (int32_t k = 0; k < surround_outputs; ++k) {
        surround_layouts_[k] = sampler::audio_channel_info(default_surround_layouts[k]);
        for (int32_t i = 0; i < speakers; ++i) speaker_maps_[k][i] = i < std::min(mono_outputs, speakers) ? i : -1;
    }
}

mixer::~mixer() = default;

// ---- structure -------------------------------------------------------------------------------

int32_t mixer::add_channel(std::unique_ptr<channel>&& c) {
    if (!c) return 0;
    hold h(lock_);
    return insert_channel(std::move(c));
}

void mixer::set_outputs(int32_t stereo_outputs, int32_t mono_outputs, bool surround) {
    hold h(lock_);
    stereo_outputs_ = stereo_outputs;
    mono_outputs_ = mono_outputs;
    surround_ = surround ? 1 : 0;
}

void mixer::rebuild_outputs() {
    hold h(lock_);
    rebuild_outputs_locked();
}

void mixer::set_output_channel_count(int32_t total) {
    hold h(lock_);
    int32_t s = stereo_outputs_;
    int32_t m = mono_outputs_;
    // Lower the mono outputs first, then the stereo pairs; or raise the stereo pairs up to
    // eight, then the mono outputs up to eight.
    if (m + 2 * s > total) m = std::max(0, total - 2 * s);
    if (2 * s + m > total) s = std::max(0, s - (2 * s + m - total + 1) / 2);
    if (m + 2 * s < total) s = std::min(most_fitted_outputs, s + (total - m - 2 * s) / 2);
    if (m + 2 * s < total) m = std::min(most_fitted_outputs, total - 2 * s);
    stereo_outputs_ = s;
    mono_outputs_ = m;
    rebuild_outputs_locked();
}

// ---- lookups ---------------------------------------------------------------------------------

channel* mixer::find_channel(int32_t id) {
    hold h(lock_);
    auto it = std::find_if(channels_.begin(), channels_.end(), [id](const channel& c) { return c.get_id() == id; });
    return it == channels_.end() ? nullptr : &*it;
}

channel* mixer::find_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key) {
    hold h(lock_);
    return find_layer_channel_locked(set_index, layer_id, section_key);
}

channel* mixer::find_output(int32_t output_type, int32_t index) {
    hold h(lock_);
    return find_output_locked(output_type, index);
}

// ---- layer renumbering -----------------------------------------------------------------------

bool mixer::set_layer_channel_id(int32_t set_index, int32_t old_id, int32_t new_id) {
    hold h(lock_);
    channel* c = find_layer_channel_locked(set_index, old_id, 0);
    if (c == nullptr) return false;
    c->set_layer_id(new_id);
    return true;
}

void mixer::remap_layer_channel_ids(int32_t set_index, const std::vector<id_change>& changes) {
    hold h(lock_);
    std::vector<channel*> found;
    found.reserve(changes.size());
    for (const id_change& change : changes) found.push_back(find_layer_channel_locked(set_index, change.old_id, 0));
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (found[i] != nullptr) found[i]->set_layer_id(changes[i].new_id);
}

// ---- removal ---------------------------------------------------------------------------------

void mixer::remove_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key) {
    hold h(lock_);
    const channel::keys keys{set_index, layer_id, section_key};
    remove_where([&](const channel& c) { return c.get_kind() == channel::kind_layer && c.get_keys() == keys; }, true);
    changed_ = 1;
}

void mixer::remove_layer_channels(int32_t set_index, int32_t layer_id) {
    hold h(lock_);
    remove_where([&](const channel& c) { return c.is_layer_channel(set_index, layer_id); }, false);
    changed_ = 1;
}

void mixer::remove_layer_set_channels(int32_t set_index) {
    hold h(lock_);
    remove_where(
        [&](const channel& c) { return c.get_kind() == channel::kind_layer && c.get_keys().set_index == set_index; },
        false);
}

// ---- block -----------------------------------------------------------------------------------

void mixer::set_sample_rate(float rate) {
    hold h(lock_);
    sample_rate_ = rate;
    for (channel& c : channels_) c.set_sample_rate(rate);
}

void mixer::set_block_size(uint64_t frames) {
    hold h(lock_);
    if (frames == block_size_) return;
    block_size_ = frames;
    for (channel& c : channels_) c.set_block_size(frames);
}

void mixer::begin_block(float* const* outputs) noexcept {
    hold h(lock_);
    if (surround_ != 0) {
        for (int32_t k = 0; k < surround_outputs; ++k)
            for (int32_t i = 0; i < speakers; ++i) {
                const int32_t mono = speaker_maps_[k][i];
                const bool mapped = outputs != nullptr && mono >= 0 && mono < mono_outputs_;
                speaker_buffers_[k][i] = mapped ? outputs[2 * stereo_outputs_ + mono] : nullptr;
            }
    }
    for (channel& c : channels_) {
        if (!c.is_output()) continue;
        const int32_t layout = c.get_configuration().get_layout_id();
        const int32_t index = c.get_output_index();
        if (outputs == nullptr)
            c.set_output_table(nullptr);
        else if (layout == layout_mono)
            c.set_output_table(outputs + 2 * stereo_outputs_ + index);
        else if (layout == layout_stereo)
            c.set_output_table(outputs + 2 * index);
        else
            c.set_output_table(index >= 0 && index < surround_outputs ? speaker_buffers_[index] : nullptr);
    }
}

void mixer::process(int32_t frames) noexcept {
    if (frames <= 0) return;
    hold h(lock_);
    // Mono and stereo outputs first: surround outputs add into the mono outputs' buffers.
    for (channel& c : channels_)
        if (c.is_output() && c.get_configuration().get_layout_id() <= layout_stereo) process_output(c, frames);
    for (channel& c : channels_)
        if (c.is_output() && c.get_configuration().get_layout_id() > layout_stereo) process_output(c, frames);
}

// No channel feeds an output yet: each output starts its block silent. A surround output
// mixes in its own buffers; a mono or stereo output missing host buffers (fewer host
// outputs than configured) is skipped.
void mixer::process_output(channel& c, int32_t frames) noexcept {
    const auto n = static_cast<std::size_t>(frames);
    if (memory::buffers<float>* own = c.get_buffers()) {
        const std::size_t held = std::min<std::size_t>(n, own->size());
        for (uint64_t i = 0; i < own->count(); ++i) std::fill_n(own->get(i), held, 0.0f);
        return;
    }
    float* const* table = c.get_output_table();
    if (table == nullptr || table[0] == nullptr) return;
    if (c.get_output_type() == channel::output_stereo && table[1] == nullptr) return;
    for (int32_t i = 0; i < c.get_channel_count(); ++i) std::fill_n(table[i], n, 0.0f);
}

// ---- helpers ---------------------------------------------------------------------------------

int32_t mixer::insert_channel(std::unique_ptr<channel>&& c) {
    c->id_ = ++id_counter_;
    c->set_sample_rate(sample_rate_);
    c->set_block_size(block_size_);
    if (c->get_kind() == channel::kind_layer) {
        if (const int32_t target = default_target(*c); target != 0) c->set_route(channel::route_to_channel, target);
        const auto before = place_of_layer_channel(c->get_keys());
        channels_.insert(before, std::move(c));
    } else {
        channels_.push_back(std::move(c));
    }
    changed_ = 1;
    return id_counter_;
}

int32_t mixer::default_target(const channel& c) {
    const int32_t layout = c.get_configuration().get_layout_id();
    const int32_t d = standard_output_channel_;
    channel* found = nullptr;
    if (d > 0 && surround_ != 0)
        found = find_output_locked(channel::output_surround, d - 1);
    else if (d == 0 && stereo_outputs_ > 0)
        found = find_output_locked(channel::output_stereo, 0);
    if (found == nullptr && layout == layout_mono && mono_outputs_ > 0)
        found = find_output_locked(channel::output_mono, 0);
    if (found == nullptr && layout >= 2 && surround_ != 0) found = find_output_locked(channel::output_surround, 0);
    if (found == nullptr) found = find_output_locked(channel::output_stereo, 0);
    return found != nullptr ? found->get_id() : 0;
}

// After the layer's own channels; else after its layer set's; else after the nearest lower
// set's; else at the front.
mixer::channel_list::iterator mixer::place_of_layer_channel(const channel::keys& keys) {
    auto it = last_where([&](const channel& c) { return c.is_layer_channel(keys.set_index, keys.layer_id); });
    for (int32_t set = keys.set_index; it == channels_.end() && set >= 0; --set)
        it = last_where(
            [&](const channel& c) { return c.get_kind() == channel::kind_layer && c.get_keys().set_index == set; });
    return it == channels_.end() ? channels_.begin() : std::next(it);
}

void mixer::rebuild_outputs_locked() {
    for (int32_t i = 0; i < stereo_outputs_; ++i)
        if (find_output_locked(channel::output_stereo, i) == nullptr)
            insert_channel(make_output(channel::output_stereo, i, "St. Out " + two_digits(i + 1),
                                       sampler::audio_channel_info(layout_stereo)));
    for (int32_t i = 0; i < mono_outputs_; ++i)
        if (find_output_locked(channel::output_mono, i) == nullptr)
            insert_channel(make_output(channel::output_mono, i, "Mono Out " + two_digits(i + 1),
                                       sampler::audio_channel_info(layout_mono)));
    if (surround_ != 0)
        for (int32_t k = 0; k < surround_outputs; ++k)
            if (find_output_locked(channel::output_surround, k) == nullptr)
                insert_channel(make_output(channel::output_surround, k, "Surr. Out " + std::to_string(k + 1),
                                           surround_layouts_[k]));
    remove_where(
        [this](const channel& c) {
            if (!c.is_output()) return false;
            switch (c.get_output_type()) {
            case channel::output_surround:
                return surround_ == 0;
            case channel::output_stereo:
                return c.get_output_index() >= stereo_outputs_;
            default:
                return c.get_output_index() >= mono_outputs_;
            }
        },
        false);
    for (auto& map : speaker_maps_)
        for (int32_t& entry : map)
            if (entry >= mono_outputs_) entry = -1;
}

channel* mixer::find_layer_channel_locked(int32_t set_index, int32_t layer_id, int32_t section_key) {
    const channel::keys keys{set_index, layer_id, section_key};
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const channel& c) {
        return c.get_kind() == channel::kind_layer && c.get_keys() == keys;
    });
    return it == channels_.end() ? nullptr : &*it;
}

channel* mixer::find_output_locked(int32_t output_type, int32_t index) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const channel& c) {
        return c.is_output() && c.get_output_type() == output_type && c.get_output_index() == index;
    });
    return it == channels_.end() ? nullptr : &*it;
}

template <class Pred>
mixer::channel_list::iterator mixer::last_where(Pred&& pred) {
    for (auto it = channels_.end(); it != channels_.begin();) {
        --it;
        if (pred(*it)) return it;
    }
    return channels_.end();
}

template <class Pred>
void mixer::remove_where(Pred&& pred, bool first_only) {
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (!pred(*it)) {
            ++it;
            continue;
        }
        it = channels_.erase(it);
        if (first_only) return;
    }
}

} // namespace dsp::mixer
