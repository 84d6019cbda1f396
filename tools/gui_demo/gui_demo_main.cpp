// gui_demo: a top-level window that hosts a toolkit editor on the X11 port, as a host would,
// for trying the port and the control library by hand. A row of page buttons chooses the page
// below it: "Toolkit" (a gallery of toolkit views and the skin gallery), then the control
// gallery's pages, drawn from the gallery catalogue.
//   gui_demo [--skin-gallery <png>] [--gallery-catalogue <txt>] [--page <name>] [--screenshot <png>]
// With --screenshot the demo draws, writes the window as a PNG and ends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "control_gallery.h"
#include "tool_command_line.h"

#include "gui/bitmap.h"
#include "gui/control.h"
#include "gui/drag_container.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/popup_menu.h"
#include "gui/x11/x11_port.h"
#include "ui/back_end.h"
#include "vst/audio_effect.h"

namespace {

using namespace platform::gui;
namespace native_popup_menu = platform::native_popup_menu;

constexpr CCoord demo_width = 898;
constexpr CCoord demo_height = 646;
// The page area under the row of page buttons.
constexpr CCoord page_left = 10;
constexpr CCoord page_top = 40;
static_assert(page_left + control_gallery::page_width + 10 == demo_width);
static_assert(page_top + control_gallery::page_height + 10 == demo_height);

// The first page: the toolkit's own views.
constexpr const char* toolkit_page = "toolkit";
constexpr const char* usage =
    "usage: gui_demo [--skin-gallery <png>] [--gallery-catalogue <txt>] [--page <name>] [--screenshot <png>]\n"
    "A window that hosts the editor toolkit and the control gallery's pages, for trying them by hand.\n"
    "  --skin-gallery <png>        the skin's contact sheet, shown on the toolkit page\n"
    "  --gallery-catalogue <txt>   the control gallery's catalogue\n"
    "  --page <name>               the page shown first (\"toolkit\" or a gallery page)\n"
    "  --screenshot <png>          draws, writes the window as a PNG and ends\n"
    "  --help                      this text\n";

// A labelled box; the gallery's views derive from it.
class labelled : public CControl {
public:
    labelled(const CRect& size, std::string label, CColor colour) : CControl(size), label_(std::move(label)), colour_(colour) {}
    void draw(CDrawContext* context) override {
        context->setFillColor(colour_);
        context->fillRect(size_);
        context->setFrameColor(kWhiteCColor);
        context->drawRect(size_);
        context->setFont("DejaVu Sans", font_size_);
        context->setFontColor(kWhiteCColor);
        context->drawString(text(), size_);
        setDirty(false);
    }
    virtual std::string text() const { return label_; }
    void changed() {
        setDirty(true);
        invalid();
    }

protected:
    std::string label_;
    CColor colour_;
    CCoord font_size_ = 12;
};

// Shows the cursor of its kind while the pointer is over it.
class cursor_zone : public labelled {
public:
    cursor_zone(const CRect& size, std::string label, CCursorType cursor)
        : labelled(size, std::move(label), CColor{60, 60, 90, 255}), cursor_(cursor) {}
    CMouseEventResult onMouseEntered(CPoint&, const int32_t&) override {
        if (frame_) frame_->setCursor(cursor_);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const int32_t&) override {
        if (frame_) frame_->setCursor(kCursorDefault);
        return kMouseEventHandled;
    }

private:
    CCursorType cursor_;
};

// A switch: a click flips it, a Ctrl-click (the command modifier) resets it, Shift shows fine.
class switch_box : public labelled {
public:
    using labelled::labelled;
    CMouseEventResult onMouseDown(CPoint&, const int32_t& buttons) override {
        value_ = (buttons & kCommand) ? 0.0f : 1.0f - value_;
        fine_ = (buttons & kShift) != 0;
        changed();
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, int32_t axis, float distance, int32_t) override {
        if (axis != 0) return false;
        value_ = std::clamp(value_ + distance * 0.1f, 0.0f, 1.0f);
        changed();
        return true;
    }
    std::string text() const override {
        return label_ + ": " + std::to_string(int(value_ * 100 + 0.5f)) + "%" + (fine_ ? " (fine)" : "");
    }

private:
    bool fine_ = false;
};

// Pops a menu up under the pointer and shows the choice.
class menu_button : public labelled {
public:
    using labelled::labelled;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t&) override {
        native_popup_menu::node root;
        for (const char* label : {"Sine", "Saw", "Square"}) root.children.push_back({label, 0, nullptr, {}});
        native_popup_menu::node more{"More", native_popup_menu::submenu, nullptr, {{"Noise", 0, nullptr, {}}}};
        root.children.push_back(more);
        // The press comes in the page's coordinates; the menu opens where the mouse is, in the frame's.
        const CPoint origin = getFrameOrigin();
        const CPoint at(where.x + origin.x, where.y + origin.y);
        if (const native_popup_menu::node* chosen = popup(frame_, root, at)) chosen_ = chosen->label;
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    std::string text() const override { return label_ + ": " + chosen_; }

private:
    std::string chosen_ = "(none)";
};

// Takes file drops and lists what it got.
class drop_zone : public labelled {
public:
    using labelled::labelled;
    bool onDrop(CDrawContext*, CDragContainer* drag, const CPoint&) override {
        files_.clear();
        for (int32_t i = 0; i < drag->getCount(); ++i)
            if (drag->itemType(i) == CDragContainer::kFile) files_ += (files_.empty() ? "" : ", ") + drag->itemText(i);
        changed();
        return !files_.empty();
    }
    std::string text() const override { return files_.empty() ? label_ : files_; }

private:
    std::string files_;
};

// Copies its text to the system clipboard on a left click, pastes on a right click.
class clipboard_box : public labelled {
public:
    using labelled::labelled;
    CMouseEventResult onMouseDown(CPoint&, const int32_t& buttons) override {
        auto& ui = platform::ui::get_back_end();
        if (buttons & kRButton) {
            const platform::ui::pasteboard_content got = ui.get_pasteboard();
            shown_ = got.has_text ? got.text : got.has_files && !got.files.empty() ? got.files.front() : "(empty)";
        } else {
            ui.set_pasteboard({true, "Oberlune", false, {}});
            shown_ = "copied \"Oberlune\"";
        }
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    std::string text() const override { return shown_.empty() ? label_ : shown_; }

private:
    std::string shown_;
};

// The skin gallery picture; the wheel scrolls it (Shift or the second axis: sideways).
class picture : public CView {
public:
    picture(const CRect& size, const std::string& path) : CView(size) {
        bitmap_ = new CBitmap(1, 1);
        loaded_ = !path.empty() && bitmap_->loadFromPNGFile(path);
    }
    ~picture() override { bitmap_->forget(); }
    void draw(CDrawContext* context) override {
        context->setFillColor(CColor{20, 20, 20, 255});
        context->fillRect(size_);
        if (loaded_) {
            bitmap_->draw(context, size_, offset_);
        } else {
            context->setFontColor(kWhiteCColor);
            context->setFont("DejaVu Sans", 12);
            context->drawString("no skin gallery (--skin-gallery <png>)", size_);
        }
    }

    bool onWheel(const CPoint&, int32_t axis, float distance, int32_t buttons) override {
        if (!loaded_) return false;
        const bool sideways = axis == 1 || (buttons & kShift);
        CCoord& along = sideways ? offset_.x : offset_.y;
        const CCoord limit = sideways ? bitmap_->getWidth() - getWidth() : bitmap_->getHeight() - getHeight();
        along = std::clamp<CCoord>(along - CCoord(distance * 80), 0, std::max<CCoord>(0, limit));
        invalid();
        return true;
    }

private:
    CBitmap* bitmap_;
    bool loaded_ = false;
    CPoint offset_;
};

class demo_effect : public platform::vst::audio_effect {
public:
    explicit demo_effect(audioMasterCallback master) : audio_effect(master, 1, 0) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class demo_editor;

// Shows its page when pressed; lit while its page is shown.
class page_button : public labelled {
public:
    page_button(const CRect& size, std::string label, demo_editor& editor, size_t index)
        : labelled(size, std::move(label), CColor{50, 58, 70, 255}), editor_(editor), index_(index) {
        font_size_ = font_size;
    }
    static constexpr CCoord font_size = 11;
    CMouseEventResult onMouseDown(CPoint&, const int32_t& buttons) override;
    void set_lit(bool lit) {
        colour_ = lit ? CColor{40, 110, 170, 255} : CColor{50, 58, 70, 255};
        changed();
    }

private:
    demo_editor& editor_;
    size_t index_;
};

class demo_editor : public AEffGUIEditor {
public:
    demo_editor(platform::vst::audio_effect* effect, std::string skin_gallery,
                const control_gallery::pictures& pictures, size_t first_page)
        : AEffGUIEditor(effect), skin_gallery_(std::move(skin_gallery)), pictures_(pictures), shown_(first_page) {
        setRect(CRect(0, 0, demo_width, demo_height));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        frame_->setBackgroundColor(CColor{35, 35, 40, 255});
        add_page_buttons();
        page_area_ = new CViewContainer(CRect(page_left, page_top, page_left + control_gallery::page_width,
                                              page_top + control_gallery::page_height),
                                        frame_);
        frame_->addView(page_area_);
        show(shown_);
        return true;
    }
    void close() override {
        // The views go with the frame, before what they point into.
        AEffGUIEditor::close();
        page_area_ = nullptr;
        buttons_.clear();
        state_.reset();
    }

    // Removes the shown page's views, then lets its state go, then builds the page.
    void show(size_t index) {
        if (!page_area_ || index > control_gallery::pages().size()) return;
        page_area_->removeAll();
        state_.reset();
        shown_ = index;
        if (index == 0) {
            page_area_->setBackgroundColor(CColor{35, 35, 40, 255});
            add_toolkit_views(*page_area_);
        } else {
            page_area_->setBackgroundColor(control_gallery::page_background);
            state_ = control_gallery::pages()[index - 1].build(*page_area_, pictures_);
        }
        for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->set_lit(i == index);
        page_area_->invalid();
    }
    std::string title() const {
        return shown_ == 0 ? "Toolkit" : control_gallery::pages()[shown_ - 1].title;
    }

private:
    // Each button as wide as its name, the row as wide as the page area.
    void add_page_buttons() {
        std::vector<std::string> names{"Toolkit"};
        for (const control_gallery::page& p : control_gallery::pages()) {
            std::string name = p.name;
            std::replace(name.begin(), name.end(), '_', ' ');
            names.push_back(name);
        }
        COffscreenContext measure(1, 1);
        measure.setFont("DejaVu Sans", page_button::font_size);
        std::vector<CCoord> widths;
        CCoord total = 0;
        for (const std::string& name : names) total += widths.emplace_back(measure.getStringWidth(name) + 10);
        const CCoord gap = 4;
        const CCoord room = control_gallery::page_width - gap * CCoord(names.size() - 1);
        CCoord left = page_left;
        for (size_t i = 0; i < names.size(); ++i) {
            const CCoord spare = room - total;
            const CCoord width = widths[i] + spare / CCoord(names.size()) + (i + 1 == names.size() ? spare % CCoord(names.size()) : 0);
            auto* button = new page_button(CRect(left, 8, left + width, 32), names[i], *this, i);
            buttons_.push_back(button);
            frame_->addView(button);
            left += width + gap;
        }
    }

    void add_toolkit_views(CViewContainer& page) {
        const CColor blue{40, 110, 170, 255};
        page.addView(new labelled(CRect(0, 0, 300, 30), "Oberlune toolkit gallery", CColor{90, 50, 120, 255}));
        page.addView(new cursor_zone(CRect(0, 40, 95, 90), "H", kCursorHSize));
        page.addView(new cursor_zone(CRect(102, 40, 197, 90), "V", kCursorVSize));
        page.addView(new cursor_zone(CRect(204, 40, 300, 90), "All", kCursorSizeAll));
        page.addView(new switch_box(CRect(0, 100, 300, 140), "Switch", blue));
        page.addView(new menu_button(CRect(0, 150, 300, 190), "Menu", blue));
        page.addView(new drop_zone(CRect(0, 200, 300, 290), "Drop files here", CColor{50, 120, 70, 255}));
        page.addView(new clipboard_box(CRect(0, 300, 300, 340), "Copy (left) / paste (right)", blue));
        page.addView(new picture(CRect(310, 0, control_gallery::page_width, control_gallery::page_height),
                                 skin_gallery_));
    }

    std::string skin_gallery_;
    const control_gallery::pictures& pictures_;
    size_t shown_;
    CViewContainer* page_area_ = nullptr;       // held by the frame
    std::vector<page_button*> buttons_;         // held by the frame
    std::unique_ptr<control_gallery::page_state> state_;
};

CMouseEventResult page_button::onMouseDown(CPoint&, const int32_t& buttons) {
    if (buttons & kLButton) editor_.show(index_);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

intptr_t demo_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

bool save_window(Display* display, Window window, const std::string& path) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(display, window, &attrs)) return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attrs.width), unsigned(attrs.height), AllPlanes, ZPixmap);
    if (!image) return false;
    COffscreenContext shot(attrs.width, attrs.height);
    for (int y = 0; y < attrs.height; ++y)
        for (int x = 0; x < attrs.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.drawPoint(CPoint(x, y), CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
        }
    XDestroyImage(image);
    return shot.savePNG(path);
}

// The window system may destroy the demo's window at any moment (a window manager's kill, a
// test's XDestroyWindow): a request on it that fails then only tells that it went. Any other
// error is said, and the demo ends with 1. Xlib's own handler would end the demo at once.
Window g_top = 0;
bool g_top_gone = false;
bool g_x_failed = false;

int on_x_error(Display* display, XErrorEvent* error) {
    if (g_top != 0 && error->resourceid == g_top &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        g_top_gone = true;
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "gui_demo: X error: %s (request %d)\n", text, int(error->request_code));
    g_x_failed = true;
    return 0;
}

// The index of the named page among the demo's pages (0: the toolkit); false when none has it.
bool find_page(const std::string& name, size_t& index) {
    if (name == toolkit_page) {
        index = 0;
        return true;
    }
    const auto& pages = control_gallery::pages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].name == name) {
            index = i + 1;
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    oberlune_tools::command_line line(argc, argv, "gui_demo", usage,
                                      {{"--skin-gallery", true}, {"--screenshot", true}, {"--gallery-catalogue", true},
                                       {"--page", true}});
    if (line.status() >= 0) return line.status();
    if (!line.positional().empty()) return line.refuse_with("takes no file of its own: " + line.positional()[0]);
    const std::string gallery = line.value("--skin-gallery");
    const std::string screenshot = line.value("--screenshot");
    const std::string page = line.value("--page", toolkit_page);
    const std::string catalogue = line.value("--gallery-catalogue", OBERLUNE_GALLERY_CATALOGUE);
    size_t first_page = 0;
    if (!find_page(page, first_page)) {
        std::fprintf(stderr, "gui_demo: no page \"%s\"; the pages are %s", page.c_str(), toolkit_page);
        for (const control_gallery::page& p : control_gallery::pages()) std::fprintf(stderr, ", %s", p.name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::unique_ptr<control_gallery::pictures> pictures;
    try {
        pictures = std::make_unique<control_gallery::pictures>(catalogue);
    } catch (const err::exception& e) {
        std::fprintf(stderr, "gui_demo: %s\n", e.what());
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "gui_demo: cannot open the display (is DISPLAY set?)\n");
        return 1;
    }
    XSetErrorHandler(&on_x_error);
    const Window top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(demo_width),
                                           unsigned(demo_height), 0, 0, 0);
    g_top = top;
    XStoreName(display, top, "Oberlune gui_demo");
    Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, top, &wm_delete, 1);
    XSelectInput(display, top, StructureNotifyMask);
    XMapWindow(display, top);
    XSync(display, False);

    x11::use_x11_ports();
    auto* effect = new demo_effect(&demo_host);
    effect->setEditor(std::make_unique<demo_editor>(effect, gallery, *pictures, first_page));
    auto* editor = static_cast<demo_editor*>(effect->getEditor());
    if (!editor->open(reinterpret_cast<void*>(uintptr_t(top)))) {
        // A window that went before the editor could open in it ends the demo as a close does.
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(display, top, &attrs) || g_top_gone) {
            effect->dispatcher(effClose, 0, 0, nullptr, 0);
            XCloseDisplay(display);
            return g_x_failed ? 1 : 0;
        }
        std::fprintf(stderr, "gui_demo: the editor did not open\n");
        return 1;
    }
    int result = 0;
    std::string title;
    for (int pass = 0;; ++pass) {
        editor->idle();
        // The window's title names the page shown.
        if (editor->title() != title) {
            title = editor->title();
            XStoreName(display, top, ("Oberlune gui_demo: " + title).c_str());
        }
        XSync(display, False);
        if (!screenshot.empty() && pass == 5) {
            if (!save_window(display, top, screenshot)) {
                std::fprintf(stderr, "gui_demo: cannot write %s\n", screenshot.c_str());
                result = 1;
            }
            break;
        }
        bool closing = g_top_gone;
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.type == DestroyNotify && ev.xdestroywindow.window == top) g_top_gone = true;
            closing = closing || g_top_gone || (ev.type == ClientMessage && Atom(ev.xclient.data.l[0]) == wm_delete);
        }
        if (closing) break;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 16);
    }
    editor->close();
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    // The window system may have destroyed the window itself; it is then not destroyed again.
    if (!g_top_gone) XDestroyWindow(display, top);
    XSync(display, False);
    XCloseDisplay(display);
    return g_x_failed ? 1 : result;
}
