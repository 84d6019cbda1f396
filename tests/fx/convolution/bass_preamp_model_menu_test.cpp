#include "fx/convolution/bass_preamp_model_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/platform/dialogs.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/impulse_test_support.h"

using namespace VST::quendel;
using dsp::sampler::bass_preamp_dsp_fx_module;

namespace {

std::string scrambled(std::string text) {
    cryption::easy_crypt::apply(text.data(), text.size(), 0, 0, (int64_t(1) << 31) - 1, cryption::resource_file_key());
    return text;
}

// The tree as lines: two blanks a level, then the label and, for models, their data.
void describe(const model_menu_list& list, int depth, std::ostringstream& out) {
    for (const model_menu_node* n = list.first(); n; n = list.next_of(n)) {
        const model_menu_item& i = *n->get();
        out << std::string(std::size_t(depth) * 2, ' ') << i.label << " [" << i.flags << "]";
        if (i.flags == 0) out << " " << i.data.impulse_url << " | " << i.data.picture << " | " << i.data.model_volume;
        if (i.checked) out << " *";
        out << "\n";
        describe(n->children(), depth + 1, out);
    }
}
std::string describe(const bass_preamp_model_menu& menu) {
    std::ostringstream out;
    describe(menu.items(), 0, out);
    return out.str();
}

const model_menu_node* find(const model_menu_list& list, const std::string& label) {
    for (const model_menu_node* n = list.first(); n; n = list.next_of(n)) {
        if (n->get()->label == label) return n;
        if (const model_menu_node* inner = find(n->children(), label)) return inner;
    }
    return nullptr;
}

// A resources folder of the test's own, found through the environment override.
class model_menu_test : public ::testing::Test {
protected:
    model_menu_test() : back_end_scope_(alerts_) {
        const char* previous = std::getenv("OBERLUNE_RESOURCES_DIR");
        if (previous) previous_ = previous;
        had_previous_ = previous != nullptr;
        setenv("OBERLUNE_RESOURCES_DIR", (content.tree.tmp / "res").c_str(), 1);
        content.tree.tmp.folder("res");
    }
    ~model_menu_test() override {
        if (had_previous_) setenv("OBERLUNE_RESOURCES_DIR", previous_.c_str(), 1);
        else unsetenv("OBERLUNE_RESOURCES_DIR");
    }
    void setup_file(const std::string& text) { content.tree.file("res/preamp_modeler_setup.txt", scrambled(text)); }

    impulse_test::content content;
    platform::ui::scripted_back_end alerts_;

private:
    platform::ui::scoped_back_end back_end_scope_;
    std::string previous_;
    bool had_previous_ = false;
};

const char* const k_setup =
    "[Amp One]\r\npath = com.files.audio/Amp One.wav\r\npicture = 1\r\nvolume = -1,5\r\n"
    "[Vintage/Tube A]\npath = com.files.audio/tube a.wav\npicture = 7\nvolume = 2,25\n"
    "[Vintage/-line]\n"
    "[vintage/Tube B]\npath=com.files.audio/Tube B.wav\n"
    "[Boutique/Deep/Sub]\nmenu = yes\npath = com.files.audio/sub.wav\n"
    "[No Path]\n";

} // namespace

TEST_F(model_menu_test, reads_sections_submenus_separators_and_volumes) {
    setup_file(k_setup);
    bass_preamp_model_menu menu(bass_preamp_model_menu::setup_file_name, nullptr);
    const std::string audio = impulse_test::content::canonical("com.files.audio/x.wav");
    const std::string root = audio.substr(0, audio.size() - 5);
    EXPECT_EQ(describe(menu), "Amp One [0] " + root + "Amp One.wav | 1 | -1.5\n"
                              "Vintage [1]\n"
                              "  Tube A [0] " + root + "tube a.wav | 7 | 2.25\n"
                              "  --------- [2]\n"
                              "  Tube B [0] " + root + "Tube B.wav |  | 0\n"
                              "Boutique [1]\n"
                              "  Deep [1]\n"
                              "    Sub [1]\n"
                              "      Sub [0] " + root + "sub.wav |  | 0\n"
                              "No Path [0]  |  | 0\n");
    EXPECT_TRUE(alerts_.alerts_asked().empty());
    EXPECT_EQ(menu.get_text(), "please select...");
}

TEST_F(model_menu_test, the_shipped_setup_file_reads) {
    const std::filesystem::path repository = std::filesystem::path(OBERLUNE_TEST_DATA).parent_path().parent_path();
    std::ifstream in(repository / "resources" / "bundle" / "preamp_modeler_setup.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content.tree.file("res/preamp_modeler_setup.txt", bytes.str());
    bass_preamp_model_menu menu(bass_preamp_model_menu::setup_file_name, nullptr);
    EXPECT_TRUE(alerts_.alerts_asked().empty());
    EXPECT_GE(menu.items().size(), 2u);
    const model_menu_node* one = find(menu.items(), "Amp One");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->get()->data.impulse_url.empty());
}

TEST_F(model_menu_test, text_check_marks_and_choices_follow_the_module) {
    setup_file(k_setup);
    content.impulse("Amp One.wav", {impulse_test::filtered_impulse(200, 1)});
    content.impulse("Tube B.wav", {impulse_test::filtered_impulse(200, 2)});
    content.impulse("tube a.wav", {impulse_test::filtered_impulse(200, 3)});
    auto module = bass_preamp_dsp_fx_module::create_default(&content.pools);
    struct counter : bass_preamp_model_menu::listener {
        void model_loaded() override { ++told; }
        int told = 0;
    } listener;
    bass_preamp_model_menu menu(bass_preamp_model_menu::setup_file_name, module.get(), &listener);
    menu.prepare();
    EXPECT_EQ(describe(menu).find('*'), std::string::npos);

    const model_menu_node* tube_a = find(menu.items(), "Tube A");
    ASSERT_NE(tube_a, nullptr);
    menu.item_selected(nullptr, *tube_a);
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(module->get_impulse_url(), tube_a->get()->data.impulse_url);
    EXPECT_EQ(module->get_picture(), "7");
    EXPECT_FLOAT_EQ(module->get_model_volume_db(), 2.25f);
    EXPECT_EQ(menu.get_text(), "tube a");
    menu.prepare();
    EXPECT_TRUE(find(menu.items(), "Vintage")->get()->checked);
    EXPECT_TRUE(tube_a->get()->checked);
    EXPECT_FALSE(find(menu.items(), "Amp One")->get()->checked);
    EXPECT_FALSE(find(menu.items(), "Boutique")->get()->checked);

    menu.item_selected(nullptr, *find(menu.items(), "Amp One"));
    EXPECT_EQ(menu.get_text(), "Amp One");
    menu.prepare();
    EXPECT_TRUE(find(menu.items(), "Amp One")->get()->checked);
    EXPECT_FALSE(find(menu.items(), "Vintage")->get()->checked);
    EXPECT_FALSE(tube_a->get()->checked);
}

TEST_F(model_menu_test, the_check_mark_ignores_case) {
    setup_file(k_setup);
    content.impulse("TUBE A.wav", {impulse_test::filtered_impulse(200, 3)});
    auto module = bass_preamp_dsp_fx_module::create_default(&content.pools);
    module->select_model("com.files.audio/TUBE A.wav", "", 0, nullptr, 0.0f);
    ASSERT_FALSE(module->get_impulse_url().empty());
    bass_preamp_model_menu menu(bass_preamp_model_menu::setup_file_name, module.get());
    menu.prepare();
    EXPECT_TRUE(find(menu.items(), "Tube A")->get()->checked);
    EXPECT_TRUE(find(menu.items(), "Vintage")->get()->checked);
    EXPECT_EQ(menu.get_text(), "TUBE A");
}

TEST_F(model_menu_test, a_missing_or_oversized_file_gives_one_message_and_no_models) {
    struct row {
        const char* what;
        bool write;
        std::string bytes;
    };
    const row rows[] = {{"missing", false, ""}, {"oversized", true, std::string((1 << 20) + 1, 'x')}};
    for (const row& r : rows) {
        if (r.write) content.tree.file("res/preamp_modeler_setup.txt", r.bytes);
        const std::size_t before = alerts_.alerts_asked().size();
        bass_preamp_model_menu menu(bass_preamp_model_menu::setup_file_name, nullptr);
        EXPECT_TRUE(menu.items().empty()) << r.what;
        const auto asked = alerts_.alerts_asked();
        ASSERT_EQ(asked.size(), before + 1) << r.what;
        EXPECT_EQ(asked.back().title, "Holvo Oberlune");
        EXPECT_FALSE(asked.back().message.empty());
        EXPECT_EQ(menu.get_text(), "please select...");
    }
}
