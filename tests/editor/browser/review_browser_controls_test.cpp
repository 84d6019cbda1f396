// Review pictures of the browser's search and filter controls and of the mapping page's list,
// as a musician sees them: the search field with its hint and with a text, the recent-search
// and filter menus open, the scanning picture's thirteen images from the generated skin, and
// the mapping list with its Info column. Written to build/review/editor/browser/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/files/wave_writer.h"
#include "browser_kinds_fixture.h"
#include "controls/bitmap_cache.h"
#include "editor/browser/browser_search_controls.h"
#include "editor/browser/files_scanning_picture.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/browser/mapping_browser_display.h"
#include "gui/drawn_menu.h"
#include "menu_responder.h"

namespace {

using platform::gui::CCoord;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

std::string browser_review_path(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/browser";
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

void save_open_menu(const platform::ui::pop_up_menu& asked, const CRect& screen, const std::string& file) {
    platform::gui::drawn_menu open(asked, screen);
    platform::gui::COffscreenContext picture(screen.width(), screen.height(), CColor{20, 24, 30, 255});
    open.draw(&picture);
    EXPECT_TRUE(picture.savePNG(browser_review_path(file)));
}

struct browser_review_fixture : kinds_test::kinds_fixture {
    browser_review_fixture() {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        VST::Controls::bitmap_cache::process_wide().init();
        quendel::browser_roots roots;
        roots.layers = files::filepath(tmp / "content");
        holder = std::make_unique<quendel::global_obl_browser_info>(roots, global().get_file_access(),
                                                                    global().get_libraries(), engine());
        VST::Controls::fill_browser_columns(holder->layers.display_config, VST::Controls::browser_column_set::layer);
        VST::Controls::fill_browser_columns(holder->audio.display_config,
                                            VST::Controls::browser_column_set::audio_files);
        settle_all();
    }
    // The holder goes before the frame that still holds views on it; nothing draws them again.
    ~browser_review_fixture() { settle_all(); }
    void settle_all() {
        EXPECT_TRUE(browser_test::wait_idle(holder->audio));
        EXPECT_TRUE(browser_test::wait_idle(holder->layers));
        EXPECT_TRUE(browser_test::wait_idle(holder->layer_sets));
        EXPECT_TRUE(browser_test::wait_idle(holder->projects));
        EXPECT_TRUE(browser_test::wait_idle(holder->sections));
        EXPECT_TRUE(browser_test::wait_idle(holder->midi_files));
    }
    platform::gui::CBitmap* sheet() { return VST::Controls::bitmap_cache::process_wide().get(10); }

    gui_test::menu_responder responder;
    platform::ui::scoped_back_end answers{responder};
    std::unique_ptr<quendel::global_obl_browser_info> holder;
};

TEST(ReviewBrowserControls, TheSearchFieldWithItsHintAndWithAText) {
    browser_review_fixture f;
    const auto field_at = [&](CCoord y) {
        auto* field = new quendel::browser_search_text(
            CRect(20, y, 187, y + 15), &f.listener, -545, f.sheet(), CPoint(341, 67), 1.0, 0.0, nullptr, CPoint(),
            f.sheet(), CPoint(341, 82), CColor{201, 209, 218, 255}, CColor{201, 209, 218, 255},
            CColor{30, 36, 43, 255}, CColor{30, 36, 43, 255}, CColor{255, 255, 255, 255},
            VST::Controls::text_style::report_while_typing, true, "", 31, platform::gui::bundle_font_name, 8,
            CPoint(3, 0), 0, 0, -1, nullptr, CPoint(), 0, nullptr, "", f.holder.get());
        f.frame->addView(field);
        return field;
    };
    field_at(10);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(browser_review_path("search_field_hint.png")));
    quendel::browser_search_text* typed = field_at(40);
    f.holder->set_search_string("warm pad");
    typed->set_text("warm pad");
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(browser_review_path("search_field_text.png")));
    f.settle_all();
}

TEST(ReviewBrowserControls, TheRecentSearchAndFilterMenusOpen) {
    browser_review_fixture f;
    for (const char* text : {"strings", "warm pad", "piano"}) f.holder->add_recent_search(text);
    f.holder->set_search_type_filter(15);
    quendel::browser_recent_searchs recent(nullptr, f.holder.get());
    f.responder.dismiss();
    recent.popup(f.frame, {});
    save_open_menu(f.responder.menus_asked().back(), CRect(0, 0, 260, 420), "recent_searches_menu.png");

    f.holder->browser_type = quendel::global_obl_browser_info::type_audio_files;
    f.holder->set_samplerate_filter(44100);
    f.holder->set_bits_filter(24);
    quendel::browser_display_filter filters(nullptr, f.holder.get());
    f.responder.dismiss();
    filters.popup(f.frame, {});
    save_open_menu(f.responder.menus_asked().back(), CRect(0, 0, 220, 640), "filter_menu_audio.png");
    f.holder->browser_type = quendel::global_obl_browser_info::type_layers;
    f.responder.dismiss();
    filters.popup(f.frame, {});
    save_open_menu(f.responder.menus_asked().back(), CRect(0, 0, 220, 180), "filter_menu_layers.png");
}

// The thirteen images side by side: frames 0 to 11, then the still image.
TEST(ReviewBrowserControls, TheScanningPicturesFrames) {
    browser_review_fixture f;
    for (int32_t k = 0; k < 13; ++k) {
        auto* picture = new quendel::files_scanning_picture(CRect(10 + 24 * k, 10, 26 + 24 * k, 26), -598, f.sheet(),
                                                            CPoint(571, 1), 12, 16, 12, nullptr);
        picture->frame_counter = k % 12;
        picture->setValue(k < 12 ? 1.0f : 0.0f);
        f.frame->addView(picture);
        EXPECT_EQ(picture->drawn_image(), k);
    }
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(browser_review_path("scanning_picture_frames.png")));
}

TEST(ReviewBrowserControls, TheMappingListWithItsInfoColumn) {
    browser_review_fixture f;
    using namespace testing_support;
    const auto wav = [](uint32_t channels, uint32_t rate, uint32_t bits) {
        return riff(chunk("fmt ", fmt_payload(1, channels, rate, bits)) +
                    chunk("data", std::string(std::size_t(4410) * channels * bits / 8, '\0')));
    };
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"Strings/Violins C3.wav", wav(2, 44100, 24)}, {"Strings/Cellos C2.wav", wav(2, 48000, 24)},
        {"Kick.wav", wav(1, 44100, 16)},               {"Snare.wav", wav(1, 96000, 24)},
        {"Warm Pad.wav", wav(2, 22050, 16)},
    };
    for (const auto& file : files) {
        const std::filesystem::path path(f.home(std::string("audio files/") + file.name));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file.bytes;
    }
    auto info = std::make_unique<quendel::audio_browser_info>(files::filepath(f.tmp / "content"),
                                                              f.global().get_file_access(),
                                                              f.global().get_libraries(), f.engine());
    info->mount_table = "/nothing /nothing tmpfs rw 0 0\n";
    info->reset_home_tree();
    f.settle(*info);
    VST::Controls::browser_display_config columns;
    VST::Controls::fill_browser_columns(columns, VST::Controls::browser_column_set::mapping_audio);
    auto* list = new quendel::mapping_browser_display(CRect(10, 10, 308, 210), &f.listener,
                                                      VST::Controls::bitmap_cache::process_wide().get(85), CPoint(), 0,
                                                      platform::gui::bundle_font_name, kinds_test::colours, 8, *info,
                                                      f.engine(), nullptr, columns, false);
    f.frame->addView(list);
    info->toggle_folder(0);
    f.settle(*info);
    const std::vector<std::string> rows = browser_test::row_names(*info);
    info->toggle_folder(int32_t(std::find(rows.begin(), rows.end(), "  Strings") - rows.begin()));
    f.settle(*info);
    f.driver.idle();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(browser_review_path("mapping_list_info.png")));
    f.frame->removeView(list);
    EXPECT_TRUE(browser_test::wait_idle(*info));
}

} // namespace
