#pragma once
// What a host shows of one parameter of an effect: the effect's and the parameter's own names,
// and the parameter's value now, in the form the effect's view shows it (a cutoff of 1344 Hz
// reads "1344" with "Hz"). Plain data of fixed size: it is taken under the locks the blocks
// take, as a bounded copy, and turned into text after them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace dsp::sampler {

class dsp_fx_module;

struct parameter_reading {
    enum form_type : uint8_t {
        control,  // the control value 0..1, three decimals: an effect that says no more
        number,   // value with `decimals` places and the unit
        signed_number,  // the same with "+" before a value above zero ("+1.50" st)
        number_or_text, // `text` where the value rounds as `limit` does ("off" at -60 dB), else a number
        number_from,    // `text` where the rounded value is below `limit` ("--"), else a number
        sized,    // two places below 100, one below 1000, whole (toward zero) from there, and the unit
        time,     // milliseconds as the views show them: two places below 100, one below 1000, then seconds
        pan,      // -100..100 as "<n> L", "< C >", "<n> R"
        switched, // "on" from 1, else "off"
        label,    // the text names the value ("24 dB", "sine"); a menu item's "long|short" shows the short
    };
    form_type form = control;
    uint8_t decimals = 0;
    double value = 0.0;
    double limit = 0.0;
    const char* unit = ""; // a literal
    const char* text = ""; // a literal, for label and the forms with a text

    static parameter_reading of_control(float x) noexcept { return {control, 3, x, 0.0, "", ""}; }
    static parameter_reading of(double value, uint8_t decimals, const char* unit) noexcept {
        return {number, decimals, value, 0.0, unit, ""};
    }
    static parameter_reading of_signed(double value, uint8_t decimals, const char* unit) noexcept {
        return {signed_number, decimals, value, 0.0, unit, ""};
    }
    // "off" (the text) where the value is the end that switches the effect's part off.
    static parameter_reading of_or_off(double value, uint8_t decimals, const char* unit, double off,
                                       const char* text = "off") noexcept {
        return {number_or_text, decimals, value, off, unit, text};
    }
    static parameter_reading of_from(double value, uint8_t decimals, const char* unit, double from,
                                     const char* text) noexcept {
        return {number_from, decimals, value, from, unit, text};
    }
    static parameter_reading of_sized(double value, const char* unit) noexcept {
        return {sized, 0, value, 0.0, unit, ""};
    }
    static parameter_reading of_time(double ms) noexcept { return {time, 0, ms, 0.0, "", ""}; }
    static parameter_reading of_pan(double position) noexcept { return {pan, 0, position, 0.0, "", ""}; }
    static parameter_reading of_switch(bool on) noexcept { return {switched, 0, on ? 1.0 : 0.0, 0.0, "", ""}; }
    static parameter_reading of_text(const char* text, int32_t index = 0) noexcept {
        return {label, 0, double(index), 0.0, "", text};
    }
    // A tempo index's note length as the tempo menus name it ("1 / 16").
    static parameter_reading of_note(int32_t tempo_index) noexcept;
    // The entry at the index of a table of literals, the control value where it has none.
    template <std::size_t N>
    static parameter_reading of_choice(const char* const (&texts)[N], int32_t index, float x) noexcept {
        if (index < 0 || std::size_t(index) >= N) return of_control(x);
        return of_text(texts[index], index);
    }
};

// One effect parameter as a host names and reads it, copied out of the effect under its
// owner's lock: the type's short name, its instance name (" 1", " 2") and the parameter's
// short name (its long one where it has none), each cut to fit. An empty parameter name: the
// effect cannot say (a hosted plug-in).
struct effect_parameter_view {
    std::array<char, 24> effect{};
    std::array<char, 8> instance{};
    std::array<char, 24> parameter{};
    parameter_reading reading;
};

// The view of parameter `index` (-1: the bypass switch) of the module.
effect_parameter_view view_of_parameter(const dsp_fx_module& module, int32_t index) noexcept;

} // namespace dsp::sampler
