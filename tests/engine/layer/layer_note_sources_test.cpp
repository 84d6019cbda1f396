// The note-off module as the source of the layer section's assignments, heard through the voices
// of a real layer: an assignment reads the module it names, and is skipped where that module has
// no value (mode 0 before the key's release, mode 1 at a release, a module switched off, an id
// no module has). "Note-off module -> volume -20..0 dB" leaves a note at 0 dB where it is skipped
// and puts it at -20 dB where the module's value is 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/note_off_dsp_module.h"
#include "playing_layer.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::layer_audio;
using dsp::sampler::note_off_dsp_module;

constexpr int32_t block = 256;
constexpr int64_t note_on = 3 * block + 17, note_off = 12 * block + 5;
// Frames where one voice alone sounds: the note's, and its release's after the note's end fade.
constexpr int64_t held_at = note_on + 2000, released_at = note_off + 800;
constexpr double skipped = 1.0, at_minus_20_db = 0.1, silent = 0.0;

// A module of the mode and times; value_at_note_on: its key struck long before (mode 1 then
// measures a long time: the value 1 with both times 0).
struct module_plan {
    int32_t mode;
    float minimum_ms, maximum_ms;
    bool struck_before;
    bool off;
};

struct row {
    const char* name;
    std::vector<module_plan> modules;
    int32_t assigned;   // index into modules, or -1: an id no module has
    int32_t destination;
    double held, released; // the note's and the release's level against the same layer without the assignment
};

// Frame f of the render with the layer so set up: the note held from note_on to note_off over
// a zone that plays it and one that plays at its release.
std::vector<float> render(const std::function<void(layer_audio&)>& set_up) {
    test_support::playing_project p;
    layer_audio& layer = p.layer();
    p.add_zone(layer, 0, 127, 60, dsp::sampler::zone::play_note_off);
    if (set_up) set_up(layer);
    for (int64_t at = 0; at < released_at + block; at += block) {
        if (note_on >= at && note_on < at + block) p.send(0x90, 60, 100, int32_t(note_on - at));
        if (note_off >= at && note_off < at + block) p.send(0x80, 60, 0, int32_t(note_off - at));
        p.block(block);
    }
    return p.left;
}

} // namespace

TEST(LayerNoteSources, TheNoteOffModuleAnswersForItsOwnAssignmentsWhereItHasAValue) {
    const row rows[] = {
        {"mode 0: skipped at a note-on, its value (0) at the release", {{0, 99000.0f, 99000.0f, false, false}}, 0,
         dsp::sampler::destination_volume, skipped, at_minus_20_db},
        {"two modules, the second's assignment: the second's value (1), mode 1 skipped at the release",
         {{1, 0.0f, 0.0f, false, false}, {1, 0.0f, 0.0f, true, false}}, 1, dsp::sampler::destination_volume, skipped,
         skipped},
        {"two modules, the first's assignment: the first's value (0)",
         {{1, 0.0f, 0.0f, false, false}, {1, 0.0f, 0.0f, true, false}}, 0, dsp::sampler::destination_volume,
         at_minus_20_db, skipped},
        {"a module switched off: skipped", {{1, 0.0f, 0.0f, false, true}}, 0, dsp::sampler::destination_volume, skipped,
         skipped},
        {"an id no module has: skipped", {{1, 0.0f, 0.0f, false, false}}, -1, dsp::sampler::destination_volume, skipped,
         skipped},
        {"the release's velocity from mode 0: its value (0) leaves the release silent",
         {{0, 99000.0f, 99000.0f, false, false}}, 0, dsp::sampler::destination_note_off, skipped, silent},
        {"the release's velocity from mode 1: skipped", {{1, 0.0f, 0.0f, false, false}}, 0,
         dsp::sampler::destination_note_off, skipped, skipped},
    };
    const std::vector<float> plain = render({});
    ASSERT_GT(plain[std::size_t(held_at)], 0.01f) << "the note sounds";
    ASSERT_GT(plain[std::size_t(released_at)], 0.01f) << "its release sounds";
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<float> heard = render([&r](layer_audio& layer) {
            std::vector<int32_t> ids;
            for (const module_plan& m : r.modules) {
                auto made = std::make_unique<note_off_dsp_module>("TIME MOD", 0, dsp::sampler::module_open, m.mode,
                                                                  m.minimum_ms, m.maximum_ms, layer.get_host_clock());
                if (m.struck_before) made->note_on_at(60, 1);
                made->set_flag(dsp::sampler::module_off, m.off);
                ids.push_back(layer.add_dsp_module(std::move(made)));
            }
            auto a = std::make_unique<dsp::sampler::dsp_modifier>();
            a->set_source_kind(dsp::sampler::source_note_off);
            a->set_source_module_id(r.assigned >= 0 ? ids[std::size_t(r.assigned)] : 99);
            a->set_destination(r.destination);
            a->set_lower(r.destination == dsp::sampler::destination_volume ? -20.0f : 0.0f);
            a->set_upper(r.destination == dsp::sampler::destination_volume ? 0.0f : 1.0f);
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
            layer.add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(a));
            layer.rebuild_structure();
        });
        EXPECT_NEAR(heard[std::size_t(held_at)] / plain[std::size_t(held_at)], r.held, 1e-3) << "the note";
        EXPECT_NEAR(heard[std::size_t(released_at)] / plain[std::size_t(released_at)], r.released, 1e-3)
            << "its release";
    }
}
