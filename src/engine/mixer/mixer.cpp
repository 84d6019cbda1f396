#include "engine/mixer/mixer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace dsp::mixer {

namespace {

using hold = sampler::ranked_hold<sampler::ranked_spin_lock>;
using edit_hold = sampler::ranked_hold<sampler::ranked_section>;

constexpr int32_t layout_mono = 0;
constexpr int32_t layout_stereo = 1;
constexpr int32_t default_surround_layouts[mixer::surround_outputs] = {16, 17, 25};
constexpr int32_t most_fitted_outputs = 8;
constexpr uint32_t mxer_tag = chunks::make_tag("mxer");
constexpr uint32_t srcf_tag = chunks::make_tag("srcf");
constexpr float meter_period = 0.033333335f;
constexpr uint32_t map_bytes = 128;

// "01" .. "09", then "10" and up.
std::string two_digits(int32_t n) {
    std::string text = std::to_string(n);
    if (n <= 9) text.insert(text.begin(), '0');
    return text;
}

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
        for (int32_t i = 0; i < speakers; ++i) speaker_maps_[k][i].store(i < std::min(mono_outputs, speakers) ? i : -1);
    }
}

mixer::~mixer() = default;

// ---- structure -------------------------------------------------------------------------------

int32_t mixer::add_channel(std::unique_ptr<channel>&& c) {
    if (!c) return 0;
    edit_hold e(edit_);
    return insert_channel(std::move(c));
}

void mixer::set_outputs(int32_t stereo_outputs, int32_t mono_outputs, bool surround) {
    edit_hold e(edit_);
    hold h(lock_);
    stereo_outputs_ = stereo_outputs;
    mono_outputs_ = mono_outputs;
    surround_ = surround ? 1 : 0;
}

void mixer::rebuild_outputs() {
    edit_hold e(edit_);
    rebuild_outputs_edit();
}

void mixer::set_output_channel_count(int32_t total) {
    edit_hold e(edit_);
    int32_t s = stereo_outputs_;
    int32_t m = mono_outputs_;
    // Lower the mono outputs first, then the stereo pairs; or raise the stereo pairs up to
    // eight, then the mono outputs up to eight.
    if (m + 2 * s > total) m = std::max(0, total - 2 * s);
    if (2 * s + m > total) s = std::max(0, s - (2 * s + m - total + 1) / 2);
    if (m + 2 * s < total) s = std::min(most_fitted_outputs, s + (total - m - 2 * s) / 2);
    if (m + 2 * s < total) m = std::min(most_fitted_outputs, total - 2 * s);
    {
        hold h(lock_);
        stereo_outputs_ = s;
        mono_outputs_ = m;
    }
    rebuild_outputs_edit();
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

channel* mixer::find_bus(int32_t number) {
    hold h(lock_);
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [number](const channel& c) { return c.kind_ == channel::kind_bus && c.number_ == number; });
    return it == channels_.end() ? nullptr : &*it;
}

channel* mixer::find_custom_channel(int32_t number) {
    hold h(lock_);
    auto it = std::find_if(channels_.begin(), channels_.end(), [number](const channel& c) {
        return c.kind_ == channel::kind_custom && c.number_ == number;
    });
    return it == channels_.end() ? nullptr : &*it;
}

channel* mixer::find_channel_held(int32_t id) noexcept {
    for (channel& c : channels_)
        if (c.id_ == id) return &c;
    return nullptr;
}

void mixer::channels_changed() noexcept {
    lookups_changed();
    rebuild_order();
}

void mixer::lookups_changed() noexcept {
    static std::atomic<uint64_t> versions{0};
    channels_version_.store(versions.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Sources, buses, outputs, then any other kind, each in list order; the room for them was made
// before the lock (order_room), so this allocates nothing.
void mixer::rebuild_order() noexcept {
    order_.clear();
    const auto take = [this](auto&& pred) {
        for (channel& c : channels_)
            if (pred(c) && order_.size() < order_.capacity()) order_.push_back(&c);
    };
    const auto is_source = [](const channel& c) {
        return c.kind_ == channel::kind_layer || c.kind_ == channel::kind_custom;
    };
    take(is_source);
    sources_end_ = order_.size();
    take([](const channel& c) { return c.kind_ == channel::kind_bus; });
    buses_end_ = order_.size();
    take([](const channel& c) { return c.is_output(); });
    outputs_end_ = order_.size();
    take([&](const channel& c) { return !is_source(c) && c.kind_ != channel::kind_bus && !c.is_output(); });
}

// The edit section is held, so only this thread changes the list meanwhile.
std::vector<channel*> mixer::order_room(std::size_t added) const {
    std::vector<channel*> room;
    if (order_.capacity() < order_.size() + added) room.reserve(2 * (order_.size() + added));
    return room;
}

// Under the lock: the larger room takes the place of the order, whose storage room then holds
// for freeing after the lock.
void mixer::take_order_room(std::vector<channel*>& room) noexcept {
    if (room.capacity() > order_.capacity()) std::swap(order_, room);
}

std::size_t mixer::get_channel_count() {
    hold h(lock_);
    return std::size_t(std::distance(channels_.begin(), channels_.end()));
}

// ---- layer renumbering -----------------------------------------------------------------------

bool mixer::set_layer_channel_id(int32_t set_index, int32_t old_id, int32_t new_id) {
    hold h(lock_);
    channel* c = find_layer_channel_locked(set_index, old_id, 0);
    if (c == nullptr) return false;
    c->set_layer_id(new_id);
    lookups_changed();
    return true;
}

void mixer::remap_layer_channel_ids(int32_t set_index, const std::vector<id_change>& changes) {
    edit_hold e(edit_);
    // Found under the edit section alone, which keeps the list as it is; the lock only renames.
    std::vector<channel*> found;
    found.reserve(changes.size());
    for (const id_change& change : changes) found.push_back(find_layer_channel_locked(set_index, change.old_id, 0));
    hold h(lock_);
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (found[i] != nullptr) found[i]->set_layer_id(changes[i].new_id);
    lookups_changed();
}

// ---- the layers' blocks ------------------------------------------------------------------------

bool mixer::write_layer_output(layer_output_lookup& lookup, int32_t custom_id, int32_t set_index, int32_t layer_id,
                               const float* const* source, const sampler::audio_channel_info& source_configuration,
                               uint64_t n, sampler::value_ramp::segment gains,
                               sampler::value_ramp::segment balances) noexcept {
    return write_layer_output(lookup, custom_id, set_index, layer_id, source, source_configuration, n,
                              sampler::mix_level{gains, balances});
}

bool mixer::write_layer_output(layer_output_lookup& lookup, int32_t custom_id, int32_t set_index, int32_t layer_id,
                               const float* const* source, const sampler::audio_channel_info& source_configuration,
                               uint64_t n, const sampler::mix_level& level) noexcept {
    hold h(lock_);
    const uint64_t version = channels_version_.load(std::memory_order_relaxed);
    if (lookup.version != version || lookup.custom_id != custom_id || lookup.set_index != set_index ||
        lookup.layer_id != layer_id) {
        channel* out = custom_id != 0 ? find_channel_held(custom_id) : nullptr;
        if (out != nullptr && out->kind_ != channel::kind_custom) out = nullptr;
        if (out == nullptr && set_index != layer_output_lookup::no_set)
            out = find_layer_channel_locked(set_index, layer_id, 0);
        lookup = {custom_id, set_index, layer_id, version, out};
    }
    if (lookup.found == nullptr) return false;
    lookup.found->write_input_held(source, source_configuration, n, level);
    return true;
}

// ---- removal ---------------------------------------------------------------------------------

void mixer::remove_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key) {
    const channel::keys keys{set_index, layer_id, section_key};
    remove_where([&](const channel& c) { return c.get_kind() == channel::kind_layer && c.get_keys() == keys; }, true);
}

void mixer::remove_layer_channels(int32_t set_index, int32_t layer_id) {
    remove_where([&](const channel& c) { return c.is_layer_channel(set_index, layer_id); }, false);
}

void mixer::remove_layer_set_channels(int32_t set_index) {
    remove_where(
        [&](const channel& c) { return c.get_kind() == channel::kind_layer && c.get_keys().set_index == set_index; },
        false, true, false);
}

bool mixer::is_bus_used(const usage_test& layer_sets_use, int32_t id) {
    if (layer_sets_use && layer_sets_use(id)) return true;
    return std::any_of(channels_.begin(), channels_.end(), [id](const channel& c) { return c.sends_to(id); });
}

bool mixer::is_custom_channel_used(const usage_test& layer_sets_use, int32_t id) {
    if (layer_sets_use && layer_sets_use(id)) return true;
    return std::any_of(channels_.begin(), channels_.end(), [id](const channel& c) {
        return c.route_kind_ == channel::route_to_channel && c.target_id_ == id;
    });
}

void mixer::remove_unused_buses(const usage_test& layer_sets_use) {
    remove_where(
        [&](const channel& c) { return c.kind_ == channel::kind_bus && !is_bus_used(layer_sets_use, c.id_); }, false,
        true, false);
}

void mixer::remove_unused_custom_channels(const usage_test& layer_sets_use) {
    remove_where(
        [&](const channel& c) {
            return c.kind_ == channel::kind_custom && !is_custom_channel_used(layer_sets_use, c.id_);
        },
        false, true, false);
}

void mixer::clear() {
    edit_hold e(edit_);
    channel_list doomed;
    hold h(lock_);
    unlink_where([](const channel&) { return true; }, false, false, doomed);
}

bool mixer::move_channel(int32_t id, int32_t next_to_id, bool after) {
    if (id == next_to_id) return false;
    edit_hold e(edit_);
    hold h(lock_);
    const auto is = [](int32_t wanted) { return [wanted](const channel& c) { return c.id_ == wanted; }; };
    const auto moving = std::find_if(channels_.begin(), channels_.end(), is(id));
    const auto target = std::find_if(channels_.begin(), channels_.end(), is(next_to_id));
    if (moving == channels_.end() || target == channels_.end()) return false;
    channels_.splice(after ? std::next(target) : target, channels_, moving);
    // The order array keeps its room: the same channels, relinked.
    channels_changed();
    return true;
}

// ---- selection and bulk state ------------------------------------------------------------------

void mixer::deselect_all() {
    for (channel& c : channels_) c.flags_.set_bits(channel::flag_selected, false);
}

int32_t mixer::count_selected() {
    return int32_t(std::count_if(channels_.begin(), channels_.end(),
                                 [](const channel& c) { return c.flags_.has_bits(channel::flag_selected); }));
}

bool mixer::has_solo(int32_t kind) {
    return std::any_of(channels_.begin(), channels_.end(),
                       [kind](const channel& c) { return c.kind_ == kind && c.is_soloed(); });
}

void mixer::set_mute_all(bool on) {
    for (channel& c : channels_)
        c.set_flag_bits(channel::flag_mute, on);
}

void mixer::set_solo_all(bool on) {
    for (channel& c : channels_) {
        c.flags_.set_bits(channel::flag_solo, on);
        c.changed_ = 1;
    }
}

void mixer::store_drag_reference() {
    for (channel& c : channels_) c.store_drag_reference();
    for (channel_group& g : groups_.get_groups())
        for (channel_group_member& m : g.members) m.drag_reference = m.offset;
}

// ---- parameters, solo and groups ---------------------------------------------------------------

void mixer::set_automation_value(const automation_address& address, float value) {
    hold h(lock_);
    channel* c = find_channel_held(address.channel_id);
    if (c == nullptr) return;
    c->set_parameter(address.module, address.index, value);
    if (address.module == 0 && address.index == 2) update_solo();
}

bool mixer::can_automate(const automation_address& address) {
    hold h(lock_);
    channel* c = find_channel_held(address.channel_id);
    return c != nullptr && c->can_automate(address.module, address.index);
}

bool mixer::get_automation_value(const automation_address& address, float& value) {
    hold h(lock_);
    channel* c = find_channel_held(address.channel_id);
    return c != nullptr && c->get_parameter(address.module, address.index, value);
}

bool mixer::read_effect_parameter(const automation_address& address, sampler::effect_parameter_view& view) {
    if (address.module == 0 || address.index < 0) return false;
    hold h(lock_);
    channel* c = find_channel_held(address.channel_id);
    bool read = false;
    if (c != nullptr)
        c->get_chain().find_by_id(address.module, [&](sampler::dsp_fx_module& m) {
            if (address.index >= m.get_parameter_count()) return;
            view = sampler::view_of_parameter(m, address.index);
            read = true;
        });
    return read;
}

void mixer::update_solo() noexcept {
    update_solo_where([](const channel&) { return true; });
}

// Gains are recomputed where a solo flag moved and where touched answers true: an edit names
// its own channel and those routed to it, so that under the lock it costs one pass over the
// channels, not a search for every channel's target.
template <class Touched>
void mixer::update_solo_where(Touched&& touched) noexcept {
    const auto is_source = [](const channel& c) {
        return c.kind_ == channel::kind_layer || c.kind_ == channel::kind_custom;
    };
    const bool solo_sources =
        std::any_of(channels_.begin(), channels_.end(), [&](const channel& c) { return is_source(c) && c.is_soloed(); });
    const bool solo_buses = has_solo(channel::kind_bus);
    for (channel& c : channels_) {
        uint8_t silenced = 0;
        if (is_source(c)) silenced = solo_sources ? 1 : 0;
        else if (c.kind_ == channel::kind_bus) silenced = solo_buses ? 1 : 0;
        if (silenced == c.solo_silenced_.load() && !touched(c)) continue;
        c.solo_silenced_ = silenced;
        c.update_gains();
    }
}

float mixer::get_group_level(const channel_group& group) noexcept {
    return group.get_level([this](int32_t id, float& db) {
        const channel* c = find_channel_held(id);
        if (c == nullptr) return false;
        db = c->get_volume_db();
        return true;
    });
}

void mixer::add_to_all_channels_group(int32_t id, float volume_db) {
    channel_group* all = groups_.find(channel_group::all_channels_id);
    if (all != nullptr) all->add_member(id, volume_db - get_group_level(*all));
}

void mixer::remove_from_all_channels_group(int32_t id) {
    if (channel_group* all = groups_.find(channel_group::all_channels_id)) all->remove_member(id);
}

void mixer::set_group_active(int32_t group_id, bool on) {
    edit_hold e(edit_);
    channel_group* g = groups_.find(group_id);
    if (g == nullptr) return;
    if (!on) {
        g->flags &= ~channel_group::flag_active;
        return;
    }
    g->flags |= channel_group::flag_active;
    // The volumes are single words; the list cannot change under the edit section.
    for (channel_group_member& m : g->members)
        if (const channel* c = find_channel_held(m.channel_id)) m.offset = m.drag_reference = c->get_volume_db();
}

// ---- block -----------------------------------------------------------------------------------

void mixer::set_sample_rate(float rate) {
    edit_hold e(edit_);
    {
        hold h(lock_);
        sample_rate_ = rate;
    }
    for (channel& c : channels_) c.set_sample_rate(rate);
}

void mixer::set_block_size(uint64_t frames) {
    edit_hold e(edit_);
    if (frames == block_size_) return;
    std::unique_ptr<sampler::render_buffers> other;
    if (frames > scratch_->get_frames()) other = std::make_unique<sampler::render_buffers>(frames);
    {
        hold h(lock_);
        block_size_ = frames;
        if (other) std::swap(scratch_, other);
    }
    for (channel& c : channels_) c.set_block_size(frames);
}

void mixer::reset() {
    hold h(lock_);
    for (channel& c : channels_) c.chain_.reset_all();
}

void mixer::begin_block(float* const* outputs) noexcept {
    hold h(lock_);
    if (surround_ != 0) {
        for (int32_t k = 0; k < surround_outputs; ++k)
            for (int32_t i = 0; i < speakers; ++i) {
                const int32_t mono = speaker_maps_[k][i].load(std::memory_order_relaxed);
                const bool mapped = outputs != nullptr && mono >= 0 && mono < mono_outputs_;
                speaker_buffers_[k][i] = mapped ? outputs[2 * stereo_outputs_ + mono] : nullptr;
            }
    }
    for (channel* each : order_) each->clear_input();
    for (std::size_t i = buses_end_; i < outputs_end_; ++i) {
        channel& c = *order_[i];
        const int32_t layout = c.get_configuration().get_layout_id();
        const int32_t index = c.get_output_index();
        // A stored output may name any index: only those the host's array holds get a place.
        if (outputs == nullptr)
            c.set_output_table(nullptr);
        else if (layout == layout_mono)
            c.set_output_table(index >= 0 && index < mono_outputs_ ? outputs + 2 * stereo_outputs_ + index : nullptr);
        else if (layout == layout_stereo)
            c.set_output_table(index >= 0 && index < stereo_outputs_ ? outputs + 2 * index : nullptr);
        else
            c.set_output_table(index >= 0 && index < surround_outputs ? speaker_buffers_[index] : nullptr);
    }
}

bool mixer::get_preview_output(float* (&channels)[2], sampler::audio_channel_info& configuration) noexcept {
    channels[0] = channels[1] = nullptr;
    hold h(lock_);
    const channel* out = find_output_locked(channel::output_stereo, 0);
    if (out == nullptr) return false;
    const int32_t layout = out->get_configuration().get_layout_id();
    float* const* table = out->get_output_table();
    if ((layout != layout_mono && layout != layout_stereo) || table == nullptr || table[0] == nullptr) return false;
    channels[0] = table[0];
    if (layout == layout_stereo) {
        if (table[1] == nullptr) return false;
        channels[1] = table[1];
    }
    configuration = out->get_configuration();
    return true;
}

// Sources first, then buses, then outputs: a channel reaches its target in the same block only
// when the target comes later; what it writes into one already processed is overwritten by
// that target's first writer of the next block.
void mixer::process(int32_t frames) noexcept {
    if (frames <= 0) return;
    hold h(lock_);
    // Own buffers and scratch hold the largest announced block; a longer one is cut to it.
    const auto n = uint32_t(std::min<uint64_t>(uint64_t(frames), std::max(block_size_, channel::initial_frames)));
    meter_countdown_ -= int32_t(n);
    if (meter_countdown_ <= 0) {
        meter_countdown_ = int32_t(sample_rate_ * meter_period) - int32_t(n);
        // Each channel's meters live apart from its block fields: two steps of prefetch ahead.
        const std::size_t count = order_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + 2 < count) order_[i + 2]->prefetch_meter_fields();
            if (i + 1 < count) order_[i + 1]->prefetch_meters();
            order_[i]->update_meters();
        }
    }
    channel* const* order = order_.data();
    // The next channel's block fields are on their way while this one mixes.
    const auto ahead = [order, end = order_.size()](std::size_t i) {
        if (i + 1 < end) order[i + 1]->prefetch_block_fields();
    };
    for (std::size_t i = 0; i < sources_end_; ++i) {
        ahead(i);
        order[i]->process_source(*this, n, *scratch_);
    }
    for (std::size_t i = sources_end_; i < buses_end_; ++i) {
        ahead(i);
        order[i]->process_bus(*this, n, *scratch_);
    }
    // An output's layout may change without the list changing: the surround ones go last.
    for (std::size_t i = buses_end_; i < outputs_end_; ++i)
        if (order[i]->get_configuration().get_layout_id() <= layout_stereo)
            order[i]->process_output(n, *scratch_, nullptr);
    for (std::size_t i = buses_end_; i < outputs_end_; ++i)
        if (order[i]->get_configuration().get_layout_id() > layout_stereo)
            order[i]->process_output(n, *scratch_, order[i]->output_table_);
}

void mixer::get_output_levels(float* levels, int32_t count) noexcept {
    std::fill_n(levels, std::max(count, 0), 0.0f);
    for (const channel& c : channels_) {
        if (!c.is_output()) continue;
        for (int32_t i = 0; i < std::min(count, channel::meter_count); ++i)
            levels[i] = std::max(levels[i], c.meters_[std::size_t(i)].get_value());
    }
}

// ---- new channels --------------------------------------------------------------------------------

// What a channel takes from the mixer before it is linked, made outside the lock.
void mixer::prepare(channel& c) {
    c.owner_ = this;
    c.set_sample_rate(sample_rate_);
    c.set_block_size(block_size_);
}

// Room for one more member of "all channels", so that joining it under the lock allocates nothing.
void mixer::reserve_group_room() {
    if (channel_group* all = groups_.find(channel_group::all_channels_id)) all->members.reserve(all->members.size() + 1);
}

// The edit section is held. The channel is prepared and its list node made outside the lock;
// the lock is held for the link and the bookkeeping, which allocate nothing. place(c) answers,
// under the lock, where the channel goes.
template <class Place>
int32_t mixer::link_channel(std::unique_ptr<channel>&& c, Place&& place) {
    prepare(*c);
    reserve_group_room();
    channel_list one;
    one.push_back(std::move(c));
    channel& added = one.front();
    std::vector<channel*> room = order_room(1);
    hold h(lock_);
    take_order_room(room);
    added.id_ = ++id_counter_;
    channels_.splice(place(added), one);
    channels_changed();
    add_to_all_channels_group(added.id_, added.get_volume_db());
    update_solo_where([&](const channel& c) { return &c == &added || c.target_id_ == added.id_; });
    changed_ = 1;
    return added.id_;
}

int32_t mixer::insert_channel(std::unique_ptr<channel>&& c) {
    return link_channel(std::move(c), [this](channel& added) {
        if (added.get_kind() != channel::kind_layer) return channels_.end();
        if (const int32_t target = default_target(added); target != 0) added.set_route(channel::route_to_channel, target);
        return place_of_layer_channel(added.get_keys());
    });
}

int32_t mixer::add_bus(const sampler::audio_channel_info& configuration) {
    return add_numbered(channel::kind_bus, configuration);
}

int32_t mixer::add_custom_channel(const sampler::audio_channel_info& configuration) {
    return add_numbered(channel::kind_custom, configuration);
}

int32_t mixer::add_numbered(int32_t kind, const sampler::audio_channel_info& configuration) {
    edit_hold e(edit_);
    const bool bus = kind == channel::kind_bus;
    const int32_t number = (bus ? bus_counter_ : custom_counter_) + 1;
    auto made = std::make_unique<channel>(kind, channel::keys{}, channel::output_mono, 0,
                                          (bus ? "BUS " : "Custom ") + std::to_string(number), configuration);
    made->number_ = number;
    made->set_route(channel::route_to_channel, default_target_of_new(configuration));
    (bus ? bus_counter_ : custom_counter_) = number;
    // After the last of its kind; else buses at the end and custom channels before the buses;
    // else before the outputs; else at the front.
    return link_channel(std::move(made), [&](channel&) {
        auto at = bus ? last_where([](const channel& x) { return x.kind_ == channel::kind_bus; })
                      : last_where([](const channel& x) { return x.kind_ == channel::kind_custom; });
        if (at != channels_.end()) return ++at;
        at = bus ? channels_.end() : first_where_kind(channel::kind_bus);
        if (at == channels_.end()) at = first_where_kind(channel::kind_output);
        if (at == channels_.end()) at = channels_.begin();
        return at;
    });
}

void mixer::set_surround_layout(int32_t k, const sampler::audio_channel_info& configuration) {
    if (k < 0 || k >= surround_outputs) return;
    edit_hold e(edit_);
    surround_layouts_[k] = configuration;
    // The channel swaps its buffers under its own lock; the list stays as it is meanwhile.
    if (channel* c = find_output_locked(channel::output_surround, k)) c->set_channel_info(configuration);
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

int32_t mixer::default_target_of_new(const sampler::audio_channel_info& configuration) {
    const int32_t layout = configuration.get_layout_id();
    channel* found = nullptr;
    if (layout == layout_mono && mono_outputs_ > 0)
        found = find_output_locked(channel::output_mono, 0);
    else if (layout >= 2 && surround_ != 0)
        found = find_output_locked(channel::output_surround, 0);
    if (found == nullptr || found->get_id() == 0) found = find_output_locked(channel::output_stereo, 0);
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

mixer::channel_list::iterator mixer::first_where_kind(int32_t kind) {
    return std::find_if(channels_.begin(), channels_.end(), [kind](const channel& c) { return c.kind_ == kind; });
}

void mixer::rebuild_outputs_edit() {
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
    channel_list doomed;
    hold h(lock_);
    unlink_where(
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
        false, false, doomed);
    for (auto& map : speaker_maps_)
        for (std::atomic<int32_t>& entry : map)
            if (entry.load(std::memory_order_relaxed) >= mono_outputs_) entry.store(-1, std::memory_order_relaxed);
    update_solo();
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
void mixer::unlink_where(Pred&& pred, bool first_only, bool ungroup, channel_list& doomed) noexcept {
    bool removed = false;
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (!pred(*it)) {
            ++it;
            continue;
        }
        if (ungroup) remove_from_all_channels_group(it->id_);
        const auto next = std::next(it);
        doomed.splice(doomed.end(), channels_, it);
        removed = true;
        if (first_only) break;
        it = next;
    }
    if (removed) channels_changed();
}

// The channels are unlinked under the lock and destroyed, inserts and all, after it.
template <class Pred>
void mixer::remove_where(Pred&& pred, bool first_only, bool ungroup, bool mark_changed) {
    edit_hold e(edit_);
    channel_list doomed;
    hold h(lock_);
    unlink_where(pred, first_only, ungroup, doomed);
    update_solo_where([&](const channel& c) {
        return std::any_of(doomed.begin(), doomed.end(), [&](const channel& gone) { return c.target_id_ == gone.id_; });
    });
    if (mark_changed) changed_ = 1;
}

// ---- stored form -----------------------------------------------------------------------------

// The list and the groups belong to the edit section, which every change of them holds and
// the block never takes. The block's lock is held only while a channel's header is copied out,
// a channel at a time: never for the groups, the insert chains (each under its own lock) or
// the walk as a whole.
uint32_t mixer::get_chunk_size() {
    edit_hold e(edit_);
    uint32_t size = chunk_header_size + groups_.get_chunk_size();
    for (channel& c : channels_) size += c.get_chunk_size();
    return size;
}

bool mixer::write_chunk(uint8_t* buffer, uint32_t room) {
    edit_hold e(edit_);
    const uint32_t size = get_chunk_size();
    if (room < size) return false;
    std::memset(buffer, 0, chunk_header_size);
    chunks::store_tag(buffer, mxer_tag);
    chunks::write_be32(buffer + 4, size - 8);
    chunks::write_be32(buffer + 8, chunk_version);
    chunks::write_be32(buffer + 12, uint32_t(id_counter_));
    chunks::write_be32(buffer + 16, uint32_t(bus_counter_));
    chunks::write_be32(buffer + 20, uint32_t(std::distance(channels_.begin(), channels_.end())));
    chunks::write_be32(buffer + 60, uint32_t(custom_counter_));
    buffer[64] = uint8_t(int8_t(midi_port_));
    buffer[65] = uint8_t(int8_t(midi_channel_));
    chunks::write_be32(buffer + 66, uint32_t(group_edit_flags_));
    for (int32_t k = 0; k < surround_outputs; ++k) {
        uint8_t* at = buffer + 70 + k * (4 + map_bytes);
        chunks::write_be32(at, uint32_t(surround_layouts_[k].get_layout_id()));
        for (int32_t i = 0; i < speakers; ++i) chunks::write_be32(at + 4 + 4 * i, uint32_t(get_speaker_map(k, i)));
    }
    uint32_t at = chunk_header_size;
    groups_.write_chunk(buffer + at, size - at);
    at += groups_.get_chunk_size();
    for (channel& c : channels_) {
        // A chain that grew since the sizes were taken (its own lock, not the edit section,
        // covers its modules) no longer fits: nothing is written, as for too little room.
        const uint32_t one = c.get_chunk_size();
        if (one > size - at) return false;
        const uint32_t chain = one - channel::chunk_header_size;
        {
            hold h(lock_);
            c.write_header(buffer + at, chain);
        }
        if (!c.write_chain(buffer + at + channel::chunk_header_size, chain)) return false;
        at += one;
    }
    return true;
}

void mixer::read_speaker_maps(const uint8_t* layouts[surround_outputs], const uint8_t* maps[surround_outputs]) {
    edit_hold e(edit_);
    for (int32_t k = 0; k < surround_outputs; ++k) {
        set_surround_layout(k, sampler::audio_channel_info(int32_t(chunks::read_be32(layouts[k]))));
        hold h(lock_);
        for (int32_t i = 0; i < speakers; ++i) {
            const int32_t mono = int32_t(chunks::read_be32(maps[k] + 4 * i));
            // begin_block feeds only mono outputs that exist; a negative entry is none.
            speaker_maps_[k][i].store(std::max(mono, -1), std::memory_order_relaxed);
        }
    }
}

void mixer::read_chunk(const memory::data_ptr& data, const sampler::fx_load_context& context) {
    if (!data) return;
    const uint8_t* p = data->get_data();
    // The chunk is what its own size word says, within what was handed over.
    const uint64_t size = std::min<uint64_t>(data->get_size(), data->get_size() >= 8 ? chunks::read_be32(p + 4) + 8ull : 0);
    if (size < old_chunk_header_size) return;
    const uint32_t version = chunks::read_be32(p + 8);
    if (version > chunk_version) return;
    const uint32_t header = version > 1001 ? chunk_header_size : old_chunk_header_size;
    if (size < header + 8) return;
    const uint32_t groups_size = chunks::read_be32(p + header + 4);
    if (groups_size > size - header - 8) return;
    const uint32_t stored_counter = chunks::read_be32(p + 12);
    if (stored_counter > uint32_t(max_channel_id)) return;
    edit_hold e(edit_);
    {
        hold h(lock_);
        id_counter_ = int32_t(stored_counter);
        bus_counter_ = int32_t(chunks::read_be32(p + 16));
        custom_counter_ = int32_t(chunks::read_be32(p + 60));
        if (version >= 1001) {
            midi_port_ = int8_t(p[64]);
            midi_channel_ = int8_t(p[65]);
            group_edit_flags_ = int32_t(chunks::read_be32(p + 66));
        }
    }
    // The block reads no group: the list is made under the edit section alone.
    groups_.read_chunk(p + header, uint64_t(groups_size) + 8);
    const uint32_t stored = chunks::read_be32(p + 20);
    uint64_t at = header + uint64_t(groups_size) + 8;
    int32_t highest = 0;
    // Every channel takes at least its 8-byte header, so the chunk bounds the count.
    for (uint32_t i = 0; i < stored && size - at >= 8; ++i) {
        const uint64_t one = uint64_t(chunks::read_be32(p + at + 4)) + 8;
        if (one > size - at) break;
        std::unique_ptr<channel> c = channel::create_from_chunk(data, at, one, context);
        if (c && (c->id_ < 1 || c->id_ > max_channel_id)) c.reset();
        if (c) {
            prepare(*c);
            highest = std::max(highest, c->id_);
            channel_list read;
            read.push_back(std::move(c));
            std::vector<channel*> room = order_room(1);
            hold h(lock_);
            take_order_room(room);
            channels_.splice(channels_.end(), read);
            channels_changed();
        }
        at += one;
    }
    if (version > 1001) {
        const uint8_t* layouts[surround_outputs] = {p + 70, p + 202, p + 334};
        const uint8_t* maps[surround_outputs] = {p + 74, p + 206, p + 338};
        read_speaker_maps(layouts, maps);
    }
    hold h(lock_);
    // A stored counter below a stored id would hand that id out twice.
    id_counter_ = std::max(id_counter_, highest);
    update_solo();
    changed_ = 1;
}

bool mixer::write_surround_chunk(uint8_t* buffer, uint32_t room) const {
    if (room < surround_chunk_size) return false;
    std::memset(buffer, 0, surround_chunk_size);
    chunks::store_tag(buffer, srcf_tag);
    chunks::write_be32(buffer + 4, surround_chunk_size - 8);
    chunks::write_be32(buffer + 8, 1000);
    for (int32_t k = 0; k < surround_outputs; ++k) {
        uint8_t* at = buffer + 192 + k * (4 + map_bytes);
        chunks::write_be32(at, uint32_t(surround_layouts_[k].get_layout_id()));
        for (int32_t i = 0; i < speakers; ++i) chunks::write_be32(at + 4 + 4 * i, uint32_t(get_speaker_map(k, i)));
    }
    return true;
}

void mixer::read_surround_chunk(const uint8_t* chunk, uint64_t size) {
    if (chunk == nullptr || size < surround_chunk_size || chunks::read_be32(chunk + 8) > 1000) return;
    const uint8_t* layouts[surround_outputs] = {chunk + 192, chunk + 324, chunk + 456};
    const uint8_t* maps[surround_outputs] = {chunk + 196, chunk + 328, chunk + 460};
    read_speaker_maps(layouts, maps);
}

} // namespace dsp::mixer
