// The text, web-link, custom-control name and tuning rows of the layer-level lists. Text rows
// take the text field's current text, never its value.
#include "editor/core/text_tuning_rows.h"

#include "base/platform/launch.h"
#include "controls/tune_item_edit.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "voice/tuning.h"

namespace VST::quendel::dispatch {

namespace {

enum class text_owner { layer, set, project };

struct patch_text_tag {
    int32_t tag;
    text_owner owner;
    std::size_t string_id;
    // Whether the owner's own modified flag is set.
    bool marks_modified;
};

constexpr patch_text_tag text_rows_patch_texts[] = {
    {-267, text_owner::layer, 0, true},    {-382, text_owner::layer, 1, false},
    {-383, text_owner::layer, 2, false},   {-384, text_owner::layer, 3, false},
    {-589, text_owner::layer, 4, false},   {-590, text_owner::layer, 5, false},
    {-591, text_owner::layer, 6, false},   {-819, text_owner::layer, 8, false},
    {-822, text_owner::layer, 9, false},   {-269, text_owner::set, 0, true},
    {-385, text_owner::set, 1, true},      {-386, text_owner::set, 2, true},
    {-387, text_owner::set, 3, true},      {-592, text_owner::set, 4, false},
    {-593, text_owner::set, 5, false},     {-594, text_owner::set, 6, false},
    {-820, text_owner::set, 8, false},     {-823, text_owner::set, 9, false},
    {-271, text_owner::project, 0, false}, {-388, text_owner::project, 1, false},
    {-389, text_owner::project, 2, false}, {-390, text_owner::project, 3, false},
    {-595, text_owner::project, 4, false}, {-596, text_owner::project, 5, false},
    {-597, text_owner::project, 6, false}, {-821, text_owner::project, 8, false},
    {-824, text_owner::project, 9, false},
};

constexpr std::size_t text_rows_web_address = 3;

// The first tag of each group of eight names, knobs and buttons alternating: knobs 1 to 8,
// buttons 1 to 8, knobs 9 to 16, ... buttons 57 to 64.
constexpr int32_t text_rows_name_groups[16] = {-610, -626, -670, -694, -710, -734, -750, -774,
                                               -830, -854, -870, -894, -910, -934, -950, -974};

constexpr int32_t text_rows_keyboards[] = {-380, -381};
constexpr int32_t text_rows_tuning_table_changed = 0x4;
constexpr int32_t text_rows_tuning_on = 0x1;

const patch_text_tag* text_rows_find(int32_t tag) {
    for (const patch_text_tag& r : text_rows_patch_texts)
        if (r.tag == tag) return &r;
    return nullptr;
}

void text_rows_open(const patch_info& info, dispatch_call& call) {
    if (!call.pressed()) return;
    // Only web addresses reach the browser; other schemes are refused there and logged.
    platform::open_web_link(info.get(text_rows_web_address));
}

void text_rows_set_tuning_flag(::tuning& t, int32_t flag, bool on) {
    t.set_flags(on ? (t.get_flags() | flag) : (t.get_flags() & ~flag));
}

} // namespace

int32_t custom_control_of_name_tag(int32_t tag) {
    for (int32_t group = 0; group < 16; ++group) {
        const int32_t first = text_rows_name_groups[group];
        if (tag <= first && tag > first - 8) return group * 8 + (first - tag);
    }
    return -1;
}

void patch_text(dispatch_call& call) {
    const patch_text_tag* row = text_rows_find(call.tag);
    if (!row) return;
    const std::string text = text_of(call.control);
    switch (row->owner) {
    case text_owner::layer:
        call.layer->get_info().set(row->string_id, text);
        // The layer's own name is the one its list shows.
        if (row->string_id == 0) call.layer->set_name(text);
        if (row->marks_modified) call.layer->set_modified(true);
        break;
    case text_owner::set:
        call.set.get_info().set(row->string_id, text);
        if (row->marks_modified) call.set.set_modified();
        break;
    case text_owner::project:
        call.current.get_info().set(row->string_id, text);
        break;
    }
}

void open_layer_web_link(dispatch_call& call) {
    text_rows_open(call.layer->get_info(), call);
}
void open_set_web_link(dispatch_call& call) {
    text_rows_open(call.set.get_info(), call);
}
void open_project_web_link(dispatch_call& call) {
    text_rows_open(call.current.get_info(), call);
}

void custom_control_name(dispatch_call& call) {
    const int32_t index = custom_control_of_name_tag(call.tag);
    if (index < 0) return;
    call.layer->set_custom_control_name(index, text_of(call.control));
    call.layer->set_modified(true);
}

void custom_names_page(dispatch_call& call) {
    call.editor.update_layer_page();
}

void tuning_reset(dispatch_call& call) {
    // The press and the release both act.
    dsp::sampler::layer_audio& layer = *call.layer;
    layer.set_modified(true);
    ::tuning standard;
    standard.reset();
    layer.get_tuning() = standard;
    layer.set_tuning_url("");
    call.editor.update_tuning_area();
}

void tuning_switch(dispatch_call& call) {
    dsp::sampler::layer_audio& layer = *call.layer;
    layer.set_modified(true);
    ::tuning& t = layer.get_tuning();
    text_rows_set_tuning_flag(t, text_rows_tuning_on, call.pressed());
    t.update_table();
    text_rows_set_tuning_flag(t, text_rows_tuning_table_changed, true);
    call.editor.update_tuning_area();
}

void tuning_steps(dispatch_call& call) {
    dsp::sampler::layer_audio& layer = *call.layer;
    layer.set_modified(true);
    ::tuning& t = layer.get_tuning();
    t.set_steps(scaled(call.value, 23) + 1);
    t.update_table();
    text_rows_set_tuning_flag(t, text_rows_tuning_table_changed, true);
}

void tuning_base_key(dispatch_call& call) {
    const int32_t key = call.layer->get_tuning().get_root_key();
    for (int32_t tag : text_rows_keyboards)
        if (auto* keyboard = call.editor.control_as<VST::quendel::tune_item_scale>(tag)) {
            keyboard->set_first_key(key);
            keyboard->setDirty(true);
        }
}

} // namespace VST::quendel::dispatch
