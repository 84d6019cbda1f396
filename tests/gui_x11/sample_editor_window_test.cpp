// The sample editor in a real window under Xvfb: the page opened with a looped stereo zone
// sample, its waveform's overview built on the worker while the window idles.
// GoogleTest before Xlib: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "gui/x11/x11_port.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/test_wait.h"
#include "controls/text_edit.h"
#include "editor/sample/audio_edit_view.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui_driver.h"
#include "vst/audio_effect.h"
#include "voice/zone.h"
#include "xvfb_server.h"

namespace {

using platform::gui::CRect;

class sample_window_plugin : public platform::vst::audio_effect {
public:
    sample_window_plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

// An editor that shows the sample page as page 2 shows it, with one zone.
class sample_page_editor : public platform::gui::AEffGUIEditor {
public:
    sample_page_editor(platform::vst::audio_effect* effect, dsp::sampler::zone& z) : AEffGUIEditor(effect), shown(z) {
        setRect(CRect(0, 0, 571, 221));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        VST::quendel::audio_edit_view_setup s;
        s.listener = &listener;
        view = new VST::quendel::audio_edit_view(s);
        frame_->addView(view);
        view->set_zone(&shown.sample(), nullptr, true, &shown);
        return true;
    }
    dsp::sampler::zone& shown;
    VST::quendel::audio_view_listener listener;
    VST::quendel::audio_edit_view* view = nullptr;
};

TEST(SampleEditorWindow, OpensDrawsAndTakesItsOverviewInARealWindow) {
    REQUIRE_XVFB();
    constexpr int64_t length = 128 * 3000;
    static std::vector<float> left(length), right(length);
    for (int64_t f = 0; f < length; ++f) {
        left[std::size_t(f)] = float(std::sin(double(f) * 0.01));
        right[std::size_t(f)] = float(std::sin(double(f) * 0.003));
    }
    static float* channels[] = {left.data(), right.data()};
    static audio::static_buffer_sample_source source(channels, length, 2, 0, 44100.0f);
    dsp::sampler::zone_settings settings;
    // Counted, as a layer holds its zones: the page takes a count of the zone it shows.
    const dsp::sampler::zone_ptr z(new dsp::sampler::zone(settings, dsp::sampler::zone_sample(&source, nullptr, "file:/kick.wav")));
    x11_test::client host;
    const Window parent = host.make_window(571, 221);
    platform::gui::x11::use_x11_ports();
    auto* effect = new sample_window_plugin;
    sample_page_editor* editor = nullptr;
    effect->setEditor(std::unique_ptr<sample_page_editor>(editor = new sample_page_editor(effect, *z)));
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(parent))));
    const auto pass = [&] {
        editor->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    pass();
    testing_support::wait_until([&] { return !editor->view->get_wave()->is_reading_overview(); }, pass);
    XSync(host.display(), False);
    ASSERT_EQ(host.children(parent).size(), 1u);
    EXPECT_FALSE(editor->view->get_wave()->is_reading_overview());
    EXPECT_EQ(editor->view->get_info()->get_text(), "kick.wav / 32 bit / 44.1 kHz / 0:0:8.707 / 2.9 MB");
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    platform::gui::set_window_port_factory(nullptr);
}

} // namespace
