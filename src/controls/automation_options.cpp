#include "controls/automation_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/strings/conversions.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;
namespace flag = platform::option_menu;

constexpr int32_t cmd(int32_t command, int32_t argument = 0) { return command * 0x10000 + argument; }

const char* const pitch_names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const colour_names[8] = {"blue", "orange", "white", "green", "red", "violett", "yellow", "brown"};

bool in_source_range(int32_t n) { return n >= 0 && n < automation_item::source_count; }

std::string range_text(const char* format, int32_t first, int32_t last) {
    char text[64];
    std::snprintf(text, sizeof text, format, first, last);
    return text;
}

std::string marked(std::string text, bool mark) { return mark ? text + " *" : text; }

bool any_marked(const source_table& used, int32_t first, int32_t end, bool buttons_only, bool knobs_only) {
    for (int32_t i = first; i < end && i < automation_item::source_count; ++i) {
        const bool button = (i & 0x8) != 0;
        if ((buttons_only && !button) || (knobs_only && button)) continue;
        if (used[std::size_t(i)]) return true;
    }
    return false;
}

} // namespace

automation_options_ex::automation_options_ex(void* owner, automation_access* access, bool custom_learn,
                                             bool extended_entries)
    : menu_ex<int>(owner), offer_custom_learn(custom_learn), offer_extended_entries(extended_entries),
      engine(access) {
    current.target_type = automation_item::target_none;
    build();
}

automation_options_ex::~automation_options_ex() { clear_tree(); }

void automation_options_ex::set_target(const automation_item& new_target, bool custom_learn, bool extended_entries) {
    target = new_target;
    used_host_parameters.fill(0);
    used_midi_controllers.fill(0);
    used_custom_controls.fill(0);
    automation_item found[3];
    bool has[3] = {};
    for (int32_t kind = 0; kind < 3; ++kind) has[kind] = engine && engine->find_automation_assignment(target, kind, found[kind]);
    assigned_host_parameter = has[0] ? found[0].source_number : -1;
    assigned_midi_controller = has[1] ? found[1].source_number : -1;
    assigned_custom_control = has[2] ? found[2].source_number : -1;
    if (has[0])
        current = found[0];
    else if (has[1])
        current = found[1];
    else if (has[2])
        current = found[2];
    else {
        current = target;
        current.target_type = automation_item::target_none;
    }
    host_learn_pending = engine && engine->find_automation_learn(target, automation_item::kind_host);
    midi_learn_pending = engine && engine->find_automation_learn(target, automation_item::kind_midi);
    custom_learn_pending = engine && engine->find_automation_learn(target, automation_item::kind_custom);
    if (engine) {
        engine->mark_used_host_parameters(used_host_parameters);
        engine->mark_used_sources(target, automation_item::kind_midi, used_midi_controllers);
        engine->mark_used_sources(target, automation_item::kind_custom, used_custom_controls);
    }
    offer_custom_learn = custom_learn;
    offer_extended_entries = extended_entries;
}

void automation_options_ex::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_tree();
    build();
    apply_checks();
}

void automation_options_ex::item_selected(platform::option_menu::native_view*, node* item) {
    const int* value = data_of(item);
    if (value == nullptr || *value < 0 || (item->get()->flags & (flag::submenu | flag::separator))) return;
    automation_item command = target;
    command.kind = *value / command_unit;
    command.source_number = *value & 0xFFFF;
    if (engine) engine->apply_automation_command(command);
}

std::string automation_options_ex::note_name(int32_t note) {
    if (note < 0 || note > 127) return "--";
    return std::string(pitch_names[note % 12]) + std::to_string(note / 12 - 2);
}

std::string automation_options_ex::curve_label(float curve) {
    if (curve == -3.0f) return "slower 4x";
    if (curve == -2.0f) return "slower 3x";
    if (curve == -1.0f) return "slower 2x";
    if (curve == 1.0f) return "faster 2x";
    if (curve == 2.0f) return "faster 3x";
    if (curve == 3.0f) return "faster 4x";
    if (!std::isfinite(curve)) return "custom --x";
    // A stored curve may be anything: the widest float prints in well under 64 characters.
    char text[64];
    std::snprintf(text, sizeof text, "custom %.2fx", curve >= 0.0f ? double(curve) + 1.0 : double(curve) - 1.0);
    return text;
}

void automation_options_ex::clear_tree() { clear_children(items().first(), nullptr); }

void automation_options_ex::add_separator_line(node* parent) { add_item(parent, "--", -1, flag::separator); }

void automation_options_ex::build() {
    const bool layer = engine != nullptr && engine->read_custom_controls(controls_);
    const int32_t type = current.target_type;

    add_item(nullptr, "off", cmd(5));
    if (type != 0) {
        add_separator_line(nullptr);
        add_item(nullptr, "bypass", cmd(6));
        add_separator_line(nullptr);
        add_item(nullptr, "invert", cmd(7));
    }
    add_separator_line(nullptr);
    add_item(nullptr, "midi learn", cmd(3));
    add_item(nullptr, "host learn", cmd(13));
    if (offer_custom_learn) add_item(nullptr, "custom learn", cmd(14));
    add_separator_line(nullptr);

    const auto titled = [type](const char* base, int32_t assigned) {
        std::string title = base;
        if (type != 0 && assigned != -1) title += " ( " + std::to_string(assigned) + " )";
        return title;
    };
    add_source_submenu(titled("midi ctrl #", assigned_midi_controller), assigned_midi_controller, cmd(0x24),
                       cmd(1), used_midi_controllers);
    add_source_submenu(titled("host ctrl #", assigned_host_parameter), assigned_host_parameter, cmd(0x23), cmd(0),
                       used_host_parameters);
    if (offer_custom_learn) add_custom_submenu(layer);

    const int32_t index = current.parameter;
    if (offer_extended_entries && layer && index >= 0 && index < 128 && (index & 0x8) != 0)
        add_note_entries(controls_[std::size_t(index)]);
    if (type != 0 && type != automation_item::target_custom_control) add_range_submenu();
    if (type != 0) add_curve_submenu();
    if (offer_extended_entries) add_colour_entries(layer);
}

void automation_options_ex::add_source_submenu(const std::string& title, int32_t assigned, int32_t off_value,
                                               int32_t base, const source_table& used) {
    node* sub = add_submenu(nullptr, title, -1);
    if (assigned != -1) {
        add_item(sub, "off", off_value);
        add_separator_line(sub);
    }
    for (int32_t first = 0; first < automation_item::source_count; first += 10) {
        const int32_t last = std::min(first + 9, automation_item::source_count - 1);
        node* group = add_submenu(sub, marked(range_text("%2d - %2d", first, last), any_marked(used, first, last + 1, false, false)), -1);
        for (int32_t n = first; n <= last; ++n) add_item(group, marked(std::to_string(n), used[std::size_t(n)] != 0), base + n);
    }
}

std::string automation_options_ex::custom_control_title(int32_t index, bool layer) const {
    // A number from a chunk that names no control is shown as it stands.
    if (!in_source_range(index)) return std::to_string(index);
    if (layer && !controls_[std::size_t(index)].name.empty())
        return controls_[std::size_t(index)].name;
    return ((index & 0x8) != 0 ? "button " : "knob ") + std::to_string(custom_control_number(index));
}

void automation_options_ex::add_custom_submenu(bool layer) {
    std::string title = "custom ctrl #";
    if (current.target_type != 0 && assigned_custom_control != -1)
        title += " ( " + custom_control_title(assigned_custom_control, layer) + " )";
    node* sub = add_submenu(nullptr, title, -1);
    if (assigned_custom_control != -1) {
        add_item(sub, "off", cmd(0x25));
        add_separator_line(sub);
    }
    const auto add_controls = [&](node* group, int32_t first, int32_t end, bool buttons) {
        for (int32_t i = first; i < end; ++i) {
            if (((i & 0x8) != 0) != buttons) continue;
            std::string text = std::to_string(custom_control_number(i));
            const std::string& name = controls_[std::size_t(i)].name;
            if (layer && !name.empty()) {
                const std::string_view prefix = buttons ? "cust. button " : "cust. knob ";
                const bool placeholder =
                    name.size() >= prefix.size() && strings::equal_no_case(std::string_view(name).substr(0, prefix.size()), prefix);
                text += " (" + (placeholder ? std::string("- -") : name) + ")";
            }
            add_item(group, marked(text, used_custom_controls[std::size_t(i)] != 0), cmd(2, i));
        }
    };
    for (int32_t g = 0; g < 4; ++g) {
        const int32_t first = g * 32;
        const std::string label = range_text("knob # %2d - %2d", g * 16 + 1, g * 16 + 16);
        node* group = add_submenu(sub, marked(label, any_marked(used_custom_controls, first, first + 32, false, true)), -1);
        add_controls(group, first, first + 32, false);
    }
    add_separator_line(sub);
    for (int32_t g = 0; g < 4; ++g) {
        const int32_t first = 8 + g * 32;
        const int32_t end = std::min(first + 32, 128);
        const std::string label = range_text("button # %2d - %2d", g * 16 + 1, g * 16 + 16);
        node* group = add_submenu(sub, marked(label, any_marked(used_custom_controls, first, end, true, false)), -1);
        add_controls(group, first, end, true);
    }
}

void automation_options_ex::add_note_entries(const custom_control_info& control) {
    const int32_t note = control.note >= 0 && control.note <= 127 ? control.note : -1;
    add_separator_line(nullptr);
    add_item(nullptr, "bypass midi note", cmd(0x11), control.send_note != 1 ? flag::checked : 0);
    add_item(nullptr, "auto send midi note off", cmd(0x12), control.auto_note_off ? flag::checked : 0);
    node* sub = add_submenu(nullptr, "note ( " + note_name(note) + " )", -1);
    add_item(sub, " -- ", cmd(0x10, 0xFFFF), note == -1 ? flag::checked : 0);
    add_separator_line(sub);
    add_item(sub, "learn", cmd(0x13), control.note_learning ? flag::checked : 0);
    add_separator_line(sub);
    for (int32_t p = 0; p < 12; ++p) {
        const bool has_pitch = note >= 0 && note % 12 == p;
        node* pitch = add_submenu(sub, pitch_names[p], -2, has_pitch ? flag::checked : 0);
        for (int32_t k = 0; k <= 10; ++k) {
            const int32_t n = p + 12 * k;
            if (n > 127) break;
            const int32_t octave = k - 2;
            const std::string label = std::string(pitch_names[p]) + (octave < 0 ? "" : " ") + std::to_string(octave);
            add_item(pitch, label, cmd(0x10, n), n == note ? flag::checked : 0);
        }
    }
}

void automation_options_ex::add_range_submenu() {
    const bool low = current.minimum != 0.0f;
    const bool high = current.maximum != 1.0f;
    std::string title = "range";
    if (low || high) title += std::string(" ( ") + (low ? "min" : "") + (low && high ? " / " : "") + (high ? "max" : "") + " )";
    add_separator_line(nullptr);
    node* sub = add_submenu(nullptr, title, -1);
    add_item(sub, "set automation minimum value", cmd(8), low ? flag::checked : 0);
    add_item(sub, "set automation maximum value", cmd(9), high ? flag::checked : 0);
    add_separator_line(sub);
    add_item(sub, "recall automation minimum value", cmd(10), low ? 0 : flag::disabled);
    add_item(sub, "recall automation maximum value", cmd(11), high ? 0 : flag::disabled);
    add_separator_line(sub);
    add_item(sub, "reset automation range", cmd(12), low || high ? 0 : flag::disabled);
    add_separator_line(sub);
    add_item(sub, "no automation range scaling", cmd(0x22),
             current.has_flag(automation_item::flag_no_range_scaling) ? flag::checked : 0);
}

void automation_options_ex::add_curve_submenu() {
    const float curve = current.curve;
    add_separator_line(nullptr);
    node* sub = add_submenu(nullptr, curve == 0.0f ? std::string("curve") : "curve ( " + curve_label(curve) + " )", -1);
    struct preset {
        const char* label;
        int32_t value;
        float curve;
    };
    static const preset slower[] = {{" slower 4x", 0x210003, -3}, {" slower 3x", 0x210002, -2}, {" slower 2x", 0x210001, -1}};
    static const preset faster[] = {{" faster 2x", 0x210011, 1}, {" faster 3x", 0x210012, 2}, {" faster 4x", 0x210013, 3}};
    const auto add = [&](const preset& p) { add_item(sub, p.label, p.value, curve == p.curve ? flag::checked : 0); };
    for (const preset& p : slower) add(p);
    add_separator_line(sub);
    add({" linear", 0x210000, 0});
    add_separator_line(sub);
    for (const preset& p : faster) add(p);
    const bool preset_curve = curve == std::trunc(curve) && curve >= -3.0f && curve <= 3.0f;
    if (!preset_curve) {
        add_separator_line(sub);
        add_item(sub, std::string(" ").append(curve_label(curve)), 0x21001B, flag::checked | flag::disabled);
    }
    add_separator_line(sub);
    const bool symmetric = current.has_flag(automation_item::flag_symmetric_curve);
    add_item(sub, "asymetric", cmd(0x26), symmetric ? 0 : flag::checked);
    add_item(sub, "symetric", cmd(0x27), symmetric ? flag::checked : 0);
}

void automation_options_ex::add_colour_entries(bool layer) {
    add_separator_line(nullptr);
    node* sub = add_submenu(nullptr, "color", -1);
    const int32_t index = current.parameter;
    const int32_t colour = !layer ? 0 : in_source_range(index) ? controls_[std::size_t(index)].colour : -1;
    for (int32_t c = 0; c < 8; ++c) add_item(sub, colour_names[c], cmd(0xF, c), c == colour ? flag::checked : 0);
    add_separator_line(nullptr);
    add_item(nullptr, "remove assignment(s)", cmd(0x20));
}

void automation_options_ex::apply_checks() {
    const auto check = [this](int32_t value) { set_checked_path(platform::option_menu::find_item_by_int(*this, value), true); };
    if (current.target_type != 0) {
        if (in_source_range(assigned_host_parameter)) check(assigned_host_parameter);
        if (in_source_range(assigned_midi_controller)) check(cmd(1, assigned_midi_controller));
        if (in_source_range(assigned_custom_control)) check(cmd(2, assigned_custom_control));
    } else {
        check(cmd(5));
    }
    if (host_learn_pending) check(cmd(13));
    if (midi_learn_pending) check(cmd(3));
    if (custom_learn_pending) check(cmd(14));
    if (current.has_flag(automation_item::flag_bypass)) check(cmd(6));
    if (current.has_flag(automation_item::flag_invert)) check(cmd(7));
}

} // namespace VST::quendel
