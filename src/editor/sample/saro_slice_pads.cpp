#include "editor/sample/saro_slice_pads.h"

#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/notifications/notification_center.h"
#include "base/tools/marker.h"
#include "controls/bitmap_parts.h"
#include "editor/sample/saro_slice_state.h"
#include "engine/layer/layer_audio.h"
#include "gui/drag_container.h"
#include "voice/zone_sample.h"

namespace VST::quendel {

namespace {

const saro_slot_colour saro_slot_colours[saro_slice::slot_count] = {
    {{126, 153, 46, 128}, {97, 116, 40, 128}},  {{226, 177, 27, 128}, {173, 133, 33, 128}},
    {{227, 38, 50, 128}, {173, 28, 41, 128}},   {{88, 138, 187, 128}, {67, 107, 142, 128}},
    {{250, 232, 74, 128}, {192, 176, 65, 128}}, {{251, 87, 37, 128}, {191, 66, 33, 128}},
    {{198, 38, 227, 128}, {150, 41, 172, 128}}, {{27, 203, 139, 128}, {32, 154, 107, 128}},
};

// The bytes of a dropped item: a file read whole (a payload is small: a larger file is not
// read), a text as it is; nothing for another kind or a file that cannot be read.
std::string pad_item_bytes(platform::gui::CDragContainer& drag, int32_t index) {
    const int32_t type = drag.itemType(index);
    if (type == platform::gui::CDragContainer::kText) return drag.itemText(index);
    if (type != platform::gui::CDragContainer::kFile) return std::string();
    try {
        files::hdd_file in(files::filepath(drag.itemText(index)), files::File_Read_Access);
        if (in.size() > saro_slice::max_payload_bytes) return std::string();
        const memory::data_ptr bytes = files::read_whole_file(in);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size()))
                     : std::string();
    } catch (const err::exception&) {
        return std::string();
    }
}

int64_t pad_floor4(int64_t v) { return v >= 0 ? v / 4 * 4 : -((-v + 3) / 4 * 4); }

} // namespace

const saro_slot_colour& saro_slot_colour_of(int32_t slot) {
    return saro_slot_colours[std::size_t(slot < 0 || slot >= saro_slice::slot_count ? 0 : slot)];
}

// ---- the pad ------------------------------------------------------------------------------------

saro_slice_keyboard_key_display::saro_slice_keyboard_key_display(
    const CRect& size, CControlListener* listener, CBitmap* background, const CPoint& offset, uint32_t style,
    int32_t state_image_height, sampler_engine* engine, const std::vector<int32_t>& keys, int32_t slot_index,
    int32_t velocity_min, int32_t velocity_max, dsp::sampler::layer_audio* of)
    : keyboard_key_display(size, listener, background, offset, style, state_image_height, engine, keys, velocity_min,
                           velocity_max),
      layer(of), slot(std::clamp(slot_index, 0, saro_slice::slot_count - 1)), state_height(state_image_height),
      changed_observer_(this, &saro_slice_keyboard_key_display::on_slice_changed) {
    corvath::notification_center::instance().add_observer(&changed_observer_, saro_slice::changed_notification, nullptr);
}

saro_slice_keyboard_key_display::~saro_slice_keyboard_key_display() {
    corvath::notification_center::instance().remove_observer(&changed_observer_, saro_slice::changed_notification,
                                                              nullptr);
}

void saro_slice_keyboard_key_display::on_slice_changed(const corvath::notification_ptr&,
                                                       dsp::sampler::layer_audio* of, int32_t selected, int32_t mask) {
    if (of != layer) return;
    selected_slot = selected;
    slot_mask = mask;
    setDirty(true);
}

int32_t saro_slice_keyboard_key_display::shown_image() const {
    if ((slot_mask >> slot & 1) == 0) return image_empty;
    if (lit) return image_held;
    if (slot == selected_slot) return image_selected;
    return image_plain;
}

void saro_slice_keyboard_key_display::draw(CDrawContext* context) {
    CPoint source = bitmap_offsets[0];
    source.y += CCoord(shown_image()) * state_height;
    Controls::draw_bitmap_part(context, getBackground(), size_, source, size_);
    setDirty(false);
}

CMouseEventResult saro_slice_keyboard_key_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    // The stored values unchanged: every slice view of the layer redraws.
    saro_slice::post_changed(layer, selected_slot, slot_mask);
    saro_slice::post_pad_pressed(layer, slot);
    return keyboard_key_display::onMouseDown(where, buttons);
}

bool saro_slice_keyboard_key_display::onDrop(CDrawContext*, platform::gui::CDragContainer* drag, const CPoint&) {
    if (!drag || drag->getCount() == 0) return true;
    for (int32_t i = 0; i < drag->getCount(); ++i) {
        const std::optional<std::string> name = saro_slice::read_payload(pad_item_bytes(*drag, i));
        if (!name) continue;
        // The first payload decides, whether or not its name is one of the sample's slices.
        if (noted_zone && layer && !name->empty()) {
            const tools::marker_lookup_ptr lookup = noted_zone->sample().slices().get_lookup();
            if (lookup && lookup->find(*name)) {
                saro_slice::run_statement(layer, saro_slice::name_statement(slot, *name));
                saro_slice::post_changed(layer, selected_slot, slot_mask);
            }
        }
        break;
    }
    return true;
}

void saro_slice_keyboard_key_display::update(CDrawContext* context) {
    keyboard_key_display::update(context);
    if (layer)
        if (dsp::sampler::zone_ptr first = layer->get_first_audio_zone()) noted_zone = std::move(first);
}

// ---- the move area ----------------------------------------------------------------------------------

saro_slice_display_move_area::saro_slice_display_move_area(const CRect& size, platform::gui::CControlListener* listener,
                                                           int32_t tag, platform::gui::CBitmap* background,
                                                           const CPoint& background_offset, float units_per_second,
                                                           int64_t width, const std::string& font_name,
                                                           int32_t font_size, const CColor& color, int32_t ruler_offset)
    : display_move_area(size, listener, tag, background, background_offset, units_per_second,
                        VST::Controls::slider_style::horizontal, 0, 0, std::max<int64_t>(width, 1),
                        std::max<int64_t>(width, 1), 0, nullptr, font_name, font_size, color, ruler_offset),
      changed_observer_(this, &saro_slice_display_move_area::on_slice_changed) {
    corvath::notification_center::instance().add_observer(&changed_observer_, saro_slice::changed_notification, nullptr);
}

saro_slice_display_move_area::~saro_slice_display_move_area() {
    corvath::notification_center::instance().remove_observer(&changed_observer_, saro_slice::changed_notification,
                                                              nullptr);
}

void saro_slice_display_move_area::on_slice_changed(const corvath::notification_ptr&, dsp::sampler::layer_audio*,
                                                    int32_t, int32_t) {
    setDirty(true);
}

void saro_slice_display_move_area::set_geometry(VST::Controls::audio_draw_data_ref shown) {
    geometry = std::move(shown);
    if (geometry) {
        ruler_view_.origin = geometry->get_frame_offset();
        ruler_view_.units_per_pixel = geometry->get_frames_per_column();
        view_info = &ruler_view_;
    } else {
        view_info = nullptr;
    }
    setDirty(true);
}

int64_t saro_slice_display_move_area::column_of(int32_t frame) const {
    if (!geometry) return 0;
    const double zoom = geometry->get_frames_per_column();
    const double q = zoom > 0.0 ? std::trunc((double(frame) - geometry->get_frame_offset()) / zoom) : 0.0;
    const int64_t c = int64_t(std::clamp(q, -2147483647.0, 2147483647.0));
    return pad_floor4(c - 2) + 2 + x_offset - model->position;
}

void saro_slice_display_move_area::draw_handle(CDrawContext* context) {
    if (geometry) {
        // The zoom may have changed since the geometry was given.
        ruler_view_.origin = geometry->get_frame_offset();
        ruler_view_.units_per_pixel = geometry->get_frames_per_column();
    }
    display_move_area::draw_handle(context);
    if (selected_slot < 0 || !geometry) return;
    const CColor bright = saro_slot_colour_of(selected_slot).bright;
    const int64_t a = column_of(band_start);
    const int64_t b = column_of(band_end);
    const int64_t height = size_.height();
    context->setFillColor(bright);
    if (a + 3 < b - 1) context->fillRect(CRect(a + 3, 0, b - 1, 1));
    if (a + 2 < b && height > 1) context->fillRect(CRect(a + 2, 1, b, height));
}

} // namespace VST::quendel
