// "replace selected section incl. audio files": one section of the layer becomes the first
// section of a layer read from a section file, with that section's zones and the modules its
// assignments use.
#include <algorithm>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "fx/core/fx_factory.h"
#include "modulation/modulation_copy.h"

namespace dsp::sampler {

namespace {

using structure_hold = ordered_hold<ranked_ticket_lock, ranked_spin_lock>;

constexpr uint32_t module_pasted = 0x4;

} // namespace

// The replaced section keeps its place in the editor (editing selection), its mute and its
// volume; the new zones get new ids and are selected. An id that names no section changes
// nothing: the loaded layer keeps its modules. The section's copy is made before any lock, as
// building its effects anew may ask where an impulse or a plug-in went; it is put in place and
// its zones copied under the layer lock, so the layer's blocks step aside meanwhile instead of
// waiting for it: the layer is silent from the reset on anyway.
void layer_audio::replace_section_from_layer(int32_t section_id, layer_audio& loaded, const fx_load_context& effects) {
    if (&loaded == this) return;
    keygroups removed;        // destroyed after the locks
    zone_vector loaded_zones = loaded.get_zones();
    {
        shared_hold hold(layer_lock_);
        if (sections_.find_by_id(section_id) == nullptr) return;
    }
    std::unique_ptr<keygroup> copy;
    if (!loaded.sections_.empty()) {
        copy = std::make_unique<keygroup>(loaded.sections_.front(), effects);
        copy->keep_flagged_modifiers();
    }
    {
        const blocks_held_off paused(*this);
        structure_hold hold(layer_lock_, automation_lock_);
        keygroup* target = sections_.find_by_id(section_id);
        if (target == nullptr) return;
        reset_hard(); // voices point at the section that goes
        deselect_all_zones();
        clear_undo();

        std::vector<module_id_change> changes;
        while (!loaded.modules_.empty()) {
            const int32_t old_id = loaded.modules_.front().get_module_id();
            loaded.modules_.front().set_flag(module_pasted, true);
            changes.push_back({old_id, adopt_module(loaded.modules_, loaded.modules_.begin())});
        }

        if (copy) {
            keygroup& source = loaded.sections_.front();
            remap_module_ids(source.modifiers(), changes);
            remap_module_ids(copy->modifiers(), changes);
            // The kept assignments take ids of this layer: ids never repeat across kinds.
            for (dsp_modifier& kept : copy->modifiers()) kept.set_id(next_id());
            copy->set_flag(keygroup::flag_shown, true);
            copy->set_id(section_id);
            // It takes the replaced section's place, in an alternate or not (a loaded layer's
            // first section may be its layer section, which no routing would keep elsewhere).
            copy->set_owner_alternate(target->get_owner_alternate());
            copy->set_flag(keygroup::flag_edit_selected, target->has_flag(keygroup::flag_edit_selected));
            copy->set_flag(keygroup::flag_mute, target->has_flag(keygroup::flag_mute));
            copy->set_volume_db(target->volume().get_value().get());
            copy->set_sample_rate(sample_rate_);
            copy->effects().set_channel_info(output_configuration_);
            removed.splice(removed.end(), sections_, sections_.find(target));
            sections_.push_back(std::move(copy));

            for (const dsp_modifier& a : source.modifiers()) {
                if (a.has_flag(modifier_permanent)) continue; // the copy holds it already
                auto assignment = std::make_unique<dsp_modifier>(a);
                assignment->set_flag(modifier_selected, true);
                add_section_modifier_unlocked(section_id, std::move(assignment));
            }

            std::vector<int32_t> old_zones;
            {
                shared_hold zones(zone_lock_);
                for (const zone_ptr& z : zones_)
                    if (z->get_section_id() == section_id) old_zones.push_back(z->get_id());
            }
            for (int32_t id : old_zones) remove_zone(id);

            // Zones without section play from the layer section.
            const int32_t source_id = source.get_id() == keygroup::layer_section_id ? 0 : source.get_id();
            for (const zone_ptr& z : loaded_zones) {
                if (z->get_section_id() != source_id) continue;
                zone made(*z);
                made.set_section(section_id);
                made.set_flag(zone::flag_selected, true);
                add_zone_copy(made);
            }
        }
        refresh_sections_locked();
    }
    rebuild_remember_list();
}

} // namespace dsp::sampler
