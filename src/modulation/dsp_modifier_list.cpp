#include "modulation/dsp_modifier_list.h"

#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t tag = chunks::make_tag("dpms");
constexpr uint32_t dpmd_tag = chunks::make_tag("dpmd");
constexpr uint32_t at_version = 8;
constexpr uint32_t at_count = 12;
} // namespace

dsp_modifier_list::dsp_modifier_list(const chunks::chunk& chunk) { read_chunk(chunk); }

dsp_modifier_list::~dsp_modifier_list() {
    std::string().swap(name_);
    clear();
}

dsp_modifier* dsp_modifier_list::find_by_id(int32_t id) noexcept {
    for (dsp_modifier& m : *this)
        if (m.get_id() == id) return &m;
    return nullptr;
}

dsp_modifier_list::iterator dsp_modifier_list::find_position(int32_t id) noexcept {
    for (auto it = begin(); it != end(); ++it)
        if (it->get_id() == id) return it;
    return end();
}

dsp_modifier_list::iterator dsp_modifier_list::erase(iterator position) noexcept {
    iterator after = base::erase(position);
    count_structure_change();
    return after;
}

void dsp_modifier_list::clear() noexcept {
    if (empty()) return;
    base::clear();
    count_structure_change();
}

void dsp_modifier_list::move_before(iterator before, iterator position) noexcept {
    if (position == end() || position == before || std::next(position) == before) return;
    base::splice(before, *this, position);
    count_structure_change();
}

void dsp_modifier_list::assign_from(const dsp_modifier_list& other) {
    for (auto it = begin(); it != end();) it = it->has_flag(modifier_permanent) ? std::next(it) : erase(it);
    name_ = other.name_;
    for (const dsp_modifier& m : other) add(std::make_unique<dsp_modifier>(m));
}

bool dsp_modifier_list::uses_module(int32_t module_id) const noexcept {
    for (const dsp_modifier& m : *this)
        if (m.uses_module(module_id)) return true;
    return false;
}

bool dsp_modifier_list::selected_use_module(int32_t module_id) const noexcept {
    for (const dsp_modifier& m : *this)
        if (m.is_selected() && m.uses_module(module_id)) return true;
    return false;
}

tagged_value dsp_modifier_list::get_parameter(int32_t id, int32_t index) const noexcept {
    for (const dsp_modifier& m : *this)
        if (m.get_id() == id) return m.get_parameter(index);
    return tagged_value{};
}

void dsp_modifier_list::set_parameter(int32_t id, int32_t index, float value) noexcept {
    if (dsp_modifier* m = find_by_id(id)) m->set_parameter(index, value);
}

bool dsp_modifier_list::has_enabled_custom_control_source(int32_t number) const noexcept {
    for (const dsp_modifier& m : *this)
        if (!m.is_off() && m.get_source_kind() == source_custom_control && m.get_controller() == number) return true;
    return false;
}

bool dsp_modifier_list::has_enabled_host_automation_source(int32_t number) const noexcept {
    for (const dsp_modifier& m : *this)
        if (!m.is_off() && m.get_source_kind() == source_host_automation && m.get_controller() == number) return true;
    return false;
}

void dsp_modifier_list::switch_off_custom_controls_up_to_7() noexcept {
    for (dsp_modifier& m : *this)
        if (m.get_source_kind() == source_custom_control && m.get_controller() <= 7) m.set_flag(modifier_off, true);
}

void dsp_modifier_list::switch_off_custom_control(int32_t number) noexcept {
    for (dsp_modifier& m : *this)
        if (m.get_source_kind() == source_custom_control && m.get_controller() == number)
            m.set_flag(modifier_off, true);
}

// ---- the 'dpms' chunk ----

namespace {
auto selection(bool selected_only) {
    return [selected_only](const dsp_modifier& m) { return !selected_only || m.is_selected(); };
}
} // namespace

uint32_t dsp_modifier_list::chunk_size_of(bool selected_only) const {
    return add_chunk_sizes(add_chunk_sizes(header_size, chunks_size(*this, selection(selected_only))),
                           chunks::string_chunk::framed_size(name_));
}

uint32_t dsp_modifier_list::chunk_size() const { return chunk_size_of(false); }
uint32_t dsp_modifier_list::chunk_size_selected() const { return chunk_size_of(true); }

bool dsp_modifier_list::write_chunk_of(void* buffer, uint32_t capacity, bool selected_only) const {
    if (!begin_chunk(buffer, capacity, tag, chunk_size_of(selected_only))) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    dfxm::put_word(c, at_version, chunk_version);
    const chunks_written entries = write_chunks(c + header_size, *this, selection(selected_only));
    dfxm::put_word(c, at_count, entries.count);
    const uint32_t offset = header_size + entries.bytes;
    put_string_chunk(c, offset, 0, name_);
    return true;
}

bool dsp_modifier_list::write_chunk(void* buffer, uint32_t capacity) const {
    return write_chunk_of(buffer, capacity, false);
}

bool dsp_modifier_list::write_selected_chunk(void* buffer, uint32_t capacity) const {
    return write_chunk_of(buffer, capacity, true);
}

void dsp_modifier_list::read_chunk(const chunks::chunk& chunk) {
    clear();
    name_.clear();
    const chunk_view view(chunk);
    if (chunk.get_tag() != tag || !view.holds(header_size) || view.word(at_version) > chunk_version) return;
    for_each_sub_chunk(chunk, header_size, [&](const chunks::chunk& sub) {
        if (auto text = string_chunk_text(sub, 0)) {
            name_ = std::move(*text);
        } else if (sub.get_tag() == dpmd_tag) {
            if (auto m = dsp_modifier::create_from_chunk(sub)) add(std::move(m));
        }
    });
}

} // namespace dsp::sampler
