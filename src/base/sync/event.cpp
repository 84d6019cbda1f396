#include "base/sync/event.h"

#include "base/sync/errors.h"

namespace synchronization {

event::event() {
    if (const int rc = event_.status(); rc != 0) throw error::event_runtime_error("event::event() MPCreateEvent", rc);
}

void event::signal() {
    if (const int rc = event_.signal(); rc != 0) throw error::event_runtime_error("event::signal() MPSetEvent", rc);
}

} // namespace synchronization
