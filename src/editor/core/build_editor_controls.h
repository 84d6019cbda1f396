#pragma once
// The editor's construction: every container of the editor in its fixed order, the control
// table, the main view with its pages and the lower strip, built into the new frame of an
// opening. The areas of the editor add their controls here, in the order of their tags.
class CVSTEffectEditor;

namespace VST::quendel {

// The frame must be new and empty with its background set. Errors pass to the caller; what was
// built stays in the frame's tree and the table.
void build_editor_controls(CVSTEffectEditor& editor);

} // namespace VST::quendel
