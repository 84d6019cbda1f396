// The alternate page's edits of the selected layer: a new section for a new alternate, the
// deletion and renaming of alternates with their own sections and mixer channels, and the
// renaming of legato entries. GUI thread; each holds the project's critical section for the
// lookup and the edit, the layer's own operations take the layer's locks.
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"

using dsp::sampler::layer_audio;
using dsp::sampler::multi;

namespace {

using alternates_section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

} // namespace

int32_t project::add_keygroup_to_selected_layer(std::unique_ptr<dsp::sampler::keygroup> section) {
    alternates_section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    if (layer == nullptr || !section) return 0;
    return layer->add_keygroup(std::move(section));
}

void project::delete_alternate(int32_t alternate_id) {
    alternates_section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    if (layer == nullptr || alternate_id == 0) return;
    const dsp::sampler::alternate* a = layer->find_alternate(alternate_id);
    if (a == nullptr) return;
    const int32_t own = a->own_section_id;
    layer->remove_alternate(alternate_id);
    // The alternate's own section went with it; a channel made for that section goes too.
    if (own != 0 && layer->find_section(own) == nullptr)
        mixer_.remove_layer_channel(set->get_index(), layer->get_id(), own);
}

void project::delete_all_alternates() {
    alternates_section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    if (layer == nullptr) return;
    std::vector<int32_t> own_sections;
    for (const dsp::sampler::alternate& a : layer->get_alternates()) own_sections.push_back(a.own_section_id);
    layer->remove_all_alternates();
    for (int32_t own : own_sections)
        if (own != 0 && layer->find_section(own) == nullptr)
            mixer_.remove_layer_channel(set->get_index(), layer->get_id(), own);
}

bool project::rename_alternate(int32_t alternate_id, const std::string& name) {
    alternates_section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    if (layer == nullptr || alternate_id == 0) return false;
    const dsp::sampler::alternate* a = layer->find_alternate(alternate_id);
    if (a == nullptr) return false;
    const int32_t own = a->own_section_id;
    layer->rename_alternate(alternate_id, name);
    // Id 0 names no section: the whole layer's channel keeps its name.
    if (own == 0 || layer->find_section(own) == nullptr) return true;
    layer->rename_section(own, name);
    if (dsp::mixer::channel* c = mixer_.find_layer_channel(set->get_index(), layer->get_id(), own))
        c->set_name(make_section_channel_name(set->get_index(), layer->get_id(), name));
    return true;
}

bool project::rename_legato(int32_t legato_id, const std::string& name) {
    alternates_section_hold hold(section_);
    multi* set = find_selected_multi();
    layer_audio* layer = set != nullptr ? set->get_selected_layer() : nullptr;
    if (layer == nullptr || legato_id == 0 || layer->find_legato_entry(legato_id) == nullptr) return false;
    layer->rename_legato_entry(legato_id, name);
    return true;
}
