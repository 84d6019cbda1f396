// The name fields of the zone, alternate and legato pages as the construction makes them: while
// editing, at most 31 bytes of name whether typed or pasted, a paste cut between UTF-8
// characters, and their own members at their starting values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/platform/dialogs.h"
#include "controls/text_edit.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/section_name_field.h"
#include "engine/sampler_engine.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "ui/scripted_back_end.h"

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::Controls::text_edit;
using VST::quendel::alternate_text_edit;
using VST::quendel::legato_text_edit;
using VST::quendel::section_text_edit;

constexpr CColor text_colour{240, 240, 240, 255};
constexpr CColor edit_grey{51, 54, 56, 255};
constexpr CColor black{0, 0, 0, 255};
constexpr CColor white{255, 255, 255, 255};
constexpr int32_t limit = 31;

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

struct field_fixture {
    gui_test::gui_driver driver;
    platform::ui::scripted_back_end back_end;
    platform::ui::scoped_back_end installed{back_end};
    platform::gui::CFrame* frame =
        new platform::gui::CFrame(CRect(0, 0, 600, 450), std::make_unique<platform::gui::headless_port>(600, 450));
    sampler_engine engine{one_output(), 44100.0f, {}};
    int zones = 0;

    field_fixture() { driver.attach(frame); }
    ~field_fixture() { frame->forget(); }

    // Each field with the initial text "edit me", the limit 31 and the trailing settings 0 and
    // -1, at its place on its page; the pictures are left out.
    section_text_edit* section_field() {
        return new section_text_edit(CRect(95, 229, 420, 242), nullptr, -51, nullptr, CPoint(95, 229), 0, 0, nullptr,
                                     CPoint(), nullptr, CPoint(1, 232), text_colour, text_colour, edit_grey, black,
                                     white, 0, true, "edit me", limit, platform::gui::test_font_name, 8, CPoint(), 0,
                                     0, -1, nullptr, CPoint(), 0, nullptr, "", &zones, &engine);
    }
    alternate_text_edit* alternate_field() {
        return new alternate_text_edit(CRect(95, 5, 320, 18), nullptr, -83, nullptr, CPoint(95, 5), 0, 0, nullptr,
                                       CPoint(), nullptr, CPoint(1, 322), text_colour, text_colour, edit_grey, black,
                                       white, 0, true, "edit me", limit, platform::gui::test_font_name, 8, CPoint(),
                                       0, 0, -1, nullptr, CPoint(), 0, nullptr, "", &zones, &engine);
    }
    legato_text_edit* legato_field() {
        return new legato_text_edit(CRect(95, 417, 300, 430), nullptr, -275, nullptr, CPoint(95, 417), 0, 0, nullptr,
                                    CPoint(), nullptr, CPoint(1, 336), text_colour, text_colour, edit_grey, black,
                                    white, 0, true, "edit me", limit, platform::gui::test_font_name, 8, CPoint(), 0,
                                    0, -1, nullptr, CPoint(), 0, nullptr, "", &engine);
    }

    // In the frame, focused (editing), nothing selected and the caret at the end.
    text_edit* focus(text_edit* field) {
        frame->addView(field);
        frame->setFocusView(field);  // selects the whole text
        field->selection_start = field->selection_end = -1;
        field->caret = int32_t(field->text.size());
        return field;
    }
    void type(const std::string& characters) {
        for (char c : characters) driver.key(static_cast<unsigned char>(c));
    }
    void paste(const std::string& text) {
        platform::copy_text_to_pasteboard(text);
        driver.key('v', 0, MODIFIER_COMMAND);
    }
};

using maker = std::function<text_edit*(field_fixture&)>;
struct field_row {
    const char* name;
    maker make;
};
const field_row fields[] = {
    // The section field takes keys only while it renames a section.
    {"section name",
     [](field_fixture& f) -> text_edit* {
         section_text_edit* field = f.section_field();
         field->mode = 1;
         return field;
     }},
    // The alternate and legato fields too, while they name an entry.
    {"alternate name",
     [](field_fixture& f) -> text_edit* {
         alternate_text_edit* field = f.alternate_field();
         field->mode = 2;
         return field;
     }},
    {"legato name",
     [](field_fixture& f) -> text_edit* {
         legato_text_edit* field = f.legato_field();
         field->mode = 1;
         return field;
     }},
};

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(NameFields, RefuseA32ndCharacter) {
    for (const field_row& r : fields) {
        SCOPED_TRACE(r.name);
        field_fixture f;
        text_edit* field = f.focus(r.make(f));
        ASSERT_TRUE(field->editing);
        EXPECT_EQ(field->text, "edit me");
        f.type(repeated("x", limit - 7));
        EXPECT_EQ(field->text.size(), size_t(limit));
        f.type("y");
        EXPECT_EQ(field->text, "edit me" + repeated("x", limit - 7));
        EXPECT_EQ(field->caret, limit);
    }
}

TEST(NameFields, APastedNameIsCutBetweenCharactersWithinTheLimit) {
    const std::string umlaut = "\xC3\xA4";  // two bytes
    struct paste_row {
        const char* name;
        std::string start, pasted, expected;
    };
    const paste_row pastes[] = {
        {"two-byte characters stop before the one that would split", "", repeated(umlaut, 20), repeated(umlaut, 15)},
        {"plain text stops at the limit", "", repeated("n", 40), repeated("n", limit)},
        {"after a name already there", "edit me", repeated(umlaut, 20), "edit me" + repeated(umlaut, 12)},
        {"nothing more at the limit", repeated("n", limit), "z", repeated("n", limit)},
    };
    for (const field_row& r : fields) {
        for (const paste_row& p : pastes) {
            SCOPED_TRACE(std::string(r.name) + ": " + p.name);
            field_fixture f;
            text_edit* field = r.make(f);
            field->set_text(p.start);
            f.focus(field);
            f.paste(p.pasted);
            EXPECT_EQ(field->text, p.expected);
            EXPECT_LE(field->text.size(), size_t(limit));
        }
    }
}

TEST(NameFields, StartAsTheConstructionLeavesThem) {
    field_fixture f;
    std::unique_ptr<section_text_edit, void (*)(section_text_edit*)> section(f.section_field(),
                                                                             [](section_text_edit* v) { v->forget(); });
    EXPECT_EQ(section->mode, 0);
    EXPECT_EQ(section->section_id, 0);
    EXPECT_EQ(section->zone_owner, &f.zones);
    EXPECT_EQ(section->blink_phase, 0);
    EXPECT_EQ(section->layer, nullptr);
    EXPECT_EQ(section->engine, &f.engine);
    EXPECT_EQ(section->getTag(), -51);
    EXPECT_EQ(section->max_length, limit);

    std::unique_ptr<alternate_text_edit, void (*)(alternate_text_edit*)> alternate(
        f.alternate_field(), [](alternate_text_edit* v) { v->forget(); });
    EXPECT_EQ(alternate->mode, 0);
    EXPECT_EQ(alternate->alternate_id, 0);
    EXPECT_EQ(alternate->name_owner, &f.zones);
    EXPECT_EQ(alternate->blink_phase, 0);
    EXPECT_EQ(alternate->layer, nullptr);
    EXPECT_EQ(alternate->engine, &f.engine);

    std::unique_ptr<legato_text_edit, void (*)(legato_text_edit*)> legato(f.legato_field(),
                                                                           [](legato_text_edit* v) { v->forget(); });
    EXPECT_EQ(legato->mode, 0);
    EXPECT_EQ(legato->legato_id, 0);
    EXPECT_EQ(legato->count, 0);
    EXPECT_EQ(legato->layer, nullptr);
    EXPECT_EQ(legato->engine, &f.engine);
}

} // namespace
