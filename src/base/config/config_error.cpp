#include "base/config/config_error.h"

namespace quendel::settings::error {

config_error::~config_error() = default;

} // namespace quendel::settings::error
