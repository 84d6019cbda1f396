#pragma once
// The editor's construction: every container, control and view of the editor, built into the
// new frame of an opening through one construction plan (construction_plan.h) from the frame
// and the editor's list of areas (construction_areas.h).
class CVSTEffectEditor;

namespace VST::quendel {

// The frame must be new and empty with its background set. An area's error commits what was
// placed before it (the containers, the main view and the lower strip with them) and passes
// on; every entry of the table is then null or lies in the frame's tree.
void build_editor_controls(CVSTEffectEditor& editor);

} // namespace VST::quendel
