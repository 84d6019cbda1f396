#pragma once
// The modulators of one parameter, and the block routines that combine them with the
// parameter's base value: constant modulators fold into the base, dynamic ones write a curve.
// Lists take no locks; the owner's render serialises them. Nodes come from the 32-byte pool.
#include <cstdint>
#include <memory>

#include "base/containers/item_list.h"
#include "fx/core/value_modifier.h"

namespace dsp::modifier {

class value_modifier_list : public Container::owning_list<value_modifier> {
public:
    using render_buffers = dsp::sampler::render_buffers;

    value_modifier_list() noexcept = default;

    void add(std::unique_ptr<value_modifier> modifier) { push_back(std::move(modifier)); }

    // skip, note_off and next_note_on for every member, in list order.
    void advance_all(uint32_t frames, render_buffers& ctx);
    void release_all(int32_t frame_offset);
    void release_all_ex(int32_t word1, int32_t word2, int32_t frame_offset);

    // The sounding test of the voice render: false as soon as one modulator has stopped
    // running at a value below 2^-20.
    bool all_sounding() const;

    // The highest status of the members for n frames; status_none for an empty list.
    int combined_status(uint32_t frames);

    // x times every member's value, in list order.
    float product_of_values(float x) const;

    static constexpr float silence_threshold = 9.5367431640625e-7f; // 2^-20
};

// Block application: base (in and out) gets the constant members folded in; the first dynamic
// member writes base and its curve into buffer, later ones combine theirs into it. True when
// buffer was written; otherwise it is untouched and base holds for the whole block.
bool modulate_adding(value_modifier_list& list, float* buffer, float& base, uint32_t frames,
                     dsp::sampler::render_buffers& ctx);
bool modulate_multiply(value_modifier_list& list, float* buffer, float& base, uint32_t frames,
                       dsp::sampler::render_buffers& ctx);
bool modulate_multiply_exp(value_modifier_list& list, float* buffer, float& base, uint32_t frames,
                           dsp::sampler::render_buffers& ctx);
bool modulate_multiply_factor(value_modifier_list& list, float* buffer, float& base, uint32_t frames,
                              dsp::sampler::render_buffers& ctx);

// A pan curve in pair[0] (-1 left .. +1 right) becomes the left gain curve in pair[0] and the
// right one in pair[1], at gain g or a gain curve.
void split_balance(float* const* pair, uint32_t frames, float gain);
void split_balance_curve(float* const* pair, uint32_t frames, const float* gain);

} // namespace dsp::modifier
