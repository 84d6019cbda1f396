#pragma once
// The effect-panel rig: one real module (made with the values a new insert starts from) in a
// chain at 48 kHz with a channel layout, its view in the effect list of the fixture, and the
// gestures and measurements the panel tests need: turning a control as a drag leaves it, typing,
// Command-click resets, clicks, menu choices by path, idle passes, automation writes, and blocks
// of a generated signal through the chain with their RMS per channel and their level at given
// frequencies.
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/chunks/chunk_test_support.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "effect_view_fixture.h"
#include "fx/core/render_buffers.h"
#include "menu_responder.h"
#include "ui/scripted_back_end.h"

namespace effect_test {

// A generated signal: a sine, two sines, or white noise, at the given peak.
struct test_signal {
    enum kind_t { sine, two_tone, noise } kind = sine;
    double hz = 1000.0;
    double second_hz = 0.0;
    double peak = 0.5;
};

inline std::vector<float> generate(const test_signal& s, std::size_t frames, double rate, uint32_t seed = 7) {
    std::vector<float> out(frames);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    constexpr double two_pi = 6.283185307179586;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double v = 0.0;
        switch (s.kind) {
        case test_signal::sine: v = std::sin(two_pi * s.hz * t); break;
        case test_signal::two_tone: v = 0.5 * (std::sin(two_pi * s.hz * t) + std::sin(two_pi * s.second_hz * t)); break;
        case test_signal::noise: v = uniform(random); break;
        }
        out[i] = float(s.peak * v);
    }
    return out;
}

inline double rms(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += double(x[i]) * double(x[i]);
    return x.size() > from ? std::sqrt(sum / double(x.size() - from)) : 0.0;
}

inline double decibels(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

// The amplitude of one frequency in x (Goertzel over the samples from `from`).
inline double level_at(const std::vector<float>& x, double hz, double rate, std::size_t from = 0) {
    const double w = 6.283185307179586 * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) {
        const double s0 = double(x[i]) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = double(x.size() - from);
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / n;
}

template <class View, class Module>
class effect_view_rig {
public:
    static constexpr float rate = 48000.0f;

    explicit effect_view_rig(std::unique_ptr<Module> made,
                             dsp::sampler::audio_channel_info layout = dsp::sampler::audio_channel_info(1),
                             bool skin = false, sampler_engine* engine = nullptr)
        : f(skin, 100000, true, engine) {
        f.chain.set_sample_rate(rate);
        f.chain.set_channel_info(layout);
        f.add(std::move(made));
        f.show();
        f.settle();
        view = dynamic_cast<View*>(f.view(0));
        module = view ? static_cast<Module*>(view->get_module()) : nullptr;
    }

    VST::Controls::CVSTControl* control(int32_t tag) const {
        for (VST::Controls::CVSTControl* c : view->get_controls())
            if (c->getTag() == tag) return c;
        return nullptr;
    }
    template <class Control>
    Control* control_as(int32_t tag) const {
        return dynamic_cast<Control*>(control(tag));
    }
    // Where a drag or a typed value leaves the control: its value, then its report to the view.
    void turn(int32_t tag, float value) {
        VST::Controls::CVSTControl* c = control(tag);
        c->setValue(value);
        view->valueChanged(nullptr, c);
    }
    // A double click opens the display for typing; losing the focus takes the text.
    void type(int32_t tag, const std::string& text) {
        auto* display = control_as<VST::quendel::automation_param_display>(tag);
        const CRect r = display->getViewSize();
        f.driver.advance_ms(600);
        f.driver.click(r.left + 10, r.top + 5);
        f.driver.advance_ms(100);
        f.driver.mouse_down(r.left + 10, r.top + 5);
        display->text = text;
        display->modified = true;
        f.frame->setFocusView(nullptr);
    }
    void click(int32_t tag, int32_t buttons = platform::gui::kLButton) {
        const CRect r = control(tag)->getViewSize();
        f.click(r.left + r.width() / 2, r.top + r.height() / 2, buttons);
    }
    void command_click(int32_t tag) { click(tag, platform::gui::kLButton | platform::gui::kCommand); }
    // Pops the control's menu up and chooses the item at the path ("1 / 2", "sub/item").
    void choose(int32_t tag, const std::string& path) {
        responder.choose(path);
        click(tag);
        f.driver.idle();
    }
    // The same for a label that holds the path separator (the note values "1 / 2"): the item of
    // the control's menu, chosen as the pop-up chooses it. False when the top level has none.
    bool choose_label(int32_t tag, const std::string& label) {
        auto* c = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(control(tag));
        platform::option_menu::menu* menu = c ? c->get_menu() : nullptr;
        if (!menu) return false;
        auto& items = menu->items();
        for (auto* n = items.first(); n; n = items.next_of(n)) {
            if (n->get()->label != label) continue;
            menu->item_selected(nullptr, n);
            view->valueChanged(nullptr, c);
            return true;
        }
        return false;
    }
    // The item at this place among the top level's items (separators counted), for menus
    // whose labels repeat.
    bool choose_at(int32_t tag, int index) {
        auto* c = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(control(tag));
        platform::option_menu::menu* menu = c ? c->get_menu() : nullptr;
        if (!menu) return false;
        auto& items = menu->items();
        for (auto* n = items.first(); n; n = items.next_of(n), --index) {
            if (index != 0) continue;
            menu->item_selected(nullptr, n);
            view->valueChanged(nullptr, c);
            return true;
        }
        return false;
    }
    // As automation does: the module's parameter entry through the chain (which sets the
    // changed flag the view polls).
    void automate(int32_t index, float value) { f.chain.set_module_parameter(module->get_id(), index, value); }
    void idle(int passes = 1) {
        for (int i = 0; i < passes; ++i) f.driver.idle();
    }
    size_t screen_against_full_redraw() const { return gui_test::screen_against_full_redraw(f.frame); }
    std::vector<recording_listener::received> sent() const {
        return f.listener.of(VST::quendel::message_parameter_change);
    }
    void forget_messages() { f.listener.messages.clear(); }
    std::string text_of(int32_t tag) const {
        auto* d = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(control(tag));
        if (!d || !d->stringConvert) return "";
        char text[VST::Controls::formatter_buffer_size] = {};
        d->stringConvert(text, d->convert_text, d->getValue(), d->display_scale, d->display_offset);
        return text;
    }

    // The chain's output for the input on every channel (the same signal on each, or the
    // channel's own where one is given per channel), in blocks of 64 frames.
    std::vector<std::vector<float>> process(const std::vector<std::vector<float>>& input) {
        const std::size_t channels = input.size();
        std::vector<std::vector<float>> out = input;
        dsp::sampler::render_buffers ctx(block);
        std::vector<float*> pointers(channels);
        for (std::size_t at = 0; at < out[0].size(); at += block) {
            const uint32_t n = uint32_t(std::min<std::size_t>(block, out[0].size() - at));
            for (std::size_t c = 0; c < channels; ++c) pointers[c] = out[c].data() + at;
            f.chain.process(pointers.data(), n, ctx);
        }
        return out;
    }
    std::vector<std::vector<float>> process(const test_signal& s, std::size_t frames, std::size_t channels) {
        return process(std::vector<std::vector<float>>(channels, generate(s, frames, rate)));
    }

    // A preset's settings into the module as the preset menu loads them (through the chain by
    // the module's id), then the menu's report to the view (tag 2). False when the chain refused.
    bool load_preset(const dsp_fx_module& preset) {
        std::vector<uint8_t> bytes(preset.get_chunk_size());
        if (!preset.save_chunk(bytes.data(), uint32_t(bytes.size()))) return false;
        const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
        const bool loaded = f.chain.load_module_chunk(
            module->get_id(), chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)),
            dsp::sampler::fx_load_context());
        if (VST::Controls::CVSTControl* c = control(VST::quendel::module_fx_edit_view::tag_preset))
            view->valueChanged(nullptr, c);
        return loaded;
    }

    static constexpr uint32_t block = 64;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    effect_list_fixture f;
    View* view = nullptr;
    Module* module = nullptr;
};

// What every panel's title strip does: the bypass switch (1.0 sends -1 with 1.0), the fold
// arrow (exactly 1.0 opens, 0.99 folds, each with 0x1002B) and the heights that follow it.
template <class Rig>
void expect_title_strip(Rig& rig, int32_t open_height) {
    module_fx_edit_view* view = rig.view;
    EXPECT_EQ(view->get_height(), open_height);
    rig.forget_messages();
    rig.turn(module_fx_edit_view::tag_bypass, 1.0f);
    EXPECT_TRUE(rig.module->is_bypassed());
    auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].item.parameter, -1);
    EXPECT_EQ(sent[0].item.value, 1.0f);
    EXPECT_EQ(sent[0].item.group_id, rig.module->get_id());
    rig.turn(module_fx_edit_view::tag_bypass, 0.0f);
    EXPECT_FALSE(rig.module->is_bypassed());
    EXPECT_EQ(rig.sent().back().item.value, 0.0f);
    rig.forget_messages();
    rig.turn(module_fx_edit_view::tag_fold, 0.99f);
    EXPECT_EQ(view->get_height(), module_fx_edit_view::folded_height);
    for (VST::Controls::CVSTControl* c : view->get_controls())
        EXPECT_EQ(c->isVisible(), c->getTag() <= 2) << "folded, tag " << c->getTag();
    rig.turn(module_fx_edit_view::tag_fold, 1.0f);
    EXPECT_EQ(view->get_height(), open_height);
    const auto folds = rig.f.listener.of(VST::quendel::message_view_folded);
    ASSERT_EQ(folds.size(), 2u);
    EXPECT_EQ(folds[0].data, view);
    rig.forget_messages();
}

// The tags of the view's children in order.
inline std::vector<int32_t> child_tags(const module_fx_edit_view& view) {
    std::vector<int32_t> tags;
    for (VST::Controls::CVSTControl* c : view.get_controls()) tags.push_back(c->getTag());
    return tags;
}

} // namespace effect_test
