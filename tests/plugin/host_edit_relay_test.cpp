// The host's edits held for the audio thread: what each round sends, written as the calls a host
// hears ("B7" begin of parameter 7, "A7=0.5" its value, "E7" its end), for what the editor and
// the engine noted before it ("V7=0.5" a value); and the order holding while a thread notes
// edits as fast as it can and another sends rounds meanwhile.
#include "plugin/host_edit_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using oberlune::host_edit_relay;

// Notes one round's worth of "B<n>", "E<n>" and "V<n>=<x>".
void note_edits(host_edit_relay& relay, const std::string& ops) {
    std::istringstream words(ops);
    std::string word;
    while (words >> word) {
        const int32_t index = std::stoi(word.substr(1));
        if (word[0] == 'B') relay.begin(index);
        else if (word[0] == 'E') relay.end(index);
        else relay.value(index, std::stof(word.substr(word.find('=') + 1)));
    }
}

// One round's calls, as "B<n> A<n>=<x> E<n>".
std::string relay_round(host_edit_relay& relay) {
    std::string heard;
    relay.deliver([&](int32_t opcode, int32_t index, float value) {
        char call[32];
        if (opcode == audioMasterBeginEdit) std::snprintf(call, sizeof call, "B%d", int(index));
        else if (opcode == audioMasterEndEdit) std::snprintf(call, sizeof call, "E%d", int(index));
        else std::snprintf(call, sizeof call, "A%d=%g", int(index), double(value));
        heard += (heard.empty() ? "" : " ") + std::string(call);
    });
    return heard;
}

TEST(HostEditRelay, EachRoundSendsWhatCameSinceInTheOrderItCame) {
    struct relay_case {
        const char* what;
        std::vector<const char*> rounds; // what is noted before each round
        std::vector<const char*> heard;  // what each round sends
    };
    const relay_case cases[] = {
        {"a drag between two blocks: its begin, its latest value, its end",
         {"B7 V7=0.1 V7=0.2 V7=0.3 E7"},
         {"B7 A7=0.3 E7"}},
        {"a click that changes nothing", {"B7 E7"}, {"B7 E7"}},
        {"a drag across blocks: each block its latest value, the end after the last",
         {"B7 V7=0.1", "V7=0.2", "", "V7=0.3 E7", ""},
         {"B7 A7=0.1", "A7=0.2", "", "A7=0.3 E7", ""}},
        {"one drag ends and the next begins within a block",
         {"B7 V7=0.1", "V7=0.2 E7 B7 V7=0.3", "E7"},
         {"B7 A7=0.1", "A7=0.3 E7 B7 A7=0.3", "E7"}},
        {"no block for a while (a stopped engine): every drag of it is one",
         {"B7 V7=0.1 E7 B7 V7=0.2 E7 B7 V7=0.3 E7"},
         {"B7 A7=0.3 E7"}},
        {"no block for a while: the open drag ends, those after it are one, the last stays open",
         {"B7", "E7 B7 V7=0.2 E7 B7 V7=0.4", "E7"},
         {"B7", "A7=0.4 E7 B7 A7=0.4 E7 B7 A7=0.4", "E7"}},
        {"a value outside every edit (automation fed back) goes alone", {"V9=0.5 V9=0.75"}, {"A9=0.75"}},
        {"an end without its begin is dropped", {"E7", "B7 E7 E7", "E7"}, {"", "B7 E7", ""}},
        {"two controls on one parameter: the host's edits pair up",
         {"B7 B7 V7=0.5 E7", "E7"},
         {"B7 A7=0.5 E7 B7 A7=0.5", "E7"}},
        {"parameters lowest first, each in its own order",
         {"B9 V9=0.5 B3 V3=0.25 E9 V127=1"},
         {"B3 A3=0.25 B9 A9=0.5 E9 A127=1"}},
        {"indices outside the parameters are ignored", {"B-1 B128 V128=0.5 V-1=0.5 E128"}, {""}},
    };
    for (const relay_case& c : cases) {
        SCOPED_TRACE(c.what);
        host_edit_relay relay;
        ASSERT_EQ(c.rounds.size(), c.heard.size());
        for (std::size_t r = 0; r < c.rounds.size(); ++r) {
            note_edits(relay, c.rounds[r]);
            EXPECT_EQ(relay_round(relay), c.heard[r]) << "round " << r;
        }
    }
}

// Held from the editor's begin to its end, whatever the rounds sent meanwhile: the plug-in
// keeps a host's played-back value off a control the musician holds.
TEST(HostEditRelay, AnEditIsHeldFromItsBeginToItsEnd) {
    const struct {
        const char* noted;
        bool round_between;
        bool held_7;
    } cases[] = {
        {"", false, false},          {"B7", false, true},   {"B7", true, true},
        {"B7 V7=0.5 E7", false, false}, {"B7 B7 E7", true, true}, {"E7", false, false},
        {"B8", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noted);
        host_edit_relay relay;
        note_edits(relay, c.noted);
        if (c.round_between) relay_round(relay);
        EXPECT_EQ(relay.held(7), c.held_7);
    }
    host_edit_relay relay;
    note_edits(relay, "B0 B127");
    EXPECT_TRUE(relay.held(0));
    EXPECT_TRUE(relay.held(127));
    EXPECT_FALSE(relay.held(-1));
    EXPECT_FALSE(relay.held(128));
}

// The editor's thread drags four parameters as fast as it can while another thread feeds values
// back to a fifth and the audio thread sends rounds: a host never hears an end without its
// begin, a begin inside another, a dragged parameter's value outside its edit, or the last
// value of a drag after its end; and when all is done every edit has ended with the drag's
// last value.
TEST(HostEditRelay, RoundsSentWhileEditsAreNotedKeepEveryEditsOrder) {
    constexpr int32_t dragged = 4;
    constexpr int32_t fed_back = 100;
    constexpr int drags = 20000;
    host_edit_relay relay;
    std::atomic<bool> done{false};

    struct heard_state {
        int open = 0;
        int begins = 0;
        float last = -1.0f;
        std::string fault;
    };
    std::vector<heard_state> heard(static_cast<std::size_t>(host_edit_relay::parameter_count));
    float last_fed = -1.0f;
    const auto send = [&](int32_t opcode, int32_t index, float value) {
        heard_state& h = heard[std::size_t(index)];
        if (opcode == audioMasterBeginEdit) {
            // Every drag here ends before the next begins.
            if (h.open > 0 && h.fault.empty()) h.fault = "a begin inside another";
            ++h.open;
            ++h.begins;
        } else if (opcode == audioMasterEndEdit) {
            if (h.open == 0) {
                if (h.fault.empty()) h.fault = "an end without its begin";
                return;
            }
            --h.open;
        } else if (index == fed_back) {
            last_fed = value;
        } else {
            if (h.open == 0 && h.fault.empty()) h.fault = "a dragged value outside its edit";
            h.last = value;
        }
    };

    std::thread audio([&] {
        // The host's automation asks, as its setParameter does, whether each is held.
        while (!done.load(std::memory_order_acquire)) {
            for (int32_t index = 0; index <= dragged; ++index) static_cast<void>(relay.held(index));
            relay.deliver(send);
        }
        relay.deliver(send);
    });
    std::thread feedback([&] {
        for (int n = 1; n <= drags; ++n) relay.value(fed_back, float(n) / float(drags));
    });
    for (int n = 0; n < drags; ++n) {
        const int32_t index = n % dragged;
        relay.begin(index);
        relay.value(index, float(n) / float(drags));
        relay.value(index, float(n + 1) / float(drags));
        relay.end(index);
    }
    feedback.join();
    done.store(true, std::memory_order_release);
    audio.join();

    for (int32_t index = 0; index < dragged; ++index) {
        SCOPED_TRACE(index);
        const heard_state& h = heard[std::size_t(index)];
        EXPECT_EQ(h.fault, "");
        EXPECT_EQ(h.open, 0) << "every edit ended";
        EXPECT_GE(h.begins, 1);
        EXPECT_LE(h.begins, drags / dragged);
        // The last drag of this parameter ended on its second value.
        const int last_drag = drags - dragged + index;
        EXPECT_FLOAT_EQ(h.last, float(last_drag + 1) / float(drags));
    }
    EXPECT_EQ(heard[fed_back].begins, 0);
    for (int32_t index = 0; index <= dragged; ++index) EXPECT_FALSE(relay.held(index)) << index;
    EXPECT_FLOAT_EQ(last_fed, 1.0f);
}

} // namespace
