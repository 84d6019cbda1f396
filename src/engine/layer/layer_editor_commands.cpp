// The editor's commands of the section page and the alternates page that act on more than one
// value of the layer.
#include <vector>

#include "engine/layer/layer_audio.h"

namespace dsp::sampler {

void layer_audio::set_selected_sections_section_delay_time(float n) {
    set_selected_sections_normalized(20, n);
    // The ring is made here, on the editor's thread; the block only moves its read distance.
    for (keygroup& s : sections_)
        if (s.has_flag(keygroup::flag_edit_selected)) s.prepare_output_delay();
}

void layer_audio::prepare_automated_section_delays() {
    std::vector<int32_t> ids;
    {
        ranked_hold<ranked_spin_lock> hold(automation_lock_);
        for (const automation_item& i : automation_.items())
            if (i.target_type == automation_item::target_section_parameter && i.parameter == 20)
                ids.push_back(i.section_id);
    }
    // The rings are made outside the automation lock, which the block takes.
    for (int32_t id : ids)
        if (keygroup* s = sections_.find_by_id(id)) s->prepare_output_delay(true);
}

void layer_audio::mark_for_module_edit() {
    set_flags(flags_module_edit);
    for (keygroup& s : sections_)
        if (s.get_owner_alternate() == 0) s.set_flag(keygroup::flag_shown, true);
}

void layer_audio::set_selected_alternate_flag(int32_t flag, float value) {
    alternate* a = find_alternate(selected_alternate_);
    if (a == nullptr) return;
    modified_ = 1;
    a->set_flag(flag, value == 1.0f);
}

} // namespace dsp::sampler
