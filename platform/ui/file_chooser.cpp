#include "ui/file_chooser.h"

#include <cerrno>

namespace platform::ui {

bool plain_chooser_owner::wait(std::vector<pollfd>& fds, int timeout_ms) {
    for (pollfd& p : fds) p.revents = 0;
    if (::poll(fds.data(), nfds_t(fds.size()), timeout_ms) < 0 && errno != EINTR) return false;
    return true;
}

std::string default_title(const file_dialog& question) {
    if (!question.title.empty()) return question.title;
    switch (question.kind) {
    case dialog_kind::open_file:
    case dialog_kind::open_files: return "Open";
    case dialog_kind::choose_folder:
    case dialog_kind::choose_folders: return "Choose Folder";
    case dialog_kind::save_file: return "Save";
    }
    return "Open";
}

} // namespace platform::ui
