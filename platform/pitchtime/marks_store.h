#pragma once
// The container behind the C handle, shared by the analysis (which fills it) and the
// synthesis (which reads it). Not part of the kit's interface.
#include <vector>

#include "pitchtime/pitchtime.h"

struct pitchtime_marks {
    std::vector<pitchtime_mark> list;
    // Widest half grain among the marks: how far a grain still to come can reach back.
    int reach = 0;
};

namespace platform::pitchtime::detail {

// Recomputes the reach after the list changed.
void update_reach(pitchtime_marks& marks) noexcept;

} // namespace platform::pitchtime::detail
