#include "vsthost/vst_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "audio/cache/audio_sample_source.h"

#include "base/chunks/byte_order.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "fx/core/parameter_reading.h"
#include "fx/core/render_buffers.h"
#include "platform/pitchtime/allocation_probe.h"
#include "vsthost/test_plugins.h"
#include "vsthost/vst_library_pool.h"

using namespace dsp::sampler;
namespace fs = std::filesystem;

namespace {
constexpr int32_t k_mono = 0;
constexpr int32_t k_stereo = 1;
constexpr int32_t k_51 = 17; // L C R Ls Rs LFE

class fake_windows : public obl_gui_vst_fx_gui {
public:
    void open(vst::vst_plugin& p) override { opened = &p; }
    void close(vst::vst_plugin& p) override {
        if (opened == &p) opened = nullptr;
        ++closes;
    }
    bool is_open(const vst::vst_plugin* p) const override { return p && opened == p; }
    void resize(vst::vst_plugin&, int32_t, int32_t) override {}
    void close_window() override { opened = nullptr; }
    bool has_window() const override { return opened != nullptr; }
    vst::vst_plugin* opened = nullptr;
    int closes = 0;
};

// The test plug-ins in one folder, listed once for all tests.
struct plugins {
    plugins() : root(temp.folder("VST Plug-Ins")), pool(nullptr) {
        for (const std::string& file : {test_plugins::sine, test_plugins::sine_speakers, test_plugins::effect_stereo,
                                        test_plugins::effect_mono, test_plugins::effect_51,
                                        test_plugins::effect_no_editor, test_plugins::sine_mono,
                                        test_plugins::effect_stalling})
            fs::copy_file(file, fs::path(root) / fs::path(file).filename());
        pool.load(files::filepath(root));
    }
    testing_support::temp_folder temp;
    std::string root;
    vst::vst_library_pool pool;
    vst::vst_master master;
    fake_windows windows;
};

plugins& shared() {
    static plugins p;
    return p;
}

std::unique_ptr<vst_dsp_fx_module> slot(int32_t uid, int32_t layout = k_stereo, const std::string& state = "") {
    plugins& p = shared();
    auto m = std::make_unique<vst_dsp_fx_module>("vst fx", 0, fx_open, &p.master, &p.pool, &p.windows, uid, 0, "",
                                                 state);
    m->set_sample_rate(48000);
    m->set_channel_info(audio_channel_info(layout));
    return m;
}

std::vector<std::vector<float>> channels_of(int32_t layout, uint32_t n) {
    std::vector<std::vector<float>> x;
    for (int32_t c = 0; c < audio_channel_info(layout).get_channel_count(); ++c) x.emplace_back(n, float(c + 1));
    return x;
}

void run(vst_dsp_fx_module& m, std::vector<std::vector<float>>& x, render_buffers& ctx) {
    std::vector<float*> p;
    for (auto& c : x) p.push_back(c.data());
    m.process_replacing(p.data(), uint32_t(x[0].size()), ctx);
}

// As a chunk's writer saves a module: its state read in, then sized and written.
std::vector<uint8_t> saved(const dsp_fx_module& m) {
    m.refresh_saved_state();
    std::vector<uint8_t> b(m.get_chunk_size());
    if (!m.save_chunk(b.data(), uint32_t(b.size()))) b.clear();
    return b;
}

chunks::chunk chunk_of(const std::vector<uint8_t>& whole) {
    chunks::mutable_chunk c(chunks::load_tag(whole.data()));
    c.append_data(whole.data() + 8, whole.size() - 8);
    return c;
}
} // namespace

TEST(vst_dsp_fx_module, output_negotiation) {
    struct row {
        const char* what;
        int32_t uid;
        int32_t input;
        int32_t want;
    };
    const int32_t hosted_51 = audio_channel_info::hosted_layout_of(k_51);
    const std::vector<row> rows = {
        {"stereo effect, stereo", test_plugins::effect_stereo_id, k_stereo, audio_channel_info::hosted_layout_of(k_stereo)},
        {"stereo effect, 5.1", test_plugins::effect_stereo_id, k_51, hosted_51},
        {"mono effect, mono: run in stereo", test_plugins::effect_mono_id, k_mono, k_stereo},
        {"mono effect, 5.1 refused", test_plugins::effect_mono_id, k_51, -1},
        {"5.1 effect, 5.1", test_plugins::effect_51_id, k_51, hosted_51},
        {"5.1 effect, stereo refused", test_plugins::effect_51_id, k_stereo, k_stereo},
        {"instrument without pins", test_plugins::sine_id, k_51, k_stereo},
        {"instrument with one output", test_plugins::sine_mono_id, k_stereo, k_mono},
        {"instrument with 5.1 pins", test_plugins::sine_speakers_id, k_stereo,
         audio_channel_info::layout_of_vst_arrangement(kSpeakerArr51).get_layout_id()},
    };
    for (const row& r : rows) {
        auto m = slot(r.uid, r.input);
        EXPECT_EQ(m->get_output_info().get_layout_id(), r.want) << r.what;
    }
}

TEST(vst_dsp_fx_module, routing) {
    render_buffers ctx(64);
    {
        // Mono in, a mono plug-in run in stereo: the mean of its output (gain 0.5) and the copy.
        auto m = slot(test_plugins::effect_mono_id, k_mono);
        m->set_parameter(0, 0.5f);
        auto x = channels_of(k_mono, 256);
        run(*m, x, ctx);
        EXPECT_FLOAT_EQ(x[0][10], (0.5f + 1.0f) * 0.5f);
    }
    {
        // Stereo in, one output: the plug-in hears the sum x 0.5, both sides get its output.
        auto m = slot(test_plugins::sine_mono_id, k_stereo);
        auto x = channels_of(k_stereo, 256);
        run(*m, x, ctx);
        EXPECT_EQ(x[0], std::vector<float>(256, (1.0f + 2.0f) * 0.5f));
        EXPECT_EQ(x[1], x[0]);
    }
    {
        // 5.1 by position through the 5.1 effect.
        auto m = slot(test_plugins::effect_51_id, k_51);
        m->set_parameter(0, 0.5f);
        auto x = channels_of(k_51, 256);
        run(*m, x, ctx);
        for (int c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(x[std::size_t(c)][100], 0.5f * float(c + 1)) << c;
    }
    {
        // A two-output instrument in 5.1: L and R play, C, LFE, Ls and Rs are silent.
        auto m = slot(test_plugins::sine_id, k_51);
        m->queue_midi(midi::midi_message(0x90, 69, 100, 0, 0));
        auto x = channels_of(k_51, 512);
        run(*m, x, ctx);
        double l = 0, r = 0;
        for (float s : x[0]) l = std::max(l, std::fabs(double(s)));
        for (float s : x[2]) r = std::max(r, std::fabs(double(s)));
        EXPECT_GT(l, 0.1);
        EXPECT_EQ(x[0], x[2]);
        for (int c : {1, 3, 4, 5}) EXPECT_EQ(x[std::size_t(c)], std::vector<float>(512, 0.0f)) << c;
    }
}

TEST(vst_dsp_fx_module, distinct_buffers_and_bounded_blocks) {
    render_buffers ctx(64);
    auto m = slot(test_plugins::effect_stereo_id, k_stereo);
    auto x = channels_of(k_stereo, 3000);
    run(*m, x, ctx);
    EXPECT_EQ(x[1][2999], 2.0f);
    EXPECT_EQ(m->get_parameter(1), 0.0f);                                  // never the same buffer
    EXPECT_EQ(m->get_parameter(2), float(vst_dsp_fx_module::max_block) / 4096.0f); // never longer
}

TEST(vst_dsp_fx_module, midi_in_time_order_reaches_the_plugin) {
    render_buffers ctx(64);
    auto m = slot(test_plugins::sine_id, k_stereo);
    m->queue_midi(midi::midi_message(0x90, 81, 100, 0, 1500));
    m->queue_midi(midi::midi_message(0x80, 81, 0, 0, 1700));
    m->queue_midi(midi::midi_message(0x90, 69, 100, 0, 1200));
    auto x = channels_of(k_stereo, 2000);
    run(*m, x, ctx);
    for (uint32_t f = 0; f <= 1200; ++f) ASSERT_EQ(x[0][f], 0.0f) << f;
    EXPECT_NE(x[0][1201], 0.0f);
    for (uint32_t f = 1700; f < 2000; ++f) ASSERT_EQ(x[0][f], 0.0f) << f; // the later note ended
    // A full queue drops and counts.
    for (std::size_t i = 0; i < vst_dsp_fx_module::midi_capacity + 3; ++i)
        m->queue_midi(midi::midi_message(0xB0, 1, 2, 0, 0));
    EXPECT_EQ(m->get_dropped_midi(), 3u);
    // With no output configuration nothing is queued and blocks pass.
    auto none = slot(test_plugins::effect_mono_id, k_51);
    none->queue_midi(midi::midi_message(0x90, 69, 100, 0, 0));
    auto y = channels_of(k_51, 64);
    run(*none, y, ctx);
    EXPECT_EQ(y, channels_of(k_51, 64));
}

TEST(vst_dsp_fx_module, parameters_pass_through) {
    auto m = slot(test_plugins::sine_id);
    EXPECT_EQ(m->get_parameter_count(), 3);
    m->set_parameter(0, 0.25f);
    EXPECT_EQ(m->get_parameter(0), 0.25f);
    EXPECT_STREQ(m->get_parameter_name(1), "Tune");
    // What a host reads of it is asked of no plug-in under the chain's lock: the parameter
    // stays numbered, its value the control value.
    const dsp::sampler::effect_parameter_view host = dsp::sampler::view_of_parameter(*m, 1);
    EXPECT_STREQ(host.parameter.data(), "");
    EXPECT_EQ(host.reading.form, dsp::sampler::parameter_reading::control);
    m->clear_changed();
    m->set_parameter(7, 0.9f);
    EXPECT_TRUE(m->is_changed());
    EXPECT_EQ(m->get_parameter(7), 0.0f);
    EXPECT_EQ(m->get_output_count(), 2);
    EXPECT_EQ(m->get_display_name(), "Oberlune Test Sine");
    m->open_plugin_editor();
    EXPECT_TRUE(m->is_plugin_editor_open());
    m->close_plugin_editor();
    EXPECT_FALSE(m->is_plugin_editor_open());
}

TEST(vst_dsp_fx_module, errors_reach_menus_and_are_swallowed_on_restore) {
    struct row {
        int32_t uid;
        const char* message;
    };
    for (const row& r : {row{VST_FOUR_CC('n', 'o', 'n', 'e'), "vst plugin not found/avail!"},
                         row{test_plugins::effect_no_editor_id, "this vst plugin has no custom editor!"}}) {
        try {
            slot(r.uid);
            ADD_FAILURE() << r.message;
        } catch (const err::exception& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
        // Restoring the same slot from a chunk keeps it, without plug-in.
        auto empty = slot(0);
        std::vector<uint8_t> b = saved(*empty);
        chunks::write_be32(b.data() + 96, uint32_t(r.uid));
        auto restored = vst_dsp_fx_module::create_from_chunk(&shared().master, &shared().pool, &shared().windows,
                                                             chunk_of(b));
        ASSERT_NE(restored, nullptr);
        EXPECT_FALSE(restored->has_plugin());
        EXPECT_EQ(restored->get_display_name(), "unknown");
        EXPECT_EQ(restored->get_unique_id(), r.uid);
    }
}

TEST(vst_dsp_fx_module, chunks) {
    // An empty slot: 192 bytes plus its display name.
    auto empty = slot(0);
    EXPECT_EQ(empty->get_parameter_count(), 0);
    EXPECT_EQ(empty->get_output_info().get_layout_id(), -1);
    const std::vector<uint8_t> e = saved(*empty);
    EXPECT_EQ(e.size(), 192u);

    // A slot whose plug-in is not installed saves back byte-identical, FXB bytes and all.
    std::string fxb = "CcnK";
    fxb += std::string("\0\0\0\x0c", 4) + "FBCh....data";
    std::vector<uint8_t> stored(e.begin(), e.begin() + 160);
    chunks::write_be32(stored.data() + 96, uint32_t(VST_FOUR_CC('g', 'o', 'n', 'e')));
    chunks::write_be32(stored.data() + 100, 77);
    const std::string name = "Gone Synth", url = "presets/gone.qwp";
    auto strn = [&](uint32_t kind, const std::string& text) {
        std::vector<uint8_t> s(16 + text.size());
        chunks::string_chunk::write_framed(s.data(), kind, text);
        stored.insert(stored.end(), s.begin(), s.end());
    };
    strn(0, name);
    stored.insert(stored.end(), fxb.begin(), fxb.end());
    strn(1, url);
    chunks::write_be32(stored.data() + 4, uint32_t(stored.size() - 8));
    auto missing = vst_dsp_fx_module::create_from_chunk(&shared().master, &shared().pool, &shared().windows,
                                                        chunk_of(stored));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->get_state_bytes(), fxb);
    EXPECT_EQ(missing->get_preset_url(), url);
    EXPECT_EQ(saved(*missing), stored);
    EXPECT_EQ(stored.size(), 192 + name.size() + fxb.size() + url.size());

    // An FXB running past the end counts as no state.
    std::vector<uint8_t> cut = stored;
    chunks::write_be32(cut.data() + 160 + 16 + name.size() + 4, 4000);
    auto no_state = vst_dsp_fx_module::create_from_chunk(nullptr, nullptr, nullptr, chunk_of(cut));
    ASSERT_NE(no_state, nullptr);
    EXPECT_EQ(no_state->get_state_bytes(), "");

    // A newer state version is refused; load_chunk then changes nothing.
    std::vector<uint8_t> newer = stored;
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_EQ(vst_dsp_fx_module::create_from_chunk(nullptr, nullptr, nullptr, chunk_of(newer)), nullptr);
    auto keep = slot(0);
    keep->load_chunk(chunk_of(newer));
    EXPECT_EQ(keep->get_unique_id(), 0);
}

TEST(vst_dsp_fx_module, state_round_trip_through_the_chunk) {
    auto m = slot(test_plugins::sine_id);
    m->set_parameter(0, 0.3f);
    const std::vector<uint8_t> b = saved(*m);
    fx_load_context context;
    context.plugin_master = &shared().master;
    context.plugin_library_pool = &shared().pool;
    context.plugin_gui_host = &shared().windows;
    auto copy = create_fx_module(chunk_of(b), context);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_type_id(), 57);
    EXPECT_EQ(copy->get_parameter(0), 0.3f);
    // Loaded into another slot: its own instance with the state.
    auto other = slot(test_plugins::effect_stereo_id);
    other->load_chunk(chunk_of(b));
    EXPECT_EQ(other->get_unique_id(), test_plugins::sine_id);
    EXPECT_EQ(other->get_parameter(0), 0.3f);
    EXPECT_NE(other->get_plugin(), static_cast<vst_dsp_fx_module&>(*copy).get_plugin());
}

TEST(vst_dsp_fx_module, plugin_replaced_while_a_thread_renders) {
    auto m = slot(test_plugins::effect_stereo_id);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        render_buffers ctx(64);
        auto x = channels_of(k_stereo, 256);
        while (!stop.load()) {
            run(*m, x, ctx);
            m->queue_midi(midi::midi_message(0x90, 60, 100, 0, 3));
        }
    });
    for (int i = 0; i < 20; ++i) m->attach(i % 2 ? test_plugins::sine_id : test_plugins::effect_stereo_id, "", "");
    stop = true;
    audio.join();
    EXPECT_TRUE(m->has_plugin());
}

// The host saves the slot while a loader thread attaches other plug-ins under other names
// (under ThreadSanitizer): every chunk holds one whole attach's id and name.
TEST(vst_dsp_fx_module, saving_while_another_thread_attaches) {
    auto m = slot(test_plugins::effect_stereo_id);
    m->attach(test_plugins::effect_stereo_id, "effect", "");
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 2) m->attach(test_plugins::sine_id, "a sine of a rather longer name than the effect's", "");
            else m->attach(test_plugins::effect_stereo_id, "effect", "");
        }
    });
    int whole = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> b = saved(*m);
        if (b.empty()) continue; // an attach between sizing and saving: the host asks again
        // A shorter name than the size was asked for leaves zeros after the chunk.
        b.resize(std::min<std::size_t>(b.size(), chunks::read_be32(b.data() + 4) + 8u));
        auto copy = vst_dsp_fx_module::create_from_chunk(nullptr, nullptr, nullptr, chunk_of(b));
        ASSERT_NE(copy, nullptr);
        const int32_t id = copy->get_unique_id();
        const std::string name = copy->get_display_name();
        EXPECT_TRUE((id == test_plugins::sine_id && name.rfind("a sine", 0) == 0) ||
                    (id == test_plugins::effect_stereo_id && name == "effect"))
            << id << " " << name;
        ++whole;
        EXPECT_FALSE(m->get_display_name().empty());
    }
    stop = true;
    loader.join();
    EXPECT_GT(whole, 0);
}

TEST(vst_dsp_fx_module, steady_processing_allocates_nothing) {
    auto m = slot(test_plugins::sine_id, k_51);
    // The plug-in's own MIDI out (its echo) is the host side's business, not the slot's.
    m->set_parameter(2, 0.0f);
    render_buffers ctx(64);
    auto x = channels_of(k_51, 2048);
    m->queue_midi(midi::midi_message(0x90, 69, 100, 0, 10));
    run(*m, x, ctx);
    std::vector<float*> p;
    for (auto& c : x) p.push_back(c.data());
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) {
        m->queue_midi(midi::midi_message(block % 2 ? 0x80 : 0x90, 69, 100, 0, 100));
        m->process_replacing(p.data(), 2048, ctx);
    }
    EXPECT_EQ(probe.count(), 0u);
}

// ---- a plug-in that stalls ----

namespace {

constexpr int32_t stall_parameter = 3;

// The stalling effect's switch, set on the plug-in itself (as its own thread would).
void stall(vst_dsp_fx_module& m, bool on) {
    AEffect* e = m.get_plugin()->get_effect();
    e->setParameter(e, stall_parameter, on ? 1.0f : 0.0f);
}
bool stalling(vst_dsp_fx_module& m) {
    AEffect* e = m.get_plugin()->get_effect();
    return e->getParameter(e, stall_parameter) == 1.0f;
}

} // namespace

// The audio thread sets a parameter while the editor's reset holds the slot lock inside a
// slow effMainsChanged: it does not wait, and the value reaches the plug-in in the next block.
TEST(vst_dsp_fx_module, automation_on_the_audio_thread_never_waits_for_the_slot_lock) {
    auto m = slot(test_plugins::effect_stalling_id);
    m->set_call_bound(std::chrono::seconds(60));
    stall(*m, true);
    auto editor = std::async(std::launch::async, [&] { m->reset(); });
    ASSERT_TRUE(testing_support::wait_until([&] { return stalling(*m); }));
    auto audio = std::async(std::launch::async, [&] {
        const audio::audio_thread_scope audio_thread;
        render_buffers ctx(64);
        auto x = channels_of(k_stereo, 64);
        std::vector<float*> p;
        for (auto& c : x) p.push_back(c.data());
        {
            pitchtime_fixture::allocation_probe probe;
            m->set_parameter(0, 0.25f);
            m->process_replacing(p.data(), 64, ctx); // the lock is held: the block passes unchanged
            EXPECT_EQ(probe.count(), 0u);
        }
        EXPECT_EQ(x, channels_of(k_stereo, 64));
    });
    ASSERT_EQ(audio.wait_for(testing_support::hang_limit), std::future_status::ready) << "the audio thread waited";
    EXPECT_EQ(m->get_parameter(0), 0.25f); // the queued value
    stall(*m, false);
    editor.get();
    EXPECT_FALSE(m->is_unresponsive());
    render_buffers ctx(64);
    auto x = channels_of(k_stereo, 64);
    run(*m, x, ctx);
    EXPECT_EQ(x[1][5], 0.5f); // 2 x 0.25
    EXPECT_EQ(m->get_parameter(0), 0.25f);
}

// A chunk's writer reads a hosted plug-in's state, which may take any time, while the host's
// audio thread renders: the block neither waits for it (a section's or a mixer channel's chain,
// whose lock the block takes) nor passes unprocessed (the layer's own slot, rendered without a
// chain). The state read is the one saved; an editor call meanwhile waits its turn at the
// slot's call thread without marking the slot unresponsive.
TEST(vst_dsp_fx_module, reading_the_plugins_state_for_a_save_holds_up_no_block) {
    struct row {
        const char* what;
        bool in_chain;
    };
    for (const row r : {row{"in an insert chain", true}, row{"the layer's own slot", false}}) {
        SCOPED_TRACE(r.what);
        dsp_fx_chain chain;
        chain.set_sample_rate(48000);
        chain.set_channel_info(audio_channel_info(k_stereo));
        std::unique_ptr<vst_dsp_fx_module> own = slot(test_plugins::effect_stalling_id);
        vst_dsp_fx_module* m = own.get();
        if (r.in_chain) chain.add_module(std::move(own));
        m->set_call_bound(std::chrono::seconds(60));
        m->set_parameter(0, 0.5f);
        stall(*m, true);
        auto saver = std::async(std::launch::async, [&] {
            if (r.in_chain) return chain.get_chunk_size();
            m->refresh_saved_state();
            return m->get_chunk_size();
        });
        EXPECT_TRUE(testing_support::wait_until([&] { return stalling(*m); })) << "the state is being read";
        auto audio = std::async(std::launch::async, [&] {
            const audio::audio_thread_scope audio_thread;
            render_buffers ctx(64);
            auto x = channels_of(k_stereo, 64);
            std::vector<float*> p;
            for (auto& c : x) p.push_back(c.data());
            if (r.in_chain) chain.process(p.data(), 64, ctx);
            else m->process_replacing(p.data(), 64, ctx);
            return x;
        });
        EXPECT_EQ(audio.wait_for(testing_support::hang_limit), std::future_status::ready)
            << "the block waited for the plug-in's state";
        auto editor = std::async(std::launch::async, [&] { m->set_parameter(0, 0.25f); });
        stall(*m, false);
        const auto x = audio.get();
        EXPECT_EQ(x[1][5], 1.0f) << "the block was processed: 2 x 0.5";
        EXPECT_GT(saver.get(), 192u);
        editor.get();
        EXPECT_FALSE(m->is_unresponsive());
        EXPECT_EQ(m->get_parameter(0), 0.25f);

        // The bytes read are those written, without asking the plug-in again.
        std::vector<uint8_t> b(m->get_chunk_size());
        ASSERT_TRUE(m->save_chunk(b.data(), uint32_t(b.size())));
        auto copy = vst_dsp_fx_module::create_from_chunk(&shared().master, &shared().pool, &shared().windows,
                                                         chunk_of(b));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_parameter(0), 0.5f);
    }
}

// A section whose effects are all bypassed has its chain reset by the block, on the audio
// thread: a hosted plug-in's suspend, however slow, is never waited for there, and nothing is
// allocated for it. From the editor's side the reset reaches the plug-in.
TEST(vst_dsp_fx_module, a_reset_on_the_audio_thread_never_waits_for_the_plugin) {
    auto m = slot(test_plugins::effect_stalling_id);
    m->set_call_bound(std::chrono::seconds(60));
    stall(*m, true);
    auto audio = std::async(std::launch::async, [&] {
        const audio::audio_thread_scope audio_thread;
        pitchtime_fixture::allocation_probe probe;
        m->reset();
        return probe.count();
    });
    EXPECT_EQ(audio.wait_for(testing_support::hang_limit), std::future_status::ready) << "the audio thread waited";
    EXPECT_FALSE(stalling(*m)) << "the plug-in was not called";
    stall(*m, false);
    EXPECT_EQ(audio.get(), 0u);
    EXPECT_FALSE(m->is_unresponsive());
    // The editor's reset suspends it: with the stall on, that call is held there.
    m->set_call_bound(std::chrono::milliseconds(200));
    stall(*m, true);
    m->reset();
    EXPECT_TRUE(m->is_unresponsive());
    stall(*m, false);
    ASSERT_TRUE(testing_support::wait_until([&] { return !m->is_plugin_held(); }));
}

// An effect taken out of its chain while a save reads its plug-in's state: the removal returns
// at once, and the module lives on until the reading is over.
TEST(vst_dsp_fx_module, an_effect_removed_while_its_state_is_read_outlives_the_reading) {
    dsp_fx_chain chain;
    chain.set_sample_rate(48000);
    chain.set_channel_info(audio_channel_info(k_stereo));
    std::unique_ptr<vst_dsp_fx_module> own = slot(test_plugins::effect_stalling_id);
    vst_dsp_fx_module* m = own.get();
    chain.add_module(std::move(own));
    m->set_call_bound(std::chrono::seconds(60));
    stall(*m, true);
    auto saver = std::async(std::launch::async, [&] { return chain.get_chunk_size(); });
    EXPECT_TRUE(testing_support::wait_until([&] { return stalling(*m); })) << "the state is being read";
    auto removal = std::async(std::launch::async, [&] { chain.clear(); });
    EXPECT_EQ(removal.wait_for(testing_support::hang_limit), std::future_status::ready) << "the removal waited";
    EXPECT_TRUE(stalling(*m)) << "the module is still there";
    stall(*m, false);
    removal.get();
    // Sized after the reading: without the module, which is gone by then.
    EXPECT_EQ(saver.get(), chain.get_chunk_size());
    EXPECT_EQ(chain.size(), 0u);
}

// Editor-side calls into a plug-in that does not return within the bound: the editor goes on,
// the slot is marked unresponsive (and says so in the log), later calls answer at once, and
// blocks pass unchanged without calling the plug-in.
TEST(vst_dsp_fx_module, a_plugin_that_does_not_return_marks_the_slot_unresponsive) {
    struct row {
        const char* what;
        std::function<void(vst_dsp_fx_module&)> call;
    };
    const std::vector<row> rows = {
        {"get_parameter", [](vst_dsp_fx_module& m) { EXPECT_EQ(m.get_parameter(0), 0.0f); }},
        {"reset", [](vst_dsp_fx_module& m) { m.reset(); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto m = slot(test_plugins::effect_stalling_id);
        m->set_call_bound(std::chrono::milliseconds(200));
        stall(*m, true);
        auto editor = std::async(std::launch::async, [&] { r.call(*m); });
        ASSERT_EQ(editor.wait_for(testing_support::hang_limit), std::future_status::ready) << "the editor froze";
        EXPECT_TRUE(m->is_unresponsive());
        EXPECT_TRUE(stalling(*m));
        // At once from now on, on every side.
        EXPECT_EQ(m->get_parameter(1), 0.0f);
        EXPECT_EQ(m->get_parameter_count(), 0);
        m->set_parameter(0, 0.5f);
        render_buffers ctx(64);
        auto x = channels_of(k_stereo, 64);
        run(*m, x, ctx);
        EXPECT_EQ(x, channels_of(k_stereo, 64));
        // The plug-in comes back at last: the slot stays as it was, and goes with its module.
        EXPECT_TRUE(m->is_plugin_held());
        stall(*m, false);
        ASSERT_TRUE(testing_support::wait_until([&] { return !m->is_plugin_held(); }));
        EXPECT_TRUE(m->is_unresponsive());
    }
    // Attaching a plug-in anew makes the slot whole again.
    auto m = slot(test_plugins::effect_stalling_id);
    m->set_call_bound(std::chrono::milliseconds(200));
    stall(*m, true);
    EXPECT_EQ(m->get_parameter(0), 0.0f);
    ASSERT_TRUE(m->is_unresponsive());
    stall(*m, false);
    ASSERT_TRUE(testing_support::wait_until([&] { return !m->is_plugin_held(); }));
    m->attach(test_plugins::effect_stereo_id, "", "");
    EXPECT_FALSE(m->is_unresponsive());
    EXPECT_EQ(m->get_unique_id(), test_plugins::effect_stereo_id);
    EXPECT_EQ(m->get_parameter(0), 1.0f);
}

// Every layer has a slot and most never host a plug-in: an empty slot starts no thread for its
// calls (thousands of layers held thousands of idle threads); a hosted plug-in's first call does.
TEST(vst_dsp_fx_module, a_slot_starts_its_call_thread_with_its_first_call) {
    // The slots' call threads among the process's (a sanitizer may start threads of its own).
    const auto threads = [] {
        std::size_t n = 0;
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name == "vst call") ++n;
        }
        return n;
    };
    const std::size_t before = threads();
    std::vector<std::unique_ptr<vst_dsp_fx_module>> empty;
    for (int i = 0; i < 64; ++i)
        empty.push_back(std::make_unique<vst_dsp_fx_module>("vst fx", 0, 2, nullptr, nullptr, nullptr, 0, 0, "", ""));
    EXPECT_EQ(threads(), before);

    shared();
    const std::size_t listed = threads();
    auto m = slot(test_plugins::effect_stereo_id); // its rate and layout reach the plug-in by call
    EXPECT_EQ(threads(), listed + 1) << "the first call started the slot's thread";
    EXPECT_EQ(m->get_parameter(0), 1.0f);
    EXPECT_EQ(threads(), listed + 1) << "and the later calls use it";
}

// ---- a layer whose slot holds an instrument ----

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"

TEST(vst_dsp_fx_module, a_hosted_instrument_is_the_layers_sound_and_takes_its_midi) {
    plugins& p = shared();
    multi_host_objects host;
    host.plugin_host = &p.master;
    host.plugin_libraries = &p.pool;
    host.effect_windows = &p.windows;
    std::vector<float> data(4000, 0.5f);
    float* channels[1] = {data.data()};
    audio::static_buffer_sample_source source(channels, int64_t(data.size()), 1, 0, 44100.0f);
    layer_audio layer("instrument", 0, host, nullptr);
    {
        ranked_hold<ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_zone(zone(zone_settings{}, zone_sample(&source, nullptr, "flat")));
    }
    render_buffers scratch(256);
    const auto block = [&](uint8_t status, uint8_t data1, uint8_t data2) {
        layer.receive_midi_message(midi::midi_message(status, data1, data2, 0, 0), false);
        layer.process_block(256, scratch);
    };

    // Without the instrument the zone plays and the controller reaches the layer.
    block(0x90, 69, 100);
    EXPECT_EQ(layer.get_voices().count_active(), 1);
    block(0xB0, 1, 127);
    EXPECT_TRUE(layer.midi_controller(1)->is_active());
    layer.reset_hard();

    layer.get_plugin_slot()->set_channel_info(audio_channel_info(k_stereo));
    layer.get_plugin_slot()->attach(test_plugins::sine_id, "", "");
    ASSERT_TRUE(layer.get_plugin_slot()->holds_instrument());
    block(0x90, 69, 100);
    EXPECT_EQ(layer.get_voices().count_active(), 0) << "no voice: the note went to the instrument";
    EXPECT_GT(layer.get_output_peak(0), 0.0f) << "the instrument sounds";
    EXPECT_EQ(layer.get_sounding_note_count(), 0);
    block(0xB0, 2, 127);
    EXPECT_FALSE(layer.midi_controller(2)->is_active()) << "controllers go to the instrument";
    EXPECT_EQ(layer.get_plugin_slot()->get_dropped_midi(), 0u);
}
