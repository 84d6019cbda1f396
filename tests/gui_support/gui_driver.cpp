#include "gui_driver.h"

#include <cairo.h>

#include <mutex>

#include "gui/drag_container.h"
#include "gui/ticks.h"
#include "probe_bitmap.h"

namespace gui_test {

using namespace platform::gui;

namespace {

int32_t g_fake_now = 0;
int32_t read_fake(void*) { return g_fake_now; }

const std::vector<CCursorType> no_cursors;

} // namespace

fake_clock::fake_clock(int32_t start) {
    g_fake_now = start;
    set_tick_source(&read_fake, nullptr);
}

fake_clock::~fake_clock() { set_tick_source(nullptr, nullptr); }

void fake_clock::advance(int32_t ms) { g_fake_now = ticks_between(0, int32_t(uint32_t(g_fake_now) + uint32_t(ms))); }
void fake_clock::set(int32_t now) { g_fake_now = now; }
int32_t fake_clock::now() const { return g_fake_now; }

std::vector<host_call>& host_calls() {
    static std::vector<host_call> calls;
    return calls;
}

std::vector<std::thread::id>& host_call_threads() {
    static std::vector<std::thread::id> threads;
    return threads;
}

namespace {
std::mutex& host_records_lock() {
    static std::mutex lock;
    return lock;
}
} // namespace

std::vector<std::thread::id> host_call_threads_of(int32_t opcode) {
    std::lock_guard<std::mutex> hold(host_records_lock());
    std::vector<std::thread::id> threads;
    for (std::size_t i = 0; i < host_calls().size() && i < host_call_threads().size(); ++i)
        if (host_calls()[i].opcode == opcode) threads.push_back(host_call_threads()[i]);
    return threads;
}

void clear_host_calls() {
    std::lock_guard<std::mutex> hold(host_records_lock());
    host_calls().clear();
    host_call_threads().clear();
}

intptr_t recording_host(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
    // The audio thread's time and process-level queries of every block are answered at once,
    // unrecorded, with no lock, as a real-time host answers them: a record of each would grow
    // without end, and the lock would let the GUI thread's records hold up a block.
    if (opcode == audioMasterGetTime) return 0;
    if (opcode == audioMasterGetCurrentProcessLevel) return kVstProcessLevelRealtime;
    // A host is called from its audio thread and its GUI thread alike.
    {
        std::lock_guard<std::mutex> hold(host_records_lock());
        host_calls().push_back({opcode, index, value});
        host_call_threads().push_back(std::this_thread::get_id());
    }
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterSizeWindow:
        return 1;
    default:
        return 0;
    }
}

std::vector<std::string>& event_log() {
    static std::vector<std::string> log;
    return log;
}

void recording_listener::valueChanged(CDrawContext*, CControl* control) {
    char text[64];
    snprintf(text, sizeof text, "valueChanged tag=%d v=%g", control->getTag(), double(control->getValue()));
    event_log().push_back(text);
}

void recording_listener::controlBeginEdit(CDrawContext*, CControl* control) {
    event_log().push_back("beginEdit tag=" + std::to_string(control->getTag()));
}

void recording_listener::controlEndEdit(CDrawContext*, CControl* control) {
    event_log().push_back("endEdit tag=" + std::to_string(control->getTag()));
}

gui_driver::gui_driver(int32_t start_ticks) : clock_(start_ticks) { set_window_port_factory(nullptr); }

gui_driver::~gui_driver() = default;

bool gui_driver::open(AEffGUIEditor& editor) {
    editor_ = &editor;
    frame_ = nullptr;
    return editor.open(&host_window_);
}

void gui_driver::attach(CFrame* frame) {
    editor_ = nullptr;
    frame_ = frame;
}

CFrame* gui_driver::frame() const { return editor_ ? editor_->getFrame() : frame_; }

headless_port* gui_driver::port() const {
    CFrame* f = frame();
    return f ? dynamic_cast<headless_port*>(f->getPort()) : nullptr;
}

CMouseEventResult gui_driver::mouse_down(CCoord x, CCoord y, int32_t buttons) {
    if (headless_port* p = port()) p->note_event(CPoint(x, y));
    CFrame* f = frame();
    return f ? f->dispatchMouseDown(CPoint(x, y), buttons) : kMouseEventNotHandled;
}

CMouseEventResult gui_driver::mouse_move(CCoord x, CCoord y, int32_t buttons) {
    if (headless_port* p = port()) p->note_event(CPoint(x, y));
    CFrame* f = frame();
    return f ? f->dispatchMouseMoved(CPoint(x, y), buttons) : kMouseEventNotHandled;
}

CMouseEventResult gui_driver::mouse_up(CCoord x, CCoord y, int32_t buttons) {
    if (headless_port* p = port()) p->note_event(CPoint(x, y));
    CFrame* f = frame();
    return f ? f->dispatchMouseUp(CPoint(x, y), buttons) : kMouseEventNotHandled;
}

void gui_driver::click(CCoord x, CCoord y, int32_t buttons) {
    mouse_down(x, y, buttons);
    mouse_up(x, y, buttons);
}

void gui_driver::drag(const std::vector<CPoint>& path, int32_t buttons) {
    if (path.empty()) return;
    mouse_down(path.front().x, path.front().y, buttons);
    for (size_t i = 1; i < path.size(); ++i) mouse_move(path[i].x, path[i].y, buttons);
    mouse_up(path.back().x, path.back().y, buttons);
}

bool gui_driver::wheel(CCoord x, CCoord y, float distance, int32_t axis, int32_t buttons) {
    if (headless_port* p = port()) p->note_event(CPoint(x, y));
    CFrame* f = frame();
    return f && f->dispatchWheel(CPoint(x, y), axis, distance, buttons);
}

int32_t gui_driver::key(int32_t character, uint8_t virtual_key, uint8_t modifiers) {
    VstKeyCode code{character, virtual_key, modifiers};
    if (editor_) return editor_->onKeyDown(code) ? 1 : -1;
    CFrame* f = frame();
    return f ? f->dispatchKeyDown(code) : -1;
}

bool gui_driver::drop(const std::vector<std::string>& files, CCoord x, CCoord y) {
    CFrame* f = frame();
    if (!f) return false;
    auto* drag = new CDragContainer;
    for (const std::string& file : files) drag->addFile(file);
    f->dispatchDragEnter(drag, CPoint(x, y));
    f->dispatchDragMove(drag, CPoint(x, y));
    const bool taken = f->dispatchDrop(drag, CPoint(x, y));
    drag->forget();
    return taken;
}

void gui_driver::script_pointer(const std::vector<pointer_state>& states) {
    if (headless_port* p = port()) p->script_pointer(states);
}

void gui_driver::idle() {
    if (editor_)
        editor_->idle();
    else if (frame_)
        frame_->idle();
}

void gui_driver::render() {
    CFrame* f = frame();
    headless_port* p = port();
    if (!f || !p || !p->image()) return;
    p->image()->setOffset(CPoint());
    p->image()->resetClipRect();
    f->drawRect(p->image(), f->getViewSize());
}

size_t screen_against_full_redraw(platform::gui::CFrame* frame) {
    auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
    platform::gui::COffscreenContext* screen = port->image();
    const platform::gui::CRect all = frame->getViewSize();
    platform::gui::COffscreenContext full(all.width(), all.height());
    frame->drawRect(&full, all);
    cairo_surface_flush(screen->surface());
    cairo_surface_flush(full.surface());
    const unsigned char* a = cairo_image_surface_get_data(screen->surface());
    const unsigned char* b = cairo_image_surface_get_data(full.surface());
    const size_t n = size_t(cairo_image_surface_get_stride(full.surface())) * size_t(all.height());
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

bool gui_driver::save_png(const std::string& path) const {
    headless_port* p = port();
    return p && p->image() && p->image()->savePNG(path);
}

CColor gui_driver::pixel(CCoord x, CCoord y) const {
    headless_port* p = port();
    return p && p->image() ? p->image()->getPixel(x, y) : kBlackCColor;
}

CPoint gui_driver::source_at(CCoord x, CCoord y) const { return gui_test::source_at(pixel(x, y)); }

const std::vector<CCursorType>& gui_driver::cursors() const {
    headless_port* p = port();
    return p ? p->cursors() : no_cursors;
}

} // namespace gui_test
