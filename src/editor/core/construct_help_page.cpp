// The help page (page 8): two columns of four kick buttons, the product's documents on the left
// and the maker's web pages on the right, over the page's picture with their labels. What a
// press opens is the controller's; the construction opens nothing.
#include "editor/core/construct_help_page.h"

#include "controls/buttons.h"
#include "editor/core/construction_areas.h"

namespace VST::quendel::help_page {

namespace {

//   tag, rect, image in bitmap 2. Rows at y 120, 188, 256 and 324; the documents at x 200 (the
//   manual, its German edition, the tips and tricks, the shortcuts), the web pages at x 480.
const help_button_row help_buttons[] = {
    {-427, {200, 120, 262, 134}, document_image},
    {-428, {200, 188, 262, 202}, document_image},
    {-429, {200, 256, 262, 270}, document_image},
    {-430, {200, 324, 262, 338}, document_image},
    {-431, {480, 188, 542, 202}, web_image},
    {-435, {480, 256, 542, 270}, web_image},
    {-436, {480, 120, 542, 134}, web_image},
    {-439, {480, 324, 542, 338}, web_image},
};

void make_help_button(construction_plan& plan, const help_button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = container_id::page_8;
    s.rect = r.rect;
    s.strip = {button_bitmap, r.image};
    s.image_height = image_height;
    build_kick_button(plan, s);
}

} // namespace

std::span<const help_button_row> buttons() { return help_buttons; }

} // namespace VST::quendel::help_page

namespace VST::quendel {

void construct_help_page(construction_plan& plan) {
    for (const help_page::help_button_row& r : help_page::buttons()) help_page::make_help_button(plan, r);
}

} // namespace VST::quendel
