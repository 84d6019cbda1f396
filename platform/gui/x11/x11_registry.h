#pragma once
// The X11 ports open in this process (opened on the GUI thread, closed there or on another of
// the host's threads: the list is kept under a lock). While one is open the process's ui
// back-end is the desktop one on X11: menus and dialogs open as windows of the port that last
// had the user's attention, and the pasteboard is the system clipboard. When the last one
// closes the back-end that was there before comes back.
#include <X11/Xlib.h>

namespace platform::gui::x11 {

class x11_port;

void register_port(x11_port* port);
void unregister_port(x11_port* port);
// The port an event came to: menus open on it.
void note_activity(x11_port* port);
// The open port that owns the window, or null.
x11_port* port_of_window(Window window);
// The port menus and the clipboard use now, or null.
x11_port* current_port();

} // namespace platform::gui::x11
