#include "editor/mapping/playback_mode_menu.h"

namespace VST::quendel {

using platform::option_menu::hidden;
using platform::option_menu::separator;

playback_mode::playback_mode(void* menu_owner, void* zone_owner) : menu_ex<int>(menu_owner), owner(zone_owner) {
    // The hidden items come first: a search by value then finds the empty text for 0 before
    // the separator, which carries 0 as well.
    add_item(nullptr, "multiple", multiple_modes, hidden);
    add_item(nullptr, "", no_mode, hidden);
    add_item(nullptr, "sample", sample);
    add_item(nullptr, "loop forward", "loop", loop_forward);
    add_item(nullptr, "loop forward/backward", "loop FB", loop_forward_backward);
    add_item(nullptr, "one shot", one_shot);
    add_item(nullptr, "note off", note_off);
    add_item(nullptr, "last note off", "l. note off", last_note_off);
    add_item(nullptr, "-------", no_mode, separator);
    add_item(nullptr, "fg mode", fg_mode);
}

} // namespace VST::quendel
