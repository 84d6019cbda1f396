#include "plugin/audio_import_chooser.h"

#include <gtest/gtest.h>

#include "engine/import/import_fixture.h"

namespace {

TEST(AudioImportChooser, WordZeroAsksTheAudioImportDialog) {
    import_test::import_rig rig;
    oberlune::audio_import_dialog_chooser chooser;
    rig.tree.back_end.queue_form_answer({2, {{"chromatic_key", "D3"}}, {{"chromatic_section_per_zone", true}}});
    rig.import(rig.wavs({"a.wav", "b.wav"}), 0, -1, 0, &chooser);
    const auto forms = rig.tree.back_end.forms_asked();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].title, "Holvo Oberlune - Audio File Import");
    const auto zones = rig.zones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].low, 62);
    EXPECT_EQ(zones[1].low, 63);
    EXPECT_EQ(rig.sections().size(), 2u);

    // Cancelled: nothing loaded.
    rig.tree.back_end.queue_form_answer({5, {}, {}});
    rig.import(rig.wavs({"c.wav"}), 0, -1, 0, &chooser);
    EXPECT_EQ(rig.zones().size(), 2u);
}

} // namespace
