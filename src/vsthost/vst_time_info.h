#pragma once
// The time information hosted plug-ins see: refreshed from the host's own time record at the
// start of every block and handed out through audioMasterGetTime.
#include <cstdint>

#include "vst/vst_interface.h"

namespace vst {

// What the plug-in object keeps of its host's time each block.
struct host_time_record {
    int8_t time_signature_numerator = 4;
    int8_t time_signature_denominator = 4;
    double tempo = 120.0;          // beats per minute
    double sample_rate = 44100.0;
    double musical_position = 0.0; // quarter notes
    double bar_start = 0.0;        // quarter notes
};

// 4/4 at 120 beats per minute and 44100 Hz, stopped at the start.
VstTimeInfo initial_time_info() noexcept;

class vst_time_info_synchronization {
public:
    vst_time_info_synchronization() noexcept : time_info_(initial_time_info()) {}
    virtual ~vst_time_info_synchronization();

    // Playing, with position, tempo, bars and time signature valid.
    void synchronize(const host_time_record& host) noexcept;
    const VstTimeInfo& get_time_info() const noexcept { return time_info_; }

private:
    VstTimeInfo time_info_;
};

} // namespace vst
