// The layer slot: its controls, its state row and the stepping through layer files.
#include "editor/mapping/layer_edit.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/platform/console.h"
#include "base/platform/dialogs.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "controls/vu_meter.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/mapping/layer_patch_name.h"
#include "editor/menus/midi_in_menu.h"
#include "engine/import/dropped_files.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "voice/keygroup.h"

namespace VST::quendel {

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CCoord;

constexpr uint32_t slot_button_style = 0x2000000;
constexpr uint32_t slot_switch_style = 14;
// The layer section's keyswitch on and not muted: the slot's text takes the other colours.
constexpr int32_t slot_layer_section = -1;

// The events around a replacement: the end goes on every way out.
class slot_replacing_scope {
public:
    explicit slot_replacing_scope(layer_edit& slot) : slot_(slot) { slot_.message(layer_edit::event_layer_replacing, nullptr); }
    ~slot_replacing_scope() {
        try {
            slot_.message(layer_edit::event_layer_replaced, nullptr);
        } catch (...) {
            // The editor's end of a load never stops the unwinding.
        }
    }
    slot_replacing_scope(const slot_replacing_scope&) = delete;
    slot_replacing_scope& operator=(const slot_replacing_scope&) = delete;

private:
    layer_edit& slot_;
};

std::string slot_base_name(const std::string& url) {
    const std::size_t slash = url.find_last_of('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

} // namespace

layer_edit::layer_edit(const CRect& rect, platform::gui::CFrame* frame, const layer_strip_setup& setup,
                       dsp::sampler::multi* set, int32_t layer_id)
    : CViewContainer(rect, frame, setup.bitmap),
      setup_(setup),
      layer_options_(setup.layer_options),
      set_(set),
      layer_id_(layer_id) {
    using namespace VST::Controls;
    setBackOffset(setup.row_origin);
    CBitmap* strip = setup.bitmap;
    meter_ = new vu_meter(CRect(167, 2, 174, 39), tag_meter, strip, CPoint(145, 175), 245, 1.0f, 0.0f, 2, 10, this);
    next_ = new CVSTKickButton(CRect(155, 13, 165, 20), this, tag_next_file, 7, strip, nullptr, CPoint(1, 141),
                               slot_button_style, false);
    previous_ = new CVSTKickButton(CRect(155, 1, 165, 8), this, tag_previous_file, 7, strip, nullptr, CPoint(1, 126),
                                   slot_button_style, false);
    {
        const memory::intrusive_ptr<platform::option_menu::menu> inputs(
            setup.engine ? new midi_in_menu(*setup.engine, setup.menu_owner, layer_id) : nullptr);
        midi_in_ = new vst_option_menu(CRect(96, 23, 162, 37), this, tag_midi_input, strip, strip, CPoint(153, 173), 0,
                                       CColor{0, 0, 0, 0}, CColor{0, 0, 0, 0}, setup.font_name, setup.midi_text,
                                       CPoint(13, -1), setup.font_size, 0, inputs.get(), "A 1", true, 2, CPoint(),
                                       CPoint(153, 187), setup.midi_text, CPoint(153, 173), CPoint(), CRect());
    }
    mute_ = new CVSTOnOffButton(CRect(4, 23, 41, 37), this, tag_mute, strip, nullptr, slot_switch_style, CPoint(220, 173),
                                14, false);
    plugin_window_ = new CVSTOnOffButton(CRect(44, 23, 56, 37), this, tag_plugin_window, strip, nullptr,
                                         slot_switch_style, CPoint(408, 126), 14, false);
    layer_patch_name_look look;
    look.background = strip;
    look.back_offset = CPoint(450, setup.row_origin.y);
    look.font_name = setup.font_name;
    look.font_size = setup.font_size;
    name_ = new layer_patch_name_ex(CRect(17, 0, 154, 20), this, tag_name, look, setup.layer_options, *setup.engine,
                                    layer_id);
    dsp::sampler::layer_audio* shown = layer();
    number_ = new text_edit(CRect(2, 0, 17, 20), this, tag_number, strip, CPoint(435, setup.row_origin.y), 0, 0,
                            nullptr, CPoint(), nullptr, CPoint(), CColor{0, 0, 0, 255}, CColor{0, 0, 0, 255},
                            CColor{0, 0, 0, 0}, CColor{0, 0, 0, 0}, CColor{}, 0, false,
                            number_text(shown ? shown->get_layer_number() : 0), 3, setup.font_name, setup.font_size,
                            CPoint(0, 0), 1, 0, 0, nullptr, CPoint(), 0, nullptr, "");
    // The number only shows: a press on it selects like the slot's ground.
    number_->setMouseEnabled(false);
    for (platform::gui::CView* v : std::initializer_list<platform::gui::CView*>{
             meter_, next_, previous_, midi_in_, mute_, plugin_window_, name_, number_})
        addView(v);
    meter_->setValue(0.0f);
    file_stepping_ = check_file_stepping();
    if (shown) mute_->setValue(shown->is_disabled() ? 1.0f : 0.0f);
    refresh();
}

layer_edit::~layer_edit() {
    // The controls go while the slot, their listener, is still whole: a control in the middle
    // of a gesture tells it the gesture's end.
    removeAll();
}

dsp::sampler::layer_audio* layer_edit::layer() const {
    return setup_.engine && layer_id_ != 0 ? setup_.engine->get_layer(layer_id_, layer_lookup_) : nullptr;
}

std::string layer_edit::number_text(int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", int(number));
    return text;
}

float layer_edit::meter_value(float left_peak, float right_peak) {
    const float v = std::max(left_peak, right_peak);
    if (v == -INFINITY) return INFINITY;
    return std::fabs(std::sqrt(v));
}

int32_t layer_edit::get_state() const {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown) return 0;
    const bool selected = is_selected();
    const bool muted = shown->is_disabled();
    if (muted) return selected ? 3 : 4;
    if (!selected) return 0;
    const bool selected_only = set_ && (set_->get_flags() & dsp::sampler::multi::flag_selected_only) != 0;
    return selected_only ? 2 : 1;
}

bool layer_edit::is_selected() const {
    if (stale_) return false;
    dsp::sampler::layer_audio* shown = layer();
    return shown && shown->is_selected();
}

void layer_edit::set_selected(bool on) {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown || stale_) return;
    if (on != is_selected()) {
        shown->set_selected(on);
        setDirty(true);
    }
    if (on) file_stepping_ = check_file_stepping();
}

bool layer_edit::check_file_stepping() const {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown || !setup_.pools) return false;
    const std::string& url = shown->get_file_url();
    if (url.empty() || files::file_access::is_root_url(url)) return false;
    return setup_.pools->get_file_access().url_exists(url);
}

void layer_edit::toggle_mute() {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown) return;
    shown->set_layer_disabled(!shown->is_disabled());
    mute_->setValue(shown->is_disabled() ? 1.0f : 0.0f);
    mute_->setDirty(true);
    setDirty(true);
}

platform::gui::CCoord layer_edit::get_height() const { return stale_ ? height : size_.height(); }

platform::gui::CCoord layer_edit::get_vertical_center() const { return size_.top + (size_.bottom - size_.top) / 2; }

bool layer_edit::hit_control(const CPoint& where) {
    const CPoint local(where.x - size_.left, where.y - size_.top);
    for (int32_t i = 0; i < getNbViews(); ++i) {
        platform::gui::CView* v = getView(i);
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, -1)) return true;
    }
    return false;
}

void layer_edit::refresh() {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown) return;
    dsp::sampler::vst_dsp_fx_module* hosted = shown->get_plugin_slot();
    const bool hosts = hosted && hosted->has_plugin();
    plugin_window_->setVisible(hosts);
    if (hosts) {
        const float open = hosted->is_plugin_editor_open() ? 1.0f : 0.0f;
        if (plugin_window_->getValue() != open) plugin_window_->setValue(open);
    }
    const bool stepping = file_stepping_ && is_selected();
    next_->setVisible(stepping);
    previous_->setVisible(stepping);

    const int32_t s = get_state();
    const platform::gui::CCoord row = setup_.row_origin.y + CCoord(row_step * s);
    setBackOffset(CPoint(setup_.row_origin.x, row));
    number_->bitmap_offsets[0] = CPoint(435, row);
    name_->bitmap_offsets[0] = CPoint(450, row);
    name_->bitmap_offsets[3] = CPoint(450, row);

    CColor colour = setup_.state_colours[std::size_t(s)];
    const dsp::sampler::keygroup* own = shown->find_section(slot_layer_section);
    const uint32_t section_flags = own ? own->get_flags() : 0;
    const bool keyswitched = own && (section_flags & dsp::sampler::keygroup::flag_keyswitch_on) != 0 &&
                             (section_flags & dsp::sampler::keygroup::flag_keyswitch_muted) == 0;
    const bool selected_only = set_ && (set_->get_flags() & dsp::sampler::multi::flag_selected_only) != 0;
    if (keyswitched && !shown->is_disabled() && !selected_only)
        colour = is_selected() ? setup_.alternative_selected : setup_.alternative_unselected;
    if (!(number_->text_color == colour)) {
        number_->text_color = colour;
        number_->setDirty(true);
    }
    name_->set_text_colours(colour);

    const float muted = shown->is_disabled() ? 1.0f : 0.0f;
    if (mute_->getValue() != muted) mute_->setValue(muted);
    if (s != shown_state_) {
        shown_state_ = s;
        setDirty(true);
        number_->setDirty(true);
        name_->setDirty(true);
    }
}

void layer_edit::update(platform::gui::CDrawContext* context) {
    refresh();
    if (dsp::sampler::layer_audio* shown = layer()) {
        const float v = meter_value(shown->get_output_peak(0), shown->get_output_peak(1));
        // The meter shows at most full scale: what is not a number lights nothing.
        meter_->setValue(std::isnan(v) ? 0.0f : std::min(v, 1.0f));
    }
    CViewContainer::update(context);
}

bool layer_edit::confirm_replace() const {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown) return false;
    if (!shown->is_modified()) return true;
    return platform::message_box_ok_cancel(::quendel::layer_modified_question, platform::alert_title, getFrame());
}

void layer_edit::valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* control) {
    if (!control) return;
    switch (control->getTag()) {
    case tag_next_file:
    case tag_previous_file:
        if (control->getValue() != 1.0f) return;
        if (!confirm_replace()) return;
        step_layer_file(control->getTag() == tag_next_file);
        return;
    case tag_mute: toggle_mute(); return;
    case tag_plugin_window: {
        dsp::sampler::layer_audio* shown = layer();
        dsp::sampler::vst_dsp_fx_module* hosted = shown ? shown->get_plugin_slot() : nullptr;
        if (!hosted || !hosted->has_plugin()) return;
        if (control->getValue() == 1.0f)
            hosted->open_plugin_editor();
        else
            hosted->close_plugin_editor();
        return;
    }
    default: return;
    }
}

int32_t layer_edit::message(int32_t id, void* data) { return setup_.editor ? setup_.editor->message(id, data) : 0; }

void layer_edit::send(int32_t id) { message(id, nullptr); }

void layer_edit::step_layer_file(bool forward) {
    dsp::sampler::layer_audio* shown = layer();
    if (!shown || !setup_.pools || !setup_.engine) return;
    const std::string current = shown->get_file_url();
    if (current.empty() || files::file_access::is_root_url(current)) return;
    try {
        const files::file_access& access = setup_.pools->get_file_access();
        const std::string folder = access.get_url_root(current) + "/layers";
        const std::string url = forward ? access.get_next_url(folder, current, layer_extension)
                                        : access.get_previous_url(folder, current, layer_extension);
        if (url.empty()) return;
        const files::filepath file = access.get_file_reference_for_url(url);
        if (!file.is_valid()) return;
        std::string bytes = ::quendel::read_whole_layer_file(file);
        if (bytes.empty()) return;
        slot_replacing_scope replacing(*this);
        ::quendel::filez::audio_load_context context(*setup_.pools, true, getFrame());
        if (patch_files::load_layer_file(*setup_.engine, layer_id_, bytes, url, slot_base_name(url), &context) != 0 &&
            setup_.recent)
            setup_.recent->add_recent_layer(file);
    } catch (const err::exception& e) {
        platform::console_log(e.what());
    } catch (...) {
        // The layer stays as it was.
    }
}

} // namespace VST::quendel
