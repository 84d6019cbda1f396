// Building a custom panel of 100 elements with its script (the old panel's state stored, the
// description read, every control made and bound, the script's imports, init_ui and update_ui
// run), against a full redraw of the 898 x 765 frame in the same run. Target: at most three
// full redraws.
//
// Layer switches, the editor's whole answer to another layer selected (its full update, the
// panel's part included): between two layers of one library's panel, and between two layers
// without a panel, in the same run; and the switches had each panel been built anew every
// time, as before built panels were kept. Then what hostile panels cost a load: two pictures
// of 16384 x 16384 pixels in a small PNG file, 20,000 knobs, 40 imports that loop.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/panel_source.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "plugin/global_data.h"
#include "plugin/graphics_library_maker.h"
#include "plugin/vst_effect.h"

namespace custom_panel_bench {

namespace fs = std::filesystem;

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

std::string painted(const std::string& lines) {
    const quendel::skin::catalogue c = quendel::skin::catalogue::parse(lines, "bench picture");
    const std::vector<uint8_t> png = quendel::skin::encode_png(quendel::skin::paint_bitmap(c.bitmaps().front(), "bench"));
    return std::string(png.begin(), png.end());
}

std::string position(int i, int w, int h) {
    const int x = 10 + (i % 10) * 55, y = 40 + (i / 10) * 54;
    return "<position x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\"/>";
}

// 100 elements: knobs, value displays, buttons, faders and names in turn, each with a handler.
std::string hundred_elements() {
    std::string d = "<panel><background file_ref=\"back.png\"/><import_lua file_ref=\"panel.lua\"/>";
    for (int i = 0; i < 100; ++i) {
        const std::string id = "custom control " + std::to_string(i % 64 + 1);
        const std::string handler = "<value_changed>changed(" + std::to_string(i) + ")</value_changed>";
        switch (i % 5) {
        case 0:
            d += "<knob id=\"" + id + "\" name=\"k" + std::to_string(i) + "\" max_value=\"127\">" + position(i, 40, 40) +
                 "<knob_gfx file_ref=\"knob.png\" height=\"40\" num_images=\"31\"/>" + handler + "</knob>";
            break;
        case 1:
            d += "<parameter_display id=\"" + id + "\" max_value=\"127\">" + position(i, 50, 16) +
                 "<format format=\"#,#\"/>" + handler + "</parameter_display>";
            break;
        case 2:
            d += "<on_off_button id=\"custom button " + std::to_string(i % 64 + 1) + "\">" + position(i, 40, 20) +
                 "<background_gfx file_ref=\"button.png\" height=\"20\"/>" + handler + "</on_off_button>";
            break;
        case 3:
            d += "<fader id=\"" + id + "\" type=\"bottom_to_top\">" + position(i, 20, 48) +
                 "<handle_gfx file_ref=\"button.png\" width=\"20\" height=\"10\"/>" + handler + "</fader>";
            break;
        default:
            d += "<text_display id=\"" + id + "\">" + position(i, 50, 14) +
                 "<get_focus>hovered = " + std::to_string(i) + "</get_focus></text_display>";
        }
    }
    return d + "</panel>";
}

// A PNG of side x side grey pixels, all black: a few hundred kilobytes that decode to
// side x side x 4 bytes.
std::string black_png(uint32_t side) {
    const auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const auto chunk = [&](const char* tag, const std::string& payload) {
        std::string body = std::string(tag, 4) + payload;
        return be32(uint32_t(payload.size())) + body +
               be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr = be32(side) + be32(side) + std::string{8, 0, 0, 0, 0};
    std::string idat;
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<unsigned char> row(side + 1, 0);  // filter byte, then the pixels
    std::vector<unsigned char> out(1 << 16);
    for (uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        z.next_in = const_cast<unsigned char*>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

std::string product(const std::string& name, const std::string& description) {
    return "<product_config><name>" + name + "</name><oberlune><quick_edit size=\"573,592\" version=\"1\">" +
           description + "</quick_edit></oberlune></product_config>";
}

// Three panels a library could bring: two huge pictures, 20,000 knobs, 40 imports that loop.
void write_hostile_products(const fs::path& config) {
    std::ofstream(config / "huge.png", std::ios::binary) << black_png(16384);
    std::ofstream(config / "huge2.png", std::ios::binary) << black_png(16384);
    std::string many = "<panel>";
    for (int i = 0; i < 20000; ++i) many += "<knob id=\"custom control 1\">" + position(i % 100, 40, 40) + "</knob>";
    many += "</panel>";
    std::string loops = "<panel>";
    for (int i = 0; i < 40; ++i) {
        std::ofstream(config / ("loop" + std::to_string(i) + ".lua")) << "while true do end";
        loops += "<import_lua file_ref=\"loop" + std::to_string(i) + ".lua\"/>";
    }
    loops += "</panel>";
    std::ofstream(config / "hostile.xml")
        << "<root>"
        << product("Huge", "<panel><background file_ref=\"huge.png\"/><image><position>0,0,40,40</position>"
                           "<background_gfx file_ref=\"huge2.png\"/></image></panel>")
        << product("Many", many) << product("Loops", loops) << "</root>";
}

struct instance {
    instance() {
        folder = fs::temp_directory_path() / ("oberlune-panel-bench-" + std::to_string(getpid()));
        for (const char* name : {"prefs", "logs", "content/config/bench", "docs"}) fs::create_directories(folder / name);
        setenv("OBERLUNE_PREFS_DIR", (folder / "prefs").c_str(), 1);
        setenv("OBERLUNE_LOG_DIR", (folder / "logs").c_str(), 1);
        setenv("OBERLUNE_CONTENT_DIR", (folder / "content").c_str(), 1);
        setenv("OBERLUNE_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        const fs::path config = folder / "content/config/bench";
        std::ofstream(config / "back.png", std::ios::binary) << painted("size 1 573 592\n1 0 0 573 592 panel fill=#1c232b\n");
        std::ofstream(config / "knob.png", std::ios::binary)
            << painted("size 1 40 1240\n1 0 0 40 1240 knob frames=31 height=40 fill=#212a33\n");
        std::ofstream(config / "button.png", std::ios::binary)
            << painted("size 1 40 40\n1 0 0 40 40 buttons frames=2 height=20 shades=#2a333d,#56b870 \"on\"\n");
        std::ofstream(config / "panel.lua")
            << "values = {} function changed(i) values[i] = (values[i] or 0) + 1 ui_state.last = i end\n"
               "function init_ui() for i = 1, 100 do values[i] = 0 end end\n"
               "function update_ui() local n = 0 for k, v in pairs(values) do n = n + v end ui_state.total = n end\n";
        std::ofstream(config / "product.xml") << "<root><product_config><name>Bench</name><oberlune><quick_edit "
                                                 "size=\"573,592\" version=\"1\">"
                                              << hundred_elements() << "</quick_edit></oberlune></product_config></root>";
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library);
        write_hostile_products(config);
        plugin = new App::CVSTEffect(&host);
        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->set_selected(true);
        layer->get_info().set(quendel::product_config_text, "Bench");
        first = layer;
        second = plugin->get_engine().new_layer();
        second->get_info().set(quendel::product_config_text, "Bench");
        plain_a = plugin->get_engine().new_layer();
        plain_b = plugin->get_engine().new_layer();
        for (const char* product : {"Huge", "Many", "Loops"}) {
            dsp::sampler::layer_audio* l = plugin->get_engine().new_layer();
            l->get_info().set(quendel::product_config_text, product);
            hostile.push_back(l);
        }
        editor = std::make_unique<CVSTEffectEditor>(plugin);
        editor->open(&window);
    }
    // Selects the layer alone, as a click in the layer list does, and lets the editor answer.
    void switch_to(dsp::sampler::layer_audio* layer) {
        plugin->get_engine().get_project().get_selected_multi().deselect_all_layers();
        layer->set_selected(true);
        editor->full_gui_update();
    }
    // The panels built so far are let go: the next rebuild builds anew.
    void forget_built_panels() {
        editor->shown_panel_origin.reset();
        editor->panel_shelf.clear();
    }
    ~instance() {
        editor->close();
        editor.reset();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        oberlune::install_graphics_library_maker(nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<CVSTEffectEditor> editor;
    dsp::sampler::layer_audio* first = nullptr;
    dsp::sampler::layer_audio* second = nullptr;
    dsp::sampler::layer_audio* plain_a = nullptr;
    dsp::sampler::layer_audio* plain_b = nullptr;
    std::vector<dsp::sampler::layer_audio*> hostile;
    int window = 0;
};

instance& shared() {
    static instance i;
    return i;
}

void BM_build_panel_of_100_elements(benchmark::State& state) {
    instance& i = shared();
    i.switch_to(i.first);
    for (auto _ : state) {
        i.forget_built_panels();
        i.editor->rebuild_custom_panel();
    }
    state.counters["views"] = double(i.editor->custom_panel_container->getNbViews());
}
BENCHMARK(BM_build_panel_of_100_elements)->Unit(benchmark::kMicrosecond);

// Two switches an iteration, there and back.
void BM_layer_switch_with_a_custom_panel(benchmark::State& state) {
    instance& i = shared();
    i.switch_to(i.second);
    i.switch_to(i.first);
    for (auto _ : state) {
        i.switch_to(i.second);
        i.switch_to(i.first);
    }
    state.counters["views"] = double(i.editor->custom_panel_container->getNbViews());
}
BENCHMARK(BM_layer_switch_with_a_custom_panel)->Unit(benchmark::kMicrosecond);

void BM_layer_switch_without_a_custom_panel(benchmark::State& state) {
    instance& i = shared();
    for (auto _ : state) {
        i.switch_to(i.plain_a);
        i.switch_to(i.plain_b);
    }
}
BENCHMARK(BM_layer_switch_without_a_custom_panel)->Unit(benchmark::kMicrosecond);

void BM_layer_switch_building_each_panel_anew(benchmark::State& state) {
    instance& i = shared();
    for (auto _ : state) {
        i.forget_built_panels();
        i.switch_to(i.second);
        i.forget_built_panels();
        i.switch_to(i.first);
    }
}
BENCHMARK(BM_layer_switch_building_each_panel_anew)->Unit(benchmark::kMicrosecond);

// One load of a hostile panel each; the process's peak memory after it.
void BM_hostile_panel_load(benchmark::State& state, int which) {
    instance& i = shared();
    for (auto _ : state) {
        i.switch_to(i.first);
        i.forget_built_panels();
        i.switch_to(i.hostile[std::size_t(which)]);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["views"] = double(i.editor->custom_panel_container->getNbViews());
    i.switch_to(i.first);
}
BENCHMARK_CAPTURE(BM_hostile_panel_load, two_pictures_of_16384_squared, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_hostile_panel_load, twenty_thousand_knobs, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_hostile_panel_load, forty_looping_imports, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference: every view of the frame drawn into its picture.
void BM_full_redraw(benchmark::State& state) {
    instance& i = shared();
    platform::gui::CFrame* frame = i.editor->getFrame();
    auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
    for (auto _ : state) {
        port->image()->setOffset(platform::gui::CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), frame->getViewSize());
    }
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMicrosecond);

} // namespace custom_panel_bench
