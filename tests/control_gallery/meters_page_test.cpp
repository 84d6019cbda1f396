// The meters page's layer meters show what the page's engine published after playing the
// page's own sample: a picture of empty bars would pass the render test unnoticed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control_gallery.h"
#include "controls/layer_vu_meter.h"
#include "gui/view_container.h"

namespace {

TEST(MetersPage, LayerMetersShowThePeaksTheEngineHeldForTheSelectedLayer) {
    const control_gallery::pictures skin(OBERLUNE_GALLERY_CATALOGUE);
    const control_gallery::page p = control_gallery::meters_page();
    auto* page = new platform::gui::CViewContainer(platform::gui::CRect(0, 0, p.width, p.height), nullptr);
    std::unique_ptr<control_gallery::page_state> state = p.build(*page, skin);

    std::vector<VST::quendel::layer_vu_meter*> meters;
    for (int32_t i = 0; i < page->getNbViews(); ++i)
        if (auto* m = dynamic_cast<VST::quendel::layer_vu_meter*>(page->getView(i))) meters.push_back(m);
    ASSERT_EQ(meters.size(), 4u);
    int with_layer = 0;
    for (const auto* m : meters) {
        if (!m->engine) {
            EXPECT_EQ(m->channel_count, 1) << "without an engine: one empty bar";
            EXPECT_EQ(m->levels[0], 0.0f);
            continue;
        }
        ++with_layer;
        ASSERT_EQ(m->channel_count, 2) << "the layer's stereo output";
        EXPECT_GT(m->levels[1], 0.1f) << "the quiet right side still shows";
        EXPECT_GT(m->levels[0], m->levels[1] + 0.2f) << "the loud left side stands above it";
        EXPECT_LE(m->levels[0], 1.0f);
    }
    EXPECT_EQ(with_layer, 3);
    // The views go before the engine they read.
    page->forget();
    state.reset();
}

} // namespace
