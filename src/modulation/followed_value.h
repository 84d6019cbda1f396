#pragma once
// The records with which a voice follows the parameters that govern its volume, pitch and pan:
// a smoothed value, the length of the glide a change starts, and a non-owning list of the
// followed parameter objects (they belong to their zones and outlive the voices reading them).
// Once per block the voice recombines the list; a combined value that differs from the target
// restarts the full glide from where the value stands.
//   volume: product of the linear gains (1 for none)
//   pitch:  product of the frequency ratios (1 for none)
//   pan:    sum of the pan percentages x 0.01 (0 for none)
// Nodes come from a pool per node kind, so linking and dropping takes nothing from the heap
// once the pool holds enough blocks.
#include <cstdint>

#include "base/containers/item_list.h"
#include "fx/core/parameter_values.h"
#include "modulation/smoothed_value.h"

namespace dsp::sampler {

namespace followed {
// The product of one quantity over the list, 1 for an empty one.
template <class T, float (T::*Quantity)() const noexcept>
float product(const Container::pointing_list<T>& list) noexcept {
    float v = 1.0f;
    for (const T& p : list) v *= (p.*Quantity)();
    return v;
}
struct volume {
    using object = dsp::values::volume_dsp_base;
    static constexpr float start = 1.0f;
    static float combine(const Container::pointing_list<object>& list) noexcept {
        return product<object, &object::get_gain>(list);
    }
};
struct pitch {
    using object = dsp::values::pitch_dsp_base;
    static constexpr float start = 1.0f;
    static float combine(const Container::pointing_list<object>& list) noexcept {
        return product<object, &object::get_ratio>(list);
    }
};
struct pan {
    using object = dsp::values::straight_float_base;
    static constexpr float start = 0.0f;
    static float combine(const Container::pointing_list<object>& list) noexcept {
        if (list.empty()) return 0.0f;
        float sum = 0.0f;
        for (const object& p : list) sum += p.get();
        return sum * 0.01f;
    }
};
} // namespace followed

template <class Kind>
class followed_value : public dsp::modifier::smoothed_value {
public:
    using object = typename Kind::object;
    using list_type = Container::pointing_list<object>;

    // Every voice glides over 40 ms at 44100 Hz, 1764 frames whatever the engine's rate.
    static constexpr float voice_time_ms = 40.0f;
    static constexpr float voice_reference_rate = 44100.0f;

    // The glide lasts time_ms at the given rate, in single precision and truncated.
    followed_value(float time_ms, float sample_rate) noexcept
        : smoothed_value{Kind::start, Kind::start, 0}, ramp_length_(uint64_t(time_ms * sample_rate / 1000.0f)) {}
    followed_value(const followed_value&) = delete;
    followed_value& operator=(const followed_value&) = delete;
    // The list's nodes go back to their pool; the followed objects are not touched.
    ~followed_value() = default;

    // Appends a followed parameter (before the voice first renders).
    void follow(object& parameter) { list_.push_back(memory::weak_ptr<object>(&parameter)); }

    float combined() const noexcept { return Kind::combine(list_); }
    // The block's new target: a changed combined value restarts the glide.
    void update() noexcept {
        const float v = combined();
        if (v == target) return;
        target = v;
        frames_left = ramp_length_;
    }

    uint64_t get_ramp_length() const noexcept { return ramp_length_; }
    const list_type& get_list() const noexcept { return list_; }

    // The pool the list's nodes come from.
    static memory::quick_allocator_impl& node_pool() {
        return memory::static_quick_allocator<typename list_type::node_type>::pool();
    }

private:
    uint64_t ramp_length_;
    list_type list_;
};

using followed_volume = followed_value<followed::volume>;
using followed_pitch = followed_value<followed::pitch>;
using followed_pan = followed_value<followed::pan>;

} // namespace dsp::sampler
