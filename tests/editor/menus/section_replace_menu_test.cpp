// The custom panels' section replace menu on a real layer: the named section takes the
// section a file holds and keeps its name; what cannot be replaced changes nothing.
#include "editor/menus/section_replace_menu.h"

#include <gtest/gtest.h>

#include "plugin/layer_patch.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::section_replace_menu;

constexpr int32_t cleared = 0x1003B;
const std::vector<int32_t> refreshes = {0x10000, 0x1001E, 0x10014, 0x10012};

std::vector<int32_t> cleared_then_refreshed() {
    std::vector<int32_t> all = {cleared};
    all.insert(all.end(), refreshes.begin(), refreshes.end());
    return all;
}

// A section file of one section with that polyphony.
std::string section_file(int32_t polyphony) {
    dsp::sampler::layer_audio source("source", 0);
    dsp::sampler::keygroup_settings s;
    s.name = "Stored";
    s.polyphony = polyphony;
    const int32_t id = source.add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
    std::string out;
    patch_files::create_section_file_chunk(out, source, id);
    return out;
}

struct replace_case : preset_test::preset_fixture {
    replace_case() {
        dsp::sampler::keygroup_settings s;
        s.name = "Strings";
        strings_id = layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        file("home/sections/Bright.qwis", section_file(7));
        file("home/sections/Dark.qwis", section_file(9));
        file("home/sections/Empty.qwis", "");
        file("home/sections/Broken.qwis", "sctf\x00\x00\x00\xff garbage");
    }
    std::unique_ptr<section_replace_menu> make(const std::string& name = "Strings") {
        return std::make_unique<section_replace_menu>(sources(), engine, name, &listener, "com.files.home/sections",
                                                      nullptr, "", "qwis", true);
    }
    dsp::sampler::keygroup* strings() { return layer->find_section(strings_id); }
    int32_t strings_id = 0;
};

TEST(SectionReplaceMenu, TheSectionIsReplacedAndKeepsItsNameForTheNextReplacement) {
    replace_case f;
    auto m = f.make();
    m->update();
    EXPECT_EQ(m->get_text(), "please select...");
    ASSERT_TRUE(f.choose(*m, "Bright"));
    ASSERT_NE(f.strings(), nullptr);
    EXPECT_EQ(f.strings()->polyphony.get(), 7);
    EXPECT_EQ(f.strings()->get_name(), "Strings");
    EXPECT_EQ(f.strings()->file_url, "com.files.home/sections/Bright.qwis");
    EXPECT_EQ(f.listener.messages, cleared_then_refreshed());
    m->update();
    EXPECT_EQ(m->get_text(), "Bright");
    ASSERT_TRUE(f.choose(*m, "Dark"));
    EXPECT_EQ(f.strings()->polyphony.get(), 9);
    m->update();
    EXPECT_EQ(m->get_text(), "Dark");
    EXPECT_TRUE(f.alert_texts().empty());
}

TEST(SectionReplaceMenu, WhatCannotBeReplacedChangesNothing) {
    const struct {
        const char* what;
        const char* section;
        int selected_layers;
        const char* choice;
        bool alert;
        bool messages;
        bool clear;
    } rows[] = {
        {"no layer selected", "Strings", 0, "Bright", false, false, false},
        {"two layers selected", "Strings", 2, "Bright", false, false, false},
        {"no section of that name", "strings", 1, "Bright", false, false, false},
        {"an empty file", "Strings", 1, "Empty", false, true, true},
        {"a file the reader refuses", "Strings", 1, "Broken", true, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        replace_case f;
        if (r.selected_layers == 0) f.layer->set_selected(false);
        if (r.selected_layers == 2) f.engine.new_layer()->set_selected(true), f.layer->set_selected(true);
        auto m = f.make(r.section);
        ASSERT_TRUE(f.choose(*m, r.choice));
        EXPECT_EQ(f.strings()->polyphony.get(), 1024);
        EXPECT_EQ(f.strings()->file_url, "");
        EXPECT_EQ(f.alert_texts().size(), r.alert ? 1u : 0u);
        std::vector<int32_t> expected;
        if (r.messages) expected = r.clear ? cleared_then_refreshed() : refreshes;
        EXPECT_EQ(f.listener.messages, expected);
        m->update();
        EXPECT_EQ(m->get_text(), "please select...");
    }
}

} // namespace
