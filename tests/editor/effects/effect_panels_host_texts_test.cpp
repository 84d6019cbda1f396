// What a host reads of an effect's parameter against what the effect's own panel shows of it:
// every automated display and menu of every panel, at the insert's start values and with each
// parameter at its ends and between, reads to a host as the panel's text (its unit the host's
// label), within the eight characters VST 2.4 gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/automated_control_menu.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/param_display_deluxe.h"
#include "every_panel_alone.h"
#include "fx/core/parameter_reading.h"
#include "plugin/host_parameter_texts.h"

namespace {

using namespace effect_test;

std::string display_text(const VST::Controls::CVSTParamDisplayDeluxe& d) {
    char text[VST::Controls::formatter_buffer_size] = {};
    d.stringConvert(text, d.convert_text, double(d.getValue()), d.display_scale, d.display_offset);
    return text;
}

oberlune::host_parameter_texts host_texts(const dsp_fx_module& module, int32_t parameter) {
    const dsp::sampler::effect_parameter_view view = dsp::sampler::view_of_parameter(module, parameter);
    automation_item assigned;
    assigned.target_type = automation_item::target_section_insert;
    assigned.parameter = parameter;
    return oberlune::texts_of_host_parameter(0, &assigned, 0.0f, &view);
}

// A menu's control spaces a note value out ("3  /  2"); its pop-up, and a host, do not.
std::string single_spaced(std::string text) {
    for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
    return text;
}

struct comparison_counter {
    int compared = 0;
};

// Every automated display and menu of the view that stands for one of the module's parameters.
void expect_panel_reads_as_host(effect_list_fixture& f, module_fx_edit_view& view, dsp_fx_module& module,
                                comparison_counter& counter) {
    const int32_t count = module.get_parameter_count();
    for (VST::Controls::CVSTControl* c : view.get_controls()) {
        std::string shown;
        int32_t parameter = -1;
        if (auto* d = dynamic_cast<VST::quendel::automation_param_display*>(c); d && d->stringConvert) {
            if (d->target.group_id != module.get_id()) continue;
            parameter = d->target.parameter;
            shown = display_text(*d);
        } else if (auto* m = dynamic_cast<VST::quendel::automation_vst_option_menu*>(c)) {
            if (m->target.group_id != module.get_id()) continue;
            parameter = m->target.parameter;
            if (parameter < 0 || parameter >= count) continue;
            auto* menu = dynamic_cast<VST::quendel::automated_control_menu*>(m->get_menu());
            if (menu == nullptr) continue;
            // The menu reads its value through the automation, as from the engine.
            f.automation.reading = {VST::quendel::automation_reading::has_value, module.get_parameter(parameter)};
            menu->last_flags = -1;
            menu->update();
            shown = single_spaced(menu->get_text());
        } else {
            continue;
        }
        if (parameter < 0 || parameter >= count) continue;
        SCOPED_TRACE("tag " + std::to_string(c->getTag()) + ", parameter " + std::to_string(parameter) + " (" +
                     module.get_parameter_name(parameter) + "), the panel shows \"" + shown + "\"");
        const oberlune::host_parameter_texts t = host_texts(module, parameter);
        const std::string display = t.display.data();
        const std::string label = t.label.data();
        ++counter.compared;
        // The display and the label side by side, as hosts show them.
        std::string value = shown;
        if (!label.empty() && value.size() > label.size() && value.ends_with(" " + label))
            value.resize(value.size() - label.size() - 1);
        // A text longer than a host's room reads fitted into it (the tables of each family say how).
        if (value.size() <= std::size_t(kVstMaxParamStrLen)) {
            EXPECT_EQ(label.empty() ? display : display + " " + label, shown);
        } else {
            EXPECT_FALSE(display.empty());
        }
    }
}

TEST(EffectPanelsHostTexts, EveryAutomatedDisplayAndMenuReadsToAHostAsItsPanelShowsIt) {
    comparison_counter counter;
    const std::size_t panels = for_each_panel_alone([&](effect_list_fixture& f, module_fx_edit_view& view) {
        dsp_fx_module& module = *view.get_module();
        {
            SCOPED_TRACE("at the start values");
            expect_panel_reads_as_host(f, view, module, counter);
        }
        // Each parameter in turn at its bottom, between and at its top, as a host moves it.
        for (int32_t p = 0; p < module.get_parameter_count(); ++p) {
            const float before = module.get_parameter(p);
            for (const float x : {0.0f, 0.37f, 1.0f}) {
                SCOPED_TRACE("parameter " + std::to_string(p) + " at " + std::to_string(x));
                module.set_parameter(p, x);
                f.settle();
                expect_panel_reads_as_host(f, view, module, counter);
            }
            module.set_parameter(p, before);
            f.settle();
        }
    });
    EXPECT_EQ(panels, 2 * panel_types().size());
    EXPECT_GE(counter.compared, 1000);
}

} // namespace
