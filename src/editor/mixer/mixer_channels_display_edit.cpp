#include "editor/mixer/mixer_channels_display_edit.h"

#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/menus/midi_in_menu.h"
#include "engine/mixer/mixer.h"

namespace VST::quendel {

namespace {

using channels_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
using dsp::mixer::channel;

constexpr int32_t channels_layout_mono = 0;
constexpr int32_t channels_layout_stereo = 1;

bool channels_has_flag(const channel& c, int32_t bit) { return (c.get_flags() & bit) != 0; }

void channels_set_flag(channel& c, int32_t bit, bool on) {
    const int32_t flags = c.get_flags();
    const int32_t wanted = on ? flags | bit : flags & ~bit;
    if (wanted != flags) c.set_flags(wanted);
}

} // namespace

std::string mixer_channel_row_text(const channel& c) {
    std::string text = c.get_name();
    if (text.empty()) return text;
    const int32_t layout = c.get_configuration().get_layout_id();
    const bool always = c.get_kind() == channel::kind_custom || c.get_kind() == channel::kind_bus;
    if (layout < 0 || (!always && layout < 2)) return text;
    if (layout == channels_layout_mono)
        text += " (mono)";
    else if (layout == channels_layout_stereo)
        text += " (stereo)";
    else
        text.append(" (").append(dsp::sampler::audio_channel_info::long_name(layout)).append(")");
    return text;
}

// ---- displays ----------------------------------------------------------------------------------

mixer_channels_display::mixer_channels_display(const CRect& size, CBitmap* background, const CPoint& offset,
                                               const std::string& font, int32_t size_of_font,
                                               const mixer_list_colours& c)
    : mixer_list_display(size, background, offset, font, size_of_font, c) {}

bool mixer_channels_display::row_on(int32_t flags) const { return (flags & mixer_channel_hidden) == 0; }
bool mixer_selected_channels_display::row_on(int32_t flags) const { return (flags & channel::flag_selected) != 0; }

std::vector<mixer_list_row> mixer_channels_display::read_rows() const {
    std::vector<mixer_list_row> rows;
    if (!mixer) return rows;
    // Names are formatted here: not under the lock the block takes.
    mixer->read_each_channel([&](const channel& c) {
        mixer_list_row r;
        r.id = c.get_id();
        r.on = row_on(c.get_flags());
        r.text = mixer_channel_row_text(c);
        r.has_effects = !const_cast<channel&>(c).get_chain().is_empty();
        rows.push_back(std::move(r));
    });
    return rows;
}

void mixer_channels_display::draw_texts(CDrawContext* context, const CRect& r, const mixer_list_row& row) {
    if (row.text.empty()) return;
    mixer_list_display::draw_texts(context, r, row);
    if (row.has_effects)
        context->drawString("(fx)", CRect(r.right - 21, r.top - 1, r.right - 2, r.bottom), false,
                            platform::gui::kLeftText);
}

void mixer_channels_display::row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint&,
                                         int32_t) {
    {
        channels_hold hold(mixer->get_lock());
        if (channel* c = mixer->find_channel_held(rows[size_t(index)].id))
            channels_set_flag(*c, mixer_channel_hidden, !channels_has_flag(*c, mixer_channel_hidden));
    }
    mixer->set_changed();
    setDirty(true);
}

void mixer_selected_channels_display::row_clicked(const std::vector<mixer_list_row>& rows, int32_t index,
                                                  const CPoint&, int32_t buttons) {
    const int32_t id = rows[size_t(index)].id;
    {
        channels_hold hold(mixer->get_lock());
        if ((buttons & platform::gui::kCommand) != 0) {
            if (channel* c = mixer->find_channel_held(id))
                channels_set_flag(*c, channel::flag_selected, !channels_has_flag(*c, channel::flag_selected));
            anchor = id;
        } else if ((buttons & platform::gui::kShift) != 0) {
            if (anchor != 0 && anchor != id) {
                // From the first of the two ends in list order to the other; when the anchor's
                // channel is gone, to the end of the list.
                bool inside = false;
                bool done = false;
                mixer->for_each_channel_held([&](channel& c) {
                    if (done) return;
                    const bool end = c.get_id() == anchor || c.get_id() == id;
                    if (!inside && end) {
                        inside = true;
                        channels_set_flag(c, channel::flag_selected, true);
                        return;
                    }
                    if (!inside) return;
                    channels_set_flag(c, channel::flag_selected, true);
                    if (end) done = true;
                });
            }
        } else {
            channel* c = mixer->find_channel_held(id);
            if (mixer->count_selected() == 1 && c && channels_has_flag(*c, channel::flag_selected)) {
                channels_set_flag(*c, channel::flag_selected, false);
            } else {
                mixer->for_each_channel_held([](channel& each) { channels_set_flag(each, channel::flag_selected, false); });
                if (c) channels_set_flag(*c, channel::flag_selected, true);
            }
            anchor = id;
        }
    }
    mixer->set_changed();
    setDirty(true);
}

// ---- the channels list -------------------------------------------------------------------------------

mixer_channels_display_edit::mixer_channels_display_edit(const mixer_list_setup& s, const mixer_channels_headers& h)
    : mixer_list_edit_view(s.rect, s.background, s.background_origin,
                           new mixer_channels_display(s.display_rect, s.background, s.display_origin, s.font_name,
                                                      s.font_size, s.colours),
                           new mixer_channels_display_listener(this), s.bar, top_scroll_zone) {
    display_ = static_cast<mixer_channels_display*>(&get_display());
    menu_ = new mixer_show_options(s.menu_owner);
    const CPoint heading = s.background_origin;
    add_header(new VST::Controls::dynamic_option_menu_ex(
        CRect(0, 0, 80, 10), &get_listener(), tag_menu, menu_, s.background, nullptr, heading, 0, s.colours.off_fill,
        s.colours.on_fill, s.font_name, s.colours.off_text, CPoint(), s.font_size, 0, CPoint(), heading,
        s.colours.on_text, CPoint(), CPoint()));
    layout_button_ = new VST::Controls::CVSTOnOffButton(CRect(209, 0, 279, 15), s.editor, tag_layout_button,
                                                        h.button_bitmap, nullptr, 0, h.button_look,
                                                        h.button_frame_height, false);
    add_header(layout_button_);
    platform::option_menu::menu* midi = nullptr;
    if (h.engine) midi = new mixer_midi_in_menu(*h.engine, s.menu_owner);
    const CRect midi_rect(147, 0, 204, 15);
    midi_menu_ = new VST::Controls::vst_option_menu(
        midi_rect, s.editor, tag_midi_input, s.background, nullptr,
        CPoint(s.background_origin.x + midi_rect.left, s.background_origin.y), 0, s.colours.off_fill,
        s.colours.on_fill, s.font_name, s.colours.off_text, CPoint(2, 1), s.font_size, 0, midi, "A 1", false, 0,
        CPoint(), CPoint(), s.colours.on_text, CPoint(), CPoint(), CRect());
    add_header(midi_menu_);
}

void mixer_channels_display_edit::set_mixer(dsp::mixer::mixer* mixer) {
    if (!mixer) {
        clear_mixer();
        return;
    }
    display_->mixer = mixer;
    display_->setDirty(true);
    menu_->set_mixer(mixer);
    update_scroll_range();
}

void mixer_channels_display_edit::clear_mixer() {
    display_->mixer = nullptr;
    display_->setDirty(true);
    menu_->set_mixer(nullptr);
    update_scroll_range();
}

void mixer_channels_display_edit::update_headers(CDrawContext* context) { midi_menu_->update(context); }

// ---- the selected-channels list ------------------------------------------------------------------------

mixer_selected_channels_display_edit::mixer_selected_channels_display_edit(const mixer_list_setup& s)
    : mixer_list_edit_view(s.rect, s.background, s.background_origin,
                           new mixer_selected_channels_display(s.display_rect, s.background, s.display_origin,
                                                               s.font_name, s.font_size, s.colours),
                           new mixer_selected_channels_display_listener(this), s.bar, top_scroll_zone) {
    display_ = static_cast<mixer_selected_channels_display*>(&get_display());
}

void mixer_selected_channels_display_edit::set_mixer(dsp::mixer::mixer* mixer) {
    display_->mixer = mixer;
    display_->setDirty(true);
    update_scroll_range();
}

void mixer_selected_channels_display_edit::clear_mixer() { set_mixer(nullptr); }

} // namespace VST::quendel
