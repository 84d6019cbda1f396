#include "editor/sample/sample_edit_menus.h"

#include <cmath>
#include <cstdio>

#include "base/strings/conversions.h"
#include "base/tools/time_code.h"
#include "editor/sample/audio_edit_view.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;

// A label with a channel number, built without a string addition g++'s Release build misjudges.
std::string info_numbered(const char* pattern, uint32_t n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

std::string info_after_slash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string format_sample_rate(int64_t r) {
    std::string text;
    if (r < 1000) {
        strings::append_number(text, r);
        return text + " Hz";
    }
    strings::append_number(text, r / 1000);
    if (const int64_t rest = r % 1000; rest != 0) {
        char digits[4] = {char('0' + rest / 100), char('0' + rest / 10 % 10), char('0' + rest % 10), 0};
        int n = 3;
        while (n > 0 && digits[n - 1] == '0') --n;
        text += '.';
        text.append(digits, std::size_t(n));
    }
    return text + " kHz";
}

std::string compose_info_line(int32_t flags, const info_line_facts& f) {
    std::string text;
    const auto field = [&](const std::string& part) {
        if (!text.empty()) text += " / ";
        text += part;
    };
    const double rate = f.sample_rate > 0.0 && std::isfinite(f.sample_rate) ? f.sample_rate : 1.0;
    if (flags & info_flags::name) field(info_after_slash(f.file_name));
    if (flags & info_flags::bit_depth) field(std::to_string(f.bits_per_sample) + " bit");
    if (flags & info_flags::sample_rate) field(format_sample_rate(int64_t(rate)));
    if (flags & info_flags::file_type) {
        static const char* const types[] = {"", "WAV", "AIFF", "OGG"};
        field(f.file_type >= 1 && f.file_type <= 3 ? types[f.file_type] : "");
    }
    if (flags & info_flags::duration) {
        tools::time_code t;
        t.from_frames(double(f.length), double(float(rate)));
        std::string d;
        strings::append_number(d, t.hours);
        d += ':';
        strings::append_number(d, t.minutes);
        d += ':';
        strings::append_number(d, t.seconds);
        d += '.';
        strings::append_number(d, t.milliseconds);
        field(d);
    }
    if (flags & info_flags::frames) field(std::to_string(uint32_t(f.length)) + " fr.");
    if (flags & info_flags::size) {
        std::string s;
        const double bytes = double(f.length) * double(f.channels) * double((f.bits_per_sample + 7) / 8);
        strings::append_fixed(s, 1, bytes / 1048576.0);
        field(s + " MB");
    }
    return text;
}

// ---- zoom menu --------------------------------------------------------------------------------

audio_zoom_options::audio_zoom_options(audio_edit_view* shown_page, void* owner) : menu_ex<int>(owner), page(shown_page) {
    add_item(nullptr, "show start", show_start);
    add_item(nullptr, "show end", show_end);
}

void audio_zoom_options::item_selected(platform::option_menu::native_view* view, node* item) {
    menu::item_selected(view, item);
    const int* value = data_of(item);
    if (!value || !page) return;
    if (*value == show_start) page->show_start();
    if (*value == show_end) page->show_end();
}

// ---- info menu --------------------------------------------------------------------------------

audio_info_display_options::audio_info_display_options(audio_edit_view* shown_page, void* owner)
    : menu_ex<std::pair<int, int>>(owner), page(shown_page) {}

void audio_info_display_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    build_items();
}

void audio_info_display_options::build_items() {
    clear_children(items().first(), nullptr);
    using platform::option_menu::checked;
    using platform::option_menu::separator;
    const auto flag = [&](const char* label, int bit) {
        add_item(nullptr, label, {bit, 0}, (flags & bit) ? checked : 0);
    };
    const auto line = [&] { add_item(nullptr, "--", {action_separator, 0}, separator); };
    flag("show name", info_flags::name);
    flag("show bitrate", info_flags::bit_depth);
    flag("show samplerate", info_flags::sample_rate);
    flag("show type", info_flags::file_type);
    flag("show time", info_flags::duration);
    flag("show sample frames", info_flags::frames);
    flag("show size", info_flags::size);
    line();
    add_item(nullptr, "show all channels", {action_all_channels, 0});
    line();
    for (uint32_t n = 1; n <= channel_count && n <= 32; ++n)
        add_item(nullptr, info_numbered("show only channel %u", n), {action_only_channel, int(1u << (n - 1))});
    line();
    for (uint32_t n = 1; n <= channel_count && n <= 32; ++n)
        add_item(nullptr, info_numbered("channel %u visible", n), {action_toggle_channel, int(1u << (n - 1))},
                 (channel_mask >> (n - 1) & 1) ? checked : 0);
    line();
    add_item(nullptr, "update audio file information", {action_update_file, 0});
    line();
    flag("slice edit", info_flags::slice_edit);
    if (flags & info_flags::slice_edit) {
        add_item(nullptr, "slice and MIDI file export", {action_export_midi, 0});
        add_item(nullptr, "slice and create MIDI file", {action_create_midi, 0});
    }
}

void audio_info_display_options::item_selected(platform::option_menu::native_view* view, node* item) {
    menu::item_selected(view, item);
    if (const std::pair<int, int>* value = data_of(item)) select(value->first, value->second);
}

void audio_info_display_options::select(int action, int argument) {
    if (!page) return;
    switch (action) {
    case action_separator: return;
    case action_update_file: page->update_audio_file_information(); return;
    case action_export_midi: page->slice_and_export_midi_file(); return;
    case action_create_midi: page->slice_and_create_midi_file(); return;
    case action_all_channels: page->set_channel_mask(~0u); return;
    case action_only_channel: page->set_channel_mask(uint32_t(argument)); return;
    case action_toggle_channel: page->toggle_channel(uint32_t(argument)); return;
    default: break;
    }
    if (action <= 0) return;
    int32_t f = page->get_info_flags();
    f = (f & action) ? (f & ~action) : (f | action);
    page->set_info_flags(f);
    flags = f;
    page->update_info_line();
    if (action == info_flags::slice_edit) page->set_slice_edit((f & info_flags::slice_edit) != 0);
}

} // namespace VST::quendel
