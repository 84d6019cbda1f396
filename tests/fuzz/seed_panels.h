#pragma once
// Seeds of the custom panel targets: our demo panel and the hostile descriptions and scripts
// of the panel tests.
#include <string>
#include <utility>
#include <vector>

#include "editor/panels/demo_panel_description.h"

namespace fuzz_seeds {

inline std::vector<std::pair<std::string, std::string>> panel_description_seeds() {
    std::string deep = "<p>";
    for (int i = 0; i < 1990; ++i) deep += "<container><position>0,0,500,500</position><content>";
    deep += "<knob><position>0,0,20,20</position></knob>";
    for (int i = 0; i < 1990; ++i) deep += "</content></container>";
    deep += "</p>";
    std::string missing = "<p>";
    for (int i = 0; i < 20; ++i) missing += "<knob id=\"custom control 1\"><position>0,0,20,20</position><knob_gfx file_ref=\"gone.png\"/></knob>";
    missing += "</p>";
    return {
        {"demo.xml", panel_demo::demo_description},
        {"special_files.xml",
         "<p><background file_ref=\"fifo.png\"/><image><position>0,0,40,40</position><background_gfx "
         "file_ref=\"socket.png\"/></image><knob id=\"custom control 1\"><position>0,0,40,40</position><knob_gfx "
         "file_ref=\"device.png\" height=\"40\"/></knob><import_lua file_ref=\"fifo.lua\"/><import_lua "
         "file_ref=\"socket.lua\"/><import_lua file_ref=\"device.lua\"/><import_lua file_ref=\"lib.lua\"/></p>"},
        {"deep.xml", deep},
        {"missing_pictures.xml", missing},
        {"references.xml",
         "<p><background file_ref=\"../a.png\"/><image><position>0,0,40,40</position><background_gfx "
         "file_ref=\"com.files.library/../a.png\"/></image><image><position>0,0,40,40</position><background_gfx "
         "file_ref=\"/etc/passwd\"/></image><image><position>0,0,40,40</position><background_gfx>pics/b.png"
         "</background_gfx></image><import_lua file_ref=\"./lib.lua\"/><import_lua file_ref=\"lib.lua\"/></p>"},
        {"loops.xml",
         "<p><import_lua file_ref=\"loop.lua\"/><on_off_button><position>0,0,20,20</position><value_changed>while true "
         "do end</value_changed><get_focus>while true do end</get_focus></on_off_button></p>"},
        {"every_value_control.xml",
         "<p><knob id=\"volume\" value_curve=\"0\"><position>0,0,40,40</position><knob_gfx file_ref=\"a.png\" "
         "height=\"40\" num_images=\"9999\"/></knob><fader type=\"left_to_right\" animation=\"slide\"><position>0,50,200,"
         "70</position><handle_gfx file_ref=\"a.png\" width=\"-5\"/></fader><switch type=\"top_to_bottom\" "
         "max_value=\"1e30\"><position>0,80,40,200</position></switch><parameter_display id=\"pitch\"><position>0,0,"
         "60,20</position><format format=\"#,#########################\"/></parameter_display><on_off_button "
         "id=\"keyswitch active/C#-2\"><position>0,0,20,20</position></on_off_button><kick_button id=\"small presets "
         "menu next\"><position>0,0,20,20</position></kick_button><step_button type=\"decrement\"><position>0,0,20,20"
         "</position></step_button><text_display id=\"midi module/x/y\"><position>0,0,60,20</position><text_color>1,2"
         "</text_color></text_display><vu_meter id=\"output vu meter\" type=\"right_to_left\"><position>0,0,60,8"
         "</position></vu_meter></p>"},
        {"menus_and_keys.xml",
         "<p><option_menu id=\"custom control 5\" flat_edit=\"top_to_bottom\"><position>0,0,60,20</position><menu>"
         "<item option_name=\"a\" value=\"0\"/><menu option_name=\"b\"><item value=\"1\"/></menu></menu></option_menu>"
         "<keyboard_key note=\"C3, E3,G3\"><position>0,0,60,20</position><background_gfx file_ref=\"a.png\" "
         "height=\"40\"/></keyboard_key><slice_keyboard_key note=\"D3\" slice_index=\"0\"><position>0,0,60,20"
         "</position><background_gfx file_ref=\"a.png\"/></slice_keyboard_key><slice_edit><position>0,0,60,20"
         "</position><background_gfx file_ref=\"a.png\"/></slice_edit></p>"},
    };
}

inline std::vector<std::pair<std::string, std::string>> panel_script_seeds() {
    return {
        // The target imports the file a first line of this form names, beside the input.
        {"names_fifo.lua", "--file:fifo.lua\nx = 1"},
        {"names_socket.lua", "--file:socket.lua\nx = 1"},
        {"names_device.lua", "--file:device.lua\nx = 1"},
        {"controls.lua",
         "a:set_frame_size(10, 20) b:set_visible(false) v = a:get_value() a:set_value(3.2) "
         "ui_state = {clicks = 1, name = 'x', list = {1, 2, 3}} l, t, w, h = a:get_frame()"},
        {"loop.lua", "while true do end"},
        {"pcall_loop.lua", "while true do pcall(function() while true do end end) end"},
        {"cycle.lua", "ui_state = {} ui_state.me = ui_state"},
        {"sandbox.lua", "os.execute('true') io.open('/etc/passwd') require('os') string.rep('x', 1e9)"},
        {"saved_state.lua", "ui_state = {[1] = \"x\", [\"a\"] = {[\"b\"] = 0.5, }, }"},
        {"replaced_control.lua", "control = function(v) stash = v end o = control() a.x = 1"},
    };
}

} // namespace fuzz_seeds
