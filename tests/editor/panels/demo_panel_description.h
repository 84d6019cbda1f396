#pragma once
// The description and script of our demo panel (demo_panel.h paints its pictures), with no
// dependency of their own, so the fuzz targets' seeds can take them too.
namespace panel_demo {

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

} // namespace panel_demo
