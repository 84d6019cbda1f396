// The output routing menu on a real mixer: the outputs of each kind with two-digit numbers,
// the surround outputs with their layouts, the check on the channel's routing and the text
// of the closed control.
#include "editor/menus/output_options.h"

#include <gtest/gtest.h>

#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "routing_menu_fixture.h"

namespace {

using VST::quendel::output_options;
using routing_test::outputs;

struct output_case : routing_test::routing_fixture {
    explicit output_case(sampler_engine_settings settings) : routing_fixture(settings) {
        strip = mixer().find_channel(mixer().add_custom_channel(dsp::sampler::audio_channel_info(1)));
    }
    std::unique_ptr<output_options> make() { return std::make_unique<output_options>(engine, nullptr, strip); }
    int32_t output_id(int32_t kind, int32_t index) { return mixer().find_output(kind, index)->get_id(); }
    dsp::mixer::channel* strip = nullptr;
};

std::string output_numbered(const char* label, int32_t from, int32_t to, const char* indent = "  ") {
    std::string out;
    for (int32_t n = from; n <= to; ++n)
        out += std::string(indent) + "[ ] " + label + (n < 10 ? "0" : "") + std::to_string(n) + "\n";
    return out;
}

TEST(OutputOptions, TheOutputsOfEachKindAreListedWithTheHiddenRowsNeverShown) {
    output_case f(outputs(8, 8, false));
    auto m = f.make();
    f.strip->set_route(0, 0);
    EXPECT_EQ(f.opened(*m), "[ ]  (hidden)\n[ ] -- (hidden)\n[x] off\n-----\n[ ] mono >\n" +
                                output_numbered("Mono Out ", 1, 8) + "[ ] stereo >\n" +
                                output_numbered("Stereo Out ", 1, 8));
    const std::string shown = f.frame.responder.last_menu();
    EXPECT_EQ(shown.rfind("[x] off\n-----\n[ ] mono >\n", 0), 0u) << shown;
    EXPECT_EQ(m->get_text(), " -- ");
    EXPECT_EQ(routing_test::item_at(*m, "stereo / Stereo Out 03")->get()->short_label, "St. 03");
    EXPECT_EQ(routing_test::item_at(*m, "mono / Mono Out 08")->get()->short_label, "Mono 08");
}

TEST(OutputOptions, AChosenOutputIsTheRoutingItsCheckAndItsText) {
    output_case f(outputs(10, 0, false));
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "stereo / Stereo Out 10"));
    EXPECT_EQ(f.strip->get_route_kind(), 3);
    EXPECT_EQ(f.strip->get_target_id(), f.output_id(1, 9));
    EXPECT_EQ(m->get_text(), "St. 10");
    const std::string tree = f.opened(*m);
    EXPECT_NE(tree.find("[x] stereo >\n"), std::string::npos);
    EXPECT_NE(tree.find("  [x] Stereo Out 10\n"), std::string::npos);
    EXPECT_NE(tree.find("[ ] mono >\n[x] stereo"), std::string::npos) << "an empty mono submenu stays";

    ASSERT_TRUE(f.choose(*m, "off"));
    EXPECT_EQ(f.strip->get_route_kind(), 0);
    EXPECT_EQ(f.strip->get_target_id(), 0);
    EXPECT_EQ(m->get_text(), " -- ");
    EXPECT_NE(f.opened(*m).find("[x] off\n"), std::string::npos);
}

TEST(OutputOptions, SurroundOutputsCarryTheirLayout) {
    output_case f(outputs(1, 0, true));
    f.mixer().set_surround_layout(0, dsp::sampler::audio_channel_info(17));
    auto m = f.make();
    f.opened(*m);
    auto* first = routing_test::item_at(*m, "surround / Surround Out 01 (5.1 DD Film)");
    ASSERT_NE(first, nullptr) << routing_test::tree(*m);
    EXPECT_EQ(first->get()->short_label, "Surr. 01");
    ASSERT_TRUE(f.choose(*m, "surround / Surround Out 01 (5.1 DD Film)"));
    EXPECT_EQ(m->get_text(), "Surr. 01");
}

TEST(OutputOptions, ARoutingThatNamesNoOutputShowsNothingChecked) {
    output_case f(outputs(2, 2, false));
    auto m = f.make();
    const int32_t bus = f.mixer().add_bus(dsp::sampler::audio_channel_info(1));
    const struct {
        const char* what;
        int32_t kind;
        int32_t target;
    } rows[] = {
        {"a vanished channel", 3, 999},
        {"a bus, which is no output", 3, bus},
        {"the hidden mixed row", 0, -1},
        {"the hidden empty row", 0, -2},
    };
    for (const auto& r : rows) {
        f.strip->set_route(r.kind, r.target);
        EXPECT_EQ(m->get_text(), " -- ") << r.what;
        EXPECT_EQ(f.opened(*m).find("[x]"), std::string::npos) << r.what;
    }
}

TEST(OutputOptions, AStripDeletedWhileItsMenuWasOpenIsNotFound) {
    output_case f(outputs(2, 0, false));
    auto m = f.make();
    const int32_t id = f.strip->get_id();
    // Read before, as each pass reads it.
    f.strip->set_route(dsp::mixer::channel::route_to_channel, f.output_id(dsp::mixer::channel::output_stereo, 1));
    EXPECT_EQ(m->get_text(), "St. 02");
    f.mixer().remove_unused_custom_channels([&](int32_t c) { return c != id; });
    EXPECT_EQ(m->get_text(), " -- ");
    EXPECT_TRUE(f.choose(*m, "stereo / Stereo Out 02"));
    EXPECT_EQ(f.mixer().find_channel(id), nullptr);
}

} // namespace
