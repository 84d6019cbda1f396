#pragma once
// A performance script's handle on the sample part of a zone: it counts, names and reshapes
// the part's slices. The handle holds a counted reference to the zone, so a script that keeps
// it beyond the note it got it for keeps the part alive instead of reading freed memory.
//
// Every method reads the part's current slice lookup and installs a whole new one when it
// changes the slices, so voices, the editor and other scripts only ever see whole lookups.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/quick_allocator.h"
#include "voice/auto_slice_detector.h"
#include "voice/zone.h"

namespace dsp::sampler {

class lua_sample {
public:
    // A null zone, or one without a sample part, gives the neutral answers below.
    explicit lua_sample(zone_ptr z) noexcept : zone_(std::move(z)) {}
    virtual ~lua_sample() = default;
    lua_sample(const lua_sample&) = delete;
    lua_sample& operator=(const lua_sample&) = delete;

    // 0 without part or lookup.
    int32_t get_number_of_slices() const;
    // Start and end of the slice in force with exactly this name; -1, -1 for none or "".
    std::pair<int32_t, int32_t> get_slice_by_name(const std::string& name) const;
    // The name of slice trunc(index); none outside 0..count-1.
    std::optional<std::string> get_name_of_slice(double index) const;
    // The slices become the onsets automatic slicing finds in the sample (a slice at 0 and one
    // per strong transient); the sensitivity is held to 0..100, higher finding more. Without
    // a sample the slices become none.
    void auto_slice_detect_marker(double sensitivity);
    // trunc(count) slices of even length named "Marker" 1, 2, ...; none for a count of 0 or less.
    void auto_slice_fix_grid(double count);
    // [start, end) becomes one slice (the end held to the sample's); its name, or none when the
    // range is empty, and then nothing changes.
    std::optional<std::string> force_slice_with_range(double start, double end);

    zone_sample* get_part() const noexcept { return zone_ ? &zone_->sample() : nullptr; }

    CORVATH_POOLED_CLASS(lua_sample)

private:
    int32_t sample_length() const;

    zone_ptr zone_;
};

} // namespace dsp::sampler
