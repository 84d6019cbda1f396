// "keep layer settings": a layer takes over the layer-wide settings of another, the one it
// replaces in its set or one the editor names. The layer section comes over as a copy with
// the modules its assignments use (they get ids of this layer) and the automation that
// addresses it.
#include <cstring>
#include <vector>

#include "base/memory/data.h"
#include "engine/layer/layer_audio.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "modulation/modulation_copy.h"

namespace dsp::sampler {

namespace {

using structure_hold = ordered_hold<ranked_ticket_lock, ranked_spin_lock>;

constexpr uint32_t module_pasted = 0x4;

// A chunk over a copy of the framed bytes (tag, size, payload).
chunks::chunk framed_chunk(const std::vector<uint8_t>& framed) {
    const uint64_t payload = framed.size() - chunks::raw_chunk_header::header_size;
    auto* data = new memory::heap_data(payload, payload);
    std::memcpy(data->get_mutable_data(), framed.data() + chunks::raw_chunk_header::header_size, payload);
    return chunks::chunk(chunks::load_tag(framed.data()), memory::data_ptr(data));
}

} // namespace

void layer_audio::copy_layer_settings(layer_audio& from) { copy_layer_settings(from, fx_load_context{}); }

void layer_audio::copy_layer_settings(layer_audio& from, const fx_load_context& effects) {
    if (&from == this) return;
    copy_layer_values(from);

    // The quick-edit page through its chunk, as presets carry it.
    std::vector<uint8_t> page(from.get_quick_edit_chunk_size() + 10);
    if (from.write_quick_edit_chunk(page.data(), page.size())) read_quick_edit_chunk(framed_chunk(page));

    set_filter_module(*from.filter_);
    set_pleatra_module(*from.convolution_);

    // The layer section and the modules its assignments use, copied before anything changes here.
    keygroup* theirs = from.find_section(keygroup::layer_section_id);
    if (theirs == nullptr) return;
    std::unique_ptr<modulation_copy> modulation;
    {
        const uint32_t size = modulation_copy::chunk_size(theirs->modifiers(), from.modules_, false);
        std::vector<uint8_t> stored(size);
        if (modulation_copy::write_chunk(theirs->modifiers(), from.modules_, false, stored.data(), size))
            modulation = modulation_copy::read_chunk(framed_chunk(stored), clock_);
    }
    auto section = std::make_unique<keygroup>(*theirs, effects);
    section->effects().deselect_all();
    section->set_id(keygroup::layer_section_id);
    section->set_flag(keygroup::flag_edit_selected, false);
    section->set_flag(keygroup::flag_shown, true);
    section->set_sample_rate(sample_rate_);
    section->effects().set_channel_info(output_configuration_);
    automation_container carried;
    carried.copy_section(from.get_automation(), keygroup::layer_section_id, keygroup::layer_section_id);

    {
        structure_hold hold(layer_lock_, automation_lock_);
        reset_hard(); // voices point at the layer section that goes
        std::vector<module_id_change> changes;
        if (modulation) {
            changes = adopt_modules(*modulation, [&](std::unique_ptr<dsp_module> m) {
                m->set_flag(module_pasted, true);
                m->set_module_id(next_id());
                const int32_t id = m->get_module_id();
                modules_.add(std::move(m)).set_sample_rate(sample_rate_);
                return id;
            });
        }
        remap_module_ids(section->modifiers(), changes);
        for (dsp_modifier& a : section->modifiers()) a.set_id(next_id());
        for (automation_item& item : carried.items())
            for (const module_id_change& c : changes)
                if (item.target_type == automation_item::target_layer_module && item.group_id == c.old_id) {
                    item.group_id = c.new_id;
                    break;
                }

        // The old layer section and its automation give way to the copy, in its place.
        keygroups removed; // destroyed after the locks
        const auto old = sections_.find(sections_.find_by_id(keygroup::layer_section_id));
        const auto place = old == sections_.end() ? sections_.begin() : std::next(old);
        sections_.insert(place, std::move(section));
        if (old != sections_.end()) removed.splice(removed.end(), sections_, old);
        automation_.remove_section(keygroup::layer_section_id);
        automation_.append_all(carried);
        modified_ = 1;
        refresh_sections_locked();
        drop_dangling_automation_locked();
        remove_orphaned_modules();
        for (dsp_module& m : modules_) m.set_flag(module_pasted, false);
        clear_modifier_marks(keygroup::layer_section_id);
    }
    copy_layer_value_automation(from);
    rebuild_remember_list();
    // The copied assignments follow where this layer's controllers stand.
    reapply_controller_automation();
}

} // namespace dsp::sampler
