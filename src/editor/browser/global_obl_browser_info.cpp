#include "editor/browser/global_obl_browser_info.h"

#include "base/err/exception.h"

namespace quendel {

global_obl_browser_info::global_obl_browser_info(const files::filepath& layers_root, files::file_access& access,
                                                 settings::oberlune_libraries& libraries, sampler_engine& engine)
    : layers(layers_root, access, libraries, engine) {
    err::log("global_obl_browser_info initialized.", err::log_level_debug, err::log_file_and_console);
}

global_obl_browser_info::~global_obl_browser_info() = default;

bool global_obl_browser_info::is_scanning() const {
    switch (browser_type) {
    case type_layers: return layers.is_scanning();
    default: return false;
    }
}

int32_t global_obl_browser_info::get_date_filter() const {
    switch (browser_type) {
    case type_layers: return layers.date_filter;
    default: return 0;
    }
}

} // namespace quendel
