// A custom panel description, whatever it holds, loaded into a panel container on a headless
// frame with the fake automation, a library folder of pictures and scripts, and the panel's
// script engine under short budgets; then hovered, idled and drawn. It loads what it can: no
// crash, no hang, no leak, no read past the text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "controls/bitmap_cache.h"
#include "controls/fake_automation.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "editor/graphics/graphic_library.h"
#include "editor/panels/custom_panel_loader.h"
#include "editor/panels/lua_obl_display.h"
#include "gui/frame.h"
#include "gui/view_container.h"
#include "gui/window_port.h"
#include "script/lua.h"
#include "non_regular_files_beside.h"

namespace panel_description_fuzz {

namespace fs = std::filesystem;

class no_alerts : public quendel::panel_alert_sink {
public:
    void panel_alert(const std::string&) override {}
};

std::string picture(int w, int h) {
    const std::string lines = "size 1 " + std::to_string(w) + " " + std::to_string(h) + "\n1 0 0 " + std::to_string(w) +
                              " " + std::to_string(h) + " knob frames=2 height=" + std::to_string(h / 2) + "\n";
    const quendel::skin::catalogue c = quendel::skin::catalogue::parse(lines, "fuzz");
    const std::vector<uint8_t> png = quendel::skin::encode_png(quendel::skin::paint_bitmap(c.bitmaps().front(), "fuzz"));
    return std::string(png.begin(), png.end());
}

// The library the descriptions refer to: "a.png", "pics/b.png", "lib.lua", "loop.lua", and a
// pipe, a socket and a device as "fifo.png", "socket.lua" and the like.
struct library {
    library() {
        root = fs::temp_directory_path() / ("oberlune-panel-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "base/config/demo/pics");
        fs::create_directories(root / "home");
        std::ofstream(root / "base/config/demo/a.png", std::ios::binary) << picture(40, 80);
        std::ofstream(root / "base/config/demo/pics/b.png", std::ios::binary) << picture(120, 40);
        std::ofstream(root / "base/config/demo/lib.lua") << "function init_ui() x = 1 end function f() return 2 end";
        std::ofstream(root / "base/config/demo/loop.lua") << "while true do end";
        fuzz_input::make_special_files_beside(root / "base/config/demo", "png");
        fuzz_input::make_special_files_beside(root / "base/config/demo", "lua");
        files = std::make_unique<files::file_access>(files::filepath((root / "base").string()),
                                                     files::filepath((root / "home").string()), files::filepath(),
                                                     files::filepath(), files::filepath(), files::filepath(), nullptr);
        graphics = std::make_unique<quendel::filez::graphic_library>(*files);
    }
    ~library() {
        graphics.reset();
        files.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    std::unique_ptr<files::file_access> files;
    std::unique_ptr<quendel::filez::graphic_library> graphics;
};

library& the_library() {
    static library l;
    return l;
}

} // namespace panel_description_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Budgets a few times shorter than the program's, so that an input runs in milliseconds.
    corvath::lua::set_limits({50000, 0.005}, {500000, 0.05});
    return 0;
}

using namespace panel_description_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static VST::Controls::bitmap_cache bitmaps;
    static automation_test::fake_automation automation;
    static no_alerts alerts;
    library& lib = the_library();

    auto* frame = new platform::gui::CFrame(platform::gui::CRect(0, 0, 573, 592),
                                            std::make_unique<platform::gui::headless_port>(573, 592));
    auto* container = new platform::gui::CViewContainer(platform::gui::CRect(0, 0, 573, 592), frame);
    frame->addView(container);
    quendel::panel_environment environment;
    environment.container = container;
    environment.bitmaps = &bitmaps;
    environment.automation = &automation;
    environment.files = lib.files.get();
    environment.graphics = lib.graphics.get();
    environment.alerts = &alerts;

    quendel::lua_obl_display* display = nullptr;
    quendel::control_events_list events;
    {
        quendel::custom_panel_loader loader(std::string(reinterpret_cast<const char*>(data), size),
                                            "com.files.base/config/demo", environment);
        // A description the loader refuses whole throws its error, as the editor catches it.
        try {
            loader.load();
        } catch (const err::exception&) {
        }
        loader.take_display(display);
        loader.take_events(events);
    }
    for (int32_t i = 0; i < container->getNbViews() && i < 16; ++i) events.set_focus(container->getView(i));
    events.set_focus(nullptr);
    frame->idle();
    events.clear();
    if (display) display->release();
    frame->forget();
    return 0;
}
