#include "voice/zone.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/err/assert.h"
#include "base/err/exception.h"
#include "voice/voice_sources.h"

namespace dsp::sampler {

namespace {

// The "zone" record, offsets from the tag on.
constexpr uint64_t at_size = 4;
constexpr uint64_t at_version = 8;
constexpr uint64_t at_id = 12;
constexpr uint64_t at_name = 16;
constexpr uint64_t name_field = 64;
constexpr uint64_t at_root_key = 80;
constexpr uint64_t at_key_low = 81;
constexpr uint64_t at_key_high = 82;
constexpr uint64_t at_velocity_low = 83;
constexpr uint64_t at_velocity_high = 84;
constexpr uint64_t at_flags = 85;
constexpr uint64_t at_volume = 89;
constexpr uint64_t at_pan = 93;
constexpr uint64_t at_pitch = 97;
constexpr uint64_t at_fade_high = 101;
constexpr uint64_t at_fade_high_curve = 102;
constexpr uint64_t at_fade_low = 106;
constexpr uint64_t at_fade_low_curve = 107;
constexpr uint64_t at_play_mode = 121;
constexpr uint64_t at_section_id = 163;
constexpr uint64_t at_tempo = 167;
constexpr uint64_t at_word_one = 196;
constexpr uint64_t header_bytes = 8;

// The tempo is in the record from this version on; older sample parts take it from there.
constexpr uint32_t first_record_tempo_version = 1004;
constexpr uint32_t last_record_tempo_version = 1005;
// MIDI-file zones up to this version played at a fixed pitch from their lowest key.
constexpr uint32_t last_unpitched_midi_version = 1002;
// Audio zones up to this version stored forward/backward loops as play mode 2.
constexpr uint32_t last_single_loop_mode_version = 1000;

constexpr int32_t region_status_value = 9;

constexpr int32_t code_of_position[zone::region_positions] = {
    -1, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
    13, 12, 11, 10, 9,  8,  33, 7,  34, 6,  35, 5,  36, 37, 4,  38, 3,  2,  1,  0};
constexpr int32_t position_of_code[zone::region_positions] = {
    0,  39, 38, 37, 36, 34, 31, 29, 27, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
    14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  26, 28, 30, 32, 33, 35};

constexpr const char* play_mode_texts[zone::play_mode_count] = {
    "", "sample", "loop forward", "one shot", "note off", "fg mode", "loop forward/backward", "last note off"};
constexpr int32_t loop_modes[zone::play_mode_count] = {0, 0, 1, 0, 0, 0, 2, 0};

int32_t clamp_int(int32_t x, int32_t a, int32_t b) noexcept { return std::clamp(x, a, b); }
float clamp_float(float x, float a, float b) noexcept { return std::clamp(std::isnan(x) ? 0.0f : x, a, b); }
float finite_or_zero(float x) noexcept { return std::isfinite(x) ? x : 0.0f; }

void put32(uint8_t* p, uint32_t v) noexcept { chunks::write_be32(p, v); }
void put_float(uint8_t* p, float v) noexcept { chunks::write_be32(p, std::bit_cast<uint32_t>(v)); }
int32_t get32(const uint8_t* p) noexcept { return int32_t(chunks::read_be32(p)); }
float get_float(const uint8_t* p) noexcept { return std::bit_cast<float>(chunks::read_be32(p)); }
int32_t get_byte(const uint8_t* p) noexcept { return int32_t(int8_t(*p)); }

// The region's two note-value settings.
int32_t* region_word(midi::midi_region& region, int32_t index) noexcept {
    return index == 0 ? &region.delay : index == 1 ? &region.grid : nullptr;
}

} // namespace

// ---- play modes and the region scale ----

const char* zone::play_mode_text(int32_t mode) noexcept {
    return mode >= 0 && mode < play_mode_count ? play_mode_texts[mode] : "";
}

int32_t zone::loop_mode_of(int32_t play_mode) noexcept {
    return play_mode >= 0 && play_mode < play_mode_count ? loop_modes[play_mode] : 0;
}

int32_t zone::region_code_of_position(int32_t position) noexcept {
    return code_of_position[clamp_int(position, 0, region_positions - 1)];
}

int32_t zone::region_position_of_code(int32_t code) noexcept {
    // A stored code outside -1..38 counts as the nearest one: a region chunk is outside bytes.
    return position_of_code[clamp_int(code, -1, region_positions - 2) + 1];
}

// ---- construction ----

zone::zone(const zone_settings& s, std::unique_ptr<zone_sample> part, std::unique_ptr<midi::midi_region_ex> region)
    : id_(s.id), sample_(std::move(part)), root_key_(s.root_key), key_low_(s.key_low), key_high_(s.key_high),
      key_span_(s.key_high - s.key_low), velocity_low_(s.velocity_low), velocity_high_(s.velocity_high),
      window_low_(s.velocity_low - s.fade_low),
      window_span_(s.velocity_high + s.fade_high - (s.velocity_low - s.fade_low)), name_(s.name), flags_(s.flags),
      volume_(s.volume_db), pan_(s.pan), pitch_(s.pitch), fade_high_(s.fade_high), fade_high_curve_(s.fade_high_curve),
      fade_low_(s.fade_low), fade_low_curve_(s.fade_low_curve), play_mode_(s.play_mode), section_id_(s.section_id),
      region_(std::move(region)) {}

zone::zone(const zone_settings& settings, const zone_sample& part)
    : zone(settings, std::make_unique<zone_sample>(part), nullptr) {}

zone::zone(const zone_settings& settings, const midi::midi_region_ex& region, memory::dynamic_memory* allocator)
    : zone(settings, std::make_unique<zone_sample>(allocator), std::make_unique<midi::midi_region_ex>(region)) {
    flags_.fetch_or(flag_midi_file);
}

zone::zone(const zone& o)
    : id_(o.id_), sample_(std::make_unique<zone_sample>(*o.sample_)), root_key_(o.root_key_), key_low_(o.key_low_),
      key_high_(o.key_high_), key_span_(o.key_span_), velocity_low_(o.velocity_low_.get()),
      velocity_high_(o.velocity_high_.get()), window_low_(o.window_low_), window_span_(o.window_span_),
      name_(o.name_), flags_(o.flags_), volume_(o.volume_.get()), pan_(o.pan_.get()), pitch_(o.pitch_.get()),
      fade_high_(o.fade_high_.get()), fade_high_curve_(o.fade_high_curve_.get()), fade_low_(o.fade_low_.get()),
      fade_low_curve_(o.fade_low_curve_.get()), play_mode_(o.play_mode_), section_id_(o.section_id_),
      region_(o.region_ ? std::make_unique<midi::midi_region_ex>(*o.region_) : nullptr) {}

zone::~zone() { CORVATH_ASSERT(get_reference_count() == 0); }

void zone::set_flag(uint32_t flag, bool on) noexcept {
    flag &= ~flag_midi_file;
    flags_.set_bits(flag, on);
}

bool zone::contains_key(int32_t key) const noexcept {
    const int32_t d = key - key_low_;
    return d >= 0 && d <= key_span_;
}

bool zone::contains_velocity(int32_t velocity) const noexcept {
    const int32_t d = velocity - window_low_;
    return d >= 0 && d <= window_span_;
}

// ---- setters ----

void zone::set_root_key(int32_t key) noexcept { root_key_ = clamp_int(key, -1, 127); }

void zone::set_key_low(int32_t key) noexcept {
    key_low_ = std::min(clamp_int(key, 0, 127), key_high_);
    key_span_ = key_high_ - key_low_;
}

void zone::set_key_high(int32_t key) noexcept {
    key_high_ = std::max(clamp_int(key, 0, 127), key_low_);
    key_span_ = key_high_ - key_low_;
}

void zone::set_velocity_low(int32_t velocity) noexcept {
    velocity_low_.set(std::min(velocity, velocity_high_.get()));
    set_velocity_fade_low(fade_low_.get());
    set_velocity_fade_high(fade_high_.get());
    update_window();
}

void zone::set_velocity_high(int32_t velocity) noexcept {
    velocity_high_.set(std::max(velocity, velocity_low_.get()));
    set_velocity_fade_high(fade_high_.get());
    set_velocity_fade_low(fade_low_.get());
    update_window();
}

void zone::set_velocity_fade_high(int32_t width) noexcept {
    if (is_midi_file()) return;
    const int32_t room = 127 - velocity_high_.get();
    fade_high_.set(room <= 0 ? 0 : std::min(width, room));
    update_window();
}

void zone::set_velocity_fade_low(int32_t width) noexcept {
    if (is_midi_file()) return;
    const int32_t low = velocity_low_.get();
    fade_low_.set(low == 0 ? 0 : std::min(width, low));
    update_window();
}

void zone::invert_velocity_range() noexcept {
    const int32_t low = velocity_low_.get();
    const int32_t high = velocity_high_.get();
    velocity_low_.set(127 - high);
    velocity_high_.set(127 - low);
    set_velocity_fade_high(fade_high_.get());
    set_velocity_fade_low(fade_low_.get());
    update_window();
}

void zone::set_section(int32_t section_id) noexcept {
    if (!is_midi_file()) section_id_ = section_id;
}

void zone::set_play_mode(int32_t mode) {
    play_mode_ = clamp_int(mode, 0, play_mode_count - 1);
    sample_->set_loop_mode(loop_mode_of(play_mode_));
}

void zone::update_window() noexcept {
    window_low_ = velocity_low_.get() - fade_low_.get();
    window_span_ = velocity_high_.get() + fade_high_.get() - window_low_;
}

// ---- region settings ----

region_setting_value zone::get_region_setting(int32_t index) const noexcept {
    if (!region_ || (index != 0 && index != 1)) return {};
    const int32_t code = *region_word(*region_, index);
    return {region_status_value, float(region_position_of_code(code)) * (1.0f / 39.0f)};
}

void zone::set_region_setting(int32_t index, float value) noexcept {
    if (!region_ || (index != 0 && index != 1)) return;
    const float n = values::clamp_control(value);
    *region_word(*region_, index) = region_code_of_position(int32_t(n * 39.0f + 0.5f));
}

// ---- further operations ----

void zone::update_play_mode() {
    sample_->reset_from_source();
    const int32_t loop_mode = sample_->get_loop().get_mode() & 0xFF;
    if (loop_mode == 1) {
        play_mode_ = play_loop_forward;
        sample_->set_loop_mode(1);
    } else if (loop_mode == 2) {
        play_mode_ = play_loop_forward_backward;
        sample_->set_loop_mode(2);
    } else if (loop_mode == 0 && (play_mode_ == play_loop_forward || play_mode_ == play_loop_forward_backward)) {
        play_mode_ = play_sample;
        sample_->set_loop_mode(0);
    }
}

void zone::update_slice_mode() {
    if (is_midi_file() || !sample_->has_source()) return;
    update_play_mode();
    const int64_t length = sample_->get_source().get_length();
    sample_->slices().set_length(int32_t(std::clamp<int64_t>(length, 0, INT32_MAX)));
}

void zone::extend_loop_end() {
    audio::loop_region loop = sample_->get_loop();
    if (loop.get_mode() == 0) return;
    const auto inner = sample_->get_source().get_source();
    const int64_t length = inner ? inner->get_length() : 0;
    const int64_t end = std::min<int64_t>(int64_t(loop.get_end()) + 1, length);
    loop.set_end(int32_t(std::clamp<int64_t>(end, 0, INT32_MAX)));
    // set_loop re-applies the loop to the crossfading source and the marks when it fades.
    sample_->set_loop(loop);
}

void zone::add_voice_sources(voice_source_sink& voice) const {
    voice.add_volume_source(volume_);
    voice.add_pitch_source(pitch_);
    voice.add_pan_source(pan_);
    voice.add_volume_source(sample_->volume());
    voice.add_pitch_source(sample_->pitch());
    voice.add_pan_source(sample_->pan());
}

// ---- the "zone" chunk ----

struct zone::record {
    uint32_t version;
    zone_settings settings;
    float tempo;
    chunks::chunk data; // "smpl" or "terc", tag and size included in bytes
    const uint8_t* data_bytes;
    uint64_t data_size;
};

uint64_t zone::write_raw(std::string& out) const {
    if (is_midi_file() && !region_) throw err::runtime_error("no midi region avail in midi region zone!");
    uint8_t r[record_bytes] = {};
    put32(r + at_version, chunk_version);
    put32(r + at_id, uint32_t(id_));
    std::memcpy(r + at_name, name_.data(), std::min(name_.size(), name_limit));
    r[at_root_key] = uint8_t(root_key_);
    r[at_key_low] = uint8_t(key_low_);
    r[at_key_high] = uint8_t(key_high_);
    r[at_velocity_low] = uint8_t(velocity_low_.get());
    r[at_velocity_high] = uint8_t(velocity_high_.get());
    put32(r + at_flags, flags_);
    put_float(r + at_volume, volume_.get());
    put_float(r + at_pan, pan_.get());
    put_float(r + at_pitch, pitch_.get());
    r[at_fade_high] = uint8_t(fade_high_.get());
    put_float(r + at_fade_high_curve, fade_high_curve_.get());
    r[at_fade_low] = uint8_t(fade_low_.get());
    put_float(r + at_fade_low_curve, fade_low_curve_.get());
    r[at_play_mode] = uint8_t(play_mode_);
    put32(r + at_section_id, uint32_t(section_id_));
    put_float(r + at_tempo, sample_->tempo().get());
    put32(r + at_word_one, 1);

    // Built aside and appended whole, so that an error leaves the caller's bytes as they were.
    std::string data;
    if (region_) {
        data.resize(region_->chunk_size());
        if (!region_->write_chunk(reinterpret_cast<uint8_t*>(data.data()), data.size()))
            throw err::runtime_error("zone::write_raw() the midi region could not be written");
    } else {
        sample_->write_chunk(data);
    }
    if (data.size() > UINT32_MAX - (record_bytes - header_bytes))
        throw err::runtime_error("zone::write_raw() zone too large for its chunk");
    chunks::store_tag(r, chunk_tag);
    put32(r + at_size, uint32_t(record_bytes - header_bytes + data.size()));
    out.reserve(out.size() + record_bytes + data.size());
    out.append(reinterpret_cast<const char*>(r), record_bytes);
    out.append(data);
    return record_bytes + data.size();
}

zone::record zone::read_record(const chunks::chunk& stored) {
    if (stored.get_tag() != chunk_tag) throw err::runtime_error("not a valid zone chunk!");
    // The payload starts behind tag and size: record offset x is payload offset x - 8.
    const uint8_t* p = stored.get_bytes() - header_bytes;
    const uint64_t size = stored.get_size();
    if (size >= 4 && chunks::read_be32(p + at_version) >= first_unknown_version)
        throw err::runtime_error("cannot load zone chunk! newer version needed!");
    chunks::chunk_input_stream in(stored);
    in.skip(record_bytes - header_bytes);

    record r{};
    r.version = chunks::read_be32(p + at_version);
    zone_settings& s = r.settings;
    s.id = get32(p + at_id);
    const char* name = reinterpret_cast<const char*>(p + at_name);
    s.name.assign(name, strnlen(name, name_field));
    // Keys are bytes of a file: held to what the lookups can index.
    s.root_key = clamp_int(get_byte(p + at_root_key), -1, 127);
    s.key_low = clamp_int(get_byte(p + at_key_low), 0, 127);
    s.key_high = clamp_int(get_byte(p + at_key_high), 0, 127);
    s.velocity_low = clamp_int(get_byte(p + at_velocity_low), 0, 127);
    s.velocity_high = clamp_int(get_byte(p + at_velocity_high), 0, 127);
    s.flags = chunks::read_be32(p + at_flags);
    s.volume_db = finite_or_zero(get_float(p + at_volume));
    s.pan = clamp_float(get_float(p + at_pan), -100.0f, 100.0f);
    s.pitch = finite_or_zero(get_float(p + at_pitch));
    s.fade_high = clamp_int(get_byte(p + at_fade_high), 0, 127);
    s.fade_high_curve = clamp_float(get_float(p + at_fade_high_curve), -100.0f, 100.0f);
    s.fade_low = clamp_int(get_byte(p + at_fade_low), 0, 127);
    s.fade_low_curve = clamp_float(get_float(p + at_fade_low_curve), -100.0f, 100.0f);
    s.play_mode = clamp_int(get_byte(p + at_play_mode), 0, play_mode_count - 1);
    s.section_id = get32(p + at_section_id);
    r.tempo = r.version >= first_record_tempo_version ? finite_or_zero(get_float(p + at_tempo)) : 0.0f;

    const uint64_t data_offset = record_bytes - header_bytes;
    r.data = in.next_chunk();
    r.data_bytes = stored.get_bytes() + data_offset;
    r.data_size = r.data.get_size() + header_bytes;
    return r;
}

memory::intrusive_ptr<zone> zone::make_from(const record& r, std::unique_ptr<zone_sample> part,
                                            std::unique_ptr<midi::midi_region_ex> region,
                                            memory::dynamic_memory* allocator) {
    if (region) {
        memory::intrusive_ptr<zone> made(new zone(r.settings, *region, allocator));
        if (r.version <= last_unpitched_midi_version) {
            made->flags_.fetch_or(flag_fixed_pitch);
            made->root_key_ = clamp_int(made->key_low_, -1, 127);
        }
        return made;
    }
    if (r.version <= last_record_tempo_version) part->tempo().set(clamp_float(r.tempo, 0.0f, 999.0f));
    memory::intrusive_ptr<zone> made(new zone(r.settings, std::move(part), nullptr));
    if (r.version <= last_single_loop_mode_version && made->play_mode_ == play_loop_forward &&
        (made->sample_->get_loop().get_mode() & 0xFF) == 2) {
        made->play_mode_ = play_loop_forward_backward;
        made->sample_->set_loop_mode(2);
    }
    return made;
}

namespace {

std::unique_ptr<midi::midi_region_ex> read_region(const uint8_t* bytes, uint64_t size) {
    auto region = std::make_unique<midi::midi_region_ex>();
    region->load_with_play_list(bytes, size);
    return region;
}

} // namespace

memory::intrusive_ptr<zone> zone::load(quendel::filez::audio_load_context& context, const chunks::chunk& stored,
                                       bool whole_sample, bool only_played, bool skip_audio) {
    const record r = read_record(stored);
    if (r.settings.flags & flag_midi_file)
        return make_from(r, nullptr, read_region(r.data_bytes, r.data_size),
                         &context.get_pools().get_page_allocator());
    return make_from(r, zone_sample::load_chunk(context, r.data, whole_sample, only_played, skip_audio), nullptr,
                     nullptr);
}

memory::intrusive_ptr<zone> zone::load(const chunks::chunk& stored, memory::dynamic_memory* allocator) {
    const record r = read_record(stored);
    if (r.settings.flags & flag_midi_file)
        return make_from(r, nullptr, read_region(r.data_bytes, r.data_size), allocator);
    return make_from(r, zone_sample::load_chunk(r.data, allocator), nullptr, allocator);
}

// ---- zone vectors ----

void zone_vector::deselect_all() noexcept {
    for (const zone_ptr& z : *this) z->set_flag(zone::flag_selected, false);
}

void zone_vector::invert_selected_velocity_ranges() noexcept {
    for (const zone_ptr& z : *this)
        if (z->is_selected()) z->invert_velocity_range();
}

zone* zone_vector::find_by_id(int32_t id) const noexcept {
    for (const zone_ptr& z : *this)
        if (z->get_id() == id) return z.get();
    return nullptr;
}

region_setting_value zone_vector::get_region_setting(int32_t zone_id, int32_t index) const noexcept {
    const zone* z = find_by_id(zone_id);
    return z ? z->get_region_setting(index) : region_setting_value{};
}

void zone_vector::set_region_setting(int32_t zone_id, int32_t index, float value) noexcept {
    if (zone* z = find_by_id(zone_id)) z->set_region_setting(index, value);
}

namespace {

zone_vector copy_zones(const zone_vector& zones, bool selected_only) {
    zone_vector copies;
    copies.reserve(zones.size());
    for (const zone_ptr& z : zones)
        if (!selected_only || z->is_selected()) copies.emplace_back(new zone(*z));
    return copies;
}

} // namespace

zone_vector copy_all_zones(const zone_vector& zones) { return copy_zones(zones, false); }
zone_vector copy_selected_zones(const zone_vector& zones) { return copy_zones(zones, true); }

void normalize_selected_zones(const zone_vector& zones) {
    for (const zone_ptr& z : zones)
        if (z->is_selected()) z->sample().normalize();
}

} // namespace dsp::sampler
