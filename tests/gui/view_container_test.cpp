// The update pass and container drawing: what repaints, how often views are asked, where
// nested containers, offsets, transparency and background offsets put the pixels.
#include "gui/view_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "probe_bitmap.h"
#include "probe_control.h"

namespace {

using namespace platform::gui;
using gui_test::event_log;
using gui_test::gui_driver;
using gui_test::probe_control;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

CFrame* make_frame(CCoord width, CCoord height) {
    return new CFrame(CRect(0, 0, width, height), std::make_unique<headless_port>(width, height));
}

// Fills itself with its colour (alpha-blended when the colour is not opaque) and counts how
// often it is drawn and asked whether it is dirty.
class counting_view : public CView {
public:
    counting_view(const CRect& size, CColor colour) : CView(size), colour(colour) {}
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor(colour);
        context->fillRect(size_);
        if (on_draw) on_draw();
    }
    bool isDirty() const override {
        ++dirty_asks;
        return CView::isDirty();
    }
    void update(CDrawContext*) override {
        ++updates;
        if (on_update) on_update();
    }
    CColor colour;
    int draws = 0;
    mutable int dirty_asks = 0;
    int updates = 0;
    std::function<void()> on_draw, on_update;
};

struct counts {
    int draws, dirty_asks, updates;
    friend bool operator==(const counts&, const counts&) = default;
};
counts take(counting_view* v) {
    const counts c{v->draws, v->dirty_asks, v->updates};
    v->draws = v->dirty_asks = v->updates = 0;
    return c;
}

// Three views side by side, one more under the right two, in a 200 x 100 frame.
struct counting_tree {
    gui_driver driver;
    CFrame* frame = make_frame(200, 100);
    counting_view* under = new counting_view(CRect(60, 0, 200, 100), {0, 0, 200, 255});
    counting_view* a = new counting_view(CRect(0, 0, 50, 50), {200, 0, 0, 255});
    counting_view* b = new counting_view(CRect(70, 10, 100, 40), {0, 200, 0, 255});
    counting_view* c = new counting_view(CRect(150, 10, 190, 40), {200, 200, 0, 255});

    counting_tree() {
        for (CView* v : {static_cast<CView*>(under), static_cast<CView*>(a), static_cast<CView*>(b),
                         static_cast<CView*>(c)})
            frame->addView(v);
        driver.attach(frame);
        driver.idle();
        for (counting_view* v : {under, a, b, c}) take(v);
        driver.port()->clear_shown();
    }
    ~counting_tree() { frame->forget(); }
};

TEST(UpdatePass, OnlyDirtyRectanglesRepaintEachViewOnce) {
    counting_tree t;
    t.driver.idle();
    EXPECT_EQ(take(t.a), (counts{0, 1, 1}));
    EXPECT_EQ(take(t.under), (counts{0, 1, 1}));
    take(t.b);
    take(t.c);
    EXPECT_TRUE(t.driver.port()->shown().empty());

    t.b->setDirty();
    t.b->colour = {0, 255, 255, 255};
    t.driver.idle();
    EXPECT_EQ(take(t.b), (counts{1, 1, 1}));
    EXPECT_EQ(take(t.under), (counts{1, 1, 1}));  // under b: repainted below it
    EXPECT_EQ(take(t.a), (counts{0, 1, 1}));
    EXPECT_EQ(take(t.c), (counts{0, 1, 1}));
    EXPECT_EQ(t.driver.port()->shown(), std::vector<CRect>{CRect(70, 10, 100, 40)});
    EXPECT_EQ(t.driver.pixel(80, 20), (CColor{0, 255, 255, 255}));
    EXPECT_FALSE(t.b->isDirty());
}

TEST(UpdatePass, TwoFarApartRectanglesDrawTheViewUnderBothOnceAndNothingBetween) {
    counting_tree t;
    t.under->colour = {255, 255, 255, 255};  // a change nobody asked to show
    t.b->setDirty();
    t.c->setDirty();
    t.driver.idle();
    EXPECT_EQ(take(t.under).draws, 1);
    EXPECT_EQ(take(t.b).draws, 1);
    EXPECT_EQ(take(t.c).draws, 1);
    EXPECT_EQ(t.driver.port()->shown(), (std::vector<CRect>{CRect(70, 10, 100, 40), CRect(150, 10, 190, 40)}));
    // Between the two rectangles the old picture stays.
    EXPECT_EQ(t.driver.pixel(120, 20), (CColor{0, 0, 200, 255}));
    EXPECT_EQ(t.driver.pixel(120, 60), (CColor{0, 0, 200, 255}));
}

TEST(UpdatePass, TransparentViewsRepaintOverFreshBackground) {
    counting_tree t;
    t.b->colour = {255, 0, 0, 128};
    t.b->setDirty();
    t.driver.idle();
    t.b->setDirty();
    t.driver.idle();  // drawn twice, blended once: the view under repainted first each time
    const CColor once = t.driver.pixel(80, 20);
    EXPECT_NEAR(once.red, 128, 2);
    EXPECT_NEAR(once.blue, 100, 2);
}

TEST(UpdatePass, HiddenViewsAreNeitherAskedNorDrawnAndVisibilityRepaintsOnlyOnChange) {
    counting_tree t;
    t.b->setVisible(false);
    t.driver.idle();
    EXPECT_EQ(take(t.b), (counts{0, 0, 1}));  // hidden views still get update
    EXPECT_EQ(take(t.under).draws, 1);
    EXPECT_EQ(t.driver.pixel(80, 20), (CColor{0, 0, 200, 255}));
    EXPECT_EQ(t.driver.port()->shown(), std::vector<CRect>{CRect(70, 10, 100, 40)});
    t.driver.port()->clear_shown();
    t.b->setVisible(false);
    t.b->setDirty();
    t.driver.idle();
    EXPECT_TRUE(t.driver.port()->shown().empty());
    EXPECT_EQ(take(t.b).draws, 0);
    t.b->setVisible(true);
    t.driver.idle();
    EXPECT_EQ(take(t.b).draws, 1);
}

TEST(UpdatePass, InvalidAndSetViewSizeRepaintTheirRectangles) {
    counting_tree t;
    t.a->invalid();
    t.driver.idle();
    EXPECT_EQ(t.driver.port()->shown(), std::vector<CRect>{CRect(0, 0, 50, 50)});
    t.driver.port()->clear_shown();
    t.a->setViewSize(CRect(0, 60, 20, 80));
    t.driver.idle();
    EXPECT_EQ(t.driver.port()->shown(), (std::vector<CRect>{CRect(0, 0, 50, 50), CRect(0, 60, 20, 80)}));
    EXPECT_EQ(t.driver.pixel(10, 10), kBlackCColor);  // the frame's background where a was
    EXPECT_EQ(t.driver.pixel(10, 70), (CColor{200, 0, 0, 255}));
    EXPECT_EQ(t.a->getMouseableArea(), CRect(0, 60, 20, 80));
}

TEST(UpdatePass, DirtyMarksFromUpdateShowNowAndFromDrawingInTheNextPass) {
    counting_tree t;
    t.a->on_update = [&] { t.c->setDirty(); };
    t.driver.idle();
    EXPECT_EQ(take(t.c).draws, 1);
    t.a->on_update = nullptr;

    // Two views that mark each other whenever they draw: one pass each, never an endless pass.
    t.b->on_draw = [&] { t.c->setDirty(); };
    t.c->on_draw = [&] { t.b->setDirty(); };
    t.b->setDirty();
    for (int pass = 0; pass < 4; ++pass) {
        t.driver.idle();
        EXPECT_EQ(take(t.b).draws + take(t.c).draws, 1) << "pass " << pass;
    }
}

TEST(UpdatePass, AViewThatThrowsEndsThePassAndTheNextOneRedraws) {
    counting_tree t;
    bool fail = true;
    t.b->on_draw = [&] {
        if (fail) throw std::runtime_error("draw failed");
    };
    t.b->setDirty();
    EXPECT_THROW(t.driver.idle(), std::runtime_error);
    fail = false;
    take(t.b);
    t.driver.idle();
    EXPECT_EQ(take(t.b).draws, 1);
    EXPECT_FALSE(t.b->isDirty());
}

TEST(UpdatePass, NestedContainersWithOffsetsTransparencyAndBackgroundOffsets) {
    gui_driver driver;
    CFrame* frame = make_frame(160, 120);
    CBitmap* probe = gui_test::make_probe_bitmap(256, 256);
    frame->setBackgroundColor({30, 30, 40, 255});
    auto* outer = new CViewContainer(CRect(20, 10, 150, 110), frame, probe);
    outer->setBackgroundOffset(CPoint(5, 7));
    frame->addView(outer);
    auto* inner = new CViewContainer(CRect(30, 20, 110, 90), frame, probe);  // outer's coordinates
    inner->setBackgroundOffset(CPoint(100, 50));
    outer->addView(inner);
    auto* glass = new CViewContainer(CRect(5, 5, 45, 35), frame);  // transparent: inner shows through
    glass->setTransparency(true);
    inner->addView(glass);
    auto* leaf = new counting_view(CRect(10, 10, 20, 20), {255, 255, 255, 255});  // glass's coordinates
    glass->addView(leaf);
    auto* shelf = new CViewContainer(CRect(50, 40, 80, 70), frame);
    shelf->setBackgroundColor({0, 128, 0, 255});
    shelf->useOffscreen(true);
    inner->addView(shelf);
    shelf->addView(new counting_view(CRect(5, 5, 15, 15), {255, 0, 255, 255}));
    probe->forget();
    driver.attach(frame);
    driver.idle();
    EXPECT_TRUE(driver.save_png(review_path("nested_containers.png")));

    EXPECT_EQ(driver.pixel(5, 5), (CColor{30, 30, 40, 255}));
    EXPECT_EQ(driver.source_at(20 + 3, 10 + 4), CPoint(5 + 3, 7 + 4));         // outer's background
    EXPECT_EQ(driver.source_at(50 + 2, 30 + 1), CPoint(100 + 2, 50 + 1));      // inner's background
    EXPECT_EQ(driver.source_at(55 + 1, 35 + 1), CPoint(100 + 6, 50 + 6));      // through the glass
    EXPECT_EQ(driver.pixel(65, 45), kWhiteCColor);                             // the leaf inside it
    EXPECT_EQ(leaf->getFrameOrigin(), CPoint(55, 35));
    EXPECT_EQ(driver.pixel(100 + 1, 70 + 1), (CColor{0, 128, 0, 255}));        // offscreen shelf
    EXPECT_EQ(driver.pixel(105 + 1, 75 + 1), (CColor{255, 0, 255, 255}));      // and its child
    EXPECT_EQ(outer->getViewAt(CPoint(36, 26), true), glass);
    EXPECT_EQ(frame->viewUnder(CPoint(66, 46)), leaf);

    // A later pass repaints the glass area from the backgrounds up.
    leaf->colour = {0, 0, 0, 255};
    leaf->setDirty();
    driver.idle();
    EXPECT_EQ(driver.pixel(65, 45), kBlackCColor);
    EXPECT_EQ(driver.source_at(55 + 1, 35 + 1), CPoint(100 + 6, 50 + 6));
    frame->forget();
}

TEST(UpdatePass, AContainersBackgroundLeavesOutItsTransparentColour) {
    gui_driver driver;
    CFrame* frame = make_frame(40, 20);
    frame->setBackgroundColor({30, 30, 40, 255});
    const CColor key{255, 0, 0, 255}, cover{10, 200, 10, 255};
    auto* picture = new CBitmap(40, 20);
    std::vector<CColor> pixels(40 * 20, key);
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 20; ++y) pixels[size_t(y * 40 + x)] = cover;
    picture->loadFromPixels(40, 20, pixels.data());
    frame->addView(new CViewContainer(CRect(0, 0, 40, 20), frame, picture));
    driver.attach(frame);
    driver.idle();
    EXPECT_EQ(driver.pixel(25, 5), cover);
    EXPECT_EQ(driver.pixel(5, 5), key);
    picture->setTransparentColor(key);
    frame->invalid();
    driver.idle();
    EXPECT_EQ(driver.pixel(25, 5), cover);
    EXPECT_EQ(driver.pixel(5, 5), (CColor{30, 30, 40, 255}));
    picture->forget();
    frame->forget();
}

// A view that is a control, draws and feeds two child controls it keeps itself: they are in no
// child list, their parent view and frame are the owner's.
class owner_view : public CControl {
public:
    explicit owner_view(const CRect& size) : CControl(size) {
        kids[0] = new probe_control("k0", CRect(size.left + 5, size.top + 5, size.left + 25, size.top + 25), 10);
        kids[1] = new probe_control("k1", CRect(size.left + 30, size.top + 5, size.left + 50, size.top + 25), 11);
    }
    ~owner_view() override {
        for (auto* k : kids) k->forget();
    }
    void setParentView(CView* parent) override {
        CControl::setParentView(parent);
        for (auto* k : kids) k->setParentView(parent);
    }
    void setParentFrame(CFrame* frame) override {
        CControl::setParentFrame(frame);
        for (auto* k : kids) k->setParentFrame(frame);
    }
    bool isDirty() const override {
        if (CControl::isDirty()) return true;
        for (auto* k : kids)
            if (k->isVisible() && k->isDirty()) return true;
        return false;
    }
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor({40, 40, 40, 255});
        context->fillRect(size_);
        for (auto* k : kids)
            if (k->isVisible()) k->draw(context);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override {
        mouse_kid = nullptr;
        for (auto* k : kids)
            if (k->isVisible() && k->hitTest(where, buttons)) {
                mouse_kid = k;
                return k->onMouseDown(where, buttons);
            }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override {
        return mouse_kid ? mouse_kid->onMouseUp(where, buttons) : kMouseEventHandled;
    }
    probe_control* kids[2];
    probe_control* mouse_kid = nullptr;
    int draws = 0;
};

TEST(UpdatePass, AControlOutsideAnyChildListIsDrawnAndHitThroughItsOwner) {
    gui_driver driver;
    CFrame* frame = make_frame(200, 120);
    auto* page = new CViewContainer(CRect(20, 30, 200, 120), frame);
    frame->addView(page);
    auto* owner = new owner_view(CRect(10, 10, 70, 40));
    page->addView(owner);
    driver.attach(frame);
    driver.idle();
    owner->draws = owner->kids[0]->draws = 0;

    owner->kids[1]->colour = {250, 10, 10, 255};
    owner->kids[1]->setValue(0.7f);  // the kid moved: its owner reports dirty
    driver.idle();
    EXPECT_EQ(owner->draws, 1);
    EXPECT_EQ(owner->kids[1]->draws, 2);
    EXPECT_FALSE(owner->kids[1]->isDirty());
    EXPECT_EQ(driver.pixel(20 + 40 + 1, 30 + 15 + 1), (CColor{250, 10, 10, 255}));
    EXPECT_EQ(owner->kids[1]->getFrameOrigin(), CPoint(20, 30));

    event_log().clear();
    driver.click(20 + 42, 30 + 17);
    driver.click(20 + 12, 30 + 35);  // the owner's background: nobody
    EXPECT_EQ(event_log(), (std::vector<std::string>{"k1.down 42,17 b=0x2", "k1.up 42,17 b=0x2"}));
    owner->kids[1]->setVisible(false);
    event_log().clear();
    driver.click(20 + 42, 30 + 17);
    EXPECT_TRUE(event_log().empty());
    frame->forget();
}

// The pass holds every child of a container while it updates them, however many there are:
// a child that removes all its later siblings still sees each of them updated once this pass
// (none freed under the pass) and none the next. A second, nested pass over a container of
// its own inside the update uses room of its own.
TEST(UpdatePass, ChildrenRemovedByAnEarlierSiblingLiveToTheEndOfThePassAtAnyCount) {
    for (const int count : {3, 32, 33, 100}) {
        SCOPED_TRACE(count);
        gui_driver driver;
        CFrame* frame = make_frame(200, 100);
        auto* inner = new CViewContainer(CRect(0, 0, 10, 10), frame);
        for (int i = 0; i < 40; ++i) inner->addView(new counting_view(CRect(0, 0, 1, 1), {0, 0, 0, 255}));
        std::vector<counting_view*> views;
        for (int i = 0; i < count; ++i) {
            views.push_back(new counting_view(CRect(0, 0, 1, 1), {0, 0, 0, 255}));
            frame->addView(views.back());
        }
        int inner_updates = 0;
        views.front()->on_update = [&] {
            // Views held by this pass and by a nested one over another container.
            inner->update(nullptr);
            ++inner_updates;
            for (std::size_t i = 1; i < views.size(); ++i) {
                views[i]->remember();
                frame->removeView(views[i]);
            }
        };
        driver.attach(frame);
        driver.idle();
        EXPECT_EQ(inner_updates, 1);
        for (counting_view* v : views) EXPECT_EQ(v->updates, 1);
        for (std::size_t i = 1; i < views.size(); ++i) {
            views[i]->updates = 0;
            views[i]->forget();
        }
        EXPECT_EQ(frame->getNbViews(), 1);
        views.resize(1);
        views.front()->on_update = nullptr;
        driver.idle();
        EXPECT_EQ(views.front()->updates, 2);
        inner->forget();
        frame->forget();
    }
}

// Shows the colour of a model it polls in update; answers that it polls only what it shows
// while only_shows is set.
class showing_view : public counting_view {
public:
    showing_view(const CRect& size, const CColor* model) : counting_view(size, *model), model(model) {}
    void update(CDrawContext* context) override {
        counting_view::update(context);
        if (colour == *model) return;
        colour = *model;
        setDirty(true);
    }
    bool pollsOnlyWhatItShows() const override { return only_shows; }
    const CColor* model;
    bool only_shows = true;
};

// A container of a class of its own: walked as any view that polls more.
class own_container : public CViewContainer {
public:
    using CViewContainer::CViewContainer;
};

// A hidden view that polls only what it shows is left out of the passes, and so is every view
// of a hidden plain container that holds only such views; once shown, the pass updates it before
// it draws. Views that poll anything else are updated in every pass, hidden or not.
TEST(UpdatePass, HiddenViewsThatPollOnlyWhatTheyShowWaitUntilShownAndThenShowTheModelAtOnce) {
    enum class place { alone, in_plain_container, in_own_container, in_nested_plain_containers };
    for (const place where : {place::alone, place::in_plain_container, place::in_own_container,
                              place::in_nested_plain_containers}) {
        SCOPED_TRACE(int(where));
        gui_driver driver;
        CFrame* frame = make_frame(200, 100);
        CColor model{200, 0, 0, 255};
        auto* shows = new showing_view(CRect(10, 10, 40, 40), &model);
        auto* polls = new showing_view(CRect(50, 10, 80, 40), &model);
        polls->only_shows = false;
        CView* hidden = shows;
        switch (where) {
        case place::alone: frame->addView(shows); break;
        case place::in_plain_container:
        case place::in_own_container: {
            CViewContainer* c = where == place::in_plain_container ? new CViewContainer(CRect(0, 0, 100, 50), frame)
                                                                    : new own_container(CRect(0, 0, 100, 50), frame);
            c->addView(shows);
            frame->addView(c);
            hidden = c;
            break;
        }
        case place::in_nested_plain_containers: {
            auto* outer = new CViewContainer(CRect(0, 0, 100, 50), frame);
            auto* inner = new CViewContainer(CRect(0, 0, 100, 50), frame);
            inner->addView(shows);
            outer->addView(inner);
            frame->addView(outer);
            hidden = outer;
            break;
        }
        }
        frame->addView(polls);
        driver.attach(frame);
        driver.idle();
        hidden->setVisible(false);
        polls->setVisible(false);
        driver.idle();
        take(shows);
        take(polls);
        model = {0, 0, 200, 255};
        driver.idle();
        driver.idle();
        EXPECT_EQ(take(shows).updates, 0);
        EXPECT_EQ(take(polls).updates, 2);
        EXPECT_EQ(polls->colour, model);
        hidden->setVisible(true);
        driver.idle();
        EXPECT_EQ(take(shows), (counts{1, 1, 1}));
        EXPECT_EQ(driver.pixel(20, 20), model);
        driver.idle();
        EXPECT_EQ(take(shows).updates, 1);
        frame->forget();
    }
}

// A frame with a plain page that holds one view polling only what it shows (and the extra view
// given, beside the page); the page is hidden before the first pass.
struct hidden_page_rig {
    explicit hidden_page_rig(CView* beside = nullptr) {
        page->addView(a);
        frame->addView(page);
        if (beside) frame->addView(beside);
        driver.attach(frame);
        page->setVisible(false);
        driver.idle();
    }
    ~hidden_page_rig() { frame->forget(); }
    gui_driver driver;
    CFrame* frame = make_frame(200, 100);
    CColor model{200, 0, 0, 255};
    CViewContainer* page = new CViewContainer(CRect(0, 0, 100, 50), frame);
    showing_view* a = new showing_view(CRect(10, 10, 40, 40), &model);
};

// The answers are asked again after every change of them and of a container's children: a
// view that starts polling more (an edit begun), or a polling view added, is updated in the
// next pass though its container is hidden.
TEST(UpdatePass, AViewThatStartsPollingMoreInAHiddenContainerIsUpdatedAtTheNextPass) {
    hidden_page_rig r;
    gui_driver& driver = r.driver;
    CViewContainer* page = r.page;
    showing_view* a = r.a;
    driver.idle();
    take(a);
    a->only_shows = false;
    driver.idle();
    EXPECT_EQ(take(a).updates, 0);  // nobody said the answer changed
    CView::pollNeedChanged();
    driver.idle();
    EXPECT_EQ(take(a).updates, 1);
    a->only_shows = true;
    CView::pollNeedChanged();
    driver.idle();
    EXPECT_EQ(take(a).updates, 0);
    auto* b = new showing_view(CRect(50, 10, 80, 40), &r.model);
    b->only_shows = false;
    page->addView(b);
    driver.idle();
    EXPECT_EQ(take(b).updates, 1);
    EXPECT_EQ(take(a).updates, 0);
}

// A drawing outside the pass (the host's, or the first one of an opening) updates a view that
// was left out while hidden and is shown now, before it draws it.
TEST(UpdatePass, ADrawingOutsideThePassUpdatesAViewShownSinceFirst) {
    hidden_page_rig r;
    gui_driver& driver = r.driver;
    CFrame* frame = r.frame;
    showing_view* a = r.a;
    r.model = {0, 200, 0, 255};
    driver.idle();
    take(a);
    r.page->setVisible(true);
    auto* port = static_cast<headless_port*>(frame->getPort());
    frame->drawRect(port->image(), frame->getViewSize());
    EXPECT_EQ(take(a).updates, 1);
    EXPECT_EQ(driver.pixel(20, 20), r.model);
    driver.idle();
    EXPECT_EQ(take(a).updates, 1);
}

// A page shown by a later sibling's update, inside the pass that had left it out, is updated
// before that pass draws it.
TEST(UpdatePass, APageShownByALaterSiblingsUpdateIsUpdatedBeforeThatPassDrawsIt) {
    auto* switcher = new counting_view(CRect(150, 60, 160, 70), {0, 0, 0, 255});
    hidden_page_rig r(switcher);
    CViewContainer* page = r.page;
    showing_view* a = r.a;
    r.model = {0, 0, 200, 255};
    r.driver.idle();
    take(a);
    switcher->on_update = [&] { page->setVisible(true); };
    r.driver.idle();
    EXPECT_EQ(take(a), (counts{1, 1, 1}));
    EXPECT_EQ(r.driver.pixel(20, 20), r.model);
}

TEST(ViewContainer, AddRemoveAndDrawOrder) {
    gui_driver driver;
    CFrame* frame = make_frame(100, 100);
    auto* a = new counting_view(CRect(0, 0, 60, 60), {255, 0, 0, 255});
    auto* b = new counting_view(CRect(30, 30, 90, 90), {0, 255, 0, 255});
    EXPECT_TRUE(frame->addView(a));
    EXPECT_TRUE(frame->addView(b));
    EXPECT_FALSE(frame->addView(a));  // already has a parent
    EXPECT_FALSE(frame->addView(nullptr));
    driver.attach(frame);
    driver.idle();
    EXPECT_EQ(driver.pixel(40, 40), (CColor{0, 255, 0, 255}));  // added last, drawn on top
    EXPECT_EQ(frame->getViewAt(CPoint(40, 40)), b);
    b->remember();
    EXPECT_TRUE(frame->removeView(b));
    EXPECT_EQ(b->getParentView(), nullptr);
    EXPECT_FALSE(frame->removeView(b));
    b->forget();
    driver.idle();
    EXPECT_EQ(driver.pixel(40, 40), (CColor{255, 0, 0, 255}));
    EXPECT_EQ(driver.pixel(70, 70), kBlackCColor);
    frame->removeAll();
    EXPECT_EQ(frame->getNbViews(), 0);
    frame->forget();
}

} // namespace
