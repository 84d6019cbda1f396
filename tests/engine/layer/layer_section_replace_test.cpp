#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "base/test_wait.h"
#include "engine/layer/layer_audio.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/impulse_test_support.h"
#include "fx/core/fx_factory.h"
#include "layer_fixtures.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "ui/scripted_back_end.h"

namespace {

using dsp::sampler::dsp_modifier;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;

using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

// The layer a section file gives: one envelope module, section "loaded" with an assignment
// from it and a permanent one, two zones in that section and one elsewhere.
struct loaded_layer {
    loaded_layer() {
        module = layer.add_dsp_module(
            std::make_unique<dsp::sampler::ahdsr_dsp_module>("E", 0, 0, dsp::sampler::ahdsr_settings(), 0, nullptr));
        // The loaded layer's first section is its layer section.
        section = -1;
        auto from_module = std::make_unique<dsp_modifier>();
        from_module->set_source_kind(dsp::sampler::source_ahdsr);
        from_module->set_source_module_id(module);
        auto permanent = std::make_unique<dsp_modifier>();
        permanent->set_source_kind(dsp::sampler::source_mod_wheel);
        permanent->set_flag(dsp::sampler::modifier_permanent, true);
        {
            hold h(layer.get_layer_lock());
            layer.add_section_modifier_unlocked(section, std::move(from_module));
            layer.add_section_modifier_unlocked(section, std::move(permanent));
        }
        other = layer.add_keygroup(test_support::section(0, "other"));
        layer.add_zone(test_support::audio_zone(&sample, 0, 30, 31));
        layer.add_zone(test_support::audio_zone(&sample, 0, 32, 33));
        layer.add_zone(test_support::audio_zone(&sample, other, 34, 35));
    }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"loaded", 1000};
    int32_t module = 0;
    int32_t section = 0;
    int32_t other = 0;
};

struct target_layer {
    target_layer() {
        replaced = layer.add_keygroup(test_support::section(0, "replaced"));
        keygroup& s = *layer.find_section(replaced);
        s.set_volume_db(-6.0f);
        s.set_flag(keygroup::flag_mute, true);
        s.set_flag(keygroup::flag_edit_selected, true);
        layer.add_zone(test_support::audio_zone(&sample, replaced, 60, 61));
        layer.add_zone(test_support::audio_zone(&sample, 0, 70, 71));
        layer.refresh_sections();
    }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"layer", 0};
    int32_t replaced = 0;
};

TEST(LayerSectionReplace, TheNewSectionKeepsVolumeMuteAndSelectionAndBringsItsZonesAndModules) {
    loaded_layer loaded;
    target_layer t;
    t.layer.replace_section_from_layer(t.replaced, loaded.layer, dsp::sampler::fx_load_context{});

    keygroup* s = t.layer.find_section(t.replaced);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_name(), "layer");
    EXPECT_TRUE(s->has_flag(keygroup::flag_mute));
    EXPECT_TRUE(s->has_flag(keygroup::flag_edit_selected));
    EXPECT_TRUE(s->has_flag(keygroup::flag_shown));
    EXPECT_NEAR(s->volume().get_value().get(), -6.0f, 1e-4f);

    // The module moved over under a new id; the assignment follows it.
    EXPECT_TRUE(loaded.layer.get_modules().empty());
    ASSERT_EQ(t.layer.get_modules().size(), 1u);
    const int32_t moved = t.layer.get_modules().front().get_module_id();
    EXPECT_NE(moved, loaded.module);
    ASSERT_EQ(s->modifiers().size(), 2u);
    std::set<int32_t> ids;
    int32_t from_module = 0;
    for (const dsp_modifier& a : s->modifiers()) {
        ids.insert(a.get_id());
        if (a.get_source_kind() == dsp::sampler::source_ahdsr) {
            ++from_module;
            EXPECT_EQ(a.get_source_module_id(), moved);
            EXPECT_TRUE(a.is_selected());
        }
    }
    EXPECT_EQ(from_module, 1);
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_LT(*ids.rbegin(), 1000) << "ids come from this layer's counter";

    // The old zone of the section went; the loaded section's two came, selected, new ids.
    const auto zones = t.layer.get_zones();
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0]->get_key_low(), 70);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(zones[i]->get_section_id(), t.replaced);
        EXPECT_TRUE(zones[i]->is_selected());
        EXPECT_LT(zones[i]->get_id(), 1000);
    }
    EXPECT_EQ(s->per_key[32].size(), 1u);
    EXPECT_EQ(s->per_key[60].size(), 0u);
}

TEST(LayerSectionReplace, AnUnknownSectionChangesNothing) {
    loaded_layer loaded;
    target_layer t;
    t.layer.replace_section_from_layer(4242, loaded.layer, dsp::sampler::fx_load_context{});
    EXPECT_EQ(loaded.layer.get_modules().size(), 1u);
    EXPECT_TRUE(t.layer.get_modules().empty());
    EXPECT_EQ(t.layer.find_section(t.replaced)->get_name(), "replaced");
    EXPECT_EQ(t.layer.get_zones().size(), 2u);
}

// The person behind the sample-not-found question of an effect that the new section brings:
// while asked, another thread tries to take the layer's lock (up to the hang limit: a question
// asked under the lock waits for it that long).
class person_beside_the_layer : public platform::ui::scripted_back_end {
public:
    explicit person_beside_the_layer(layer_audio& layer) : layer_(layer) {}
    ~person_beside_the_layer() override {
        for (std::thread& t : others_) t.join();
    }
    int show_alert(const platform::ui::alert& question) override {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        others_.emplace_back([this, taken] {
            hold h(layer_.get_layer_lock());
            *taken = true;
        });
        if (!testing_support::wait_until([&] { return taken->load(); })) ++asked_under_the_lock_;
        return scripted_back_end::show_alert(question);
    }
    int asked_under_the_lock() const { return asked_under_the_lock_; }

private:
    layer_audio& layer_;
    std::vector<std::thread> others_;
    int asked_under_the_lock_ = 0;
};

} // namespace

// The section's cabinet model names an impulse file that went missing: the question about it
// is asked with the layer's lock free, and the section is replaced once it is answered.
TEST(LayerSectionReplace, AnEffectsQuestionIsAskedWithTheLayersLockFree) {
    impulse_test::content content;
    dsp::sampler::impulse_model_dsp_fx_module::settings cabinet;
    cabinet.impulse_url = content.impulse("gone.wav", {impulse_test::filtered_impulse(300, 3)});
    loaded_layer loaded;
    auto module = std::make_unique<dsp::sampler::cabinet_dsp_fx_module>("cab", 0, 0, cabinet, &content.pools);
    ASSERT_TRUE(module->has_impulse_audio());
    module->release_data();
    loaded.layer.find_section(loaded.section)->effects().add_module(std::move(module));
    ASSERT_EQ(std::remove((content.tree.tmp / "home/audio files/gone.wav").c_str()), 0);

    target_layer t;
    person_beside_the_layer person(t.layer);
    platform::ui::scoped_back_end asking(person);
    quendel::filez::audio_load_context loading(content.pools, true);
    dsp::sampler::fx_load_context effects;
    effects.engine = &content.pools;
    effects.loading = &loading;
    t.layer.replace_section_from_layer(t.replaced, loaded.layer, effects);

    ASSERT_GE(person.alerts_asked().size(), 1u) << "the missing impulse is asked for";
    EXPECT_EQ(person.asked_under_the_lock(), 0);
    keygroup* s = t.layer.find_section(t.replaced);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_name(), "layer");
    EXPECT_EQ(s->effects().size(), 1u);
}
