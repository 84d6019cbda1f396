#pragma once
// A preset menu with file commands over three operations its subclasses supply: load a preset
// file into the target, tell the target's current preset, write the target's state to a file.
// The tree is "presets" (the folder's files), "copy", "paste" and "save as...", rebuilt at
// every pop-up; "save" and "revert to saved" are handled for subclasses that offer them. The
// layer-set and project menus derive from it.
#include <cstdint>
#include <string>

#include "editor/menus/presets_url_base_menu.h"

namespace VST::quendel {

class presets_url_base_menu_ex : public presets_url_base_menu {
public:
    // preset_tag: the first four bytes a pasted file must hold (in memory order); 0 pastes
    // nothing. extensions holds one extension, also the save panel's file type.
    presets_url_base_menu_ex(const preset_sources& sources, sampler_engine& engine, const std::string& folder_url,
                             void* owner, const std::string& name_filter, uint32_t preset_tag,
                             const std::string& extensions);

    // The shown text follows get_preset_url.
    void update() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // from_tree: chosen in the tree, reverted or saved (true), or a clipboard transfer (false).
    virtual void load_preset(const std::string& url, platform::option_menu::native_view* view, bool from_tree) = 0;
    virtual std::string get_preset_url() = 0;
    virtual void save_preset(const std::string& url, platform::option_menu::native_view* view, bool from_tree) = 0;

    // A regular file on the pasteboard of at least four bytes beginning with the tag (only
    // its first bytes are read).
    bool can_paste() const;

    const uint32_t preset_tag;

private:
    void paste(platform::option_menu::native_view* view);
    void copy(platform::option_menu::native_view* view);
    void revert(platform::option_menu::native_view* view);
    void save(platform::option_menu::native_view* view, bool ask);
};

} // namespace VST::quendel
