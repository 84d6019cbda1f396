// The full update: every control of the editor set from the engine's state, in a fixed order,
// after the controls are built and whenever so much may have changed that nothing less will do
// (another layer set, a loaded project or layer, an installed program change). The area updates
// join it in their order as their pages are built.
#include "base/err/exception.h"
#include "editor/core/main_view.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/control.h"
#include "gui/frame.h"

namespace {

constexpr int32_t tag_page_switch = -302;
// The page switch's positions 0 to 8 stand for the pages 0 to 8.
constexpr float page_switch_steps = 8.0f;

} // namespace

void CVSTEffectEditor::full_gui_update() {
    // No text field keeps editing a value about to be replaced.
    if (frame_) frame_->setFocusView(nullptr);
    err::log("full gui update", err::log_level_debug, err::log_file_and_console);
    // A selected layer set the project does not have ends the update here, every control as
    // it was.
    in_engine_section(engine, [this] { engine.get_project().get_selected_multi(); });

    // The project remembers its page (or the selected layer's, when each layer keeps its own).
    const int32_t page = in_engine_section(engine, [this] { return engine.get_project().get_edit_page(); });
    if (main_view) main_view->set_page(page);
    if (auto* page_switch = control_as<platform::gui::CControl>(tag_page_switch))
        page_switch->setValue(float(page) / page_switch_steps);

    rebuild_custom_panel();
}
