#pragma once
// One mapping list in its scroll frame, in a headless window on the driver's fake clock, with
// the mapping editor's parts attached: the engine's selected layer (sections, alternates and
// legato entries made by the test), a listener that records the list's messages, the
// toolkit's test font. The frame stands where the construction puts it, (7, 18) in its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/mapping_lists.h"
#include "editor/mapping/mapping_list_entries.h"
#include "editor/mapping/mapping_list_frame.h"
#include "editor/mapping/mapping_list_sections.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "gui_driver.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"
#include "voice/legato.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace mapping_list_test {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::kAlt;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kRButton;
using namespace VST::quendel;

class message_log : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        log.push_back({id, int32_t(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    int32_t count(int32_t id) const {
        return int32_t(std::count_if(log.begin(), log.end(), [&](const auto& m) { return m.first == id; }));
    }
    std::vector<std::pair<int32_t, int32_t>> log;
};

enum class list_kind { sections, alternates, legato, modules, surround };

class list_fixture {
public:
    static constexpr CRect frame_rect{7, 18, 314, 562};
    static constexpr CRect list_rect{0, 0, 298, 544};
    static constexpr CColor background{1, 2, 3, 255};
    static constexpr CColor row{10, 20, 30, 255};
    static constexpr CColor header{40, 40, 40, 255};
    static constexpr CColor highlight{200, 100, 0, 255};
    static constexpr CColor separator{90, 90, 90, 255};
    static constexpr CColor secondary{120, 120, 120, 255};
    static constexpr CColor keyswitch_hold{0, 200, 200, 255};

    explicit list_fixture(list_kind kind = list_kind::sections, bool with_frame = true,
                          const CRect& frame_at = frame_rect, const CRect& list_at = list_rect) {
        driver.attach(window);
        name_edit_look look;
        look.font_name = platform::gui::test_font_name;
        const auto make = [&](auto* as) -> mapping_sections_display* {
            using list_type = std::remove_pointer_t<decltype(as)>;
            return new list_type(list_at, &listener, platform::gui::test_font_name, nullptr, nullptr, &engine, look);
        };
        switch (kind) {
        case list_kind::sections: list = make(static_cast<mapping_sections_display*>(nullptr)); break;
        case list_kind::alternates: list = make(static_cast<alternates_content_display*>(nullptr)); break;
        case list_kind::legato: list = make(static_cast<legato_content_display*>(nullptr)); break;
        case list_kind::modules: list = make(static_cast<modules_content_display*>(nullptr)); break;
        case list_kind::surround: list = make(static_cast<surround_content_display*>(nullptr)); break;
        }
        list->list_look.font_size = 8;
        list->list_look.text_colour = highlight;
        list->list_look.colours = {background, row, header, highlight, row, separator, secondary, keyswitch_hold};
        list->list_look.row_colour = CColor{0, 90, 90, 255};
        scroll_bar_setup bar;
        bar.rect = CRect(list_rect.right, 1, frame_at.width(), list_rect.bottom);
        bar.style = 2;
        frame = new mapping_sections_display_edit(frame_at, nullptr, CPoint(), 0, bar, list);
        attach_mapping_list_parts(*frame);
        if (with_frame) window->addView(frame);
        frame->set_layer(layer);
    }
    ~list_fixture() {
        if (!window->isChild(frame)) frame->forget();
        window->forget();
    }
    list_fixture(const list_fixture&) = delete;
    list_fixture& operator=(const list_fixture&) = delete;

    mapping_list_content& content() const { return *mapping_list_content_of(*frame); }
    mapping_list_scroller& scroller() const { return static_cast<mapping_list_scroller&>(*frame->scroller); }
    std::vector<mapping_row> rows() const { return content().rows(*list); }
    // The row of that text (the first); its rectangle in window coordinates.
    mapping_row row_of(const std::string& text) const {
        for (const mapping_row& r : rows())
            if (r.text == text) return r;
        ADD_FAILURE() << "no row " << text;
        return {};
    }
    CPoint window_point(const CPoint& in_list) const {
        return CPoint(in_list.x + frame_rect.left, in_list.y + frame_rect.top);
    }
    // A press (and release) in list coordinates.
    void click_list(CPoint at, int32_t buttons = kLButton) {
        const CPoint w = window_point(at);
        driver.mouse_down(w.x, w.y, buttons);
        driver.mouse_up(w.x, w.y, buttons);
    }
    // A press on the row's text, or at x inside the row.
    void click_row(const std::string& text, int32_t buttons = kLButton, int32_t x = 60) {
        const mapping_row r = row_of(text);
        click_list(CPoint(r.rect.left + x, r.rect.top + 5), buttons);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const mapping_row& r : rows()) out.push_back(r.text);
        return out;
    }

    int32_t add_section(const std::string& name, bool shown = false) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        const int32_t id = layer->add_keygroup(std::make_unique<keygroup>(s));
        layer->find_section(id)->set_flag(keygroup::flag_shown, shown);
        return id;
    }
    // An alternate with its own section and the given sections in its first steps.
    int32_t add_alternate(const std::string& name, const std::vector<int32_t>& steps = {}) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        const int32_t own = layer->add_keygroup(std::make_unique<keygroup>(s));
        dsp::sampler::alternate a(name, 0, own);
        for (std::size_t i = 0; i < steps.size(); ++i) a.main_slots[i].section_id = steps[i];
        const int32_t id = layer->add_alternate(a);
        layer->find_section(own)->set_owner_alternate(id);
        layer->refresh_sections();
        return id;
    }
    int32_t add_legato(const std::string& name) { return layer->add_legato(dsp::sampler::legato(name, 0)); }
    // A zone without audio in the section (0: none).
    void add_zone(int32_t section, bool selected) {
        dsp::sampler::zone_settings s;
        s.section_id = section;
        s.flags = selected ? dsp::sampler::zone::flag_selected : 0;
        s.name = "z" + std::to_string(layer->get_zone_count());
        layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "none")));
    }
    std::vector<bool> selection() const {
        std::vector<bool> out;
        for (const auto& z : layer->get_zones()) out.push_back(z->is_selected());
        return out;
    }
    // The sections the lists show as sections, in list order (not the one standing for the layer).
    std::vector<const keygroup*> listed_sections() const {
        std::vector<const keygroup*> out;
        for (const keygroup& k : layer->get_sections())
            if (mapping_is_listed_section(k)) out.push_back(&k);
        return out;
    }
    bool shown(int32_t id) const { return layer->find_section(id)->has_flag(keygroup::flag_shown); }

    sampler_engine engine{test_support::one_stereo_output(), 44100.0f, {}};
    layer_audio* layer = engine.new_layer();
    gui_test::gui_driver driver;
    platform::gui::CFrame* window =
        new platform::gui::CFrame(CRect(0, 0, 400, 600), std::make_unique<platform::gui::headless_port>(400, 600));
    message_log listener;
    mapping_sections_display* list = nullptr;
    mapping_sections_display_edit* frame = nullptr;
};

} // namespace mapping_list_test
