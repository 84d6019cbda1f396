#pragma once
// The audio side of the impulse hand-over: the prepared state a convolution reverb plays, and
// the one it leaves. Installing the newest finished state is a pointer swap (the preparation
// built its convolvers with cleared rings); the state played until then keeps running for the
// new state's latency and one partition, over which its output crossfades into the new one,
// so an impulse change has neither a gap nor a burst of unconvolved audio. A state let go of
// goes to the hand-over's reclaimer; whoever serves the module's requests frees it.
//
// Threads: install_newest, advance and end_fade run on the audio thread (or under the owner's
// process lock); nothing here allocates, frees, locks or waits. Any module that plays prepared
// states (the reverbs' editions, a layer's own reverb) keeps one slot beside its hand-over.
#include <atomic>
#include <cstdint>

#include "fx/convolution/ir_staged_convolver.h"
#include "fx/convolution/pleatra_prepare_state.h"

namespace dsp::sampler {

class pleatra_state_slot {
public:
    // The new state's first output frame, counted from its install, and the crossfade's length.
    static constexpr uint64_t fade_delay = ir_staged_convolver::latency;
    static constexpr uint64_t fade_frames = ir_staged_convolver::stage_blocks[0];

    struct fade_gains {
        float incoming;
        float outgoing;
    };
    // Equal-power gains at frame t after an install: the outgoing state alone until fade_delay,
    // then a quarter sine over fade_frames.
    static fade_gains fade_at(uint64_t t) noexcept;

    explicit pleatra_state_slot(pleatra_handover& handover) noexcept : handover_(handover) {}
    // Not on the audio thread: destroys both states.
    ~pleatra_state_slot();
    pleatra_state_slot(const pleatra_state_slot&) = delete;
    pleatra_state_slot& operator=(const pleatra_state_slot&) = delete;

    // Takes the newest finished state from the hand-over and plays it; the one playing until
    // now starts to fade. No state is taken while a crossfade runs (it waits at most
    // fade_delay + fade_frames frames). True when a state was installed.
    bool install_newest() noexcept;
    // After a piece of n frames: a finished crossfade lets its outgoing state go.
    void advance(uint64_t n) noexcept;
    // Ends a crossfade at once (a reset): only the playing state remains.
    void end_fade() noexcept;
    // Lets every state go, those still waiting in the hand-over too: nothing plays until the
    // next install (the impulse is gone).
    void let_go_all() noexcept;

    pleatra_prepare_state* playing() const noexcept { return playing_; }
    pleatra_prepare_state* fading() const noexcept { return fading_; }
    uint64_t fade_position() const noexcept { return fade_position_; }

    // For the thread that serves the module: true once after the audio thread let a state go.
    bool take_collect_request() noexcept { return collect_wanted_.exchange(false, std::memory_order_acq_rel); }
    bool has_collect_request() const noexcept { return collect_wanted_.load(std::memory_order_acquire); }

private:
    void let_go(pleatra_prepare_state* state) noexcept;

    pleatra_handover& handover_;
    pleatra_prepare_state* playing_ = nullptr;
    pleatra_prepare_state* fading_ = nullptr;
    uint64_t fade_position_ = 0;
    std::atomic<bool> collect_wanted_{false};
};

} // namespace dsp::sampler
