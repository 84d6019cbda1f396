#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/chunks/byte_order.h"
#include "vsthost/test_plugins.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_plugin.h"

namespace {

using test_plugins::hosted;

int32_t field(const std::string& bank, std::size_t offset) {
    return static_cast<int32_t>(chunks::read_be32(reinterpret_cast<const uint8_t*>(bank.data() + offset)));
}
void set_field(std::string& bank, std::size_t offset, int32_t value) {
    chunks::write_be32(reinterpret_cast<uint8_t*>(bank.data() + offset), static_cast<uint32_t>(value));
}

// Gives the plug-in a state of its own: values in all three programs, a name in the second,
// program 2 current.
void edit(vst::vst_plugin& plugin) {
    AEffect* e = plugin.get_effect();
    e->setParameter(e, 1, 0.375f);
    plugin.dispatch(effSetProgram, 0, 1);
    e->setParameter(e, 0, 0.125f);
    e->setParameter(e, 1, 0.875f);
    plugin.set_program_name("Edited");
    plugin.dispatch(effSetProgram, 0, 2);
    e->setParameter(e, 2, 0.75f);
}

std::string state_of(vst::vst_plugin& plugin) {
    std::string bank;
    plugin.get_state(bank);
    return bank;
}

// The bank of an edited instance of the plug-in, changed by change.
std::string edited_bank(const std::string& plugin_file, const std::function<void(std::string&)>& change) {
    hosted source(plugin_file);
    edit(source.plugin);
    std::string bank = state_of(source.plugin);
    change(bank);
    return bank;
}

TEST(vst_plugin_state, a_chunk_bank_round_trips_byte_for_byte) {
    hosted a(test_plugins::sine);
    edit(a.plugin);
    const std::string bank = state_of(a.plugin);
    ASSERT_EQ(bank.size(), 160u + 8 + 3 * 40);
    EXPECT_EQ(bank.substr(0, 4), "CcnK");
    EXPECT_EQ(field(bank, 4), int32_t(bank.size() - 8));
    EXPECT_EQ(bank.substr(8, 4), "FBCh");
    EXPECT_EQ(field(bank, 12), 2);
    EXPECT_EQ(field(bank, 16), test_plugins::sine_id);
    EXPECT_EQ(field(bank, 20), 3); // the plug-in's version
    EXPECT_EQ(field(bank, 24), 3);
    EXPECT_EQ(field(bank, 28), 2);
    EXPECT_EQ(bank.substr(32, 124), std::string(124, '\0'));
    EXPECT_EQ(field(bank, 156), int32_t(bank.size() - 160));
    EXPECT_EQ(bank.substr(160, 4), "OLTS");

    hosted b(test_plugins::sine);
    b.plugin.set_state(bank.data(), bank.size());
    EXPECT_EQ(state_of(b.plugin), bank);
    EXPECT_EQ(b.plugin.dispatch(effGetProgram), 2);
}

TEST(vst_plugin_state, a_program_bank_round_trips_byte_for_byte) {
    hosted a(test_plugins::sine_programs);
    edit(a.plugin);
    const std::string bank = state_of(a.plugin);
    ASSERT_EQ(bank.size(), 156u + 3 * (56 + 12));
    EXPECT_EQ(bank.substr(0, 4), "CcnK");
    EXPECT_EQ(field(bank, 4), 3 * (56 + 12) + 148);
    EXPECT_EQ(bank.substr(8, 4), "FxBk");
    EXPECT_EQ(field(bank, 28), 2);
    const std::size_t second = 156 + 68;
    EXPECT_EQ(bank.substr(second, 4), "CcnK");
    EXPECT_EQ(field(bank, second + 4), 48 + 12);
    EXPECT_EQ(bank.substr(second + 8, 4), "FxCk");
    EXPECT_EQ(field(bank, second + 12), 1);
    EXPECT_EQ(field(bank, second + 24), 3);
    EXPECT_EQ(bank.substr(second + 28, 28), std::string("Edited") + std::string(22, '\0'));
    float first_value;
    const uint32_t bits = chunks::read_be32(reinterpret_cast<const uint8_t*>(bank.data() + second + 56));
    std::memcpy(&first_value, &bits, 4);
    EXPECT_EQ(first_value, 0.125f);
    // Reading the programs leaves the plug-in on the program it was on.
    EXPECT_EQ(a.plugin.dispatch(effGetProgram), 2);

    hosted b(test_plugins::sine_programs);
    b.plugin.set_state(bank.data(), bank.size());
    EXPECT_EQ(state_of(b.plugin), bank);
    EXPECT_EQ(b.plugin.dispatch(effGetProgram), 2);
}

struct corruption {
    const char* name;
    std::function<void(std::string&)> apply;
};

// Banks that must change nothing at all: they are not for this plug-in or do not add up.
TEST(vst_plugin_state, banks_that_do_not_fit_change_nothing) {
    const corruption cases[] = {
        {"other chunk magic", [](std::string& b) { b[0] = 'X'; }},
        {"program bank magic for a chunk plug-in", [](std::string& b) { b.replace(8, 4, "FxBk"); }},
        {"other plug-in", [](std::string& b) { set_field(b, 16, VST_FOUR_CC('a', 'b', 'c', 'd')); }},
        {"newer plug-in version", [](std::string& b) { set_field(b, 20, 4); }},
        {"chunk larger than the data", [](std::string& b) { set_field(b, 156, field(b, 156) + 1); }},
        {"negative chunk size", [](std::string& b) { set_field(b, 156, -8); }},
        {"huge chunk size", [](std::string& b) { set_field(b, 156, 0x7FFFFFFF); }},
        {"header cut short", [](std::string& b) { b.resize(158); }},
        {"nothing but a start", [](std::string& b) { b.resize(12); }},
    };
    for (const corruption& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bank = edited_bank(test_plugins::sine, c.apply);
        hosted target(test_plugins::sine);
        const std::string before = state_of(target.plugin);
        target.plugin.set_state(bank.data(), bank.size());
        EXPECT_EQ(state_of(target.plugin), before);
    }
    hosted target(test_plugins::sine);
    const std::string before = state_of(target.plugin);
    target.plugin.set_state(nullptr, 400);
    EXPECT_EQ(state_of(target.plugin), before);
}

// Program banks are read program by program; a program that does not add up ends the reading.
TEST(vst_plugin_state, program_banks_are_read_only_as_far_as_they_hold) {
    struct bank_case {
        const char* name;
        std::function<void(std::string&)> apply;
        bool first_read;  // program 0 takes the bank's values
        bool second_read; // program 1 does
    };
    const std::size_t second = 156 + 68;
    const bank_case cases[] = {
        {"whole", [](std::string&) {}, true, true},
        {"cut inside the second program", [&](std::string& b) { b.resize(second + 60); }, true, false},
        {"second program claims more values than there are",
         [&](std::string& b) { set_field(b, second + 24, 0x7FFFFFFF); }, true, false},
        {"first program's size below its values", [](std::string& b) { set_field(b, 156 + 4, 20); }, false, false},
        {"first program's size negative", [](std::string& b) { set_field(b, 156 + 4, -60); }, false, false},
        {"more programs than the plug-in has", [](std::string& b) { set_field(b, 24, 1000); }, true, true},
        {"no programs", [](std::string& b) { set_field(b, 24, 0); }, false, false},
        {"negative program count", [](std::string& b) { set_field(b, 24, -5); }, false, false},
        {"program magic for a program plug-in", [](std::string& b) { b.replace(8, 4, "FBCh"); }, false, false},
    };
    for (const bank_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bank = edited_bank(test_plugins::sine_programs, c.apply);
        hosted target(test_plugins::sine_programs);
        target.plugin.set_state(bank.data(), bank.size());
        AEffect* e = target.plugin.get_effect();
        target.plugin.dispatch(effSetProgram, 0, 0);
        EXPECT_EQ(e->getParameter(e, 1), c.first_read ? 0.375f : 0.5f);
        target.plugin.dispatch(effSetProgram, 0, 1);
        EXPECT_EQ(e->getParameter(e, 0), c.second_read ? 0.125f : 0.25f);
        std::string name;
        target.plugin.get_program_name_indexed(0, 1, name);
        EXPECT_EQ(name, c.second_read ? "Edited" : "Soft");
    }
}

TEST(vst_plugin_state, a_current_program_outside_the_plugin_is_not_selected) {
    hosted source(test_plugins::sine_programs);
    std::string bank = state_of(source.plugin);
    set_field(bank, 28, 9);
    hosted target(test_plugins::sine_programs);
    target.plugin.dispatch(effSetProgram, 0, 1);
    target.plugin.set_state(bank.data(), bank.size());
    // Reading selected each program in turn; the last one read stays.
    EXPECT_EQ(target.plugin.dispatch(effGetProgram), 2);
}

} // namespace
