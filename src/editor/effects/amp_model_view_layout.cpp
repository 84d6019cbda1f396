#include "editor/effects/amp_model_view_layout.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_control_menu.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"
#include "editor/effects/display_looks.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

namespace {

constexpr uint32_t amp_control_style = 0x100000;
constexpr int32_t amp_font_size = 8;
constexpr CColor amp_black{0, 0, 0, 255};

// Static text: a click on it passes to what lies below.
class amp_static_text : public VST::Controls::text_edit {
public:
    using text_edit::text_edit;
    bool hitTest(const CPoint&, int32_t = -1) override { return false; }
};

// A model menu that shows and stores the module's own value (value / top), besides the write
// through its automation address that reaches the host.
class amp_model_list_menu : public xml_control_menu {
public:
    amp_model_list_menu(automation_access* engine, void* owner, const automation_item& target, const char* xml,
                        int32_t top, dsp::sampler::dsp_fx_module_ex& module, int32_t parameter)
        : xml_control_menu(engine, owner, target, 0, xml, 0, top), module_(module), parameter_(parameter) {
        update();
    }
    void update() override {
        int32_t v = 0;
        if (from_target(fx_control_input(module_.get_parameter(parameter_)), v)) set_value(v);
    }
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override {
        const int* v = data_of(item);
        if (v == nullptr || *v < 0 || (item->get()->flags & (platform::option_menu::separator | platform::option_menu::submenu)) != 0)
            return;
        module_.set_parameter(parameter_, to_target(*v));
        xml_control_menu::item_selected(view, item);
        update();
    }

private:
    dsp::sampler::dsp_fx_module_ex& module_;
    int32_t parameter_;
};

CPoint amp_look_at(CCoord x, CCoord y) {
    return CPoint(amp_model_edit_view::look_origin.x + x, amp_model_edit_view::look_origin.y + y);
}

VST::Controls::text_edit* amp_make_text(const module_fx_edit_view& view, CBitmap* look, const CRect& rect,
                                        int32_t tag, const std::string& text, int32_t alignment) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    const CColor ink = view.get_colour_a();
    return new amp_static_text(rect, listener, tag, look, amp_look_at(rect.left, rect.top), 1.0, 0.0, nullptr,
                               CPoint(), nullptr, CPoint(), ink, ink, amp_black, amp_black, amp_black, 0, false, text,
                               64, view.get_font_name(), amp_font_size, CPoint(0, 0), alignment, 0, 0, nullptr,
                               CPoint(), 0, nullptr, "");
}

automation_param_display* amp_make_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                           const CRect& rect, const amp_pair_row& p,
                                           const dsp::sampler::dsp_fx_module_ex& module) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    // The field shows offset + scale x v; a typed number comes back the same way.
    const auto* entry = module.get_parameters().find(p.parameter);
    const double scale = entry ? entry->shown_scale : 100.0;
    const double offset = entry ? entry->shown_offset : 0.0;
    CBitmap* header = view.get_header_bitmap();
    const VST::Controls::menu_ref menu(view.get_automation_menu());
    const display_looks at = display_looks_for(rect);
    return new automation_param_display(
        rect, listener, p.field_tag, view.get_engine(), menu, CPoint(), control_address(view, p.parameter),
        looks.background, header, scale, offset, p.field_steps, p.field_step_offset, 10.0, header,
        amp_control_style, 2, 3, view.get_font_name(), view.get_colour_a(), looks.assigned, looks.bypassed,
        looks.learn, amp_black, amp_black, CPoint(-4, 0), amp_font_size, 1, VST::Controls::format_percent_one_decimal,
        true, amp_look_at(rect.left, rect.top), at.look, at.look, view.get_colour_b(), header,
        at.typing, nullptr, CPoint(), "", 32, amp_black, 0, 0, 0, nullptr, view.get_menu_flag() != 0,
        false);
}

automation_knob* amp_make_knob(const module_fx_edit_view& view, const filter_view_looks& looks, const CRect& rect,
                               const amp_pair_row& p) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    const VST::Controls::menu_ref menu(view.get_automation_menu());
    auto* knob = new automation_knob(rect, listener, p.knob_tag, view.get_engine(), menu, CPoint(),
                                     control_address(view, p.parameter), 53, 40, float(p.knob_steps),
                                     float(p.knob_step_offset), looks.knob_strip, looks.knob_strip, -150, 150,
                                     CPoint(), false, amp_control_style, view.get_menu_flag() != 0, false);
    knob->allow_wrap = p.selector;
    return knob;
}

} // namespace

float amp_knob_to_module(float knob, double exponent) {
    const float k = fx_control_input(knob);
    return exponent == 1.0 ? k : float(std::pow(double(k), exponent));
}

float amp_module_to_knob(float value, double inverse) {
    const float v = fx_control_input(value);
    if (inverse == 1.0) return v;
    // Squares in single precision, as the module's own values are.
    if (inverse == 2.0) return v * v;
    return float(std::pow(double(v), inverse));
}

amp_model_edit_view::amp_model_edit_view(const fx_view_args& args, dsp::sampler::dsp_fx_module_ex& module,
                                         const amp_panel_table& panel)
    : module_fx_edit_view([&] {
          // The base keeps the look's open height for the folded strip; the panel's own height
          // is set below.
          fx_view_setup s = args.base(folded_look_offset);
          s.origin = look_origin;
          return s;
      }()),
      params(&module), table(panel) {
    open_height = table.open_height;
    filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, table.preset_folder, table.type));
    // The module's name, read once.
    title = add_control(amp_make_text(*this, args.background, CRect(34, 3, 234, 13), table.text_tag,
                                      module.get_name(), 0));
    for (const amp_pair_row& p : table.pairs) {
        const CCoord x = 5 + 60 * p.column;
        const CCoord y = 100 * p.row;
        labels.push_back(
            add_control(amp_make_text(*this, args.background, CRect(x, y + 21, x + 56, y + 34), table.text_tag, p.label, 1)));
    }
    for (const amp_pair_row& p : table.pairs) {
        const CCoord x = 5 + 60 * p.column;
        const CCoord y = 100 * p.row;
        const CRect rect(x, y + 34, x + 56, y + 47);
        if (p.menu_xml) {
            // The menu stores value / top through its own address; the view writes nothing.
            memory::intrusive_ptr<amp_model_list_menu> menu(new amp_model_list_menu(
                engine, args.preset_context, control_address(*this, p.parameter), p.menu_xml, p.menu_top, module,
                p.parameter));
            fields.push_back(add_control(make_fx_menu_control(*this, rect, p.field_tag, menu.get(), "---",
                                                              menu_look_56x13, menu_look_56x13_pressed)));
        } else {
            fields.push_back(add_control(amp_make_display(*this, looks, rect, p, module)));
        }
    }
    for (const amp_pair_row& p : table.pairs) {
        const CCoord x = 13 + 60 * p.column;
        const CCoord y = 51 + 100 * p.row;
        knobs.push_back(add_control(amp_make_knob(*this, looks, CRect(x, y, x + 40, y + 40), p)));
    }
    show_controls();
    set_default_values();
    update_controls();
}

void amp_model_edit_view::show_controls() {
    const bool open = is_open();
    for (auto* c : labels) c->setVisible(open);
    for (auto* c : fields) c->setVisible(open);
    for (auto* c : knobs) c->setVisible(open);
}

void amp_model_edit_view::set_default_values() {
    for (std::size_t i = 0; i < table.pairs.size(); ++i) {
        const amp_pair_row& p = table.pairs[i];
        if (!p.menu_xml) fields[i]->setDefaultValue(p.reset);
        knobs[i]->setDefaultValue(amp_module_to_knob(p.reset, p.inverse));
    }
}

void amp_model_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < table.pairs.size(); ++i) {
        const float v = fx_control_input(params->get_parameter(table.pairs[i].parameter));
        fields[i]->setValue(v);
        knobs[i]->setValue(amp_module_to_knob(v, table.pairs[i].inverse));
        // A model menu's caption is replaced at once by the model's name.
        if (table.pairs[i].menu_xml) {
            auto* shown = static_cast<VST::Controls::vst_option_menu*>(fields[i]);
            if (platform::option_menu::menu* m = shown->get_menu()) {
                m->update();
                std::string text = m->get_text();
                if (text != shown->text) {
                    shown->text = std::move(text);
                    shown->setDirty(true);
                }
            }
        }
    }
}

VST::Controls::CVSTControl* amp_model_edit_view::find_control(int32_t tag) const {
    for (std::size_t i = 0; i < table.pairs.size(); ++i) {
        if (table.pairs[i].field_tag == tag) return fields[i];
        if (table.pairs[i].knob_tag == tag) return knobs[i];
    }
    return nullptr;
}

void amp_model_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    for (const amp_pair_row& p : table.pairs) {
        const bool field = p.field_tag == tag;
        if (!field && p.knob_tag != tag) continue;
        // A model menu has stored its choice itself.
        if (field && p.menu_xml) {
            update_controls();
            send_parameter_change(p.parameter, fx_control_input(params->get_parameter(p.parameter)));
            return;
        }
        const float w = control->getValue();
        params->set_parameter(p.parameter, field ? fx_control_input(w) : amp_knob_to_module(w, p.exponent));
        update_controls();
        send_parameter_change(p.parameter, fx_control_input(params->get_parameter(p.parameter)));
        return;
    }
}

} // namespace VST::quendel
