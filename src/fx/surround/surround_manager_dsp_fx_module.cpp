#include "fx/surround/surround_manager_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "fx/core/audio_channel_info.h"
#include "fx/core/fx_chunk.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/media_synchronization.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {
    "delay l",     "gain l",      "delay r",          "gain r",          "delay c",           "gain c",
    "delay lfe",   "gain lfe",    "delay rl",         "gain rl",         "delay rr",          "gain rr",
    "delay ml",    "gain ml",     "delay mr",         "gain mr",         "delay rm",          "gain rm",
    "delay lc",    "gain lc",     "delay rc",         "gain rc",         "sync",              "delay left",
    "delay right", "delay center", "delay lfe",       "delay rear left", "delay rear right",  "delay middle left",
    "delay middle right", "delay rear middle", "delay left center", "delay right center", "output left",
    "output right", "output center", "output lfe",    "output rear left", "output rear right", "output middle left",
    "output middle right", "output rear middle", "output left center", "output right center",
};
static_assert(std::size(k_names) == surround_manager_dsp_fx_module::parameter_count);
constexpr const char* k_short_names[] = {
    "delay L",  "gain L",   "delay R",  "gain R",   "delay C",  "gain C",   "dly LFE",  "gain LFE", "delay RL",
    "gain RL",  "delay RR", "gain RR",  "delay ML", "gain ML",  "delay MR", "gain MR",  "delay RM", "gain RM",
    "delay LC", "gain LC",  "delay RC", "gain RC",  "sync",     "note L",   "note R",   "note C",   "note LFE",
    "note RL",  "note RR",  "note ML",  "note MR",  "note RM",  "note LC",  "note RC",  "out L",    "out R",
    "out C",    "out LFE",  "out RL",   "out RR",   "out ML",   "out MR",   "out RM",   "out LC",   "out RC",
};
static_assert(std::size(k_short_names) == surround_manager_dsp_fx_module::parameter_count);

constexpr int32_t k_sync_positions = tempo_index_count + 1; // "none", then the 39 notes
constexpr int32_t k_output_positions = 45;                  // -1 .. 43
// Synced delays beyond the ring (long notes at slow tempos) stop at 5 s.
constexpr double k_max_delay_seconds = 5.0;
// Rates past any real one do not size rings of gigabytes.
constexpr double k_max_rate = 384000.0;

bool valid_sync_note(int32_t note) noexcept { return note >= 0 && note < tempo_index_count; }

int32_t sync_position(int32_t note) noexcept {
    return valid_sync_note(note) ? tempo_position_of_index(note) + 1 : 0;
}

uint64_t ring_frames(float rate) noexcept {
    const double r = std::clamp(double(rate), 0.0, k_max_rate);
    return r == r ? uint64_t(r * k_max_delay_seconds) + 1 : 1;
}

uint32_t offset_of_item(int32_t k) noexcept { return 100 + 32 * uint32_t(k); }
} // namespace

// ---- item ----

surround_manager_item::surround_manager_item(const settings& s, media_synchronization* clock)
    : output_(s.output), delay_(s.delay_ms, dsp_fx_module::default_sample_rate, 0.0f, max_delay_ms),
      gain_(s.gain_db), sync_note_(s.sync_note), flags_(s.flags), ring_(ring_frames(sample_rate_), 0.0f),
      clock_(clock), gain_smoother_(gain_.get_gain()) {}

surround_manager_item::settings surround_manager_item::get_settings() const noexcept {
    return {output_.load(), delay_.get_ms(), gain_.get_db(), sync_note_.load(), flags_.load()};
}

void surround_manager_item::take_settings(const settings& s) noexcept {
    output_ = s.output;
    delay_.set(s.delay_ms);
    gain_.set(s.gain_db);
    sync_note_ = s.sync_note;
    flags_ = s.flags;
    gain_smoother_.jump_to(gain_.get_gain());
    recompute_ = true;
}

void surround_manager_item::set_delay_normalized(float value) noexcept {
    delay_.set_normalized(value);
    recompute_ = true;
}

void surround_manager_item::set_gain_normalized(float value) noexcept {
    if (value == gain_.get_normalized()) return;
    gain_.set_normalized(value);
    gain_smoother_.set_target(gain_.get_gain());
}

void surround_manager_item::set_sync_note(int32_t note) noexcept {
    sync_note_ = note;
    recompute_ = true;
}

void surround_manager_item::set_flag(flag f, bool on) noexcept {
    flags_.set_bits(f, on);
    if (f == flag_sync) recompute_ = true;
}

void surround_manager_item::set_sample_rate(float rate) {
    sample_rate_ = rate;
    delay_.set_sample_rate(rate);
    gain_smoother_.set_length(value_ramp::glide_length(rate));
    const uint64_t frames = ring_frames(rate);
    if (frames != ring_.size()) {
        ring_.assign(frames, 0.0f);
        length_ = std::min<uint64_t>(length_, frames - 1);
        at_ = 0;
    }
}

uint64_t surround_manager_item::wanted_delay() const noexcept {
    uint64_t frames = 0;
    if (has(flag_sync)) {
        const int32_t note = sync_note_.load();
        // Notes outside the table, only from damaged chunks, act as no note.
        if (valid_sync_note(note)) {
            const double tempo = clock_ ? clock_->get_tempo() : 120.0;
            const double f = double(sample_rate_) * (60.0 / tempo) * note_length_beats(note);
            frames = f > 0.0 ? uint64_t(std::min(f, double(ring_.size()))) : 0;
        }
    } else {
        frames = delay_.get_frames();
    }
    return std::min<uint64_t>(frames, ring_.size() - 1);
}

void surround_manager_item::set_length(uint64_t frames) noexcept {
    if (frames == length_) return;
    length_ = frames;
    at_ = 0;
    std::fill_n(ring_.begin(), frames, 0.0f);
}

void surround_manager_item::reset() noexcept {
    length_ = wanted_delay();
    at_ = 0;
    std::fill_n(ring_.begin(), length_, 0.0f);
}

void surround_manager_item::process(float* x, uint32_t n) noexcept {
    if (recompute_.load()) {
        recompute_ = false;
        set_length(wanted_delay());
    }
    if (has(flag_invert))
        for (uint32_t i = 0; i < n; ++i) x[i] = -x[i];
    gain_smoother_.process(&x, n, 1);
    if (length_ == 0) return;
    float* ring = ring_.data();
    uint64_t at = at_;
    const uint64_t length = length_;
    for (uint32_t i = 0; i < n; ++i) {
        const float out = ring[at];
        ring[at] = x[i];
        x[i] = out;
        if (++at == length) at = 0;
    }
    at_ = at;
}

// ---- module ----

surround_manager_dsp_fx_module::item_settings surround_manager_dsp_fx_module::default_items() noexcept {
    item_settings s{};
    for (int32_t k = 0; k < item_count; ++k) s[k] = {k, 0.0f, 0.0f, -1, 0};
    return s;
}

surround_manager_dsp_fx_module::surround_manager_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                               uint32_t flags, uint32_t link,
                                                               media_synchronization* clock, const item_settings& items)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), link_(link), clock_(clock),
      scratch_(std::size_t(max_channels) * mix_frames, 0.0f) {
    for (int32_t k = 0; k < item_count; ++k) items_[k] = std::make_unique<surround_manager_item>(items[k], clock);
    reset();
}

std::unique_ptr<surround_manager_dsp_fx_module> surround_manager_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, media_synchronization* clock) {
    if (peek_fx_chunk(chunk).type_id != type_id) return nullptr;
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    item_settings items{};
    for (int32_t k = 0; k < item_count; ++k) {
        const uint32_t at = offset_of_item(k);
        items[k] = {r->int_at(at), r->float_at(at + 4), r->float_at(at + 8), r->int_at(at + 12), r->word(at + 16)};
    }
    auto m = std::make_unique<surround_manager_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->word(96),
                                                              clock, items);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool surround_manager_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_word(chunk, 96, link_.load());
    for (int32_t k = 0; k < item_count; ++k) {
        const surround_manager_item::settings s = items_[k]->get_settings();
        const uint32_t at = offset_of_item(k);
        dfxm::put_int(chunk, at, s.output);
        dfxm::put_float(chunk, at + 4, s.delay_ms);
        dfxm::put_float(chunk, at + 8, s.gain_db);
        dfxm::put_int(chunk, at + 12, s.sync_note);
        dfxm::put_word(chunk, at + 16, s.flags);
    }
    return true;
}

void surround_manager_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<surround_manager_dsp_fx_module> loaded = create_from_chunk(chunk, clock_);
    if (!loaded) return;
    loaded->copy_identity(*this);
    dsp_fx_module::operator=(*loaded);
    link_ = loaded->link_.load();
    for (int32_t k = 0; k < item_count; ++k) items_[k]->take_settings(loaded->items_[k]->get_settings());
    reset();
}

void surround_manager_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    for (auto& item : items_) item->set_sample_rate(rate);
}

void surround_manager_dsp_fx_module::reset() {
    for (auto& item : items_) item->reset();
}

void surround_manager_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    const audio_channel_info& info = get_channel_info();
    const int32_t layout = info.get_layout_id();
    const int32_t count = std::min<int32_t>(info.get_channel_count(), int32_t(max_channels));
    // The item of each channel; channels at positions without one pass unchanged.
    surround_manager_item* of_channel[max_channels];
    int32_t position[max_channels];
    bool solo = false, mute = false, routed = false;
    for (int32_t i = 0; i < count; ++i) {
        position[i] = audio_channel_info::position_of_channel(layout, i);
        of_channel[i] = position[i] >= 0 && position[i] < item_count ? items_[position[i]].get() : nullptr;
        if (!of_channel[i]) continue;
        const uint32_t f = of_channel[i]->get_flags();
        solo |= (f & surround_manager_item::flag_solo) != 0;
        mute |= (f & surround_manager_item::flag_mute) != 0;
        routed |= of_channel[i]->get_output() != position[i];
    }
    auto heard = [solo](const surround_manager_item& item) {
        const uint32_t f = item.get_flags();
        return (f & surround_manager_item::flag_mute) == 0 && (!solo || (f & surround_manager_item::flag_solo) != 0);
    };
    for (int32_t i = 0; i < count; ++i)
        if (of_channel[i] && heard(*of_channel[i])) of_channel[i]->process(channels[i], frames);
    if (!solo && !mute && !routed) return;

    // The routing pass, in pieces of the scratch's length.
    for (uint32_t done = 0; done < frames; done += mix_frames) {
        const uint32_t n = std::min(mix_frames, frames - done);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t g = position[j];
            if (g < 0 || g >= item_count) continue;
            const int32_t alt = g <= 1 ? audio_channel_info::position_left_and_right : g;
            float* out = scratch_.data() + std::size_t(j) * mix_frames;
            bool first = true;
            for (int32_t i = 0; i < count; ++i) {
                const surround_manager_item* item = of_channel[i];
                if (!item || !heard(*item)) continue;
                const int32_t o = item->get_output();
                if (o != g && o != alt) continue;
                const float* in = channels[i] + done;
                if (first) std::memcpy(out, in, n * sizeof(float));
                else
                    for (uint32_t k = 0; k < n; ++k) out[k] += in[k];
                first = false;
            }
            if (first) std::fill_n(out, n, 0.0f);
        }
        for (int32_t j = 0; j < count; ++j) {
            if (position[j] < 0 || position[j] >= item_count) continue;
            std::memcpy(channels[j] + done, scratch_.data() + std::size_t(j) * mix_frames, n * sizeof(float));
        }
    }
}

template <class F>
void surround_manager_dsp_fx_module::for_items(int32_t item, F f) {
    if ((link_.load() & link_all) != 0)
        for (auto& it : items_) f(*it);
    else
        f(*items_[item]);
}

float surround_manager_dsp_fx_module::get_parameter(int32_t index) const {
    if (index >= 0 && index < 22) {
        const surround_manager_item& item = *items_[index / 2];
        return index % 2 == 0 ? item.get_delay().get_normalized() : item.get_gain_normalized();
    }
    if (index == 22) return items_[0]->has(surround_manager_item::flag_sync) ? 1.0f : 0.0f;
    if (index >= 23 && index < 34) return float(sync_position(items_[index - 23]->get_sync_note())) / 39.0f;
    if (index >= 34 && index < 45) return float(items_[index - 34]->get_output() + 1) / 44.0f;
    return -1.0f;
}

void surround_manager_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index >= 0 && index < 22) {
        if (index % 2 == 0) for_items(index / 2, [value](surround_manager_item& it) { it.set_delay_normalized(value); });
        else for_items(index / 2, [value](surround_manager_item& it) { it.set_gain_normalized(value); });
    } else if (index == 22) {
        for (auto& it : items_) it->set_flag(surround_manager_item::flag_sync, value == 1.0f);
    } else if (index >= 23 && index < 34) {
        const int32_t position = int32_t(values::clamp_control(value) * float(k_sync_positions - 1) + 0.5f);
        const int32_t note = position == 0 ? -1 : tempo_index_at_position(position - 1);
        for_items(index - 23, [note](surround_manager_item& it) { it.set_sync_note(note); });
    } else if (index >= 34 && index < 45) {
        const int32_t output = int32_t(values::clamp_control(value) * float(k_output_positions - 1) + 0.5f) - 1;
        for_items(index - 34, [output](surround_manager_item& it) { it.set_output(output); });
    }
    set_changed();
}

const char* surround_manager_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

const char* surround_manager_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading surround_manager_dsp_fx_module::read_parameter(int32_t index) const {
    if (index >= 0 && index < 22) {
        const surround_manager_item& item = *items_[index / 2];
        if (index % 2 == 0) return parameter_reading::of_time(item.get_delay().get_ms());
        return parameter_reading::of(double(item.get_gain_normalized()) * 48.0 - 24.0, 1, "dB");
    }
    if (index == 22) return parameter_reading::of_switch(items_[0]->has(surround_manager_item::flag_sync));
    if (index >= 23 && index < 34) {
        const int32_t note = items_[index - 23]->get_sync_note();
        return valid_sync_note(note) ? parameter_reading::of_note(note) : parameter_reading::of_text("off");
    }
    if (index >= 34 && index < 45) {
        // The output menu names only the speakers of the layout (and L + R where it has both);
        // an output to none of them shows nothing.
        const int32_t output = items_[index - 34]->get_output();
        const int32_t layout = get_channel_info().get_layout_id();
        const auto has = [layout](int32_t p) { return audio_channel_info::channel_of_position(layout, p) >= 0; };
        const bool shown = output == audio_channel_info::position_left_and_right
                               ? has(audio_channel_info::pos_l) && has(audio_channel_info::pos_r)
                               : output >= 0 && has(output);
        return parameter_reading::of_text(shown ? audio_channel_info::position_name(output) : "", output);
    }
    return dsp_fx_module::read_parameter(index);
}

void surround_manager_dsp_fx_module::set_item_switch(int32_t item, surround_manager_item::flag f, float value) {
    if (item < 0 || item >= item_count) return;
    for_items(item, [f, value](surround_manager_item& it) { it.set_flag(f, value == 1.0f); });
    set_changed();
}

void surround_manager_dsp_fx_module::set_delay(int32_t item, float value) {
    if (item < 0 || item >= item_count) return;
    for_items(item, [value](surround_manager_item& it) { it.set_delay_normalized(value); });
    set_changed();
}

void surround_manager_dsp_fx_module::set_gain(int32_t item, float value) {
    if (item < 0 || item >= item_count) return;
    for_items(item, [value](surround_manager_item& it) { it.set_gain_normalized(value); });
}

void surround_manager_dsp_fx_module::set_phase_invert(int32_t item, float value) {
    if (item < 0 || item >= item_count) return;
    for_items(item, [value](surround_manager_item& it) { it.set_flag(surround_manager_item::flag_invert, value == 1.0f); });
}

void surround_manager_dsp_fx_module::set_mute(int32_t item, float value) {
    if (item < 0 || item >= item_count) return;
    for_items(item, [value](surround_manager_item& it) { it.set_flag(surround_manager_item::flag_mute, value == 1.0f); });
}

void surround_manager_dsp_fx_module::set_solo(int32_t item, float value) {
    if (item < 0 || item >= item_count) return;
    for_items(item, [value](surround_manager_item& it) { it.set_flag(surround_manager_item::flag_solo, value == 1.0f); });
}

void surround_manager_dsp_fx_module::set_linked(float value) {
    link_.set_bits(link_all, value == 1.0f);
    set_changed();
}

} // namespace dsp::sampler
