#include "editor/mixer/mixer_group_menus.h"

#include <vector>

#include "base/platform/dialogs.h"
#include "engine/mixer/mixer.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;
using mixer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
// The groups' own section: the block never takes it, so what it guards may allocate.
using groups_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;
using dsp::mixer::channel;
using dsp::mixer::channel_group;

constexpr const char* group_menu_separator = "---------";

void group_menu_set_hidden(channel& c, bool hidden) {
    const int32_t flags = c.get_flags();
    const int32_t wanted = hidden ? flags | mixer_channel_hidden : flags & ~mixer_channel_hidden;
    if (wanted != flags) c.set_flags(wanted);
}

bool group_menu_selected(const channel& c) { return (c.get_flags() & channel::flag_selected) != 0; }

bool group_menu_member(const channel_group& g, int32_t id) {
    for (const dsp::mixer::channel_group_member& m : g.members)
        if (m.channel_id == id) return true;
    return false;
}

} // namespace

// ---- the name field --------------------------------------------------------------------------

mixer_group_text_edit::mixer_group_text_edit(const CRect& size, CControlListener* listener, int32_t tag,
                                             CBitmap* background, const CPoint& background_offset,
                                             const CColor& text_colour, const CColor& background_colour,
                                             const std::string& font_name, int32_t font_size)
    : text_edit(size, listener, tag, background, background_offset, 0, 0, nullptr, CPoint(), nullptr, CPoint(),
                text_colour, background_colour, background_colour, text_colour, CColor{}, 0, true, std::string(),
                max_name_length, font_name, font_size, CPoint(2, 0), 0, 0, 0, nullptr, CPoint(), 0, nullptr, "") {}

void mixer_group_text_edit::begin_edit(int32_t mode, int32_t group_id) {
    if (!mixer_) return;
    edit_mode_ = mode;
    group_id_ = group_id;
    std::string name;
    bool found = false;
    {
        groups_hold hold(mixer_->get_edit_section());
        if (const channel_group* g = mixer_->get_groups().find(group_id)) {
            name = g->name;
            found = true;
        }
    }
    if (found) set_text(name);
    setDirty(true);
}

void mixer_group_text_edit::end_without_storing() {
    edit_mode_ = mode_none;
    if (!editing) return;
    // The base reports a changed text; nothing is changed now, so nothing is stored or told.
    modified = false;
    text_edit::looseFocus();
}

void mixer_group_text_edit::set_mixer(dsp::mixer::mixer* mixer) {
    end_without_storing();
    mixer_ = mixer;
    setDirty(true);
}

void mixer_group_text_edit::takeFocus() {
    if (edit_mode_ != mode_none) {
        text_edit::takeFocus();
        return;
    }
    if (platform::gui::CFrame* f = getFrame(); f && f->getFocusView() == this) f->setFocusView(nullptr);
}

void mixer_group_text_edit::looseFocus() {
    if (edit_mode_ == mode_none) return;
    if (modified && mixer_) {
        groups_hold hold(mixer_->get_edit_section());
        if (channel_group* g = mixer_->get_groups().find(group_id_)) g->name = text;
    }
    if (mixer_) mixer_->set_changed();
    edit_mode_ = mode_none;
    text_edit::looseFocus();
}

void mixer_group_text_edit::draw_text(CDrawContext* context) {
    if (!context || !mixer_) return;
    if (editing) {
        text_edit::draw_text(context);
        return;
    }
    // Not naming: the field looks empty.
    if (background_)
        background_->draw(context, size_, bitmap_offsets[0]);
    else {
        context->setFillColor(background_color);
        context->fillRect(size_);
    }
}

CMouseEventResult mixer_group_text_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (editing) return text_edit::onMouseDown(where, buttons);
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(nullptr);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t mixer_group_text_edit::onKeyDown(VstKeyCode& key) { return editing ? text_edit::onKeyDown(key) : -1; }
int32_t mixer_group_text_edit::onKeyUp(VstKeyCode& key) { return editing ? text_edit::onKeyUp(key) : -1; }
int32_t mixer_group_text_edit::onArrowKey(VstKeyCode& key) { return editing ? text_edit::onArrowKey(key) : -1; }

void mixer_group_text_edit::update(CDrawContext* context) {
    if (editing) setDirty(true);
    text_edit::update(context);
}

// ---- the groups menu -------------------------------------------------------------------------

mixer_groups_options::mixer_groups_options(void* owner, mixer_group_text_edit* name_field)
    : menu_ex<mixer_menu_value>(owner), name_field_(name_field) {}

void mixer_groups_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, "create new group", {create, 0});
    node* rename_menu = add_submenu(nullptr, "rename group", {rename, 0});
    node* delete_menu = add_submenu(nullptr, "delete group", {remove_group, 0});
    node* insert_menu = add_submenu(nullptr, "insert to group", {insert, 0});
    node* remove_menu = add_submenu(nullptr, "remove from group", {remove_selected, 0});
    add_item(nullptr, group_menu_separator, {0, 0}, platform::option_menu::separator);
    int32_t switches = 0;
    std::vector<std::pair<std::string, int32_t>> groups;
    if (mixer_) {
        groups_hold hold(mixer_->get_edit_section());
        switches = mixer_->get_group_edit_flags();
        for (const channel_group& g : mixer_->get_groups().get_groups())
            if (g.id != channel_group::all_channels_id) groups.emplace_back(g.name, g.id);
    }
    const auto mark = [&](int32_t bit) { return (switches & bit) == 0 ? int32_t(platform::option_menu::checked) : 0; };
    add_item(nullptr, "edit volume", {edit_volume, 0}, mark(dsp::mixer::mixer::edit_link_volume));
    add_item(nullptr, "edit mute", {edit_mute, 0}, mark(dsp::mixer::mixer::edit_link_mute));
    add_item(nullptr, "edit solo", {edit_solo, 0}, mark(dsp::mixer::mixer::edit_link_solo));
    // "all channels" can be neither renamed, deleted nor changed here.
    for (const auto& [name, id] : groups) {
        add_item(rename_menu, name, {rename, id});
        add_item(delete_menu, name, {remove_group, id});
        add_item(insert_menu, name, {insert, id});
        add_item(remove_menu, name, {remove_selected, id});
    }
}

void mixer_groups_options::item_selected(platform::option_menu::native_view*, node* item) {
    if (const mixer_menu_value* value = data_of(item)) run(*value);
}

void mixer_groups_options::run(const mixer_menu_value& value) {
    if (!mixer_) return;
    dsp::mixer::mixer& m = *mixer_;
    const auto [action, id] = value;
    switch (action) {
    case create: {
        int32_t made = 0;
        {
            // Channels' flags and volumes are single words: read without the block's lock.
            groups_hold hold(m.get_edit_section());
            channel_group g;
            g.name = m.get_groups().unique_name(group_prefix);
            g.flags = channel_group::flag_active;
            m.for_each_channel_held([&](channel& c) {
                if (group_menu_selected(c)) g.add_member(c.get_id(), c.get_volume_db());
            });
            made = m.get_groups().append(g);
            m.set_changed();
        }
        // The focus change may commit another field, which may take other locks: after ours.
        if (name_field_) {
            name_field_->begin_edit(mixer_group_text_edit::mode_create, made);
            name_field_->takeFocus();
        }
        return;
    }
    case rename: {
        bool found = false;
        {
            groups_hold hold(m.get_edit_section());
            found = m.get_groups().find(id) != nullptr;
        }
        if (found && name_field_) {
            name_field_->begin_edit(mixer_group_text_edit::mode_rename, id);
            name_field_->takeFocus();
        }
        return;
    }
    case remove_group: {
        // Asked with no lock held: the block goes on while the question waits.
        if (!platform::message_box_ok_cancel(delete_question, alert_title)) return;
        groups_hold hold(m.get_edit_section());
        m.get_groups().remove(id);
        m.set_changed();
        return;
    }
    case insert: {
        groups_hold hold(m.get_edit_section());
        channel_group* g = m.get_groups().find(id);
        if (!g) return;
        const float reference = m.get_group_level(*g);
        m.for_each_channel_held([&](channel& c) {
            if (group_menu_selected(c) && !group_menu_member(*g, c.get_id()))
                g->add_member(c.get_id(), c.get_volume_db() - reference);
        });
        m.set_changed();
        return;
    }
    case remove_selected: {
        groups_hold hold(m.get_edit_section());
        channel_group* g = m.get_groups().find(id);
        if (!g) return;
        m.for_each_channel_held([&](channel& c) {
            if (group_menu_selected(c)) g->remove_member(c.get_id());
        });
        m.set_changed();
        return;
    }
    case edit_volume:
    case edit_mute:
    case edit_solo: {
        const int32_t bit = action == edit_volume ? dsp::mixer::mixer::edit_link_volume
                            : action == edit_mute ? dsp::mixer::mixer::edit_link_mute
                                                  : dsp::mixer::mixer::edit_link_solo;
        groups_hold hold(m.get_edit_section());
        m.set_group_edit_flags(m.get_group_edit_flags() ^ bit);
        return;
    }
    default: return;
    }
}

// ---- the show menu ---------------------------------------------------------------------------

mixer_show_options::mixer_show_options(void* owner) : menu_ex<mixer_menu_value>(owner) {}

void mixer_show_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, "show all", {show_all, 0});
    add_item(nullptr, "show only selected", {show_selected, 0});
    add_item(nullptr, "show only layers", {show_layers, 0});
    add_item(nullptr, "show only custom", {show_custom, 0});
    add_item(nullptr, "show only busses", {show_busses, 0});
    add_item(nullptr, "show only outputs", {show_outputs, 0});
    node* show_menu = add_submenu(nullptr, "show only group", {show_group, 0});
    add_item(nullptr, group_menu_separator, {0, 0}, platform::option_menu::separator);
    add_item(nullptr, "hide selected", {hide_selected, 0});
    add_item(nullptr, "hide layers", {hide_layers, 0});
    add_item(nullptr, "hide custom", {hide_custom, 0});
    add_item(nullptr, "hide busses", {hide_busses, 0});
    add_item(nullptr, "hide outputs", {hide_outputs, 0});
    node* hide_menu = add_submenu(nullptr, "hide group", {hide_group, 0});
    if (!mixer_) return;
    std::vector<std::pair<std::string, int32_t>> groups;
    {
        groups_hold hold(mixer_->get_edit_section());
        for (const channel_group& g : mixer_->get_groups().get_groups())
            if (g.id != channel_group::all_channels_id) groups.emplace_back(g.name, g.id);
    }
    for (const auto& [name, id] : groups) {
        add_item(show_menu, name, {show_group, id});
        add_item(hide_menu, name, {hide_group, id});
    }
}

void mixer_show_options::item_selected(platform::option_menu::native_view*, node* item) {
    if (const mixer_menu_value* value = data_of(item)) run(*value);
}

void mixer_show_options::run(const mixer_menu_value& value) {
    if (!mixer_) return;
    dsp::mixer::mixer& m = *mixer_;
    const auto [action, id] = value;
    // Which channels the action is about, and whether the others are hidden ("show only").
    const auto kind_is = [](int32_t kind) { return [kind](const channel& c) { return c.get_kind() == kind; }; };
    // The hidden bits are stored under the block's lock, which is held for that walk alone.
    const auto by = [&](auto&& test, bool show, bool others_hidden) {
        mixer_hold hold(m.get_lock());
        m.for_each_channel_held([&](channel& c) {
            if (test(c))
                group_menu_set_hidden(c, !show);
            else if (others_hidden)
                group_menu_set_hidden(c, true);
        });
        m.set_changed();
    };
    groups_hold groups(m.get_edit_section());
    switch (action) {
    case show_all: by([](const channel&) { return true; }, true, false); return;
    case show_selected: by(group_menu_selected, true, true); return;
    case show_layers: by(kind_is(channel::kind_layer), true, true); return;
    case show_custom: by(kind_is(channel::kind_custom), true, true); return;
    case show_busses: by(kind_is(channel::kind_bus), true, true); return;
    case show_outputs: by(kind_is(channel::kind_output), true, true); return;
    case hide_selected: by(group_menu_selected, false, false); return;
    case hide_layers: by(kind_is(channel::kind_layer), false, false); return;
    case hide_custom: by(kind_is(channel::kind_custom), false, false); return;
    case hide_busses: by(kind_is(channel::kind_bus), false, false); return;
    case hide_outputs: by(kind_is(channel::kind_output), false, false); return;
    case show_group:
    case hide_group: {
        const channel_group* g = m.get_groups().find(id);
        if (!g) return;
        // Copied under the groups' section only: the test below allocates nothing.
        const channel_group group = *g;
        by([&](const channel& c) { return group_menu_member(group, c.get_id()); }, action == show_group,
           action == show_group);
        return;
    }
    default: return;
    }
}

} // namespace VST::quendel
