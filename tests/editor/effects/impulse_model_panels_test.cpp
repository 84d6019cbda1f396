// The cabinet, microphone and bass preamp modelers' panels and their model menus, on real
// modules whose impulses are generated into a temporary content folder, with setup files the
// tests write scrambled with the resource key into their own resources folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/config/config_file.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "controls/option_menu_control.h"
#include "controls/picture_controls.h"
#include "editor/effects/bass_preamp_module_edit_view.h"
#include "editor/effects/cabinet_module_edit_view.h"
#include "editor/effects/impulse_model_menus.h"
#include "editor/effects/mic_module_edit_view.h"
#include "editor/menus/routing_menu_fixture.h"
#include "effect_panel_pictures.h"
#include "effect_view_rig.h"
#include "fx/convolution/impulse_test_support.h"

namespace {

using namespace effect_test;
using namespace VST::quendel;
using namespace dsp::sampler;

std::string impulse_scrambled(std::string text) {
    cryption::easy_crypt::apply(text.data(), text.size(), 0, 0, (int64_t(1) << 31) - 1,
                                cryption::resource_file_key());
    return text;
}

// The content folder with its impulses and the resources folder with the setup files; set
// before any panel reads them.
class impulse_panel_env {
public:
    impulse_panel_env() {
        const char* previous = std::getenv("OBERLUNE_RESOURCES_DIR");
        had_previous = previous != nullptr;
        if (previous) previous_dir = previous;
        content.tree.tmp.folder("res");
        setenv("OBERLUNE_RESOURCES_DIR", (content.tree.tmp / "res").c_str(), 1);
        const char* names[] = {"Cab A", "Cab B", "Cab C", "Cab D", "Amp One"};
        for (uint32_t i = 0; i < 5; ++i)
            content.impulse(std::string(names[i]) + ".wav", {impulse_test::filtered_impulse(256, 11 + i, 0.2f + 0.15f * float(i))});
        setup("cabinet_modeler_setup.txt",
              "[Closed/Cab A]\npath = com.files.audio/Cab A.wav\npicture = 7\nvolume = 0\n"
              "[Closed/Cab B]\npath = com.files.audio/Cab B.wav\npicture = 30\nvolume = 0\n"
              "[Open/Cab C]\npath = com.files.audio/Cab C.wav\npicture = -2\n"
              "[Open/Cab D]\npath = com.files.audio/Cab D.wav\npicture = x\n"
              "[Open/Missing]\npath = com.files.audio/Missing.wav\npicture = 5\n");
        setup("preamp_modeler_setup.txt", "[Bass/Amp One]\npath = com.files.audio/Amp One.wav\npicture = 7\n");
        setup("mic_modeler_setup.txt", "[Mics/Cab A]\npath = com.files.audio/Cab A.wav\npicture = 14\n"
                                       "[Mics/Cab B]\npath = com.files.audio/Cab B.wav\npicture = 99\n"
                                       "[Mics/Missing]\npath = com.files.audio/Missing.wav\npicture = 3\n");
    }
    ~impulse_panel_env() {
        if (had_previous)
            setenv("OBERLUNE_RESOURCES_DIR", previous_dir.c_str(), 1);
        else
            unsetenv("OBERLUNE_RESOURCES_DIR");
    }
    impulse_panel_env(const impulse_panel_env&) = delete;
    impulse_panel_env& operator=(const impulse_panel_env&) = delete;

    void setup(const std::string& name, const std::string& text) {
        content.tree.file("res/" + name, impulse_scrambled(text));
    }

    impulse_test::content content;
    bool had_previous = false;
    std::string previous_dir;
};

template <class View, class Module>
struct impulse_rig {
    explicit impulse_rig(bool skin = false) : rig(made(env.content.pools), audio_channel_info(1), skin) {}
    static std::unique_ptr<Module> made(quendel::filez::audio_pools& pools) {
        auto m = Module::create_default(&pools);
        m->set_flags(fx_open);
        return m;
    }
    impulse_panel_env env;
    effect_view_rig<View, Module> rig;
};
using cabinet_rig = impulse_rig<cabinet_module_edit_view, cabinet_dsp_fx_module>;
using mic_rig = impulse_rig<mic_module_edit_view, mic_dsp_fx_module>;
using preamp_rig = impulse_rig<bass_preamp_module_edit_view, bass_preamp_dsp_fx_module>;

std::string impulse_menu_text(const module_fx_edit_view& view) {
    return static_cast<const impulse_model_edit_view&>(view).get_model_menu()->text;
}

TEST(ImpulseModelPanels, GainAndColourPairs) {
    struct gain_case {
        const char* name;
        int32_t tag;
        float value;
        bool reset;
        int32_t display;
        const char* text;
        int32_t index;
        float sent;
    } cases[] = {
        {"gain knob half", 62, 0.5f, false, 61, "0.0 dB", 0, 0.5f},
        {"gain knob bottom", 62, 0.0f, false, 61, "-24.0 dB", 0, 0.0f},
        {"gain knob top", 62, 1.0f, false, 61, "24.0 dB", 0, 1.0f},
        {"gain between steps", 61, 0.50104f, false, 61, "0.0 dB", 0, 0.5f},
        {"gain knob reset", 62, 1.0f, true, 61, "0.0 dB", 0, 0.5f},
        {"colour knob top", 4, 1.0f, false, 3, "100.0 %", 1, 1.0f},
        {"colour knob half", 4, 0.5f, false, 3, "0.0 %", 1, 0.5f},
    };
    for (const gain_case& c : cases) {
        SCOPED_TRACE(c.name);
        cabinet_rig r;
        r.rig.turn(c.tag, c.value);
        if (c.reset) r.rig.command_click(c.tag);
        EXPECT_EQ(r.rig.text_of(c.display), c.text);
        ASSERT_FALSE(r.rig.sent().empty());
        EXPECT_EQ(r.rig.sent().back().item.parameter, c.index);
        EXPECT_NEAR(r.rig.sent().back().item.value, c.sent, 1e-6);
    }
    cabinet_rig r;
    r.rig.turn(4, 1.0f);
    EXPECT_FLOAT_EQ(r.rig.module->get_band(0).get_gain_db(), -9.0f);
    EXPECT_FLOAT_EQ(r.rig.module->get_band(1).get_gain_db(), 9.0f);
    r.rig.turn(3, 0.5f);
    EXPECT_FLOAT_EQ(r.rig.module->get_band(0).get_gain_db(), 0.0f);
    EXPECT_FLOAT_EQ(r.rig.module->get_band(1).get_gain_db(), 0.0f);
    r.rig.forget_messages();
    r.rig.turn(module_fx_edit_view::tag_bypass, 1.0f);
    EXPECT_EQ(r.rig.sent().back().item.parameter, -1);
    EXPECT_EQ(r.rig.sent().back().item.value, 1.0f);
    // The microphone has no colour.
    mic_rig m;
    EXPECT_EQ(m.rig.control(3), nullptr);
    EXPECT_EQ(m.rig.control(4), nullptr);
    m.rig.turn(62, 0.0f);
    EXPECT_EQ(m.rig.text_of(61), "-24.0 dB");
}

TEST(ImpulseModelPanels, ThePictureFollowsTheModelsPictureNumber) {
    EXPECT_EQ(picture_frame_of("7", 22), 7);
    EXPECT_EQ(picture_frame_of("30", 22), 21);
    EXPECT_EQ(picture_frame_of("-2", 22), 0);
    EXPECT_EQ(picture_frame_of("x", 22), 0);
    EXPECT_EQ(picture_frame_of("  12abc", 22), 12);
    EXPECT_EQ(picture_frame_of("99999999999999999999", 15), 14);
    EXPECT_EQ(picture_frame_of("14", 15), 14);

    cabinet_rig r;
    auto* picture = static_cast<impulse_model_edit_view*>(r.rig.view)->get_picture();
    EXPECT_EQ(picture->frame_index(), 0);
    EXPECT_EQ(impulse_menu_text(*r.rig.view), "please select...");
    struct pick {
        const char* path;
        int32_t frame;
        const char* text;
    } picks[] = {{"Closed / Cab A", 7, "Cab A"}, {"Closed / Cab B", 21, "Cab B"}, {"Open / Cab C", 0, "Cab C"},
                 {"Closed / Cab A", 7, "Cab A"}, {"Open / Cab D", 0, "Cab D"}};
    for (const pick& p : picks) {
        SCOPED_TRACE(p.path);
        r.rig.choose(impulse_model_edit_view::tag_model_menu, p.path);
        EXPECT_EQ(picture->frame_index(), p.frame);
        EXPECT_EQ(impulse_menu_text(*r.rig.view), p.text);
    }
    EXPECT_EQ(impulse_menu_text(*r.rig.view), "Cab D");

    mic_rig m;
    auto* mic_picture = static_cast<impulse_model_edit_view*>(m.rig.view)->get_picture();
    m.rig.choose(impulse_model_edit_view::tag_model_menu, "Mics / Cab A");
    EXPECT_EQ(mic_picture->frame_index(), 14);
    EXPECT_EQ(mic_picture->frame_count, 15);
}

// A model whose impulse file nothing ships (or the user has not made): the panel says which
// file is missing and where it was looked for, and the menu keeps naming what plays, the model
// before or none, whose chain passes the signal dry.
TEST(ImpulseModelPanels, AModelWhoseFileIsMissingIsSaidAndTheMenuNamesWhatPlays) {
    const auto missing_told = [](auto& rig) {
        const auto asked = rig.responder.alerts_asked();
        return asked.size() == 1 && asked[0].title == "Holvo Oberlune - File Not Found" &&
               asked[0].message.rfind("Missing.wav\nin audio files folder:\n/", 0) == 0;
    };
    {
        cabinet_rig r;
        r.rig.choose(impulse_model_edit_view::tag_model_menu, "Closed / Cab A");
        const uint64_t length = r.rig.module->get_impulse_length();
        r.rig.choose(impulse_model_edit_view::tag_model_menu, "Open / Missing");
        EXPECT_TRUE(missing_told(r.rig));
        EXPECT_EQ(impulse_menu_text(*r.rig.view), "Cab A");
        EXPECT_EQ(r.rig.module->copy_impulse_url(), "com.files.audio/Cab A.wav");
        EXPECT_EQ(r.rig.module->get_impulse_length(), length);
        EXPECT_EQ(r.rig.module->copy_picture(), "7");
    }
    {
        mic_rig m;
        m.rig.choose(impulse_model_edit_view::tag_model_menu, "Mics / Missing");
        EXPECT_TRUE(missing_told(m.rig));
        EXPECT_EQ(impulse_menu_text(*m.rig.view), "please select...");
        EXPECT_FALSE(m.rig.module->has_impulse_audio());
        const std::vector<float> input(256, 0.25f);
        EXPECT_EQ(m.rig.process({input})[0], input);
    }
}

TEST(ImpulseModelPanels, TheBassPreampNamesItsModelAndShowsItsPicture) {
    preamp_rig r;
    EXPECT_EQ(impulse_menu_text(*r.rig.view), "please select...");
    r.rig.choose(impulse_model_edit_view::tag_model_menu, "Bass / Amp One");
    EXPECT_EQ(impulse_menu_text(*r.rig.view), "Amp One");
    EXPECT_NEAR(static_cast<impulse_model_edit_view*>(r.rig.view)->get_picture()->getValue(), 7.0f / 21.0f, 1e-6);
    r.rig.turn(4, 0.3f);
    EXPECT_EQ(r.rig.text_of(3), "30.0 %");
    r.rig.forget_messages();
    r.rig.turn(module_fx_edit_view::tag_bypass, 1.0f);
    EXPECT_EQ(r.rig.sent().back().item.parameter, -1);
    EXPECT_EQ(r.rig.sent().back().item.value, 1.0f);
}

TEST(ImpulseModelPanels, FoldingHidesTheModelControls) {
    struct fold_case {
        int32_t height;
        std::size_t shown_open;
    };
    const auto check = [](auto& r, fold_case c) {
        module_fx_edit_view* view = r.rig.view;
        EXPECT_EQ(view->get_height(), c.height);
        r.rig.turn(module_fx_edit_view::tag_fold, 0.99f);
        EXPECT_EQ(view->get_height(), 18);
        for (VST::Controls::CVSTControl* ctl : view->get_controls())
            EXPECT_EQ(ctl->isVisible(), ctl->getTag() <= 2) << ctl->getTag();
        r.rig.turn(module_fx_edit_view::tag_fold, 1.0f);
        std::size_t shown = 0;
        for (VST::Controls::CVSTControl* ctl : view->get_controls()) shown += ctl->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.shown_open);
    };
    { cabinet_rig r; check(r, {132, 9}); }
    { mic_rig r; check(r, {99, 7}); }
    { preamp_rig r; check(r, {132, 9}); }
}

// ---- the model menus ------------------------------------------------------------------------

struct menu_env {
    impulse_panel_env env;
    editor_test::popup_frame frame;
    platform::ui::scoped_back_end installed{frame.responder};
    routing_test::recording_listener listener;
    std::unique_ptr<cabinet_dsp_fx_module> module = cabinet_dsp_fx_module::create_default(&env.content.pools);
    std::string opened(platform::option_menu::menu& m) {
        frame.responder.dismiss();
        m.popup(frame.frame, {});
        return routing_test::tree(m);
    }
};

TEST(ImpulseModelMenus, SectionsBecomeSubmenusModelsAndSeparators) {
    menu_env e;
    e.env.setup("tree.txt", "[x/y]\npath = com.files.audio/Cab A.wav\npicture = 3\nvolume = 0,75\n"
                            "[x/z]\npath = com.files.audio/Cab B.wav\nvolume =\n"
                            "[top]\nmenu = no\npath = com.files.audio/Cab C.wav\nvolume = " +
                                std::string(98, '0') + "25\n"
                            "[x/-]\n[-]\n"
                            "[a/b]\nmenu = yes\npath = com.files.audio/Cab D.wav\n");
    cabinet_model_menu m(nullptr, "tree.txt", false, false, nullptr, e.module.get(), &e.listener);
    EXPECT_TRUE(e.frame.responder.alerts_asked().empty());
    EXPECT_EQ(e.opened(m), "[ ] x >\n  [ ] y\n  [ ] z\n  -----\n[ ] top\n-----\n[ ] a >\n  [ ] b >\n    [ ] b\n");
    const struct {
        const char* path;
        float volume;
        const char* picture;
    } items[] = {{"x / y", 0.75f, "3"}, {"x / z", 0.0f, ""}, {"top", 2.0f, ""}};
    for (const auto& i : items) {
        const auto* d = cabinet_model_menu::data_of(routing_test::item_at(m, i.path));
        ASSERT_NE(d, nullptr) << i.path;
        EXPECT_EQ(d->volume, i.volume) << i.path;
        EXPECT_EQ(d->picture, i.picture) << i.path;
    }
    platform::option_menu::node* sep = routing_test::item_at(m, "x / ---------");
    ASSERT_NE(sep, nullptr);
    EXPECT_EQ(cabinet_model_menu::data_of(sep)->path, "");
    EXPECT_EQ(i_config_file::float_of("1,5"), 1.5f);
    EXPECT_EQ(i_config_file::float_of(""), 0.0f);
    EXPECT_EQ(i_config_file::float_of("loud"), 0.0f);
}

TEST(ImpulseModelMenus, TheModelInUseIsTickedWithItsSubmenusAndChoosingItAgainChangesNothing) {
    menu_env e;
    e.env.setup("tick.txt", "[x/y]\npath = com.files.audio/Cab A.wav\npicture = 3\n"
                            "[x/z]\npath = com.files.audio/Cab B.wav\n");
    cabinet_model_menu m(nullptr, "tick.txt", false, false, nullptr, e.module.get(), &e.listener);
    EXPECT_EQ(m.get_text(), "please select...");
    e.frame.responder.choose("x / y");
    ASSERT_TRUE(m.popup(e.frame.frame, {}));
    EXPECT_EQ(m.get_text(), "Cab A");
    EXPECT_EQ(e.opened(m), "[x] x >\n  [x] y\n  [ ] z\n");
    const uint64_t length = e.module->get_impulse_length();
    e.frame.responder.choose("x / y");
    ASSERT_TRUE(m.popup(e.frame.frame, {}));
    EXPECT_EQ(e.module->get_impulse_length(), length);
    EXPECT_EQ(e.listener.messages, (std::vector<int32_t>{0x10048, 0x10048}));
    // A path listed nowhere ticks nothing.
    e.env.setup("tick_other.txt", "[q/r]\npath = com.files.audio/Cab C.wav\n");
    cabinet_model_menu other(nullptr, "tick_other.txt", false, false, nullptr, e.module.get(), &e.listener);
    EXPECT_EQ(e.opened(other).find("[x]"), std::string::npos);
}

TEST(ImpulseModelMenus, ABrokenSetupFileIsToldOnceAndTheMenuStaysUsable) {
    const struct {
        const char* file;
        const char* bytes; // null: no file
        std::size_t items;
    } cases[] = {{"none.txt", nullptr, 0}, {"empty.txt", "", 0}, {"corrupt.txt", "[ok]\npath = a\n[broken\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        menu_env e;
        if (c.bytes) e.env.setup(c.file, c.bytes);
        cabinet_model_menu m(nullptr, c.file, false, false, nullptr, e.module.get(), &e.listener);
        ASSERT_EQ(e.frame.responder.alerts_asked().size(), 1u);
        EXPECT_EQ(e.frame.responder.alerts_asked()[0].title, "Holvo Oberlune");
        std::size_t items = 0;
        for (auto* n = m.items().first(); n; n = m.items().next_of(n)) ++items;
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(m.get_text(), "please select...");
    }
    // Too large a file is refused before it is read.
    menu_env e;
    e.env.setup("huge.txt", std::string((1 << 20) + 1, 'a'));
    cabinet_model_menu m(nullptr, "huge.txt", false, false, nullptr, e.module.get(), &e.listener);
    EXPECT_EQ(e.frame.responder.alerts_asked().size(), 1u);
    EXPECT_TRUE(m.items().empty());
}

// The preamp's menu compares names and the model's path ignoring case.
TEST(ImpulseModelMenus, TheBassPreampMenuIgnoresCase) {
    menu_env e;
    auto module = bass_preamp_dsp_fx_module::create_default(&e.env.content.pools);
    e.env.setup("pre.txt", "[Bass/Upper]\npath = com.files.audio/AMP ONE.WAV\n"
                           "[bass/Amp One]\npath = com.files.audio/Amp One.wav\n");
    bass_preamp_model_menu_ex m(nullptr, "pre.txt", 0, 0, nullptr, module.get(), &e.listener);
    e.frame.responder.choose("Bass / Amp One");
    ASSERT_TRUE(m.popup(e.frame.frame, {}));
    EXPECT_EQ(m.get_text(), "Amp One");
    EXPECT_EQ(e.opened(m), "[x] Bass >\n  [x] Upper\n  [ ] Amp One\n");
}

std::string impulse_repository_file(const std::string& relative) {
    const std::filesystem::path repository = std::filesystem::path(OBERLUNE_TEST_DATA).parent_path().parent_path();
    std::ifstream in(repository / relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The shipped lists are their clear sources scrambled (nobody edits scrambled bytes by hand);
// the cabinet's reads without an alert and every model's impulse loads.
TEST(ImpulseModelMenus, TheShippedListsAreTheirSourcesAndTheCabinetsModelsLoad) {
    for (const char* name : {"cabinet_modeler_setup.txt", "preamp_modeler_setup.txt", "mic_modeler_setup.txt"}) {
        const std::string clear = impulse_repository_file(std::string("resources/model_lists/") + name);
        ASSERT_FALSE(clear.empty()) << name;
        EXPECT_EQ(impulse_scrambled(clear), impulse_repository_file(std::string("resources/bundle/") + name)) << name;
    }
    menu_env e;
    e.env.content.tree.file("res/cabinet_shipped.txt", impulse_repository_file("resources/bundle/cabinet_modeler_setup.txt"));
    const char* models[] = {"Open Back 1x12", "Closed 2x12", "Closed 4x12", "Ported 4x10", "Sealed 1x15"};
    for (uint32_t i = 0; i < 5; ++i)
        e.env.content.tree.file(std::string("base/Impulses/Cabinet Modeler/") + models[i] + ".wav",
                                impulse_test::float_wav_bytes({impulse_test::filtered_impulse(512, 40 + i)}, 44100));
    cabinet_model_menu m(nullptr, "cabinet_shipped.txt", false, false, nullptr, e.module.get(), &e.listener);
    EXPECT_TRUE(e.frame.responder.alerts_asked().empty());
    EXPECT_EQ(e.opened(m), "[ ] Guitar >\n  [ ] Open Back 1x12\n  [ ] Closed 2x12\n  -----\n  [ ] Closed 4x12\n"
                           "[ ] Bass >\n  [ ] Ported 4x10\n  [ ] Sealed 1x15\n");
    const char* paths[] = {"Guitar / Open Back 1x12", "Guitar / Closed 2x12", "Guitar / Closed 4x12",
                           "Bass / Ported 4x10", "Bass / Sealed 1x15"};
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(paths[i]);
        e.frame.responder.choose(paths[i]);
        ASSERT_TRUE(m.popup(e.frame.frame, {}));
        EXPECT_EQ(m.get_text(), models[i]);
        EXPECT_TRUE(e.module->has_impulse_audio());
        EXPECT_EQ(e.module->copy_picture(), std::to_string(i));
    }
    EXPECT_FLOAT_EQ(e.module->get_model_volume_db(), 0.5f);
}

// A preset or program change on another thread replaces the module's model while the panel
// reads it: the panel takes its strings as copies under the module's lock.
TEST(ImpulseModelPanels, AModelLoadedOnAnotherThreadWhileThePanelUpdates) {
    cabinet_rig r;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<uint32_t> tags;
    for (const char* model : {"Cab A.wav", "Cab C.wav"}) {
        auto m = cabinet_dsp_fx_module::create_default(&r.env.content.pools);
        m->select_model("com.files.audio/" + std::string(model), model, 0, nullptr);
        std::vector<uint8_t> bytes(m->get_chunk_size());
        ASSERT_TRUE(m->save_chunk(bytes.data(), uint32_t(bytes.size())));
        tags.push_back(chunks::load_tag(bytes.data()));
        payloads.emplace_back(bytes.begin() + 8, bytes.end());
    }
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 24; ++i)
            r.rig.module->load_chunk(chunks::chunk(tags[i % 2], chunk_test::exact_buffer(payloads[i % 2])));
        done = true;
    });
    auto* view = static_cast<impulse_model_edit_view*>(r.rig.view);
    int passes = 0;
    while (!done || passes < 10) {
        view->update_controls();
        const std::string text = impulse_menu_text(*view);
        EXPECT_TRUE(text == "please select..." || text == "Cab A" || text == "Cab C") << text;
        ++passes;
    }
    loader.join();
    view->update_controls();
    EXPECT_EQ(impulse_menu_text(*view), "Cab C");
    EXPECT_EQ(r.rig.module->copy_picture(), "Cab C.wav");
}

// ---- the sound ------------------------------------------------------------------------------

TEST(ImpulseModelPanels, TheSoundFollowsThePanel) {
    cabinet_rig r;
    const test_signal noise{test_signal::noise, 0.0, 0.0, 0.25};
    const auto input = generate(noise, 9600, 48000.0);
    r.rig.choose(impulse_model_edit_view::tag_model_menu, "Closed / Cab A");
    const double plain = rms(r.rig.process({input, input})[0], 4800);
    r.rig.turn(62, 30.0f / 48.0f); // +6 dB
    const double raised = rms(r.rig.process({input, input})[0], 4800);
    EXPECT_NEAR(raised / plain, std::pow(10.0, 6.0 / 20.0), 0.02);
    r.rig.turn(62, 0.5f);
    const auto a = r.rig.process({input, input})[0];
    r.rig.choose(impulse_model_edit_view::tag_model_menu, "Open / Cab C");
    r.rig.process({input, input});
    const auto c = r.rig.process({input, input})[0];
    std::vector<float> difference(a.size()), dry(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference[i] = a[i] - c[i];
        dry[i] = c[i] - input[i];
    }
    EXPECT_GT(decibels(rms(difference, 4800) / rms(a, 4800)), -20.0);
    EXPECT_GT(rms(dry, 4800), 1e-3);
}

// ---- review pictures ----------------------------------------------------------------------

template <class Rig>
void impulse_review(const std::string& name, const char* model, std::initializer_list<uint32_t> own) {
    {
        Rig r(true);
        panel_picture(r.rig.f, name + "_no_model", own);
    }
    Rig r(true);
    r.rig.choose(impulse_model_edit_view::tag_model_menu, model);
    panel_pictures(r.rig, name, own);
}

TEST(ReviewImpulseModelPanels, EachPanelWithoutAModelAndWithOne) {
    impulse_review<cabinet_rig>("cabinet", "Closed / Cab A", {103, 105});
    impulse_review<mic_rig>("mic", "Mics / Cab A", {104, 106});
    impulse_review<preamp_rig>("bass_preamp", "Bass / Amp One", {113, 114});
}

} // namespace
