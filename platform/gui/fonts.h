#pragma once
// Font faces by name. Names resolve through fontconfig, so fonts that the process registered
// as its own are found by family name. The bundle font's name and "Arial" stand for DejaVu
// Sans, and so does every name that fontconfig does not know. Sizes are in pixels.
//
// The test font is a font of box glyphs with fixed metrics, the same on every machine: each
// glyph advances half the size, ascent is 3/4 and descent 1/4 of the size (all rounded to
// whole pixels, as the fixed font options round metrics); a glyph is a box from the baseline
// up to the ascent, 3/4 of the advance wide, and a space draws nothing.
#include <cstdint>
#include <string>
#include <thread>

#include <cairo.h>

namespace platform::gui {

inline constexpr const char* bundle_font_name = "DAZEvorAderizezu";
inline constexpr const char* alias_font_family = "DejaVu Sans";
inline constexpr const char* test_font_name = "Oberlune Test Boxes";

// GUI thread only, like the rest of the toolkit.
// A face for the name and style word (bit 0: bold); the caller gets its own reference.
cairo_font_face_t* font_face_for(const std::string& name, int32_t style);

// The fixed options under which every text is measured and drawn: grey anti-aliasing, full
// hinting, hinted metrics, no subpixel order.
const cairo_font_options_t* text_font_options();

// fontconfig reads its configuration and its fonts' caches once a process, which takes
// milliseconds: while a font_setup lives, a thread of its own does that (the first one only),
// so that an editor builds its views meanwhile; a font looked up before it is done waits for
// it rather than reading them again. Any thread; when it goes the setup is done. The thread is
// joined at the exit or the plug-in's unload, whether or not an editor was closed.
class font_setup {
public:
    font_setup();
    ~font_setup();
    font_setup(const font_setup&) = delete;
    font_setup& operator=(const font_setup&) = delete;
};

} // namespace platform::gui
