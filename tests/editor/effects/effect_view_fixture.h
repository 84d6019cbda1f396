#pragma once
// What the effect-view tests share, and the later effect views' tests reuse: an effect list in
// a headless frame on the test driver (with its fake clock), a chain of real modules, a fake of
// the engine's automation, a listener that records the numbered messages, and the pictures
// (probe pictures, or the skin the build drew) through a bitmap cache of the fixture's own.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "base/test_temp_folder.h"
#include "controls/bitmap_cache.h"
#include "controls/fake_automation.h"
#include "editor/core/construct_section_page.h"
#include "editor/core/editor_palette.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "editor/effects/filter_module_edit_view.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "gui_driver.h"
#include "probe_bitmap.h"

namespace effect_test {

using dsp::sampler::automation_item;
using dsp::sampler::dsp_fx_chain;
using dsp::sampler::dsp_fx_module;
using dsp::sampler::filter_dsp_fx_module;
using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::dsp_fx_module_edit_view;
using VST::quendel::module_fx_edit_view;

// The numbered messages of the views, with a copy of every parameter-change record.
class recording_listener : public VST::Controls::CVSTControlListener {
public:
    struct received {
        int32_t id;
        automation_item item;  // 0x10031 only
        void* data;
    };
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        received r{id, {}, data};
        if (id == VST::quendel::message_parameter_change) r.item = *static_cast<automation_item*>(data);
        messages.push_back(r);
        if (on_message) on_message(id, data);
        return 0;
    }
    std::vector<received> of(int32_t id) const {
        std::vector<received> out;
        for (const received& r : messages)
            if (r.id == id) out.push_back(r);
        return out;
    }
    std::vector<received> messages;
    std::function<void(int32_t, void*)> on_message;
};

// A module of any type id that passes audio through: types without a view (55) or unknown.
class typed_module : public dsp_fx_module {
public:
    explicit typed_module(int32_t type, uint32_t flags = dsp::sampler::fx_open)
        : dsp_fx_module("", 0, flags, "", default_sample_rate), type_(type) {}
    uint32_t get_chunk_size() const override { return 0; }
    bool save_chunk(void*, uint32_t) const override { return false; }
    void load_chunk(const chunks::chunk&) override {}
    int32_t get_type_id() const override { return type_; }
    const char* get_name() const override { return "typed"; }
    const char* get_short_name() const override { return "typed"; }
    void process_replacing(float* const*, uint32_t, dsp::sampler::render_buffers&) override {}
    void reset() override {}

private:
    int32_t type_;
};

inline std::unique_ptr<filter_dsp_fx_module> x_filter(float hz = 200, float resonance = 0, float character = 0,
                                                      uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<filter_dsp_fx_module>("", 0, flags, 0, hz, resonance, character);
}

// Pictures by number through a cache of their own: probe pictures written as the bundle's
// resources of a temporary folder, or the skin the build drew, prepared as the editor does.
class pictures {
public:
    // Probe pictures of these numbers and sizes (every pixel its own coordinates), written
    // once per process.
    explicit pictures(const std::map<uint32_t, std::pair<CCoord, CCoord>>& probes) {
        static testing_support::temp_folder folder;
        static std::map<uint32_t, std::pair<CCoord, CCoord>> written;
        for (const auto& [number, size] : probes) {
            if (auto it = written.find(number); it != written.end() && it->second == size) continue;
            std::vector<CColor> pixels;
            pixels.reserve(size_t(size.first * size.second));
            for (CCoord y = 0; y < size.second; ++y)
                for (CCoord x = 0; x < size.first; ++x) pixels.push_back(gui_test::probe_colour(x, y));
            const std::vector<uint8_t> png = gui_test::png_bytes(size.first, size.second, pixels);
            std::ofstream(folder / (std::to_string(number + VST::Controls::bitmap_cache::resource_base) + ".png"),
                          std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            written[number] = size;
        }
        CBitmap::setResourcesFolder(folder.path());
    }
    // The skin of the build.
    pictures() {
        CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, cache);
    }
    ~pictures() { CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES); }
    pictures(const pictures&) = delete;
    pictures& operator=(const pictures&) = delete;

    CBitmap* operator[](uint32_t number) { return cache.get(number); }

    VST::Controls::bitmap_cache cache;
};

// The palette colours the editor reads at each opening, read from the build's skin whatever
// pictures the fixture draws with.
inline void read_build_palette() {
    const std::string before = CBitmap::getResourcesFolder();
    CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
    {
        VST::Controls::bitmap_cache skin;
        if (CBitmap* palette = skin.get(VST::quendel::palette_bitmap)) {
            const CRect area(0, 0, palette->getWidth(), palette->getHeight());
            platform::gui::COffscreenContext picture(area.width(), area.height(), platform::gui::kBlackCColor);
            palette->draw(&picture, area);
            VST::quendel::read_palette_colours(picture);
        }
    }
    CBitmap::setResourcesFolder(before);
}

// The probe pictures of the effect views: the page ground (12), the header sheet (44), the
// knob strips (45, 47) and each view's look (open height + 18 rows).
inline std::map<uint32_t, std::pair<CCoord, CCoord>> effect_probes() {
    return {
        {12, {573, 592}},
        {44, {500, 1940}},
        {45, {78, 2120}},
        {47, {40, 2120}},
        {48, {306, 115}},  // x filter
        {58, {306, 140}},  // six-band EQ
        {59, {306, 149}},  // vintage EQ
        {60, {306, 83}},   // low cut
        {61, {306, 83}},   // hi cut
        {62, {306, 135}},  // multi-mode filter
        {80, {306, 124}},  // four-band EQ
        {83, {306, 195}},  // filter follower
        {89, {306, 144}},  // filter2
        {50, {306, 61}},   // phase invert
    };
}

// The settings, file access and audio pools the views of the next fixtures get (the
// convolution reverbs' panels read them).
inline std::array<void*, 3> fixture_file_services{};

// The page's effect list (328 x 343, its scroll bar at 319, 0 to 328, 342) alone in a frame of
// its size, on the driver's fake clock; the chain is the fixture's.
class effect_list_fixture {
public:
    static constexpr CRect list_rect{0, 0, 328, 343};

    explicit effect_list_fixture(bool skin = false, int32_t start_ticks = 100000, bool with_listener = true,
                                 sampler_engine* preset_engine = nullptr)
        : bitmaps(skin ? std::make_unique<pictures>() : std::make_unique<pictures>(effect_probes())),
          driver(start_ticks), has_listener(with_listener), engine(preset_engine) {
        frame = new platform::gui::CFrame(list_rect, std::make_unique<platform::gui::headless_port>(
                                                         list_rect.width(), list_rect.height()));
        driver.attach(frame);
        list = new dsp_fx_module_edit_view(list_rect, (*bitmaps)[12], CPoint(244, 249), 0, context(), scroll_bar());
        scroll_listener.owner = list;
        frame->addView(list);
        list->setParentFrame(frame);
    }
    ~effect_list_fixture() {
        // The views go before the chain they point into.
        list->clear_modules();
        frame->forget();
    }
    effect_list_fixture(const effect_list_fixture&) = delete;
    effect_list_fixture& operator=(const effect_list_fixture&) = delete;

    VST::quendel::fx_view_context context() {
        VST::quendel::fx_view_context c;
        c.listener = has_listener ? &listener : nullptr;
        c.bitmaps.cache = &bitmaps->cache;
        c.bitmaps.numbers = VST::quendel::fx_view_bitmap_numbers;
        c.header_bitmap = (*bitmaps)[44];
        // The colours the editor's construction gives, from the palette of the build's skin.
        read_build_palette();
        VST::quendel::set_effect_view_colours(c);
        c.bitmap_b = (*bitmaps)[45];
        c.bitmap_c = (*bitmaps)[47];
        c.automation = &automation;
        c.engine = engine;
        c.file_services = fixture_file_services;
        return c;
    }
    VST::quendel::fx_scroll_bar_setup scroll_bar() {
        VST::quendel::fx_scroll_bar_setup s;
        s.rect = CRect(319, 0, 328, 342);
        s.listener = &scroll_listener;
        s.background = (*bitmaps)[12];
        s.handle = (*bitmaps)[2];
        s.background_offset = CPoint(563, 249);
        s.style = 2;
        return s;
    }
    // The section's address record: target type 5 (a section's insert), words the test can read.
    static automation_item section_address() {
        automation_item a;
        a.source_number = 11;
        a.id = 12;
        a.kind = 13;
        a.target_type = automation_item::target_section_insert;
        a.set_index = 2;
        a.layer_id = 7;
        a.section_id = 3;
        a.address = 4;
        a.group_id = 99;
        a.parameter = 98;
        a.minimum = 0.25f;
        a.maximum = 0.75f;
        a.flags = 0x5;
        a.value = 0.125f;
        a.curve = 2.0f;
        return a;
    }

    int32_t add(std::unique_ptr<dsp_fx_module> m) { return chain.add_module(std::move(m)); }
    void show() { list->set_modules(&chain, section_address(), 1); }

    // The views in list order.
    std::vector<module_fx_edit_view*> views() {
        std::vector<module_fx_edit_view*> out;
        for (module_fx_edit_view& v : list->get_views().views()) out.push_back(&v);
        return out;
    }
    module_fx_edit_view* view(std::size_t i) {
        std::vector<module_fx_edit_view*> all = views();
        return i < all.size() ? all[i] : nullptr;
    }
    // The module ids in chain order.
    std::vector<int32_t> chain_ids() {
        std::vector<int32_t> ids;
        chain.for_each_module([&](dsp_fx_module& m) { ids.push_back(m.get_id()); });
        return ids;
    }
    std::vector<int32_t> view_ids() {
        std::vector<int32_t> ids;
        for (module_fx_edit_view* v : views()) ids.push_back(v->get_module()->get_id());
        return ids;
    }
    // Idle passes until every view is drawn with its module read (a new module starts changed,
    // and a view's first drawing comes before its first read).
    void settle() {
        for (int i = 0; i < 3; ++i) driver.idle();
    }
    // Presses and releases a little later, so that no two clicks make a double click.
    void click(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        driver.advance_ms(600);
        driver.click(x, y, buttons);
    }

    // Declared first: the modules outlive every view.
    dsp_fx_chain chain;
    automation_test::fake_automation automation;
    recording_listener listener;
    VST::quendel::dsp_fx_module_listener scroll_listener;
    std::unique_ptr<pictures> bitmaps;
    gui_test::gui_driver driver;
    bool has_listener;
    // The engine the views' preset menus load through; none by default.
    sampler_engine* engine = nullptr;
    platform::gui::CFrame* frame = nullptr;
    dsp_fx_module_edit_view* list = nullptr;
};

} // namespace effect_test

namespace effect_test {

// A child control that counts what reaches it.
class probe_child : public VST::Controls::CVSTControl {
public:
    probe_child(const CRect& size, int32_t tag) : CVSTControl(size, nullptr, tag) {}
    void draw(platform::gui::CDrawContext*) override {
        ++draws;
        setDirty(false);
    }
    bool hitTest(const CPoint& where, int32_t buttons) override {
        ++hits;
        return CVSTControl::hitTest(where, buttons);
    }
    bool isDirty() const override {
        ++asked;
        return CVSTControl::isDirty();
    }
    platform::gui::CMouseEventResult onMouseDown(CPoint&, const int32_t&) override {
        ++downs;
        return platform::gui::kMouseEventHandled;
    }
    platform::gui::CMouseEventResult onMouseUp(CPoint&, const int32_t&) override {
        ++ups;
        return platform::gui::kMouseEventHandled;
    }
    platform::gui::CMouseEventResult onMouseMoved(CPoint&, const int32_t&) override {
        ++moves;
        return platform::gui::kMouseEventHandled;
    }
    void update(platform::gui::CDrawContext*) override { ++updates; }
    int draws = 0, hits = 0, downs = 0, ups = 0, moves = 0, updates = 0;
    mutable int asked = 0;
};

// An effect view of the tests: a visible and a hidden probe child, its open height as the test
// sets it, and an answer to file drops.
class probe_view : public module_fx_edit_view {
public:
    static inline int32_t open_height_of_next = 60;
    static inline bool takes_drops = true;
    static inline int throw_after = -1;  // views made before the next one throws; -1 never

    explicit probe_view(const VST::quendel::fx_view_args& args) : module_fx_edit_view(args.base(open_height_of_next)) {
        shown = add_control(new probe_child(CRect(100, 20, 150, 40), 3));
        hidden = add_control(new probe_child(CRect(200, 20, 250, 40), 4));
        hidden->setVisible(false);
    }
    static module_fx_edit_view* create(const VST::quendel::fx_view_args& args) {
        if (throw_after == 0) throw err::runtime_error("probe_view::probe_view() refused");
        if (throw_after > 0) --throw_after;
        return new probe_view(args);
    }
    void update_controls() override { ++reads; }
    bool onDrop(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {
        ++drops;
        return takes_drops;
    }
    probe_child* shown = nullptr;
    probe_child* hidden = nullptr;
    int reads = 0;
    int drops = 0;
};

// The probe view's type (2, whose own view has not come yet) and the x filter's.
inline constexpr int32_t probe_type = 2;
inline const VST::quendel::fx_view_type_table& probe_types() {
    static const VST::quendel::fx_view_type_table table = [] {
        VST::quendel::fx_view_type_table t = VST::quendel::fx_view_types;
        t[probe_type - 1] = {probe_type, &probe_view::create, 0, -1, 0};
        return t;
    }();
    return table;
}

} // namespace effect_test
