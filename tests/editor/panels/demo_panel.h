#pragma once
// A custom panel of our own with every element kind: its description, script and pictures
// (painted by the skin painter from catalogue lines written here), as a library's product
// "Demo" keeps them in a configuration folder. The review pictures, the window test and the
// fuzz seeds use it.
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/skin/skin_catalogue.h"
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

inline constexpr const char* demo_script =
    "function describe(v) return string.format('%d', v) end\n"
    "function init_ui() ui_state.opened = (ui_state.opened or 0) + 1 end\n"
    "function update_ui() if pad_text then pad_text:set_visible(true) end end\n";

inline constexpr const char* demo_description = R"(<panel>
<content>
<background file_ref="pics/back.png"/>
<import_lua file_ref="panel.lua"/>
<knob id="custom control 1" name="cutoff" max_value="127" default_value="90" value_curve="1">
  <position x="30" y="70" width="48" height="48"/><knob_gfx file_ref="pics/knob.png" height="48" num_images="31"/>
  <value_changed>last = 'cutoff'</value_changed></knob>
<knob id="custom control 2" max_value="127" default_value="30">
  <position x="100" y="70" width="48" height="48"/><knob_gfx file_ref="pics/knob.png" height="48" num_images="31"/></knob>
<knob id="volume"><position>170,70,218,118</position><knob_gfx file_ref="pics/knob.png" height="48" num_images="31"/></knob>
<text_display id="custom control 1"><position>22,124,86,138</position><format size="9" default_color="200,210,220"/></text_display>
<custom_control_text id="custom control 2"><position>92,124,156,138</position><format size="9" default_color="200,210,220"/></custom_control_text>
<parameter_display id="custom control 1" max_value="127" default_value="90"><position>22,144,86,164</position>
  <background_gfx file_ref="pics/field.png" height="20"/><format format="#" size="10" default_color="240,200,100"/></parameter_display>
<parameter_display id="volume"><position>162,144,226,164</position>
  <background_gfx file_ref="pics/field.png" height="20"/><format size="10" default_color="240,200,100"/></parameter_display>
<option_menu id="custom control 3" max_value="2"><position>22,190,132,210</position>
  <background_gfx file_ref="pics/field.png" height="20"/><format size="9" align="left" offset="6,0" default_color="220,220,220"/>
  <menu><item option_name="warm" value="0"/><item option_name="bright" value="1"/><item option_name="dark" value="2"/></menu></option_menu>
<image><position>170,180,260,220</position><background_gfx file_ref="pics/logo.png"/></image>
<fader id="attack fader" type="bottom_to_top"><position>310,72,334,192</position>
  <background_gfx file_ref="pics/fader.png" height="120"/><handle_gfx file_ref="pics/handle.png" width="24" height="14"/></fader>
<fader id="release fader" type="bottom_to_top" animation="slide"><position>350,72,374,192</position>
  <background_gfx file_ref="pics/fader.png" height="120"/></fader>
<fader id="custom control 4" type="left_to_right"><position>400,100,540,114</position>
  <background_gfx file_ref="pics/groove.png"/><handle_gfx file_ref="pics/handle.png" width="40" height="14"/></fader>
<vu_meter id="output vu meter" type="left_to_right"><position>400,140,540,152</position></vu_meter>
<step_button id="custom control 5" type="decrement" max_value="10"><position>400,170,420,190</position>
  <background_gfx file_ref="pics/minus.png" height="20"/></step_button>
<step_button id="custom control 5" max_value="10"><position>424,170,444,190</position>
  <background_gfx file_ref="pics/plus.png" height="20"/></step_button>
<parameter_display id="custom control 5" max_value="10"><position>450,170,500,190</position>
  <background_gfx file_ref="pics/field.png" height="20"/><format size="10" default_color="220,220,220"/></parameter_display>
<switch type="left_to_right" min_value="0" max_value="2" name="articulation"><position>30,280,180,300</position>
  <background_gfx file_ref="pics/switch.png" height="20"/></switch>
<on_off_button id="custom button 1" default_value="true"><position>200,280,270,300</position>
  <background_gfx file_ref="pics/onoff.png" height="20"/></on_off_button>
<on_off_button id="keyswitch active/C1"><position>280,280,350,300</position>
  <background_gfx file_ref="pics/keyswitch.png" height="20"/></on_off_button>
<kick_button id="custom button 2"><position>360,280,430,300</position>
  <background_gfx file_ref="pics/kick.png" height="20"/></kick_button>
<kick_button id="small presets menu next" adress="strings/1"><position>440,280,510,300</position></kick_button>
<option_menu id="replace section menu"><position>30,320,200,340</position></option_menu>
<container name="group"><position>290,316,540,396</position><background_gfx file_ref="pics/box.png"/>
  <content>
    <text_display id="midi module/ARRANGER 1/accord"><position>10,10,120,30</position><background_gfx file_ref="pics/field.png"/>
      <format size="10" default_color="200,230,200"/></text_display>
    <knob id="custom control 6"><position>150,6,198,54</position><knob_gfx file_ref="pics/knob.png" height="48" num_images="31"/></knob>
  </content></container>
<keyboard_key note="C3, E3,G3" name="pad"><position>30,440,150,490</position><background_gfx file_ref="pics/pad.png" height="50"/>
  <get_focus>hovered = true</get_focus></keyboard_key>
<slice_keyboard_key note="D3" slice_index="2"><position>170,440,290,490</position><background_gfx file_ref="pics/pad.png" height="50"/></slice_keyboard_key>
<slice_edit><position>310,440,540,560</position><background_gfx file_ref="pics/box.png"/></slice_edit>
</content>
</panel>)";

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
