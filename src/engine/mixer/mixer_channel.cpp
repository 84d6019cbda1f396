#include "engine/mixer/mixer_channel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "audio/tools/block_operations.h"
#include "engine/mixer/mixer.h"
#include "fx/core/layout_mixing.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

void smoothed_volume_init(smoothed_volume& send, int32_t target_id, int32_t flags, float level_db) noexcept {
    send.target_id = target_id;
    send.level.set(level_db);
    send.flags = flags & 0xFF;
    send.gain.jump_to(send.level.get_gain());
}

void smoothed_volume_swap(smoothed_volume& a, smoothed_volume& b) noexcept {
    std::swap(a.target_id, b.target_id);
    const float db = a.level.get_db();
    a.level.set(b.level.get_db());
    b.level.set(db);
    std::swap(a.flags, b.flags);
    std::swap(a.gain, b.gain);
}

void smoothed_volume_write(const smoothed_volume& send, uint8_t* record) noexcept {
    std::memset(record, 0, smoothed_volume::record_size);
    chunks::write_be32(record, 1000);
    chunks::write_be32(record + 4, uint32_t(send.target_id));
    chunks::write_be32(record + 8, std::bit_cast<uint32_t>(send.level.get_db()));
    chunks::write_be32(record + 12, uint32_t(send.flags));
}

void smoothed_volume_load(smoothed_volume& send, const uint8_t* record) noexcept {
    float db = std::bit_cast<float>(chunks::read_be32(record + 8));
    if (std::isnan(db)) db = -120.0f;
    smoothed_volume_init(send, int32_t(chunks::read_be32(record + 4)), int32_t(chunks::read_be32(record + 12)), db);
    send.flags = int32_t(chunks::read_be32(record + 12));
}

} // namespace dsp::sampler

namespace dsp::mixer {

namespace {

// The mixer's lock, once the channel is in a mixer: the block holds it once for its whole pass,
// so a writer or an edit taking it never meets the block half way. Before, nobody else knows
// the channel.
class owner_hold {
public:
    explicit owner_hold(mixer* owner) noexcept : lock_(owner != nullptr ? &owner->get_lock() : nullptr) {
        if (lock_ != nullptr) lock_->lock();
    }
    ~owner_hold() {
        if (lock_ != nullptr) lock_->unlock();
    }
    owner_hold(const owner_hold&) = delete;
    owner_hold& operator=(const owner_hold&) = delete;

private:
    sampler::ranked_spin_lock* lock_;
};
using segment = sampler::value_ramp::segment;

constexpr int32_t layout_stereo = 1;
constexpr float output_limit = 2.0f;
constexpr uint32_t chnl_tag = chunks::make_tag("chnl");
constexpr std::size_t name_field = 64;
constexpr std::size_t name_stored = 31;

float normalized_db(float db) noexcept { return std::clamp((db + 120.0f) / 132.0f, 0.0f, 1.0f); }

void put_float(uint8_t* p, float v) noexcept { chunks::write_be32(p, std::bit_cast<uint32_t>(v)); }
float get_float(const uint8_t* p) noexcept { return std::bit_cast<float>(chunks::read_be32(p)); }
int32_t get_int(const uint8_t* p) noexcept { return int32_t(chunks::read_be32(p)); }

void put_name(uint8_t* p, const std::string& name) noexcept {
    std::memcpy(p, name.data(), std::min(name.size(), name_stored));
}
std::string stored_name(const uint8_t* p) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, name_field));
    return std::string(reinterpret_cast<const char*>(p), end ? std::size_t(end - p) : name_field);
}

// The heap, giving blocks whose channel arrays (after the table of their pointers) start on a
// cache line: the mixer's eight-frame loops then never split a load or a store across two
// lines, which on 16-byte-aligned arrays costs every other one of them dearly.
class line_aligned_heap final : public memory::dynamic_memory {
public:
    static constexpr uintptr_t line = 64;

    // The one for buffers of count channels: their arrays start table_bytes in.
    static line_aligned_heap& for_count(uint64_t count) noexcept {
        static line_aligned_heap heaps[] = {line_aligned_heap(16), line_aligned_heap(32), line_aligned_heap(48),
                                            line_aligned_heap(64), line_aligned_heap(80)};
        const uint64_t table_bytes = (count * sizeof(float*) + 15) & ~uint64_t(15);
        return heaps[std::clamp<uint64_t>(table_bytes / 16, 1, 5) - 1];
    }

    void* allocate(std::size_t bytes) override {
        // The block starts table_bytes before a line, with room before it for the address to free.
        auto* raw = static_cast<char*>(::operator new(bytes + table_bytes_ + line + sizeof(void*)));
        const uintptr_t arrays = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + table_bytes_ + line - 1) & ~(line - 1);
        char* block = reinterpret_cast<char*>(arrays - table_bytes_);
        std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
        return block;
    }
    void free(void* block, std::size_t) override {
        void* raw;
        std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
        ::operator delete(raw);
    }
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override {}
    int64_t get_bytes_in_use() const noexcept override { return 0; }
    int64_t get_bytes_reserved() const noexcept override { return 0; }

private:
    explicit line_aligned_heap(uintptr_t table_bytes) noexcept : table_bytes_(table_bytes) {}
    uintptr_t table_bytes_;
};

// A ramp at rest stays where it is: the block makes no call for it.
inline segment next_block(sampler::value_ramp& ramp, uint32_t n) noexcept {
    if (ramp.is_resting()) return {ramp.get_current(), ramp.get_current()};
    return ramp.next_block(n);
}

// A stored dB that is not a number would poison every gain; it reads as silence.
float sane_db(float db) noexcept { return std::isnan(db) ? -120.0f : db; }

} // namespace

channel::channel(int32_t kind, const keys& keys, int32_t output_type, int32_t output_index, const std::string& name,
                 const sampler::audio_channel_info& configuration)
    : configuration_(configuration), kind_(kind), keys_(keys), name_(name), short_name_(name),
      output_type_(output_type), output_index_(output_index), meters_(meter_count, audio::level_meter(meter_fall_rate)) {
    for (auto& send : sends_) sampler::smoothed_volume_init(send, 0, 0, 0.0f);
    fit_buffers(initial_frames, configuration_);
    chain_.set_channel_info(configuration_);
}

channel::~channel() = default;

void channel::set_channel_info(const sampler::audio_channel_info& configuration) {
    if (configuration.get_layout_id() == configuration_.get_layout_id()) return;
    fit_buffers(buffers_ ? buffers_->size() : initial_frames, configuration);
    chain_.set_channel_info(configuration);
    owner_hold h(owner_);
    update_gains();
}

void channel::set_block_size(uint64_t frames) {
    if (buffers_ && buffers_->size() < frames) fit_buffers(frames, configuration_);
}

void channel::set_sample_rate(float rate) {
    {
        owner_hold h(owner_);
        sample_rate_ = rate;
        recompute_time();
    }
    chain_.set_sample_rate(rate);
}

void channel::recompute_time() noexcept {
    const double frames = double(time_ms_) * double(sample_rate_) * 0.001 + 0.5;
    time_frames_ = frames == frames ? int64_t(std::clamp(frames, 0.0, 1e12)) : 0;
}

// Every channel mixes in buffers of its own, outputs too: the host's buffers are written only
// by the outputs' last pass, exactly n frames. A channel of no channels has nothing to hold.
// New buffers are made, and the old ones freed, outside the lock: the block waits only for the
// swap. They never shrink.
void channel::fit_buffers(uint64_t frames, const sampler::audio_channel_info& configuration) {
    const auto count = static_cast<uint64_t>(std::max(configuration.get_channel_count(), 0));
    // Whole cache lines per channel, so that every array starts on one.
    const uint64_t size = (std::max<uint64_t>({frames, buffers_ ? buffers_->size() : 0, 1}) + 15) & ~uint64_t(15);
    const bool fits = buffers_ && buffers_->count() >= count && buffers_->size() >= size;
    std::unique_ptr<memory::buffers<float>> other;
    if (count > 0 && !fits) other = std::make_unique<memory::buffers<float>>(size, count, line_aligned_heap::for_count(count));
    owner_hold h(owner_);
    configuration_ = configuration;
    if (count == 0 || !fits) std::swap(buffers_, other);
    own_ = buffers_ ? buffers_->channels() : nullptr;
    own_frames_ = buffers_ ? buffers_->size() : 0;
}

// ---- settings ----------------------------------------------------------------------------------

void channel::set_volume_db(float db) noexcept {
    volume_.set(sane_db(db));
    changed_ = 1;
    update_gains();
}

void channel::set_pan(float pan) noexcept {
    pan_.set(std::isnan(pan) ? 0.0f : pan);
    changed_ = 1;
    update_gains();
}

void channel::set_pan_normalized(float v) noexcept {
    const float x = std::isnan(v) ? 0.5f : std::clamp(v, 0.0f, 1.0f);
    pan_.set(float(int32_t(x * 200.0f + 0.5f) - 100));
    update_gains();
}

void channel::set_flags(int32_t flags) noexcept {
    flags_.store(flags);
    changed_ = 1;
    update_gains();
}

void channel::set_flag_bits(int32_t bits, bool on) noexcept {
    flags_.set_bits(bits, on);
    changed_ = 1;
    if ((bits & (flag_mute | flag_solo)) != 0) update_gains();
}

bool channel::sends_to(int32_t id) const noexcept {
    return std::any_of(sends_.begin(), sends_.end(), [id](const auto& s) { return s.target_id == id; });
}

// ---- parameters ----------------------------------------------------------------------------------

void channel::set_parameter(int32_t module, int32_t index, float value) {
    if (module != 0) {
        if (index == -1) {
            chain_.find_by_id(module, [&](sampler::dsp_fx_module& m) { m.set_bypass(value >= 0.5f); });
            return;
        }
        chain_.set_module_parameter(module, index, value);
        return;
    }
    if (index < 0 || index >= parameter_count) return;
    const bool on = value >= 0.5f;
    switch (index) {
    case 0:
        volume_.set_normalized(value);
        break;
    case 1:
        flags_.set_bits(flag_mute, on);
        break;
    case 2:
        flags_.set_bits(flag_solo, on);
        break;
    case 3:
        set_pan_normalized(value);
        break;
    default: {
        sampler::smoothed_volume& send = get_send(index - 4);
        send.level.set_normalized(value);
        send.gain.set_target(send.level.get_gain());
        break;
    }
    }
    changed_ = 1;
    if (index != 2) update_gains();
}

bool channel::get_parameter(int32_t module, int32_t index, float& value) {
    if (module != 0) {
        if (index == -1) {
            bool bypassed = false;
            if (!chain_.find_by_id(module, [&](sampler::dsp_fx_module& m) { bypassed = m.is_bypassed(); }))
                return false;
            value = bypassed ? 1.0f : 0.0f;
            return true;
        }
        const float v = chain_.get_module_parameter(module, index);
        if (v == -1.0f) return false;
        value = v;
        return true;
    }
    switch (index) {
    case 0:
        value = normalized_db(volume_.get_db());
        return true;
    case 1:
        value = is_muted() ? 1.0f : 0.0f;
        return true;
    case 2:
        value = is_soloed() ? 1.0f : 0.0f;
        return true;
    case 3:
        value = std::clamp((pan_.get() + 100.0f) * 0.005f, 0.0f, 1.0f);
        return true;
    default:
        if (index < 4 || index >= parameter_count) return false;
        value = normalized_db(sends_[std::size_t(index - 4)].level.get_db());
        return true;
    }
}

bool channel::can_automate(int32_t module, int32_t index) {
    if (module == 0) return index >= 0 && index < parameter_count;
    return chain_.has_module_parameter(module, index);
}

void channel::update_gains() noexcept {
    float gain = volume_.get_gain();
    const float x = pan_.get() * 0.01f;
    float left = gain;
    float right = gain;
    if (!(x >= -1.0f)) {
        right = 0.0f;
    } else {
        const float c = std::min(x, 1.0f);
        if (c > 0.0f) left = gain * (1.0f - c);
        if (c < 0.0f) right = gain * (1.0f + c);
    }
    if (is_muted() || (!is_soloed() && solo_silenced_.load() != 0)) left = right = gain = 0.0f;
    bool stereo_target = false;
    if (!is_output() && route_kind_ == route_to_channel && target_id_ != 0 && owner_ != nullptr)
        if (const channel* t = owner_->find_channel_held(target_id_))
            stereo_target = t->configuration_.get_layout_id() == layout_stereo;
    gains_[2].set_target(gain);
    if (stereo_target || configuration_.get_layout_id() == layout_stereo) {
        gains_[0].set_target(left);
        gains_[1].set_target(right);
    } else {
        gains_[0].set_target(gain);
    }
    const int32_t count = std::min(get_channel_count(), meter_count);
    if (count == 2) {
        meter_factors_[0] = is_output() ? 1.0f : left;
        meter_factors_[1] = is_output() ? 1.0f : right;
    } else {
        for (int32_t i = 0; i < count; ++i) meter_factors_[i] = is_output() ? 1.0f : gain;
    }
}

// ---- block -----------------------------------------------------------------------------------

// Kept inside the library, so that write_input takes it inline: a layer's write is the mixer's
// commonest call.
[[gnu::visibility("hidden")]] void channel::write_input_held(const float* const* source,
                                                             const sampler::audio_channel_info& source_configuration,
                                                             uint64_t n, segment gains, segment balances) noexcept {
    float* const* destination = get_destination();
    if (destination == nullptr || source == nullptr || n == 0) return;
    if (own_frames_ != 0 && n > own_frames_) n = own_frames_;
    // A constant gain and balance from a stereo source into a stereo channel: the copy or add
    // of mix_copy_ramp and mix_add_ramp, without their dispatch.
    if (gains.start == gains.end && balances.start == balances.end && configuration_.get_layout_id() == layout_stereo &&
        source_configuration.get_layout_id() == layout_stereo) {
        const Audio::tools::channel_gains g = Audio::tools::balance_gains(balances.start, gains.start);
        if (g.left == g.right) {
            if (input_ == 0) Audio::tools::copy_pair_scaled_metered_simd(destination, source, n, g.left);
            else Audio::tools::add_pair_scaled_metered_simd(destination, source, n, g.left);
            input_ = 1;
            return;
        }
        if (input_ == 0) {
            Audio::tools::copy_scaled_metered_simd(destination[0], source[0], n, g.left, nullptr);
            Audio::tools::copy_scaled_metered_simd(destination[1], source[1], n, g.right, nullptr);
            input_ = 1;
        } else {
            Audio::tools::add_scaled_metered_simd(destination[0], source[0], n, g.left, nullptr);
            Audio::tools::add_scaled_metered_simd(destination[1], source[1], n, g.right, nullptr);
        }
        return;
    }
    if (input_ == 0) {
        sampler::mix_copy_ramp(destination, configuration_, source, source_configuration, n, gains, balances);
        input_ = 1;
    } else {
        sampler::mix_add_ramp(destination, configuration_, source, source_configuration, n, gains, balances);
    }
}

void channel::write_input(const float* const* source, const sampler::audio_channel_info& source_configuration,
                          uint64_t n, segment gains, segment balances) noexcept {
    owner_hold h(owner_);
    write_input_held(source, source_configuration, n, gains, balances);
}

void channel::write_input_held(const float* const* source, const sampler::audio_channel_info& source_configuration,
                               uint64_t n, const sampler::mix_level& level) noexcept {
    if (!level.per_frame()) {
        write_input_held(source, source_configuration, n, level.gains, level.balances);
        return;
    }
    float* const* destination = get_destination();
    if (destination == nullptr || source == nullptr || n == 0) return;
    if (own_frames_ != 0 && n > own_frames_) n = own_frames_;
    if (input_ == 0) sampler::mix_copy_level(destination, configuration_, source, source_configuration, n, level);
    else sampler::mix_add_level(destination, configuration_, source, source_configuration, n, level);
    input_ = 1;
}

void channel::write_input(const float* const* source, const sampler::audio_channel_info& source_configuration,
                          uint64_t n, const sampler::mix_level& level) noexcept {
    owner_hold h(owner_);
    write_input_held(source, source_configuration, n, level);
}

float channel::get_peak() const noexcept {
    float peak = 0.0f;
    const int32_t count = std::min(get_channel_count(), meter_count);
    for (int32_t i = 0; i < count; ++i) peak = std::max(peak, meters_[std::size_t(i)].get_maximum());
    return peak;
}

void channel::reset_peaks() noexcept {
    for (audio::level_meter& m : meters_) m.reset_extremes();
}

void channel::update_meters() noexcept {
    const int32_t count = std::min(get_channel_count(), meter_count);
    for (int32_t i = 0; i < count; ++i) {
        audio::level_meter& m = meters_[std::size_t(i)];
        m.decay(meter_decay);
        m.set_level(peaks_[i] * meter_factors_[i].load());
        peaks_[i] = 0.0f;
    }
}

void channel::run_inserts(float* const* destination, uint32_t n, sampler::render_buffers& scratch) {
    // An empty chain costs not even its lock.
    if (chain_.is_empty()) return;
    if (flags_.has_bits(flag_inserts_bypassed))
        chain_.process_bypassed_all(n, scratch);
    else
        chain_.process(destination, n, scratch);
}

// Own buffers leave room for n rounded up to four frames.
void channel::clear_own(uint64_t n) noexcept {
    if (!buffers_) return;
    const uint64_t held = std::min((n + 3) & ~uint64_t(3), buffers_->size());
    for (uint64_t i = 0; i < buffers_->count(); ++i) std::fill_n(buffers_->get(i), held, 0.0f);
}

// The peaks the block's mixes did not take on their way.
inline void channel::gather_peaks(float* const* destination, uint64_t n, uint32_t taken) noexcept {
    const int32_t count = std::min(get_channel_count(), meter_count);
    for (int32_t i = 0; i < count; ++i)
        if (destination[i] != nullptr && (taken & (1u << i)) == 0)
            peaks_[i] = Audio::tools::largest_magnitude(destination[i], n, peaks_[i]);
}

inline void channel::feed(channel& target, uint64_t n, segment left, segment right, sampler::source_peaks* peaks) noexcept {
    float* const* to = target.own_;
    if (to == nullptr) return;
    const float* const* from = own_;
    // Equal constant gains on both sides: the plain add or copy does the same, metering the
    // source on its way.
    if (left.start == left.end && right.start == right.end && left.start == right.start) {
        if (configuration_.get_layout_id() == layout_stereo && target.configuration_.get_layout_id() == layout_stereo) {
            feed_stereo(to, n, left.start, target.input_ == 0, peaks);
            target.input_ = 1;
            return;
        }
        if (target.input_ == 0)
            sampler::mix_copy(to, target.configuration_, from, configuration_, n, left.start, 0.0f, peaks);
        else
            sampler::mix_add(to, target.configuration_, from, configuration_, n, left.start, 0.0f, peaks);
        target.input_ = 1;
        return;
    }
    if (target.input_ == 0) {
        sampler::mix_copy_lr_ramp(to, target.configuration_, from, configuration_, n, left.start, left.end,
                                  right.start, right.end);
        target.input_ = 1;
    } else {
        sampler::mix_add_lr_ramp(to, target.configuration_, from, configuration_, n, left.start, left.end, right.start,
                                 right.end);
    }
}

// What mix_copy and mix_add do for a stereo pair at one gain and no balance, without their
// dispatch: the mixer's commonest write.
inline void channel::feed_stereo(float* const* to, uint64_t n, float gain, bool copy, sampler::source_peaks* peaks) noexcept {
    namespace tools = Audio::tools;
    float* slots[2] = {nullptr, nullptr};
    for (uint32_t j = 0; j < 2; ++j)
        if (peaks != nullptr && j < peaks->count && (peaks->taken & (1u << j)) == 0) {
            peaks->taken |= 1u << j;
            slots[j] = peaks->peaks + j;
        }
    // Both sides metered or neither, as the block's first read of a channel takes both.
    if ((slots[0] != nullptr) == (slots[1] != nullptr)) {
        float* both = slots[0] != nullptr ? peaks->peaks : nullptr;
        if (copy) tools::copy_pair_scaled_metered_simd(to, own_, n, gain, both);
        else tools::add_pair_scaled_metered_simd(to, own_, n, gain, both);
        return;
    }
    for (uint32_t j = 0; j < 2; ++j) {
        if (copy) tools::copy_scaled_metered_simd(to[j], own_[j], n, gain, slots[j]);
        else tools::add_scaled_metered_simd(to[j], own_[j], n, gain, slots[j]);
    }
}

inline void channel::main_output(mixer& owner, uint64_t n, segment left, segment right, sampler::source_peaks& peaks) noexcept {
    if (route_kind_ != route_to_channel || target_id_ == 0) return;
    channel* target = owner.find_channel_held(target_id_, main_lookup_);
    if (target == nullptr || target == this || target->is_muted()) return;
    feed(*target, n, left, right, &peaks);
}

// The channel's block, with its inserts run, into its sends and its main target, and metered.
// A source's or bus's signal is read once per target; the first read of each channel takes its
// peak as well.
void channel::process_source(mixer& owner, uint32_t n, sampler::render_buffers& scratch) noexcept {
    const segment main = next_block(gains_[2], n);
    const segment left = next_block(gains_[0], n);
    const segment right = next_block(gains_[1], n);
    if (!prepare_block(n, scratch, main, left, right)) return;
    sampler::source_peaks peaks{peaks_, uint32_t(std::min(get_channel_count(), meter_count))};
    // Sends that feed nothing and glide nowhere leave the set until an edit reaches them.
    for (uint32_t live = live_sends_; live != 0; live &= live - 1) {
        const auto k = std::size_t(std::countr_zero(live));
        sampler::smoothed_volume& send = sends_[k];
        segment g = next_block(send.gain, n);
        if (send.target_id == 0 || (send.flags & sampler::smoothed_volume::off) != 0) {
            if (send.gain.is_resting()) live_sends_ &= uint8_t(~(1u << k));
            continue;
        }
        channel* target = owner.find_channel_held(send.target_id, send_lookups_[k]);
        if (target == nullptr || target == this) continue;
        if ((send.flags & sampler::smoothed_volume::pre_fader) == 0) {
            g.start *= main.start;
            g.end *= main.end;
        }
        feed(*target, n, g, g, &peaks);
    }
    main_output(owner, n, left, right, peaks);
    gather_peaks(own_channels(), n, peaks.taken);
}

void channel::process_bus(mixer& owner, uint32_t n, sampler::render_buffers& scratch) noexcept {
    const segment left = next_block(gains_[0], n);
    const segment right = next_block(gains_[1], n);
    if (!prepare_block(n, scratch, {0.0f, 0.0f}, left, right)) return;
    sampler::source_peaks peaks{peaks_, uint32_t(std::min(get_channel_count(), meter_count))};
    main_output(owner, n, left, right, peaks);
    gather_peaks(own_channels(), n, peaks.taken);
}

// What sources and buses do before they pass their block on: nothing when silenced (the
// inserts only tick), the inserts over the input, or over silence when an insert may sound of
// its own. False when nothing is to be passed on.
inline bool channel::prepare_block(uint32_t n, sampler::render_buffers& scratch, segment main, segment left,
                            segment right) noexcept {
    const bool silenced = is_muted() || (!is_soloed() && solo_silenced_.load() != 0);
    if (silenced && main.start == 0 && main.end == 0 && left.start == 0 && left.end == 0 && right.start == 0 &&
        right.end == 0) {
        if (!chain_.is_empty()) chain_.process_bypassed_all(n, scratch);
        return false;
    }
    float* const* destination = own_channels();
    if (destination == nullptr) return false;
    if (input_ != 0) {
        run_inserts(destination, n, scratch);
        return true;
    }
    if (chain_.is_empty()) return false;
    if (flags_.has_bits(flag_inserts_bypassed)) {
        chain_.process_bypassed_all(n, scratch);
        return false;
    }
    clear_own(n);
    chain_.process(destination, n, scratch);
    return true;
}

// Mono and stereo outputs end in the host's buffers, a surround output in the mono outputs its
// speakers feed. The host's memory is written only here, exactly n frames at any alignment,
// with the output limit, which also turns NaN into 0: nothing non-finite leaves the plug-in.
void channel::process_output(uint32_t n, sampler::render_buffers& scratch, float* const* speakers) noexcept {
    const segment left = next_block(gains_[0], n);
    const segment right = next_block(gains_[1], n);
    float* const* own = own_channels();
    const bool surround = output_type_ == output_surround;
    float* const* host = surround ? speakers : output_table_;
    if (own == nullptr || (!surround && (host == nullptr || host[0] == nullptr))) return;
    const int32_t count = get_channel_count();
    const bool stereo = output_type_ == output_stereo;
    if (stereo && (count < 2 || host[1] == nullptr)) return;
    const auto clear_host = [&] {
        if (surround) return;
        for (int32_t i = 0; i < (stereo ? 2 : 1); ++i) std::fill_n(host[i], n, 0.0f);
    };
    if (is_muted() && left.start == 0 && left.end == 0 && right.start == 0 && right.end == 0) {
        if (!chain_.is_empty()) chain_.process_bypassed_all(n, scratch);
        clear_host();
        return;
    }
    if (input_ != 0) {
        run_inserts(own, n, scratch);
    } else if (chain_.is_empty() || flags_.has_bits(flag_inserts_bypassed)) {
        // Nothing reached the output and no insert makes sound of its own.
        if (!chain_.is_empty()) chain_.process_bypassed_all(n, scratch);
        clear_host();
        return;
    } else {
        clear_own(n);
        chain_.process(own, n, scratch);
    }
    namespace tools = Audio::tools;
    if (!surround) {
        const auto store = [&](float* to, const float* from, segment gain, float peak) {
            return tools::store_limited_ramp(to, from, n, gain.start, gain.end, output_limit, peak);
        };
        peaks_[0] = store(host[0], own[0], left, peaks_[0]);
        if (stereo) peaks_[1] = store(host[1], own[1], right, peaks_[1]);
        return;
    }
    // The speakers get the output's own signal, unlimited but finite; its meters see it limited.
    for (int32_t i = 0; i < std::min(count, meter_count); ++i) {
        if (speakers != nullptr && speakers[i] != nullptr)
            tools::add_limited_ramp(speakers[i], own[i], n, left.start, left.end, std::numeric_limits<float>::max());
        peaks_[i] = tools::store_limited_ramp(own[i], own[i], n, 1.0f, 1.0f, output_limit, peaks_[i]);
    }
}

// ---- stored form ---------------------------------------------------------------------------------

uint32_t channel::get_chunk_size() { return chunk_header_size + chain_.get_chunk_size(); }

bool channel::write_chunk(uint8_t* buffer, uint32_t room) {
    const uint32_t chain_size = chain_.get_chunk_size();
    if (room < chunk_header_size + chain_size) return false;
    write_header(buffer, chain_size);
    return write_chain(buffer + chunk_header_size, chain_size);
}

void channel::write_header(uint8_t* buffer, uint32_t chain_size) const noexcept {
    const uint32_t size = chunk_header_size + chain_size;
    uint8_t* p = buffer;
    std::memset(p, 0, chunk_header_size);
    chunks::store_tag(p, chnl_tag);
    chunks::write_be32(p + 4, size - 8);
    chunks::write_be32(p + 8, chunk_version);
    chunks::write_be32(p + 12, uint32_t(id_));
    chunks::write_be32(p + 16, uint32_t(kind_));
    chunks::write_be32(p + 20, uint32_t(keys_.set_index));
    chunks::write_be32(p + 24, uint32_t(keys_.layer_id));
    chunks::write_be32(p + 28, uint32_t(keys_.section_key));
    chunks::write_be32(p + 32, uint32_t(get_channel_count()));
    chunks::write_be32(p + 36, uint32_t(target_id_));
    p[40] = uint8_t(reserved_[0]);
    p[41] = uint8_t(reserved_[1]);
    put_name(p + 42, name_);
    put_name(p + 106, short_name_);
    put_float(p + 170, volume_.get_db());
    put_float(p + 174, pan_.get());
    put_float(p + 178, float(time_ms_));
    chunks::write_be32(p + 182, uint32_t(flags_.load()));
    chunks::write_be32(p + 186, uint32_t(output_type_));
    chunks::write_be32(p + 190, uint32_t(output_index_));
    chunks::write_be32(p + 194, uint32_t(number_));
    p[198] = uint8_t(int8_t(configuration_.get_layout_id()));
    put_float(p + 200, second_level_.get_db());
    for (int32_t k = 0; k < send_count; ++k)
        sampler::smoothed_volume_write(sends_[std::size_t(k)], p + 204 + k * sampler::smoothed_volume::record_size);
    chunks::write_be32(p + 460, uint32_t(route_kind_));
}

std::unique_ptr<channel> channel::create_from_chunk(const memory::data_ptr& data, uint64_t offset, uint64_t size,
                                                    const sampler::fx_load_context& context) {
    if (!data || size < chunk_header_size || offset > data->get_size() || size > data->get_size() - offset)
        return nullptr;
    const uint8_t* p = data->get_data() + offset;
    const uint32_t version = chunks::read_be32(p + 8);
    if (chunks::load_tag(p) != chnl_tag || version > chunk_version) return nullptr;
    const sampler::audio_channel_info configuration{int32_t(int8_t(p[198]))};
    auto c = std::make_unique<channel>(get_int(p + 16), keys{get_int(p + 20), get_int(p + 24), get_int(p + 28)},
                                       get_int(p + 186), get_int(p + 190), stored_name(p + 42), configuration);
    c->id_ = get_int(p + 12);
    c->short_name_ = stored_name(p + 106);
    c->volume_.set(sane_db(get_float(p + 170)));
    c->drag_volume_.set(c->volume_.get_db());
    const float pan = get_float(p + 174);
    c->pan_.set(std::isnan(pan) ? 0.0f : pan);
    const float ms = get_float(p + 178);
    c->time_ms_ = std::isnan(ms) ? 0 : int32_t(std::clamp(ms, 0.0f, 5000.0f));
    c->recompute_time();
    c->flags_ = get_int(p + 182);
    c->second_level_.set(sane_db(get_float(p + 200)));
    c->reserved_[0] = int8_t(p[40]);
    c->reserved_[1] = int8_t(p[41]);
    for (int32_t k = 0; k < send_count; ++k)
        sampler::smoothed_volume_load(c->sends_[std::size_t(k)], p + 204 + k * sampler::smoothed_volume::record_size);
    c->number_ = get_int(p + 194);
    if (size > chunk_header_size + 8) {
        const uint8_t* chain_at = p + chunk_header_size;
        const uint64_t chain_size = chunks::read_be32(chain_at + 4);
        if (chain_size <= size - chunk_header_size - 8) {
            const chunks::chunk chain(chunks::load_tag(chain_at),
                                      new memory::child_data_reference(data, offset + chunk_header_size + 8, chain_size));
            c->chain_.load_chunk(chain, context);
        }
    }
    c->target_id_ = get_int(p + 36);
    c->route_kind_ = version == 1000 ? route_to_channel : get_int(p + 460);
    c->update_gains();
    return c;
}

} // namespace dsp::mixer
