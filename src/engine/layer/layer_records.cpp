// The layer's own stored records: its values ("lyrf") and its quick-edit page ("qept").
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "fx/eq/dsp_eq_item.h"

namespace dsp::sampler {

namespace {

constexpr uint32_t cccr_tag = chunks::make_tag("cccr");
constexpr uint32_t cccr_version = 1000;
constexpr uint32_t cccr_fixed = 80;
constexpr uint32_t low_band_at = 160;
constexpr uint32_t high_band_at = 192;
constexpr uint32_t layout_at = 224;

// Words at offsets of a whole record (tag at 0).
struct record_writer {
    uint8_t* p;
    void word(uint32_t at, uint32_t v) const noexcept { chunks::write_be32(p + at, v); }
    void integer(uint32_t at, int32_t v) const noexcept { word(at, uint32_t(v)); }
    void real(uint32_t at, float v) const noexcept { word(at, std::bit_cast<uint32_t>(v)); }
};

struct record_reader {
    const uint8_t* payload; // the record's byte 8
    uint32_t word(uint32_t at) const noexcept { return chunks::read_be32(payload + at - 8); }
    int32_t integer(uint32_t at) const noexcept { return int32_t(word(at)); }
    // Not-a-number and infinities read as the fallback, so no value object ever holds one.
    float real(uint32_t at, float fallback) const noexcept {
        const float f = std::bit_cast<float>(word(at));
        return std::isfinite(f) ? f : fallback;
    }
};

uint32_t cccr_size(const custom_control& c) { return cccr_fixed + uint32_t(c.name.size()); }

// A layout this build has no speakers for (a damaged record, or one from a later build) plays
// as stereo rather than with no channels at all.
audio_channel_info stored_layout(int32_t layout_id) {
    if (audio_channel_info::channels_of_layout(layout_id) > 0) return audio_channel_info(layout_id);
    std::string text = "layer values chunk: unknown channel layout ";
    text += std::to_string(layout_id);
    text += " read as stereo";
    err::log(text, err::log_level_warning, err::log_file_and_console);
    return audio_channel_info(1);
}

} // namespace

// ---- "lyrf" ----------------------------------------------------------------------------------------

std::size_t layer_audio::write_fields(std::string& out) const {
    const std::size_t start = out.size();
    out.resize(start + fields_size, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data()) + start;
    const record_writer w{p};
    chunks::store_tag(p, fields_tag);
    w.word(4, fields_size - 8);
    w.word(8, fields_version);
    w.integer(12, id_counter_);
    w.integer(16, id_);
    w.integer(20, layer_number_);
    w.word(24, get_flags());
    w.word(28, second_flags_);
    w.real(32, volume_.get_value().get());
    w.real(36, pan_.get_value().get());
    w.real(40, tune_.get());
    w.real(44, pitch_offsets_[0].get());
    w.real(48, pitch_offsets_[1].get());
    w.integer(52, key_low_);
    w.integer(56, key_high_);
    w.integer(60, midi_port_);
    w.integer(64, midi_channel_);
    w.integer(68, transpose_.get());
    w.integer(72, velocity_low_.get());
    w.integer(76, velocity_high_.get());
    w.integer(80, velocity_out_low_.get());
    w.integer(84, velocity_out_high_.get());
    w.real(88, midi_delay_.get());
    w.real(92, level_.get());
    w.real(96, balance_.get());
    w.real(100, velocity_curve_.get());
    w.real(104, tone_.get());
    w.integer(108, velocity_offset_.get());
    w.real(112, convolution_level_.get());
    for (uint32_t i = 0; i < 4; ++i) w.real(116 + 4 * i, arranger_percent_[i]);
    w.integer(132, arranger_mode_);
    w.integer(136, arranger_note_value_);
    // 140 and 144 stay zero: the selected alternate and legato are editing state, set anew
    // by every load.
    w.integer(148, key_value_.get());
    w.real(152, remember_size_);
    w.integer(156, data_mode_);
    low_band_->write_record(p + low_band_at);
    high_band_->write_record(p + high_band_at);
    w.integer(layout_at, output_configuration_.get_layout_id());
    return fields_size;
}

void layer_audio::read_fields(const chunks::chunk& stored) {
    if (stored.get_tag() != fields_tag) throw err::runtime_error("not a valid layer values chunk!");
    if (stored.get_size() < 4) throw err::runtime_error("layer values chunk size is corrupt!");
    const record_reader r{stored.get_bytes()};
    if (r.word(8) > fields_version) throw err::runtime_error("layer values chunk! newer version needed!");
    if (stored.get_size() < fields_size_without_layout - 8) throw err::runtime_error("layer values chunk size is corrupt!");

    id_counter_ = std::max(r.integer(12), 0);
    id_ = r.integer(16);
    layer_number_ = std::clamp(r.integer(20), -1, 127);
    flags_.store(r.word(24), std::memory_order_relaxed);
    note_layer_change();
    second_flags_ = r.word(28);
    volume_ = gain_ramp_init(r.real(32, 0.0f), 40.0f, 44100.0f);
    const values::straight_float<-100, 100, 1> pan(r.real(36, 0.0f));
    pan_ = smoothed_value<values::straight_float<-100, 100, 1>>(pan, pan.get() / 100.0f, 1764);
    tune_.set(r.real(40, 0.0f));
    pitch_offsets_[0].set(r.real(44, 1.0f));
    pitch_offsets_[1].set(r.real(48, -1.0f));
    key_low_ = std::clamp(r.integer(52), 0, 127);
    key_high_ = std::clamp(r.integer(56), 0, 127);
    midi_port_ = std::clamp(r.integer(60), 0, 15);
    // -1 listens on every channel; anything outside 0..15 does too rather than on none.
    const int32_t channel = r.integer(64);
    midi_channel_ = channel >= 0 && channel <= 15 ? channel : -1;
    transpose_.set(r.integer(68));
    velocity_low_.set(r.integer(72));
    velocity_high_.set(r.integer(76));
    velocity_out_low_.set(r.integer(80));
    velocity_out_high_.set(r.integer(84));
    midi_delay_.set(r.real(88, 0.0f));
    level_.set(r.real(92, -30.0f));
    balance_.set(r.real(96, 0.0f));
    velocity_curve_.set(r.real(100, 0.0f));
    tone_.set(r.real(104, 0.0f));
    velocity_offset_.set(r.integer(108));
    set_convolution_level(r.real(112, 100.0f));
    for (uint32_t i = 0; i < 4; ++i) arranger_percent_[i] = std::clamp(r.real(116 + 4 * i, 0.0f), 0.0f, 100.0f);
    arranger_mode_ = r.integer(132);
    arranger_note_value_ = r.integer(136);
    key_value_.set(r.integer(148));
    remember_size_ = std::clamp(r.real(152, 1.0f), 0.0f, 1.0e6f);
    data_mode_ = r.integer(156) == 1 ? 1 : 0; // anything else plays as standard
    *low_band_ = dsp_eq_item(stored.get_bytes() + low_band_at - 8, sample_rate_);
    *high_band_ = dsp_eq_item(stored.get_bytes() + high_band_at - 8, sample_rate_);
    output_configuration_ = stored.get_size() >= fields_size - 8 ? stored_layout(r.integer(layout_at)) : audio_channel_info(1);
}

// ---- "qept" ----------------------------------------------------------------------------------------

namespace {

bool is_quick_edit_item(const automation_item& item) {
    return item.target_type == automation_item::target_layer_value || item.target_type == automation_item::target_custom_control;
}

} // namespace

std::size_t layer_audio::get_quick_edit_chunk_size() const {
    std::size_t size = quick_edit_head_size;
    for (const auto& c : controls_) size += cccr_size(c);
    std::string items;
    get_automation().write_chunk(items, is_quick_edit_item);
    return size + items.size();
}

bool layer_audio::write_quick_edit_chunk(void* buffer, std::size_t capacity) const {
    std::string items;
    get_automation().write_chunk(items, is_quick_edit_item);
    std::size_t size = quick_edit_head_size + items.size();
    for (const auto& c : controls_) size += cccr_size(c);
    if (capacity < size || size > chunks::raw_chunk_header::max_payload) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    std::memset(p, 0, quick_edit_head_size);
    chunks::store_tag(p, quick_edit_tag);
    chunks::write_be32(p + 4, uint32_t(size - 8));
    chunks::write_be32(p + 8, quick_edit_version);
    chunks::write_be32(p + 12, quick_edit_head_size);
    uint8_t* at = p + quick_edit_head_size;
    for (const auto& c : controls_) {
        const record_writer w{at};
        std::memset(at, 0, 64);
        chunks::store_tag(at, cccr_tag);
        w.word(4, cccr_size(c) - 8);
        w.word(8, cccr_version);
        w.integer(12, c.index);
        w.real(16, c.value);
        w.integer(20, c.colour);
        w.integer(24, c.send_note);
        w.integer(28, c.note);
        w.word(32, c.auto_note_off != 0 ? 1u : 0u);
        w.word(36, c.flags);
        chunks::string_chunk::write_framed(at + 64, 0, c.name);
        at += cccr_size(c);
    }
    std::memcpy(at, items.data(), items.size());
    return true;
}

void layer_audio::read_quick_edit_chunk(const chunks::chunk& stored, bool with_values) {
    if (stored.get_tag() != quick_edit_tag) throw err::runtime_error("quick edit presets chunk is not valid!");
    const uint64_t size = stored.get_size();
    if (size >= 4 && chunks::read_be32(stored.get_bytes()) > quick_edit_version)
        throw err::runtime_error("version of quick edit presets chunk is not valid!");
    if (size + 8 < quick_edit_head_size) return;
    uint64_t at = quick_edit_head_size - 8;
    const uint8_t* payload = stored.get_bytes();
    while (size - at >= 8) {
        const uint32_t tag = chunks::load_tag(payload + at);
        const uint64_t length = chunks::read_be32(payload + at + 4);
        if (length > size - at - 8) break;
        const chunks::chunk sub(tag, length ? memory::data_ptr(new memory::child_data_reference(stored.get_data(), at + 8, length))
                                            : memory::data_ptr());
        if (tag == cccr_tag && length >= cccr_fixed - 8) {
            const record_reader r{sub.get_bytes()};
            const int32_t index = r.integer(12);
            if (r.word(8) == cccr_version && index >= 0 && index < custom_control_count) {
                dsp::sampler::custom_control& c = controls_[std::size_t(index)];
                c.index = index;
                if (with_values) c.value = std::clamp(r.real(16, 0.0f), 0.0f, 1.0f);
                c.colour = r.integer(20);
                c.send_note = r.integer(24);
                c.note = std::clamp(r.integer(28), -1, 127);
                c.auto_note_off = (r.word(32) & 1u) != 0 ? 1 : 0;
                c.flags = r.word(36);
                c.name = "- -";
                // The name: the last "strn" with index 0 and a text among the sub-chunks from 64.
                uint64_t s = 64 - 8;
                while (length - s >= 8) {
                    const uint64_t n = chunks::read_be32(sub.get_bytes() + s + 4);
                    if (n > length - s - 8) break;
                    const uint8_t* text = sub.get_bytes() + s + 8;
                    if (chunks::load_tag(sub.get_bytes() + s) == chunks::string_chunk::tag && n >= 8 &&
                        chunks::read_be32(text) == 0) {
                        const uint64_t count = chunks::read_be32(text + 4);
                        if (count > 0 && count <= n - 8) c.name.assign(reinterpret_cast<const char*>(text + 8), count);
                    }
                    s += 8 + n;
                }
            }
        } else if (tag == automation_container::chunk_tag) {
            automation_container read;
            read.read_chunk(sub);
            automation_container items = get_automation();
            items.remove_if([](const automation_item& item) { return item.target_type == automation_item::target_custom_control; });
            for (const automation_item& item : read.items()) {
                items.remove_target_items(item);
                items.add(item);
            }
            set_automation(items);
        }
        at += 8 + length;
    }
}

// ---- loaders -----------------------------------------------------------------------------------------

void layer_audio::take_loaded_zone(zone_ptr z) {
    ranked_hold<ranked_ticket_lock> hold(zone_lock_);
    zones_.push_back(std::move(z));
    modified_ = 1;
    zones_changed_ = 1;
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace dsp::sampler
