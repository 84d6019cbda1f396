// Words typed into the level displays of every effect panel: a text that is no number never
// sets a level display to its loudest. Each panel of a new insert, on a stereo and a 5.1 chain;
// each shown display whose range ends at 0 dB; each word typed as the user types it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/param_display_deluxe.h"
#include "every_panel_alone.h"

namespace {

using namespace effect_test;

std::string shown_at(const VST::Controls::CVSTParamDisplayDeluxe& d, double value) {
    char text[VST::Controls::formatter_buffer_size] = {};
    d.stringConvert(text, d.convert_text, value, d.display_scale, d.display_offset);
    return text;
}

// Double click, the text, the focus leaves: as a person types into the display.
void type_into(effect_list_fixture& f, VST::quendel::automation_param_display& d, const std::string& typed) {
    const CRect r = d.getViewSize();
    f.driver.advance_ms(600);
    f.driver.click(r.left + 10, r.top + 5);
    f.driver.advance_ms(100);
    f.driver.mouse_down(r.left + 10, r.top + 5);
    ASSERT_TRUE(d.editing);
    d.text = typed;
    d.modified = true;
    f.frame->setFocusView(nullptr);
    f.settle();
}

TEST(EffectPanelsTypedWords, NoWordSetsALevelDisplayLouderThanItsBottom) {
    // "off" is the lo-fi's own bottom text; the others are no number and no display's text.
    const char* const words[] = {"-inf", "off", "nan", "-", "inf", "loud", " OFF "};
    int displays = 0;
    const std::size_t panels = for_each_panel_alone([&](effect_list_fixture& f, module_fx_edit_view& view) {
        for (VST::Controls::CVSTControl* c : view.get_controls()) {
            auto* d = dynamic_cast<VST::quendel::automation_param_display*>(c);
            if (!d || !d->isVisible() || !d->stringConvert) continue;
            const double bottom = d->getMin();
            if (shown_at(*d, d->getMax()) != "0.0 dB" || shown_at(*d, bottom) == "0.0 dB") continue;
            SCOPED_TRACE("tag " + std::to_string(d->getTag()) + " (" + shown_at(*d, bottom) + " to 0.0 dB)");
            ++displays;
            // A number below the range: the bottom the words must give.
            type_into(f, *d, "-500");
            const std::string lowest = shown_at(*d, d->getValue());
            EXPECT_EQ(d->getValue(), bottom);
            for (const char* word : words) {
                SCOPED_TRACE(std::string("typed \"") + word + "\"");
                d->setValue(d->getMax());
                view.valueChanged(nullptr, d);
                f.settle();
                type_into(f, *d, word);
                EXPECT_EQ(d->getValue(), bottom);
                EXPECT_EQ(shown_at(*d, d->getValue()), lowest) << "the module holds another value";
            }
        }
    });
    // The calibration, lo-fi, reference tone and surround panner among them.
    EXPECT_GE(displays, 12);
    EXPECT_EQ(panels, 2 * panel_types().size());
}

} // namespace
