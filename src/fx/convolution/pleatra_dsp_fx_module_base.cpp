#include "fx/convolution/pleatra_dsp_fx_module_base.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>

#include "audio/cache/audio_sample_source.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_error.h"
#include "base/log/logbook.h"
#include "base/memory/data.h"
#include "base/platform/dialogs.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/modulation_list.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {

constexpr const char* long_names[] = {
    "pre delay",        "size",           "tail",           "tail curve",          "hi cut",
    "dry gain",         "wet gain",       "band 1 frequency", "band 1 gain",       "band 1 bandwidth",
    "band 2 frequency", "band 2 gain",    "band 2 bandwidth", "low shelf frequency", "low shelf gain",
    "hi shelf frequency", "hi shelf gain", "output gain",    "pitch",               "tempo",
    "original bpm",     "sync",           "reverse",
};
constexpr const char* short_names[] = {
    "pre delay",  "size",      "tail",         "tail curve", "hi cut",     "dry",         "wet",  "b. 1 freq.",
    "b. 1 gain",  "b. 1 bw",   "b. 2 freq.",   "b. 2 gain",  "b. 2 bw",    "low s. freq.", "low s. gain",
    "hi s. freq.", "hi s. gain", "out gain",   "pitch",      "tempo",      "orig. bpm",   "sync", "reverse",
};

constexpr int32_t band_kinds[4] = {dsp_eq_item::peak, dsp_eq_item::peak, dsp_eq_item::low_shelf,
                                   dsp_eq_item::high_shelf};
constexpr float room_threshold = 0.37f;

uint64_t pack_info(const audio_channel_info& info) noexcept {
    return (uint64_t(uint32_t(info.get_layout_id())) << 32) | uint32_t(info.get_channel_count());
}

audio_channel_info unpack_info(uint64_t packed) noexcept {
    return audio_channel_info(int32_t(uint32_t(packed >> 32)), int32_t(uint32_t(packed)));
}

float fader_position(float db) noexcept {
    const float v = (db + 120.0f) / 120.0f;
    return v * v * v;
}

// Set by the editor on its own thread: only there may a failure ask a person.
thread_local bool editor_thread = false;

void log_line(const std::string& text) {
    corvath::logbook::message("pleatra: " + text, corvath::log_error, corvath::log_to_file | corvath::log_to_console);
}

} // namespace

void pleatra_mark_editor_thread() noexcept { editor_thread = true; }

// ---- construction ---------------------------------------------------------------------------

pleatra_dsp_fx_module_base::pleatra_dsp_fx_module_base(const std::string& name, int32_t id, uint32_t flags,
                                                       const pleatra_settings& s, float pre_delay_minimum,
                                                       quendel::filez::audio_pools* pools, bool own_thread)
    : dsp_fx_module(name, id, flags, s.preset_url, default_sample_rate), pools_(pools),
      option_bits_(s.option_bits),
      // Stored values that are not numbers or out of range land where the value classes put them.
      pre_delay_(s.pre_delay, default_sample_rate, pre_delay_minimum, 300.0f), size_(s.size), tail_(s.tail),
      tail_curve_(s.tail_curve), hi_cut_(s.hi_cut), dry_(s.dry), wet_(s.wet), position_(s.position),
      distance_(s.distance), output_(s.output),
      impulse_info_(pack_info(audio_channel_info(1))), texts_(s.texts), handover_(new pleatra_handover),
      states_(*handover_) {
    for (uint32_t i = 0; i < 4; ++i) {
        const auto& b = s.bands[i];
        bands_[i] = std::make_unique<dsp_eq_item>(band_kinds[i], dsp_eq_item::flag_on, b[0], b[1], b[2],
                                                  default_sample_rate);
    }
    shelves_[0] = std::make_unique<dsp_eq_item>(dsp_eq_item::low_shelf, dsp_eq_item::flag_on, 160.0f, 0.0f, 1.0f,
                                                default_sample_rate);
    shelves_[1] = std::make_unique<dsp_eq_item>(dsp_eq_item::high_shelf, dsp_eq_item::flag_on, 12000.0f, 0.0f, 1.0f,
                                                default_sample_rate);
    dry_ramp_.jump_to(fader_position(dry_.get_db()));
    wet_ramp_.jump_to(fader_position(wet_.get_db()));
    distance_ramp_.jump_to(distance_.get() / 100.0f);
    output_ramp_.jump_to(output_.get_gain());
    dry_gains_.allocate(piece_frames);
    wet_gains_.allocate(piece_frames);
    modulation_.allocate(piece_frames);
    if (own_thread) task_ = std::make_unique<async_pleatra_task>();
    reset_signal();
}

// Every layer owns a reverb, most of them never given an impulse: the rings (about 6 MB) and
// the transforms are made before the first preparation, off the audio thread, which reads
// them only once a prepared state is installed.
void pleatra_dsp_fx_module_base::make_signal_memory() {
    if (signal_memory_.load(std::memory_order_acquire)) return;
    std::array<aligned_floats, pleatra_max_channels> pre, position, a, b, c;
    for (uint64_t u = 0; u < pleatra_max_channels; ++u) {
        pre[u].allocate(pre_delay_ring_frames);
        position[u].allocate(position_ring_frames);
        a[u].allocate(piece_frames);
        b[u].allocate(piece_frames);
        c[u].allocate(piece_frames);
    }
    std::lock_guard<std::mutex> one_maker(signal_memory_lock_);
    if (signal_memory_.load(std::memory_order_relaxed)) return;
    process_fft_.init();
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
        for (uint64_t u = 0; u < pleatra_max_channels; ++u) {
            pre_rings_[u].swap(pre[u]);
            position_rings_[u].swap(position[u]);
            wet_a_[u].swap(a[u]);
            wet_b_[u].swap(b[u]);
            wet_c_[u].swap(c[u]);
        }
        pre_index_.fill(0);
        position_index_.fill(0);
    }
    signal_memory_.store(true, std::memory_order_release);
}

pleatra_dsp_fx_module_base::~pleatra_dsp_fx_module_base() {
    // The editions have left the request service; the thread ends (its queued jobs dropped)
    // before the states and convolvers go.
    task_.reset();
    handover_->clear();
}

void pleatra_dsp_fx_module_base::join_request_service() {
    pleatra_request_service::instance().add(this);
    in_request_service_ = true;
}

void pleatra_dsp_fx_module_base::leave_request_service() noexcept {
    if (!in_request_service_) return;
    pleatra_request_service::instance().remove(this);
    in_request_service_ = false;
}

void pleatra_dsp_fx_module_base::serve_requests(async_pleatra_task& shared) {
    if (states_.take_collect_request()) handover_->collect();
    if (!preparation_wanted_.exchange(false, std::memory_order_acq_rel)) return;
    try {
        start_job_on(make_prepare_values(), task_ ? task_.get() : &shared);
    } catch (const std::exception& e) {
        log_line(std::string("the impulse preparation asked for by automation failed: ") + e.what());
    }
}

// ---- impulse ----------------------------------------------------------------------------------

bool pleatra_dsp_fx_module_base::has_impulse() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    return static_cast<bool>(impulse_);
}

void pleatra_dsp_fx_module_base::load_impulse(const std::string& url, quendel::filez::audio_load_context* context) {
    if (url.empty() || !pools_ || !context) return;
    if (url == impulse_url_ && has_impulse()) return;
    std::string canonical = url;
    const pleatra_source source = find_impulse(url, *context, canonical);
    if (source) set_impulse(source, canonical);
}

pleatra_source pleatra_dsp_fx_module_base::find_impulse(const std::string& url, quendel::filez::audio_load_context& context,
                                                        std::string& canonical) const {
    pleatra_source source;
    try {
        quendel::filez::sample_url parsed(url);
        auto found = pools_->get_audio(context, parsed, true);
        if (!found) return {};
        source = pleatra_source(found.get());
        canonical = parsed.to_string();
    } catch (const std::exception& e) {
        log_line("the impulse \"" + url + "\" cannot be loaded: " + e.what());
        return {};
    }
    if (source->get_length() <= 0) return {};
    return source;
}

void pleatra_dsp_fx_module_base::take_impulse_of(const pleatra_dsp_fx_module_base& source) {
    pleatra_source theirs;
    std::string url;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(source.impulse_lock_);
        theirs = source.impulse_;
        url = source.impulse_url_;
    }
    if (url.empty() || (url == impulse_url_ && has_impulse())) return;
    if (!theirs && pools_) {
        quendel::filez::audio_load_context fresh(*pools_, false);
        theirs = find_impulse(url, fresh, url);
    }
    pleatra_source previous;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    if (theirs) {
        impulse_url_ = url;
        previous = std::move(impulse_);
        impulse_ = std::move(theirs);
    } else if (!impulse_) {
        // Not loaded here: the URL stays, to be saved again and loaded by reload_data.
        impulse_url_ = url;
    }
}

void pleatra_dsp_fx_module_base::set_impulse(const pleatra_source& impulse, const std::string& url) {
    if (!impulse) return;
    const auto channels = int32_t(impulse->get_channels());
    const int32_t limit = int32_t(pleatra_max_channels);
    int32_t k = channels;
    if (channels > 2 && has_option(bit_matrix) && supports_matrix()) k = int32_t(std::sqrt(double(channels)) + 0.1);
    if (k > limit) {
        log_line("the impulse \"" + url + "\" has " + std::to_string(channels) + " channels; the first " +
                 std::to_string(limit) + " are used");
        k = limit;
    }
    const audio_channel_info layout =
        k == get_channel_info().get_channel_count() ? get_channel_info() : audio_channel_info::from_channel_count(k);
    pleatra_source previous;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
        impulse_url_ = url;
        previous = std::move(impulse_);
        impulse_ = impulse;
        impulse_info_.store(pack_info(layout), std::memory_order_relaxed);
        impulse_channels_.store(uint32_t(channels), std::memory_order_relaxed);
    }
    mark_shape_changed();
    prepare_impulse();
    set_changed();
}

void pleatra_dsp_fx_module_base::select_impulse(const std::string& url) {
    if (url.empty()) return;
    if (!pools_) throw err::runtime_error("pleatra impulse: no audio pools to load from\n" + url);
    // Exactly the chosen file, read by its reader: no search elsewhere, no dialog of the
    // loader's, so a file that does not read ends in the one error of the caller.
    const quendel::filez::sample_url chosen(url);
    const std::string failed = "Cannot load the audio file \"" + chosen.get_file_name() + "\"!\n";
    // A link that leads nowhere (a loop of links, a folder without access) is said as the
    // system says it, not as a file that is missing.
    if (const files::filepath file = pools_->get_file_access().get_file_reference_for_url(url); file.is_valid()) {
        struct stat info;
        if (::stat(file.get_path().c_str(), &info) != 0 && errno != ENOENT)
            throw err::runtime_error(failed + files::error::system_reason(errno) + "\nfull path: \"" +
                                     file.get_path() + "\"");
    }
    std::string reason;
    const quendel::filez::counted_source found = pools_->get_audio(chosen, true, reason);
    if (!found || found->get_length() <= 0)
        throw err::runtime_error(failed + (found ? std::string("the file holds no audio frames") : reason));
    // The file as the module holds it already (the pools give the same source while the file
    // keeps its size and time): the module as it was.
    const pleatra_source source(found.get());
    if (url == copy_impulse_url() && copy_impulse().get() == source.get()) return;
    if (url != copy_impulse_url()) {
        pre_delay_.set(0.0f);
        size_.set(100.0f);
        tail_.set(50.0f);
        hi_cut_.set(20000.0f);
        tail_curve_.set(0.0f);
        set_option(bit_view_page | bit_view_page_2, false);
    }
    set_impulse(source, url);
    request_hi_cut_update(1);
}

void pleatra_dsp_fx_module_base::set_view_flag(float x) noexcept { set_option(bit_view_page, x == 1.0f); }

void pleatra_dsp_fx_module_base::release_data() {
    pleatra_source dropped;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    dropped = std::move(impulse_);
}

void pleatra_dsp_fx_module_base::reload_data(quendel::filez::audio_load_context* context) {
    const audio_channel_info layout = get_impulse_channel_info();
    const uint32_t channels_before = impulse_channels_.load(std::memory_order_relaxed);
    const std::string url = copy_impulse_url();
    if (url.empty() || !pools_ || !context) return;
    // The pools read a file that changed since anew; a file that no longer reads leaves the
    // module without an impulse, and nothing prepared from the old one plays on.
    load_impulse(url, context);
    if (!has_impulse()) {
        drop_prepared_states();
        mark_shape_changed();
        set_changed();
        return;
    }
    // The layout chosen for the impulse stays while the file keeps its channels.
    if (impulse_channels_.load(std::memory_order_relaxed) == channels_before &&
        impulse_info_.exchange(pack_info(layout), std::memory_order_relaxed) != pack_info(layout))
        prepare_impulse();
}

void pleatra_dsp_fx_module_base::drop_prepared_states() noexcept {
    {
        // Pointer work only: the states go to the reclaimer, freed below off the audio thread.
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
        // A preparation of the old impulse still running hands nothing over when it ends.
        handover_->retire();
        states_.let_go_all();
        ready_.store(false, std::memory_order_release);
    }
    handover_->collect();
}

audio_channel_info pleatra_dsp_fx_module_base::get_impulse_channel_info() const noexcept {
    return unpack_info(impulse_info_.load(std::memory_order_relaxed));
}

void pleatra_dsp_fx_module_base::set_impulse_channel_info(const audio_channel_info& info) {
    impulse_info_.store(pack_info(info), std::memory_order_relaxed);
    prepare_impulse();
    set_changed();
}

void pleatra_dsp_fx_module_base::apply_stored_layout(int32_t layout, bool prepare) {
    if (layout < 0 || layout >= audio_channel_info::layout_count) return;
    impulse_info_.store(pack_info(audio_channel_info(layout)), std::memory_order_relaxed);
    if (prepare) prepare_impulse();
}

void pleatra_dsp_fx_module_base::set_and_prepare(values::dsp_parameter& value, float x) {
    value.set_normalized(x);
    mark_shape_changed();
    prepare_keeping_layout();
}

void pleatra_dsp_fx_module_base::edit_shape_normalized(shape_value which, float x) {
    values::dsp_parameter* value = &size_;
    switch (which) {
    case shape_value::pre_delay: value = &pre_delay_; break;
    case shape_value::size: value = &size_; break;
    case shape_value::tail: value = &tail_; break;
    case shape_value::tail_curve: value = &tail_curve_; break;
    }
    edit_and_request(*value, x);
}

void pleatra_dsp_fx_module_base::edit_and_request(values::dsp_parameter& value, float x) {
    value.set_normalized(x);
    mark_shape_changed();
    request_preparation();
    set_changed();
}

void pleatra_dsp_fx_module_base::request_preparation() noexcept {
    preparation_wanted_.store(true, std::memory_order_release);
    raise_request();
}

void pleatra_dsp_fx_module_base::set_hi_cut_normalized(float x) noexcept {
    hi_cut_.set_normalized(std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f);
    request_hi_cut_update(1);
}

std::string pleatra_dsp_fx_module_base::copy_impulse_url() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    return impulse_url_;
}

pleatra_source pleatra_dsp_fx_module_base::copy_impulse() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    return impulse_;
}

std::string pleatra_dsp_fx_module_base::copy_string(uint32_t index) const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    return index < texts_.size() ? texts_[index] : std::string();
}

void pleatra_dsp_fx_module_base::load_stored_impulse(const std::string& url,
                                                     quendel::filez::audio_load_context* context) {
    if (context) {
        load_impulse(url, context);
    } else if (pools_ && !url.empty()) {
        quendel::filez::audio_load_context fresh(*pools_, false);
        load_impulse(url, &fresh);
    }
    // A URL that did not load is kept, to be saved again and loaded by reload_data.
    if (impulse_url_.empty()) impulse_url_ = url;
}

void pleatra_dsp_fx_module_base::prepare_keeping_layout() {
    const uint64_t layout = impulse_info_.load(std::memory_order_relaxed);
    prepare_impulse();
    impulse_info_.store(layout, std::memory_order_relaxed);
    set_changed();
}

pleatra_prepare_values pleatra_dsp_fx_module_base::common_prepare_values() const {
    pleatra_prepare_values v;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
        v.impulse = impulse_;
    }
    const float ms = pre_delay_.get_ms();
    if (ms < 0.0f && v.impulse) v.skip = uint64_t(double(-ms) * 0.001 * double(v.impulse->get_sample_rate()));
    v.impulse_info = get_impulse_channel_info();
    v.module_info = get_channel_info();
    v.sample_rate = get_sample_rate();
    v.size = size_.get();
    v.tail = tail_.get();
    v.tail_curve = tail_curve_.get();
    return v;
}

void pleatra_dsp_fx_module_base::prepare_impulse() {
    if (::audio::audio_thread_scope::active()) {
        // The values are recorded; the request service prepares with them off this thread.
        preparation_wanted_.store(true, std::memory_order_release);
        raise_request();
        return;
    }
    // A preparation asked for earlier is this one: the service would only prepare it again.
    preparation_wanted_.store(false, std::memory_order_release);
    if (!has_impulse()) return;
    start_job(make_prepare_values());
}

void pleatra_dsp_fx_module_base::start_job(const pleatra_prepare_values& values) {
    start_job_on(values, task_.get());
}

void pleatra_dsp_fx_module_base::start_job_on(const pleatra_prepare_values& values, async_pleatra_task* task) {
    if (!values.impulse) return;
    make_signal_memory();
    handover_->collect();
    if (!task) {
        // No thread of its own: prepare here, then swap the result in under the process lock.
        {
            async_pleatra_prepare_job job(values, handover_, prepare_fft_);
            job.execute_or_throw();
        }
        {
            platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
            install_newest();
        }
        handover_->collect();
        return;
    }
    memory::intrusive_ptr<synchronization::async_job> job(
        new async_pleatra_prepare_job(values, handover_, task->get_fft()));
    // Only the newest preparation matters: the ones not started yet go unrun. (A shared
    // worker serves other modules too: its queue is left alone.)
    if (task == task_.get()) task->clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            task->add_job(job);
            return;
        } catch (const std::exception& e) {
            if (attempt == 0) {
                // Only the editor's thread may wait; the request service serves other modules.
                if (editor_thread) std::this_thread::sleep_for(std::chrono::milliseconds(500));
                continue;
            }
            log_line(std::string("the impulse preparation cannot be queued: ") + e.what());
            if (editor_thread) platform::message_box(e.what(), "Alert!");
        }
    }
}

// ---- hand-over on the audio side ----------------------------------------------------------------

void pleatra_dsp_fx_module_base::install_newest() noexcept {
    // A pointer swap: the state's convolvers come with cleared rings, and the signal path
    // before them runs on, so nothing is cleared here.
    if (!states_.install_newest()) return;
    rate_ratio_gain_ = float(states_.playing()->get_rate_ratio());
    const audio_channel_info impulse = get_impulse_channel_info();
    if (impulse.get_layout_id() == 0 && get_channel_info().get_layout_id() != 0)
        impulse_info_.store(pack_info(get_channel_info()), std::memory_order_relaxed);
    ready_.store(true, std::memory_order_release);
}

// ---- values ----------------------------------------------------------------------------------

void pleatra_dsp_fx_module_base::set_option(uint32_t bit, bool on) noexcept {
    option_bits_.set_bits(bit, on);
}

void pleatra_dsp_fx_module_base::set_pre_delay_normalized(float x) { set_and_prepare(pre_delay_, x); }

void pleatra_dsp_fx_module_base::set_size_normalized(float x) { set_and_prepare(size_, x); }

void pleatra_dsp_fx_module_base::set_tail_normalized(float x) { set_and_prepare(tail_, x); }

void pleatra_dsp_fx_module_base::set_tail_curve_normalized(float x) { set_and_prepare(tail_curve_, x); }

void pleatra_dsp_fx_module_base::set_dry_gain_normalized(float x) noexcept {
    dry_.set_normalized(x);
    dry_ramp_.set_target(fader_position(dry_.get_db()));
}

void pleatra_dsp_fx_module_base::set_wet_gain_normalized(float x) noexcept {
    wet_.set_normalized(x);
    wet_ramp_.set_target(fader_position(wet_.get_db()));
}

void pleatra_dsp_fx_module_base::set_distance_normalized(float x) noexcept {
    distance_.set_normalized(x);
    distance_ramp_.set_target(distance_.get() / 100.0f);
}

void pleatra_dsp_fx_module_base::set_position_normalized(float x) noexcept { position_.set_normalized(x); }

void pleatra_dsp_fx_module_base::set_string(uint32_t index, const std::string& text) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    if (index < texts_.size()) texts_[index] = text;
}

float pleatra_dsp_fx_module_base::get_parameter(int32_t index) const {
    // -1 is the module itself, as the layer's own reverb switch addresses it.
    if (index == -1) return is_bypassed() ? 1.0f : 0.0f;
    if (index < 0 || index >= parameter_limit()) return -1.0f;
    switch (index) {
    case 0: return pre_delay_.get_normalized();
    case 1: return size_.get_normalized();
    case 2: return tail_.get_normalized();
    case 3: return tail_curve_.get_normalized();
    case 4: return hi_cut_.get_normalized();
    case 5: return dry_.get_normalized();
    case 6: return wet_.get_normalized();
    case 7: return bands_[0]->get_frequency_normalized();
    case 8: return bands_[0]->get_gain_normalized();
    case 9: return bands_[0]->get_bandwidth_normalized();
    case 10: return bands_[1]->get_frequency_normalized();
    case 11: return bands_[1]->get_gain_normalized();
    case 12: return bands_[1]->get_bandwidth_normalized();
    case 13: return bands_[2]->get_frequency_normalized();
    case 14: return bands_[2]->get_gain_normalized();
    case 15: return bands_[3]->get_frequency_normalized();
    case 16: return bands_[3]->get_gain_normalized();
    case 17: return output_.get_normalized();
    default: return -1.0f;
    }
}

parameter_reading pleatra_dsp_fx_module_base::read_parameter(int32_t index) const {
    // The bands: frequency, gain and bandwidth of the two peaks, frequency and gain of the shelves.
    if (index >= 7 && index <= 16) {
        const int32_t k = index - 7;
        const dsp_eq_item& band = *bands_[std::size_t(k < 6 ? k / 3 : 2 + (k - 6) / 2)];
        const int32_t what = k < 6 ? k % 3 : (k - 6) % 2;
        if (what == 0) return parameter_reading::of(band.get_frequency(), 0, "Hz");
        if (what == 1) return parameter_reading::of(band.get_gain_db(), 1, "dB");
        return parameter_reading::of(band.get_bandwidth(), 1, "");
    }
    switch (index) {
    case 0: return parameter_reading::of_time(pre_delay_.get_ms());
    case 1: return parameter_reading::of(size_.get(), 1, "%");
    case 2: return parameter_reading::of(tail_.get(), 1, "%");
    case 3: return parameter_reading::of(tail_curve_.get(), 1, "%");
    case 4: return parameter_reading::of(hi_cut_.get(), 0, "Hz");
    case 5: return parameter_reading::of(dry_.get_db(), 1, "dB");
    case 6: return parameter_reading::of(wet_.get_db(), 1, "dB");
    case 17: return parameter_reading::of(output_.get_db(), 1, "dB");
    default: return dsp_fx_module::read_parameter(index);
    }
}

void pleatra_dsp_fx_module_base::set_parameter(int32_t index, float value) {
    switch (index) {
    case -1: set_bypass_value(value); return;
    case 0: set_pre_delay_normalized(value); break;
    case 1: set_size_normalized(value); break;
    case 2: set_tail_normalized(value); break;
    case 3: set_tail_curve_normalized(value); break;
    case 4:
        hi_cut_.set_normalized(value);
        hi_cut_update_ = 1;
        break;
    case 5: set_dry_gain_normalized(value); break;
    case 6: set_wet_gain_normalized(value); break;
    case 7: bands_[0]->set_frequency_normalized(value); break;
    case 8: bands_[0]->set_gain_normalized(value); break;
    case 9: bands_[0]->set_bandwidth_normalized(value); break;
    case 10: bands_[1]->set_frequency_normalized(value); break;
    case 11: bands_[1]->set_gain_normalized(value); break;
    case 12: bands_[1]->set_bandwidth_normalized(value); break;
    case 13: bands_[2]->set_frequency_normalized(value); break;
    case 14: bands_[2]->set_gain_normalized(value); break;
    case 15: bands_[3]->set_frequency_normalized(value); break;
    case 16: bands_[3]->set_gain_normalized(value); break;
    case 17:
        output_.set_normalized(value);
        output_ramp_.set_target(output_.get_gain());
        break;
    default: break;
    }
    set_changed();
}

const char* pleatra_dsp_fx_module_base::get_parameter_name(int32_t index) const {
    return index < parameter_limit() ? name_at(long_names, index) : "";
}

const char* pleatra_dsp_fx_module_base::get_parameter_short_name(int32_t index) const {
    return index < parameter_limit() ? name_at(short_names, index) : "";
}

void pleatra_dsp_fx_module_base::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 5)
        dry_modifiers_.add(std::move(modifier));
    else if (index == 6)
        wet_modifiers_.add(std::move(modifier));
}

void pleatra_dsp_fx_module_base::clear_modifiers() {
    dry_modifiers_.clear();
    wet_modifiers_.clear();
}

// ---- rate, layout, reset ---------------------------------------------------------------------

void pleatra_dsp_fx_module_base::set_channel_info(const audio_channel_info& info) {
    dsp_fx_module::set_channel_info(info);
    prepare_keeping_layout();
}

void pleatra_dsp_fx_module_base::set_sample_rate(float rate) {
    if (rate == get_sample_rate()) return;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
        dsp_fx_module::set_sample_rate(rate);
        pre_delay_.set_sample_rate(rate);
        const uint64_t length = value_ramp::tenth_of(rate);
        for (auto& band : bands_) {
            band->set_sample_rate(rate);
            band->set_ramp_length(length);
        }
        for (auto& shelf : shelves_) {
            shelf->set_sample_rate(rate);
            shelf->set_ramp_length(length);
        }
        for (value_ramp* ramp : {&dry_ramp_, &wet_ramp_, &distance_ramp_, &output_ramp_}) ramp->set_length(length);
        hi_cut_update_ = 1;
    }
    prepare_keeping_layout();
}

void pleatra_dsp_fx_module_base::reset() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
    reset_signal();
}

void pleatra_dsp_fx_module_base::reset_signal() noexcept {
    hi_cut_x_.fill(0.0f);
    hi_cut_y_.fill(0.0f);
    for (uint64_t c = 0; c < pleatra_max_channels; ++c) {
        pre_rings_[c].zero();
        position_rings_[c].zero();
        wet_a_[c].zero();
        wet_b_[c].zero();
        wet_c_[c].zero();
    }
    pre_index_.fill(0);
    position_index_.fill(0);
    states_.end_fade();
    if (pleatra_prepare_state* playing = states_.playing())
        for (auto& c : playing->convolvers()) c.reset();
    for (auto& band : bands_) band->clear_state();
    for (auto& shelf : shelves_) shelf->clear_state();
}

void pleatra_dsp_fx_module_base::process_bypassed(uint32_t frames, render_buffers& ctx) {
    (void)frames;
    (void)ctx;
    for (auto& band : bands_) band->process_bypassed();
}

// ---- arithmetic --------------------------------------------------------------------------------

float pleatra_dsp_fx_module_base::fader_gain(float v) noexcept {
    const float x = !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;
    return float(std::exp2((120.0 * std::cbrt(double(x)) - 120.0) / 6.0));
}

float pleatra_dsp_fx_module_base::distance_dry_factor(float d) noexcept {
    if (d <= room_threshold) return 1.0f + (float(std::exp2(3.0 / 6.0)) - 1.0f) * ((room_threshold - d) / room_threshold);
    return 1.0f + (float(std::exp2(-16.0 / 6.0)) - 1.0f) * d;
}

float pleatra_dsp_fx_module_base::distance_wet_factor(float d) noexcept {
    if (d <= room_threshold) return 1.0f + (float(std::exp2(1.0 / 6.0)) - 1.0f) * ((room_threshold - d) / room_threshold);
    return 1.0f + (float(std::exp2(-3.0 / 6.0)) - 1.0f) * d;
}

std::array<float, 2> pleatra_dsp_fx_module_base::hi_cut_coefficients(float hz, float rate) noexcept {
    if (!(rate > 0.0f)) return {1.0f, 0.0f};
    const double r = double(rate);
    const double b = 2.0 * std::atan(std::numbers::pi * double(hz) / r) * r;
    return {float(b / (2.0 * r + b)), float((b - 2.0 * r) / (2.0 * r + b))};
}

// ---- processing ----------------------------------------------------------------------------------

void pleatra_dsp_fx_module_base::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    before_block();
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
    install_newest();
    if (hi_cut_update_.load()) {
        hi_cut_update_ = 0;
        const auto c = hi_cut_coefficients(hi_cut_.get(), get_sample_rate());
        b0_ = c[0];
        a1_ = c[1];
    }
    if (!ready_.load(std::memory_order_acquire) || !states_.playing()) return;
    for (uint32_t offset = 0; offset < frames; offset += piece_frames)
        process_piece(channels, offset, std::min(piece_frames, frames - offset), ctx);
    // The hi-cut decays towards 0 in silence: keep it out of subnormal numbers.
    for (uint64_t u = 0; u < pleatra_max_channels; ++u) {
        if (std::fabs(hi_cut_x_[u]) < 1e-9f) hi_cut_x_[u] = 0.0f;
        if (std::fabs(hi_cut_y_[u]) < 1e-9f) hi_cut_y_[u] = 0.0f;
    }
    // A state let go of in this block is freed by the request service.
    if (states_.has_collect_request()) raise_request();
}

namespace {

// One gain curve of the mix: constant or per frame, in the cubic fader domain.
struct gain_curve {
    bool constant = true;
    float value = 0.0f;
};

gain_curve make_gain(const value_ramp::segment& fader, float f0, float f1, dsp::modifier::value_modifier_list& list,
                     float* modulation, float* out, uint32_t n, float extra, render_buffers& ctx) {
    float m = 0.0f;
    const bool dynamic = dsp::modifier::modulate_adding(list, modulation, m, n, ctx);
    using base = pleatra_dsp_fx_module_base;
    if (!dynamic) {
        const float g0 = f0 * base::fader_gain(fader.start + m) * extra;
        const float g1 = f1 * base::fader_gain(fader.end + m) * extra;
        if (g0 == g1) return {true, g0};
        const float step = (g1 - g0) / float(n);
        for (uint32_t k = 0; k < n; ++k) out[k] = g0 + float(k) * step;
        return {false, 0.0f};
    }
    const float fs = (f1 - f0) / float(n);
    const float rs = (fader.end - fader.start) / float(n);
    for (uint32_t k = 0; k < n; ++k)
        out[k] = (f0 + float(k) * fs) * base::fader_gain(fader.start + float(k) * rs + modulation[k]) * extra;
    return {false, 0.0f};
}

} // namespace

void pleatra_dsp_fx_module_base::process_piece(float* const* channels, uint32_t offset, uint32_t n,
                                               render_buffers& ctx) {
    constexpr uint32_t max_module_channels = 32;
    const audio_channel_info module = get_channel_info();
    const audio_channel_info impulse = get_impulse_channel_info();
    const uint32_t bits = option_bits_.load();
    const bool room = (bits & bit_room) != 0;
    const float rate = get_sample_rate();
    const auto module_channels = uint32_t(std::clamp(module.get_channel_count(), 0, int32_t(max_module_channels)));
    std::array<float*, max_module_channels> out{};
    for (uint32_t c = 0; c < module_channels; ++c) out[c] = channels[c] + offset;

    const value_ramp::segment distance = distance_ramp_.next_block(n);
    const value_ramp::segment dry_fader = dry_ramp_.next_block(n);
    const value_ramp::segment wet_fader = wet_ramp_.next_block(n);
    const value_ramp::segment output = output_ramp_.next_block(n);

    // Distance shelves on every channel of the module.
    const float shelf_db = room && distance.start > room_threshold ? (distance.start - room_threshold) * -4.7619047f : 0.0f;
    for (auto& shelf : shelves_) {
        shelf->set_gain_normalized((shelf_db + 24.0f) / 48.0f);
        shelf->process(out.data(), n, std::min(module_channels, dsp_eq_item::max_channels), ctx);
    }

    // Pre-stage: position delay and level, hi-cut, pre-delay ring.
    const uint32_t k_channels = uint32_t(std::clamp(impulse.get_channel_count(), 0, int32_t(pleatra_max_channels)));
    const uint64_t pre_frames = pre_delay_.get_ms() > 0.0f ? std::min(pre_delay_.get_frames(), pre_delay_ring_frames) : 0;
    const float position = position_.get();
    std::array<float*, pleatra_max_channels> a{}, b{};
    std::array<int32_t, pleatra_max_channels> mapped{};
    for (uint32_t u = 0; u < k_channels; ++u) {
        a[u] = wet_a_[u].data();
        b[u] = wet_b_[u].data();
        const int32_t speaker = audio_channel_info::position_of_channel(impulse.get_layout_id(), int32_t(u));
        const int32_t w = audio_channel_info::channel_of_position(module.get_layout_id(), speaker);
        mapped[u] = w >= 0 && uint32_t(w) < module_channels ? w : -1;
        if (mapped[u] < 0) continue;
        uint64_t delay = 0;
        float g = 1.0f, f = 1.0f;
        if (room && ((position > 0.0f && speaker == audio_channel_info::pos_l) ||
                     (position < 0.0f && speaker == audio_channel_info::pos_r))) {
            const float p = std::fabs(position);
            delay = std::min<uint64_t>(uint64_t(int64_t(rate * 0.000038f * p)), position_ring_frames);
            g = (100.0f - p) * 0.004388f + 0.5612f;
            f = (100.0f - p) * 0.0011f + 0.89f;
        }
        float* x_ring = position_rings_[u].data();
        float* p_ring = pre_rings_[u].data();
        uint64_t xi = position_index_[u] < position_ring_frames ? position_index_[u] : 0;
        uint64_t pi = pre_index_[u] < pre_delay_ring_frames ? pre_index_[u] : 0;
        float px = hi_cut_x_[u], py = hi_cut_y_[u];
        float* buffer = out[uint32_t(mapped[u])];
        float* wet = a[u];
        for (uint32_t k = 0; k < n; ++k) {
            const float x = x_ring[xi];
            x_ring[xi] = buffer[k];
            buffer[k] = x * g;
            if (++xi >= delay) xi = 0;
            const float y = (x + px) * b0_ - py * a1_;
            px = x;
            py = y;
            if (pre_frames >= 1) {
                wet[k] = p_ring[pi];
                p_ring[pi] = y * f;
                if (++pi >= pre_frames) pi = 0;
            } else {
                wet[k] = y * f;
            }
        }
        position_index_[u] = xi;
        pre_index_[u] = pi;
        hi_cut_x_[u] = px;
        hi_cut_y_[u] = py;
    }

    // Convolution into B; after an install the state played until then runs on into C for
    // its crossfade, both scaled to the rate ratio the wet gain applies.
    convolve(*states_.playing(), a, b, mapped, k_channels, n);
    if (pleatra_prepare_state* outgoing = states_.fading()) {
        std::array<float*, pleatra_max_channels> c{};
        for (uint32_t u = 0; u < k_channels; ++u) c[u] = wet_c_[u].data();
        convolve(*outgoing, a, c, mapped, k_channels, n);
        const float scale = rate_ratio_gain_ > 0.0f ? float(outgoing->get_rate_ratio()) / rate_ratio_gain_ : 1.0f;
        const uint64_t t0 = states_.fade_position();
        for (uint32_t u = 0; u < k_channels; ++u) {
            if (mapped[u] < 0) continue;
            for (uint32_t k = 0; k < n; ++k) {
                const pleatra_state_slot::fade_gains g = pleatra_state_slot::fade_at(t0 + k);
                b[u][k] = g.incoming * b[u][k] + g.outgoing * scale * c[u][k];
            }
        }
        states_.advance(n);
    }
    std::swap(a, b);

    if (bits & bit_eq)
        for (auto& band : bands_) band->process(a.data(), n, k_channels, ctx);

    // Dry and wet gains.
    const float dry_f0 = (room ? distance_dry_factor(distance.start) : 1.0f) * output.start;
    const float dry_f1 = (room ? distance_dry_factor(distance.end) : 1.0f) * output.end;
    const float wet_f0 = (room ? distance_wet_factor(distance.start) : 1.0f) * output.start;
    const float wet_f1 = (room ? distance_wet_factor(distance.end) : 1.0f) * output.end;
    float* dry = dry_gains_.data();
    float* wetg = wet_gains_.data();
    const gain_curve dry_gain =
        make_gain(dry_fader, dry_f0, dry_f1, dry_modifiers_, modulation_.data(), dry, n, 1.0f, ctx);
    const gain_curve wet_gain = make_gain(wet_fader, wet_f0, wet_f1, wet_modifiers_, modulation_.data(), wetg, n,
                                          wet_scale * rate_ratio_gain_, ctx);

    // Mix.
    for (uint32_t u = 0; u < k_channels; ++u) {
        if (mapped[u] < 0) continue;
        float* o = out[uint32_t(mapped[u])];
        const float* r = a[u];
        if (dry_gain.constant && wet_gain.constant) {
            for (uint32_t k = 0; k < n; ++k) o[k] = dry_gain.value * o[k] + wet_gain.value * r[k];
        } else {
            for (uint32_t k = 0; k < n; ++k) {
                const float d = dry_gain.constant ? dry_gain.value : dry[k];
                const float w = wet_gain.constant ? wet_gain.value : wetg[k];
                o[k] = d * o[k] + w * r[k];
            }
        }
    }
}

void pleatra_dsp_fx_module_base::convolve(pleatra_prepare_state& state, const std::array<float*, pleatra_max_channels>& a,
                                          const std::array<float*, pleatra_max_channels>& out,
                                          const std::array<int32_t, pleatra_max_channels>& mapped, uint32_t k_channels,
                                          uint32_t n) {
    auto& convolvers = state.convolvers();
    auto& data = state.data();
    if (state.get_values().matrix && supports_matrix()) {
        // Each output of the matrix summed from every input.
        for (uint32_t o = 0; o < k_channels; ++o) {
            if (mapped[o] < 0) continue;
            std::fill(out[o], out[o] + n, 0.0f);
            for (uint32_t i = 0; i < k_channels; ++i) {
                if (mapped[i] < 0) continue;
                const uint32_t s = o + i * k_channels;
                convolvers[s].process_adding(a[i], out[o], n, data[s].get(), process_fft_);
            }
        }
        return;
    }
    // An empty convolver passes its input: the copy stays where it writes nothing.
    for (uint32_t u = 0; u < k_channels; ++u) {
        if (mapped[u] < 0) continue;
        std::copy(a[u], a[u] + n, out[u]);
        convolvers[u].process(out[u], out[u], n, data[u].get(), process_fft_);
    }
}

// ---- assignment and chunk parts ---------------------------------------------------------------------

pleatra_settings pleatra_dsp_fx_module_base::get_settings() const {
    pleatra_settings s;
    s.option_bits = option_bits_.load();
    s.pre_delay = pre_delay_.get_ms();
    s.size = size_.get();
    s.tail = tail_.get();
    s.tail_curve = tail_curve_.get();
    s.hi_cut = hi_cut_.get();
    s.dry = dry_.get_db();
    s.wet = wet_.get_db();
    s.position = position_.get();
    s.distance = distance_.get();
    for (uint32_t i = 0; i < 4; ++i)
        s.bands[i] = {bands_[i]->get_frequency(), bands_[i]->get_gain_db(), bands_[i]->get_bandwidth()};
    s.output = output_.get_db();
    s.impulse_layout = get_impulse_channel_info().get_layout_id();
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
        s.impulse_url = impulse_url_;
        s.texts = texts_;
    }
    s.preset_url = get_preset_url();
    return s;
}

void pleatra_dsp_fx_module_base::copy_values(const pleatra_dsp_fx_module_base& source, bool with_gains) {
    pre_delay_.set(source.pre_delay_.get_ms());
    size_.set(source.size_.get());
    tail_.set(source.tail_.get());
    tail_curve_.set(source.tail_curve_.get());
    hi_cut_.set(source.hi_cut_.get());
    hi_cut_update_ = 1;
    position_.set(source.position_.get());
    distance_.set(source.distance_.get());
    output_.set(source.output_.get_db());
    if (with_gains) {
        dry_.set(source.dry_.get_db());
        wet_.set(source.wet_.get_db());
    }
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(process_lock_);
        for (uint32_t i = 0; i < 4; ++i) *bands_[i] = *source.bands_[i];
        for (uint32_t i = 0; i < 2; ++i) *shelves_[i] = *source.shelves_[i];
        distance_ramp_ = source.distance_ramp_;
        output_ramp_ = source.output_ramp_;
        if (with_gains) {
            dry_ramp_ = source.dry_ramp_;
            wet_ramp_ = source.wet_ramp_;
        }
        reset_signal();
    }
    std::array<std::string, 5> texts;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(source.impulse_lock_);
        texts = source.texts_;
    }
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    texts_ = std::move(texts);
}

uint32_t pleatra_dsp_fx_module_base::strings_size() const noexcept {
    uint64_t size = 6 * 16 + get_preset_url().size();
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
    for (const auto& t : texts_) size += t.size();
    return uint32_t(size);
}

uint32_t pleatra_dsp_fx_module_base::write_strings(uint8_t* at, const std::array<std::string, 5>& texts,
                                                   const std::string& preset) {
    uint64_t written = 0;
    for (uint32_t i = 0; i < 5; ++i) written += chunks::string_chunk::write_framed(at + written, i, texts[i]);
    written += chunks::string_chunk::write_framed(at + written, 5, preset);
    return uint32_t(written);
}

bool pleatra_dsp_fx_module_base::write_strings_within(uint8_t* at, const uint8_t* end, const std::string& preset) const {
    std::array<std::string, 5> texts;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(impulse_lock_);
        texts = texts_;
    }
    uint64_t needed = 6 * 16 + preset.size();
    for (const auto& t : texts) needed += t.size();
    if (needed > uint64_t(end - at)) return false;
    write_strings(at, texts, preset);
    return true;
}

uint8_t* pleatra_dsp_fx_module_base::write_common_chunk(void* buffer, uint32_t capacity, int32_t state_version) const {
    const uint32_t size = get_chunk_size();
    if (capacity < size) return nullptr;
    auto* chunk = static_cast<uint8_t*>(buffer);
    std::memset(chunk, 0, size);
    // The common header; this layout has no preset 'strn' at the end of a fixed record.
    chunks::store_tag(chunk, dfxm_tag);
    dfxm::put_word(chunk, dfxm::size_offset, size - 8);
    dfxm::put_word(chunk, dfxm::container_version_offset, fx_container_version);
    dfxm::put_int(chunk, dfxm::type_id_offset, get_type_id());
    dfxm::put_int(chunk, dfxm::state_version_offset, state_version);
    put_identity(chunk, get_id(), get_flags(), get_instance_name(), std::string(), get_name_limit());
    const pleatra_settings s = get_settings();
    dfxm::put_word(chunk, 96, s.option_bits);
    const float values[] = {s.pre_delay, s.size, s.tail, s.tail_curve, s.hi_cut, s.dry, s.wet, s.position, s.distance};
    for (uint32_t i = 0; i < 9; ++i) dfxm::put_float(chunk, 100 + 4 * i, values[i]);
    for (uint32_t i = 0; i < 4; ++i) bands_[i]->write_record(chunk + 136 + 32 * i);
    dfxm::put_float(chunk, 264, s.output);
    dfxm::put_word(chunk, 384, uint32_t(s.impulse_url.size()));
    std::memcpy(chunk + 388, s.impulse_url.data(), s.impulse_url.size());
    return chunk;
}

bool pleatra_dsp_fx_module_base::read_common_chunk(const chunks::chunk& chunk, pleatra_settings& s,
                                                   uint32_t& url_end) {
    const uint64_t total = chunk.get_size() + 8;
    if (total < 388) return false;
    const uint8_t* payload = chunk.get_bytes();
    // Offsets count from the tag, eight bytes before the payload.
    const auto word = [&](uint32_t offset) { return chunks::read_be32(payload + offset - 8); };
    const auto real = [&](uint32_t offset) {
        const uint32_t w = word(offset);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    };
    const uint32_t n = word(384);
    if (uint64_t(n) > total - 388) return false;
    s.option_bits = word(96);
    s.pre_delay = real(100);
    s.size = real(104);
    s.tail = real(108);
    s.tail_curve = real(112);
    s.hi_cut = real(116);
    s.dry = real(120);
    s.wet = real(124);
    s.position = real(128);
    s.distance = real(132);
    for (uint32_t i = 0; i < 4; ++i) s.bands[i] = {real(140 + 32 * i), real(144 + 32 * i), real(148 + 32 * i)};
    s.output = real(264);
    s.impulse_url.assign(reinterpret_cast<const char*>(payload + 380), n);
    url_end = 388 + n;
    return true;
}

void pleatra_dsp_fx_module_base::read_strings(const chunks::chunk& chunk, uint64_t offset, pleatra_settings& s) {
    const uint64_t total = chunk.get_size() + 8;
    if (offset < 8 || offset >= total) return;
    memory::data_ptr view(new memory::child_data_reference(chunk.get_data(), offset - 8, total - offset));
    const chunks::chunk_parser parser(view);
    for (auto it = parser.begin(); !it.at_end(); ++it) {
        if (it->get_tag() != chunks::string_chunk::tag) continue;
        try {
            const chunks::string_chunk text(*it);
            const uint32_t index = text.get_leading_word();
            if (index < 5)
                s.texts[index] = text.get_text();
            else if (index == 5)
                s.preset_url = text.get_text();
        } catch (const err::exception&) {
            // A text whose length runs past its chunk is skipped.
        }
    }
    if (s.texts[0] == info_placeholder) s.texts[0].clear();
}

} // namespace dsp::sampler
