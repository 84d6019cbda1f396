#include "editor/menus/layer_data_mode_option_menu.h"

#include <exception>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/typed_menus.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_data.h"

namespace VST::quendel {

namespace {

using dsp::sampler::layer_audio;
using platform::option_menu::node;

constexpr int32_t data_mode_block = 0x10023;
constexpr int32_t data_mode_unblock = 0x10024;
constexpr int32_t data_mode_redraw = 0x1004B;
constexpr int32_t data_mode_cleaner_changed = 0x1004C;
constexpr int32_t data_mode_pages = 0x10014;
constexpr int32_t data_mode_refresh = 0x10000;

void data_mode_engine_reload(sampler_engine& engine, ::quendel::filez::audio_load_context& context) {
    engine.reload_samples(context);
}

::quendel::filez::audio_pools* data_mode_pools(sampler_engine& engine) {
    const sampler_engine::services& services = engine.get_services();
    return services.pools != nullptr ? services.pools : services.host.audio_pools;
}

bool data_mode_cleaner_on(const layer_audio& layer) {
    return (layer.get_flags() & layer_audio::flag_auto_ram_cleaner) != 0;
}

} // namespace

layer_data_mode_option_menu::layer_data_mode_option_menu(void* owner, bool streaming, int32_t set,
                                                         sampler_engine& for_engine,
                                                         VST::Controls::CVSTControlListener& to, int32_t id)
    : menu_ex<int>(owner), hdd_streaming(streaming), item_set(set), engine(for_engine), layer_id(id), listener(to),
      reload_samples(data_mode_engine_reload) {
    const bool source_items = item_set == 0 || item_set == 1;
    auto separator = [this] { append(nullptr, std::make_unique<item_type>("---------", platform::option_menu::separator, -1)); };
    if (source_items) {
        if (hdd_streaming) add_item(nullptr, "read from HDD", "RF-HDD", read_from_hdd);
        add_item(nullptr, "read from RAM", "RF-RAM", read_from_ram);
        separator();
        add_item(nullptr, "Elastique", elastique);
    }
    if (item_set == 0) separator();
    if (item_set == 0 || item_set == 2) {
        add_item(nullptr, "auto RAM cleaner active", "active", auto_ram_cleaner);
        add_item(nullptr, "reset auto RAM cleaner", reset_ram_cleaner);
    }
}

layer_audio* layer_data_mode_option_menu::find_layer() {
    return layer_id == 0 ? lookup_selected_layer(engine) : engine.get_layer(layer_id);
}

void layer_data_mode_option_menu::send(int32_t id) { listener.message(id, nullptr); }

void layer_data_mode_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    layer_audio* layer = find_layer();
    if (!layer) return;
    set_checked_path(find_item_by_char_value(items().first(), nullptr, layer->get_data_source()), true);
    if (layer->get_data_mode() == 1) set_checked(platform::option_menu::find_item_by_int(*this, elastique), true);
    const bool cleaner = data_mode_cleaner_on(*layer);
    if (cleaner) set_checked(platform::option_menu::find_item_by_int(*this, auto_ram_cleaner), true);
    set_enabled(platform::option_menu::find_item_by_int(*this, reset_ram_cleaner), !cleaner);
}

// The editor shows its busy cover from the first event to the unblocking one, so that one is
// sent on every path; an error is told in one alert instead of leaving the menu.
void layer_data_mode_option_menu::reload_blocked(layer_audio& layer, platform::option_menu::native_view* view,
                                                 bool whole_engine) {
    send(data_mode_block);
    send(data_mode_redraw);
    try {
        ::quendel::filez::audio_pools* pools = data_mode_pools(engine);
        if (pools != nullptr) {
            ::quendel::filez::audio_load_context context(*pools, true, view, engine.get_services().host.global_data);
            if (whole_engine)
                (reload_samples ? reload_samples : data_mode_engine_reload)(engine, context);
            else
                layer.reload_zone_samples(context, false);
        }
    } catch (const err::exception& e) {
        platform::message_box(e.what(), "Holvo Oberlune", view);
    } catch (const std::exception& e) {
        log_unexpected("layer data mode menu", e.what());
    } catch (...) {
        log_unexpected("layer data mode menu", "an unknown error");
    }
    send(data_mode_unblock);
}

void layer_data_mode_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* chosen = data_of(item);
    if (!chosen) return;
    layer_audio* layer = find_layer();
    if (!layer) return;
    try {
        run(*layer, *chosen, view);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), "Holvo Oberlune", view);
    } catch (const std::exception& e) {
        log_unexpected("layer data mode menu", e.what());
    } catch (...) {
        log_unexpected("layer data mode menu", "an unknown error");
    }
}

void layer_data_mode_option_menu::run(layer_audio& layer, int chosen, platform::option_menu::native_view* view) {
    switch (chosen) {
    case elastique:
        layer.set_elastique_mode(layer.get_data_mode() == 1 ? 0 : 1);
        reload_blocked(layer, view, true);
        send(data_mode_pages);
        send(data_mode_refresh);
        return;
    case reset_ram_cleaner:
        layer.reset_auto_ram_cleaner();
        return;
    case auto_ram_cleaner:
        if (data_mode_cleaner_on(layer)) {
            layer.clear_flags(layer_audio::flag_auto_ram_cleaner);
            reload_blocked(layer, view, false);
        } else {
            layer.set_flags(layer_audio::flag_auto_ram_cleaner);
            layer.deselect_all_zones();
            send(data_mode_refresh);
            layer.release_unused_zone_samples();
            engine.purge_unused_samples();
        }
        send(data_mode_cleaner_changed);
        return;
    case read_from_hdd:
    case read_from_ram:
        if (chosen == layer.get_data_source()) return;
        layer.set_modified(true);
        layer.set_data_source(int8_t(chosen));
        reload_blocked(layer, view, true);
        return;
    default:
        return;
    }
}

std::string layer_data_mode_option_menu::get_text() {
    layer_audio* layer = find_layer();
    if (!layer) return {};
    if (item_set == 2) return data_mode_cleaner_on(*layer) ? "active" : "off";
    if (item_set != 1) return {};
    const bool ram = layer->get_data_source() == layer_audio::read_from_ram;
    if (layer->get_data_mode() == 1) return ram ? "EL-RAM" : "EL-HDD";
    return ram ? "RF-RAM" : "RF-HDD";
}

} // namespace VST::quendel
