#include "engine/tools/calibration_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/tools/block_operations.h"
#include "audio/tools/loop_region.h"
#include "audio/tools/sample_readers.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/channel_count.h"
#include "fx/utility/effect_load_worker.h"
#include "sys/spin_lock.h"
#include "voice/pitched_sample.h"

namespace dsp::sampler {

using platform::sys::scoped_lock;
using platform::sys::spin_lock;

namespace {
constexpr const char* k_names[] = {"volume", "channel", "source type"};
constexpr const char* k_short_names[] = {"vol.", "channel", "source"};
constexpr const char* k_files[] = {"package://Special/QW-SP-White Noise", "package://Special/QW-SP-Pink Noise",
                                   "package://special/QW-SP-Sine 1KHz"};
// What the readers read ahead of their position.
constexpr float k_pre_read_seconds = 0.3f;
// The longest test signal kept in memory (about 95 s at 44.1 kHz); a longer file loops its start.
constexpr int64_t k_longest_signal = int64_t(1) << 22;

// Position 43 has no speaker in any layout: it reads as all channels, as does anything a
// chunk holds outside the positions.
int32_t usable_channel(int32_t channel) noexcept {
    return channel >= 0 && channel < audio_channel_info::position_count ? channel : calibration_dsp_fx_module::all_channels;
}
int32_t usable_source(int32_t index) noexcept {
    return index >= calibration_dsp_fx_module::source_white_noise && index <= calibration_dsp_fx_module::source_sine
               ? index
               : calibration_dsp_fx_module::source_none;
}
// The view lists the sine first: position 0 the sine, 1 white noise, 2 pink noise.
int32_t position_of_source(int32_t index) noexcept {
    return index == calibration_dsp_fx_module::source_sine || index < 0 ? 0 : index + 1;
}
int32_t source_of_position(int32_t position) noexcept {
    return position <= 0 ? calibration_dsp_fx_module::source_sine : position - 1;
}

template <std::size_t... I>
std::array<audio::level_meter, sizeof...(I)> make_meters(std::index_sequence<I...>) {
    return {{(void(I), audio::level_meter(calibration_dsp_fx_module::meter_fall_rate))...}};
}
} // namespace

namespace {
// A test signal read whole into memory by its load: the audio thread plays it from there and
// never asks the sample cache for a page (which would load, allocate and wake the loader).
struct loaded_signal {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::unique_ptr<audio::static_buffer_sample_source> source;
    std::unique_ptr<Iterators::pitched_sample> reader; // destroyed first: it holds the source
};
} // namespace

// The test signal and its loading, shared with the load worker so that a module gone before
// its request is served leaves nothing dangling.
struct calibration_dsp_fx_module::source_slot : effect_load_request {
    // The source lock: the audio thread's read and the swap of a load.
    spin_lock lock;
    std::unique_ptr<loaded_signal> signal; // under lock
    int32_t index = source_none;          // under lock
    float file_rate = 44100.0f;           // under lock
    std::atomic<float> module_rate{default_sample_rate};
    std::atomic<uint32_t> loads{0};

    // One load at a time; the module's destructor waits for a running one and stops later ones.
    std::mutex load_mutex;
    bool cancelled = false;
    quendel::filez::audio_pools* pools = nullptr;
    // What the worker is to load when the request is raised.
    std::atomic<int32_t> requested{source_none};

    void serve() override {
        std::lock_guard<std::mutex> hold(load_mutex);
        if (cancelled || pools == nullptr) return;
        quendel::filez::audio_load_context context(*pools, false);
        load(requested.load(), context);
    }

    Iterators::pitched_sample* reader() const noexcept { return signal ? signal->reader.get() : nullptr; }

    // The caller holds load_mutex and is not the audio thread.
    void load(int32_t wanted, quendel::filez::audio_load_context& context) {
        if (context.aborted) return;
        {
            scoped_lock<spin_lock> hold(lock);
            if (wanted == index && signal) return;
        }
        std::unique_ptr<loaded_signal> made;
        float rate = 44100.0f;
        if (wanted != source_none) {
            if (pools == nullptr) return;
            quendel::filez::sample_url url(file_of(wanted));
            const quendel::filez::counted_source data = pools->get_audio(context, url, true);
            if (!data || data->get_length() <= 0 || data->get_sample_rate() == 0) return;
            rate = float(data->get_sample_rate());
            const int64_t length = std::min(data->get_length(), k_longest_signal);
            const audiofiles::audiofile_loop& stored = data->get_loop();
            // A file without a loop (or with one outside what is kept) loops whole.
            audio::loop_region loop =
                stored.mode != audiofiles::audiofile::loop_off && stored.start < stored.end && stored.end <= length
                    ? audio::loop_region::from_source_loop(stored)
                    : audio::loop_region(1, 0, int32_t(length), 0, 0);
            loop.set_mode(1);
            made = std::make_unique<loaded_signal>();
            const uint32_t count = std::max<uint32_t>(data->get_channels(), 1);
            made->channels.assign(count, std::vector<float>(std::size_t(length), 0.0f));
            for (auto& c : made->channels) made->pointers.push_back(c.data());
            try {
                Audio::tools::read(made->pointers.data(), 0, *data, count, 0, length);
            } catch (const std::exception&) {
                return; // a file that cannot be read whole leaves the signal as it was
            }
            made->source = std::make_unique<audio::static_buffer_sample_source>(made->pointers.data(), length, count, 0,
                                                                                 rate);
            made->reader = std::make_unique<Iterators::pitched_sample>(made->source.get(), 0,
                                                                       rate / module_rate.load(), k_pre_read_seconds,
                                                                       loop);
            loads.fetch_add(1, std::memory_order_relaxed);
        }
        {
            scoped_lock<spin_lock> hold(lock);
            signal.swap(made);
            index = wanted;
            file_rate = rate;
        }
        // The old signal goes here, outside the lock.
    }

    void drop() noexcept {
        std::unique_ptr<loaded_signal> old;
        scoped_lock<spin_lock> hold(lock);
        old.swap(signal);
    }
};

const char* calibration_dsp_fx_module::file_of(int32_t source_index) noexcept {
    return usable_source(source_index) == source_none ? nullptr : k_files[source_index];
}

calibration_dsp_fx_module::calibration_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     int32_t channel, int32_t source_index, float volume_db,
                                                     quendel::filez::audio_pools* pools,
                                                     quendel::filez::audio_load_context* context)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), volume_(volume_db),
      channel_(usable_channel(channel)), source_index_(usable_source(source_index)), pools_(pools),
      slot_(std::make_shared<source_slot>()), worker_(acquire_effect_load_worker()), gain_(volume_.get_gain(), value_ramp::tenth_of(default_sample_rate)),
      meters_(make_meters(std::make_index_sequence<meter_count>())) {
    slot_->pools = pools;
    worker_->add(slot_);
    reset();
    load_source(source_index_.load(), context);
    // The channel is checked when the layout is set: a module read from a chunk does not know
    // its chain's layout yet, and checking against the stereo default would lose the position.
}

std::unique_ptr<calibration_dsp_fx_module> calibration_dsp_fx_module::create_default(
    quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context) {
    return std::make_unique<calibration_dsp_fx_module>("calibration", 0, fx_open, all_channels, source_sine, -24.0f,
                                                       pools, context);
}

calibration_dsp_fx_module::~calibration_dsp_fx_module() {
    worker_->remove(slot_.get());
    std::lock_guard<std::mutex> hold(slot_->load_mutex);
    slot_->cancelled = true;
}

calibration_dsp_fx_module& calibration_dsp_fx_module::operator=(const calibration_dsp_fx_module& other) {
    if (this == &other) return *this;
    dsp_fx_module::operator=(other);
    volume_ = other.volume_;
    channel_ = other.channel_.load();
    const uint64_t length = gain_.get_length();
    gain_ = other.gain_;
    gain_.set_length(length);
    if (pools_ == nullptr) pools_ = slot_->pools = other.pools_;
    reset();
    load_source(other.source_index_.load(), nullptr);
    return *this;
}

std::unique_ptr<calibration_dsp_fx_module> calibration_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<calibration_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                         r->int_at(104), r->float_at(96), pools, context);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<calibration_dsp_fx_module> calibration_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const fx_load_context& context) {
    return create_from_chunk(chunk, context.engine, context.loading);
}

bool calibration_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, volume_.get_db());
    dfxm::put_int(chunk, 100, channel_.load());
    dfxm::put_int(chunk, 104, source_index_.load());
    return true;
}

void calibration_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<calibration_dsp_fx_module> loaded = create_from_chunk(chunk, pools_, nullptr);
    if (loaded) take_settings(*loaded);
}

bool calibration_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<calibration_dsp_fx_module*>(&source);
    if (other == nullptr || other == this) return false;
    volume_ = other->volume_;
    gain_.set_target(volume_.get_gain());
    channel_ = other->channel_.load();
    source_index_ = other->source_index_.load();
    slot_->requested.store(source_index_.load());
    {
        // The other module is a temporary no thread renders: its lock is free.
        scoped_lock<spin_lock> mine(slot_->lock);
        scoped_lock<spin_lock> theirs(other->slot_->lock);
        slot_->signal.swap(other->slot_->signal);
        std::swap(slot_->index, other->slot_->index);
        std::swap(slot_->file_rate, other->slot_->file_rate);
        if (Iterators::pitched_sample* reader = slot_->reader())
            reader->set_step(slot_->file_rate / slot_->module_rate.load());
    }
    take_preset_url(*other);
    check_channel();
    return true;
}

void calibration_dsp_fx_module::load_source(int32_t source_index, quendel::filez::audio_load_context* context) {
    const int32_t index = usable_source(source_index);
    std::lock_guard<std::mutex> hold(slot_->load_mutex);
    source_index_ = index;
    slot_->requested.store(index);
    if (context != nullptr) {
        slot_->load(index, *context);
    } else if (pools_ != nullptr || index == source_none) {
        if (pools_ == nullptr) return slot_->drop();
        quendel::filez::audio_load_context silent(*pools_, false);
        slot_->load(index, silent);
    }
}

void calibration_dsp_fx_module::request_source(int32_t source_index) noexcept {
    const int32_t index = usable_source(source_index);
    source_index_ = index;
    slot_->requested.store(index);
    // A flag the worker polls: the audio thread wakes no one.
    slot_->raise();
}

void calibration_dsp_fx_module::release_data() { slot_->drop(); }

void calibration_dsp_fx_module::reload_data(quendel::filez::audio_load_context* context) {
    load_source(source_index_.load(), context);
}

void calibration_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    dsp_fx_module::set_channel_info(info);
    check_channel();
    set_changed();
}

void calibration_dsp_fx_module::check_channel() noexcept {
    const int32_t channel = channel_.load();
    if (channel != all_channels &&
        audio_channel_info::channel_of_position(get_channel_info().get_layout_id(), channel) < 0)
        channel_ = all_channels;
}

int32_t calibration_dsp_fx_module::get_loaded_index() const noexcept {
    scoped_lock<spin_lock> hold(slot_->lock);
    return slot_->index;
}

bool calibration_dsp_fx_module::has_reader() const noexcept {
    scoped_lock<spin_lock> hold(slot_->lock);
    return slot_->reader() != nullptr;
}

uint32_t calibration_dsp_fx_module::get_load_count() const noexcept { return slot_->loads.load(); }

bool calibration_dsp_fx_module::is_load_pending() const noexcept { return slot_->is_pending(); }

void calibration_dsp_fx_module::reset_meters() noexcept {
    for (audio::level_meter& m : meters_) m.reset_extremes();
}

void calibration_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    gain_.set_length(value_ramp::tenth_of(rate));
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    slot_->module_rate.store(rate);
    scoped_lock<spin_lock> hold(slot_->lock);
    if (Iterators::pitched_sample* reader = slot_->reader()) reader->set_step(slot_->file_rate / rate);
}

void calibration_dsp_fx_module::process_bypassed(uint32_t frames, render_buffers&) {
    const float rate = get_sample_rate();
    const float elapsed = rate > 0.0f ? float(frames) / rate * 1000.0f : 0.0f;
    const std::size_t metered = std::min<std::size_t>(processed_channel_count(*this), meter_count);
    for (std::size_t i = 0; i < metered; ++i) meters_[i].decay(elapsed);
}

void calibration_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    process_bypassed(frames, ctx);
    const uint32_t count = processed_channel_count(*this);
    const uint32_t piece = uint32_t(std::min<uint64_t>(ctx.get_frames(), UINT32_MAX));
    if (frames == 0 || piece == 0) return;
    {
        scoped_lock<spin_lock> hold(slot_->lock);
        Iterators::pitched_sample* reader = slot_->reader();
        if (reader == nullptr) return;
        const int32_t layout = get_channel_info().get_layout_id();
        const int32_t target = usable_channel(channel_.load());
        memory::buffers<float>& scratch = ctx[render_buffers::scratch_0];
        const float* signal[2] = {scratch.get(0), scratch.get(1)};
        // Blocks longer than the render scratch are mixed in pieces.
        for (uint32_t done = 0; done < frames;) {
            const uint32_t n = std::min(frames - done, piece);
            uint32_t rendered = 1;
            if (reader->channels == 1 || reader->channels == 0) {
                reader->read_mono(scratch.get(0), n, 0);
            } else {
                std::fill_n(scratch.get(0), n, 0.0f);
                std::fill_n(scratch.get(1), n, 0.0f);
                reader->read_stereo(scratch.get(0), scratch.get(1), 1.0f, 1.0f, n);
                rendered = 2;
            }
            const value_ramp::segment g = gain_.next_block(n);
            for (uint32_t i = 0; i < count; ++i) {
                if (layout == 0 || target == all_channels ||
                    audio_channel_info::position_of_channel(layout, int32_t(i)) == target)
                    Audio::tools::add_scaled_ramp(channels[i] + done, signal[i % rendered], n, g.start, g.end);
            }
            done += n;
        }
    }
    const std::size_t metered = std::min<std::size_t>(count, meter_count);
    for (std::size_t i = 0; i < metered; ++i) {
        meters_[i].set_level(Audio::tools::largest_magnitude(channels[i], frames));
    }
}

float calibration_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return (volume_.get_db() + 120.0f) / 120.0f;
    case 1: return float(channel_.load() + 1) / 44.0f;
    case 2: return float(position_of_source(source_index_.load())) / 2.0f;
    default: return -1.0f;
    }
}

void calibration_dsp_fx_module::set_volume_normalized(float v) noexcept {
    volume_.set_normalized(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f);
    gain_.set_target(volume_.get_gain());
}

void calibration_dsp_fx_module::set_parameter(int32_t index, float value) {
    const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    switch (index) {
    case 0:
        volume_.set_normalized(v);
        gain_.set_target(volume_.get_gain());
        break;
    case 1: channel_ = usable_channel(int32_t(std::floor(v * 44.0f + 0.5f)) - 1); break;
    case 2: request_source(source_of_position(int32_t(std::floor(2.0f * v + 0.5f)))); break;
    default: break;
    }
    set_changed();
}

const char* calibration_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* calibration_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading calibration_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(volume_.get_db(), 1, "dB");
    case 1: {
        // The channel menu lists the speakers of the layout, after "all".
        const int32_t channel = channel_.load();
        if (channel == all_channels) return parameter_reading::of_text("all");
        const bool listed = audio_channel_info::channel_of_position(get_channel_info().get_layout_id(), channel) >= 0;
        return parameter_reading::of_text(listed ? audio_channel_info::position_name(channel) : "", channel + 1);
    }
    case 2:
        return parameter_reading::of_choice(source_host_texts, position_of_source(source_index_.load()),
                                            get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
