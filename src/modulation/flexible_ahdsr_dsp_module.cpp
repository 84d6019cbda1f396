#include "modulation/flexible_ahdsr_dsp_module.h"

#include "modulation/module_chunk.h"

namespace dsp::sampler {

using modifier::value_marker;
using modifier::value_markers;

value_markers flexible_ahdsr_dsp_module::empty_markers() {
    return value_markers(0.0, 99000.0, 0.0f, 1.0f, -100.0f, 100.0f, 1.0);
}

value_markers flexible_ahdsr_dsp_module::default_markers() {
    using namespace modifier;
    value_markers m = empty_markers();
    m.insert(value_marker(0.0, 0.0f, 0, 0.0f, marker_main | marker_fixed));
    m.insert(value_marker(1000.0, 1.0f, 0, 0.0f, marker_main | marker_loop_start));
    m.insert(value_marker(2000.0, 0.5f, 0, 0.0f, marker_main | marker_release));
    m.insert(value_marker(3000.0, 0.0f, 0, 0.0f, 0));
    return m;
}

flexible_ahdsr_dsp_module::flexible_ahdsr_dsp_module(const std::string& display_name, int32_t module_id,
                                                     uint32_t flags, const value_markers& markers,
                                                     int32_t envelope_flags, media_synchronization* clock)
    : dsp_module(display_name, module_id, flags, clock), envelope_flags_(envelope_flags), working_(markers),
      published_(nullptr), current_(std::make_unique<const value_markers>(markers)) {
    published_.store(current_.get());
}

flexible_ahdsr_dsp_module::~flexible_ahdsr_dsp_module() = default;

std::unique_ptr<dsp_module> flexible_ahdsr_dsp_module::create(const chunks::chunk& chunk,
                                                              media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, markers_offset, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    value_markers markers = empty_markers();
    bool read = false;
    for_each_sub_chunk(chunk, markers_offset, [&](const chunks::chunk& sub) {
        if (read || sub.get_tag() != value_markers::chunk_tag) return;
        read = true;
        markers.read_chunk(sub);
    });
    auto m = std::make_unique<flexible_ahdsr_dsp_module>(r->get_name(), r->get_id(), r->get_flags(), markers,
                                                         r->int_at(envelope_flags_offset), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> flexible_ahdsr_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void flexible_ahdsr_dsp_module::take_settings(dsp_module& other) {
    auto& o = static_cast<flexible_ahdsr_dsp_module&>(other);
    dsp_module::operator=(o);
    envelope_flags_ = o.envelope_flags_;
    const value_markers markers = o.copy_markers();
    edit_markers([&](value_markers& m) { m = markers; });
}

value_markers flexible_ahdsr_dsp_module::copy_markers() const {
    std::lock_guard<std::mutex> lock(edit_lock_);
    return working_;
}

void flexible_ahdsr_dsp_module::publish_locked() {
    auto next = std::make_unique<const value_markers>(working_);
    published_.store(next.get());
    // Read after the store: an even count means no block was running, so none holds the old list.
    replaced_.emplace_back(blocks_.load(), std::move(current_));
    current_ = std::move(next);
    collect_locked();
}

void flexible_ahdsr_dsp_module::collect_locked() {
    const uint64_t now = blocks_.load();
    std::erase_if(replaced_, [now](const auto& r) { return r.first % 2 == 0 || r.first != now; });
}

void flexible_ahdsr_dsp_module::collect_replaced() {
    std::lock_guard<std::mutex> lock(edit_lock_);
    collect_locked();
}

std::size_t flexible_ahdsr_dsp_module::replaced_count() const {
    std::lock_guard<std::mutex> lock(edit_lock_);
    return replaced_.size();
}

namespace {
// Parameters 1..3: the envelope flag bits they switch.
constexpr int32_t envelope_flag_of(int32_t index) noexcept {
    return index == 1 ? flexible_loop : index == 2 ? flexible_tempo_sync : index == 3 ? flexible_bipolar : 0;
}
} // namespace

tagged_value flexible_ahdsr_dsp_module::get_parameter(int32_t index) const {
    auto answer = [](bool on) { return tagged_value::of(on ? 1.0 : 0.0); };
    if (index == 0) return answer(has_flag(module_restart_per_note));
    if (index == 4) return answer(is_off());
    if (const int32_t bit = envelope_flag_of(index)) return answer(has_envelope_flag(bit));
    return tagged_value{};
}

void flexible_ahdsr_dsp_module::set_parameter(int32_t index, float value) {
    const bool on = value == 1.0f;
    if (index == 0) return set_flag(module_restart_per_note, on);
    if (index == 4) return set_flag(module_off, on);
    if (const int32_t bit = envelope_flag_of(index)) envelope_flags_.set_bits(bit, on);
}

uint32_t flexible_ahdsr_dsp_module::get_chunk_size() const {
    std::lock_guard<std::mutex> lock(edit_lock_);
    return module_chunk_size(markers_offset + working_.chunk_size());
}

bool flexible_ahdsr_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    std::lock_guard<std::mutex> lock(edit_lock_);
    const uint32_t vlcc = working_.chunk_size();
    uint8_t* c = begin_module_chunk(buffer, capacity, markers_offset + vlcc, data_version);
    if (!c) return false;
    dfxm::put_int(c, envelope_flags_offset, get_envelope_flags());
    uint32_t written = 0;
    return working_.write_chunk(c + markers_offset, vlcc, written);
}

} // namespace dsp::sampler
