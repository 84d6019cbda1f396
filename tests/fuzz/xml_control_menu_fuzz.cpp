// The custom panels' option menus read from library XML: any text builds a bounded tree, and
// the menu then answers reads and steps.
#include <cstdint>
#include <string_view>

#include "controls/automated_control_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VST::quendel::automation_item target;
    target.target_type = 9;
    VST::quendel::xml_control_menu menu(nullptr, nullptr, target, 0, text, -5, 300);
    menu.select_next();
    menu.select_previous();
    menu.select_default();
    menu.prepare(nullptr, {});
    return 0;
}
