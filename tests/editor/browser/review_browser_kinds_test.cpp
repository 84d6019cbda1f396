// Review pictures of the MIDI-file, audio-file and section lists as a musician sees them, on
// the skin's browser page: build/review/editor/browser/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browser_kinds_fixture.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/section_browser_display.h"
#include "plugin/layer_patch.h"

namespace {

using kinds_test::kinds_fixture;
using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

std::string review_be(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A format-0 file of that many bars, meter and tempo, its one note at the start of the last bar.
std::string review_midi(int bars, int numerator, int denominator_log2, double bpm) {
    const uint32_t bar = uint32_t(960 * 4 * numerator / (1 << denominator_log2));
    std::string track = std::string("\x00\xFF\x58\x04", 4) + char(numerator) + char(denominator_log2) + "\x18\x08" +
                        std::string("\x00\xFF\x51\x03", 4) + review_be(uint32_t(60000000.0 / bpm), 3);
    std::string delta;
    for (uint32_t v = bar * uint32_t(bars - 1), first = 1;; first = 0) {
        delta.insert(delta.begin(), char((v & 0x7F) | (first ? 0 : 0x80)));
        v >>= 7;
        if (v == 0) break;
    }
    track += delta + "\x90\x3C\x64" + std::string("\x60\x80\x3C\x00", 4) + std::string("\x00\xFF\x2F\x00", 4);
    return "MThd" + review_be(6, 4) + review_be(0, 2) + review_be(1, 2) + review_be(960, 2) + "MTrk" +
           review_be(uint32_t(track.size()), 4) + track;
}

std::string review_wav(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t frames) {
    const auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    const std::string fmt = le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * bits / 8, 4) +
                            le(channels * bits / 8, 2) + le(bits, 2);
    const std::string data(std::size_t(frames) * channels * bits / 8, '\0');
    const std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(uint32_t(data.size()), 4) + data;
    return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

struct review_kinds_fixture : kinds_fixture {
    review_kinds_fixture() {
        CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        browser = new CBitmap(85 + 127);
        page = new CBitmap(9 + 127);
        browser->setTransparentColor(browser->getPixel(0, 0));
        browser->setNoAlpha(false);
        frame->setBackgroundColor(CColor{27, 32, 39, 255});
        auto* page_view = new platform::gui::CView(CRect(0, 0, 573, 592));
        page_view->setBackground(page);
        frame->addView(page_view);
    }
    ~review_kinds_fixture() {
        browser->forget();
        page->forget();
    }
    void save(const std::string& name) {
        std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/browser");
        driver.idle();
        driver.render();
        EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/browser/" + name));
    }
    CBitmap* browser;
    CBitmap* page;
    const CRect list{6, 77, 557, 558};
};

TEST(review_browser_kinds, MidiList) {
    std::unique_ptr<quendel::midi_files_browser_info> info;  // outlives f, which lets it go before the plug-in
    review_kinds_fixture f;
    const std::string folder = "content/midi files/";
    f.tmp.file(folder + "Groove.mid", review_midi(4, 4, 2, 96.0));
    f.tmp.file(folder + "Waltz.mid", review_midi(8, 3, 2, 140.0));
    f.tmp.file(folder + "Seven.mid", review_midi(2, 7, 3, 120.0));
    f.tmp.file(folder + "Fills/Fill 1.mid", review_midi(1, 4, 2, 120.0));
    dsp::sampler::layer_audio* layer = f.add_layer("drums");
    f.make_info(info);
    VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::midi_files);
    auto& d = f.show(new quendel::midi_browser_display(f.list, &f.listener, f.browser, CPoint(), 0,
                                                       platform::gui::bundle_font_name, kinds_test::colours, 8,
                                                       *info, 0x10038, info->display_config, false, f.engine()));
    info->toggle_folder(0);
    f.settle(*info);
    f.driver.idle();
    d.preview_item(2);
    f.render_blocks(4);
    ASSERT_TRUE(layer->is_previewing_midi_file(quendel::midi_file_identity_for("/Groove.mid")));
    f.save("midi_list.png");
}

TEST(review_browser_kinds, AudioList) {
    std::unique_ptr<quendel::audio_browser_info> info;  // outlives f, which lets it go before the plug-in
    review_kinds_fixture f;
    const auto write = [&](const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path(f.home("audio files/" + relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    write("Kick.wav", review_wav(1, 44100, 24, 22050));
    write("Pad.wav", review_wav(2, 48000, 24, 48000 * 3));
    write("Hat.wav", review_wav(1, 22050, 16, 2205));
    write("Loops/Break.wav", review_wav(2, 44100, 16, 44100));
    info = std::make_unique<quendel::audio_browser_info>(files::filepath(f.tmp / "content"),
                                                         f.global().get_file_access(), f.global().get_libraries(),
                                                         f.engine());
    info->mount_table = "/dev/sda1 / ext4 rw 0 0\n";
    info->reset_home_tree();
    f.release_info = [&info] { info.reset(); };
    f.settle(*info);
    VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::audio_files);
    f.show(new quendel::audio_browser_display(f.list, &f.listener, f.browser, CPoint(), 0,
                                              platform::gui::bundle_font_name, kinds_test::colours, 8, *info,
                                              0x10038, info->display_config, false, f.engine(), nullptr));
    // "AUDIO FILES" after the root volume: open it.
    info->toggle_folder(1);
    f.settle(*info);
    f.save("audio_list.png");
}

TEST(review_browser_kinds, SectionList) {
    std::unique_ptr<quendel::section_browser_info> info;  // outlives f, which lets it go before the plug-in
    review_kinds_fixture f;
    const std::string folder = "content/sections/";
    const auto section_bytes = [&](const std::string& name) {
        dsp::sampler::layer_audio layer("source", 150);
        dsp::sampler::keygroup_settings settings;
        settings.id = 100;
        settings.name = name;
        layer.get_sections().push_back(std::make_unique<dsp::sampler::keygroup>(settings));
        std::string bytes;
        patch_files::create_section_file_chunk(bytes, layer, 100);
        return bytes;
    };
    for (const char* name : {"Kick Split", "Snare Layers", "Strings.loop"}) f.tmp.file(folder + name + ".qwis", section_bytes(name));
    f.tmp.file(folder + "Drums/Toms.qwis", section_bytes("Toms"));
    f.make_info(info);
    VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::section);
    info->display_config.toggle_visible(10);
    f.show(new quendel::section_browser_display(f.list, &f.listener, f.browser, CPoint(), 0,
                                                platform::gui::bundle_font_name, kinds_test::colours, 8, *info,
                                                0x10038, info->display_config, false, f.engine()));
    info->toggle_folder(0);
    f.settle(*info);
    f.save("section_list.png");
}

} // namespace
