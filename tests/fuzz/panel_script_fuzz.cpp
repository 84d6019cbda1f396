// A custom panel's script text, whatever it holds, through every way the panel runs Lua: as an
// imported file, as a handler text of a control on a headless frame (focus and value
// changes), as a saved ui_state restored in an empty environment, and saved again. It works or
// fails cleanly within its budget: no crash, no hang, no leak, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "controls/vst_control.h"
#include "editor/panels/control_events.h"
#include "editor/panels/lua_obl_display.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "script/lua_table_text.h"
#include "script/protected_call.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    corvath::lua::set_limits({50000, 0.005}, {500000, 0.05});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto* frame = new platform::gui::CFrame(platform::gui::CRect(0, 0, 200, 200),
                                            std::make_unique<platform::gui::headless_port>(200, 200));
    auto* a = new VST::Controls::CVSTControl(platform::gui::CRect(10, 10, 50, 50));
    auto* b = new VST::Controls::CVSTControl(platform::gui::CRect(60, 10, 100, 50));
    a->value_scale = 10;
    a->value_step = 0.5;
    frame->addView(a);
    frame->addView(b);

    auto* display = new quendel::lua_obl_display(nullptr, 0, 0);
    display->add_reference();
    display->add_control("a", a);
    display->add_control("b", b);
    display->run_chunk(text, "import");
    {
        quendel::control_events_list events;
        events.add(std::make_unique<quendel::control_events>(display, a, text, text, text, "a"));
        events.add(std::make_unique<quendel::control_events>(display, b, "", text, "", "b"));
        events.set_focus(a);
        a->delegate->control_value_changed(a);
        events.set_focus(b);
        events.set_focus(nullptr);
    }
    // As a saved state: restored in an empty environment, then saved in its form.
    {
        corvath::lua::entry hold(*display);
        lua_State* L = display->get_state();
        corvath::run_protected(*display, L, false, [&](lua_State* S) {
            corvath::table_text::restore_global(S, text, "ui_state");
            return 0;
        });
        lua_settop(L, 0);
        (void)corvath::table_text::save_global(*display, "ui_state");
    }
    frame->idle();
    display->release();
    frame->forget();
    return 0;
}
