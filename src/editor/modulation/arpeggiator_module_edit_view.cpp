#include "editor/modulation/arpeggiator_module_edit_view.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/value_formatters.h"
#include "editor/midi/midi_import_menus.h"
#include "editor/midi/midi_menus.h"
#include "editor/modulation/module_menus.h"
#include "engine/sampler_engine.h"
#include "gui/drag_container.h"
#include "modulation/midi_region.h"

namespace VST::quendel {

namespace {

using arp_module = dsp::sampler::arpeggiator_dsp_module;
using platform::option_menu::native_view;
using platform::option_menu::node;

constexpr uint32_t arp_view_menu_style = 0x100000;
constexpr uint32_t arp_view_automated_menu_style = 0x110000;
constexpr CColor arp_view_black{0, 0, 0, 255};

// The mode menu's items: label and value; -2 a separator.
struct arp_view_mode_row {
    const char* label;
    int32_t value;
};
constexpr arp_view_mode_row arp_view_modes[] = {
    {"none", 0},     {"up", 1},        {"down", 2},     {"up & down", 3},   {"---------", -2},
    {"up 2", 4},     {"down 2", 5},    {"up & down 2", 6}, {"---------", -2}, {"up 3", 7},
    {"down 3", 8},   {"up & down 3", 9}, {"---------", -2}, {"up 4", 10},     {"down 4", 11},
    {"up & down 4", 12}, {"---------", -2}, {"up 5", 13},  {"down 5", 14},    {"up & down 5", 15},
};

} // namespace

// ---- the mode menu -----------------------------------------------------------------------------

arpeggiator_mode_option_menu::arpeggiator_mode_option_menu(void* owner, arp_module* arpeggiator,
                                                           VST::Controls::CVSTControlListener* view_listener)
    : menu_ex<int>(owner), module(arpeggiator), listener(view_listener) {
    using namespace platform::option_menu;
    for (const arp_view_mode_row& r : arp_view_modes) {
        if (r.value == -2)
            add_item(nullptr, r.label, -2, separator);
        else
            add_item(nullptr, r.label, r.value, r.value == 0 ? int32_t(hidden) : 0);
    }
}

std::string arpeggiator_mode_option_menu::get_text() {
    if (!module) return {};
    const int32_t mode = module->get_mode();
    for (const arp_view_mode_row& r : arp_view_modes)
        if (r.value >= 0 && r.value == mode) return r.label;
    return {};
}

void arpeggiator_mode_option_menu::prepare(native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    if (!module) return;
    const int32_t mode = module->get_mode();
    if (mode < 0) return;
    if (node* n = platform::option_menu::find_item_by_int(*this, mode)) set_checked_path(n, true);
}

void arpeggiator_mode_option_menu::item_selected(native_view* view, node* item) {
    const int* value = data_of(item);
    if (module && value && *value >= 0) {
        module->set_mode(*value);
        module->set_changed(true);
    }
    menu::item_selected(view, item);
}

// ---- the view ----------------------------------------------------------------------------------

float arpeggiator_module_edit_view::speed_automation_value(int32_t speed) {
    // Speeds 0..4 are 1 x, 1/2 x, 2 x, 1/4 x, 4 x; their places slow to fast.
    constexpr int32_t places[] = {2, 1, 3, 0, 4};
    const int32_t place = speed >= 0 && speed <= 4 ? places[speed] : 2;
    return float(place) / 4.0f;
}

module_edit_view* arpeggiator_module_edit_view::create(const module_view_args& args) {
    auto* m = dynamic_cast<arp_module*>(args.module);
    return m ? new arpeggiator_module_edit_view(args, *m) : nullptr;
}

arpeggiator_module_edit_view::arpeggiator_module_edit_view(const module_view_args& args, arp_module& m)
    : module_edit_view(args, open_height_pixels, true, bypass_parameter), arpeggiator(m) {
    add_preset_control(CRect(278, 1, 329, 15), tag_presets, "Arpeggiator", CPoint(52, 701), CPoint(52, 715));

    // The menus are shared: the control takes its own reference, the holder here lets go.
    memory::intrusive_ptr<arpeggiator_loop_menu> loops(new arpeggiator_loop_menu(menu_owner));
    loops->module = &arpeggiator;
    loop_control = add_loop_menu(tag_loop, loops.get());

    const auto automated_menu = [&](const CRect& rect, int32_t tag, int32_t parameter,
                                    platform::option_menu::menu* menu, const CPoint& look, const CPoint& pressed,
                                    const char* text) {
        return add_control(new automation_vst_option_menu(
            rect, this, tag, shared_bitmap, shared_bitmap, look, arp_view_automated_menu_style, arp_view_black,
            arp_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText, menu,
            text, false, 1, look, pressed, value_colour, pressed, CPoint(), automation.access, automation.menu,
            address_of(parameter), automation.colours[0], automation.colours[1], automation.colours[2], true, false,
            true));
    };
    memory::intrusive_ptr<time_sync_menu> delays(
        new time_sync_menu(automation.access, menu_owner, address_of(8), 0, true));
    start_delay = automated_menu(CRect(162, 67, 245, 81), tag_start_delay, 8, delays.get(), CPoint(387, 730),
                                 CPoint(387, 744), "off");

    const auto spec = [](int32_t tag, const CRect& rect, int32_t parameter, double range, double minimum, double steps,
                         double drag, VST::Controls::string_convert format, const display_looks& looks,
                         const CPoint& text_offset) {
        module_display_spec s;
        s.rect = rect;
        s.tag = tag;
        s.parameter = parameter;
        s.range = range;
        s.minimum = minimum;
        s.steps = steps;
        s.drag_step = drag;
        s.format = format;
        s.looks = looks;
        s.text_offset = text_offset;
        return s;
    };
    octaves = add_control(make_display(spec(tag_octaves, CRect(167, 17, 220, 31), 5, 4, 1, 4, 1,
                                            &VST::Controls::format_integer,
                                            {CPoint(385, 701), CPoint(385, 715), CPoint(385, 715)}, CPoint(-3, -1))));
    swing = add_control(make_display(spec(tag_swing, CRect(250, 68, 328, 80), 4, 100, 0, 1000, 10,
                                          &VST::Controls::format_percent_one_decimal,
                                          {CPoint(447, 184), CPoint(447, 196), CPoint(447, 196)}, CPoint(-3, -1))));
    const VST::Controls::menu_ref shared_menu(automation.menu);
    sync = add_control(new obl_automation_on_off_button(CRect(5, 67, 63, 81), this, tag_sync, automation.access,
                                                        shared_menu, CPoint(), address_of(1), shared_bitmap, nullptr,
                                                        0, CPoint(515, 914), 14, false, true, false));

    memory::intrusive_ptr<arpeggiator_midi_speed_menu> speeds(new arpeggiator_midi_speed_menu(menu_owner, &arpeggiator));
    speed_control = automated_menu(CRect(67, 67, 158, 81), tag_speed, speed_parameter, speeds.get(), CPoint(142, 701),
                                   CPoint(142, 715), "off");
    memory::intrusive_ptr<arpeggiator_mode_option_menu> modes(
        new arpeggiator_mode_option_menu(menu_owner, &arpeggiator, this));
    mode_control = automated_menu(CRect(224, 17, 329, 31), tag_mode, mode_parameter, modes.get(), CPoint(439, 701),
                                  CPoint(439, 715), "up");

    memory::intrusive_ptr<arpeggiator_import_option_menu> files(
        new arpeggiator_import_option_menu(menu_owner, &arpeggiator, automation.menu, engine, this));
    midi_file_menu = files.get();
    midi_file = add_control(new arpeggiato_midi_import(
        files.get(), args.midi_file_colours[0], args.midi_file_colours[1], CRect(70, 42, 324, 56), this,
        tag_midi_file, shared_bitmap, shared_bitmap, CPoint(1, 730), arp_view_menu_style, arp_view_black,
        arp_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText, "import",
        false, 1, CPoint(1, 730), CPoint(1, 744), value_colour, CPoint(1, 744), CPoint(), CRect()));

    midi_out = add_control(new VST::Controls::CVSTOnOffButton(CRect(175, 1, 220, 15), this, tag_midi_out,
                                                               shared_bitmap, nullptr, 0, CPoint(256, 730), 14,
                                                               false));
    played_velocity = add_control(new VST::Controls::CVSTOnOffButton(
        CRect(5, 17, 63, 31), this, tag_played_velocity, shared_bitmap, nullptr, 0, CPoint(471, 730), 14, true));
    velocity = add_control(make_display(spec(tag_velocity, CRect(67, 17, 163, 31), 6, 254, -127, 254, 1,
                                             &VST::Controls::format_velocity_offset,
                                             {CPoint(450, 761), CPoint(450, 775), CPoint(450, 775)}, CPoint(-4, 0))));

    swing->setDefaultValue(0.0f);
    sync->setDefaultValue(0.0f);
    octaves->setDefaultValue(0.5f);
    velocity->setDefaultValue(0.5f);
    enable_controls();
    update_controls();
}

void arpeggiator_module_edit_view::update_controls() {
    update_header();
    midi_out->setValue(arpeggiator.has_option(arp_module::option_midi_out) ? 1.0f : 0.0f);
    octaves->setValue(unit((double(arpeggiator.get_octaves()) - 1.0) * 0.25));
    swing->setValue(unit(double(arpeggiator.get_swing()) * 0.01));
    sync->setValue(arpeggiator.has_option(arp_module::option_sync) ? 1.0f : 0.0f);
    played_velocity->setValue(arpeggiator.has_option(arp_module::option_fixed_velocity) ? 0.0f : 1.0f);
    velocity->setValue(unit((double(arpeggiator.get_velocity_offset()) + 127.0) / 254.0));
    midi_file->setDirty(true);
}

void arpeggiator_module_edit_view::enable_controls() {
    const bool open = is_open();
    for (platform::gui::CView* v :
         {static_cast<platform::gui::CView*>(start_delay), static_cast<platform::gui::CView*>(swing),
          static_cast<platform::gui::CView*>(sync), static_cast<platform::gui::CView*>(speed_control),
          static_cast<platform::gui::CView*>(midi_file), static_cast<platform::gui::CView*>(played_velocity),
          static_cast<platform::gui::CView*>(velocity)})
        v->setVisible(open);
    // The octaves and the order mean nothing while a file plays.
    const bool file_plays = arpeggiator.is_midi_file_mode();
    octaves->setVisible(open && !file_plays);
    mode_control->setVisible(open && !file_plays);
}

void arpeggiator_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_octaves:
        arpeggiator.set_octaves(int32_t(std::trunc(double(unit(v)) * 4.0 + 0.5)) + 1);
        arpeggiator.set_changed(true);
        update_controls();
        return;
    case tag_swing:
        arpeggiator.set_swing(float(std::trunc(double(unit(v)) * 1000.0 + 0.5) * 0.1));
        arpeggiator.set_changed(true);
        return;
    case tag_speed:
        if (automation.access)
            automation.access->set_automation_value(address_of(speed_parameter),
                                                    speed_automation_value(arpeggiator.get_speed()));
        return;
    case tag_mode:
        if (automation.access)
            automation.access->set_automation_value(address_of(mode_parameter), float(arpeggiator.get_mode()) / 15.0f);
        return;
    case tag_midi_out:
        arpeggiator.set_option(arp_module::option_midi_out, is_on(v));
        arpeggiator.set_changed(true);
        return;
    case tag_played_velocity: arpeggiator.set_option(arp_module::option_fixed_velocity, !is_on(v)); return;
    case tag_velocity:
        arpeggiator.set_velocity_offset(int32_t(std::trunc(double(unit(v)) * 254.0 + 0.5)) - 127);
        return;
    default:
        // The menus act through their menus, the sync switch through its address.
        return;
    }
}

void arpeggiator_module_edit_view::onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
void arpeggiator_module_edit_view::onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
void arpeggiator_module_edit_view::onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}

bool arpeggiator_module_edit_view::onDrop(CDrawContext*, platform::gui::CDragContainer* drag, const CPoint&) {
    const bool taken = drop_midi_file(drag, [this](const std::string& bytes, const std::string& name) {
        midi::midi_region region(960, 0);
        import_midi_bytes(bytes, region);
        if (engine) engine->reset_all_layers();
        arpeggiator_import_option_menu::assign_midi_file(arpeggiator, region, name);
    });
    if (taken) setDirty(true);
    return taken;
}

} // namespace VST::quendel
