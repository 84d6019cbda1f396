// The one-line field of the drawn dialogs: a press places the caret at the character edge
// nearest to it, as the font measures the text, also in texts with characters of several
// bytes and bytes that start none.
#include "gui/line_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "gui/text.h"
#include "vst/vst_interface.h"

namespace {

using namespace platform::gui;

// The caret a press at x gives by measuring every prefix of the text.
std::size_t nearest_edge(const std::string& text, CCoord x) {
    COffscreenContext measure(1, 1);
    measure.setFont(alias_font_family, line_edit::text_size);
    std::vector<std::size_t> starts;
    line_edit walk(text);
    walk.select(0, 0);
    for (std::size_t at = 0;;) {
        starts.push_back(at);
        if (at >= text.size()) break;
        modal_event right;
        right.kind = modal_event::key;
        right.virtual_key = VKEY_RIGHT;
        walk.key(right);
        at = walk.caret();
    }
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const CCoord left = measure.getStringWidth(valid_utf8(text.substr(0, starts[i])));
        const CCoord right = measure.getStringWidth(valid_utf8(text.substr(0, starts[i + 1])));
        if (x < (left + right) / 2) return starts[i];
    }
    return starts.back();
}

TEST(LineEdit, APressPlacesTheCaretAtTheNearestCharacterEdge) {
    const CRect field(10, 10, 4000, 30);
    const std::vector<std::string> texts = {
        "/home/take 1.wav",
        "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb9 end",  // two, three and four bytes a character
        "bad \xff\xfe bytes \xe2\x82 cut",                        // no character, and a cut one
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        for (CCoord x : {CCoord(0), CCoord(14), CCoord(15), CCoord(21), CCoord(33), CCoord(60), CCoord(97),
                         CCoord(150), CCoord(3000)}) {
            SCOPED_TRACE(x);
            line_edit edit(text);
            modal_event press;
            press.kind = modal_event::mouse_down;
            press.where = CPoint(x, 20);
            edit.press(press, field, false);
            EXPECT_EQ(edit.caret(), nearest_edge(text, x - field.left - line_edit::padding));
            EXPECT_FALSE(edit.has_selection());
        }
    }
}

} // namespace
