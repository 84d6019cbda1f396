#include "fx/convolution/hd_drp_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/tools/block_operations.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/whole_file.h"
#include "base/xml/xml_iterator.h"
#include "fx/convolution/impulse_file.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"

namespace dsp::sampler {

namespace {

using lock_type = platform::sys::scoped_lock<platform::sys::spin_lock>;

constexpr const char* k_names[] = {"output gain", "color"};
constexpr const char* k_short_names[] = {"out gain", "color"};
constexpr float k_color_db = 0.12f;
constexpr float k_no_upper = 1000.0f;
constexpr float k_no_lower = -1000.0f;

void log_warning(const std::string& text) { err::log(text, err::log_level_warning, err::log_file_and_console); }

float linear_of(float db) noexcept { return float(std::exp2(double(db) / 6.0)); }

// Element names start with a letter; comments, declarations and processing instructions do not.
bool is_element(const xml::tag_data_ref& tag) noexcept {
    const std::string_view name = tag.get_name();
    if (name.empty()) return false;
    const char c = name[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool opens(const xml::tag_data_ref& tag) noexcept {
    return (tag.get_flags() & xml::tag_data_ref::tag_opening) != 0 && is_element(tag);
}
bool opens_with_content(const xml::tag_data_ref& tag) noexcept {
    return opens(tag) && (tag.get_flags() & xml::tag_data_ref::tag_empty) == 0;
}
bool closes(const xml::tag_data_ref& tag, std::string_view name) noexcept {
    return (tag.get_flags() & xml::tag_data_ref::tag_opening) == 0 && tag.get_name() == name;
}

memory::data_ptr text_buffer(std::string_view text) {
    auto* d = new memory::heap_data(text.empty() ? 1 : text.size(), text.size());
    if (!text.empty()) std::memcpy(d->get_mutable_data(), text.data(), text.size());
    return memory::data_ptr(d);
}

} // namespace

// ---- construction ----

hd_drp_dsp_fx_module::hd_drp_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                           const settings& s, quendel::filez::audio_pools* pools,
                                           files::file_access* file_access, uint8_t load_flag, const void* load_target)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), stored_word_(s.stored_word), pools_(pools),
      file_access_(file_access), output_gain_(s.output_gain), ramp_(output_gain_.get_gain()), color_(s.color),
      color_band_(dsp_eq_item::peak, dsp_eq_item::flag_on, 6000.0f, k_color_db * color_.get(), 1.0f,
                  default_sample_rate),
      set_gain_(s.set_gain) {
    for (small_ir_channel& unit : units_) unit.set_reclaimer(&reclaimer_);
    reset();
    set_ir_set(s.set_name, load_flag, load_target, set_gain_.get_db());
}

hd_drp_dsp_fx_module::~hd_drp_dsp_fx_module() {
    for (small_ir_channel& unit : units_) unit.set_reclaimer(nullptr);
}

std::unique_ptr<hd_drp_dsp_fx_module> hd_drp_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                              quendel::filez::audio_pools* pools,
                                                                              files::file_access* file_access,
                                                                              uint8_t load_flag,
                                                                              const void* load_target) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, fixed_size, state_version, r, dfxm_tag, std::numeric_limits<uint64_t>::max()) !=
            fx_chunk_reader::result::ok ||
        r->get_type_id() != type_id)
        return nullptr;
    const uint64_t name_length = r->word(248);
    if (name_length > r->get_chunk_size() - fixed_size) return nullptr;
    // Again, now that the preset URL's sub-chunks are known to start behind the set name.
    if (fx_chunk_reader::read(chunk, fixed_size, state_version, r, dfxm_tag, fixed_size + name_length) !=
        fx_chunk_reader::result::ok)
        return nullptr;
    const bool old = r->get_state_version() == 1010;
    settings s;
    s.stored_word = r->int_at(96);
    s.output_gain = r->float_at(104);
    s.set_gain = old ? 0.0f : r->float_at(108);
    s.color = r->float_at(252);
    s.set_name = r->text_at(fixed_size, name_length);
    auto m = std::make_unique<hd_drp_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s, pools, file_access,
                                                    load_flag, load_target);
    if (!old) m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<hd_drp_dsp_fx_module> hd_drp_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                              const fx_load_context& context) {
    // The engine member the set files are read through is its file access.
    auto* access = static_cast<files::file_access*>(context.engine_member);
    if (!access && context.engine) access = &context.engine->get_file_access();
    return create_from_chunk(chunk, context.engine, access, context.flag, context.load_argument);
}

hd_drp_dsp_fx_module& hd_drp_dsp_fx_module::operator=(const hd_drp_dsp_fx_module& other) {
    if (this == &other) return *this;
    {
        lock_type hold(lock_);
        dsp_fx_module::operator=(other);
        stored_word_ = other.stored_word_;
        output_gain_ = other.output_gain_;
        // The glide and the band run at this module's rate, whatever the other's is.
        ramp_.assign_keeping_length(other.ramp_);
        color_ = other.color_;
        color_band_.assign_keeping_rate(other.color_band_);
        set_gain_ = other.set_gain_;
        release_ms_ = other.release_ms_;
        trackers_ = other.trackers_;
        reset();
    }
    set_ir_set(other.set_name_, 0, nullptr, other.set_gain_.get_db());
    return *this;
}

// ---- parameters ----

float hd_drp_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return output_gain_.get_normalized();
    case 1: return values::clamp_control(color_.get() * 0.01f);
    default: return -1.0f;
    }
}

void hd_drp_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) {
        output_gain_.set_normalized(value);
        ramp_.set_target(output_gain_.get_gain());
    } else if (index == 1) {
        set_color(value);
    }
    set_changed();
}

const char* hd_drp_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* hd_drp_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading hd_drp_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 1: return parameter_reading::of(color_.get(), 1, "%");
    default: return dsp_fx_module::read_parameter(index);
    }
}

void hd_drp_dsp_fx_module::set_color(float v) noexcept {
    color_.set(float(double(int(double(values::clamp_control(v)) * 1000.0 + 0.5)) * 0.1));
    const float db = k_color_db * color_.get();
    if (db != color_band_.get_gain_db()) color_band_.set_gain_db(db);
}

// ---- the set ----

void hd_drp_dsp_fx_module::set_ir_set(const std::string& name, uint8_t load_flag, const void* load_target,
                                      float set_gain_db) {
    if (name.empty() || (name == set_name_ && loaded_.load(std::memory_order_acquire))) return;
    {
        lock_type hold(lock_);
        loaded_.store(false, std::memory_order_release);
        set_name_ = name;
        set_gain_.set(set_gain_db);
    }
    load_ir_set(load_flag, load_target);
}

void hd_drp_dsp_fx_module::load_ir_set(uint8_t load_flag, const void* load_target) {
    {
        lock_type hold(lock_);
        try {
            load_set_locked(load_flag, load_target);
        } catch (const std::exception& e) {
            log_warning("hd-drp: reading the set \"" + set_name_ + "\" failed: " + e.what());
        } catch (const err::exception& e) {
            log_warning("hd-drp: reading the set \"" + set_name_ + "\" failed: " + e.what());
        }
    }
    reclaimer_.collect();
}

std::string hd_drp_dsp_fx_module::read_set_text() const {
    if (!file_access_ || set_name_.empty()) return {};
    if (climbs_out(set_name_)) {
        log_warning("hd-drp: the set name \"" + set_name_ + "\" leaves its folder; no set is loaded");
        return {};
    }
    memory::intrusive_ptr<files::hdd_file> file;
    try {
        file = file_access_->get_file_for_url(set_name_);
    } catch (const err::exception&) {
    }
    if (!file) {
        if (set_name_.find('/') != std::string::npos || set_name_.find("..") != std::string::npos) {
            log_warning("hd-drp: the set name \"" + set_name_ + "\" is no file name; no set is loaded");
            return {};
        }
        try {
            file = file_access_->get_file_for_url("com.files.home/HD-drp/" + set_name_ + ".xml");
        } catch (const err::exception&) {
        }
    }
    if (!file) return {};
    const uint64_t size = file->size();
    if (size > max_set_file_bytes) {
        log_warning("hd-drp: the set file \"" + set_name_ + "\" is larger than 1 MiB; no set is loaded");
        return {};
    }
    if (size == 0) return {};
    const memory::data_ptr bytes = files::read_whole_file(*file);
    if (!bytes || bytes->get_size() == 0) return {};
    return std::string(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size()));
}

void hd_drp_dsp_fx_module::load_set_locked(uint8_t load_flag, const void* load_target) {
    // The units let go of the old spectra first, so dropping the items frees them here.
    for (small_ir_channel& unit : units_) unit.reset();
    for (auto& c : current_) c.reset();
    for (auto& pool : blends_)
        for (auto& b : pool) b.reset();
    items_.clear();
    thresholds_.clear();

    const std::string text = read_set_text();
    if (!text.empty()) {
        const set_description d = parse_set(text);
        if (d.has_release) release_ms_ = d.release_ms;
        for (const item_description& item : d.items)
            if (!item.file.empty()) load_impulse(item, load_flag, load_target);
        const uint32_t used = used_channels();
        if (items_.empty() && used > 0) {
            // Said once per load: the blocks then pass unchanged without asking again.
            if (!empty_set_logged_) log_warning("ir data container not initialized!");
            empty_set_logged_ = true;
            return;
        }
    }
    empty_set_logged_ = false;
    uint64_t longest = 0;
    for (const ir_item& item : items_) longest = std::max(longest, item.length);
    const uint32_t used = used_channels();
    if (longest != 0) {
        const uint64_t partitions = (longest + partition_frames - 1) / partition_frames;
        const std::size_t first = find_upper_item(thresholds_, 0.0f);
        for (uint32_t c = 0; c < used; ++c) {
            for (auto& b : blends_[c]) b = ir_spectrum::make_blank(partition_frames, partitions);
            units_[c].prepare(longest);
            current_[c] = items_[first].spectrum;
        }
    }
    reset();
    loaded_.store(true, std::memory_order_release);
}

bool hd_drp_dsp_fx_module::load_impulse(const item_description& d, uint8_t load_flag, const void* load_target) {
    if (!pools_) return false;
    quendel::filez::audio_load_context context(*pools_, load_flag != 0, load_target);
    std::string canonical;
    const quendel::filez::counted_source found = fetch_impulse(context, d.file, canonical);
    if (!found) return false;
    std::optional<converted_impulse> converted = convert_impulse(*found, get_sample_rate());
    if (!converted) return false;
    // The rate ratio keeps the loudness of a resampled response; only channel 0 is convolved.
    const float g = converted->ratio * linear_of(d.volume_db);
    if (g != 1.0f) Audio::tools::scale(converted->frames.get(0), converted->length, g);
    memory::intrusive_ptr<ir_spectrum> spectrum(
        new ir_spectrum(converted->frames.get(0), converted->length, units_[0].fft(), partition_frames));
    thresholds_.reserve(items_.size() + 1);
    items_.push_back(ir_item{linear_of(d.active_from_db), std::move(converted->frames), converted->length,
                             std::move(spectrum)});
    thresholds_.push_back(items_.back().threshold);
    return true;
}

hd_drp_dsp_fx_module::set_description hd_drp_dsp_fx_module::parse_set(std::string_view text) {
    set_description d;
    xml::xml_iterator it(text_buffer(text));
    enum class place { outside, root, config, data, item } at = place::outside;
    item_description item;
    bool in_item = false;
    auto finish_item = [&] {
        if (in_item && !item.file.empty()) d.items.push_back(item);
        in_item = false;
    };
    for (; !it.at_end(); it.next()) {
        const xml::tag_data_ref& tag = it.get_tag();
        switch (at) {
        case place::outside:
            if (opens_with_content(tag) && tag.get_name() == "root") at = place::root;
            break;
        case place::root:
            if (closes(tag, "root")) return d;
            if (opens_with_content(tag)) {
                if (tag.get_name() == "dynamic_ir_config") at = place::config;
                else it.skip_to_end_tag();
            }
            break;
        case place::config:
            if (closes(tag, "dynamic_ir_config")) {
                at = place::root;
            } else if (opens(tag)) {
                if (tag.get_name() == "release") {
                    d.has_release = true;
                    d.release_ms = read_decimal(it.get_text());
                } else if (tag.get_name() == "data") {
                    if (opens_with_content(tag)) at = place::data;
                } else if (tag.get_name() != "name" && opens_with_content(tag)) {
                    it.skip_to_end_tag();
                }
            }
            break;
        case place::data:
            if (closes(tag, "data")) at = place::config;
            else if (opens_with_content(tag) && tag.get_name() == "item") {
                item = item_description{};
                in_item = true;
                at = place::item;
            }
            break;
        case place::item:
            if (closes(tag, "item")) {
                finish_item();
                at = place::data;
            } else if (closes(tag, "data")) {
                finish_item();
                at = place::config;
            } else if (opens(tag)) {
                if (tag.get_name() == "file") item.file = it.get_text();
                else if (tag.get_name() == "volume") item.volume_db = read_decimal(it.get_text());
                else if (tag.get_name() == "active_from") item.active_from_db = read_decimal(it.get_text());
            }
            break;
        }
    }
    finish_item();
    return d;
}

// ---- choosing and blending ----

std::size_t hd_drp_dsp_fx_module::find_upper_item(const std::vector<float>& thresholds, float u) noexcept {
    std::size_t best = thresholds.size();
    float best_threshold = k_no_upper;
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (thresholds[i] >= u && thresholds[i] < best_threshold) {
            best = i;
            best_threshold = thresholds[i];
        }
    }
    if (best != thresholds.size()) return best;
    best = 0;
    for (std::size_t i = 1; i < thresholds.size(); ++i)
        if (thresholds[i] > thresholds[best]) best = i;
    return best;
}

std::size_t hd_drp_dsp_fx_module::find_lower_item(const std::vector<float>& thresholds, float v) noexcept {
    std::size_t best = thresholds.size();
    float best_threshold = k_no_lower;
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (thresholds[i] < v && thresholds[i] > best_threshold) {
            best = i;
            best_threshold = thresholds[i];
        }
    }
    if (best != thresholds.size()) return best;
    best = 0;
    for (std::size_t i = 1; i < thresholds.size(); ++i)
        if (thresholds[i] < thresholds[best]) best = i;
    return best;
}

hd_drp_dsp_fx_module::blend_choice hd_drp_dsp_fx_module::choose_blend(const std::vector<float>& thresholds,
                                                                      float u) noexcept {
    blend_choice c{};
    if (thresholds.empty()) return c;
    c.upper = find_upper_item(thresholds, u);
    const float upper = thresholds[c.upper];
    c.lower = find_lower_item(thresholds, upper);
    const float lower = thresholds[c.lower];
    if (u < lower) {
        c.upper_weight = 0.0f;
        c.lower_weight = 1.0f;
    } else if (u >= upper) {
        c.upper_weight = 1.0f;
        c.lower_weight = 0.0f;
    } else {
        const float w = (u - lower) / (upper - lower);
        c.upper_weight = std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 1.0f;
        c.lower_weight = 1.0f - c.upper_weight;
    }
    return c;
}

void hd_drp_dsp_fx_module::track_level(level_tracker& t, float x, float step) noexcept {
    const float a = std::fabs(x);
    if (a > t.peak) {
        t.peak = std::min(a, 1.0f);
        if (t.peak > t.block_maximum) t.block_maximum = t.peak;
    } else {
        const float fallen = t.peak - step;
        t.peak = fallen > 0.0f ? fallen : 0.0f;
    }
}

// ---- processing ----

uint32_t hd_drp_dsp_fx_module::used_channels() const noexcept {
    return uint32_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
}

ir_spectrum* hd_drp_dsp_fx_module::free_blend(uint32_t channel) noexcept {
    // Held by the pool alone: neither the channel's current spectrum nor the unit's pending block.
    for (auto& b : blends_[channel])
        if (b && b != current_[channel] && b->get_reference_count() == 1) return b.get();
    return nullptr;
}

void hd_drp_dsp_fx_module::process_channel(uint32_t c, float* x, uint32_t frames, float release_step) noexcept {
    small_ir_channel& unit = units_[c];
    level_tracker& tracker = trackers_[c];
    for (uint32_t left = frames; left != 0;) {
        const auto t = uint32_t(unit.push_input(x, left));
        for (uint32_t i = 0; i < t; ++i) track_level(tracker, x[i], release_step);
        if (unit.is_block_complete()) {
            const float u = tracker.block_maximum;
            tracker.block_maximum = tracker.peak;
            ir_spectrum* next = u != last_levels_[c] ? free_blend(c) : nullptr;
            if (u != last_levels_[c] && !next) missed_blends_.fetch_add(1, std::memory_order_relaxed);
            const blend_choice b = choose_blend(thresholds_, u);
            if (next && next->blend_into(items_[b.upper].spectrum.get(), items_[b.lower].spectrum.get(),
                                         b.upper_weight, b.lower_weight)) {
                unit.crossfade_ir(current_[c].get(), next);
                // The pool keeps a count, so the old current is never freed here.
                current_[c] = next;
            } else {
                unit.process_block(current_[c].get());
            }
            last_levels_[c] = u;
        }
        if (unit.fill_position() % small_ir_channel::slice_frames == 0) unit.advance_deferred();
        unit.pull_output(x, t);
        x += t;
        left -= t;
    }
}

void hd_drp_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    // A loading set holds the lock: the block passes unchanged rather than waiting.
    if (!lock_.try_lock()) return;
    if (loaded_.load(std::memory_order_acquire) && !items_.empty()) {
        const float s = set_gain_.get_gain() * set_gain_factor;
        const value_ramp::segment gain = ramp_.next_block(frames);
        const double release_frames = std::floor(double(get_sample_rate()) * 0.001 * double(release_ms_));
        const float step = release_frames >= 1.0 ? float(1.0 / release_frames) : std::numeric_limits<float>::infinity();
        const uint32_t used = used_channels();
        for (uint32_t c = 0; c < used; ++c) {
            process_channel(c, channels[c], frames, step);
            Audio::tools::scale_ramp(channels[c], frames, gain.start * s, gain.end * s);
        }
        color_band_.process(channels, frames, used, ctx);
    }
    lock_.unlock();
}

void hd_drp_dsp_fx_module::reset() {
    trackers_ = {};
    last_levels_ = {};
    for (small_ir_channel& unit : units_) unit.reset();
    color_band_.clear_state();
}

void hd_drp_dsp_fx_module::set_sample_rate(float rate) {
    if (rate == get_sample_rate()) return;
    {
        lock_type hold(lock_);
        dsp_fx_module::set_sample_rate(rate);
        const uint64_t glide = value_ramp::tenth_of(rate);
        ramp_.set_length(glide);
        color_band_.set_ramp_length(glide);
        color_band_.set_sample_rate(rate);
    }
    load_ir_set(0, nullptr);
}

void hd_drp_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    {
        lock_type hold(lock_);
        dsp_fx_module::set_channel_info(info);
    }
    load_ir_set(0, nullptr);
}

// ---- the chunk ----

uint32_t hd_drp_dsp_fx_module::get_chunk_size() const {
    return 272 + uint32_t(set_name_.size() + get_preset_url().size());
}

bool hd_drp_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    if (capacity < get_chunk_size()) return false;
    const auto name_length = uint32_t(set_name_.size());
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, fixed_size + name_length, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, stored_word_);
    dfxm::put_float(chunk, 104, output_gain_.get_db());
    dfxm::put_float(chunk, 108, set_gain_.get_db());
    dfxm::put_word(chunk, 248, name_length);
    dfxm::put_float(chunk, 252, color_.get());
    if (name_length) std::memcpy(chunk + fixed_size, set_name_.data(), name_length);
    return true;
}

void hd_drp_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    // Read without file access: the assignment below loads the set once, at this module's rate.
    std::unique_ptr<hd_drp_dsp_fx_module> loaded = create_from_chunk(chunk, pools_, nullptr, 0, nullptr);
    if (!loaded) return;
    loaded->copy_identity(*this);
    *this = *loaded;
}

} // namespace dsp::sampler
