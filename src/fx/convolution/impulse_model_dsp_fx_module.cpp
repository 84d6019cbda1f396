#include "fx/convolution/impulse_model_dsp_fx_module.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "fx/convolution/impulse_file.h"
#include "fx/convolution/ir_spectrum.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"

namespace dsp::sampler {

namespace {

using lock_type = platform::sys::scoped_lock<platform::sys::spin_lock>;

constexpr const char* k_names[] = {"output gain", "color"};
constexpr const char* k_short_names[] = {"out gain", "color"};

constexpr impulse_model_dsp_fx_module::traits k_cabinet{
    46, "cabinet modeler", "cabinet", 1012, 256, 248, true, -100.0f, 100.0f, true, 0.0f, true, 2,
    {{dsp_eq_item::low_shelf, 90.0f, -0.09f}, {dsp_eq_item::high_shelf, 12000.0f, 0.09f}}};
constexpr impulse_model_dsp_fx_module::traits k_mic{
    47, "mic modeler", "mic", 1011, 260, 256, false, 0.0f, 0.0f, false, 0.36510223f, false, 0, {{0, 20.0f, 0.0f}, {0, 20.0f, 0.0f}}};
constexpr impulse_model_dsp_fx_module::traits k_bass_preamp{
    50, "bass preamp modeler", "bass preamp", 1012, 256, 248, true, 0.0f, 100.0f, true, 0.0f, true, 1,
    {{dsp_eq_item::peak, 6000.0f, 0.12f}, {0, 20.0f, 0.0f}}};

// The colour range of the type; not-a-number lands on the minimum, as in the value classes.
float clamp_color(const impulse_model_dsp_fx_module::traits& t, float color) noexcept {
    if (!(color > t.color_min)) return t.color_min;
    return color > t.color_max ? t.color_max : color;
}

dsp_eq_item make_band(const impulse_model_dsp_fx_module::traits& t, uint32_t i, float color) {
    const auto& b = t.bands[i];
    return dsp_eq_item(b.kind, dsp_eq_item::flag_on, b.frequency, b.db_per_color * color, 1.0f,
                       dsp_fx_module::default_sample_rate);
}

// The sub-chunks behind the impulse URL: a 'strn' with leading word 0 gives the preset URL,
// 1 the picture; the walk stops where no whole 8-byte header is left.
void read_extras(const fx_chunk_reader& r, uint64_t from, std::string& preset_url, std::string& picture) {
    const uint64_t total = r.get_chunk_size();
    for (uint64_t o = from; o + 8 <= total;) {
        const uint64_t size = r.word(uint32_t(o + 4));
        if (r.text_at(o, 4) == "strn" && size >= 8 && o + 16 <= total) {
            const uint32_t leading = r.word(uint32_t(o + 8));
            const uint64_t length = r.word(uint32_t(o + 12));
            if (length != 0 && length <= size - 8) {
                std::string text = r.text_at(o + 16, length);
                if (text.size() == length) {
                    if (leading == 0) preset_url = std::move(text);
                    else if (leading == 1) picture = std::move(text);
                }
            }
        }
        o += 8 + size;
    }
}

} // namespace

struct impulse_model_dsp_fx_module::prepared {
    memory::intrusive_ptr<ir_spectrum> spectrum;
    uint64_t length;
    float ratio;
};

impulse_model_dsp_fx_module::impulse_model_dsp_fx_module(const traits& t, const std::string& instance_name,
                                                         int32_t id, uint32_t flags, const settings& s,
                                                         quendel::filez::audio_pools* pools,
                                                         quendel::filez::audio_load_context* context)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), traits_(t), stored_word_(s.stored_word),
      pools_(pools), output_gain_(s.output_gain), ramp_(output_gain_.get_gain()), color_(clamp_color(t, s.color)),
      bands_{make_band(t, 0, color_.get()), make_band(t, 1, color_.get())},
      model_volume_(t.has_model_volume ? s.model_volume : 0.0f) {
    for (small_ir_channel& unit : units_) unit.set_reclaimer(&reclaimer_);
    reset();
    const float volume = model_volume_.get_db();
    if (context) {
        set_impulse_url(s.impulse_url, context, volume);
    } else if (pools_ && !s.impulse_url.empty()) {
        quendel::filez::audio_load_context silent(*pools_, false);
        set_impulse_url(s.impulse_url, &silent, volume);
    }
}

impulse_model_dsp_fx_module::~impulse_model_dsp_fx_module() {
    for (small_ir_channel& unit : units_) unit.set_reclaimer(nullptr);
}

// ---- parameters ----

float impulse_model_dsp_fx_module::get_parameter(int32_t index) const {
    if (index == 0) return output_gain_.get_normalized();
    if (index == 1 && traits_.has_color) return get_color_normalized();
    return -1.0f;
}

void impulse_model_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) {
        output_gain_.set_normalized(value);
        ramp_.set_target(output_gain_.get_gain());
    } else if (index == 1 && traits_.has_color) {
        set_color_normalized(value);
    }
    set_changed();
}

const char* impulse_model_dsp_fx_module::get_parameter_name(int32_t index) const {
    return index < get_parameter_count() ? name_at(k_names, index) : "";
}

const char* impulse_model_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return index < get_parameter_count() ? name_at(k_short_names, index) : "";
}

parameter_reading impulse_model_dsp_fx_module::read_parameter(int32_t index) const {
    if (index == 0) return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    if (index == 1 && traits_.has_color) return parameter_reading::of(color_.get(), 1, "%");
    return dsp_fx_module::read_parameter(index);
}

float impulse_model_dsp_fx_module::get_color_normalized() const noexcept {
    if (!traits_.has_color) return 0.0f;
    return values::clamp_control((color_.get() - traits_.color_min) / (traits_.color_max - traits_.color_min));
}

void impulse_model_dsp_fx_module::set_color_normalized(float v) noexcept {
    if (!traits_.has_color) return;
    const double steps = double(traits_.color_max - traits_.color_min) * 10.0;
    const double rounded = double(int(double(values::clamp_control(v)) * steps + 0.5));
    color_.set(clamp_color(traits_, float(rounded * 0.1 + double(traits_.color_min))));
    apply_color();
}

void impulse_model_dsp_fx_module::apply_color() noexcept {
    const float color = color_.get();
    for (uint32_t i = 0; i < traits_.band_count; ++i) bands_[i].set_gain_db(color * traits_.bands[i].db_per_color);
}

// ---- loading ----

void impulse_model_dsp_fx_module::select_model(const std::string& url, const std::string& picture, uint8_t flag,
                                               const void* target, float model_volume_db) {
    if (url == copy_impulse_url() || !pools_) return;
    quendel::filez::audio_load_context context(*pools_, flag != 0, target);
    // The picture belongs to the model: it follows only a model that did load.
    if (set_impulse_url(url, &context, model_volume_db)) {
        lock_type hold(lock_);
        picture_ = picture;
    }
}

std::string impulse_model_dsp_fx_module::copy_impulse_url() const {
    lock_type hold(const_cast<platform::sys::spin_lock&>(lock_));
    return impulse_url_;
}

std::string impulse_model_dsp_fx_module::copy_picture() const {
    lock_type hold(const_cast<platform::sys::spin_lock&>(lock_));
    return picture_;
}

bool impulse_model_dsp_fx_module::set_impulse_url(const std::string& url, quendel::filez::audio_load_context* context,
                                                  float model_volume_db) {
    if (url.empty() || !context || context->aborted) return false;
    if (url == impulse_url_ && impulse_audio_) return false;
    std::string canonical;
    quendel::filez::counted_source found = fetch_impulse(*context, url, canonical);
    if (!found || found->get_length() <= 0) return false;
    bool loaded = false;
    {
        lock_type hold(lock_);
        try {
            std::unique_ptr<prepared> p = prepare(*found);
            if (p) {
                impulse_url_ = canonical;
                impulse_audio_ = found;
                if (traits_.has_model_volume) model_volume_.set(model_volume_db);
                commit(*p);
                loaded = true;
            } else {
                err::log(std::string(traits_.name) + ": the impulse \"" + canonical +
                             "\" cannot be used at this sample rate; the model stays as it was",
                         err::log_level_warning, err::log_file_and_console);
            }
        } catch (const std::exception& e) {
            // Units that were sized already no longer match the old spectrum.
            ready_.store(false, std::memory_order_release);
            err::log(std::string(traits_.name) + ": preparing the impulse \"" + canonical + "\" failed: " + e.what(),
                     err::log_level_error, err::log_file_and_console);
        } catch (const err::exception& e) {
            ready_.store(false, std::memory_order_release);
            err::log(std::string(traits_.name) + ": reading the impulse \"" + canonical + "\" failed: " + e.what(),
                     err::log_level_error, err::log_file_and_console);
        }
    }
    reclaimer_.collect();
    return loaded;
}

uint32_t impulse_model_dsp_fx_module::used_channels() const noexcept {
    return uint32_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
}

std::unique_ptr<impulse_model_dsp_fx_module::prepared> impulse_model_dsp_fx_module::prepare(
    ::audio::audio_sample_source& audio) {
    std::optional<converted_impulse> converted = convert_impulse(audio, get_sample_rate());
    if (!converted) return nullptr;
    auto p = std::make_unique<prepared>();
    p->spectrum = memory::intrusive_ptr<ir_spectrum>(
        new ir_spectrum(converted->frames.get(0), converted->length, units_[0].fft(), partition_frames));
    p->length = converted->length;
    p->ratio = converted->ratio;
    // From here on a failure leaves units sized for another impulse: the caller goes transparent.
    const uint32_t used = used_channels();
    for (uint32_t c = 0; c < used; ++c) units_[c].prepare(p->length);
    return p;
}

void impulse_model_dsp_fx_module::commit(prepared& p) noexcept {
    spectrum_ = std::move(p.spectrum);
    impulse_length_ = p.length;
    rate_ratio_ = p.ratio;
    reset();
    ready_.store(true, std::memory_order_release);
}

void impulse_model_dsp_fx_module::prepare_again() {
    if (!impulse_audio_) return;
    ready_.store(false, std::memory_order_release);
    try {
        std::unique_ptr<prepared> p = prepare(*impulse_audio_);
        if (p) commit(*p);
    } catch (const std::exception& e) {
        err::log(std::string(traits_.name) + ": preparing the impulse failed: " + e.what(), err::log_level_error,
                 err::log_file_and_console);
    } catch (const err::exception& e) {
        err::log(std::string(traits_.name) + ": reading the impulse failed: " + e.what(), err::log_level_error,
                 err::log_file_and_console);
    }
}

void impulse_model_dsp_fx_module::release_data() {
    lock_type hold(lock_);
    impulse_audio_.reset();
}

void impulse_model_dsp_fx_module::reload_data(quendel::filez::audio_load_context* context) {
    const std::string url = impulse_url_;
    set_impulse_url(url, context, model_volume_.get_db());
}

// ---- the framework's slots ----

void impulse_model_dsp_fx_module::set_sample_rate(float rate) {
    if (rate == get_sample_rate()) return;
    {
        lock_type hold(lock_);
        dsp_fx_module::set_sample_rate(rate);
        prepare_again();
        const uint64_t glide = value_ramp::tenth_of(rate);
        ramp_.set_length(glide);
        for (dsp_eq_item& band : bands_) {
            band.set_sample_rate(rate);
            band.set_ramp_length(glide);
        }
    }
    reclaimer_.collect();
}

void impulse_model_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    {
        lock_type hold(lock_);
        dsp_fx_module::set_channel_info(info);
        prepare_again();
    }
    reclaimer_.collect();
}

void impulse_model_dsp_fx_module::reset() {
    for (small_ir_channel& unit : units_) unit.reset();
    for (dsp_eq_item& band : bands_) band.clear_state();
}

void impulse_model_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    // A load holds the lock for as long as it reads and transforms: the block passes dry.
    if (!lock_.try_lock()) return;
    if (ready_.load(std::memory_order_acquire) && spectrum_) {
        const float k = traits_.has_model_volume ? model_gain * model_volume_.get_gain() : traits_.fixed_gain;
        const value_ramp::segment gain = ramp_.next_block(frames);
        const float g0 = k * gain.start * rate_ratio_;
        const float g1 = k * gain.end * rate_ratio_;
        const uint32_t used = used_channels();
        for (uint32_t c = 0; c < used; ++c)
            units_[c].process(channels[c], channels[c], frames, spectrum_.get(), g0, g1);
        for (uint32_t i = 0; i < traits_.band_count; ++i) bands_[i].process(channels, frames, used, ctx);
    }
    lock_.unlock();
}

// ---- copies and chunks ----

impulse_model_dsp_fx_module& impulse_model_dsp_fx_module::operator=(const impulse_model_dsp_fx_module& other) {
    if (this == &other) return *this;
    {
        lock_type hold(lock_);
        dsp_fx_module::operator=(other);
        stored_word_ = other.stored_word_;
        output_gain_ = other.output_gain_;
        // The glide and the bands run at this module's rate, whatever the other's is.
        ramp_.assign_keeping_length(other.ramp_);
        color_ = other.color_;
        for (std::size_t i = 0; i < bands_.size(); ++i) bands_[i].assign_keeping_rate(other.bands_[i]);
        model_volume_ = other.model_volume_;
        picture_ = other.picture_;
        reset();
    }
    if (pools_) {
        quendel::filez::audio_load_context context(*pools_, false);
        set_impulse_url(other.impulse_url_, &context, model_volume_.get_db());
    }
    return *this;
}

uint32_t impulse_model_dsp_fx_module::get_chunk_size() const {
    return traits_.fixed_size + 32 + uint32_t(impulse_url_.size() + get_preset_url().size() + picture_.size());
}

bool impulse_model_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    const uint32_t total = get_chunk_size();
    if (capacity < total) return false;
    const auto url_length = uint32_t(impulse_url_.size());
    const uint32_t record = traits_.fixed_size + url_length;
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record, traits_.state_version);
    if (!chunk) return false;
    // The framework writes the preset URL's 'strn'; the picture's follows it.
    const uint32_t picture_at = record + uint32_t(chunks::string_chunk::framed_size(get_preset_url()));
    std::memset(chunk + picture_at, 0, total - picture_at);
    chunks::string_chunk::write_framed(chunk + picture_at, 1, picture_);
    dfxm::put_word(chunk, dfxm::size_offset, total - 8);

    dfxm::put_int(chunk, 96, stored_word_);
    if (traits_.has_color) {
        dfxm::put_float(chunk, 104, output_gain_.get_db());
        dfxm::put_float(chunk, 108, model_volume_.get_db());
        dfxm::put_float(chunk, 252, color_.get());
    } else {
        dfxm::put_float(chunk, 100, output_gain_.get_db());
    }
    dfxm::put_word(chunk, traits_.url_length_offset, url_length);
    if (url_length) std::memcpy(chunk + traits_.fixed_size, impulse_url_.data(), url_length);
    return true;
}

std::unique_ptr<impulse_model_dsp_fx_module::chunk_contents> impulse_model_dsp_fx_module::read_chunk(
    const traits& t, const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, t.fixed_size, t.state_version, r, dfxm_tag,
                              std::numeric_limits<uint64_t>::max()) != fx_chunk_reader::result::ok)
        return nullptr;
    if (r->get_type_id() != t.type_id) return nullptr;
    const uint64_t total = r->get_chunk_size();
    const uint64_t url_length = r->word(t.url_length_offset);
    if (url_length > total - t.fixed_size) return nullptr;

    auto c = std::make_unique<chunk_contents>();
    c->name = r->get_name();
    c->id = r->get_id();
    c->flags = r->get_flags();
    c->state_version = r->get_state_version();
    c->s.stored_word = r->int_at(96);
    c->s.impulse_url = r->text_at(t.fixed_size, url_length);
    if (t.has_color) {
        c->s.output_gain = r->float_at(104);
        c->s.model_volume = r->float_at(108);
        c->s.color = r->float_at(252);
    } else {
        c->s.output_gain = r->float_at(100);
    }
    read_extras(*r, t.fixed_size + url_length, c->preset_url, c->picture);
    if (t.reads_1010 && c->state_version == 1010) {
        c->s.model_volume = 0.0f;
        c->preset_url.clear();
        c->picture.clear();
    }
    return c;
}

void impulse_model_dsp_fx_module::take_chunk_extras(const chunk_contents& c) {
    set_preset_url(c.preset_url);
    picture_ = c.picture;
}

void impulse_model_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<chunk_contents> c = read_chunk(traits_, chunk);
    if (!c) return;
    // What a module made from the chunk and copied in would give, without loading the impulse
    // twice: the settings from the chunk, this module's identity, rate and layout.
    {
        lock_type hold(lock_);
        set_preset_url(c->preset_url);
        stored_word_ = c->s.stored_word;
        output_gain_.set(c->s.output_gain);
        ramp_.jump_to(output_gain_.get_gain());
        color_.set(clamp_color(traits_, c->s.color));
        for (uint32_t i = 0; i < bands_.size(); ++i) {
            const float gain = traits_.bands[i].db_per_color * color_.get();
            bands_[i].set_gain_db(gain);
        }
        model_volume_.set(traits_.has_model_volume ? c->s.model_volume : 0.0f);
        picture_ = c->picture;
        reset();
    }
    if (pools_) {
        quendel::filez::audio_load_context context(*pools_, false);
        set_impulse_url(c->s.impulse_url, &context, model_volume_.get_db());
    }
}

// ---- the three types ----

namespace {

template <class Module>
std::unique_ptr<Module> from_load_context(const chunks::chunk& chunk, const fx_load_context& context) {
    if (context.loading)
        return Module::create_from_chunk(chunk, context.engine ? context.engine : &context.loading->get_pools(),
                                         context.loading);
    if (!context.engine) return Module::create_from_chunk(chunk, nullptr, nullptr);
    quendel::filez::audio_load_context local(*context.engine, context.flag != 0, context.load_argument);
    return Module::create_from_chunk(chunk, context.engine, &local);
}

template <class Module>
std::unique_ptr<Module> from_chunk(const impulse_model_dsp_fx_module::traits& t, const chunks::chunk& chunk,
                                   quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context) {
    auto c = Module::read_chunk(t, chunk);
    if (!c) return nullptr;
    auto m = std::make_unique<Module>(c->name, c->id, c->flags, c->s, pools, context);
    m->take_chunk_extras(*c);
    return m;
}

} // namespace

const impulse_model_dsp_fx_module::traits& cabinet_dsp_fx_module::get_cabinet_traits() noexcept { return k_cabinet; }
const impulse_model_dsp_fx_module::traits& mic_dsp_fx_module::get_mic_traits() noexcept { return k_mic; }
const impulse_model_dsp_fx_module::traits& bass_preamp_dsp_fx_module::get_bass_preamp_traits() noexcept {
    return k_bass_preamp;
}

cabinet_dsp_fx_module::cabinet_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             const settings& s, quendel::filez::audio_pools* pools,
                                             quendel::filez::audio_load_context* context)
    : impulse_model_dsp_fx_module(k_cabinet, instance_name, id, flags, s, pools, context) {}

mic_dsp_fx_module::mic_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                     const settings& s, quendel::filez::audio_pools* pools,
                                     quendel::filez::audio_load_context* context)
    : impulse_model_dsp_fx_module(k_mic, instance_name, id, flags, s, pools, context) {}

bass_preamp_dsp_fx_module::bass_preamp_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     const settings& s, quendel::filez::audio_pools* pools,
                                                     quendel::filez::audio_load_context* context)
    : impulse_model_dsp_fx_module(k_bass_preamp, instance_name, id, flags, s, pools, context) {}

std::unique_ptr<cabinet_dsp_fx_module> cabinet_dsp_fx_module::create_default(quendel::filez::audio_pools* pools) {
    return std::make_unique<cabinet_dsp_fx_module>("cabinet modeler", 0, fx_open, settings{}, pools);
}
std::unique_ptr<mic_dsp_fx_module> mic_dsp_fx_module::create_default(quendel::filez::audio_pools* pools) {
    return std::make_unique<mic_dsp_fx_module>("mic modeler", 0, fx_open, settings{}, pools);
}
std::unique_ptr<bass_preamp_dsp_fx_module> bass_preamp_dsp_fx_module::create_default(
    quendel::filez::audio_pools* pools) {
    return std::make_unique<bass_preamp_dsp_fx_module>("preamp modeler", 0, fx_open, settings{}, pools);
}

std::unique_ptr<cabinet_dsp_fx_module> cabinet_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context) {
    return from_chunk<cabinet_dsp_fx_module>(k_cabinet, chunk, pools, context);
}
std::unique_ptr<mic_dsp_fx_module> mic_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                         quendel::filez::audio_pools* pools,
                                                                         quendel::filez::audio_load_context* context) {
    return from_chunk<mic_dsp_fx_module>(k_mic, chunk, pools, context);
}
std::unique_ptr<bass_preamp_dsp_fx_module> bass_preamp_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context) {
    return from_chunk<bass_preamp_dsp_fx_module>(k_bass_preamp, chunk, pools, context);
}

std::unique_ptr<cabinet_dsp_fx_module> cabinet_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                                const fx_load_context& context) {
    return from_load_context<cabinet_dsp_fx_module>(chunk, context);
}
std::unique_ptr<mic_dsp_fx_module> mic_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                         const fx_load_context& context) {
    return from_load_context<mic_dsp_fx_module>(chunk, context);
}
std::unique_ptr<bass_preamp_dsp_fx_module> bass_preamp_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const fx_load_context& context) {
    return from_load_context<bass_preamp_dsp_fx_module>(chunk, context);
}

} // namespace dsp::sampler
