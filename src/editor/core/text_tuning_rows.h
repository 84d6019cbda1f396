#pragma once
// The layer-level rows that store text (the names and patch texts of the selected layer, its
// layer set and the project; the names of the layer's 128 custom controls), the web links of
// the patch texts, the names' page menu and the layer's tuning.
#include <cstdint>

#include "editor/core/dispatch_rows.h"

namespace VST::quendel::dispatch {

// List 3: patch texts, by the object and string id their tag names.
void patch_text(dispatch_call& call);
void open_layer_web_link(dispatch_call& call);
void open_set_web_link(dispatch_call& call);
void open_project_web_link(dispatch_call& call);
void tuning_reset(dispatch_call& call);
void tuning_switch(dispatch_call& call);
void tuning_steps(dispatch_call& call);
void tuning_base_key(dispatch_call& call);

// Lists 4 and 5: the name of the custom control the tag names.
void custom_control_name(dispatch_call& call);
// List 5.
void custom_names_page(dispatch_call& call);

// The custom control (0..127: knobs and buttons in alternating groups of eight) whose name the
// tag edits; -1 for another tag.
int32_t custom_control_of_name_tag(int32_t tag);

} // namespace VST::quendel::dispatch
