// Pop-ups from the editor's frame, answered by the headless menu responder.
#include "gui/popup_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace {

using namespace platform::gui;
using platform::native_popup_menu::node;
using gui_test::menu_responder;
namespace flag = platform::native_popup_menu;

node item(std::string label, int32_t flags = 0, std::vector<node> children = {}) {
    return node{std::move(label), flags, nullptr, std::move(children)};
}

// Hidden entries and separators before the chosen one at every depth.
node sample_tree() {
    return item("", 0, {
        item("Hidden", flag::hidden),
        item("Init"),
        item("", flag::separator),
        item("Bank", flag::submenu, {
            item("Gone", flag::hidden),
            item("", flag::separator),
            item("Pads", flag::submenu, {item("Old", flag::hidden), item("Warm"), item("Gl\xC3\xA4sern", flag::checked)}),
        }),
        item("Off", flag::disabled),
    });
}

CFrame* open_frame() { return new CFrame(CRect(0, 0, 300, 200), std::make_unique<headless_port>(300, 200)); }

TEST(PopupMenu, TheResponderChoosesByLabelPathBehindHiddenEntries) {
    gui_test::gui_driver driver;
    CFrame* frame = open_frame();
    driver.attach(frame);
    menu_responder responder;
    platform::ui::scoped_back_end installed(responder);
    const node tree = sample_tree();
    const node& pads = tree.children[3].children[2];

    struct row {
        const char* path; // null: dismiss
        const node* expected;
    };
    const row rows[] = {
        {"Init", &tree.children[1]},
        {"Bank / Pads / Gl\xC3\xA4sern", &pads.children[2]},
        {"Bank / Pads / Warm", &pads.children[1]},
        {nullptr, nullptr},
        {"Off", nullptr},          // disabled: not choosable
        {"Bank / Gone", nullptr},  // hidden: not in the pop-up
    };
    for (const row& r : rows) {
        if (r.path)
            responder.choose(r.path);
        else
            responder.dismiss();
        EXPECT_EQ(popup(frame, tree, CPoint(10, 20)), r.expected) << (r.path ? r.path : "dismiss");
    }
    EXPECT_EQ(responder.unresolved(), std::vector<std::string>{"Bank / Gone"});
    EXPECT_EQ(responder.last_menu(),
              "[ ] Init\n-----\n[ ] Bank >\n  -----\n  [ ] Pads >\n    [ ] Warm\n    [x] Gl\xC3\xA4sern\n"
              "[ ] Off (disabled)\n");
    const auto asked = responder.menus_asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().x, 10);
    EXPECT_EQ(asked.back().y, 20);

    // Nothing queued: dismissed and counted, never waiting.
    EXPECT_EQ(responder.unanswered(), 0);
    EXPECT_EQ(popup(frame, tree, CPoint(0, 0)), nullptr);
    EXPECT_EQ(responder.unanswered(), 1);
    frame->forget();
}

TEST(PopupMenu, FramesWithoutANativeViewShowNothing) {
    menu_responder responder;
    platform::ui::scoped_back_end installed(responder);
    const node tree = sample_tree();

    auto* never_opened = new CFrame(CRect(0, 0, 100, 100), std::unique_ptr<window_port>());
    CFrame* closed = open_frame();
    closed->close();
    for (CFrame* frame : {static_cast<CFrame*>(nullptr), never_opened, closed}) {
        responder.choose("Init");
        EXPECT_EQ(popup(frame, tree, CPoint(1, 1)), nullptr);
        EXPECT_EQ(popup_unavailable(frame, tree, CPoint(1, 1)), nullptr);
    }
    EXPECT_TRUE(responder.menus_asked().empty());
    never_opened->forget();
    closed->forget();
}

// A small stand-in of an option menu's pop-up sequence: prepare, the pop-up, item_selected
// when something was chosen, popup_closed always, with a reference held all the way through.
class standin_menu : public CBaseObject {
public:
    explicit standin_menu(std::vector<std::string>& log) : log_(log) {}
    ~standin_menu() override { log_.push_back("destroyed"); }

    bool popup_on(CFrame* frame, const CPoint& where) {
        remember(); // what an item does may drop the owner's reference
        prepare();
        const node* chosen = frame && frame->hasNativeView() ? popup(frame, tree, where)
                                                             : popup_unavailable(frame, tree, where);
        if (chosen) item_selected(*chosen);
        popup_closed();
        forget();
        return chosen != nullptr;
    }

    node tree = item("", 0, {item("h", flag::hidden), item("Drop owner"), item("Keep")});
    std::function<void()> on_select;

private:
    void prepare() { log_.push_back("prepare"); }
    void item_selected(const node& n) {
        log_.push_back("item_selected " + n.label);
        if (on_select) on_select();
    }
    void popup_closed() { log_.push_back("popup_closed"); }

    std::vector<std::string>& log_;
};

TEST(PopupMenu, TheSequenceCallsOnlyPrepareAndPopupClosedOnDismissal) {
    gui_test::gui_driver driver;
    CFrame* frame = open_frame();
    menu_responder responder;
    platform::ui::scoped_back_end installed(responder);
    std::vector<std::string> log;
    auto* menu = new standin_menu(log);

    responder.dismiss();
    EXPECT_FALSE(menu->popup_on(frame, CPoint(3, 4)));
    EXPECT_EQ(log, (std::vector<std::string>{"prepare", "popup_closed"}));

    log.clear();
    responder.choose("Keep");
    EXPECT_TRUE(menu->popup_on(frame, CPoint(3, 4)));
    EXPECT_EQ(log, (std::vector<std::string>{"prepare", "item_selected Keep", "popup_closed"}));

    // The item drops the owner's last reference: the menu lives until its pop-up has closed.
    log.clear();
    menu->on_select = [menu] { menu->forget(); };
    responder.choose("Drop owner");
    EXPECT_TRUE(menu->popup_on(frame, CPoint(3, 4)));
    EXPECT_EQ(log, (std::vector<std::string>{"prepare", "item_selected Drop owner", "popup_closed", "destroyed"}));
    frame->forget();
}

} // namespace
