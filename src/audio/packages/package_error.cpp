#include "audio/packages/package_error.h"

namespace quendel::filez::error {

qwsi::~qwsi() = default;
qwif::~qwif() = default;

} // namespace quendel::filez::error
