// The left column and page 0's level displays as the construction builds them.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor_fixture.h"

namespace {

using namespace editor_test;

class LeftColumn : public ::testing::Test, public editor_fixture {
protected:
    LeftColumn() { with_standard_areas(); }
};

TEST_F(LeftColumn, ReviewPictures) {
    add_layer();
    ASSERT_TRUE(open());
    for (int i = 0; i < 3; ++i) dispatch(effEditIdle);
    driver.render();
    std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/construction");
    EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/construction/left_column_tall.png"));
}

} // namespace
