#pragma once
// The small menus at the top of the mixer page's groups list and channels list, and the
// groups list's name field. The groups menu makes, renames and deletes channel groups, adds the
// selected channels to a group or takes them out, and switches the group editing of volume,
// mute and solo; the show menu shows or hides channels by selection, kind or group. Both build
// their items anew at every pop-up, so they always list the mixer's groups as they are.
//
// The name field is inert except while a group is named: the groups menu starts a naming, and
// it ends when the field loses the focus (the name stored when it was typed), or without
// storing when the field is detached from its mixer. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"
#include "controls/text_edit.h"

namespace dsp::mixer {
class mixer;
}

namespace VST::quendel {

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CControlListener;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;
using VST::Controls::CRect;

// Item values: (action, group id).
using mixer_menu_value = std::pair<int, int>;

class mixer_group_text_edit : public VST::Controls::text_edit {
public:
    static constexpr int32_t max_name_length = 31;
    static constexpr int32_t mode_none = 0;
    static constexpr int32_t mode_create = 1;
    static constexpr int32_t mode_rename = 2;

    // An empty field of at most 31 characters.
    mixer_group_text_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                          const CPoint& background_offset, const CColor& text_colour, const CColor& background_colour,
                          const std::string& font_name, int32_t font_size);

    // Only with a mixer: the mode and the group; the group's name, when it exists, to type over.
    void begin_edit(int32_t mode, int32_t group_id);
    // Ends any naming without storing it; none is the detaching.
    void set_mixer(dsp::mixer::mixer* mixer);
    dsp::mixer::mixer* get_mixer() const { return mixer_; }
    int32_t get_edit_mode() const { return edit_mode_; }
    int32_t get_group_id() const { return group_id_; }
    bool is_editing() const { return editing; }

    void takeFocus() override;
    void looseFocus() override;
    void draw_text(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    int32_t onArrowKey(VstKeyCode& key) override;
    void update(CDrawContext* context) override;

private:
    void end_without_storing();

    int32_t edit_mode_ = mode_none;
    int32_t group_id_ = 0;
    dsp::mixer::mixer* mixer_ = nullptr;
};

class mixer_groups_options : public platform::option_menu::menu_ex<mixer_menu_value> {
public:
    enum action : int {
        create = 1,
        rename = 2,
        remove_group = 3,
        insert = 4,
        remove_selected = 5,
        edit_volume = 6,
        edit_mute = 7,
        edit_solo = 8,
    };
    static constexpr const char* group_prefix = "group";
    static constexpr const char* delete_question = "Are you sure to delete the selected Group?";
    static constexpr const char* alert_title = "Holvo Oberlune";

    mixer_groups_options(void* owner, mixer_group_text_edit* name_field);

    void set_mixer(dsp::mixer::mixer* mixer) { mixer_ = mixer; }
    dsp::mixer::mixer* get_mixer() const { return mixer_; }

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // What item_selected does with a chosen value.
    void run(const mixer_menu_value& value);

private:
    dsp::mixer::mixer* mixer_ = nullptr;
    mixer_group_text_edit* name_field_;
};

class mixer_show_options : public platform::option_menu::menu_ex<mixer_menu_value> {
public:
    enum action : int {
        show_all = 1,
        show_selected = 2,
        show_layers = 3,
        show_busses = 4,
        show_outputs = 5,
        hide_selected = 6,
        hide_layers = 7,
        hide_busses = 8,
        hide_outputs = 9,
        show_group = 10,
        hide_group = 11,
        show_custom = 12,
        hide_custom = 13,
    };

    explicit mixer_show_options(void* owner);

    void set_mixer(dsp::mixer::mixer* mixer) { mixer_ = mixer; }
    dsp::mixer::mixer* get_mixer() const { return mixer_; }

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    void run(const mixer_menu_value& value);

private:
    dsp::mixer::mixer* mixer_ = nullptr;
};

// The hidden bit of a mixer channel's flags, which only the mixer views read and write.
inline constexpr int32_t mixer_channel_hidden = 0x40;

} // namespace VST::quendel
