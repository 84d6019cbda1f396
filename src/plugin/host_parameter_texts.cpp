#include "plugin/host_parameter_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fx/core/parameter_values.h"

namespace oberlune {

namespace {

using dsp::sampler::automation_item;

// How a target's normalised value reads.
enum class reading {
    plain,       // the value 0..1 with three decimals
    volume,      // dB of a volume value of -120..12 dB
    level,       // dB of the velocity level, -60..0 dB
    percent,     // 0..100 % in tenths
    bipolar,     // -100..100 in whole steps
    tone,        // -100..100 in tenths
    semitones,   // -24..24 in hundredths
    transpose,   // -60..60 semitones
    velocity,    // -127..127
    milliseconds, // 0..5000 ms
    switched,    // on from 1, else off
};

struct target_text {
    const char* name;
    reading how;
};

// The layer's own values (target type 9, group 0), by row; rows without an entry read plain.
constexpr target_text layer_rows[] = {
    {"Volume", reading::volume},   {"Pan", reading::bipolar},       {"Tune", reading::semitones},
    {"Tone", reading::tone},       {"Level", reading::level},       {"Swing", reading::percent},
    {"Jitter", reading::percent},  {"VelRand", reading::percent},   {"Skip", reading::percent},
    {"Switch 9", reading::switched}, {"Switch10", reading::switched}, {"Switch11", reading::switched},
    {"Switch12", reading::switched}, {"Switch13", reading::switched}, {"Attack", reading::plain},
    {"HoldLvl", reading::plain},   {"Decay", reading::plain},       {"Sustain", reading::plain},
    {"Release", reading::plain},   {"Balance", reading::bipolar},   {"VelCurve", reading::bipolar},
    {"Transp", reading::transpose}, {"MIDIDly", reading::milliseconds}, {"VelOffs", reading::velocity},
    {"ArrMode", reading::plain},   {"ArrSync", reading::plain},     {"Keysw", reading::switched},
    {"Switch27", reading::switched},
};

// A section's parameters (target type 8), by number; the section volume is a gain ramp's
// volume of -120..12 dB.
constexpr target_text section_rows[] = {
    {"Cutoff", reading::plain},   {"Reso", reading::plain},     {"Poly", reading::plain},
    {"Attack", reading::plain},   {"AttCurve", reading::plain}, {"HoldLvl", reading::plain},
    {"HoldTime", reading::plain}, {"Decay", reading::plain},    {"DecCurve", reading::plain},
    {"Sustain", reading::plain},  {"SusTime", reading::plain},  {"Release", reading::plain},
    {"RelCurve", reading::plain}, {"StartDly", reading::plain}, {"SectVol", reading::volume},
    {"SectTrsp", reading::plain}, {"SectPan", reading::plain},  {"PolyFade", reading::plain},
    {"VoicKey", reading::plain},  {"VKFade", reading::plain},   {"OutDelay", reading::plain},
    {"SectMute", reading::switched}, {"FiltOn", reading::switched}, {"EnvOff", reading::switched},
    {"FiltType", reading::plain},
};

// The mixer channel's own values (target type 7, module 0): volume, mute, solo, pan, sends.
constexpr target_text channel_rows[] = {
    {"MixVol", reading::volume}, {"MixMute", reading::switched}, {"MixSolo", reading::switched},
    {"MixPan", reading::bipolar},
};

template <std::size_t N>
void put(std::array<char, N>& to, const char* format, auto... values) noexcept {
    std::array<char, 64> wide{};
    std::snprintf(wide.data(), wide.size(), format, values...);
    const std::size_t n = std::min(::strnlen(wide.data(), wide.size()), N - 1);
    std::memcpy(to.data(), wide.data(), n);
    std::fill(to.begin() + std::ptrdiff_t(n), to.end(), '\0');
}

// x with that many places, in the C conventions whatever the process locale (a host may run
// us under a decimal comma, where printf would write one); "+" before it when asked and x is
// above zero. "--" for a value past what the room shows.
template <std::size_t N>
void put_fixed(std::array<char, N>& to, double x, int decimals, bool plus = false) noexcept {
    std::array<char, 32> text{};
    char* at = text.data();
    if (plus && x > 0.0) *at++ = '+';
    const auto written = std::to_chars(at, text.data() + text.size() - 1, x, std::chars_format::fixed, decimals);
    put(to, "%s", written.ec == std::errc() ? text.data() : "--");
}

// A name with a number: "Send 2", "FX P12"; counted from 1 as the editor counts them.
target_text numbered(std::array<char, 9>& name, const char* stem, int32_t n, reading how) noexcept {
    put(name, "%s%d", stem, int(n));
    return {nullptr, how};
}

// The name and reading of an assignment's target; the name goes into `name` when the table
// has none.
target_text target_of(const automation_item& item, std::array<char, 9>& name) noexcept {
    const int32_t p = item.parameter;
    switch (item.target_type) {
    case automation_item::target_layer_value:
        if (item.group_id == 0) {
            if (p >= 0 && p < int32_t(std::size(layer_rows))) return layer_rows[p];
            return numbered(name, "Layer", p, reading::plain);
        }
        if (item.group_id == 1) return p == -1 ? target_text{"FltBypas", reading::switched} : numbered(name, "Flt P", p + 1, reading::plain);
        if (p == 6) return {"RevLevel", reading::percent};
        return p == -1 ? target_text{"RevBypas", reading::switched} : numbered(name, "Rev P", p + 1, reading::plain);
    case automation_item::target_section_insert:
        return p == -1 ? target_text{"FX Bypas", reading::switched} : numbered(name, "FX P", p + 1, reading::plain);
    case automation_item::target_mixer_effect:
        return p == -1 ? target_text{"MxFXByp", reading::switched} : numbered(name, "MxFX P", p + 1, reading::plain);
    case automation_item::target_mixer_parameter:
        if (p >= 0 && p < int32_t(std::size(channel_rows))) return channel_rows[p];
        return numbered(name, "Send ", p - 3, reading::volume);
    case automation_item::target_section_parameter:
        if (p >= 0 && p < int32_t(std::size(section_rows))) return section_rows[p];
        return numbered(name, "Sect P", p + 1, reading::plain);
    case automation_item::target_custom_control: return numbered(name, "Ctrl ", p + 1, reading::plain);
    case automation_item::target_section_modulation: return {"ModAmt", reading::plain};
    case automation_item::target_alternate: return {"Altern", reading::plain};
    case automation_item::target_legato: return {"Legato", reading::plain};
    case automation_item::target_layer_module: return numbered(name, "Mod P", p + 1, reading::plain);
    case automation_item::target_zone: return numbered(name, "Zone P", p + 1, reading::plain);
    default: return {"Target", reading::plain};
    }
}

void read_value(host_parameter_texts& t, reading how, float v) noexcept {
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    switch (how) {
    case reading::volume: {
        dsp::values::volume<-120, 12, 10> volume(0.0f);
        volume.set_normalized(v);
        if (volume.get_db() <= -120.0f) put(t.display, "%s", "-inf");
        else put_fixed(t.display, double(volume.get_db()), 1);
        put(t.label, "%s", "dB");
        return;
    }
    case reading::level: {
        dsp::values::volume<-60, 0, 10> level(0.0f);
        level.set_normalized(v);
        put_fixed(t.display, double(level.get_db()), 1);
        put(t.label, "%s", "dB");
        return;
    }
    case reading::percent:
        put_fixed(t.display, std::floor(double(v) * 1000.0 + 0.5) * 0.1, 1);
        put(t.label, "%s", "%");
        return;
    case reading::bipolar: put(t.display, "%d", int(std::floor(double(v) * 200.0 + 0.5)) - 100); return;
    case reading::tone: put_fixed(t.display, std::floor(double(v) * 2000.0 + 0.5) * 0.1 - 100.0, 1); return;
    case reading::semitones: {
        dsp::values::pitch<-24, 24, 100> tune(0.0f);
        tune.set_normalized(v);
        put_fixed(t.display, double(tune.get()), 2, true);
        put(t.label, "%s", "semi");
        return;
    }
    case reading::transpose:
        put(t.display, "%+d", int(std::floor(double(v) * 120.0 + 0.5)) - 60);
        put(t.label, "%s", "semi");
        return;
    case reading::velocity: put(t.display, "%+d", int(std::floor(double(v) * 254.0 + 0.5)) - 127); return;
    case reading::milliseconds: {
        dsp::values::time_frames<100> delay(0.0f, 44100.0f, 0.0f, 5000.0f);
        delay.set_normalized(v);
        put_fixed(t.display, double(delay.get_ms()), 0);
        put(t.label, "%s", "ms");
        return;
    }
    case reading::switched: put(t.display, "%s", v >= 1.0f ? "on" : "off"); return;
    case reading::plain: put_fixed(t.display, double(v), 3); return;
    }
}

// The text cut to the room: where it is longer, its spaces go first, from the first on, until
// it fits ("Vin. 33 1" reads "Vin.33 1").
void put_compact(std::array<char, 9>& to, const char* text) noexcept {
    std::array<char, 48> compact{};
    std::size_t length = ::strnlen(text, compact.size() - 1);
    std::memcpy(compact.data(), text, length);
    for (std::size_t i = 0; i < length && length > to.size() - 1;) {
        if (compact[i] == ' ') {
            std::memmove(&compact[i], &compact[i + 1], length - i);
            --length;
        } else {
            ++i;
        }
    }
    put(to, "%s", compact.data());
}

void name_effect_parameter(std::array<char, 9>& name, const dsp::sampler::effect_parameter_view& effect,
                           bool qualified) noexcept {
    if (!qualified) {
        put_compact(name, effect.parameter.data());
        return;
    }
    // The first letter of each word of the effect's short name, its instance's digits.
    std::array<char, 64> full{};
    std::size_t n = 0;
    bool word_start = true;
    for (const char c : effect.effect) {
        if (c == '\0' || n + 1 >= full.size()) break;
        if (c == ' ' || c == '.') {
            word_start = true;
            continue;
        }
        if (word_start) full[n++] = c;
        word_start = false;
    }
    for (const char c : effect.instance) {
        if (c == '\0' || n + 1 >= full.size()) break;
        if (c >= '0' && c <= '9') full[n++] = c;
    }
    if (n + 1 < full.size()) full[n++] = ' ';
    for (const char c : effect.parameter) {
        if (c == '\0' || n + 1 >= full.size()) break;
        full[n++] = c;
    }
    put_compact(name, full.data());
}

// Rounded half up to the places, so that a value reads as the effect's view reads it; adding
// 0.0 turns a -0.0 into 0.0.
double rounded_to(double x, int decimals) noexcept {
    const double scale = std::pow(10.0, decimals);
    return std::floor(x * scale + 0.5) / scale + 0.0;
}

void put_number(host_parameter_texts& t, double x, int decimals, const char* unit) noexcept {
    put_fixed(t.display, rounded_to(x, decimals), decimals);
    put(t.label, "%s", unit);
}

void read_effect_value(host_parameter_texts& t, const dsp::sampler::parameter_reading& r) noexcept {
    using form = dsp::sampler::parameter_reading;
    const double v = r.value;
    const int places = int(r.decimals);
    if (std::isnan(v) && r.form != form::label && r.form != form::switched) {
        put(t.display, "%s", "--");
        return;
    }
    switch (r.form) {
    case form::number: put_number(t, v, places, r.unit); return;
    case form::signed_number: {
        const double magnitude = rounded_to(std::fabs(v), places);
        put_fixed(t.display, v < 0.0 && magnitude > 0.0 ? -magnitude : magnitude, places, true);
        put(t.label, "%s", r.unit);
        return;
    }
    case form::number_or_text:
        if (rounded_to(v, places) == rounded_to(r.limit, places)) put_compact(t.display, r.text);
        else put_number(t, v, places, r.unit);
        return;
    case form::number_from:
        if (rounded_to(v, places) < r.limit) put_compact(t.display, r.text);
        else put_number(t, v, places, r.unit);
        return;
    case form::sized: {
        const double x = rounded_to(v, 2);
        if (std::fabs(x) < 100.0) put_fixed(t.display, x, 2);
        else if (std::fabs(x) < 1000.0) put_fixed(t.display, x, 1);
        else put_fixed(t.display, std::trunc(x) + 0.0, 0);
        put(t.label, "%s", r.unit);
        return;
    }
    case form::time: {
        const double ms = rounded_to(v, 2);
        if (std::fabs(ms) < 1000.0) {
            put_fixed(t.display, ms, std::fabs(ms) < 100.0 ? 2 : 1);
            put(t.label, "%s", "ms");
            return;
        }
        // Seconds of the time taken to whole milliseconds, in integers: no binary fraction
        // rounds the last digit the other way.
        const double whole = std::clamp(std::floor(ms + 0.5), -9.0e15, 9.0e15);
        const auto count = int64_t(std::fabs(whole));
        put(t.display, "%s%lld.%03d", whole < 0.0 ? "-" : "", static_cast<long long>(count / 1000),
            int(count % 1000));
        put(t.label, "%s", "s");
        return;
    }
    case form::pan: {
        const int d = int(std::floor(std::fabs(std::clamp(v, -1.0e6, 1.0e6)) + 0.5));
        if (d == 0) put(t.display, "%s", "< C >");
        else put(t.display, "%d %s", d, v < 0.0 ? "L" : "R");
        return;
    }
    case form::switched: put(t.display, "%s", v >= 1.0 ? "on" : "off"); return;
    case form::label: {
        // A menu's item: its control shows the short label, after the bar.
        const char* bar = std::strchr(r.text, '|');
        put_compact(t.display, bar != nullptr ? bar + 1 : r.text);
        return;
    }
    case form::control: read_value(t, reading::plain, float(v)); return;
    }
}

} // namespace

host_parameter_texts texts_of_host_parameter(int32_t number, const automation_item* assigned, float value,
                                             const dsp::sampler::effect_parameter_view* effect, bool qualified) noexcept {
    host_parameter_texts t;
    if (assigned == nullptr) {
        put(t.name, "Param%d", int(number + 1));
        read_value(t, reading::plain, value);
        return t;
    }
    if (effect != nullptr && effect->parameter[0] != '\0') {
        name_effect_parameter(t.name, *effect, qualified);
        read_effect_value(t, effect->reading);
        return t;
    }
    const target_text target = target_of(*assigned, t.name);
    if (target.name != nullptr) put(t.name, "%s", target.name);
    // The value the target has from this parameter, through the assignment's range and curve.
    read_value(t, target.how, assigned->map_forward(value));
    return t;
}

} // namespace oberlune
