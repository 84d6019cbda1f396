#include "editor/effects/tool_meter_stack.h"

#include <algorithm>

#include "controls/mixer_peak_info.h"
#include "controls/vu_meter.h"
#include "editor/effects/display_looks.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/frame.h"

namespace VST::quendel {

const stack_table narrow_stack_rows{{
    {0},
    {0, 22},
    {0, 11, 22},
    {0, 8, 14, 22},
    {0, 6, 10, 14, 20},
    {0, 5, 8, 11, 14, 19},
    {0, 5, 8, 11, 14, 17, 22},
    {0, 4, 6, 8, 10, 12, 14, 18},
    {0, 4, 6, 8, 10, 12, 14, 16, 20},
    {0, 4, 6, 8, 10, 12, 14, 16, 18, 22},
}};

const stack_table wide_stack_rows{{
    {0},
    {0, 43},
    {0, 21, 42},
    {0, 15, 28, 43},
    {0, 12, 22, 32, 44},
    {0, 10, 18, 26, 34, 44},
    {0, 8, 14, 20, 26, 32, 40},
    {0, 7, 12, 17, 22, 27, 32, 39},
    {0, 7, 12, 17, 22, 27, 32, 37, 44},
    {0, 6, 10, 14, 18, 22, 26, 30, 34, 40},
}};

namespace {

// Rounded towards minus infinity: the pro's rows of 44 lift the stack by one.
int32_t stack_floor_half(int32_t x) { return x >= 0 ? x / 2 : -((1 - x) / 2); }

} // namespace

vu_meter* make_stack_bar(const module_fx_edit_view& view, const CRect& rect, int32_t tag, const CPoint& picture) {
    constexpr int32_t lit_rows = 21;
    constexpr uint32_t style = 9;
    auto* bar = new vu_meter(rect, tag, view.get_header_bitmap(), picture, lit_rows, 1.0f, 0.0f, 1, style, nullptr);
    bar->plain_meter = true;
    return bar;
}

mixer_peak_info* make_stack_readout(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                    CBitmap* background, const CColor& over_colour) {
    const display_looks at = display_looks_for(rect);
    constexpr int32_t font_size = 8;
    // A list that hands no over colour (plain black, unreadable on the well) gets a warning red.
    constexpr CColor unset{};
    constexpr CColor warning_red{240, 90, 72, 255};
    const CColor over = over_colour == unset ? warning_red : over_colour;
    auto* readout = new mixer_peak_info(rect, const_cast<module_fx_edit_view*>(&view), tag, background,
                                        CPoint(rect.left, rect.top), view.get_header_bitmap(), at.look, at.typing,
                                        view.get_font_name(), view.get_colour_a(), over, font_size);
    readout->setValue(-120.0f);
    return readout;
}

bool stack_view_dirty(const module_fx_edit_view& view,
                      const std::array<VST::Controls::CVSTControl*, stack_bars>& bars) {
    if (view.VST::Controls::CVSTControl::isDirty() || view.get_height() != view.getHeight()) return true;
    bool any = false;
    CRect band;
    std::array<CRect, 16> others{};
    std::size_t other_count = 0;
    for (VST::Controls::CVSTControl* c : view.get_controls()) {
        if (!c->isVisible() || !c->isDirty()) continue;
        const CRect& r = c->getViewSize();
        if (std::find(bars.begin(), bars.end(), c) == bars.end()) {
            // Another control (a readout) goes as its own part; too many, the whole view.
            if (other_count + 1 == others.size()) return true;
            others[other_count++] = r;
            continue;
        }
        band = any ? CRect(std::min(band.left, r.left), std::min(band.top, r.top), std::max(band.right, r.right),
                           std::max(band.bottom, r.bottom))
                   : r;
        any = true;
    }
    if (!any && other_count == 0) return false;
    if (any) others[other_count++] = band;  // one slot stays free for the band
    return !view.invalidate_parts(others.data(), other_count);
}

int32_t stack_channels(const dsp::sampler::audio_channel_info& info) {
    if (info.get_layout_id() < 0) return 0;
    return std::max(info.get_channel_count(), 0);
}

stack_layout layout_stack(const stack_form& form, int32_t channel_count,
                          const std::array<CRect, stack_bars>& previous) {
    stack_layout s;
    const int32_t n = std::clamp(channel_count, 0, int32_t(stack_bars));
    s.channels = n;
    const auto& row = (*form.rows)[std::size_t(n)];
    s.margin = stack_floor_half(form.band - row[std::size_t(n)]);
    for (std::size_t i = 0; i < stack_bars; ++i) {
        stack_bar& b = s.bars[i];
        b.placed = i < std::size_t(n);
        b.rect = b.placed ? CRect(form.left, form.top + s.margin + row[i], form.right,
                                  form.top - 1 + s.margin + row[i + 1])
                          : previous[i];
        if (b.placed) {
            b.picture = i == 0 ? form.picture : CPoint(form.picture.x, form.picture.y + s.margin + row[i]);
        } else {
            // A bar laid aside keeps reading the picture's rows under its kept rectangle, inside
            // the unlit image (band - 1 rows), so its lit twin stays inside the lit one.
            const CCoord rows = std::clamp<CCoord>(b.rect.height(), 0, form.band - 1);
            const CCoord from = std::clamp<CCoord>(b.rect.top - form.top, 0, form.band - 1 - rows);
            b.picture = CPoint(form.picture.x, form.picture.y + from);
        }
    }
    // The last bar ends on the picture's bottom row.
    if (n > 0)
        s.bars[std::size_t(n - 1)].picture =
            CPoint(form.picture.x, form.picture.y + form.band + row[std::size_t(n - 1)] - row[std::size_t(n)]);
    return s;
}

int32_t place_stack(const module_fx_edit_view& view, const stack_form& form,
                    const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t channel_count,
                    bool open) {
    const CRect& at = view.getViewSize();
    std::array<CRect, stack_bars> previous{};
    for (std::size_t i = 0; i < stack_bars; ++i) {
        previous[i] = bars[i]->getViewSize();
        previous[i].offset(-at.left, -at.top);
    }
    const stack_layout s = layout_stack(form, channel_count, previous);
    for (std::size_t i = 0; i < stack_bars; ++i) {
        VST::Controls::CVSTControl* bar = bars[i];
        const stack_bar& b = s.bars[i];
        if (b.placed) {
            CRect r = b.rect;
            r.offset(at.left, at.top);
            if (!(r == bar->getViewSize())) bar->setViewSize(r, true);
        }
        bar->bitmap_offsets[0] = b.picture;
        bar->setVisible(open && b.placed);
        // A hidden bar is never drawn, so it is never marked.
        if (bar->isVisible()) bar->setDirty(true);
    }
    return s.channels;
}

// ---- the kept stack ----

kept_stack::~kept_stack() { drop(); }

void kept_stack::drop() {
    for (platform::gui::COffscreenContext** p : {&look_, &image_picture_}) {
        if (*p) (*p)->forget();
        *p = nullptr;
    }
}

void kept_stack::make(module_fx_edit_view& view, const key& k, const CRect& area) {
    drop();
    const CRect& at = view.getViewSize();
    // Every image of every shown bar, as the parts may read them.
    CRect images;
    bool any = false;
    for (std::size_t i = 0; i < stack_bars; ++i) {
        if (k.bars[i].isEmpty()) continue;
        const CRect r(k.sources[i].x, k.sources[i].y, k.sources[i].x + k.bars[i].width(),
                      k.sources[i].y + k.bars[i].height() + CCoord(k.image_count - 1) * k.lit_offset);
        images = any ? CRect(std::min(images.left, r.left), std::min(images.top, r.top), std::max(images.right, r.right),
                             std::max(images.bottom, r.bottom))
                     : r;
        any = true;
    }
    if (!any || !k.images || area.isEmpty() || images.isEmpty()) return;
    auto* look = new platform::gui::COffscreenContext(area.width(), area.height(), platform::gui::kTransparentCColor);
    auto* picture =
        new platform::gui::COffscreenContext(images.width(), images.height(), platform::gui::kTransparentCColor);
    if (look->hasPixels() && picture->hasPixels()) {
        // The look as the view paints it there, from the stack's corner.
        look->setOffset(CPoint(-(at.left + area.left), -(at.top + area.top)));
        view.draw_look(look);
        const CRect whole(0, 0, images.width(), images.height());
        const CPoint from(images.left, images.top);
        if (k.transparent)
            k.images->drawTransparent(picture, whole, from);
        else
            k.images->draw(picture, whole, from);
    }
    ++made_;
    if (look->isOpaque() && picture->isOpaque()) {
        look_ = look;
        image_picture_ = picture;
        area_ = area;
        images_ = images;
        return;
    }
    look->forget();
    picture->forget();
}

bool kept_stack::ready(module_fx_edit_view& view, CDrawContext* context, bool open,
                       const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t images,
                       int32_t lit_offset) {
    if (!open) {
        // Folded: nothing of the stack shows; the pictures go until it opens again.
        drop();
        tried_ = false;
        return false;
    }
    if (!context) return false;
    const CRect& at = view.getViewSize();
    key k;
    k.take_look_of(view);
    k.open = open;
    k.image_count = images;
    k.lit_offset = lit_offset;
    CRect area;
    bool any = false;
    for (std::size_t i = 0; i < stack_bars; ++i) {
        VST::Controls::CVSTControl* bar = bars[i];
        if (!bar->isVisible()) continue;
        CBitmap* bitmap = bar->getBackground();
        if (!bitmap || (any && (bitmap != k.images || bar->getTransparency() != k.transparent))) return false;
        k.images = bitmap;
        k.transparent = bar->getTransparency();
        CRect r = bar->getViewSize();
        r.offset(-at.left, -at.top);
        k.bars[i] = r;
        k.sources[i] = bar->bitmap_offsets[0];
        area = any ? CRect(std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                           std::max(area.bottom, r.bottom))
                   : r;
        any = true;
    }
    if (!any) return false;
    k.image_changes = k.images->getChanges();

    // Only a clip inside the stack and over no other control.
    CRect clip;
    context->getClipRect(clip);
    const CPoint& offset = context->getOffset();
    clip.offset(-offset.x - at.left, -offset.y - at.top);
    if (!(intersection(clip, area) == clip) || clip.isEmpty()) return false;
    for (VST::Controls::CVSTControl* c : view.get_controls()) {
        if (!c->isVisible() || std::find(bars.begin(), bars.end(), c) != bars.end()) continue;
        CRect r = c->getViewSize();
        r.offset(-at.left, -at.top);
        if (!intersection(r, clip).isEmpty()) return false;
    }

    if (!tried_ || !(k == key_)) {
        key_ = k;
        tried_ = true;
        make(view, k, area);
    }
    if (!look_) return false;
    clip_ = clip;
    return true;
}

bool kept_stack::draw(module_fx_edit_view& view, CDrawContext* context, bool open,
                      const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t images,
                      int32_t lit_offset, take_parts take) {
    if (!ready(view, context, open, bars, images, lit_offset)) return false;
    const CRect& at = view.getViewSize();
    const CRect clip = clip_;
    CRect to = clip;
    to.offset(at.left, at.top);
    // The bars cover their rows whole: the look shows only in the rows between them.
    std::array<CRect, stack_bars + 1> gaps{};
    std::array<CPoint, stack_bars + 1> gap_from{};
    std::size_t gap_count = 0;
    CCoord row = clip.top;
    const auto gap_to = [&](CCoord bottom) {
        bottom = std::min(bottom, clip.bottom);
        if (bottom <= row) return;
        gaps[gap_count] = CRect(to.left, at.top + row, to.right, at.top + bottom);
        gap_from[gap_count++] = CPoint(clip.left - area_.left, row - area_.top);
    };
    for (std::size_t i = 0; i < stack_bars; ++i) {
        const CRect& r = key_.bars[i];
        if (r.isEmpty() || r.bottom <= row) continue;
        gap_to(r.top);
        row = std::max(row, r.bottom);
    }
    gap_to(clip.bottom);
    look_->copyParts(context, gaps.data(), gap_from.data(), gap_count);
    std::array<CRect, stack_bars * parts_per_bar> dests{};
    std::array<CPoint, stack_bars * parts_per_bar> sources{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < stack_bars; ++i) {
        VST::Controls::CVSTControl* bar = bars[i];
        if (!bar->isVisible() || intersection(bar->getViewSize(), to).isEmpty()) continue;
        std::array<part, parts_per_bar> taken{};
        const std::size_t count = std::min(take(*bar, taken.data()), parts_per_bar);
        for (std::size_t j = 0; j < count; ++j) {
            const part& p = taken[j];
            const CRect read(p.source.x, p.source.y, p.source.x + p.dest.width(), p.source.y + p.dest.height());
            if (intersection(read, images_) == read) {
                dests[n] = p.dest;
                sources[n++] = CPoint(p.source.x - images_.left, p.source.y - images_.top);
            } else if (key_.transparent) {
                key_.images->drawTransparent(context, p.dest, p.source);
            } else {
                key_.images->draw(context, p.dest, p.source);
            }
        }
        bar->setDirty(false);
    }
    image_picture_->copyParts(context, dests.data(), sources.data(), n);
    view.draw_selection(context);
    view.setDirty(false);
    return true;
}

} // namespace VST::quendel
