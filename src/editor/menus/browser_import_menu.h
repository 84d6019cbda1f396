#pragma once
// The layouts of files imported from a browser into the selected layer: X-Y-Z, multi key,
// chromatic (all, white or black keys, with or without sections per zone) and one key, each
// an import mode word (kind in bits 8 to 15, variant in the low byte; 0 is never one). While
// chromatic_only is set (the MIDI-file page) only the three plain chromatic layouts are
// offered. The control shows the chosen item's short label. GUI thread only.
#include "controls/option_menu.h"

namespace VST::quendel {

class browser_import_menu : public platform::option_menu::option_menu_ex<int> {
public:
    static constexpr int chromatic = 0x301;

    // The items at once, "chromatic" selected.
    explicit browser_import_menu(void* owner);

    // The items anew (the reduced list while chromatic_only is set), then the check on the
    // selected value; the value and the text stay.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The owner calls prepare after changing it, and then selects a value the list holds.
    bool chromatic_only = false;

private:
    void build_items();
};

} // namespace VST::quendel
