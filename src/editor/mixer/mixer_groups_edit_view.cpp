#include "editor/mixer/mixer_groups_edit_view.h"

#include <atomic>

#include "controls/option_menu_control.h"
#include "engine/mixer/mixer.h"

namespace VST::quendel {

namespace {

using groups_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

} // namespace

std::vector<mixer_list_row> mixer_groups_display::read_rows() const {
    std::vector<mixer_list_row> rows;
    if (!mixer) return rows;
    // The groups' section, which the block never takes: the rows' texts are made under it.
    groups_hold hold(mixer->get_edit_section());
    for (const dsp::mixer::channel_group& g : mixer->get_groups().get_groups()) {
        mixer_list_row r;
        r.id = g.id;
        r.on = (g.flags & dsp::mixer::channel_group::flag_active) != 0;
        r.text = g.name;
        rows.push_back(std::move(r));
    }
    return rows;
}

void mixer_groups_display::row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint&,
                                       int32_t) {
    const mixer_list_row& row = rows[size_t(index)];
    // Activating stores every member's volume as its levels.
    mixer->set_group_active(row.id, !row.on);
    mixer->set_changed();
    setDirty(true);
}

mixer_groups_edit_view::mixer_groups_edit_view(const mixer_list_setup& s, const CColor& name_ground,
                                               const CColor& name_text)
    : mixer_list_edit_view(s.rect, s.background, s.background_origin,
                           new mixer_groups_display(s.display_rect, s.background, s.display_origin, s.font_name,
                                                    s.font_size, s.colours),
                           new mixer_groups_view_listener(this), s.bar, top_scroll_zone) {
    groups_display_ = static_cast<mixer_groups_display*>(&get_display());
    const CCoord width = s.rect.width();
    // On the list's own ground, so that it looks empty while no group is named.
    const CRect name_rect(80, 1, width, 14);
    name_field_ = new mixer_group_text_edit(name_rect, &get_listener(), tag_name_field, s.background,
                                            CPoint(s.background_origin.x + name_rect.left,
                                                   s.background_origin.y + name_rect.top),
                                            name_text, name_ground, s.font_name, s.font_size);
    menu_ = new mixer_groups_options(s.menu_owner, name_field_);
    // The heading of the list's ground is the menu's button.
    const CPoint heading = s.background_origin;
    menu_control_ = new VST::Controls::dynamic_option_menu_ex(
        CRect(0, 0, 77, 15), &get_listener(), tag_menu, menu_, s.background, nullptr, heading, 0, s.colours.off_fill,
        s.colours.on_fill, s.font_name, s.colours.off_text, CPoint(), s.font_size, 0, CPoint(), heading,
        s.colours.on_text, CPoint(), CPoint());
    add_header(menu_control_);
    add_header(name_field_);
}

void mixer_groups_edit_view::set_mixer(dsp::mixer::mixer* mixer) {
    if (!mixer) {
        clear_mixer();
        return;
    }
    mixer_ = mixer;
    groups_display_->mixer = mixer;
    groups_display_->setDirty(true);
    menu_->set_mixer(mixer);
    name_field_->set_mixer(mixer);
    update_scroll_range();
}

void mixer_groups_edit_view::clear_mixer() {
    mixer_ = nullptr;
    groups_display_->mixer = nullptr;
    groups_display_->setDirty(true);
    // Nothing of this view acts on a mixer whose project may go.
    menu_->set_mixer(nullptr);
    name_field_->set_mixer(nullptr);
    update_scroll_range();
}

void mixer_groups_edit_view::update_headers(CDrawContext* context) { name_field_->update(context); }

} // namespace VST::quendel
