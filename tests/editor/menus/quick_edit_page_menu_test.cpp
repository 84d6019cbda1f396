// The quick-edit page menu on real layers: each layer's own page, shown, checked and set.
#include "editor/menus/quick_edit_page_menu.h"

#include <gtest/gtest.h>

#include "routing_menu_fixture.h"

namespace {

using VST::quendel::quick_edit_custom_controls_page_mode;

TEST(QuickEditPageMenu, EachLayerShowsAndKeepsItsOwnPage) {
    routing_test::routing_fixture f;
    quick_edit_custom_controls_page_mode m(nullptr, f.engine);
    EXPECT_EQ(m.get_text(), "page 1");
    EXPECT_NE(f.opened(m).find("[x] page 1\n"), std::string::npos);
    ASSERT_TRUE(f.choose(m, "page 3"));
    EXPECT_EQ(f.layer->get_custom_control_page(), 2);
    EXPECT_EQ(m.get_text(), "page 3");
    const std::string tree = f.opened(m);
    EXPECT_NE(tree.find("[x] page 3\n"), std::string::npos);
    EXPECT_EQ(tree.find("[x] page 1"), std::string::npos);

    dsp::sampler::layer_audio* other = f.engine.new_layer();
    f.layer->set_selected(false);
    other->set_selected(true);
    other->set_custom_control_page(6);
    EXPECT_EQ(m.get_text(), "page 7");
    f.choose(m, "page 8");
    EXPECT_EQ(other->get_custom_control_page(), 7);
    EXPECT_EQ(f.layer->get_custom_control_page(), 2);
}

TEST(QuickEditPageMenu, WithoutASingleLayerOrWithAPageOutOfRangeTheTextIsEmpty) {
    routing_test::routing_fixture f;
    quick_edit_custom_controls_page_mode m(nullptr, f.engine);
    for (int page : {-1, 8, 1000}) {
        f.layer->set_custom_control_page(page);
        EXPECT_EQ(m.get_text(), "") << page;
        EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos) << page;
    }
    f.layer->set_custom_control_page(4);
    f.layer->set_selected(false);
    EXPECT_EQ(m.get_text(), "");
    ASSERT_TRUE(f.choose(m, "page 2"));
    EXPECT_EQ(f.layer->get_custom_control_page(), 4);
}

} // namespace
