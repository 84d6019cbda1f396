// The editor's shared menus: released in their order (the layer options menu, then the
// automation options menu), each once; a control's own reference keeps its menu until the
// control lets go, and the last release deletes it once.
#include "editor/menus/editor_shared_menus.h"

#include <gtest/gtest.h>

#include "editor/core/editor_fixture.h"

namespace shared_menus_tests {

using namespace VST::quendel;

// A menu that counts its deletions and notes what the shared record held at that moment.
class counted_menu : public platform::option_menu::menu {
public:
    counted_menu(int& deletions, std::function<void()> at_deletion = {})
        : deletions_(deletions), at_deletion_(std::move(at_deletion)) {}
    ~counted_menu() override {
        ++deletions_;
        if (at_deletion_) at_deletion_();
    }

private:
    int& deletions_;
    std::function<void()> at_deletion_;
};

class SharedMenus : public ::testing::Test, public editor_test::editor_fixture {};

TEST_F(SharedMenus, AHolderReleasesItsMenuOnceAndAnEmptyOneNothing) {
    int deletions = 0;
    memory::intrusive_ptr<platform::option_menu::menu> empty;
    empty.reset();
    empty.reset();
    auto* menu = new counted_menu(deletions);
    memory::intrusive_ptr<platform::option_menu::menu> first(menu);
    memory::intrusive_ptr<platform::option_menu::menu> second(first);
    EXPECT_EQ(menu->get_reference_count(), 2);
    first.reset();
    EXPECT_EQ(deletions, 0);
    first.reset();
    EXPECT_EQ(deletions, 0);
    second.reset();
    EXPECT_EQ(deletions, 1);
}

TEST_F(SharedMenus, TheLayerOptionsMenuGoesBeforeTheAutomationOptionsMenuEachOnce) {
    editor_shared_menus menus(engine(), editor->menu_owner_block.data(), nullptr);
    // A control's own reference on the automation menu.
    memory::intrusive_ptr<automation_options_ex> control(menus.get_automation_options());
    int deletions = 0;
    int64_t automation_count_then = -1;
    menus.set_layer_options(new counted_menu(deletions, [&] {
        automation_count_then = menus.get_automation_options() ? menus.get_automation_options()->get_reference_count() : 0;
    }));
    EXPECT_EQ(menus.get_layer_options()->get_reference_count(), 1);
    menus.release();
    EXPECT_EQ(deletions, 1);
    // The automation menu was still the record's and the control's when the layer menu went.
    EXPECT_EQ(automation_count_then, 2);
    EXPECT_EQ(menus.get_layer_options(), nullptr);
    EXPECT_EQ(menus.get_automation_options(), nullptr);
    // The control keeps its menu, which no longer reaches the engine view.
    EXPECT_EQ(control->get_reference_count(), 1);
    EXPECT_EQ(control->engine, nullptr);
    menus.release();
    EXPECT_EQ(deletions, 1);
}

} // namespace shared_menus_tests
