#pragma once
// What the construction's tests share: the editor with its standard areas, a skin whose
// chosen pictures are probe bitmaps (so that a drawn pixel names the source pixel it came
// from), the text a value display shows, projects made with chosen values, and views that
// count their own ends.
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "controls/bitmap_cache.h"
#include "controls/param_display_deluxe.h"
#include "controls/skin/skin_catalogue.h"
#include "editor_fixture.h"
#include "engine/project/multi.h"
#include "probe_bitmap.h"

namespace construction_test {

using namespace editor_test;

// The editor's own areas, then the test's.
class standard_editor : public editor_fixture {
public:
    explicit standard_editor(App::editor_factory* factory = nullptr) : editor_fixture(factory) { with_standard_areas(); }
};

// The skin of the build with the chosen bitmaps replaced by probe pictures of their catalogue
// sizes; the process's bitmap cache reloads from it, and from the build's skin again at the end.
class probe_skin {
public:
    probe_skin(testing_support::temp_folder& tmp, const std::set<int32_t>& probed) {
        const std::filesystem::path folder = tmp.folder("probe skin");
        std::filesystem::copy(skin_folder(), folder, std::filesystem::copy_options::recursive |
                                                         std::filesystem::copy_options::overwrite_existing);
        const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
        for (int32_t n : probed) {
            const quendel::skin::bitmap_entry* b = skin.find(n);
            std::vector<CColor> pixels;
            for (int64_t y = 0; y < b->height; ++y)
                for (int64_t x = 0; x < b->width; ++x) pixels.push_back(gui_test::probe_colour(x, y));
            const std::vector<uint8_t> png = gui_test::png_bytes(b->width, b->height, pixels);
            write(folder / (std::to_string(n + 127) + ".png"), png);
        }
        platform::gui::CBitmap::setResourcesFolder(folder.string());
        VST::Controls::bitmap_cache::process_wide().init();
    }
    ~probe_skin() {
        platform::gui::CBitmap::setResourcesFolder(skin_folder());
        VST::Controls::bitmap_cache::process_wide().init();
    }
    probe_skin(const probe_skin&) = delete;
    probe_skin& operator=(const probe_skin&) = delete;

private:
    static void write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

// What the display shows for its value, through its own formatter.
inline std::string shown_text(const VST::Controls::CVSTParamDisplayDeluxe* d) {
    if (!d || !d->stringConvert) return "<no display>";
    char buffer[VST::Controls::formatter_buffer_size] = {};
    d->stringConvert(buffer, d->convert_text, double(d->getValue()), d->display_scale, d->display_offset);
    return buffer;
}

// A project like a new one (sixteen empty layer sets) with the values given, installed.
inline project& install_project(sampler_engine& engine, const project::values& values) {
    const dsp::sampler::multi_host_objects& host = engine.get_project().get_host_objects();
    auto made = std::make_unique<project>(values, engine.get_settings(), host);
    for (int i = 0; i < 16; ++i) made->append_multi(std::make_unique<dsp::sampler::multi>(host));
    project* installed = made.get();
    engine.assign_project(std::move(made));
    return *installed;
}

// A control whose end is counted.
class counted_control : public VST::Controls::CVSTControl {
public:
    counted_control(int32_t tag, int& ends, const CRect& size = CRect(0, 0, 10, 10))
        : CVSTControl(size, nullptr, tag), ends_(ends) {}
    ~counted_control() override { ++ends_; }

private:
    int& ends_;
};

// Whether the view lies in the frame's tree.
inline bool in_tree(const platform::gui::CView* view, const platform::gui::CFrame* frame) {
    if (!view || !frame) return false;
    while (view->getParentView()) view = view->getParentView();
    return view == frame;
}

} // namespace construction_test
