#include "vsthost/vst_time_info.h"

#include <gtest/gtest.h>

namespace {

TEST(vst_time_info_synchronization, takes_the_hosts_time_and_marks_it_playing) {
    vst::vst_time_info_synchronization sync;
    EXPECT_EQ(sync.get_time_info().tempo, 120.0);
    EXPECT_EQ(sync.get_time_info().flags, 0);

    vst::host_time_record host;
    host.time_signature_numerator = 7;
    host.time_signature_denominator = 8;
    host.tempo = 133.5;
    host.sample_rate = 48000.0;
    host.musical_position = 17.25;
    host.bar_start = 14.0;
    sync.synchronize(host);
    const VstTimeInfo& t = sync.get_time_info();
    EXPECT_EQ(t.samplePos, 0.0);
    EXPECT_EQ(t.sampleRate, 48000.0);
    EXPECT_EQ(t.ppqPos, 17.25);
    EXPECT_EQ(t.tempo, 133.5);
    EXPECT_EQ(t.barStartPos, 14.0);
    EXPECT_EQ(t.timeSigNumerator, 7);
    EXPECT_EQ(t.timeSigDenominator, 8);
    EXPECT_EQ(t.smpteFrameRate, 0);
    EXPECT_EQ(t.flags, 0x2E02);

    // Signed 8-bit values widen with their sign.
    host.time_signature_numerator = -3;
    sync.synchronize(host);
    EXPECT_EQ(sync.get_time_info().timeSigNumerator, -3);
}

} // namespace
