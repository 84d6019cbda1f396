#pragma once
// One effect view of a given class on the effect list's fixture, for the tests of the filter,
// EQ and later views: the view of one real module, its controls by tag, a user's edit of a
// control as the control reports it, the reset gesture, and what left the view as 0x10031.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/param_display_deluxe.h"
#include "effect_view_fixture.h"

namespace effect_test {

template <class View>
struct view_harness {
    template <class Module>
    explicit view_harness(std::unique_ptr<Module> made, bool skin = false) : f(skin) {
        f.add(std::move(made));
        f.show();
        f.settle();
        view = dynamic_cast<View*>(f.view(0));
        if (view) module = view->get_module();
    }
    // The module, as its own class.
    template <class Module>
    Module& as() {
        return *static_cast<Module*>(module);
    }
    VST::Controls::CVSTControl* control(int32_t tag) {
        for (VST::Controls::CVSTControl* c : view->get_controls())
            if (c->getTag() == tag) return c;
        return nullptr;
    }
    float value(int32_t tag) { return control(tag)->getValue(); }
    // A user edit of the control: its value, then the view's handler, as the control calls it.
    void edit(int32_t tag, float v) {
        VST::Controls::CVSTControl* c = control(tag);
        ASSERT_NE(c, nullptr) << "no control of tag " << tag;
        c->setValue(v);
        view->valueChanged(nullptr, c);
    }
    // The reset gesture (a Command-click) on the control.
    void reset(int32_t tag) {
        const CRect r = control(tag)->getViewSize();
        f.click(r.left + 3, r.top + 3, platform::gui::kLButton | platform::gui::kCommand);
    }
    // Types text into a display as the user does: a double click opens it for typing, the text
    // is entered and the focus leaves it.
    void type(int32_t tag, const std::string& typed) {
        auto* display = dynamic_cast<VST::quendel::automation_param_display*>(control(tag));
        ASSERT_NE(display, nullptr) << "tag " << tag << " is not a display";
        const CRect r = display->getViewSize();
        f.driver.advance_ms(600);
        f.driver.click(r.left + 10, r.top + 5);
        f.driver.advance_ms(100);
        f.driver.mouse_down(r.left + 10, r.top + 5);
        ASSERT_TRUE(display->editing);
        display->text = typed;
        display->modified = true;
        f.frame->setFocusView(nullptr);
    }
    // The text a display shows for its value.
    std::string text(int32_t tag) {
        auto* d = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(control(tag));
        if (!d || !d->stringConvert) return "<no display>";
        char buffer[VST::Controls::formatter_buffer_size] = {};
        d->stringConvert(buffer, d->convert_text, double(d->getValue()), d->display_scale, d->display_offset);
        return buffer;
    }
    // The automation address a control carries.
    automation_item target(int32_t tag) {
        VST::Controls::CVSTControl* c = control(tag);
        if (auto* d = dynamic_cast<VST::quendel::automation_param_display*>(c)) return d->target;
        if (auto* k = dynamic_cast<VST::quendel::automation_knob*>(c)) return k->target;
        if (auto* m = dynamic_cast<VST::quendel::automation_vst_option_menu*>(c)) return m->target;
        ADD_FAILURE() << "tag " << tag << " is not an automated control";
        return {};
    }
    std::vector<recording_listener::received> sent() { return f.listener.of(VST::quendel::message_parameter_change); }
    void forget_sent() { f.listener.messages.clear(); }

    effect_list_fixture f;
    View* view = nullptr;
    dsp_fx_module* module = nullptr;
};

// Folding by the fold arrow: exactly the controls of `shown_open` hide, the preset control
// stays, 0x1002B goes to the listener once; unfolding shows them again.
template <class View>
void expect_folding_hides(view_harness<View>& h, const std::vector<int32_t>& folded_tags) {
    h.forget_sent();
    const CRect fold = h.view->get_fold_button()->getViewSize();
    h.f.click(fold.left + 3, fold.top + 3);
    EXPECT_EQ(h.f.listener.of(VST::quendel::message_view_folded).size(), 1u);
    EXPECT_EQ(h.view->get_height(), 18);
    std::vector<int32_t> hidden;
    for (VST::Controls::CVSTControl* c : h.view->get_controls())
        if (!c->isVisible()) hidden.push_back(c->getTag());
    std::vector<int32_t> expected = folded_tags;
    std::sort(hidden.begin(), hidden.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
    EXPECT_TRUE(h.control(VST::quendel::module_fx_edit_view::tag_preset)->isVisible());
    h.f.click(fold.left + 3, fold.top + 3);
    EXPECT_EQ(h.f.listener.of(VST::quendel::message_view_folded).size(), 2u);
    EXPECT_EQ(h.view->get_height(), h.view->get_open_height());
}

// The same control value through the module's parameter interface and through the view's
// setter give the same stored float: the getter reads it back from each.
template <class Module, class Get>
void expect_same_as_set_parameter(const Module& by_view, std::unique_ptr<Module> by_automation, int32_t index,
                                  float x, Get get) {
    by_automation->set_parameter(index, x);
    EXPECT_EQ(get(by_view), get(*by_automation)) << "parameter " << index << " at " << x;
}

} // namespace effect_test
