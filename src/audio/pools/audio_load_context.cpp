#include "audio/pools/audio_load_context.h"

#include "base/platform/dialogs.h"

namespace quendel::filez {

audio_load_context::audio_load_context(audio_pools& pools, bool show, const void* parent,
                                       audio_load_host* host)
    : show_dialogs(show), parent_window(parent), host_(host), pools_(&pools) {
    if (host_) host_->load_begin(show_dialogs, parent_window);
}

files::filepath audio_load_context::choose_open_file(const std::string& file_name) const {
    if (host_) return host_->choose_open_file(file_name, parent_window);
    return platform::open_file_dialog("Open " + file_name, files::filepath(), {}, nullptr, parent_window);
}

} // namespace quendel::filez
