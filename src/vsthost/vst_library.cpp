#include "vsthost/vst_library.h"

#include "base/err/assert.h"

namespace vst {

vst_library::~vst_library() {
    const int64_t references = get_reference_count();
    CORVATH_ASSERT(references == 0);
}

void vst_library::release() noexcept { drop_reference(); }

AEffect* vst_library::create_instance(vst_master&) { return nullptr; }

} // namespace vst
