#pragma once
// What the convolution reverb panels' tests share: generated impulse files (PCM WAV and AIFF)
// in a temporary content tree whose home folder is a virtual folder, the settings with their
// recent audio files, the panel rig over the real modules at 48 kHz, and waits for the
// modules' preparations (which run on worker threads).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/files/wave_writer.h"
#include "audio/pools/pools_test_support.h"
#include "base/test_wait.h"
#include "editor/effects/pleatra_module_edit_view.h"
#include "editor/effects/pleatra_pro_module_edit_view.h"
#include "effect_view_rig.h"
#include "plugin/global_settings.h"

namespace pleatra_test {

using dsp::sampler::pleatra_dsp_fx_module;
using dsp::sampler::pleatra_pro_dsp_fx_module;
using VST::quendel::pleatra_module_edit_view;
using VST::quendel::pleatra_panel;
using VST::quendel::pleatra_pro_module_edit_view;

// One impulse file: its channels of frames, each frame 0 except the clicks.
struct impulse_description {
    std::string name;
    uint32_t channels = 2;
    uint32_t rate = 44100;
    uint32_t bits = 16;
    uint64_t frames = 88200;
    bool aiff = false;
    int64_t click_at = -1;   // one full-scale sample at this frame on every channel
    bool decaying = true;    // a soft decaying noise, so the waveform shows
};

inline std::string pcm_bytes(const impulse_description& s, bool big_endian) {
    std::string data;
    const uint32_t bytes = s.bits / 8;
    data.reserve(std::size_t(s.frames * s.channels * bytes));
    uint32_t noise = 12345;
    for (uint64_t f = 0; f < s.frames; ++f) {
        double v = 0.0;
        if (s.decaying) {
            noise = noise * 1103515245u + 12345u;
            const double r = double((noise >> 8) & 0xFFFF) / 32768.0 - 1.0;
            v = 0.5 * r * std::exp(-5.0 * double(f) / double(s.frames));
        }
        if (int64_t(f) == s.click_at) v = 0.99;
        const double full = double((1u << (s.bits - 1)) - 1);
        const auto q = uint32_t(int32_t(std::lround(v * full)));
        for (uint32_t c = 0; c < s.channels; ++c)
            for (uint32_t b = 0; b < bytes; ++b) {
                const uint32_t shift = big_endian ? 8 * (bytes - 1 - b) : 8 * b;
                data += char((q >> shift) & 0xFF);
            }
    }
    return data;
}

// Big-endian words and the AIFF's 80-bit rate, as the AIFF file keeps them.
inline std::string pleatra_be(uint64_t v, unsigned bytes) {
    std::string out;
    for (unsigned i = bytes; i-- > 0;) out += char(v >> (8 * i) & 0xFF);
    return out;
}
inline std::string pleatra_aiff_chunk(const std::string& tag, const std::string& payload) {
    std::string out = tag + pleatra_be(payload.size(), 4) + payload;
    if (payload.size() % 2) out += '\0';
    return out;
}
inline std::string pleatra_aiff_rate(uint32_t rate) {
    int top = 31;
    while (!(rate >> top & 1)) --top;
    return pleatra_be(uint32_t(16383 + top), 2) + pleatra_be(uint64_t(rate) << (63 - top), 8);
}

inline std::string impulse_bytes(const impulse_description& s) {
    using namespace testing_support;
    if (s.aiff) {
        const std::string comm = pleatra_be(s.channels, 2) + pleatra_be(s.frames, 4) + pleatra_be(s.bits, 2) +
                                 pleatra_aiff_rate(s.rate);
        const std::string chunks = pleatra_aiff_chunk("COMM", comm) +
                                   pleatra_aiff_chunk("SSND", pleatra_be(0, 8) + pcm_bytes(s, true));
        return "FORM" + pleatra_be(4 + chunks.size(), 4) + "AIFF" + chunks;
    }
    return riff(chunk("fmt ", fmt_payload(1, s.channels, s.rate, s.bits)) + chunk("data", pcm_bytes(s, false)));
}

// The content: home is a virtual folder ("com.files.home", its audio files "com.files.audio"),
// "outside" lies in none.
class pleatra_content {
public:
    // The user's folder is the tree's home, never the documents of the user who runs the test.
    pleatra_content() : pools(tree.make_pools()) { settings.user_folder = tree.tmp / "home"; }

    // Writes the impulse into the home folder's audio files; its path.
    std::string impulse(const impulse_description& s) { return tree.file("home/audio files/" + s.name, impulse_bytes(s)); }
    std::string outside(const impulse_description& s) { return tree.file("outside/" + s.name, impulse_bytes(s)); }
    std::string url_of(const std::string& path) const {
        return quendel::filez::sample_url(files::filepath(path), pools.get_file_access()).to_string();
    }

    testing_support::content_tree tree;
    quendel::filez::audio_pools& pools;
    quendel::settings::global_settings settings;
};

// Blocks of silence through the chain until the module plays a state prepared with this size
// (any size: NaN) and no preparation is asked for; false only for a hang.
template <class Rig>
bool wait_prepared(Rig& r, float size = std::nanf("")) {
    return testing_support::wait_until([&] {
        r.rig.process({std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f)});
        const auto* playing = r.module().get_state_slot().playing();
        return playing && !r.module().has_preparation_request() &&
               (std::isnan(size) || playing->get_values().size == size);
    });
}

// Sets the services the next views are built with, for as long as it lives.
struct services_scope {
    explicit services_scope(pleatra_content& c) {
        effect_test::fixture_file_services = {&c.settings, &c.pools, &c.pools};
    }
    ~services_scope() { effect_test::fixture_file_services = {}; }
};

template <class View, class Module>
struct panel_rig {
    panel_rig(pleatra_content& c, std::unique_ptr<Module> module, bool skin = false,
              dsp::sampler::audio_channel_info layout = dsp::sampler::audio_channel_info(1),
              sampler_engine* engine = nullptr)
        : services(c), rig(std::move(module), layout, skin, engine) {}

    View& view() { return *rig.view; }
    Module& module() { return *rig.module; }
    bool visible(int32_t tag) {
        VST::Controls::CVSTControl* control = rig.control(tag);
        return control && control->isVisible();
    }

    services_scope services;
    effect_test::effect_view_rig<View, Module> rig;
};

using le_rig = panel_rig<pleatra_module_edit_view, pleatra_dsp_fx_module>;
using pro_rig = panel_rig<pleatra_pro_module_edit_view, pleatra_pro_dsp_fx_module>;

inline std::unique_ptr<pleatra_dsp_fx_module> le_module(pleatra_content& c) { return pleatra_dsp_fx_module::create_insert(&c.pools); }
inline std::unique_ptr<pleatra_pro_dsp_fx_module> pro_module(pleatra_content& c) {
    return pleatra_pro_dsp_fx_module::create_insert(&c.pools, nullptr);
}

// The impulse chosen through the module as the menus do, followed by their message.
template <class Rig>
void choose_impulse(Rig& r, pleatra_content&, const std::string& url) {
    r.module().select_impulse(url);
    r.view().message(VST::quendel::message_impulse_loaded, nullptr);
}

} // namespace pleatra_test
