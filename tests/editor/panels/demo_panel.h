#pragma once
// A custom panel of our own with every element kind: its description, script and pictures
// (painted by the skin painter from catalogue lines written here), as a library's product
// "Demo" keeps them in a configuration folder. The review pictures, the window test and the
// fuzz seeds use it.
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/skin/skin_catalogue.h"
#include "editor/panels/demo_panel_description.h"
#include "controls/skin/skin_painter.h"

namespace panel_demo {

inline std::string painted(const std::string& lines) {
    const quendel::skin::catalogue c = quendel::skin::catalogue::parse(lines, "demo picture");
    const quendel::skin::picture p = quendel::skin::paint_bitmap(c.bitmaps().front(), "demo picture");
    const std::vector<uint8_t> bytes = quendel::skin::encode_png(p);
    return std::string(bytes.begin(), bytes.end());
}

// Picture name and catalogue lines (bitmap 1).
struct demo_picture {
    const char* file;
    const char* lines;
};

inline constexpr demo_picture demo_pictures[] = {
    {"pics/back.png",
     "size 1 573 592\n"
     "1 0 0 573 592 panel fill=#1c232b\n"
     "1 0 0 573 34 panel fill=#26303b bevel=1 text=#e8ecf0 font=14 \"Demo Strings\"\n"
     "1 12 44 260 196 panel fill=#212a33 bevel=1 frame=#3a4656\n"
     "1 18 48 120 14 panel fill=#212a33 text=#8fa0b2 font=9 \"Tone\"\n"
     "1 286 44 275 196 panel fill=#212a33 bevel=1 frame=#3a4656\n"
     "1 292 48 120 14 panel fill=#212a33 text=#8fa0b2 font=9 \"Envelope\"\n"
     "1 12 252 549 150 panel fill=#212a33 bevel=1 frame=#3a4656\n"
     "1 18 256 120 14 panel fill=#212a33 text=#8fa0b2 font=9 \"Articulations\"\n"
     "1 12 414 549 166 panel fill=#212a33 bevel=1 frame=#3a4656\n"
     "1 18 418 120 14 panel fill=#212a33 text=#8fa0b2 font=9 \"Play\"\n"
     "1 300 196 44 12 panel fill=#212a33 text=#8fa0b2 font=8 \"attack\"\n"
     "1 340 196 44 12 panel fill=#212a33 text=#8fa0b2 font=8 \"release\"\n"
     "1 400 86 140 12 panel fill=#212a33 text=#8fa0b2 font=8 \"vibrato\"\n"
     "1 400 126 140 12 panel fill=#212a33 text=#8fa0b2 font=8 \"output\"\n"
     "1 22 172 110 12 panel fill=#212a33 text=#8fa0b2 font=8 \"colour\"\n"},
    {"pics/knob.png", "size 1 48 1488\n1 0 0 48 1488 knob frames=31 height=48 fill=#212a33 face=#56697e pointer=#f0c060 from=-150 to=150\n"},
    {"pics/fader.png", "size 1 24 240\n1 0 0 24 120 panel fill=#11161b frame=#3a4656\n1 0 120 24 120 panel fill=#3e7fb0 frame=#3a4656\n"},
    {"pics/groove.png", "size 1 140 14\n1 0 0 140 14 panel fill=#11161b frame=#3a4656\n1 4 6 132 2 panel fill=#3a4656\n"},
    {"pics/keyswitch.png", "size 1 70 40\n1 0 0 70 40 buttons frames=2 height=20 shades=#2a333d,#a070d0 frame=#3a4656 text=#e8ecf0 \"C1 key\"\n"},
    {"pics/handle.png", "size 1 40 14\n1 0 0 40 14 panel fill=#c9d3dd bevel=1\n"},
    {"pics/switch.png",
     "size 1 150 40\n"
     "1 0 0 50 20 panel fill=#2a333d frame=#3a4656 text=#8fa0b2 font=9 \"legato\"\n"
     "1 50 0 50 20 panel fill=#2a333d frame=#3a4656 text=#8fa0b2 font=9 \"spicc.\"\n"
     "1 100 0 50 20 panel fill=#2a333d frame=#3a4656 text=#8fa0b2 font=9 \"pizz.\"\n"
     "1 0 20 50 20 panel fill=#3e7fb0 frame=#58c8f0 text=#ffffff font=9 \"legato\"\n"
     "1 50 20 50 20 panel fill=#3e7fb0 frame=#58c8f0 text=#ffffff font=9 \"spicc.\"\n"
     "1 100 20 50 20 panel fill=#3e7fb0 frame=#58c8f0 text=#ffffff font=9 \"pizz.\"\n"},
    {"pics/onoff.png", "size 1 70 40\n1 0 0 70 40 buttons frames=2 height=20 shades=#2a333d,#56b870 frame=#3a4656 text=#e8ecf0 \"mute\" \"mute\"\n"},
    {"pics/kick.png", "size 1 70 40\n1 0 0 70 40 buttons frames=2 height=20 shades=#2a333d,#f0b43c frame=#3a4656 text=#e8ecf0 \"reset\"\n"},
    {"pics/plus.png", "size 1 20 40\n1 0 0 20 40 buttons frames=2 height=20 shades=#2a333d,#4f9fd8 frame=#3a4656 text=#e8ecf0 \"+\"\n"},
    {"pics/minus.png", "size 1 20 40\n1 0 0 20 40 buttons frames=2 height=20 shades=#2a333d,#4f9fd8 frame=#3a4656 text=#e8ecf0 \"-\"\n"},
    {"pics/field.png", "size 1 110 40\n1 0 0 110 20 panel fill=#11161b frame=#3a4656\n1 0 20 110 20 panel fill=#16202a frame=#4f9fd8\n"},
    {"pics/pad.png", "size 1 120 100\n1 0 0 120 100 buttons frames=2 height=50 shades=#2a333d,#c8503c frame=#3a4656 text=#e8ecf0 font=10 \"C  E  G\"\n"},
    {"pics/box.png", "size 1 250 130\n1 0 0 250 130 panel fill=#19212a bevel=1 frame=#4a5b6e\n"},
    {"pics/logo.png", "size 1 90 40\n1 0 0 90 40 panel fill=#3a2a4a bevel=2 text=#e0d0f0 font=12 \"Holvo\"\n"},
};

// The product configuration file and everything it references, below folder (a real path).
inline void write_demo_library(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "pics");
    for (const demo_picture& p : demo_pictures) std::ofstream(folder / p.file, std::ios::binary) << painted(p.lines);
    std::ofstream(folder / "panel.lua", std::ios::binary) << demo_script;
    std::ofstream(folder / "product.xml", std::ios::binary)
        << "<root><product_config><name>Demo</name><oberlune><quick_edit size=\"573,592\" version=\"1\">"
        << demo_description << "</quick_edit></oberlune></product_config></root>";
}

} // namespace panel_demo
