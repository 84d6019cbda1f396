#pragma once
// The flexible envelope module (type 3): an envelope drawn through value markers, with an
// optional loop from the loop-start marker to the release point, tempo sync and a bipolar
// mode. It renders nothing: its envelopes (modulation/flexible_env_mod.h) read the markers.
//
// Chunk: 'dsmd' (type 3, data version 1001), big-endian:
//    0 header (modulation/dsp_module.h)   96 envelope flags   100 zero (28)
//  128 the markers' 'vlcc' (modulation/value_markers.h)   then 'strn' with the preset name
//
// Markers and threads: the editor and the preset loader change the markers while voices on
// the rendering thread play them. Every change is made to the module's working list under
// its own lock and then published whole: the rendering thread only ever reads a published
// list, which nobody changes. A replaced list is freed by a later change or by the module's
// end, on that thread, once no block that could have read it is still running (blocks are
// counted by begin_block / end_block).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "modulation/dsp_module.h"
#include "modulation/value_markers.h"

namespace dsp::sampler {

enum flexible_envelope_flag : int32_t {
    flexible_loop = 1,
    flexible_tempo_sync = 2,
    flexible_bipolar = 4,
};

class flexible_ahdsr_dsp_module final : public dsp_module {
public:
    static constexpr int32_t type_id = module_flexible_ahdsr;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t envelope_flags_offset = 96;
    static constexpr uint32_t markers_offset = 128;

    // An empty list with the module's ranges: time 0..99000, value 0..1, curve -100..100, spacing 1.
    static modifier::value_markers empty_markers();
    // The shape of the rack's add menu: 0 -> 1 (loop start) -> 0.5 (release) -> 0 at 1000 ms steps.
    static modifier::value_markers default_markers();

    flexible_ahdsr_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                              const modifier::value_markers& markers, int32_t envelope_flags,
                              media_synchronization* clock);
    ~flexible_ahdsr_dsp_module() override;

    // The module a 'dsmd' of type 3 describes; null when refused (not whole, newer version).
    // Errors of the markers' chunk are thrown (err::runtime_error).
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "FLEXIBLE AHDSR"; }
    void begin_block() override { blocks_.fetch_add(1); }
    void end_block(int32_t) override { blocks_.fetch_add(1); }
    void reset() override {}
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    int32_t get_envelope_flags() const noexcept { return envelope_flags_.load(); }
    void set_envelope_flags(int32_t flags) noexcept { envelope_flags_ = flags; }
    bool has_envelope_flag(int32_t flag) const noexcept { return (get_envelope_flags() & flag) != 0; }

    // The rendering thread's list: valid until the end of the block in which it was read.
    const modifier::value_markers& markers() const noexcept { return *published_.load(); }
    // A copy of the working list (editor, tests).
    modifier::value_markers copy_markers() const;
    // Changes the working list with f(value_markers&) and publishes the result. Not on the
    // rendering thread (allocates).
    template <class F>
    void edit_markers(F&& f) {
        std::lock_guard<std::mutex> lock(edit_lock_);
        f(working_);
        publish_locked();
    }
    // Frees replaced lists that no running block can hold any more.
    void collect_replaced();
    std::size_t replaced_count() const;

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    void publish_locked();
    void collect_locked();

    shared_field<int32_t> envelope_flags_;
    mutable std::mutex edit_lock_;
    modifier::value_markers working_;
    // The published list; owned by current_.
    std::atomic<const modifier::value_markers*> published_;
    std::unique_ptr<const modifier::value_markers> current_;
    // Replaced lists with the block count seen when they were replaced.
    std::vector<std::pair<uint64_t, std::unique_ptr<const modifier::value_markers>>> replaced_;
    // Even between blocks, odd inside one.
    std::atomic<uint64_t> blocks_{0};
};

} // namespace dsp::sampler
