#include "fx/convolution/pleatra_prepare_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/pitchtime/pitch_marks_data.h"
#include "audio/pitchtime/soloist.h"
#include "audio/tools/loop_region.h"
#include "audio/tools/resample_cubic.h"
#include "audio/tools/sample_readers.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/err/exception.h"
#include "base/log/logbook.h"
#include "base/memory/dynamic_memory.h"
#include "base/memory/quick_allocator.h"
#include "fx/convolution/ir_spectrum.h"
#include "modulation/ahdsr_segment.h"

namespace dsp::sampler {

namespace {

constexpr uint64_t render_block = 256;
constexpr int64_t pitch_mark_block = 1024;

// A state holds its 81 convolvers in place (about 72 KiB): its pool grows 16 blocks at a time,
// not 1024, so that the first preparation does not reserve 70 MiB.
memory::quick_allocator_impl& state_pool() {
    static memory::quick_allocator_impl& pool = memory::get_quick_allocator(sizeof(pleatra_prepare_state), 16, 1);
    return pool;
}

memory::quick_allocator_impl& job_pool() {
    static memory::quick_allocator_impl& pool = memory::get_quick_allocator(sizeof(async_pleatra_prepare_job), 1024, 1);
    return pool;
}

// A frame count a preparation may make, or an error naming what did not fit.
uint64_t checked_frames(double frames, const char* what) {
    if (!(frames >= 0.0) || frames > double(pleatra_max_prepared_frames))
        throw err::runtime_error(std::string("pleatra_prepare_state::prepare() ") + what + " does not fit: " +
                                 std::to_string(frames) + " frames");
    return uint64_t(frames);
}

void zero_non_finite(std::vector<float>& channel, uint64_t n) noexcept {
    for (uint64_t i = 0; i < n; ++i)
        if (!std::isfinite(channel[i])) channel[i] = 0.0f;
}

// Step 4: kept frames, then a falling envelope segment over the fade.
void apply_size_and_tail(pleatra_impulse& impulse, float size, float tail, float curve) {
    const uint64_t length = impulse.length;
    const double s = std::clamp(double(size), 0.0, 100.0);
    const double t = std::clamp(double(tail), 0.0, 100.0);
    const uint64_t kept = uint64_t(int64_t(double(length) * 0.01 * s + 0.1)) & ~uint64_t(3);
    const uint64_t fade = uint64_t(int64_t(double(length - std::min(kept, length)) * 0.01 * t + 0.1)) & ~uint64_t(3);
    if (fade == 0) {
        impulse.length = std::min(kept, length);
        return;
    }
    const ahdsr_segment segment(fade, 1.0f, 0.0f, std::clamp(curve, -100.0f, 100.0f) / 100.0f);
    for (auto& channel : impulse.channels) segment.process_multiply(channel.data() + kept, 0, fade);
    impulse.length = kept + fade;
}

// Step 6: the pitch-and-time kit over groups of at most as many channels as it takes at once.
void apply_pitch_and_time(pleatra_impulse& impulse, const pleatra_prepare_values& v, float tempo,
                          double tempo_factor) {
    const double stretch = (100.0 / double(tempo)) * tempo_factor;
    const uint64_t capacity = checked_frames(double(v.sample_rate) + stretch * double(impulse.length),
                                             "stretched impulse");
    const uint32_t per_group = elastique::synthesis_context::max_channels;
    std::vector<std::vector<float>> rendered(impulse.channels.size());
    uint64_t rendered_frames = capacity;
    for (uint64_t first = 0; first < impulse.channels.size(); first += per_group) {
        const auto count = uint32_t(std::min<uint64_t>(per_group, impulse.channels.size() - first));
        std::vector<float*> in(count), out(count);
        for (uint32_t c = 0; c < count; ++c) {
            in[c] = impulse.channels[first + c].data();
            rendered[first + c].assign(capacity, 0.0f);
        }
        ::audio::static_buffer_sample_source source(in.data(), int64_t(impulse.length), count, 1, v.sample_rate);
        const elastique::soloist_pitch_marks_data marks(source, pitch_mark_block, true);
        memory::counted_ptr<elastique::pitch_mark_instance> instance(new elastique::pitch_mark_instance(marks, count));
        elastique::soloist renderer(source, int64_t(impulse.length), instance, 32, ::audio::loop_region(),
                                    memory::heap_memory::instance(), elastique::synthesis_context::process_wide(),
                                    elastique::on_empty_pool::create);
        renderer.set_pitch_factor(float(std::exp2(double(v.pitch) / 12.0)));
        renderer.set_time_factor(float(stretch));
        renderer.set_option(v.synthesis_option);
        renderer.set_position(0);
        uint64_t done = 0;
        while (capacity - done >= render_block) {
            for (uint32_t c = 0; c < count; ++c) out[c] = rendered[first + c].data() + done;
            if (!renderer.render(out.data(), int64_t(render_block))) break;
            done += render_block;
        }
        source.remove_reference();
        rendered_frames = std::min(rendered_frames, done);
    }
    if (rendered_frames == 0) return;
    impulse.channels.swap(rendered);
    impulse.length = rendered_frames;
    impulse.pitch_time_applied = true;
}

} // namespace

float pleatra_tempo_step(float bpm) noexcept { return float(std::floor(double(bpm) * 1000.0 + 0.5) * 0.001); }

bool pleatra_build_impulse(const pleatra_prepare_values& v, double rate_ratio, pleatra_impulse& out, float& tempo) {
    out = pleatra_impulse();
    tempo = v.tempo;
    ::audio::audio_sample_source* source = v.impulse.get();
    if (!source || !(v.sample_rate > 0.0f) || source->get_sample_rate() == 0 || !std::isfinite(rate_ratio)) return false;
    const int64_t total = source->get_length();
    const uint32_t channels = source->get_channels();
    if (channels == 0 || total <= 0 || v.skip >= uint64_t(total)) return false;
    uint64_t length = uint64_t(total) - v.skip;
    checked_frames(double(length) + double(pleatra_padding_frames), "impulse");

    // Step 2: the copy, with cleared frames after it; samples that are not numbers become 0.
    const uint64_t used = std::min<uint64_t>(channels, v.matrix ? pleatra_slot_count : pleatra_max_channels);
    std::vector<std::vector<float>> all(channels);
    std::vector<float*> pointers(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        all[c].assign(c < used ? length + pleatra_padding_frames : length, 0.0f);
        pointers[c] = all[c].data();
    }
    Audio::tools::read(pointers.data(), 0, *source, channels, int64_t(v.skip), int64_t(length));
    all.resize(used);
    for (auto& channel : all) zero_non_finite(channel, length);
    pointers.resize(used);
    bound_impulse_peak(pointers.data(), used, length);

    // Step 3: the module's rate.
    const uint64_t converted = checked_frames(std::floor(double(length) / rate_ratio + 0.5), "converted impulse");
    if (converted == 0) return false;
    if (rate_ratio != 1.0) {
        for (auto& channel : all) {
            std::vector<float> resampled(converted + pleatra_padding_frames, 0.0f);
            Audio::tools::resample_cubic(resampled.data(), channel.data(), converted, rate_ratio);
            channel.swap(resampled);
        }
    }
    out.channels.swap(all);
    out.length = converted;

    // Step 4: size and tail.
    if (v.size != 100.0f) apply_size_and_tail(out, v.size, v.tail, v.tail_curve);

    // Step 5: reverse.
    if (v.reverse && out.length > 0)
        for (auto& channel : out.channels) std::reverse(channel.begin(), channel.begin() + int64_t(out.length));

    // Step 6: pitch and time.
    if (out.length > 0) {
        bool run = true;
        if (v.pitch != 0.0f || v.tempo != 100.0f) {
            if (tempo <= 5.0f) tempo = 5.0f;
        } else if (v.impulse_tempo < 1.0f || v.impulse_tempo == v.host_tempo) {
            run = false;
        }
        if (run) {
            const double factor = v.impulse_tempo < 1.0f || !(v.host_tempo > 0.0f)
                                      ? 1.0
                                      : double(v.impulse_tempo) / double(v.host_tempo);
            apply_pitch_and_time(out, v, tempo, factor);
        }
    }
    return true;
}

// ---- state ----------------------------------------------------------------------------------

pleatra_prepare_state::pleatra_prepare_state(const pleatra_prepare_values& values, real_fft& fft)
    : values_(values), tempo_(values.tempo), fft_(&fft) {
    values_.impulse_tempo = pleatra_tempo_step(values.impulse_tempo);
    values_.host_tempo = pleatra_tempo_step(values.host_tempo);
    if (const auto* source = values_.impulse.get()) {
        rate_ratio_ = double(float(source->get_sample_rate()) / values_.sample_rate);
        impulse_channels_ = source->get_channels();
    }
}

pleatra_prepare_state::~pleatra_prepare_state() = default;

void pleatra_prepare_state::prepare() {
    pleatra_impulse impulse;
    if (!pleatra_build_impulse(values_, rate_ratio_, impulse, tempo_)) return;
    values_.tempo = tempo_;
    prepared_length_ = impulse.length;
    // Step 7: one convolver and one set of spectra per impulse channel.
    for (uint64_t k = 0; k < impulse.channels.size(); ++k) {
        ir_staged_convolver fresh(impulse.length);
        convolvers_[k].swap(fresh);
        data_[k] = new ir_staged_data(impulse.channels[k].data(), impulse.length, *fft_);
    }
    // Step 8: a mono impulse serves every channel (every cell of a matrix) of the module.
    if (impulse_channels_ == 1 && values_.module_info.get_layout_id() != 0) {
        uint64_t h = uint64_t(std::max(values_.module_info.get_channel_count(), 0));
        if (values_.matrix) h *= h;
        h = std::min(h, pleatra_slot_count);
        for (uint64_t s = 1; s < h; ++s) {
            data_[s] = data_[0];
            convolvers_[s].assign(convolvers_[0]);
        }
    }
    ready_ = true;
}

void* pleatra_prepare_state::operator new(std::size_t size) {
    if (size != sizeof(pleatra_prepare_state)) return ::operator new(size);
    return state_pool().allocate();
}

void pleatra_prepare_state::operator delete(void* block) noexcept {
    if (block) state_pool().free(block);
}

// ---- hand-over ------------------------------------------------------------------------------

pleatra_handover::pleatra_handover() : queue_(capacity) {}

pleatra_handover::~pleatra_handover() { clear(); }

void pleatra_handover::deliver(pleatra_prepare_state* state) noexcept {
    if (state->generation_ != generation()) {
        // Prepared from an impulse that went while it ran.
        delete state;
        return;
    }
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(writer_lock_);
    // Only the preparing side writes the count (under the writer lock); it is published after
    // the state is in place, so whoever sees it also sees the state and all the work before it.
    const uint64_t number = delivered_.load(std::memory_order_relaxed) + 1;
    state->sequence_ = number;
    // The newest-state slot, once used, stays in use until the audio thread empties it, so
    // that whatever waits there is always newer than everything queued.
    if (newest_.load(std::memory_order_acquire) == nullptr && !queue_.full())
        queue_.push(state);
    else
        delete newest_.exchange(state, std::memory_order_acq_rel);
    delivered_.store(number, std::memory_order_release);
}

pleatra_prepare_state* pleatra_handover::take_newest() noexcept {
    // The preparing side may fill the queue and the waiting slot while this runs: the delivery
    // numbers, not the order of taking, say which state is newest.
    pleatra_prepare_state* newest = newest_.exchange(nullptr, std::memory_order_acq_rel);
    while (!queue_.empty()) {
        pleatra_prepare_state* next = queue_.pop();
        if (newest && newest->sequence_ > next->sequence_) {
            drop(next);
            continue;
        }
        drop(newest);
        newest = next;
    }
    // Delivered before a retire that came after its check: dropped here all the same.
    if (newest && newest->generation_ != generation()) {
        drop(newest);
        return nullptr;
    }
    return newest;
}

void pleatra_handover::drop(pleatra_prepare_state* state) noexcept {
    if (state) reclaimer_.hand_over(state);
}

void pleatra_handover::clear() noexcept {
    while (!queue_.empty()) delete queue_.pop();
    delete newest_.exchange(nullptr, std::memory_order_acq_rel);
    reclaimer_.collect();
}

bool pleatra_handover::has_pending() const noexcept {
    return !queue_.empty() || newest_.load(std::memory_order_acquire) != nullptr;
}

// ---- job and task ---------------------------------------------------------------------------

async_pleatra_prepare_job::async_pleatra_prepare_job(const pleatra_prepare_values& values, pleatra_handover_ptr target,
                                                     real_fft& fft)
    : state_(new pleatra_prepare_state(values, fft)), target_(std::move(target)) {
    pleatra_handover::stamp(*state_, target_->generation());
}

async_pleatra_prepare_job::~async_pleatra_prepare_job() { delete state_; }

void async_pleatra_prepare_job::execute_or_throw() {
    // What the audio thread let go of since the last preparation goes here, off the audio thread.
    target_->collect();
    state_->prepare();
    if (!state_->is_ready()) return;
    // Spectra the audio thread lets go of while playing this state are freed off it.
    for (auto& convolver : state_->convolvers()) convolver.set_reclaimer(&target_->get_reclaimer());
    target_->deliver(state_);
    state_ = nullptr;
}

void async_pleatra_prepare_job::execute() {
    try {
        execute_or_throw();
    } catch (const std::exception& e) {
        corvath::logbook::message(std::string("pleatra: the impulse preparation failed, the reverb keeps its state: ") +
                                      e.what(),
                                  corvath::log_error, corvath::log_to_file | corvath::log_to_console);
    }
}

void* async_pleatra_prepare_job::operator new(std::size_t size) {
    if (size != sizeof(async_pleatra_prepare_job)) return ::operator new(size);
    return job_pool().allocate();
}

void async_pleatra_prepare_job::operator delete(void* block) noexcept {
    if (block) job_pool().free(block);
}

async_pleatra_task::async_pleatra_task() {
    fft_.init();
    run();
}

async_pleatra_task::~async_pleatra_task() {
    // The worker uses the FFT object: it ends before the object goes.
    shut_down();
}

} // namespace dsp::sampler
