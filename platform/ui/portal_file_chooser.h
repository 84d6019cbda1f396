#pragma once
// The XDG desktop portal's file chooser (org.freedesktop.portal.FileChooser) over the session
// bus, with libdbus. Each question opens a private connection of its own and closes it when
// answered, so nothing of the bus stays with the plug-in. The request is asynchronous: the
// method call only starts the dialog, and its answer comes later as the Response signal of
// the request object, while the owner's wait keeps the editor painted. The chosen items come
// as file URIs and are percent-decoded into paths. Only the portal's own process answers a
// request: a Response from any other client of the bus, on whatever path, is not taken. The
// dialog opens on the caller's folder (a save over a file that is there shows it chosen); a
// file chooser older than version 4, which cannot be told the folder of an open dialog, leaves
// such a question to another chooser.
//
// The portal serves when the bus is there (DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket in XDG_RUNTIME_DIR; a bus is never launched), the portal's name is owned or can be
// activated, its file chooser answers, and it is new enough for the question (folders need
// version 3). Otherwise, or when the method call fails, it is unavailable and the caller asks
// someone else. The portal leaving the bus, the bus going, or the editor going while the
// dialog is open all answer "cancelled" (the request is closed when the editor goes).
#include <string>

#include "ui/file_chooser.h"

namespace platform::ui {

class portal_file_chooser : public file_chooser {
public:
    // How long a method call may take: a portal that is activated first needs a moment.
    static constexpr int reply_timeout_ms = 10000;

    std::string name() const override { return "the desktop portal"; }
    chooser_outcome run(const file_dialog& question, chooser_owner& owner) override;
};

// The session bus to use; empty when there is none.
std::string session_bus_address();

} // namespace platform::ui
