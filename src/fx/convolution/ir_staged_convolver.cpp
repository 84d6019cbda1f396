#include "fx/convolution/ir_staged_convolver.h"

#include <algorithm>
#include <utility>

#include "fx/core/real_fft.h"

namespace dsp::sampler {

namespace {

constexpr float input_offset = 1e-20f;

constexpr std::array<ir_staged_convolver::schedule_row, ir_staged_convolver::slice_count> make_schedule() {
    std::array<ir_staged_convolver::schedule_row, ir_staged_convolver::slice_count> rows{};
    constexpr uint8_t first_group[8] = {2, 0, 5, 0, 7, 0, 0, 0};
    constexpr uint8_t stage2_group[4] = {2, 5, 0, 0};
    constexpr uint8_t other_group[4] = {0, 2, 3, 2};
    for (uint64_t r = 0; r < rows.size(); ++r) {
        const uint64_t group = r / 4 * 4;
        if (r < 8)
            rows[r].stage1_units = first_group[r];
        else if (group == 32 || group == 64 || group == 96)
            rows[r].stage1_units = stage2_group[r % 4];
        else
            rows[r].stage1_units = other_group[r % 4];
        const bool stage2_row = r == 33 || r == 65 || r == 97;
        rows[r].stage2_units = (r == 4 || stage2_row) ? 2 : 0;
        rows[r].stage2_output = (r == 0 || stage2_row) ? 1 : 0;
        rows[r].stage3_step = (r >= 5 && r != 32 && r != 33 && r != 64 && r != 65 && r != 96 && r != 97) ? 1 : 0;
    }
    return rows;
}

constexpr auto schedule_table = make_schedule();

} // namespace

const std::array<ir_staged_convolver::schedule_row, ir_staged_convolver::slice_count>&
ir_staged_convolver::schedule() noexcept {
    return schedule_table;
}

ir_staged_data::ir_staged_data(const float* samples, uint64_t n, real_fft& fft) : length_(samples ? n : 0) {
    for (uint64_t s = 0; s < stage_count; ++s) {
        const uint64_t first = ir_staged_convolver::stage_offsets[s];
        const uint64_t end = s + 1 < stage_count ? ir_staged_convolver::stage_offsets[s + 1] : length_;
        if (length_ <= first) break;
        segments_[s] = new ir_spectrum(samples + first, std::min(end, length_) - first, fft,
                                       ir_staged_convolver::stage_blocks[s]);
    }
}

ir_staged_convolver::ir_staged_convolver(uint64_t max_length)
    : input_ring_(max_length ? ring_frames : 0),
      inputs_{ir_small_input_data(max_length ? 2 : 0, stage_blocks[0]),
              ir_small_input_data(max_length ? 2 : 0, stage_blocks[1]),
              ir_small_input_data(max_length ? 2 : 0, stage_blocks[2])},
      accumulators_{ir_small_process_data(max_length ? 8 : 0, stage_blocks[0], stage_offsets[0]),
                    ir_small_process_data(max_length ? 3 : 0, stage_blocks[1], stage_offsets[1]),
                    ir_small_process_data((max_length + ring_frames - 1) / ring_frames, stage_blocks[2],
                                          stage_offsets[2])},
      output_(max_length ? 256 : 0, 128, latency),
      schedulers_{lazy_small_ir_processing(&inputs_[0], &accumulators_[0], &output_, stage_blocks[0]),
                  lazy_small_ir_processing(&inputs_[1], &accumulators_[1], &output_, stage_blocks[1]),
                  lazy_small_ir_processing(&inputs_[2], &accumulators_[2], &output_, stage_blocks[2])},
      blocks_((max_length + ring_frames - 1) / ring_frames) {
    ready_ = blocks_ != 0;
}

ir_staged_convolver::ir_staged_convolver(const ir_staged_convolver& other)
    : ir_staged_convolver(other.blocks_ * ring_frames) {
    ready_ = other.ready_ && blocks_ != 0;
    slice_length_ = other.slice_length_;
    slice_mask_ = other.slice_mask_;
}

void ir_staged_convolver::bind_schedulers() noexcept {
    for (uint64_t s = 0; s < 3; ++s) schedulers_[s].bind(&inputs_[s], &accumulators_[s], &output_);
}

void ir_staged_convolver::swap(ir_staged_convolver& other) noexcept {
    input_ring_.swap(other.input_ring_);
    for (uint64_t s = 0; s < 3; ++s) {
        inputs_[s].swap(other.inputs_[s]);
        accumulators_[s].swap(other.accumulators_[s]);
        schedulers_[s].swap(other.schedulers_[s]);
    }
    output_.swap(other.output_);
    bind_schedulers();
    other.bind_schedulers();
    std::swap(ready_, other.ready_);
    std::swap(ring_position_, other.ring_position_);
    std::swap(slice_length_, other.slice_length_);
    std::swap(slice_mask_, other.slice_mask_);
    std::swap(blocks_, other.blocks_);
}

void ir_staged_convolver::assign(const ir_staged_convolver& other) {
    ir_staged_convolver fresh(other);
    swap(fresh);
}

void ir_staged_convolver::set_reclaimer(reclaimer* to) noexcept {
    for (auto& scheduler : schedulers_) scheduler.set_reclaimer(to);
}

void ir_staged_convolver::reset() noexcept {
    if (!ready_ || blocks_ == 0) return;
    input_ring_.zero();
    ring_position_ = 0;
    for (auto& accumulator : accumulators_) accumulator.clear();
    output_.clear();
    for (auto& input : inputs_) input.clear();
    for (auto& scheduler : schedulers_) scheduler.stop();
}

bool ir_staged_convolver::can_run(const ir_staged_data* data, const real_fft& fft) const noexcept {
    return ready_ && data && data->segment(0) && data->segment(0)->partition_count() != 0 && fft.is_initialized();
}

void ir_staged_convolver::process(const float* input, float* output, uint64_t n, const ir_staged_data* data,
                                  real_fft& fft) noexcept {
    if (!can_run(data, fft)) return;
    // The output ring holds a few cycles: a longer call would overwrite what it has not read yet.
    for (uint64_t done = 0; done < n; done += ring_frames) {
        const uint64_t piece = std::min(ring_frames, n - done);
        feed(input + done, piece, *data, fft);
        output_.read(output + done, piece);
    }
}

void ir_staged_convolver::process_adding(const float* input, float* output, uint64_t n, const ir_staged_data* data,
                                         real_fft& fft) noexcept {
    if (!can_run(data, fft)) return;
    for (uint64_t done = 0; done < n; done += ring_frames) {
        const uint64_t piece = std::min(ring_frames, n - done);
        feed(input + done, piece, *data, fft);
        output_.read_add(output + done, piece);
    }
}

void ir_staged_convolver::feed(const float* input, uint64_t n, const ir_staged_data& data, real_fft& fft) noexcept {
    float* ring = input_ring_.data();
    while (n) {
        const uint64_t t = std::min(n, slice_length_ - (ring_position_ & slice_mask_));
        for (uint64_t i = 0; i < t; ++i) ring[ring_position_ + i] = input[i] + input_offset;
        ring_position_ += t;
        if (ring_position_ == ring_frames) ring_position_ = 0;
        if ((ring_position_ & slice_mask_) == 0) schedule_step(ring_position_, data, fft);
        input += t;
        n -= t;
    }
}

void ir_staged_convolver::start_stage(uint64_t stage, const ir_spectrum* segment) noexcept {
    if (!segment || segment->partition_count() == 0) return;
    if (segment->partition_count() > accumulators_[stage].slot_count() ||
        segment->block_size() != stage_blocks[stage]) {
        // Longer than this convolver was sized for: products would land in the slot being finished.
        refused_blocks_.fetch_add(1, std::memory_order_relaxed);
        schedulers_[stage].stop();
        return;
    }
    const uint64_t block = stage_blocks[stage];
    const uint64_t offset = (ring_position_ + ring_frames - 1) % ring_frames / block * block;
    schedulers_[stage].start(input_ring_.data() + offset, segment, 0, segment->partition_count());
}

void ir_staged_convolver::schedule_step(uint64_t p, const ir_staged_data& data, real_fft& fft) noexcept {
    auto& stage1 = schedulers_[0];
    auto& stage2 = schedulers_[1];
    auto& stage3 = schedulers_[2];
    if (p % 128 == 0) {
        if (p % 1024 == 0) {
            if (p == 0) start_stage(2, data.segment(2));
            start_stage(1, data.segment(1));
            if (stage2.is_active()) {
                stage2.transform_input(fft);
                stage2.advance(1, fft);
            }
        }
        start_stage(0, data.segment(0));
        if (stage1.is_active()) {
            stage1.transform_input(fft);
            stage1.advance(1, fft);
            stage1.finish_block(fft);
        }
    }
    const schedule_row& row = schedule_table[p / slice_frames];
    if (row.stage1_units) stage1.advance(row.stage1_units, fft);
    if (row.stage2_output && stage2.is_active()) stage2.finish_block(fft);
    if (row.stage2_units && stage2.is_active()) stage2.advance(row.stage2_units, fft);
    if (stage3.is_active()) {
        if (p == 32)
            stage3.transform_input(fft);
        else if (p == 64)
            stage3.advance(1, fft);
        else if (p == 96)
            stage3.finish_block(fft);
    }
    if (row.stage3_step && stage3.is_active()) stage3.advance_deferred(stage3_steps, fft);
}

} // namespace dsp::sampler
