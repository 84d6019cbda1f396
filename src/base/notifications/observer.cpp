#include "base/notifications/observer.h"

namespace corvath {

observer::~observer() = default;

} // namespace corvath
