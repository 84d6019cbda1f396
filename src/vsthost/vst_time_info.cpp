#include "vsthost/vst_time_info.h"

namespace vst {

VstTimeInfo initial_time_info() noexcept {
    VstTimeInfo info{};
    info.sampleRate = 44100.0;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.smpteFrameRate = 1;
    return info;
}

vst_time_info_synchronization::~vst_time_info_synchronization() = default;

void vst_time_info_synchronization::synchronize(const host_time_record& host) noexcept {
    VstTimeInfo info{};
    info.sampleRate = host.sample_rate;
    info.ppqPos = host.musical_position;
    info.tempo = host.tempo;
    info.barStartPos = host.bar_start;
    info.timeSigNumerator = host.time_signature_numerator;
    info.timeSigDenominator = host.time_signature_denominator;
    info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    time_info_ = info;
}

} // namespace vst
