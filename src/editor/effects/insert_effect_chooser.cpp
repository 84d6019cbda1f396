#include "editor/effects/insert_effect_chooser.h"

#include <sys/stat.h>

#include <optional>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/platform/dialogs.h"
#include "base/strings/conversions.h"
#include "base/strings/tokenizer.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/preset_target.h"
#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "plugin/global_data.h"
#include "vsthost/vst_library_pool.h"

namespace VST::quendel {

using platform::option_menu::node;

namespace {

struct chooser_entry {
    const char* label;
    int type; // 0: a separator
};

struct chooser_category {
    const char* label;
    std::initializer_list<chooser_entry> entries;
};

const chooser_category chooser_categories[] = {
    {"eq", {{"4 band parametric eq", 34}, {"6 band parametric eq", 5}, {"vintage 3 band eq", 6}}},
    {"filter",
     {{"filter", 39},
      {"x filter", 1},
      {"filter follower", 38},
      {"low cut filter", 7},
      {"high cut filter", 8},
      {"multi mode filter", 9},
      {nullptr, 0},
      {"lfe filter", 53},
      {"satellites filter", 54}}},
    {"dynamics", {{"compressor", 4}, {"limiter", 12}, {"gate", 14}}},
    {"modulation",
     {{"chorus", 17},
      {"flanger", 18},
      {"phaser", 20},
      {"ring modulator", 19},
      {"rotary", 21},
      {"vinylizer", 2}}},
    {"distortion",
     {{"time clipper", 16}, {"bit reduction", 33}, {"dual band distortion", 3}, {"tube distortion", 22}}},
    {"delay", {{"sample delay", 26}, {"delay", 23}, {"filter delay", 24}, {"echo", 25}, {"doubler", 40}}},
    {"helper",
     {{"volume", 28},
      {"panorama", 29},
      {"xy panorama", 35},
      {"phase invert", 27},
      {"level meter", 32},
      {"level meter pro", 56},
      {"calibration", 44},
      {"metronome", 45},
      {"reference tone", 51},
      {"channel manager", 48},
      {"surround panner", 52}}},
    {"reverb", {{"reverb", 31}, {"reverb two", 30}}},
    {"special",
     {{"pleatra", 49},
      {"pleatra le", 36},
      {"preamp modeler", 50},
      {"cabinet modeler", 46},
      {"mic modeler", 47}}},
    {"Grovik",
     {{"Fuzz", 66},
      {"Sul Vera Overdrive", 67},
      {"Dunmar Preamp Overdrive", 68},
      {"Cinderly Distortion", 69},
      {"Bass Distortion", 70},
      {"Guitar Amp", 71},
      {"Cabinet Simulation", 72}}},
};

// The types that only make sense on two channels.
constexpr int chooser_stereo_only[] = {29, 35, 27, 26};

struct chooser_folder {
    int type;
    const char* folder;
};

const chooser_folder chooser_folders[] = {
    {1, "/presets/x filter"},
    {2, "/presets/vinylizer"},
    {3, "/presets/Dual Distortion"},
    {4, "/presets/Compressor"},
    {5, "/presets/6 Band Parametric EQ"},
    {6, "/presets/Vintage 3 Band EQ"},
    {7, "/presets/Low Cut Filter"},
    {8, "/presets/High Cut Filter"},
    {9, "/presets/Multi Mode Filter"},
    {12, "/presets/Limiter"},
    {14, "/presets/Gate"},
    {16, "/presets/Time Clipper"},
    {17, "/presets/Chorus"},
    {18, "/presets/Flanger"},
    {19, "/presets/Ring Modulator"},
    {20, "/presets/Phaser"},
    {21, "/presets/Rotary Speaker"},
    {22, "/presets/Tube Distortion"},
    {23, "/presets/Delay"},
    {24, "/presets/Filter Delay"},
    {25, "/presets/Echo"},
    {26, "/presets/Sample Delay"},
    {27, "/presets/Phase Invert"},
    {28, "/presets/Volume"},
    {29, "/presets/Panorama"},
    {30, "/presets/Reverb Two"},
    {31, "/presets/Reverb"},
    {32, "/presets/Level Meter"},
    {33, "/presets/Bit Reduction"},
    {34, "/presets/4 Band Parametric EQ"},
    {35, "/presets/xy panorama"},
    {36, "/presets/pleatra le"},
    {38, "/presets/Filter Follower"},
    {39, "/presets/filter"},
    {40, "/presets/Doubler"},
    {44, "/presets/calibration"},
    {45, "/presets/metronome"},
    {46, "/presets/Cabinet Modeler"},
    {47, "/presets/Mic Modeler"},
    {48, "/presets/Channel Manager"},
    {49, "/presets/pleatra"},
    {50, "/presets/preamp modeler"},
    {51, "/presets/reference tone"},
    {52, "/presets/Surround Panner"},
    {53, "/presets/lfe filter"},
    {54, "/presets/satellites filter"},
    {56, "/presets/Level Meter Pro"},
    {57, "/presets/vst fx"},
    {66, "/presets/Fuzz"},
    {67, "/presets/Sul Vera"},
    {68, "/presets/Dunmar Preamp Overdrive"},
    {69, "/presets/Cinderly Distortion"},
    {70, "/presets/Bass Distortion"},
    {71, "/presets/Guitar Amp"},
    {72, "/presets/Cabinet Simulation"},
};

// The sub-folder of at named like the element: the exact name first, else the first in name
// order whose name matches ignoring case (the preset menus spell some folders in lower case).
files::filepath chooser_sub_folder(const files::filepath& at, const std::string& element) {
    if (at.has_sub_folder(element)) return files::filepath(at, element);
    for (files::directory_iterator it(at); it != files::directory_iterator(); ++it)
        if (it.current.is_folder() && strings::equal_no_case(it.current.get_name(), element))
            return it.current;
    return {};
}

// The autoload file below a root URL, or the empty path.
files::filepath chooser_autoload_in(const files::file_access& access, const std::string& root,
                                    const std::string& sub_path) {
    files::filepath at = access.get_file_reference_for_url(root);
    for (strings::tokenizer parts(sub_path, "/"); at.is_valid() && !parts.at_end(); parts.next())
        at = chooser_sub_folder(at, parts.token());
    if (!at.is_valid() || !at.has_file(dsp_fx_insert_modules::autoload_file_name)) return {};
    return files::filepath(at, dsp_fx_insert_modules::autoload_file_name);
}

void chooser_log(const std::string& what) {
    err::log(what, err::log_level_error, err::log_file_and_console);
}

::quendel::filez::audio_pools* chooser_pools(sampler_engine& engine) {
    if (oberlune::global_data* data = engine.get_services().host.global_data) return &data->get_audio_pools();
    return engine.get_services().pools;
}

} // namespace

const char* dsp_fx_insert_modules::preset_folder_of(int type_id) noexcept {
    for (const chooser_folder& f : chooser_folders)
        if (f.type == type_id) return f.folder;
    return nullptr;
}

dsp_fx_insert_modules::dsp_fx_insert_modules(void* owner, sampler_engine& engine_ref,
                                             vst::vst_library_pool* list,
                                             dsp::sampler::obl_gui_vst_fx_gui* windows,
                                             VST::Controls::CVSTControlListener* target)
    : platform::option_menu::pair_menu(owner), files(preset_sources_of(engine_ref).files), engine(engine_ref),
      plugins(list), plugin_windows(windows), event_target(target) {}

void dsp_fx_insert_modules::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    using platform::option_menu::separator;
    clear_children(items().first(), nullptr);
    for (const chooser_category& c : chooser_categories) {
        node* sub = add_submenu(nullptr, c.label, {inert_item, 0});
        for (const chooser_entry& e : c.entries) {
            if (e.label)
                add_item(sub, e.label, {e.type, 0});
            else
                add_item(sub, "---------", {inert_item, 0}, separator);
        }
    }
    add_item(nullptr, "---------", {inert_item, 0}, separator);
    node* vst_menu = add_submenu(nullptr, "VST Effects", {inert_item, 0});
    if (plugins) {
        for (const vst::vst_plugin_info& p : plugins->get_items()) {
            if (p.category == 2 || !p.enabled) continue;
            const std::size_t slash = p.path.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : p.path.substr(0, slash);
            node* at = vst_menu;
            if (!folder.empty()) {
                strings::tokenizer parts(folder, "/");
                if (node* found = platform::option_menu::find_or_add_path_item(*this, vst_menu, parts))
                    at = found;
            }
            add_item(at, p.name, {vst_type, p.unique_id});
        }
    }
    add_item(vst_menu, "---------", {inert_item, 0}, separator);
    add_item(vst_menu, "refresh", {refresh_item, 0});
}

void dsp_fx_insert_modules::enable_stereo_items(bool stereo) {
    for (int type : chooser_stereo_only)
        set_enabled(platform::option_menu::find_item_if<std::pair<int, int>>(
                        *this, [type](const std::pair<int, int>& v) { return v.first == type; }),
                    stereo);
}

void dsp_fx_insert_modules::item_selected(platform::option_menu::native_view* view, node* item) {
    const std::pair<int, int>* value = data_of(item);
    if (!value) return;
    if (value->first == refresh_item) {
        refresh_plugins();
        return;
    }
    if (preset_folder_of(value->first)) insert_type(view, value->first, value->second);
}

// The rescan runs here on the GUI thread with no engine lock held: the audio thread never
// reads the plug-in list, so a slow plug-in folder holds up no block.
void dsp_fx_insert_modules::refresh_plugins() {
    oberlune::global_data* data = engine.get_services().host.global_data;
    try {
        if (plugins && files) plugins->refresh(*files, std::string());
    } catch (const err::exception& e) {
        chooser_log(std::string("dsp_fx_insert_modules::item_selected() refresh: ") + e.what());
    } catch (...) {
        chooser_log("dsp_fx_insert_modules::item_selected() refresh failed");
    }
    if (data) data->save_vst_settings();
}

void dsp_fx_insert_modules::insert_type(platform::option_menu::native_view* view, int type_id,
                                        int32_t plugin_id) {
    ::quendel::filez::audio_pools* pools = chooser_pools(engine);
    std::optional<::quendel::filez::audio_load_context> loading;
    if (pools) loading.emplace(*pools, true, view);
    dsp::sampler::fx_load_context context = effects_context_of(engine.get_services().host, pools);
    context.flag = 1;
    context.load_argument = view;
    context.loading = loading ? &*loading : nullptr;
    // The chooser's own list and window host: the ones its menu was built from.
    if (plugins) context.plugin_library_pool = plugins;
    if (plugin_windows) context.plugin_gui_host = plugin_windows;

    bool plugin_failed = false;
    try {
        deselect_target();
        bool done = false;
        try {
            std::unique_ptr<dsp::sampler::dsp_fx_module> module = from_autoload(type_id, context);
            if (module) {
                module->set_flag(dsp::sampler::fx_selected, false);
                insert_module(module);
                done = true;
            }
        } catch (...) {
            // A preset module that could not be linked in: the start values serve instead.
        }
        if (!done) {
            const bool surround = (type_id == 23 || type_id == 24) && target_is_surround();
            std::unique_ptr<dsp::sampler::dsp_fx_module> module;
            try {
                module = make_default(type_id, surround, context, plugin_id);
            } catch (const err::exception& e) {
                if (type_id != vst_type) throw;
                plugin_failed = true;
                chooser_log(std::string("dsp_fx_insert_modules::item_selected() vst fx ") +
                            std::to_string(plugin_id) + ": " + e.what());
            }
            if (module) insert_module(module);
        }
    } catch (const err::exception& e) {
        chooser_log(std::string("dsp_fx_insert_modules::item_selected() type ") + std::to_string(type_id) +
                    ": " + e.what());
    } catch (...) {
        chooser_log(std::string("dsp_fx_insert_modules::item_selected() type ") + std::to_string(type_id) +
                    ": unknown error");
    }
    // Every lock is left by now; the alert may take as long as the person does.
    if (plugin_failed) platform::message_box(vst_alert_text, vst_alert_title);
    notify_editor();
}

std::unique_ptr<dsp::sampler::dsp_fx_module>
dsp_fx_insert_modules::from_autoload(int type_id, const dsp::sampler::fx_load_context& context) const {
    const char* folder = preset_folder_of(type_id);
    if (!folder) return nullptr;
    try {
        return module_from_autoload(type_id, read_autoload_preset(folder), context);
    } catch (...) {
        // Missing, unreadable, refused: silently the start values, as the user expects.
        return nullptr;
    }
}

std::unique_ptr<dsp::sampler::dsp_fx_module>
dsp_fx_insert_modules::module_from_autoload(int type_id, std::string_view bytes,
                                            const dsp::sampler::fx_load_context& context) {
    const std::optional<chunks::chunk> chunk = preset_chunk_of(bytes);
    if (!chunk) return nullptr;
    std::unique_ptr<dsp::sampler::dsp_fx_module> module = dsp::sampler::create_fx_module(*chunk, context);
    // A preset of another type (or one kept as an unknown chunk) is no autoload of this one.
    if (module && module->get_type_id() != type_id) return nullptr;
    return module;
}

std::string dsp_fx_insert_modules::read_autoload_preset(const std::string& sub_path) const {
    if (files) {
        for (const char* root : {"com.files.home", "com.files.base"}) {
            files::filepath path;
            try {
                path = chooser_autoload_in(*files, root, sub_path);
            } catch (const err::exception&) {
                continue;
            }
            if (!path.is_valid()) continue;
            // The first file found is the one used; one too large to be a module counts as none.
            struct stat info;
            if (::stat(path.get_path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                uint64_t(info.st_size) > autoload_read_limit)
                break;
            std::string bytes = read_preset_file(path);
            if (!bytes.empty()) return bytes;
            break;
        }
    }
    throw err::runtime_error("no autoload data avail!");
}

bool dsp_fx_insert_modules::insert_module(std::unique_ptr<dsp::sampler::dsp_fx_module>&) {
    return false;
}

std::unique_ptr<dsp::sampler::dsp_fx_module>
dsp_fx_insert_modules::make_default(int type_id, bool surround, const dsp::sampler::fx_load_context& context,
                                    int32_t plugin_id) {
    return dsp::sampler::make_default_fx_module(type_id, surround, context, plugin_id);
}

void dsp_fx_insert_modules::send_chain_changed() {
    if (event_target) event_target->message(chain_changed_event, nullptr);
}

// ---- the selected section's chain ----------------------------------------------------------------

template <class Op> bool dsp_fx_insert_modules_layer::with_target_chain(Op&& op) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return false;
    dsp::sampler::shared_hold hold(layer->get_layer_lock());
    dsp::sampler::keygroup* target = nullptr;
    int count = 0;
    for (dsp::sampler::keygroup& s : layer->get_sections()) {
        if (!s.has_flag(dsp::sampler::keygroup::flag_edit_selected)) continue;
        if (count++ == 0) target = &s;
    }
    if (count != 1) return false;
    op(target->effects());
    return true;
}

void dsp_fx_insert_modules_layer::prepare(platform::option_menu::native_view* view,
                                          const platform::gui::CPoint& point) {
    dsp_fx_insert_modules::prepare(view, point);
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    enable_stereo_items(layer && layer->get_output_configuration().get_layout_id() == 1);
}

bool dsp_fx_insert_modules_layer::target_is_surround() {
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    return layer && layer->get_output_configuration().get_layout_id() > 1;
}

void dsp_fx_insert_modules_layer::deselect_target() {
    with_target_chain([](dsp::sampler::dsp_fx_chain& chain) { chain.deselect_all(); });
}

bool dsp_fx_insert_modules_layer::insert_module(std::unique_ptr<dsp::sampler::dsp_fx_module>& module) {
    return with_target_chain([&](dsp::sampler::dsp_fx_chain& chain) {
        module->set_flag(dsp::sampler::fx_open, true);
        chain.add_module(std::move(module));
    });
}

// ---- a mixer channel's chain ---------------------------------------------------------------------

dsp_fx_insert_modules_mixer_channel::dsp_fx_insert_modules_mixer_channel(
    void* owner, sampler_engine& engine_ref, dsp::mixer::channel* channel, vst::vst_library_pool* list,
    dsp::sampler::obl_gui_vst_fx_gui* windows, VST::Controls::CVSTControlListener* target)
    : dsp_fx_insert_modules(owner, engine_ref, list, windows, target), channel_(channel) {}

void dsp_fx_insert_modules_mixer_channel::prepare(platform::option_menu::native_view* view,
                                                  const platform::gui::CPoint& point) {
    dsp_fx_insert_modules::prepare(view, point);
    enable_stereo_items(channel_ && channel_->get_configuration().get_layout_id() == 1);
}

bool dsp_fx_insert_modules_mixer_channel::target_is_surround() {
    return channel_ && channel_->get_configuration().get_layout_id() > 1;
}

void dsp_fx_insert_modules_mixer_channel::deselect_target() {
    if (channel_) channel_->get_chain().deselect_all();
}

bool dsp_fx_insert_modules_mixer_channel::insert_module(
    std::unique_ptr<dsp::sampler::dsp_fx_module>& module) {
    if (!channel_) return false;
    module->set_flag(dsp::sampler::fx_open, true);
    channel_->get_chain().add_module(std::move(module));
    return true;
}

} // namespace VST::quendel
