#pragma once
// The insert-effect chooser: the pop-up from which the user adds an effect to an insert chain.
// Ten categories of effect types, the hosted VST effects by folder with "refresh", each pop-up
// built anew. A chosen type is made from the user's or the factory's "autoload.qwp" of its
// folder, else from its start values, and appended unfolded at the end of the target chain;
// then the owner hears 0x1004F and shows the chain again.
//
// Two targets: the one selected section of the selected layer (the section page), and one mixer
// channel (the mixer strips). GUI thread only; the engine's critical section is held only to
// find the layer, the chain's own lock only to link the module in.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/menus/typed_menus.h"

class sampler_engine;

namespace files {
class file_access;
}
namespace vst {
class vst_library_pool;
}
namespace dsp::sampler {
class dsp_fx_chain;
class dsp_fx_module;
class obl_gui_vst_fx_gui;
struct fx_load_context;
} // namespace dsp::sampler
namespace dsp::mixer {
class channel;
}

namespace VST::quendel {

class dsp_fx_insert_modules : public platform::option_menu::pair_menu {
public:
    static constexpr int refresh_item = -99;
    static constexpr int inert_item = -2;
    static constexpr int vst_type = 57;
    static constexpr int32_t chain_changed_event = 0x1004F;
    // Autoload presets past this are taken for missing: no module chunk the program writes
    // comes near it.
    static constexpr uint64_t autoload_read_limit = uint64_t(4) << 20;
    static constexpr const char* autoload_file_name = "autoload.qwp";
    static constexpr const char* vst_alert_text = "vst plugin cannot be loaded!";
    static constexpr const char* vst_alert_title = "Alert!";

    // The preset folder of an insertable type ("/presets/Compressor"); null for any other id.
    static const char* preset_folder_of(int type_id) noexcept;

    dsp_fx_insert_modules(void* owner, sampler_engine& engine, vst::vst_library_pool* plugins,
                          dsp::sampler::obl_gui_vst_fx_gui* plugin_windows,
                          VST::Controls::CVSTControlListener* event_target);

    // The whole tree anew: the categories, "VST Effects" with the listed plug-ins, "refresh".
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // ---- the target ---------------------------------------------------------------------------
    virtual bool target_is_surround() { return true; }
    virtual void deselect_target() {}
    // Sets the open bit and appends; false when there is no target (the module is then
    // destroyed with the pointer).
    virtual bool insert_module(std::unique_ptr<dsp::sampler::dsp_fx_module>& module);
    virtual void notify_editor() {}

    // The autoload preset's bytes for a preset folder: "com.files.home" first, then
    // "com.files.base"; the folder names found ignoring case. err::runtime_error
    // "no autoload data avail!" for a missing, empty or oversized file.
    std::string read_autoload_preset(const std::string& sub_path) const;

    // The module an autoload preset's bytes make for the type: null for bytes that are no whole
    // 'dfxm' chunk, of a newer state version, or of another type. Throws what the type's
    // factory throws.
    static std::unique_ptr<dsp::sampler::dsp_fx_module>
    module_from_autoload(int type_id, std::string_view bytes, const dsp::sampler::fx_load_context& context);

    // Where the autoload presets are looked up and "refresh" scans; the engine's process-wide
    // file access unless set otherwise.
    files::file_access* files = nullptr;

protected:
    // The stereo-only types enabled when the target is stereo.
    void enable_stereo_items(bool stereo);
    // The start-values module; a seam the tests make throw.
    virtual std::unique_ptr<dsp::sampler::dsp_fx_module>
    make_default(int type_id, bool surround, const dsp::sampler::fx_load_context& context, int32_t plugin_id);
    void send_chain_changed();

    sampler_engine& engine;
    vst::vst_library_pool* plugins;
    dsp::sampler::obl_gui_vst_fx_gui* plugin_windows;
    VST::Controls::CVSTControlListener* event_target;

private:
    void refresh_plugins();
    void insert_type(platform::option_menu::native_view* view, int type_id, int32_t plugin_id);
    std::unique_ptr<dsp::sampler::dsp_fx_module>
    from_autoload(int type_id, const dsp::sampler::fx_load_context& context) const;
};

// The chain of the one edit-selected section of the selected layer.
class dsp_fx_insert_modules_layer : public dsp_fx_insert_modules {
public:
    using dsp_fx_insert_modules::dsp_fx_insert_modules;

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    bool target_is_surround() override;
    void deselect_target() override;
    bool insert_module(std::unique_ptr<dsp::sampler::dsp_fx_module>& module) override;
    void notify_editor() override { send_chain_changed(); }

private:
    // op(chain) on the target chain under the layer's lock; false when there is none.
    template <class Op> bool with_target_chain(Op&& op);
};

// The chain of one mixer channel, fixed at construction.
class dsp_fx_insert_modules_mixer_channel : public dsp_fx_insert_modules {
public:
    dsp_fx_insert_modules_mixer_channel(void* owner, sampler_engine& engine, dsp::mixer::channel* channel,
                                        vst::vst_library_pool* plugins,
                                        dsp::sampler::obl_gui_vst_fx_gui* plugin_windows,
                                        VST::Controls::CVSTControlListener* event_target);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    bool target_is_surround() override;
    void deselect_target() override;
    bool insert_module(std::unique_ptr<dsp::sampler::dsp_fx_module>& module) override;
    void notify_editor() override { send_chain_changed(); }

private:
    dsp::mixer::channel* channel_;
};

} // namespace VST::quendel
