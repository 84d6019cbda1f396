// The plug-in's entry: the one symbol (with "main" for older hosts) the shared object exports.
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "base/files/directory_iterator.h"
#include "base/platform/folders.h"
#include "base/platform/fonts.h"
#include "base/strings/conversions.h"
#include "base/platform/process.h"
#include "base/tools/random.h"
#include "editor/core/oberlune_editor_factory.h"
#include "editor/graphics/graphic_library_holder.h"
#include "gui/bitmap.h"
#include "gui/x11/x11_port.h"
#include "plugin/graphics_library_maker.h"
#include "plugin/vst_effect.h"

namespace {

void register_bundle_fonts(const files::filepath& resources) noexcept {
    if (!resources.is_valid()) return;
    try {
        for (files::directory_iterator it(resources), end; it != end; ++it) {
            const std::string& name = it.current.get_name();
            const std::size_t dot = name.rfind('.');
            if (dot == std::string::npos) continue;
            const std::string_view extension = std::string_view(name).substr(dot);
            if (strings::equal_no_case(extension, ".ttf") || strings::equal_no_case(extension, ".otf"))
                platform::register_font_file(it.current);
        }
    } catch (const err::exception& e) {
        err::log(std::string("VSTPluginMain: bundle fonts not registered: ") + e.what(), err::log_level_error,
                 err::log_file_and_console);
    }
}

void prepare_process_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::prepare_process();
        tools::random_seed(tools::unshared_seed());
        // The editor's pictures are the numbered files of the bundle's Resources folder, and
        // the fonts there are the process's own.
        const files::filepath resources = platform::get_bundle_resources_path(platform::bundle_identifier);
        platform::gui::CBitmap::setResourcesFolder(resources.get_path());
        register_bundle_fonts(resources);
        // The process-wide state makes the editor's graphics library through this maker.
        oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library);
        // Editors open as child windows of the host's X11 window, and every instance has one.
        platform::gui::x11::use_x11_ports();
        App::install_editor_factory(&VST::quendel::oberlune_editor_factory::instance());
    });
}

AEffect* create_effect(audioMasterCallback master) noexcept {
    try {
        if (!master) return nullptr;
        prepare_process_once();
        // The host answers its version before any instance exists; below 2 it cannot host us.
        if (master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) < 2) return nullptr;
        auto* effect = new App::CVSTEffect(master);
        // The plug-in is handed out only with its editor.
        if (!effect->getEditor()) {
            delete effect;
            err::log("VSTPluginMain: the plug-in has no editor", err::log_level_error, err::log_file_and_console);
            return nullptr;
        }
        return effect->getAeffect();
    } catch (const err::exception& e) {
        err::log(std::string("VSTPluginMain: ") + e.what(), err::log_level_error, err::log_file_and_console);
        platform::message_box(e.what(), platform::alert_title);
    } catch (...) {
        err::log("VSTPluginMain: unknown error in Oberlune!", err::log_level_error, err::log_file_and_console);
        platform::message_box("unknown error in Oberlune!", platform::alert_title);
    }
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master) {
    return create_effect(master);
}

extern "C" __attribute__((visibility("default"))) AEffect* oberlune_old_main(audioMasterCallback master) __asm__("main");
extern "C" AEffect* oberlune_old_main(audioMasterCallback master) { return create_effect(master); }
