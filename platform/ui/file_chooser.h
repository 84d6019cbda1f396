#pragma once
// The desktop's own file choosers, which run in other processes: the XDG desktop portal over
// the session bus, and the zenity and kdialog programs. A chooser asks one file dialog and
// waits for the answer in a loop of the caller's owner, which keeps the editor's window
// painted meanwhile and says when the editor has gone (then the chooser is abandoned and the
// answer is "cancelled"). A chooser that cannot serve a question, or cannot start, says so,
// and the caller asks someone else.
#include <poll.h>

#include <string>
#include <vector>

#include "ui/back_end.h"

namespace platform::ui {

// What a chooser needs of the window it belongs to.
class chooser_owner {
public:
    virtual ~chooser_owner() = default;
    // The X11 id of the host's top-level window that holds the editor; 0 for none.
    virtual unsigned long transient_for() const = 0;
    // Waits up to the time for the descriptors (their revents are set), keeping the editor's
    // window painted meanwhile; false when the editor or its window is gone.
    virtual bool wait(std::vector<pollfd>& fds, int timeout_ms) = 0;
    // A chooser program's window, once it shows, is made a window of the host's and placed
    // over the editor as the drawn file dialog would be; it is found by the chooser's process
    // group. True once done, or when there is nothing to do.
    virtual bool place_window_of(int process_group) {
        (void)process_group;
        return true;
    }
};

// An owner with no window: it only waits (tests, and programs without an editor).
class plain_chooser_owner : public chooser_owner {
public:
    unsigned long transient_for() const override { return 0; }
    bool wait(std::vector<pollfd>& fds, int timeout_ms) override;
};

struct chooser_outcome {
    enum kind_type { answered, cancelled, unavailable };
    kind_type kind = unavailable;
    file_dialog_answer answer; // answered: confirmed, with the paths
    std::string why;           // unavailable: what was missing, for the log
};

class file_chooser {
public:
    virtual ~file_chooser() = default;
    // The name the log gives it.
    virtual std::string name() const = 0;
    virtual chooser_outcome run(const file_dialog& question, chooser_owner& owner) = 0;
};

// The title a dialog shows when the caller gives none.
std::string default_title(const file_dialog& question);

} // namespace platform::ui
