#include "fx/delay/sample_delay_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/delay_rings.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_delay_names[] = {"delay left",         "delay right",       "delay center",
                                         "delay rear left",    "delay rear right",  "delay middle left",
                                         "delay middle right", "delay rear middle", "delay lfe"};
constexpr const char* k_delay_short_names[] = {"delay L",  "delay R",  "delay C",  "delay RL", "delay RR",
                                               "delay ML", "delay MR", "delay RM", "dly LFE"};
constexpr const char* k_note_short_names[] = {"note L",  "note R",  "note C",  "note RL", "note RR",
                                              "note ML", "note MR", "note RM", "note LFE"};

int32_t clamp_note(int32_t v) noexcept { return std::clamp(v, 0, sample_delay_dsp_fx_module::note_values); }

// Frames a line holds beyond its delay (and the one frame written before the tap reads): the
// frames written and read in a block then lie apart, and whole spans go straight through.
constexpr uint64_t k_headroom = 4096;

} // namespace

std::array<values::time_frames<10>, sample_delay_dsp_fx_module::delay_count> sample_delay_dsp_fx_module::make_times(
    std::span<const float, delay_count> r) {
    auto t = [](float ms) {
        return values::time_frames<10>(std::isnan(ms) ? 0.0f : std::clamp(ms, 0.0f, 5000.0f), default_sample_rate, 0,
                                       5000);
    };
    return {t(r[0]), t(r[1]), t(r[2]), t(r[3]), t(r[4]), t(r[5]), t(r[6]), t(r[7]), t(r[8])};
}

sample_delay_dsp_fx_module::sample_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                       std::span<const int32_t, 10> integers,
                                                       std::span<const float, delay_count> reals,
                                                       const media_synchronization* host_time)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), options_(uint32_t(integers[0])),
      times_(make_times(reals)), memory_(2, 1), host_time_(host_time) {
    for (int32_t k = 0; k < delay_count; ++k) notes_[std::size_t(k)] = clamp_note(integers[std::size_t(k + 1)]);
    memory_.reserve(longest_wanted());
}

std::unique_ptr<sample_delay_dsp_fx_module> sample_delay_dsp_fx_module::create_default(
    const media_synchronization* host_time) {
    std::array<int32_t, 10> ints;
    ints.fill(15);
    ints[0] = option_sync;
    const std::array<float, delay_count> reals{};
    return std::make_unique<sample_delay_dsp_fx_module>("sample delay", 0, 2, ints, reals, host_time);
}

std::unique_ptr<sample_delay_dsp_fx_module> sample_delay_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    std::array<int32_t, 10> ints{};
    std::array<float, delay_count> reals{};
    ints[0] = r->int_at(96);
    for (uint32_t k = 0; k < uint32_t(delay_count); ++k) {
        ints[k + 1] = r->int_at(100 + 4 * k);
        reals[k] = r->float_at(136 + 4 * k);
    }
    auto m = std::make_unique<sample_delay_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), ints, reals,
                                                          host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool sample_delay_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_word(chunk, 96, options_.load());
    for (uint32_t k = 0; k < uint32_t(delay_count); ++k) {
        dfxm::put_int(chunk, 100 + 4 * k, notes_[k].load());
        dfxm::put_float(chunk, 136 + 4 * k, times_[k].get_ms());
    }
    return true;
}

void sample_delay_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!load_through_settings(*this, chunk, host_time_)) return;
    if (memory_.reserve(longest_wanted())) reset();
}

bool sample_delay_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<sample_delay_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    options_ = other->options_.load();
    for (std::size_t k = 0; k < times_.size(); ++k) {
        times_[k].set(other->times_[k].get_ms());
        notes_[k] = other->notes_[k].load();
    }
    if (other->memory_.frames() > memory_.frames()) memory_.swap(other->memory_);
    take_preset_url(*other);
    recompute_ = 1;
    reset();
    return true;
}

void sample_delay_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    for (auto& t : times_) t.set_sample_rate(rate);
    recompute_ = 1;
    if (memory_.reserve(longest_wanted())) reset();
}

void sample_delay_dsp_fx_module::reset() {
    memory_.clear();
    positions_[0] = positions_[1] = 0;
    fresh_[0] = fresh_[1] = true;
}

uint64_t sample_delay_dsp_fx_module::wanted_delay(int32_t k) const noexcept {
    if ((options_.load() & option_sync) == 0) return times_[std::size_t(k)].get_frames();
    const int32_t note = notes_[std::size_t(k)].load();
    if (note == note_off) return 0;
    return synced_frames(tempo_index_at_position(note - 1), tempo_of(host_time_), get_sample_rate());
}

uint64_t sample_delay_dsp_fx_module::longest_wanted() const noexcept {
    uint64_t d = 0;
    for (int32_t k = 0; k < delay_count; ++k) d = std::max(d, wanted_delay(k));
    // The line is written before its tap reads: a delay of d needs d + 1 frames.
    return d + 1 + k_headroom;
}

void sample_delay_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    const int32_t layout = get_channel_info().get_layout_id();
    const int32_t count = get_channel_info().get_channel_count();
    if (!((layout == 0 && count == 1) || (layout == 1 && count == 2))) return;
    // Grown memory keeps what the lines hold.
    memory_.install_grown(positions_, uint32_t(count));
    recompute_ = 0;
    const int32_t slots[2] = {layout == 0 ? centre : 0, 1};
    const uint64_t length = memory_.frames();
    const uint32_t fade = tap_fade_frames(get_sample_rate());
    for (int32_t c = 0; c < count; ++c) {
        uint64_t d = wanted_delay(slots[c]);
        if (d + 1 > length) {
            memory_.request(d + 1 + k_headroom);
            d = length - 1;
        }
        // A new delay moves the tap with a short crossfade; the delayed copy plays on.
        moving_tap& tap = taps_[c];
        if (fresh_[c]) tap.jump(d);
        else tap.retarget(d, fade);
        fresh_[c] = false;
        running_[c] = d;
        // Written at a delay of 0 too, so that a later delay finds the line current.
        float* line = memory_.channel(uint32_t(c));
        float* x = channels[c];
        uint64_t& w = positions_[c];
        if (w >= length) w = 0;
        for (uint32_t i = 0; i < frames;) {
            if (tap.is_moving()) {
                line[w] = x[i];
                x[i] = tap.read(line, w, length);
                if (++w == length) w = 0;
                ++i;
                continue;
            }
            // A resting tap: spans that wrap neither position, no longer than the delay, trade
            // the block's and the line's samples straight through memory.
            const uint64_t r = behind(w, d, length);
            const uint64_t apart = r > w ? r - w : d; // the windows never meet
            const auto span = uint32_t(std::min<uint64_t>({frames - i, length - w, length - r, d == 0 ? frames : apart}));
            if (d == 0) std::copy_n(x + i, span, line + w);
            else trade_span(x + i, line + w, line + r, span);
            i += span;
            w += span;
            if (w == length) w = 0;
        }
    }
}

float sample_delay_dsp_fx_module::get_parameter(int32_t index) const {
    if (index >= 0 && index < delay_count) return times_[std::size_t(index)].get_normalized();
    if (index == 9) return (options_.load() & option_sync) != 0 ? 1.0f : 0.0f;
    if (index >= 10 && index < 10 + delay_count) return float(notes_[std::size_t(index - 10)].load()) / float(note_values);
    return -1.0f;
}

void sample_delay_dsp_fx_module::set_parameter(int32_t index, float value) {
    const bool link = (options_.load() & option_link) != 0;
    if (index >= 0 && index < delay_count) {
        if (link) set_all_delays_normalized(value);
        else times_[std::size_t(index)].set_normalized(value);
    } else if (index == 9) {
        options_ = value == 1.0f ? (options_.load() | option_sync) : (options_.load() & ~uint32_t(option_sync));
    } else if (index >= 10 && index < 10 + delay_count) {
        const int32_t note = int32_t(values::clamp_control(value) * float(note_values) + 0.5f);
        for (int32_t k = 0; k < delay_count; ++k)
            if (link || k == index - 10) notes_[std::size_t(k)] = note;
    }
    recompute_ = 1;
    set_changed();
}

const char* sample_delay_dsp_fx_module::get_parameter_name(int32_t index) const {
    if (index == 9) return "sync";
    if (index >= 10) index -= 10;
    return name_at(k_delay_names, index);
}

const char* sample_delay_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    if (index == 9) return "sync";
    return index >= 10 ? name_at(k_note_short_names, index - 10) : name_at(k_delay_short_names, index);
}

parameter_reading sample_delay_dsp_fx_module::read_parameter(int32_t index) const {
    if (index >= 0 && index < delay_count) return parameter_reading::of_time(times_[std::size_t(index)].get_ms());
    if (index == 9) return parameter_reading::of_switch((options_.load() & option_sync) != 0);
    if (index >= 10 && index < 10 + delay_count) {
        // Its menu's places: "off", then the note lengths shortest first.
        const int32_t note = notes_[std::size_t(index - 10)].load();
        return note == note_off ? parameter_reading::of_text("off") : parameter_reading::of_text(tempo_note_name(note - 1), note);
    }
    return dsp_fx_module::read_parameter(index);
}

void sample_delay_dsp_fx_module::set_all_delays_normalized(float x) noexcept {
    for (auto& t : times_) t.set_normalized(x);
    recompute_ = 1;
}

} // namespace dsp::sampler
