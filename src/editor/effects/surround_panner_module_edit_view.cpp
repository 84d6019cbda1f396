#include "editor/effects/surround_panner_module_edit_view.h"

#include <algorithm>
#include <array>

#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/picture_controls.h"
#include "controls/vu_meter.h"
#include "editor/effects/fx_view_pairs.h"
#include "editor/effects/surround_panner_menus.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"

namespace VST::quendel {

namespace {

using dsp::sampler::audio_channel_info;
using dsp::sampler::surround_panner_dsp_fx_module;
using VST::Controls::CVSTControl;

// The meter's bars and its line below, in the header sheet.
constexpr CPoint panner_meter_look{406, 1557};
constexpr int32_t panner_meter_lit_offset = 27;
constexpr CPoint panner_line_look{406, 1612};
constexpr CRect panner_meter_rect{245, 23, 301, 46};

enum class panner_format { angle, percent, distance, volume, output };
struct panner_display {
    int32_t tag;
    CRect rect;
    int32_t parameter;
    panner_format format;
    float default_value;
};
// In the order the view makes them: 14 to 19, then 22 to 29 (29 before 27), then 31.
constexpr panner_display panner_displays[] = {
    {14, {5, 196, 61, 222}, 0, panner_format::angle, 0.0f},
    {15, {185, 196, 241, 222}, 2, panner_format::angle, 0.0f},
    {16, {65, 196, 121, 222}, 1, panner_format::distance, 0.5f},
    {17, {245, 196, 301, 222}, 3, panner_format::distance, 0.5f},
    {18, {96, 196, 152, 222}, 0, panner_format::angle, 0.0f},
    {19, {156, 196, 212, 222}, 1, panner_format::distance, 0.5f},
    {22, {66, 35, 120, 46}, 4, panner_format::percent, 1.0f},
    {23, {126, 35, 180, 46}, 5, panner_format::volume, 0.0f},
    {24, {186, 35, 240, 46}, 6, panner_format::output, 120.0f / 132.0f},
    {25, {6, 253, 60, 264}, 7, panner_format::volume, 1.0f},
    {26, {66, 253, 120, 264}, 8, panner_format::volume, 0.0f},
    {29, {126, 253, 180, 264}, 9, panner_format::volume, 0.9f},
    {27, {186, 253, 240, 264}, 10, panner_format::volume, 1.0f},
    {28, {246, 253, 300, 264}, 11, panner_format::volume, 0.0f},
};
constexpr panner_display panner_attenuance{31, {168, 3, 241, 15}, 12, panner_format::percent, 0.6f};

const panner_display* panner_display_of(int32_t tag) {
    if (tag == panner_attenuance.tag) return &panner_attenuance;
    for (const panner_display& d : panner_displays)
        if (d.tag == tag) return &d;
    return nullptr;
}

display_form panner_form(const panner_display& d) {
    display_form f;
    f.rect = d.rect;
    f.tag = d.tag;
    f.parameter = d.parameter;
    switch (d.format) {
    case panner_format::angle:
        f.scale = 360;
        f.offset = 0;
        f.format = VST::Controls::format_one_decimal;
        break;
    case panner_format::distance:
        f.scale = 200;
        f.offset = -100;
        f.format = VST::Controls::format_percent_one_decimal;
        break;
    case panner_format::percent:
        f.scale = 100;
        f.offset = 0;
        f.format = VST::Controls::format_percent_one_decimal;
        break;
    case panner_format::volume:
        f.scale = 120;
        f.offset = -120;
        f.format = VST::Controls::format_decibel;
        break;
    case panner_format::output:
        f.scale = 132;
        f.offset = -120;
        f.format = VST::Controls::format_decibel;
        break;
    }
    f.steps = f.scale * 10;
    return f;
}

bool panner_has(const audio_channel_info& info, int32_t position) {
    return audio_channel_info::channel_of_position(info.get_layout_id(), position) >= 0;
}

void panner_show(CVSTControl* c, bool shown) {
    if (c && c->isVisible() != shown) c->setVisible(shown);
}

} // namespace

// ---- the meter ----

surround_panner_vu_meter::surround_panner_vu_meter(const CRect& size, CBitmap* bitmap,
                                                   const surround_panner_dsp_fx_module& m)
    : multi_vu_meter_ex(size, nullptr, surround_panner_module_edit_view::tag_meter, bitmap, panner_meter_look, 0.0f,
                        0.0f, CPoint(), panner_meter_lit_offset, 1, VST::Controls::meter_style::horizontal, 1),
      module(&m) {}

void surround_panner_vu_meter::update(CDrawContext* context) {
    multi_vu_meter_ex::update(context);
    channel_count = std::max(0, module->get_channel_info().get_channel_count());
    const int32_t n = std::min(channel_count, surround_panner_dsp_fx_module::meter_count);
    for (int32_t i = 0; i < n; ++i) {
        auto& m = const_cast<audio::level_meter&>(module->get_meter(i));
        if (m.take_updated()) set_channel_value(i, m.get_peak());
    }
}

// ---- the view ----

int32_t surround_panner_module_edit_view::meter_height(int32_t channels) {
    switch (channels) {
    case 5: return 24;
    case 6: return 23;
    case 7: return 27;
    case 8: return 23;
    case 9: return 26;
    default: return 23;
    }
}

module_fx_edit_view* surround_panner_module_edit_view::create(const fx_view_args& args) {
    auto* panner = dynamic_cast<surround_panner_dsp_fx_module*>(args.module);
    return panner ? new surround_panner_module_edit_view(args, *panner) : nullptr;
}

surround_panner_module_edit_view::surround_panner_module_edit_view(const fx_view_args& args,
                                                                   surround_panner_dsp_fx_module& panner)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&panner) {
    const filter_view_looks looks = filter_looks_of(args);
    CBitmap* sheet = get_header_bitmap();
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Surround Panner", effect_type));
    const CRect circle_rects[3] = {{88, 56, 219, 187}, {5, 56, 136, 187}, {170, 56, 301, 187}};
    const CPoint handles[3] = {single_handle, left_handle, right_handle};
    for (int i = 0; i < 3; ++i)
        circles[i] = add_control(new surround_panner_circle_2d_control(circle_rects[i], this, tag_single + i, sheet,
                                                                       handles[i], *module, args.colour_1));
    for (int i = 0; i < 6; ++i) add_control(make_value_display(*this, looks, panner_form(panner_displays[i])));
    memory::intrusive_ptr<surround_panner_mode> modes(
        new surround_panner_mode(args.preset_context, module, args.sampler, this));
    mode_menu = modes.get();
    add_control(make_fx_menu_control(*this, CRect(5, 34, 61, 47), tag_mode, modes.get(), "stereo", menu_look_56x13,
                                     menu_look_56x13_pressed));
    memory::intrusive_ptr<surround_panner_type> types(
        new surround_panner_type(args.preset_context, module, args.sampler, this));
    type_menu = types.get();
    add_control(make_fx_menu_control(*this, CRect(125, 196, 181, 222), tag_type, types.get(), "free",
                                     menu_look_56x26, menu_look_56x26_pressed));
    for (std::size_t i = 6; i < std::size(panner_displays); ++i)
        add_control(make_value_display(*this, looks, panner_form(panner_displays[i])));
    meter = add_control(new surround_panner_vu_meter(panner_meter_rect, sheet, *module));
    add_control(make_value_display(*this, looks, panner_form(panner_attenuance)));
    line = add_control(new VST::Controls::CVSTImageControl(CRect(245, 46, 301, 48), nullptr, -1, sheet));
    line->bitmap_offsets[0] = panner_line_look;
    relayout();
    copy_configuration();
    for (const panner_display& d : panner_displays)
        if (CVSTControl* c = find(d.tag)) c->setDefaultValue(d.default_value);
    find(tag_attenuance)->setDefaultValue(panner_attenuance.default_value);
    update_controls();
}

surround_panner_module_edit_view::~surround_panner_module_edit_view() {
    drop_kept_circles();
    drop_kept_meter();
}

bool surround_panner_module_edit_view::paints_whole_clip(CDrawContext* context) {
    if (kept_circle_for(context) >= 0 || kept_meter_ready(context)) return true;
    if (!context || !look_opaque()) return false;
    // Under an opaque look nothing of what lies below the view shows.
    CRect clip;
    context->getClipRect(clip);
    const CPoint& offset = context->getOffset();
    clip.offset(-offset.x, -offset.y);
    return intersection(clip, getViewSize()) == clip;
}

bool surround_panner_module_edit_view::look_opaque() {
    look_test& t = whole_look;
    CBitmap* look = getBackground();
    const CRect& at = getViewSize();
    const CRect view(0, 0, at.width(), at.height());
    const uint32_t changes = look ? look->getChanges() : 0;
    const bool open = is_open();
    if (t.tried && t.look == look && t.look_changes == changes && t.view == view && t.origin == bitmap_offsets[0] &&
        t.open == open)
        return t.opaque;
    t = look_test{look, changes, view, bitmap_offsets[0], open, true, false};
    if (!look) return false;
    auto* picture = new platform::gui::COffscreenContext(at.width(), at.height(), platform::gui::kTransparentCColor);
    if (picture->hasPixels()) {
        picture->setOffset(CPoint(-at.left, -at.top));
        draw_look(picture);
        t.opaque = picture->isOpaque();
    }
    picture->forget();
    return t.opaque;
}

void surround_panner_module_edit_view::drop_kept_meter() {
    kept_meter& k = meter_pictures;
    for (platform::gui::COffscreenContext** p : {&k.look, &k.pictures[0], &k.pictures[1]}) {
        if (*p) (*p)->forget();
        *p = nullptr;
    }
    k = kept_meter{};
}

bool surround_panner_module_edit_view::kept_meter_ready(CDrawContext* context) {
    if (!is_open()) {
        drop_kept_meter();
        return false;
    }
    if (!context || !meter->isVisible() || !meter->getBackground()) return false;
    CRect clip;
    context->getClipRect(clip);
    const CPoint& offset = context->getOffset();
    clip.offset(-offset.x, -offset.y);
    const CRect& m = meter->getViewSize();
    if (clip.isEmpty() || !(intersection(clip, m) == clip)) return false;
    for (CVSTControl* c : controls)
        if (c != meter && c->isVisible() && !intersection(c->getViewSize(), clip).isEmpty()) return false;
    const CRect& at = getViewSize();
    kept_meter_key key;
    key.take_look_of(*this);
    key.images = meter->getBackground();
    key.image_changes = key.images->getChanges();
    key.meter = CRect(m.left - at.left, m.top - at.top, m.right - at.left, m.bottom - at.top);
    key.bars = meter->bitmap_offsets[0];
    key.separators = meter->separator_origin;
    key.separator_width = meter->separator_width;
    key.lit_offset = meter->lit_offset;
    key.transparent = meter->getTransparency();
    kept_meter& k = meter_pictures;
    if (!k.tried || !(k.key == key)) {
        drop_kept_meter();
        k.key = key;
        k.tried = true;
        // What the bars read (both images under the meter's height) and what the separators read.
        k.rects[0] = CRect(key.bars.x, key.bars.y, key.bars.x + m.width(), key.bars.y + m.height() + key.lit_offset);
        k.rects[1] = CRect(key.separators.x, key.separators.y, key.separators.x + m.width(),
                           key.separators.y + std::max<CCoord>(key.separator_width, 1));
        auto* look = new platform::gui::COffscreenContext(m.width(), m.height(), platform::gui::kTransparentCColor);
        bool opaque = look->hasPixels();
        if (opaque) {
            look->setOffset(CPoint(-m.left, -m.top));
            draw_look(look);
            opaque = look->isOpaque();
        }
        k.look = look;
        for (int i = 0; i < 2 && opaque; ++i) {
            const CRect& r = k.rects[i];
            k.pictures[i] = new platform::gui::COffscreenContext(r.width(), r.height(), platform::gui::kTransparentCColor);
            const CRect whole(0, 0, r.width(), r.height());
            if (key.transparent)
                key.images->drawTransparent(k.pictures[i], whole, CPoint(r.left, r.top));
            else
                key.images->draw(k.pictures[i], whole, CPoint(r.left, r.top));
            opaque = k.pictures[i]->isOpaque();
        }
        if (!opaque) {
            drop_kept_meter();
            k.key = key;
            k.tried = true;
        }
    }
    return k.look != nullptr;
}

void surround_panner_module_edit_view::draw_meter_from_kept(CDrawContext* context) {
    kept_meter& k = meter_pictures;
    CRect clip;
    context->getClipRect(clip);
    const CPoint& offset = context->getOffset();
    clip.offset(-offset.x, -offset.y);
    const CRect& m = meter->getViewSize();
    const CPoint look_from(clip.left - m.left, clip.top - m.top);
    k.look->copyParts(context, &clip, &look_from, 1);
    constexpr std::size_t most = 3 * VST::Controls::multi_vu_meter::max_channels;
    std::array<VST::Controls::multi_vu_meter::part, most> parts{};
    const std::size_t n = meter->take_parts(parts.data(), parts.size());
    // Each part from the picture that holds what it reads, in order; a picture per run of them.
    std::array<CRect, most> dests{};
    std::array<CPoint, most> sources{};
    std::size_t run = 0;
    int run_picture = -1;
    const auto flush = [&] {
        if (run > 0) k.pictures[run_picture]->copyParts(context, dests.data(), sources.data(), run);
        run = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = parts[i];
        const CRect read(p.source.x, p.source.y, p.source.x + p.dest.width(), p.source.y + p.dest.height());
        int in = -1;
        for (int j = 0; j < 2 && in < 0; ++j)
            if (intersection(read, k.rects[j]) == read) in = j;
        if (in != run_picture || in < 0) flush();
        if (in < 0) {
            if (k.key.transparent)
                k.key.images->drawTransparent(context, p.dest, p.source);
            else
                k.key.images->draw(context, p.dest, p.source);
            run_picture = -1;
            continue;
        }
        run_picture = in;
        dests[run] = p.dest;
        sources[run++] = CPoint(p.source.x - k.rects[in].left, p.source.y - k.rects[in].top);
    }
    flush();
    draw_selection(context);
    setDirty(false);
}

void surround_panner_module_edit_view::drop_kept_circles() {
    for (kept_circle& k : kept_circles) {
        if (k.picture) k.picture->forget();
        k = kept_circle{};
    }
}

void surround_panner_module_edit_view::draw(CDrawContext* context) {
    const int found = kept_circle_for(context);
    if (found < 0) {
        if (kept_meter_ready(context))
            draw_meter_from_kept(context);
        else
            module_fx_edit_view::draw(context);
        return;
    }
    CRect clip;
    context->getClipRect(clip);
    const CPoint& offset = context->getOffset();
    clip.offset(-offset.x, -offset.y);
    circle_2d_control* circle = circles[found];
    const CRect& r = circle->getViewSize();
    const CPoint from(clip.left - r.left, clip.top - r.top);
    kept_circles[found].picture->copyParts(context, &clip, &from, 1);
    circle->draw_moving(context);
    draw_selection(context);
    setDirty(false);
}

int surround_panner_module_edit_view::kept_circle_for(CDrawContext* context) {
    if (!is_open()) {
        drop_kept_circles();
        return -1;
    }
    if (!context) return -1;
    CRect clip;
    context->getClipRect(clip);
    const CPoint& offset = context->getOffset();
    clip.offset(-offset.x, -offset.y);
    // One circle holds the clip, and no other control reaches it.
    int found = -1;
    for (int i = 0; i < 3; ++i)
        if (circles[i]->isVisible() && intersection(clip, circles[i]->getViewSize()) == clip) found = i;
    if (found < 0 || clip.isEmpty()) return -1;
    circle_2d_control* circle = circles[found];
    for (CVSTControl* c : controls)
        if (c != circle && c->isVisible() && !intersection(c->getViewSize(), clip).isEmpty()) return -1;

    kept_circle& k = kept_circles[found];
    CBitmap* look = getBackground();
    const CRect& at = getViewSize();
    const CRect view(0, 0, at.width(), at.height());
    const circle_2d_control::still_look still = circle->still_now();
    const uint32_t look_changes = look ? look->getChanges() : 0;
    if (!k.tried || !(k.still == still) || k.look != look || k.look_changes != look_changes || !(k.view == view) ||
        !(k.origin == bitmap_offsets[0])) {
        if (k.picture) k.picture->forget();
        k = kept_circle{still, look, look_changes, view, bitmap_offsets[0], true, nullptr};
        const CRect& r = circle->getViewSize();
        auto* picture = new platform::gui::COffscreenContext(r.width(), r.height(), platform::gui::kTransparentCColor);
        if (picture->hasPixels()) {
            picture->setOffset(CPoint(-r.left, -r.top));
            draw_look(picture);
            circle->draw_still(picture);
        }
        ++circle_pictures;
        if (picture->isOpaque())
            k.picture = picture;
        else
            picture->forget();
    }
    return k.picture ? found : -1;
}

CVSTControl* surround_panner_module_edit_view::find(int32_t tag) const {
    for (CVSTControl* c : controls)
        if (c->getTag() == tag) return c;
    return nullptr;
}

circle_2d_control* surround_panner_module_edit_view::get_circle(int32_t tag) const {
    return tag >= tag_single && tag <= tag_right ? circles[tag - tag_single] : nullptr;
}

void surround_panner_module_edit_view::copy_configuration() const {
    for (circle_2d_control* c : circles) {
        c->configuration = module->get_channel_info();
        c->setDirty(true);
    }
}

surround_panner_module_edit_view::layout_key surround_panner_module_edit_view::current_layout() const {
    const audio_channel_info info = module->get_channel_info();
    return layout_key{is_open(), module->get_mode(), info.get_layout_id(), info.get_channel_count()};
}

void surround_panner_module_edit_view::relayout() {
    laid_out = current_layout();
    const bool open = is_open();
    if (!open) {
        for (CVSTControl* c : controls) {
            const int32_t t = c->getTag();
            if (t == tag_bypass || t == tag_fold || t == tag_preset || t == tag_attenuance) continue;
            panner_show(c, false);
        }
        setDirty(true);
        return;
    }
    const int32_t mode = module->get_mode();
    const bool pair = mode == surround_panner_dsp_fx_module::mode_stereo;
    for (int32_t t : {int32_t(tag_left), int32_t(tag_right), int32_t(tag_angle_l), int32_t(tag_angle_r),
                      int32_t(tag_distance_l), int32_t(tag_distance_r), int32_t(tag_type)})
        panner_show(find(t), pair);
    for (int32_t t : {int32_t(tag_single), int32_t(tag_single_angle), int32_t(tag_single_distance)})
        panner_show(find(t), !pair);
    circles[0]->bitmap_offsets[1] = mode == surround_panner_dsp_fx_module::mode_surround ? surround_handle : single_handle;
    circles[0]->setDirty(true);
    const audio_channel_info info = module->get_channel_info();
    panner_show(find(tag_mode), true);
    panner_show(find(tag_center_amount), panner_has(info, audio_channel_info::pos_c));
    panner_show(find(tag_lfe), panner_has(info, audio_channel_info::pos_lfe));
    for (int32_t t = tag_output; t <= tag_center_volume; ++t) panner_show(find(t), true);
    panner_show(meter, true);
    panner_show(line, true);
    const CCoord h = meter_height(info.get_channel_count());
    CRect m = meter->getViewSize();
    if (m.height() != h) {
        m.bottom = m.top + h;
        meter->setViewSize(m, true);
        meter->setMouseableArea(m);
        CRect l = line->getViewSize();
        l.top = m.bottom;
        l.bottom = m.bottom + 2;
        line->setViewSize(l, true);
        line->setMouseableArea(l);
    }
    setDirty(true);
}

void surround_panner_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const float angle_l = module->get_parameter(0) * 360.0f, angle_r = module->get_parameter(2) * 360.0f;
    const float distance_l = module->get_parameter(1) * 2.0f - 1.0f, distance_r = module->get_parameter(3) * 2.0f - 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float angle = i == 2 ? angle_r : angle_l, distance = i == 2 ? distance_r : distance_l;
        if (circles[i]->angle == angle && circles[i]->distance == distance && !circles[i]->look_changed()) continue;
        circles[i]->angle = angle;
        circles[i]->distance = distance;
        circles[i]->setDirty(true);
    }
    for (const panner_display& d : panner_displays)
        if (CVSTControl* c = find(d.tag)) c->setValue(unit(double(module->get_parameter(d.parameter))));
    find(tag_attenuance)->setValue(unit(double(module->get_parameter(12))));
}

bool surround_panner_module_edit_view::isDirty() const {
    if (module->is_changed()) {
        auto* self = const_cast<surround_panner_module_edit_view*>(this);
        meter->setDirty(true);
        self->update_controls();
        // A moved source or a new value redraws its controls; a new mode, layout or fold state
        // lays the panel out again and redraws it whole.
        if (!(current_layout() == laid_out)) {
            self->relayout();
            copy_configuration();
        }
        module->clear_changed();
    }
    return dirty_parts();
}

bool surround_panner_module_edit_view::dirty_parts() const {
    if (CVSTControl::isDirty() || get_height() != getHeight()) return true;
    // Meter, displays and one circle's handle at most change together; more, the whole view.
    std::array<CRect, 24> parts{};
    std::size_t count = 0;
    for (CVSTControl* c : controls) {
        if (!c->isVisible() || !c->isDirty()) continue;
        if (count + 2 > parts.size()) return true;
        const auto* circle = dynamic_cast<const circle_2d_control*>(c);
        CRect before, now;
        if (circle && circle->moved_parts(before, now)) {
            parts[count++] = before;
            parts[count++] = now;
        } else {
            parts[count++] = c->getViewSize();
        }
    }
    return count > 0 && !invalidate_parts(parts.data(), count);
}

int32_t surround_panner_module_edit_view::message(int32_t id, void* data) {
    if (id != changed_event) return module_fx_edit_view::message(id, data);
    relayout();
    setDirty(true);
    return 0;
}

void surround_panner_module_edit_view::announce(int32_t index) { send_parameter_change(index, module->get_parameter(index)); }

void surround_panner_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t t = control->getTag();
    const float v = fx_control_input(control->getValue());
    const int32_t type = module->get_link_type();
    if (t >= tag_single && t <= tag_right) {
        const circle_2d_control* c = circles[t - tag_single];
        const float angle = c->angle / 360.0f, distance = (c->distance + 1.0f) / 2.0f;
        if (t == tag_right) {
            module->set_angle_r(angle);
            module->set_distance_r(distance);
        } else {
            module->set_angle_l(angle);
            module->set_distance_l(distance);
        }
        update_controls();
        if (t == tag_right) {
            announce(2);
            announce(3);
            if (type == 1 || type >= 3) announce(0);
            if (type == 2 || type >= 3) announce(1);
        } else {
            announce(0);
            announce(1);
            if (t == tag_left) {
                if (type == 1 || type >= 3) announce(2);
                if (type == 2 || type >= 3) announce(3);
            }
        }
        return;
    }
    const panner_display* d = panner_display_of(t);
    if (!d) return; // the menus wrote the module and sent 0x1004A themselves
    module->set_parameter(d->parameter, v);
    update_controls();
    announce(d->parameter);
}

} // namespace VST::quendel
