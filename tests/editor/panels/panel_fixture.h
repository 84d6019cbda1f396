#pragma once
// A custom panel on the headless port without an editor: a frame holding the panel container,
// the build's skin as the bitmap cache, the fake automation of the control tests, a library
// in a temporary folder served as "com.files.base" (its configuration folder
// "com.files.base/config/demo") with a graphics library over it, and an alert recorder. The
// tests write descriptions, pictures and scripts into the library; pictures come from the skin
// painter, described by the test in the catalogue's own lines.
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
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
#include "gui_driver.h"
#include "script/lua.h"

namespace panel_test {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;

inline std::string skin_folder() { return OBERLUNE_SKIN_RESOURCES; }

class alert_recorder : public quendel::panel_alert_sink {
public:
    void panel_alert(const std::string& text) override { alerts.push_back(text); }
    std::vector<std::string> alerts;
};

// The PNG bytes of a picture described by catalogue lines for bitmap 1 ("size 1 w h", then
// regions of bitmap 1).
inline std::string painted_png(const std::string& lines) {
    const quendel::skin::catalogue c = quendel::skin::catalogue::parse(lines, "test picture");
    const quendel::skin::picture p = quendel::skin::paint_bitmap(c.bitmaps().front(), "test picture");
    const std::vector<uint8_t> bytes = quendel::skin::encode_png(p);
    return std::string(bytes.begin(), bytes.end());
}

// A plain picture of one colour.
inline std::string plain_png(int32_t width, int32_t height, const std::string& colour = "#405060") {
    return painted_png("size 1 " + std::to_string(width) + " " + std::to_string(height) + "\n1 0 0 " +
                       std::to_string(width) + " " + std::to_string(height) + " panel fill=" + colour + "\n");
}

// Short budgets, so that the tests that loop are cut at once; the process's limits return after.
class short_budgets {
public:
    explicit short_budgets(int64_t instructions = 2000000, double seconds = 0.5) {
        saved_audio_ = corvath::lua::get_limits(true);
        saved_main_ = corvath::lua::get_limits(false);
        corvath::lua::set_limits(saved_audio_, {instructions, seconds});
    }
    ~short_budgets() { corvath::lua::set_limits(saved_audio_, saved_main_); }

private:
    corvath::lua_limits saved_audio_;
    corvath::lua_limits saved_main_;
};

class panel_bench {
public:
    static constexpr const char* config_folder = "com.files.base/config/demo";

    panel_bench()
        : base_(tmp.folder("content")), home_(tmp.folder("home")),
          files(files::filepath(base_), files::filepath(home_), files::filepath(), files::filepath(), files::filepath(),
                files::filepath(), nullptr),
          graphics(files) {
        platform::gui::CBitmap::setResourcesFolder(skin_folder());
        frame = new platform::gui::CFrame(CRect(0, 0, 573, 592), std::make_unique<platform::gui::headless_port>(573, 592));
        container = new platform::gui::CViewContainer(CRect(0, 0, 573, 592), frame);
        frame->addView(container);
        driver.attach(frame);
        environment.container = container;
        environment.bitmaps = &bitmaps;
        environment.automation = &automation;
        environment.files = &files;
        environment.graphics = &graphics;
        environment.alerts = &alerts;
    }
    ~panel_bench() {
        loader.reset();
        events.clear();
        if (display) display->release();
        frame->forget();
    }

    // A file of the configuration folder ("images/knob.png" is "com.files.base/config/demo/...").
    void file(const std::string& relative, const std::string& bytes) { tmp.file("content/config/demo/" + relative, bytes); }
    void base_file(const std::string& relative, const std::string& bytes) { tmp.file("content/" + relative, bytes); }

    // Loads the description into the container, keeping the loader for a look at it.
    quendel::custom_panel_loader& load(const std::string& description) {
        loader.reset();
        loader = std::make_unique<quendel::custom_panel_loader>(description, config_folder, environment);
        loader->load();
        return *loader;
    }
    // Loads, then takes the engine and the handlers over as the editor does.
    void load_and_take(const std::string& description) {
        load(description);
        loader->take_display(display);
        loader->take_events(events);
        loader.reset();
    }

    int32_t views() const { return container->getNbViews(); }
    CView* view(int32_t i) const { return container->getView(i); }
    template <class T>
    T* view_as(int32_t i) const {
        return dynamic_cast<T*>(container->getView(i));
    }

    testing_support::temp_folder tmp;

private:
    std::string base_;
    std::string home_;

public:
    files::file_access files;
    quendel::filez::graphic_library graphics;
    gui_test::gui_driver driver;
    platform::gui::CFrame* frame = nullptr;
    platform::gui::CViewContainer* container = nullptr;
    VST::Controls::bitmap_cache bitmaps;
    automation_test::fake_automation automation;
    alert_recorder alerts;
    quendel::panel_environment environment;
    std::unique_ptr<quendel::custom_panel_loader> loader;
    quendel::lua_obl_display* display = nullptr;
    quendel::control_events_list events;
};

} // namespace panel_test
