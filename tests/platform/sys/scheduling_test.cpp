#include "sys/scheduling.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <vector>

namespace {

TEST(Scheduling, LevelsMapLinearlyOntoRealTimeRanges) {
    for (int policy : {SCHED_FIFO, SCHED_RR}) {
        const int low = sched_get_priority_min(policy);
        const int high = sched_get_priority_max(policy);
        struct row {
            int level;
            int expected;
        };
        const row rows[] = {
            {1, low},
            {99, high},
            {50, low + 49 * (high - low) / 98},
            {0, low},     // below the range: the minimum
            {-200, low},  // far below
            {150, high},  // above: the maximum
        };
        for (const row& r : rows)
            EXPECT_EQ(platform::sys::priority_for_level(policy, r.level), r.expected)
                << "policy " << policy << " level " << r.level;
    }
    EXPECT_EQ(platform::sys::priority_for_level(SCHED_OTHER, 65), 65) << "other policies take the level as it is";
    EXPECT_EQ(platform::sys::priority_for_level(0, 65), 65);
}

TEST(Scheduling, ProcessorsAreCountedAndYieldReturns) {
    EXPECT_GE(platform::get_processor_count(), 1u);
    platform::yield_thread();
}

// The disk and convert threads run one real-time priority below the audio thread, or at
// normal priority where there is no lower one.
TEST(Scheduling, TheThreadsBelowTheAudioThreadRunOnePriorityLowerOrNormally) {
    using platform::sys::audio_scheduling;
    const int low = sched_get_priority_min(SCHED_FIFO);
    struct row {
        audio_scheduling audio;
        audio_scheduling expected;
    };
    const row rows[] = {
        {{SCHED_FIFO, 70}, {SCHED_FIFO, 69}},
        {{SCHED_RR, 40}, {SCHED_RR, 39}},
        {{SCHED_FIFO, low + 1}, {SCHED_FIFO, low}},
        {{SCHED_FIFO, low}, {SCHED_OTHER, 0}},
        {{SCHED_OTHER, 0}, {SCHED_OTHER, 0}},
    };
    for (const row& r : rows) {
        const audio_scheduling got = platform::sys::scheduling_below(r.audio);
        EXPECT_TRUE(got == r.expected) << r.audio.policy << "/" << r.audio.priority << " gave " << got.policy << "/"
                                       << got.priority;
    }
}

// The listener hears each change once, whichever engine noted it.
std::vector<platform::sys::audio_scheduling> heard;
void hear(const platform::sys::audio_scheduling& audio) noexcept { heard.push_back(audio); }

TEST(Scheduling, TheAudioSchedulingListenerHearsEachChangeOnce) {
    using platform::sys::audio_scheduling;
    heard.clear();
    platform::sys::set_audio_scheduling_listener(&hear);
    const audio_scheduling notes[] = {{SCHED_FIFO, 70}, {SCHED_FIFO, 70}, {SCHED_OTHER, 0}, {SCHED_OTHER, 0}, {SCHED_FIFO, 70}};
    for (const audio_scheduling& n : notes) platform::sys::note_audio_scheduling(n);
    platform::sys::set_audio_scheduling_listener(nullptr);
    platform::sys::note_audio_scheduling({SCHED_FIFO, 10});
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(heard[0] == notes[0]);
    EXPECT_TRUE(heard[1] == notes[2]);
    EXPECT_TRUE(heard[2] == notes[4]);
}

// The calling thread's own scheduling reads as the policy it runs at.
TEST(Scheduling, AThreadsSchedulingReadsAsItRuns) {
    const platform::sys::audio_scheduling mine = platform::sys::get_thread_scheduling(pthread_self());
    int policy = 0;
    sched_param param{};
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        EXPECT_EQ(mine.policy, policy);
        EXPECT_EQ(mine.priority, param.sched_priority);
    } else {
        EXPECT_EQ(mine.policy, SCHED_OTHER);
        EXPECT_EQ(mine.priority, 0);
    }
}

} // namespace
