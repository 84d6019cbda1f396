#include "modulation/dsp_module_list.h"

#include "modulation/dsp_modifier_list.h"
#include "modulation/module_chunk.h"
#include "modulation/placeholder_dsp_module.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t tag = chunks::make_tag("mdlc");
constexpr uint32_t at_version = 8;
constexpr uint32_t at_count = 12;
} // namespace

void dsp_module_list::set_sample_rate(float rate) {
    sample_rate_ = rate;
    for (dsp_module& m : *this) m.set_sample_rate(rate);
}

dsp_module& dsp_module_list::add(std::unique_ptr<dsp_module> module) {
    dsp_module& m = *module;
    push_back(std::move(module));
    m.set_sample_rate(sample_rate_);
    return m;
}

dsp_module* dsp_module_list::find_by_id(int32_t module_id) noexcept {
    const iterator it = find_position(module_id);
    return it == end() ? nullptr : &*it;
}

dsp_module_list::iterator dsp_module_list::find_position(int32_t module_id) noexcept {
    for (iterator it = begin(); it != end(); ++it)
        if (it->get_module_id() == module_id) return it;
    return end();
}

dsp_module_list::iterator dsp_module_list::erase(iterator position) noexcept {
    iterator after = base::erase(position);
    count_structure_change();
    return after;
}

void dsp_module_list::clear() noexcept {
    if (empty()) return;
    base::clear();
    count_structure_change();
}

void dsp_module_list::splice(iterator before, dsp_module_list& other, iterator position) noexcept {
    if (position == other.end() || position == before) return;
    base::splice(before, other, position);
    count_structure_change();
    if (&other != this) other.count_structure_change();
}

void dsp_module_list::splice(iterator before, dsp_module_list& other) noexcept {
    if (&other == this) return;
    while (!other.empty()) splice(before, other, other.begin());
}

template <class Keep>
uint32_t dsp_module_list::chunk_size_if(Keep&& keep) const {
    return add_chunk_sizes(header_size, chunks_size(*this, keep));
}

template <class Keep>
bool dsp_module_list::write_chunk_if(void* buffer, uint32_t capacity, Keep&& keep) const {
    if (!begin_chunk(buffer, capacity, tag, chunk_size_if(keep))) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    dfxm::put_word(c, at_version, chunk_version);
    dfxm::put_word(c, at_count, write_chunks(c + header_size, *this, keep).count);
    return true;
}

namespace {
auto every = [](const dsp_module&) { return true; };
auto used_by(const dsp_modifier_list& a) {
    return [&a](const dsp_module& m) { return a.uses_module(m.get_module_id()); };
}
auto selected_use(const dsp_modifier_list& a) {
    return [&a](const dsp_module& m) { return a.selected_use_module(m.get_module_id()); };
}
} // namespace

uint32_t dsp_module_list::chunk_size() const { return chunk_size_if(every); }

bool dsp_module_list::write_chunk(void* buffer, uint32_t capacity) const {
    return write_chunk_if(buffer, capacity, every);
}

uint32_t dsp_module_list::chunk_size_for_used(const dsp_modifier_list& assignments) const {
    return chunk_size_if(used_by(assignments));
}

bool dsp_module_list::write_chunk_for_used(const dsp_modifier_list& assignments, void* buffer,
                                           uint32_t capacity) const {
    return write_chunk_if(buffer, capacity, used_by(assignments));
}

uint32_t dsp_module_list::chunk_size_for_selected(const dsp_modifier_list& assignments) const {
    return chunk_size_if(selected_use(assignments));
}

bool dsp_module_list::write_chunk_for_selected(const dsp_modifier_list& assignments, void* buffer,
                                               uint32_t capacity) const {
    return write_chunk_if(buffer, capacity, selected_use(assignments));
}

void dsp_module_list::read_chunk(const chunks::chunk& chunk, media_synchronization* clock, factory_lookup lookup) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != tag || !view.holds(header_size) || view.word(at_version) != chunk_version) return;
    for_each_sub_chunk(chunk, header_size, [&](const chunks::chunk& sub) {
        const chunk_view module(sub);
        if (sub.get_tag() != dsmd_tag || !module.holds(dfxm::type_id_offset + 4)) return;
        if (module.word(dfxm::container_version_offset) != dsmd::container_version) return;
        const int32_t type_id = module.int_at(dfxm::type_id_offset);
        const module_factory factory = type_id >= 0 && type_id < module_type_count ? lookup(type_id) : nullptr;
        // A type not built here, or a module its type refuses (a newer or damaged state), is
        // kept as it is, so saving the rack again loses nothing.
        std::unique_ptr<dsp_module> m = factory ? factory(sub, clock) : nullptr;
        if (!m) m = placeholder_dsp_module::create(sub, clock);
        if (m) add(std::move(m));
    });
}

} // namespace dsp::sampler
