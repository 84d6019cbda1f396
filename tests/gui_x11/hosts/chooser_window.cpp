// A desktop chooser's window as zenity opens one: a top-level of its own, larger than an
// editor, centred on the screen, named by its process (_NET_WM_PID), owned by nobody. It writes
// its window id into the file given and stays until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int screen = DefaultScreen(d);
    const int width = 1100, height = 900;
    const int x = (DisplayWidth(d, screen) - width) / 2, y = (DisplayHeight(d, screen) - height) / 2;
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, width, height, 0, 0, WhitePixel(d, screen));
    const long pid = long(getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XStoreName(d, w, "Save");
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    XSync(d, False);
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%lu\n", static_cast<unsigned long>(w));
        std::fclose(out);
    }
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
    }
}
