#include "editor/browser/mapping_browser_menus.h"

namespace quendel {

layers_recent_searchs::layers_recent_searchs(void* owner, sampler_engine* the_engine)
    : menu_ex<std::string>(owner), engine(the_engine) {}

} // namespace quendel
