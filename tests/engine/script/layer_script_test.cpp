// The layer's update scripts: every entry newer than the layer's update version runs once, in
// ascending order, each in an engine of its own; a script that fails is not applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance_engine.h"

namespace {

using dsp::sampler::layer_update_entry;

class layer_update_test : public ::testing::Test {
protected:
    layer_update_test()
        : access_(files::filepath(), files::filepath(tmp_.folder("home")), files::filepath(), files::filepath(),
                  files::filepath(), files::filepath(), nullptr) {}

    // An entry whose script appends its version to custom control 0's name.
    layer_update_entry entry(const std::string& version, bool encrypted = false, std::string body = {}) {
        const std::string file = "u" + version + ".lua";
        if (body.empty()) body = "local c = layer.custom_control_config(0) c.name = c.name .. '|" + version + "'";
        if (encrypted) dsp::sampler::descramble_script(body.data(), body.size());
        tmp_.file("home/" + file, body);
        return {dsp::sampler::parse_version(version), "com.files.home/" + file, encrypted};
    }
    std::string suffix() const {
        const std::string& name = layer_.get_custom_control(0).name;
        return name.substr(std::min(name.find('|'), name.size()));
    }

    testing_support::temp_folder tmp_;
    files::file_access access_;
    dsp::sampler::layer_audio layer_{"layer", 0};
};

TEST_F(layer_update_test, NewerEntriesRunInOrderOnce) {
    layer_.set_update_version("1.0.1");
    const std::vector<layer_update_entry> entries = {entry("1.0.0"), entry("1.0.1"), entry("1.0.2"), entry("1.1", true)};
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(suffix(), "|1.0.2|1.1");
    EXPECT_EQ(layer_.get_update_version(), "1.1.0.0");
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(suffix(), "|1.0.2|1.1");
}

TEST_F(layer_update_test, AMissingOrEmptyFileStillCountsAndAFailingScriptDoesNot) {
    tmp_.file("home/empty.lua", "");
    std::vector<layer_update_entry> entries = {{dsp::sampler::parse_version("1.0"), "com.files.home/empty.lua", true},
                                               {dsp::sampler::parse_version("1.1"), "com.files.home/missing.lua", false}};
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(layer_.get_update_version(), "1.1.0.0");

    entries = {entry("2.0", false, "this is not lua"), entry("2.1")};
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(layer_.get_update_version(), "1.1.0.0");
    EXPECT_EQ(suffix(), "");
    entries = {entry("2.0", false, "error('refused')"), entry("2.1")};
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(layer_.get_update_version(), "1.1.0.0");
    entries = {entry("2.0"), entry("2.1")};
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(layer_.get_update_version(), "2.1.0.0");
    EXPECT_EQ(suffix(), "|2.0|2.1");
}

TEST_F(layer_update_test, AnEndlessUpdateScriptIsStopped) {
    std::vector<layer_update_entry> entries = {entry("1.0", false, "while true do end")};
    layer_.apply_layer_updates(entries, &access_);
    EXPECT_EQ(layer_.get_update_version(), "");
}

} // namespace
