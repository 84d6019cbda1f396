#include "voice/voice.h"

#include <algorithm>
#include <string>

#include "base/err/exception.h"
#include "base/memory/quick_allocator.h"
#include "modulation/ramp_mod.h"
#include "voice/active_voices.h"
#include "voice/synthesis_scratch_memory.h"
#include "voice/voice_preparation.h"
#include "voice/zone_sample.h"

namespace dsp::sampler {

std::atomic<uint64_t> voice::failed_voices_{0};
std::atomic<uint64_t> voice::refused_voices_{0};
std::atomic<uint64_t> voice::refused_in_all_{0};

namespace {

memory::quick_allocator_impl& voice_pool() {
    static memory::quick_allocator_impl& pool = memory::get_quick_allocator(sizeof(voice), 1024, 1);
    return pool;
}

int32_t stored_play_mode(int32_t mode) noexcept { return mode == voice::mode_last_note_off ? voice::mode_note_off : mode; }

template <class T>
memory::quick_allocator_impl& pool_of() {
    return memory::static_quick_allocator<T>::pool();
}

// Crossfade builds queued at once by the voices' reads and pre-reads; preparations alive at once.
constexpr uint64_t reserved_build_jobs = 256;
constexpr int64_t reserved_preparations = 64;

// What reserve_pool keeps spare: a voice, its list node and its synthesis for each voice of the
// spare, and the preparations alive at once.
struct voice_spare {
    memory::kept_blocks voices{voice_pool()};
    memory::kept_blocks nodes{pool_of<active_voices_ex::list_type::node_type>()};
    memory::kept_blocks soloists{pool_of<elastique::soloist>()};
    memory::kept_blocks preparations{pool_of<voice_preparation>()};
    std::atomic<uint64_t> count{0};

    template <class F>
    void each(F f) {
        for (memory::kept_blocks* share : {&voices, &nodes, &soloists, &preparations}) f(*share);
    }
};

voice_spare& spare() {
    static voice_spare kept;
    return kept;
}
// Grown synthesis scratches, for the few voices whose synthesis asks for much input at once.
constexpr uint64_t large_scratch_share = 16;

// The voice's first synthesis scratch: what the soloist asks its memory for.
std::size_t first_scratch_bytes(uint32_t channels) noexcept {
    const uint64_t stride = memory::buffers<float>::stride_for(elastique::soloist::initial_scratch_frames);
    return std::size_t(memory::buffers<float>::block_bytes_for(stride, std::max<uint32_t>(channels, 1)));
}

} // namespace

// ---- pool ------------------------------------------------------------------------------------

void* voice::operator new(std::size_t n) {
    if (n == sizeof(voice)) return voice_pool().allocate();
    return ::operator new(n);
}

void voice::operator delete(void* p, std::size_t n) noexcept {
    if (n == sizeof(voice)) voice_pool().free(p);
    else ::operator delete(p);
}

bool voice::pool_has_free_block() noexcept { return voice_pool().get_free_blocks() > 0; }

int64_t voice::get_free_pool_voices() noexcept { return voice_pool().get_free_blocks(); }

void voice::reserve_pool(uint64_t count) {
    voice_spare& kept = spare();
    uint64_t largest = kept.count.load(std::memory_order_relaxed);
    while (largest < count && !kept.count.compare_exchange_weak(largest, count, std::memory_order_relaxed)) {
    }
    count = std::max(largest, count);
    kept.voices.set(int64_t(count));
    kept.nodes.set(int64_t(count));
    kept.soloists.set(int64_t(count));
    kept.preparations.set(reserved_preparations);
    kept.each([](memory::kept_blocks& share) { share.pool().top_up_kept_blocks(); });
    synthesis_scratch_memory::instance().reserve(count, std::max<uint64_t>(count / large_scratch_share, 4));
    x_fade_audio_sample_source::reserve_build_jobs(reserved_build_jobs);
}

bool voice::spare_runs_low() noexcept {
    bool low = false;
    spare().each([&](memory::kept_blocks& share) { low = low || !share.pool().holds_kept_blocks(); });
    return low || !synthesis_scratch_memory::instance().holds_reserve();
}

namespace {

bool pools_serve(const zone_sample& part) noexcept {
    if (!voice::pool_has_free_block() || pool_of<active_voices_ex::list_type::node_type>().get_free_blocks() <= 0)
        return false;
    if (part.get_elastique_mode() == 0) return true;
    return pool_of<elastique::soloist>().get_free_blocks() > 0 &&
           synthesis_scratch_memory::instance().can_serve(first_scratch_bytes(part.get_source().get_channels()));
}

} // namespace

bool voice::can_start(const zone_sample& part) noexcept {
    if (pools_serve(part)) return true;
    // Offline nothing waits for the block: the pools grow before the voice that needs them.
    if (!audio::audio_thread_scope::waits_for_pages()) return false;
    try {
        // An empty pool lacks its spare: the top-up grows it.
        reserve_pool(std::max<uint64_t>(spare().count.load(std::memory_order_relaxed), 1));
    } catch (...) {
        return false;
    }
    return pools_serve(part);
}

uint64_t voice::log_refused_voices() {
    const uint64_t refused = refused_voices_.exchange(0, std::memory_order_relaxed);
    if (refused != 0)
        err::log("voice preparation found the voice pools empty and did not start " + std::to_string(refused) +
                     (refused == 1 ? " voice" : " voices"),
                 err::log_level_error, err::log_file_and_console);
    return refused;
}

// ---- construction ----------------------------------------------------------------------------

voice::voice(const voice_settings& s, zone_sample& part) : voice(form::full, s, &part, nullptr) {}

voice::voice(const voice_settings& s, audio::audio_sample_source* source) : voice(form::short_form, s, nullptr, source) {}

voice::voice(preview_range, const voice_settings& s, zone_sample& part) : voice(form::preview, s, &part, nullptr) {}

voice::voice(form f, const voice_settings& s, zone_sample* part, audio::audio_sample_source* source)
    : note_(s.note),
      velocity_(s.velocity),
      limit_key_(s.limit_key),
      channel_(s.channel),
      note_event_number_(s.note_event_number),
      group_number_(s.group_number),
      note_on_offset_(f == form::full ? s.time_offset : 0),
      start_delay_(s.start_delay),
      frames_until_start_(uint64_t(std::max<int64_t>(note_on_offset_ + int64_t(s.start_delay), 0))),
      reader_(part != nullptr ? Iterators::sample_iterator(*part, s.skip, s.reverse, s.start_frame, s.rate_factor,
                                                            s.pre_read_seconds, s.end_frame,
                                                            s.play_mode == mode_fg, s.loop)
                              : Iterators::sample_iterator(source, s.skip, s.reverse, s.play_mode == mode_fg,
                                                            s.rate_factor, s.pre_read_seconds, s.loop)),
      sample_layout_(audio_channel_info::from_channel_count(int32_t(reader_.channels))),
      pitch_ratio_(s.pitch_ratio),
      volume_gain_(s.volume_gain),
      play_mode_(f == form::preview && (s.play_mode == mode_note_off || s.play_mode == mode_last_note_off)
                     ? int32_t(mode_one_shot)
                     : stored_play_mode(s.play_mode)),
      zone_id_(s.zone_id),
      pan_(s.pan),
      delay_destination_frames_(s.delay_destination_frames),
      filter_enabled_(s.filter_enabled),
      filter_cutoff_(s.filter_cutoff),
      filter_resonance_(s.filter_resonance),
      filter_(s.filter_kind, s.filter_cutoff, s.filter_resonance, s.filter_sample_rate),
      end_fade_frames_(uint32_t(std::clamp(s.filter_sample_rate * end_fade_ms * 0.001f, 1.0f, 65536.0f))) {
    if (f == form::short_form) return;
    if (f == form::full) tempo_factor_ = s.tempo_factor;
    if (part->get_elastique_mode() != 0) make_synthesis(s, *part, f == form::full);
}

void voice::make_synthesis(const voice_settings& s, zone_sample& part, bool set_option) {
    elastique::synthesis_context& context =
        s.synthesis_context != nullptr ? *s.synthesis_context : elastique::synthesis_context::process_wide();
    const memory::counted_ptr<elastique::pitch_mark_instance> marks = part.get_pitch_mark_instance();
    synthesis_ = std::make_unique<elastique::soloist>(part.get_source(), reader_.range_end, marks,
                                                      int(synthesis_chunk_frames), s.loop,
                                                      synthesis_scratch_memory::instance(), context);
    if (set_option) synthesis_->set_option(s.synthesis_flag);
    synthesis_->set_position(reader_.range_start);
}

voice::~voice() = default;

// ---- note events -----------------------------------------------------------------------------

int64_t voice::modifier_offset(int64_t frame_offset) const noexcept {
    return frame_offset - int64_t(frames_until_start_) + int64_t(uint32_t(delay_destination_frames_));
}

void voice::next_note_on(int32_t key, int32_t velocity, int64_t frame_offset) {
    if (frame_offset <= note_on_offset_) return;
    const int32_t m = int32_t(std::max<int64_t>(modifier_offset(frame_offset), 0));
    for (modifier::value_modifier_list* list : {&pitch_list_, &volume_list_, &pan_list_, &tempo_list_})
        list->release_all_ex(key, velocity, m);
    filter_.next_note_on(key, velocity, m);
}

void voice::note_off(int32_t unused, int64_t frame_offset) {
    (void)unused;
    if (play_mode_ == mode_note_off) {
        // The voice waited for this: it starts now, delayed like its modifiers, as a one-shot.
        play_mode_ = mode_one_shot;
        frames_until_start_ = uint64_t(std::max<int64_t>(int64_t(delay_destination_frames_) + frame_offset, 0));
        return;
    }
    if (frame_offset < note_on_offset_) return; // an earlier note's release
    released_ = true;
    int64_t m = modifier_offset(frame_offset);
    if (m < 0) {
        alive_ = false;
        m = 0;
    }
    switch (play_mode_) {
    case mode_sample:
    case mode_loop_forward:
    case mode_fg:
    case mode_loop_forward_backward:
        for (modifier::value_modifier_list* list : {&pitch_list_, &volume_list_, &pan_list_, &tempo_list_})
            list->release_all(int32_t(m));
        filter_.note_off(int32_t(m));
        break;
    default:
        break;
    }
}

// ---- followers and fades ---------------------------------------------------------------------

void voice::update_pan_follower() noexcept {
    pan_follower_.retarget(0.01f * pan_follower_.sum([](const values::straight_float_base& p) { return p.get(); }));
}

void voice::init_start_values() noexcept {
    volume_follower_.jump(volume_follower_.product([](const values::volume_dsp_base& p) { return p.get_gain(); }));
    pitch_follower_.jump(pitch_follower_.product([](const values::pitch_dsp_base& p) { return p.get_ratio(); }));
    pan_follower_.jump(0.01f * pan_follower_.sum([](const values::straight_float_base& p) { return p.get(); }));
}

void voice::fade_out(fade_reason r, int64_t event_offset, uint64_t frames, float curve) {
    if (fade_flags_[r]) return;
    fade_flags_[r] = true;
    // Counted from the voice's first frame, as its modifiers count their events.
    const uint64_t delay = uint64_t(std::max<int64_t>(modifier_offset(event_offset), 0));
    volume_list_.add(std::make_unique<modifier::delay_ramp_mod>(delay, frames, curve, 1.0f, 0.0f));
}

// ---- failures --------------------------------------------------------------------------------

void voice::fail() noexcept {
    alive_ = false;
    failed_voices_.fetch_add(1, std::memory_order_relaxed);
}

uint64_t voice::log_failed_voices() {
    const uint64_t failed = failed_voices_.exchange(0, std::memory_order_relaxed);
    if (failed != 0)
        err::log("voice::render() ended " + std::to_string(failed) + (failed == 1 ? " voice" : " voices") +
                     " whose sample data was missing or whose synthesis failed",
                 err::log_level_error, err::log_file_and_console);
    return failed;
}

} // namespace dsp::sampler
