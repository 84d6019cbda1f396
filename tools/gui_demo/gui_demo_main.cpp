// gui_demo: a top-level window that hosts a toolkit editor on the X11 port, as a host would,
// with a gallery of toolkit views and the skin gallery, for trying the port by hand.
//   gui_demo [--skin-gallery <png>] [--screenshot <png>]
// With --screenshot the demo draws, writes the window as a PNG and ends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

// A labelled box; the gallery's views derive from it.
class labelled : public CControl {
public:
    labelled(const CRect& size, std::string label, CColor colour) : CControl(size), label_(std::move(label)), colour_(colour) {}
    void draw(CDrawContext* context) override {
        context->setFillColor(colour_);
        context->fillRect(size_);
        context->setFrameColor(kWhiteCColor);
        context->drawRect(size_);
        context->setFont("DejaVu Sans", 12);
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
        if (const native_popup_menu::node* chosen = popup(frame_, root, where)) chosen_ = chosen->label;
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

class demo_editor : public AEffGUIEditor {
public:
    demo_editor(platform::vst::audio_effect* effect, std::string gallery)
        : AEffGUIEditor(effect), gallery_(std::move(gallery)) {
        setRect(CRect(0, 0, demo_width, demo_height));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        frame_->setBackgroundColor(CColor{35, 35, 40, 255});
        const CColor blue{40, 110, 170, 255};
        frame_->addView(new labelled(CRect(10, 10, 310, 40), "Oberlune toolkit gallery", CColor{90, 50, 120, 255}));
        frame_->addView(new cursor_zone(CRect(10, 50, 105, 100), "H", kCursorHSize));
        frame_->addView(new cursor_zone(CRect(112, 50, 207, 100), "V", kCursorVSize));
        frame_->addView(new cursor_zone(CRect(214, 50, 310, 100), "All", kCursorSizeAll));
        frame_->addView(new switch_box(CRect(10, 110, 310, 150), "Switch", blue));
        frame_->addView(new menu_button(CRect(10, 160, 310, 200), "Menu", blue));
        frame_->addView(new drop_zone(CRect(10, 210, 310, 300), "Drop files here", CColor{50, 120, 70, 255}));
        frame_->addView(new clipboard_box(CRect(10, 310, 310, 350), "Copy (left) / paste (right)", blue));
        frame_->addView(new picture(CRect(320, 10, 888, 636), gallery_));
        return true;
    }

private:
    std::string gallery_;
};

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

} // namespace

int main(int argc, char** argv) {
    std::string gallery, screenshot;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--skin-gallery") == 0) gallery = argv[i + 1];
        else if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: gui_demo [--skin-gallery <png>] [--screenshot <png>]\n");
            return 2;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "gui_demo: cannot open the display (is DISPLAY set?)\n");
        return 1;
    }
    const Window top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(demo_width),
                                           unsigned(demo_height), 0, 0, 0);
    XStoreName(display, top, "Oberlune gui_demo");
    Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, top, &wm_delete, 1);
    XSelectInput(display, top, StructureNotifyMask);
    XMapWindow(display, top);
    XSync(display, False);

    x11::use_x11_ports();
    auto* effect = new demo_effect(&demo_host);
    effect->setEditor(std::make_unique<demo_editor>(effect, gallery));
    auto* editor = effect->getEditor();
    if (!editor->open(reinterpret_cast<void*>(uintptr_t(top)))) {
        std::fprintf(stderr, "gui_demo: the editor did not open\n");
        return 1;
    }
    int result = 0;
    for (int pass = 0;; ++pass) {
        editor->idle();
        XSync(display, False);
        if (!screenshot.empty() && pass == 5) {
            if (!save_window(display, top, screenshot)) {
                std::fprintf(stderr, "gui_demo: cannot write %s\n", screenshot.c_str());
                result = 1;
            }
            break;
        }
        bool closing = false;
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            closing = closing || (ev.type == ClientMessage && Atom(ev.xclient.data.l[0]) == wm_delete) ||
                      ev.type == DestroyNotify;
        }
        if (closing) break;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 16);
    }
    editor->close();
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    XDestroyWindow(display, top);
    XCloseDisplay(display);
    return result;
}
