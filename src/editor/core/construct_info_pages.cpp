// The information pages of the layer (page 9), the layer set (page 10) and the project (page 11):
// each page's headline, its info text with the prompt shown while it is empty, its three author
// lines with the web link's button, and its keyword, category and attribute lines; and the
// version line at the foot of the settings page. The editor's update writes the model's texts
// into the lines; a text longer than its line takes is cut there, between characters.
#include "editor/core/construct_info_pages.h"

#include "base/product_version.h"

#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"

namespace VST::quendel::info_pages {

namespace {

using VST::Controls::text_edit;

const headline_row page_headlines[] = {
    {-266, 0, "Layer Info:"},
    {-268, 1, "Layer Set Info:"},
    {-270, 2, "Project Info:"},
};

const info_text_row page_info_texts[] = {
    {-267, 0, "click here to enter your layer info text..."},
    {-269, 1, "click here to enter your layer set info text..."},
    {-271, 2, "click here to enter your project info text..."},
};

// Line j of a family on each page: the author notes, the author name (63 bytes) and the web
// link (72 pixels shorter, for its button); the keywords, categories and attributes.
constexpr CRect author_line_rects[3] = {{17, 98, 556, 109}, {17, 136, 556, 147}, {17, 174, 484, 185}};
constexpr int32_t author_line_limits[3] = {128, 63, 128};
constexpr int32_t info_line_limit = 128;

constexpr CPoint info_corner(const CRect& r) { return {r.left, r.top}; }

constexpr line_row author_line(int32_t p, int32_t j) {
    return {-382 - 3 * p - j, p, author_line_rects[j], info_corner(author_line_rects[j]), author_line_limits[j]};
}
constexpr line_row keyword_line(int32_t p, int32_t j) {
    const CRect r{17, 223 + 38 * j, 556, 234 + 38 * j};
    return {-589 - 3 * p - j, p, r, info_corner(r), info_line_limit};
}

const line_row page_author_lines[] = {
    author_line(0, 0), author_line(0, 1), author_line(0, 2), author_line(1, 0), author_line(1, 1),
    author_line(1, 2), author_line(2, 0), author_line(2, 1), author_line(2, 2),
};
const line_row page_keyword_lines[] = {
    keyword_line(0, 0), keyword_line(0, 1), keyword_line(0, 2), keyword_line(1, 0), keyword_line(1, 1),
    keyword_line(1, 2), keyword_line(2, 0), keyword_line(2, 1), keyword_line(2, 2),
};

const button_row page_web_buttons[] = {{-391, 0}, {-392, 1}, {-393, 2}};

// The version, our credits, and the build's word size.
constexpr std::string_view info_version =
    sizeof(void*) == 8 ? "Version " OBERLUNE_VERSION_TEXT " - Oberlune by Holvo, pitch and time kit by Holvo (64 bit)"
                       : "Version " OBERLUNE_VERSION_TEXT " - Oberlune by Holvo, pitch and time kit by Holvo (32 bit)";
static_assert(info_version.size() <= size_t(version_limit));

// The headlines are labels: not editable, in the first font style.
void make_headline(construction_plan& plan, const headline_row& r) {
    const bool project = r.page == 2;
    const CColor second = project ? palette(12, 2) : palette(17, 2);
    const CColor fifth = project ? palette(12, 2) : fixed_colour::white;
    auto* field = new text_edit(headline_rect, plan.listener(), r.tag, plan.bitmap(page_bitmap),
                                info_corner(headline_rect), 1.0, 0.0, nullptr, CPoint(), nullptr, CPoint(),
                                palette(12, 2), second, fixed_colour::dark_grey, fixed_colour::black, fifth, 0, false,
                                r.text, info_line_limit, construction_font, construction_font_size, CPoint(1, 0), 0, 1,
                                0, nullptr, CPoint(), 0, nullptr, "");
    plan.place(-r.tag, page_of[r.page], field);
}

text_field_spec line_spec(int32_t tag, int32_t page, const CRect& rect, const CPoint& look, int32_t limit) {
    text_field_spec s;
    s.tag = tag;
    s.into = page_of[page];
    s.rect = rect;
    s.background = {page_bitmap, look};
    s.second = selection_look;
    s.text_colour = palette(12, 2);
    s.editing_colour = palette(17, 2);
    s.fill = fixed_colour::dark_grey;
    s.selection = fixed_colour::black;
    s.fifth_colour = palette(12, 2);
    s.initial_text = "text";
    s.max_length = limit;
    s.text_offset = {3, 0};
    return s;
}

void make_info_text(construction_plan& plan, const info_text_row& r) {
    text_field_spec s = line_spec(r.tag, r.page, info_text_rect, info_corner(info_text_rect), info_line_limit);
    s.prompt = r.prompt;
    build_text_field<text_edit>(plan, s);
}

void make_web_button(construction_plan& plan, const button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = page_of[r.page];
    s.rect = web_button_rect;
    s.strip = {button_bitmap, web_button_look};
    s.image_height = web_button_image_height;
    build_kick_button(plan, s);
}

void make_version_line(construction_plan& plan) {
    auto* field = new text_edit(version_rect, plan.listener(), -367, plan.bitmap(4), info_corner(version_rect), 1.0,
                                0.0, nullptr, CPoint(), nullptr, CPoint(), palette(12, 2), palette(17, 2),
                                fixed_colour::dark_grey, fixed_colour::black, fixed_colour::white, 0, false,
                                std::string(info_version), version_limit, construction_font, construction_font_size,
                                CPoint(1, 0), 0, 0, -1, nullptr, CPoint(), 0, nullptr, "");
    plan.place(367, container_id::settings_page, field);
}

} // namespace

std::span<const headline_row> headlines() { return page_headlines; }
std::span<const info_text_row> info_texts() { return page_info_texts; }
std::span<const line_row> author_lines() { return page_author_lines; }
std::span<const line_row> keyword_lines() { return page_keyword_lines; }
std::span<const button_row> web_buttons() { return page_web_buttons; }
std::string_view version_text() { return info_version; }

void make_line(construction_plan& plan, const line_row& r) {
    build_text_field<text_edit>(plan, line_spec(r.tag, r.page, r.rect, r.look, r.max_length));
}

} // namespace VST::quendel::info_pages

namespace VST::quendel {

void construct_info_pages(construction_plan& plan) {
    using namespace info_pages;
    for (const headline_row& r : headlines()) make_headline(plan, r);
    for (const info_text_row& r : info_texts()) make_info_text(plan, r);
    for (const line_row& r : author_lines()) make_line(plan, r);
    for (const button_row& r : web_buttons()) make_web_button(plan, r);
    for (const line_row& r : keyword_lines()) make_line(plan, r);
    make_version_line(plan);
}

} // namespace VST::quendel
