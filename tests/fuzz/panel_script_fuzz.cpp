// A custom panel's script text, whatever it holds, through every way the panel runs Lua: as an
// imported file (read from a library folder that holds a pipe, a socket and a device beside
// it, with the file a first line "--file:<name>" names imported too), as a handler text of a
// control on a headless frame (focus and value changes), as a saved ui_state restored in an
// empty environment, and saved again. It works or fails cleanly within its budget: no crash,
// no hang, no leak, no sanitizer report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "controls/vst_control.h"
#include "editor/panels/custom_panel_loader.h"
#include "editor/panels/control_events.h"
#include "editor/panels/lua_obl_display.h"
#include "gui/frame.h"
#include "gui/view_container.h"
#include "gui/window_port.h"
#include "script/lua_table_text.h"
#include "script/protected_call.h"
#include "non_regular_files_beside.h"

namespace panel_script_fuzz {

namespace fs = std::filesystem;

class no_alerts : public quendel::panel_alert_sink {
public:
    void panel_alert(const std::string&) override {}
};

// The library the input is written into, with the special files beside it.
struct library {
    library() {
        root = fs::temp_directory_path() / ("oberlune-panel-script-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "home");
        fuzz_input::make_special_files_beside(root / "base/config/demo", "lua");
        files = std::make_unique<files::file_access>(files::filepath((root / "base").string()),
                                                     files::filepath((root / "home").string()), files::filepath(),
                                                     files::filepath(), files::filepath(), files::filepath(), nullptr);
    }
    ~library() {
        files.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    std::unique_ptr<files::file_access> files;
};

library& the_library() {
    static library l;
    return l;
}

// The input as an imported file, and the file its first line names.
void import_from_files(const std::string& text) {
    library& lib = the_library();
    std::ofstream(lib.root / "base/config/demo/input.lua", std::ios::binary | std::ios::trunc) << text;
    std::string named;
    if (text.rfind("--file:", 0) == 0) named = text.substr(7, text.find('\n') == std::string::npos ? std::string::npos : text.find('\n') - 7);
    std::string description = "<p><import_lua file_ref=\"input.lua\"/>";
    if (!named.empty() && named.find_first_of("\"<>&") == std::string::npos)
        description += "<import_lua file_ref=\"" + named + "\"/>";
    description += "</p>";
    static no_alerts alerts;
    auto* frame = new platform::gui::CFrame(platform::gui::CRect(0, 0, 200, 200),
                                            std::make_unique<platform::gui::headless_port>(200, 200));
    auto* container = new platform::gui::CViewContainer(platform::gui::CRect(0, 0, 200, 200), frame);
    frame->addView(container);
    quendel::panel_environment environment;
    environment.container = container;
    environment.files = lib.files.get();
    environment.alerts = &alerts;
    {
        quendel::custom_panel_loader loader(description, "com.files.base/config/demo", environment);
        try {
            loader.load();
        } catch (const err::exception&) {
        }
    }
    frame->forget();
}

} // namespace panel_script_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    corvath::lua::set_limits({50000, 0.005}, {500000, 0.05});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    panel_script_fuzz::import_from_files(text);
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
