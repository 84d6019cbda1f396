#include "base/notifications/notification.h"

namespace corvath {

notification::~notification() = default;

} // namespace corvath
