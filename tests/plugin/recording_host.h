#pragma once
// The recording host of the plug-in tests: a host with a transport of its own that answers the
// plug-in's time query of every block as a host does, with only what it is set to give, cuts a
// block at its loop's end as hosts that loop seamlessly do (or, set so, reports the loop and
// jumps only at the next block), names itself as it is set to (or not at all), and logs every
// call the plug-in makes with the thread it came from, each MIDI event the plug-in sends with
// the song frame it falls on, and (set so) what the plug-in's outputs gave.
//
// Song time is kept in frames, so that a grid of the tests' tempo and rate (24000 frames a
// beat at 120 BPM and 48 kHz) is met exactly; the position the host reports is the frame over
// the frames of a beat, through a change of tempo at a song frame when it has one (it reports
// the tempo of each block's first frame, as hosts do). One host at a time: its callback finds
// it through current().
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/vst_test_host.h"
#include "vst/vst_interface.h"

namespace test_support {

// How a host cuts its blocks: one size, or sizes that change every block.
struct block_plan {
    const char* name;
    std::vector<int32_t> sizes; // taken in turn
};
// The plans a host's blocks are tried at whose blocks fit the largest block it told the
// plug-in of (at most largest_plan_block).
inline constexpr int32_t largest_plan_block = 8192;
inline std::vector<block_plan> host_block_plans(int32_t largest_block = largest_plan_block) {
    const block_plan plans[] = {
        {"1", {1}},
        {"17", {17}},
        {"64", {64}},
        {"256", {256}},
        {"1024", {1024}},
        {"8192", {8192}},
        {"changing every block", {1, 100, 7, 333, 64, 1000, 2, 4096, 513, 31}},
    };
    std::vector<block_plan> fitting;
    for (const block_plan& plan : plans)
        if (*std::max_element(plan.sizes.begin(), plan.sizes.end()) <= largest_block) fitting.push_back(plan);
    return fitting;
}

class recording_host {
public:
    // One call the plug-in made of its host; block is the host block it came in (or after).
    struct call {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        float opt;
        int block;
        std::thread::id thread;
    };
    // A MIDI event the plug-in sent, with the song frame its offset falls on and the frame of
    // all the host rendered so far.
    struct sent_event {
        uint8_t status, data1, data2;
        int64_t song_frame;
        int64_t rendered;
        int block;
    };
    // A stretch of the song the host played without a jump: a block, or one part of a block
    // that crossed the loop's end; the bar start the host reports there.
    struct segment {
        int64_t song_frame;
        int32_t frames;
        double bar_start;
        int64_t rendered;
    };
    // What the host gives in its time information.
    enum giving { gives_transport, gives_only_tempo, gives_nothing };

    struct transport_state {
        double sample_rate = 48000.0;
        double tempo = 120.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
        int64_t song_frame = 0; // where the next block starts
        bool playing = true;
        bool looping = false;
        int64_t loop_start = 0, loop_end = 0; // song frames
        // Hosts that loop seamlessly cut their block at the loop's end; others jump at the
        // next block and report the loop's positions.
        bool cuts_at_loop_end = true;
        giving gives = gives_transport;
        // A host may give a position without a bar start.
        bool gives_bars = true;

        // From this song frame on the tempo is tempo_after; -1: no change.
        int64_t tempo_change_frame = -1;
        double tempo_after = 120.0;

        // At the song's start (before its tempo change).
        double frames_per_beat() const { return sample_rate * 60.0 / tempo; }
        double bar_length() const { return double(numerator) * 4.0 / double(denominator); }
        double tempo_at(int64_t frame) const {
            return tempo_change_frame >= 0 && frame >= tempo_change_frame ? tempo_after : tempo;
        }
        double position_of(int64_t frame) const {
            if (tempo_change_frame < 0 || frame <= tempo_change_frame) return double(frame) / frames_per_beat();
            return double(tempo_change_frame) / frames_per_beat() +
                   double(frame - tempo_change_frame) * tempo_after / (sample_rate * 60.0);
        }
        // The song frame of a position, to the nearest frame.
        int64_t frame_at(double beats) const {
            const double change = tempo_change_frame < 0 ? beats : position_of(tempo_change_frame);
            if (beats <= change) return std::llround(beats * frames_per_beat());
            return tempo_change_frame + std::llround((beats - change) * sample_rate * 60.0 / tempo_after);
        }
    };

    recording_host() { current() = this; }
    ~recording_host() {
        if (current() == this) current() = nullptr;
    }
    recording_host(const recording_host&) = delete;
    recording_host& operator=(const recording_host&) = delete;

    static recording_host*& current() {
        static recording_host* host = nullptr;
        return host;
    }

    static intptr_t callback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        recording_host* host = current();
        if (!host) return opcode == audioMasterVersion ? 2400 : 0;
        return host->answer(opcode, index, value, ptr, opt);
    }

    // What the host answers to audioMasterGetProductString and audioMasterGetVendorString;
    // empty: it gives no answer. Set before the plug-in is made, which asks at once.
    std::string product;
    std::string vendor;

    // ---- the transport ----
    transport_state transport;
    // Set, the host keeps what the plug-in's outputs gave, block after block.
    bool keeps_audio = false;
    const std::vector<std::vector<float>>& heard() const { return heard_; }
    // What the host played, in order, while its transport played.
    const std::vector<segment>& segments() const { return segments_; }
    // Forgets what was played and logged, for a new plug-in.
    void reset() {
        clear_calls();
        segments_.clear();
        queued_.clear();
        next_queued_ = 0;
        heard_.clear();
        rendered_ = 0;
        block_ = 0;
    }

    // One host block of that many frames: the host's time, events for it, the plug-in's
    // render, then the transport moves on (through the loop's end as the host loops).
    template <class Effect>
    void play(Effect* effect, int32_t frames) {
        int32_t done = 0;
        while (done < frames) {
            int32_t n = frames - done;
            const int64_t at = transport.song_frame;
            const bool crosses = transport.playing && transport.looping && at < transport.loop_end &&
                                 at + n > transport.loop_end;
            if (crosses && transport.cuts_at_loop_end) n = int32_t(transport.loop_end - at);
            render(effect, n);
            done += n;
        }
    }

    // That many frames in the plan's blocks, from its first size on.
    template <class Effect>
    void play_plan(Effect* effect, const block_plan& plan, int64_t frames) {
        std::size_t turn = 0;
        for (int64_t done = 0; done < frames;) {
            const int32_t n = int32_t(std::min<int64_t>(plan.sizes[turn++ % plan.sizes.size()], frames - done));
            play(effect, n);
            done += n;
        }
    }

    // Events the next block delivers before its render (frame offsets in that block).
    void queue_note(uint8_t status, uint8_t note, uint8_t velocity, int32_t frame = 0) {
        // In frame order, those of one frame in the order they came.
        const queued_event e{status, note, velocity, rendered_ + frame};
        queued_.insert(std::upper_bound(queued_.begin() + std::ptrdiff_t(next_queued_), queued_.end(), e,
                                        [](const queued_event& a, const queued_event& b) { return a.frame < b.frame; }),
                       e);
    }

    // ---- what the plug-in did ----
    std::vector<call> calls_copy() {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }
    // The calls of these opcodes only, in order.
    std::vector<call> calls_of(std::initializer_list<int32_t> opcodes) {
        std::vector<call> found;
        for (const call& c : calls_copy())
            if (std::find(opcodes.begin(), opcodes.end(), c.opcode) != opcodes.end()) found.push_back(c);
        return found;
    }
    void clear_calls() {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.clear();
        sent_.clear();
    }
    // Song frames of the note-ons of a note the plug-in sent, in order.
    std::vector<int64_t> note_on_frames(int32_t note) { return note_ons(note, &sent_event::song_frame); }
    // The same counted in the frames the host rendered (a stopped transport's song stands still).
    std::vector<int64_t> note_on_rendered_frames(int32_t note) { return note_ons(note, &sent_event::rendered); }

private:
    std::vector<int64_t> note_ons(int32_t note, int64_t sent_event::*frame) {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<int64_t> frames;
        for (const sent_event& e : sent_)
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0 && e.data1 == note) frames.push_back(e.*frame);
        return frames;
    }
    double bar_start_of(int64_t frame) const {
        const double position = transport.position_of(frame);
        return std::floor(position / transport.bar_length() + 1e-9) * transport.bar_length();
    }

    template <class Effect>
    void render(Effect* effect, int32_t n) {
        fill_time();
        // Events belong to the host's block; those for this part go with it, the rest wait.
        host_events now;
        for (; next_queued_ < queued_.size() && queued_[next_queued_].frame < rendered_ + n; ++next_queued_) {
            const queued_event& e = queued_[next_queued_];
            now.add(e.status, e.note, e.velocity, int32_t(std::max<int64_t>(e.frame - rendered_, 0)));
        }
        if (now.size() != 0) effect->dispatcher(effect, effProcessEvents, 0, 0, now.list(), 0.0f);
        std::vector<std::vector<float>> out(std::size_t(std::max(effect->numOutputs, 0)), std::vector<float>(std::size_t(n)));
        std::vector<float*> pointers;
        for (auto& c : out) pointers.push_back(c.data());
        block_start_ = transport.song_frame;
        if (transport.playing) {
            const int64_t past_end = transport.looping && block_start_ < transport.loop_end
                                         ? block_start_ + n - transport.loop_end
                                         : 0;
            if (past_end > 0) {
                segments_.push_back({block_start_, int32_t(n - past_end), bar_start_of(block_start_), rendered_});
                segments_.push_back({transport.loop_start, int32_t(past_end), bar_start_of(transport.loop_start),
                                     rendered_ + n - past_end});
            } else {
                segments_.push_back({block_start_, n, bar_start_of(block_start_), rendered_});
            }
        }
        effect->processReplacing(effect, nullptr, pointers.data(), n);
        if (keeps_audio) {
            heard_.resize(out.size());
            for (std::size_t c = 0; c < out.size(); ++c) heard_[c].insert(heard_[c].end(), out[c].begin(), out[c].end());
        }
        rendered_ += n;
        {
            // The calls of the plug-in's other threads note the block they came in.
            std::lock_guard<std::mutex> hold(lock_);
            ++block_;
        }
        if (transport.playing) {
            int64_t next = transport.song_frame + n;
            if (transport.looping && transport.song_frame < transport.loop_end && next >= transport.loop_end)
                next = transport.loop_start + (next - transport.loop_end);
            transport.song_frame = next;
        }
    }

    // The song frame of a frame offset of the block being rendered, through the loop's end.
    int64_t song_frame_of(int32_t offset) const {
        int64_t f = block_start_ + offset;
        if (transport.playing && transport.looping && block_start_ < transport.loop_end && f >= transport.loop_end)
            f = transport.loop_start + (f - transport.loop_end);
        return f;
    }

    void fill_time() {
        time_ = VstTimeInfo{};
        time_.sampleRate = transport.sample_rate;
        time_.samplePos = double(transport.song_frame);
        if (transport.gives == gives_nothing) return;
        time_.tempo = transport.tempo_at(transport.song_frame);
        time_.flags = kVstTempoValid;
        if (transport.gives == gives_only_tempo) return;
        const double position = transport.position_of(transport.song_frame);
        time_.ppqPos = position;
        time_.timeSigNumerator = transport.numerator;
        time_.timeSigDenominator = transport.denominator;
        time_.flags |= kVstPpqPosValid | kVstTimeSigValid;
        if (transport.gives_bars) {
            time_.barStartPos = std::floor(position / transport.bar_length() + 1e-9) * transport.bar_length();
            time_.flags |= kVstBarsValid;
        }
        if (transport.playing) time_.flags |= kVstTransportPlaying;
        if (transport.looping) {
            time_.cycleStartPos = transport.position_of(transport.loop_start);
            time_.cycleEndPos = transport.position_of(transport.loop_end);
            time_.flags |= kVstTransportCycleActive | kVstCyclePosValid;
        }
    }

    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        // The time query of every block is answered, not logged: it is no call of interest.
        if (opcode == audioMasterGetTime) return reinterpret_cast<intptr_t>(&time_);
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({opcode, index, value, opt, block_, std::this_thread::get_id()});
        switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return intptr_t(transport.sample_rate);
        case audioMasterGetProductString:
        case audioMasterGetVendorString: {
            const std::string& name = opcode == audioMasterGetProductString ? product : vendor;
            if (name.empty() || !ptr) return 0;
            // At most kVstMaxProductStrLen bytes, as hosts write.
            std::strncpy(static_cast<char*>(ptr), name.c_str(), kVstMaxProductStrLen - 1);
            return 1;
        }
        case audioMasterProcessEvents: {
            auto* events = static_cast<VstEvents*>(ptr);
            for (int32_t i = 0; events && i < events->numEvents; ++i) {
                const auto* e = reinterpret_cast<const VstMidiEvent*>(VstEventSlots(events)[i]);
                if (e->type != kVstMidiType) continue;
                sent_.push_back({uint8_t(e->midiData[0]), uint8_t(e->midiData[1]), uint8_t(e->midiData[2]),
                                 song_frame_of(e->deltaFrames), rendered_ + e->deltaFrames, block_});
            }
            return 1;
        }
        case audioMasterAutomate:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
        case audioMasterUpdateDisplay:
        case audioMasterSizeWindow:
        case audioMasterNeedIdle:
        case audioMasterIOChanged: return 1;
        default: return 0;
        }
    }

    std::mutex lock_;
    std::vector<call> calls_;
    std::vector<sent_event> sent_;
    struct queued_event {
        uint8_t status, note, velocity;
        int64_t frame; // of all the host rendered
    };
    std::vector<queued_event> queued_; // from next_queued_ on still to come
    std::size_t next_queued_ = 0;
    std::vector<segment> segments_;
    std::vector<std::vector<float>> heard_;
    VstTimeInfo time_{};
    int64_t block_start_ = 0;
    int64_t rendered_ = 0;
    int block_ = 0;
};

} // namespace test_support
