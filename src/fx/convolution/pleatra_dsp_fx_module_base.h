#pragma once
// What the two editions of the convolution reverb share: the parameters, the impulse and its
// preparation, the hand-over of prepared states, and the signal path (distance shelves, the
// pre-stage with position delay, hi-cut and pre-delay ring, convolution per channel or as a
// k x k matrix, the EQ of the reverb, dry and wet gains in the cubic fader domain, mix).
//
// Threads: the editor and automation write values (relaxed shared fields). The editor's
// changes start preparations at once; automation on the audio thread only records its values
// and raises a request that the request service turns into a preparation job (on the
// module's own preparation thread, or the shared one), so nothing there allocates, frees,
// locks or waits. The audio thread installs finished states under the process lock with a
// pointer swap and crossfades from the state it played (pleatra_state_slot); what it lets go
// of is freed by the request service. The process lock is held only to swap and reset, never
// over file reading, thread teardown or a preparation. The wet signal is 128 frames late.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fx/convolution/pleatra_prepare_state.h"
#include "fx/convolution/pleatra_request_service.h"
#include "fx/convolution/pleatra_state_slot.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/value_ramp.h"
#include "fx/eq/dsp_eq_item.h"
#include "sys/spin_lock.h"

namespace quendel::filez {
class audio_pools;
class audio_load_context;
} // namespace quendel::filez

namespace dsp::sampler {

// The values every edition keeps in its chunk and builds from.
struct pleatra_settings {
    uint32_t option_bits = 0;
    float pre_delay = 0, size = 100, tail = 50, tail_curve = 0, hi_cut = 20000;
    float dry = -120, wet = 0, position = 0, distance = 37;
    // band 1, band 2 (peaks), low shelf, hi shelf: frequency, gain, bandwidth
    std::array<std::array<float, 3>, 4> bands{{{500, 0, 0.8f}, {4500, 0, 0.8f}, {60, 0, 1.0f}, {12000, 0, 1.0f}}};
    float output = 0;
    float pitch = 0, tempo = 100, original_bpm = 0;
    int32_t impulse_layout = -1; // -1: none stored
    std::string impulse_url;
    std::string preset_url;
    std::array<std::string, 5> texts;
};

// Marks the calling thread as the editor's: only there does a failure to queue a preparation
// show the "Alert!" box; elsewhere it is logged.
void pleatra_mark_editor_thread() noexcept;

class pleatra_dsp_fx_module_base : public dsp_fx_module, protected pleatra_request_client {
public:
    enum option_bit : uint32_t {
        bit_view_page = 1u << 0,
        bit_room = 1u << 1,
        bit_eq = 1u << 2,
        bit_view_page_2 = 1u << 3,
        bit_matrix = 1u << 4,
        bit_reverse = 1u << 5,
        bit_synthesis = 1u << 6,
        bit_sync = 1u << 7,
        bit_keep_dry_wet = 1u << 8,
    };
    static constexpr uint64_t pre_delay_ring_frames = 55000;
    static constexpr uint64_t position_ring_frames = 110000;
    // Blocks longer than this are processed in pieces; the wet buffers never grow.
    static constexpr uint32_t piece_frames = 1024;
    static constexpr float wet_scale = 0.115f;
    static constexpr const char* info_placeholder = "click here to enter your info text...";

    ~pleatra_dsp_fx_module_base() override;

    // ---- impulse ----
    // Loads through the audio pools when the URL differs or none is loaded; a failure changes
    // nothing. Starts a preparation.
    void load_impulse(const std::string& url, quendel::filez::audio_load_context* context);
    // The impulse itself (a loader's result, or generated audio in tests): layout from its
    // channel count, then a preparation.
    void set_impulse(const pleatra_source& impulse, const std::string& url);
    const std::string& get_impulse_url() const noexcept { return impulse_url_; }
    bool has_impulse() const;
    // A person's choice (the impulse menus, a drop): the file at exactly this URL, read by its
    // reader with no search elsewhere and no dialog. A different URL starts from the neutral
    // shape (no pre delay, full size, tail 50, open hi cut, straight curve) and the impulse
    // page; the same URL keeps every setting and takes its file anew only when it changed.
    // Throws err::runtime_error naming the file, with the reader's words, when it does not
    // load; the module then keeps the impulse it had. An empty URL changes nothing.
    void select_impulse(const std::string& url);
    void release_data() override;
    void reload_data(quendel::filez::audio_load_context* context) override;

    // Starts a preparation with this module's values. On the audio thread it only asks the
    // request service for one.
    void prepare_impulse();
    // True while a preparation asked for on the audio thread has not been started.
    bool has_preparation_request() const noexcept { return preparation_wanted_.load(std::memory_order_acquire); }
    virtual pleatra_prepare_values make_prepare_values() const = 0;

    // ---- values and editor operations ----
    uint32_t get_option_bits() const noexcept { return option_bits_.load(); }
    void set_option_bits(uint32_t bits) noexcept { option_bits_ = bits; }
    bool has_option(uint32_t bit) const noexcept { return (option_bits_.load() & bit) != 0; }
    void set_option(uint32_t bit, bool on) noexcept;
    // The placement page (bit 0) shown when x is exactly 1.
    void set_view_flag(float x) noexcept;
    void request_hi_cut_update(uint8_t on) noexcept { hi_cut_update_ = on; }
    void set_pre_delay_normalized(float x);
    void set_size_normalized(float x);
    void set_tail_normalized(float x);
    void set_tail_curve_normalized(float x);
    void set_dry_gain_normalized(float x) noexcept;
    void set_wet_gain_normalized(float x) noexcept;
    void set_distance_normalized(float x) noexcept;
    void set_position_normalized(float x) noexcept;
    void set_impulse_channel_info(const audio_channel_info& info);
    void set_string(uint32_t index, const std::string& text);
    const std::string& get_string(uint32_t index) const noexcept { return texts_[index]; }
    // Copies for the editor, taken under the module's lock: a preset, a program change or a
    // drop on another thread may replace the strings meanwhile.
    std::string copy_impulse_url() const;
    // A counted reference to the impulse's source (none while no impulse is loaded).
    pleatra_source copy_impulse() const;
    std::string copy_string(uint32_t index) const;

    // ---- the editor's shaping edits ----
    enum class shape_value { pre_delay, size, tail, tail_curve };
    // The value is stored and the shape marked changed at once; the preparation follows on a
    // worker (the module's own thread, or the request service's shared one), never on the
    // caller's thread: at most one runs, the last value wins.
    void edit_shape_normalized(shape_value which, float x);
    // Asks the request service for a preparation with the module's values.
    void request_preparation() noexcept;
    // Hi cut 200..20000 Hz in 1 Hz steps; the audio path recomputes its filter, the impulse
    // stays prepared as it is.
    void set_hi_cut_normalized(float x) noexcept;
    // The impulse's displays redraw while set: the impulse or its shaping values changed.
    bool is_shape_changed() const noexcept { return shape_changed_.load() != 0; }
    void mark_shape_changed() noexcept { shape_changed_ = 1; }
    void clear_shape_changed() noexcept { shape_changed_ = 0; }

    float get_pre_delay_ms() const noexcept { return pre_delay_.get_ms(); }
    float get_size() const noexcept { return size_.get(); }
    float get_tail() const noexcept { return tail_.get(); }
    float get_tail_curve() const noexcept { return tail_curve_.get(); }
    float get_hi_cut() const noexcept { return hi_cut_.get(); }
    float get_dry_db() const noexcept { return dry_.get_db(); }
    float get_wet_db() const noexcept { return wet_.get_db(); }
    float get_position() const noexcept { return position_.get(); }
    float get_distance() const noexcept { return distance_.get(); }
    float get_output_db() const noexcept { return output_.get_db(); }
    const dsp_eq_item& get_band(uint32_t i) const noexcept { return *bands_[i]; }
    // Band 1, band 2, low shelf, hi shelf: bit 0 of the band's flags alone.
    void set_band_on(uint32_t i, bool on) noexcept {
        if (i < bands_.size()) bands_[i]->set_on(on);
    }
    const dsp_eq_item& get_shelf(uint32_t i) const noexcept { return *shelves_[i]; }
    audio_channel_info get_impulse_channel_info() const noexcept;
    // A prepared state is installed (it keeps playing while the next one is prepared).
    bool is_ready() const noexcept { return ready_.load(std::memory_order_acquire); }
    float get_rate_ratio_gain() const noexcept { return rate_ratio_gain_; }
    float get_hi_cut_b0() const noexcept { return b0_; }
    float get_hi_cut_a1() const noexcept { return a1_; }
    const pleatra_handover& get_handover() const noexcept { return *handover_; }
    bool has_own_thread() const noexcept { return task_ != nullptr; }
    async_pleatra_task* get_preparation_task() const noexcept { return task_.get(); }
    // Destroys what the audio thread let go of (the request service does it after every drop;
    // preparations do it too).
    void collect_released() noexcept { handover_->collect(); }
    // The audio side's states; for tests and the crossfade's measurements.
    const pleatra_state_slot& get_state_slot() const noexcept { return states_; }

    // ---- the effect slots ----
    void set_channel_info(const audio_channel_info& info) override;
    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;
    void process_bypassed(uint32_t frames, render_buffers& ctx) override;
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override { return index == -1 || index == 5 || index == 6; }

    // Gain law of the dry and wet faders: 2^((120 cbrt(v) - 120) / 6), v clamped to 0..1.
    static float fader_gain(float v) noexcept;
    // Distance factors of the dry and wet paths at distance d (0..1).
    static float distance_dry_factor(float d) noexcept;
    static float distance_wet_factor(float d) noexcept;
    // The hi-cut coefficients (b0, a1) at a frequency and rate.
    static std::array<float, 2> hi_cut_coefficients(float hz, float rate) noexcept;

protected:
    pleatra_dsp_fx_module_base(const std::string& name, int32_t id, uint32_t flags, const pleatra_settings& s,
                               float pre_delay_minimum, quendel::filez::audio_pools* pools, bool own_thread);

    // The settings as stored; strings and URLs included.
    pleatra_settings get_settings() const;
    // Values, bands, ramps and strings of another module (the editions' assignments).
    void copy_values(const pleatra_dsp_fx_module_base& source, bool with_gains);
    // The chunk's common part, bytes 0 to 267 and the URL at 384; writes `strings` strn chunks
    // after `tail_offset` and returns the end. Returns null when capacity is too small.
    uint8_t* write_common_chunk(void* buffer, uint32_t capacity, int32_t state_version) const;
    // The six 'strn' chunks: five texts and the preset URL.
    uint32_t strings_size() const noexcept;
    static uint32_t write_strings(uint8_t* at, const std::array<std::string, 5>& texts, const std::string& preset);
    // The same from a copy of the texts taken under the module's lock, written only when it
    // fits into the buffer's end (the editor may retype a text while the host saves).
    bool write_strings_within(uint8_t* at, const uint8_t* end, const std::string& preset) const;
    // Reads the common part; false for a chunk that is not whole. version is the state version.
    static bool read_common_chunk(const chunks::chunk& chunk, pleatra_settings& s, uint32_t& url_end);
    // The 'strn' sub-chunks from an offset of the whole chunk to its end.
    static void read_strings(const chunks::chunk& chunk, uint64_t offset, pleatra_settings& s);
    // The source's impulse without a preparation: shared when the source holds one, else
    // loaded through the pools. Where neither gives one to a module without an impulse, the URL
    // is kept, to be saved again and loaded by reload_data. An empty URL changes nothing.
    void take_impulse_of(const pleatra_dsp_fx_module_base& source);
    // Through the pools; none (logged) when it does not load. canonical receives the URL as
    // the pools name it.
    pleatra_source find_impulse(const std::string& url, quendel::filez::audio_load_context& context,
                                std::string& canonical) const;
    // The stored layout, when it is one of the table's.
    void apply_stored_layout(int32_t layout, bool prepare);

    // Number of parameters and the pre delay's range, per edition.
    virtual int32_t parameter_limit() const noexcept = 0;
    virtual bool supports_matrix() const noexcept = 0;
    // The audio thread's chance to raise a tempo request (pro edition).
    virtual void before_block() noexcept {}
    // Each edition joins the request service once it is whole and leaves it before it is taken
    // apart (the service calls make_prepare_values).
    void join_request_service();
    void leave_request_service() noexcept;
    // On the request service's thread: frees what the audio thread let go of and starts the
    // preparation the audio thread asked for.
    void serve_requests(async_pleatra_task& shared) override;

    pleatra_prepare_values common_prepare_values() const;
    void start_job(const pleatra_prepare_values& values);
    // On a given worker, or here (null) with the install under the process lock.
    void start_job_on(const pleatra_prepare_values& values, async_pleatra_task* task);
    // Under the process lock: the newest finished state, swapped in.
    void install_newest() noexcept;
    void reset_signal() noexcept;
    // The impulse is gone: what was prepared from it stops playing (between two blocks).
    void drop_prepared_states() noexcept;
    void process_piece(float* const* channels, uint32_t offset, uint32_t n, render_buffers& ctx);
    // The wet input of every mapped channel (set a) through one state's convolvers into out.
    void convolve(pleatra_prepare_state& state, const std::array<float*, pleatra_max_channels>& a,
                  const std::array<float*, pleatra_max_channels>& out, const std::array<int32_t, pleatra_max_channels>& mapped,
                  uint32_t k_channels, uint32_t n);
    void prepare_keeping_layout();
    // The rings and transforms of the signal path, made once, before the first preparation
    // (never on the audio thread).
    void make_signal_memory();
    // An editor or automation value whose change prepares the impulse anew.
    void set_and_prepare(values::dsp_parameter& value, float x);
    // The editor's form: stored at once, prepared on a worker.
    void edit_and_request(values::dsp_parameter& value, float x);
    // The constructors' load: through the caller's context, or a silent one of the pools.
    void load_stored_impulse(const std::string& url, quendel::filez::audio_load_context* context);

    mutable platform::sys::spin_lock impulse_lock_;
    mutable platform::sys::spin_lock process_lock_;
    quendel::filez::audio_pools* pools_;
    std::unique_ptr<async_pleatra_task> task_;
    real_fft prepare_fft_;

    shared_field<uint32_t> option_bits_;
    values::time_frames<10> pre_delay_;
    values::straight_float<0, 100, 10> size_, tail_;
    values::straight_float<-100, 100, 10> tail_curve_;
    values::straight_float<200, 20000, 1> hi_cut_;
    values::volume<-120, 0, 10> dry_, wet_;
    values::straight_float<-100, 100, 10> position_;
    values::straight_float<0, 100, 10> distance_;
    values::volume<-24, 24, 10> output_;
    shared_field<uint8_t> hi_cut_update_{1};
    shared_field<uint8_t> shape_changed_{1};
    std::atomic<bool> ready_{false};
    std::atomic<bool> preparation_wanted_{false};
    std::atomic<bool> signal_memory_{false};
    std::mutex signal_memory_lock_;
    bool in_request_service_ = false;
    std::atomic<uint64_t> impulse_info_; // layout id and channel count, packed
    std::atomic<uint32_t> impulse_channels_{0}; // of the last impulse taken, kept across a release

    pleatra_source impulse_;
    std::string impulse_url_;
    std::array<std::string, 5> texts_;

    std::array<std::unique_ptr<dsp_eq_item>, 4> bands_;
    std::array<std::unique_ptr<dsp_eq_item>, 2> shelves_;
    value_ramp dry_ramp_, wet_ramp_, distance_ramp_, output_ramp_;
    dsp::modifier::value_modifier_list dry_modifiers_, wet_modifiers_;

    pleatra_handover_ptr handover_;
    pleatra_state_slot states_; // after the hand-over it refers to
    real_fft process_fft_;
    float rate_ratio_gain_ = 1.0f;
    float b0_ = 1.0f, a1_ = 0.0f;

    // Signal state, touched only by the audio thread (and by reset under the process lock).
    // Wet sets: A the reverb input and then its output, B the playing state's output, C the
    // output of the state being faded out.
    std::array<aligned_floats, pleatra_max_channels> pre_rings_, position_rings_, wet_a_, wet_b_, wet_c_;
    std::array<uint64_t, pleatra_max_channels> pre_index_{}, position_index_{};
    std::array<float, pleatra_max_channels> hi_cut_x_{}, hi_cut_y_{};
    aligned_floats dry_gains_, wet_gains_, modulation_;
};

} // namespace dsp::sampler
