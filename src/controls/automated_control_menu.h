#pragma once
// Option menus bound to an automatable parameter: the menu reads the target's 0..1 value to
// show the matching item and writes the chosen item's value back, as an automated knob would.
// Item value v maps to x = (v - offset) / scale and back to trunc(offset + 0.5 + scale x), both
// in single precision. xml_control_menu takes its items from a custom panel's XML text.
// GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/automation_access.h"
#include "controls/option_menu.h"

namespace VST::quendel {

class automated_control_menu : public platform::option_menu::option_menu_ex<int> {
public:
    static constexpr const char* multiple_values_text = "multiple values";

    // Value -1, empty text; a scale below 1 becomes 1.
    automated_control_menu(automation_access* engine, void* owner, const automation_item& target,
                           int32_t default_value, int32_t scale, int32_t offset);

    void update() override;
    void select_next() override;
    void select_previous() override;
    void select_default() override;
    // Writes the item's value, shows it at once, then tells the delegate.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    float to_target(int32_t v) const;
    // None (false) for a value that is not finite or leaves the int range.
    bool from_target(double x, int32_t& v) const;

    automation_access* engine;
    automation_item target;
    int32_t last_flags = 0;
    double last_value = 0.0;
    int32_t scale;
    int32_t default_value;
    int32_t offset;

protected:
    // Items 0, 1, 2 ... in order; "---" and "--" entries are separators of that label carrying
    // -2. A "|" splits the long label from the short one.
    void add_items(std::initializer_list<const char*> labels);
    int32_t next_item_value = 0;

private:
    platform::option_menu::node* find_step(bool up);
};

// Items from XML: `menu` elements (titled by "option_name") nest submenus, `item` and
// `menu_item` are choices ("option_name", "display_name", "value"), `separator` a line; other
// elements are skipped with their children read at the current level. Nesting deeper than
// max_depth is skipped with its contents.
class xml_control_menu : public automated_control_menu {
public:
    static constexpr int32_t max_depth = 32;

    xml_control_menu(automation_access* engine, void* owner, const automation_item& target, int32_t default_value,
                     std::string_view xml_text, int32_t minimum, int32_t maximum);

private:
    void read(std::string_view xml_text);
};

} // namespace VST::quendel
