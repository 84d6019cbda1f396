#pragma once
// A window of its own on the desktop, for another program's editor to draw in (a hosted
// plug-in's editor): titled, closable, with a content area of a given size. The frame's window
// ports stand inside a host's window; this one stands beside it. The process installs the
// display's kind once (x11::use_x11_ports); without it the windows are headless: they record
// what they are asked and answer a native handle that no plug-in can draw into.
//
// GUI thread, or any one thread at a time: a window is never used by two threads at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gui {

class top_level_window {
public:
    struct position {
        int32_t x = -1;
        int32_t y = -1;
        bool operator==(const position&) const = default;
    };
    // What the desktop did to the window since the last poll.
    enum class state { shown, close_asked, gone };

    virtual ~top_level_window() = default;
    // The handle another program's editor opens in (an X11 window id on Linux); null for none.
    virtual void* native_handle() const = 0;
    virtual void set_content_size(int32_t width, int32_t height) = 0;
    virtual void get_content_size(int32_t& width, int32_t& height) const = 0;
    // The top-left corner of the window's frame on the screen.
    virtual void move_to(const position& where) = 0;
    virtual position get_position() const = 0;
    // Reads what arrived: the close box (close_asked) or the window destroyed by someone else
    // or its display gone (gone, which stays so). Never blocks.
    virtual state poll() = 0;
};

// The title, the content size and where its top-left goes (x -1: centred on the screen).
using top_level_factory = std::unique_ptr<top_level_window> (*)(const std::string& title, int32_t width,
                                                                int32_t height, const top_level_window::position& at);
// Null restores the headless windows.
void set_top_level_factory(top_level_factory factory) noexcept;
// Null when the display cannot make one.
std::unique_ptr<top_level_window> open_top_level(const std::string& title, int32_t width, int32_t height,
                                                 const top_level_window::position& at);

// The headless kind: a screen of 1280 x 800; the tests script the desktop's doings.
class headless_top_level : public top_level_window {
public:
    static constexpr int32_t screen_width = 1280;
    static constexpr int32_t screen_height = 800;

    headless_top_level(std::string title, int32_t width, int32_t height, const position& at);
    ~headless_top_level() override;

    void* native_handle() const override { return const_cast<headless_top_level*>(this); }
    void set_content_size(int32_t width, int32_t height) override;
    void get_content_size(int32_t& width, int32_t& height) const override;
    void move_to(const position& where) override { at_ = where; }
    position get_position() const override { return at_; }
    state poll() override { return state_; }

    const std::string& title() const { return title_; }
    // The desktop's doings, as the tests script them.
    void press_close_box() { state_ = state::close_asked; }
    void destroy_from_outside() { state_ = state::gone; }
    const std::vector<std::pair<int32_t, int32_t>>& sizes() const { return sizes_; }

    // The windows open now, oldest first.
    static const std::vector<headless_top_level*>& open_windows();

private:
    std::string title_;
    int32_t width_, height_;
    position at_;
    state state_ = state::shown;
    std::vector<std::pair<int32_t, int32_t>> sizes_;
};

} // namespace platform::gui
