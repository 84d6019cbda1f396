#include "editor/browser/browser_search_controls.h"

#include <algorithm>
#include <cstdio>

#include "controls/clip_scope.h"
#include "editor/browser/global_obl_browser_info.h"

namespace quendel {

// ---- the filters' caption -----------------------------------------------------------------------

namespace {

const char* filter_date_text(int32_t days) {
    switch (days) {
    case 7: return "last week";
    case 30: return "last month";
    case 90: return "last 3 months";
    case 360: return "last year";
    default: return nullptr;
    }
}

const char* filter_file_type_text(int32_t type) {
    switch (type) {
    case 1: return " wav";
    case 2: return " aif";
    case 3: return " ogg";
    default: return nullptr;
    }
}

// Appends to a fixed buffer; a full buffer keeps what fits. Only integers are written, so no
// locale reaches the text.
class filter_text {
public:
    void add(const char* text) {
        const int wrote = std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%s", text);
        advance(wrote);
    }
    void add_number(int32_t number, const char* after) {
        const int wrote = std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%d%s", int(number), after);
        advance(wrote);
    }
    // Hertz below 1000, else kHz with the remainder's digits up to the last that is not 0.
    void add_rate(int32_t hz) {
        if (hz < 1000) {
            add_number(hz, " Hz");
            return;
        }
        int32_t rest = hz % 1000;
        int32_t digits = 3;
        while (rest != 0 && rest % 10 == 0) {
            rest /= 10;
            --digits;
        }
        const int wrote = rest == 0 ? std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%d kHz", int(hz / 1000))
                                    : std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%d.%0*d kHz",
                                                    int(hz / 1000), int(digits), int(rest));
        advance(wrote);
    }
    std::string text() const { return std::string(buffer_, used_); }

private:
    void advance(int wrote) {
        if (wrote <= 0) return;
        used_ = std::min(sizeof buffer_ - 1, used_ + std::size_t(wrote));
    }

    char buffer_[80] = {};
    std::size_t used_ = 0;
};

} // namespace

std::string filter_caption(const browser_filter_values& f) {
    const char* file_type = filter_file_type_text(f.file_type);
    const bool audio = f.sample_rate > 0 || f.bits > 0 || f.channels > 0 || file_type;
    // Any stored day count is a date filter; one the menu does not offer has no text.
    if (!audio) {
        if (f.date_days == 0) return "all files";
        const char* date = filter_date_text(f.date_days);
        return date ? date : "";
    }
    if (f.date_days != 0) return "multiple filter";
    filter_text text;
    if (f.channels > 0) text.add_number(f.channels, " ch. ");
    if (f.bits > 0) text.add_number(f.bits, " b. ");
    if (f.sample_rate > 0) text.add_rate(f.sample_rate);
    if (file_type) text.add(file_type);
    return text.text();
}

// ---- menus --------------------------------------------------------------------------------------

namespace {

using search_filter_pair = std::pair<int, int>;

struct search_filter_row {
    const char* label;
    int category;
    int value;
    bool audio_only;
};

using search_filter_menu = browser_display_filter;

const search_filter_row search_filter_rows[] = {
    {"all files", search_filter_menu::date, 0, false},
    {"last week", search_filter_menu::date, 7, false},
    {"last month", search_filter_menu::date, 30, false},
    {"last 3 months", search_filter_menu::date, 90, false},
    {"last year", search_filter_menu::date, 360, false},
    {"--", search_filter_menu::rule, 0, true},
    {"all samplerates", search_filter_menu::sample_rate, 0, true},
    {"44.1 kHz", search_filter_menu::sample_rate, 44100, true},
    {"48 kHz", search_filter_menu::sample_rate, 48000, true},
    {"88.2 kHz", search_filter_menu::sample_rate, 88200, true},
    {"96 kHz", search_filter_menu::sample_rate, 96000, true},
    {"192 kHz", search_filter_menu::sample_rate, 192000, true},
    {"--", search_filter_menu::rule, 0, true},
    {"all bitrates", search_filter_menu::bits, 0, true},
    {"8 bit", search_filter_menu::bits, 8, true},
    {"16 bit", search_filter_menu::bits, 16, true},
    {"24 bit", search_filter_menu::bits, 24, true},
    {"32 bit", search_filter_menu::bits, 32, true},
    {"--", search_filter_menu::rule, 0, true},
    {"all channels", search_filter_menu::channels, 0, true},
    {"1 channels", search_filter_menu::channels, 1, true},
    {"2 channels", search_filter_menu::channels, 2, true},
    {"3 channels", search_filter_menu::channels, 3, true},
    {"4 channels", search_filter_menu::channels, 4, true},
    {"5 channels", search_filter_menu::channels, 5, true},
    {"6 channels", search_filter_menu::channels, 6, true},
    {"7 channels", search_filter_menu::channels, 7, true},
    {"8 channels", search_filter_menu::channels, 8, true},
    {"9 channels", search_filter_menu::channels, 9, true},
    {"--", search_filter_menu::rule, 0, true},
    {"all file types", search_filter_menu::file_type, 0, true},
    {"wav files", search_filter_menu::file_type, 1, true},
    {"aiff files", search_filter_menu::file_type, 2, true},
    {"ogg files", search_filter_menu::file_type, 3, true},
    {"--", search_filter_menu::rule, 0, false},
    {"reset all", search_filter_menu::reset, 0, false},
};

} // namespace

browser_display_filter::browser_display_filter(void* owner, global_obl_browser_info* info)
    : menu_ex<std::pair<int, int>>(owner), browser_info(info) {}

void browser_display_filter::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    if (!browser_info) return;
    const bool audio = browser_info->has_audio_filters();
    for (const search_filter_row& r : search_filter_rows) {
        if (r.audio_only && !audio) continue;
        if (r.category == rule)
            append(nullptr, std::make_unique<item_type>(r.label, platform::option_menu::separator,
                                                        search_filter_pair(r.category, r.value)));
        else
            add_item(nullptr, r.label, search_filter_pair(r.category, r.value));
    }
    const auto check = [this](int c, int v) {
        set_checked(platform::option_menu::find_item_if<search_filter_pair>(
                        *this, [&](const search_filter_pair& p) { return p.first == c && p.second == v; }),
                    true);
    };
    check(date, browser_info->get_date_filter());
    if (!audio) return;
    check(sample_rate, browser_info->get_samplerate_filter());
    check(bits, browser_info->get_bits_filter());
    check(channels, browser_info->get_channels_filter());
    check(file_type, browser_info->get_file_type_filter());
}

void browser_display_filter::item_selected(platform::option_menu::native_view* view,
                                           platform::option_menu::node* item) {
    const search_filter_pair* chosen = data_of(item);
    if (browser_info && chosen) {
        const int v = chosen->second;
        global_obl_browser_info& b = *browser_info;
        // The audio setters ignore a value outside the audio-file browser by themselves.
        switch (chosen->first) {
        case date: b.set_date_filter(v); break;
        case sample_rate: b.set_samplerate_filter(v); break;
        case bits: b.set_bits_filter(v); break;
        case channels: b.set_channels_filter(v); break;
        case file_type: b.set_file_type_filter(v); break;
        case reset:
            b.set_date_filter(0);
            b.set_samplerate_filter(0);
            b.set_bits_filter(0);
            b.set_channels_filter(0);
            b.set_file_type_filter(0);
            break;
        default: break;  // separators
        }
    }
    menu::item_selected(view, item);
}

browser_recent_searchs::browser_recent_searchs(void* owner, global_obl_browser_info* info)
    : menu_ex<std::pair<int, std::string>>(owner), browser_info(info) {}

void browser_recent_searchs::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    using pair = std::pair<int, std::string>;
    clear_children(items().first(), nullptr);
    const int32_t valid = browser_info ? browser_info->browser_type : -1;
    if (valid < 0 || valid >= global_obl_browser_info::type_count) return;
    add_item(nullptr, "Search in", pair(title, std::string()), platform::option_menu::disabled);
    add_item(nullptr, "  All", pair(all_columns, std::string()));
    std::vector<VST::Controls::browser_column> columns;
    browser_info->get_browser_display_config().get_columns(columns);
    std::stable_sort(columns.begin(), columns.end(),
                     [](const VST::Controls::browser_column& a, const VST::Controls::browser_column& b) {
                         return a.title < b.title;  // std::string compares bytes as unsigned
                     });
    for (const auto& c : columns) add_item(nullptr, "  " + c.title, pair(c.id, std::string()));
    append(nullptr, std::make_unique<item_type>("--", platform::option_menu::separator, pair(rule, std::string())));
    add_item(nullptr, "Recent Searches", pair(title, std::string()), platform::option_menu::disabled);
    for (const std::string& text : browser_info->get_recent_searches()) add_item(nullptr, "  " + text, pair(recent, text));
    append(nullptr, std::make_unique<item_type>("--", platform::option_menu::separator, pair(rule, std::string())));
    add_item(nullptr, "Clear Recent Searches", pair(clear, std::string()));
    const int32_t type = browser_info->get_search_type_filter();
    set_checked(platform::option_menu::find_item_if<pair>(*this, [type](const pair& p) { return p.first == type; }),
                true);
}

void browser_recent_searchs::item_selected(platform::option_menu::native_view* view,
                                           platform::option_menu::node* item) {
    const std::pair<int, std::string>* chosen = data_of(item);
    if (browser_info && chosen) {
        switch (chosen->first) {
        case recent:
            if (!chosen->second.empty()) browser_info->commit_search_string(chosen->second);
            break;
        case clear: browser_info->clear_recent_searches(); break;
        case title:
        case rule: break;  // never chosen: disabled and separators
        default: browser_info->set_search_type_filter(chosen->first); break;
        }
    }
    menu::item_selected(view, item);
}

// ---- filter_options_display ---------------------------------------------------------------------

filter_options_display::filter_options_display(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* pressed_bitmap,
    const CPoint& back_offset, uint32_t style_word, const CColor& back, const CColor& pressed_back,
    const std::string& font, const CColor& text, const CPoint& text_offset, int32_t size_of_font, int32_t align,
    platform::option_menu::menu* search_filter_menu, const std::string& initial_text, bool stepping, int32_t pixels,
    const CPoint& base_offset, const CPoint& pressed_offset, const CColor& pressed_text, const CPoint& disabled_offset,
    const CPoint& popup_offset, const CRect& text_area, global_obl_browser_info* info)
    : vst_option_menu(size, listener, tag, background, pressed_bitmap, back_offset, style_word, back, pressed_back,
                      font, text, text_offset, size_of_font, align, search_filter_menu, initial_text, stepping, pixels,
                      base_offset, pressed_offset, pressed_text, disabled_offset, popup_offset, text_area),
      browser_info(info) {}

browser_filter_values filter_options_display::current_filters() const {
    browser_filter_values f;
    if (!browser_info) return f;
    f.date_days = browser_info->get_date_filter();
    f.sample_rate = browser_info->get_samplerate_filter();
    f.bits = browser_info->get_bits_filter();
    f.channels = browser_info->get_channels_filter();
    f.file_type = browser_info->get_file_type_filter();
    return f;
}

void filter_options_display::draw(CDrawContext* context) {
    setDirty(false);
    draw_background(context);
    // Style bit 12 keeps the base's item text away; the caption is this control's own.
    context->setFontColor(popup_active ? pressed_text_colour : text_colour);
    context->setFont(font_name, font_size);
    draw_fitted_text(context, filter_caption(current_filters()), text_area(), false, text_align);
}

// ---- browser_search_text ------------------------------------------------------------------------

browser_search_text::browser_search_text(
    const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag, CBitmap* background,
    const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
    const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset, const CColor& text_color,
    const CColor& selected_text_color, const CColor& background_color, const CColor& selection_color,
    const CColor& extra_color, uint32_t style_word, bool is_enabled, const std::string& initial_text,
    int32_t maximum_length, const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
    int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap, const CPoint& alternative_offset,
    int32_t message, void* owner_pointer, const std::string& hint, global_obl_browser_info* info)
    : text_edit(size, nullptr, tag, background, background_offset, value_scale, value_offset, bitmap0,
                bitmap0_offset, selection_bitmap, selection_offset, text_color, selected_text_color, background_color,
                selection_color, extra_color, style_word, is_enabled, initial_text, maximum_length, font,
                size_of_font, text_offset, align, style_of_font, second_font_style, alternative_bitmap,
                alternative_offset, message, owner_pointer, hint),
      browser_info(info),
      outer_listener(listener) {
    // Set here rather than in the base's arguments: the listener part is only whole once both
    // bases are built.
    setListener(this);
}

void browser_search_text::draw_text(CDrawContext* context) {
    const bool searching = browser_info && browser_info->browser_type >= 0 &&
                           browser_info->browser_type < global_obl_browser_info::type_count &&
                           !browser_info->get_search_string().empty();
    if (searching || editing || !context) {
        text_edit::draw_text(context);
        return;
    }
    VST::Controls::clip_scope clip(context, size_);
    if (background_)
        background_->draw(context, size_, bitmap_offsets[0]);
    else {
        context->setFillColor(background_color);
        context->fillRect(size_);
    }
    context->setFont(font_name, font_size, font_style);
    context->setFontColor(text_color);
    CRect area = size_;
    area.left += bitmap_offsets[1].x;
    context->drawString(search_hint, area, false, platform::gui::kLeftText);
}

void browser_search_text::text_settled() {
    if (browser_info) browser_info->commit_search_string(text);
}

void browser_search_text::valueChanged(CDrawContext* context, CControl* control) {
    if (browser_info && control == this) browser_info->set_search_string(text);
    if (outer_listener) outer_listener->valueChanged(context, control);
}

int32_t browser_search_text::controlModifierClicked(CDrawContext* context, CControl* control, int32_t button) {
    return outer_listener ? outer_listener->controlModifierClicked(context, control, button) : 0;
}

void browser_search_text::controlBeginEdit(CDrawContext* context, CControl* control) {
    if (outer_listener) outer_listener->controlBeginEdit(context, control);
}

void browser_search_text::controlEndEdit(CDrawContext* context, CControl* control) {
    if (outer_listener) outer_listener->controlEndEdit(context, control);
}

int32_t browser_search_text::message(int32_t id, void* data) {
    return outer_listener ? outer_listener->message(id, data) : 0;
}

} // namespace quendel
