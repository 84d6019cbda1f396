#pragma once
// Two small buttons beside a preset menu step to the next or the previous preset file after
// the current one without opening the menu: for the module a target path names, for a module
// given to the button, or for a named section of the selected layer through section files.
// Each button is its own listener and acts on the press (value 1) only.
#include <cstdint>
#include <string>

#include "controls/buttons.h"
#include "controls/vst_control.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/preset_target.h"

class sampler_engine;

namespace VST::quendel {

using VST::Controls::CVSTKickButton;
using VST::Controls::CVSTControlListener;
using platform::gui::CBitmap;
using platform::gui::CControl;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;

// What the three buttons share: the folder they step in and the step.
class preset_step {
public:
    preset_step(const preset_sources& sources, const std::string& folder_url, bool step_forward);

    // The folder of the current URL's root (the factory, a library or the user's copy of the
    // folder), folder_url where that does not exist or the URL is empty; "" for a
    // "com.files.root" folder, where a button does nothing.
    std::string folder_for(const std::string& current_url) const;
    // The file after (or before) the current one; may be "" or the current one again.
    std::string step_from(const std::string& folder, const std::string& current_url, const char* extension) const;

    preset_sources sources;
    const std::string folder_url;
    std::string url_root;
    std::string sub_path;
    const bool step_forward;
};

class small_presets_kick_button : public CVSTKickButton, public CVSTControlListener, public preset_step {
public:
    small_presets_kick_button(sampler_engine& engine, const std::string& target_path, CVSTControlListener* listener,
                              const std::string& folder_url, int32_t step_forward, const CRect& size, int32_t tag,
                              int32_t frame_height, CBitmap* background, CBitmap* alternate, const CPoint& offset,
                              uint32_t style = 0, bool transparent = true);
    small_presets_kick_button(const preset_sources& sources, sampler_engine& engine, const std::string& target_path,
                              CVSTControlListener* listener, const std::string& folder_url, int32_t step_forward,
                              const CRect& size, int32_t tag, int32_t frame_height, CBitmap* background,
                              CBitmap* alternate, const CPoint& offset, uint32_t style = 0, bool transparent = true);

    // The module the path names in the selected layer now; none without one.
    virtual preset_target_ptr get_target();
    // The press: the next preset loaded (0x10043), then 0x1003D on every path; nothing at all
    // without a target or in a "com.files.root" folder.
    void valueChanged(CDrawContext* context, CControl* control) override;

    sampler_engine& engine;
    const std::string target_path;
    CVSTControlListener* const listener;
};

class small_presets_kick_button_ex : public small_presets_kick_button {
public:
    // A module the button's owner keeps alive.
    small_presets_kick_button_ex(sampler_engine& engine, dsp::sampler::module_interface& target,
                                 CVSTControlListener* listener, const std::string& folder_url, int32_t step_forward,
                                 const CRect& size, int32_t tag, int32_t frame_height, CBitmap* background,
                                 CBitmap* alternate, const CPoint& offset, uint32_t style = 0, bool transparent = true);
    small_presets_kick_button_ex(const preset_sources& sources, sampler_engine& engine,
                                 dsp::sampler::module_interface& target, CVSTControlListener* listener,
                                 const std::string& folder_url, int32_t step_forward, const CRect& size, int32_t tag,
                                 int32_t frame_height, CBitmap* background, CBitmap* alternate, const CPoint& offset,
                                 uint32_t style = 0, bool transparent = true);

    preset_target_ptr get_target() override;

    dsp::sampler::module_interface& target;
};

class section_replace_kick_button : public CVSTKickButton, public CVSTControlListener, public preset_step {
public:
    section_replace_kick_button(sampler_engine& engine, const std::string& section_name, CVSTControlListener* listener,
                                const std::string& folder_url, int32_t step_forward, const CRect& size, int32_t tag,
                                int32_t frame_height, CBitmap* background, CBitmap* alternate, const CPoint& offset,
                                uint32_t style = 0, bool transparent = true);
    section_replace_kick_button(const preset_sources& sources, sampler_engine& engine, const std::string& section_name,
                                CVSTControlListener* listener, const std::string& folder_url, int32_t step_forward,
                                const CRect& size, int32_t tag, int32_t frame_height, CBitmap* background,
                                CBitmap* alternate, const CPoint& offset, uint32_t style = 0, bool transparent = true);

    // The press: the section replaced by the next section file, keeping its name (0x1003B
    // first), then 0x10000, 0x1001E, 0x10014 and 0x10012 on every path; nothing at all
    // without the section or in a "com.files.root" folder.
    void valueChanged(CDrawContext* context, CControl* control) override;

    sampler_engine& engine;
    const std::string section_name;
    CVSTControlListener* const listener;
};

} // namespace VST::quendel
