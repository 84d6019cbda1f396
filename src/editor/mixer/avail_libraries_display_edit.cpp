#include "editor/mixer/avail_libraries_display_edit.h"

#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "engine/sampler_engine.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "plugin/global_data.h"
#include "plugin/oberlune_libraries.h"

namespace VST::quendel {

namespace {

using ::quendel::settings::oberlune_libraries;
using ::quendel::settings::oberlune_libraries_secure_iterator;
using ::quendel::settings::oberlune_library;

constexpr const char* libraries_alert_title = "Holvo Oberlune";

} // namespace

avail_libraries_display::avail_libraries_display(const CRect& size, CBitmap* background, const CPoint& offset,
                                                 const std::string& font, int32_t size_of_font,
                                                 const mixer_list_colours& c, sampler_engine* engine)
    : mixer_list_display(size, background, offset, font, size_of_font, c), engine_(engine) {}

oberlune_libraries* avail_libraries_display::libraries() const {
    if (!engine_) return nullptr;
    oberlune::global_data* global = engine_->get_services().host.global_data;
    return global ? &global->get_libraries() : nullptr;
}

std::vector<mixer_list_row> avail_libraries_display::read_rows() const {
    std::vector<mixer_list_row> rows;
    oberlune_libraries* list = libraries();
    if (!list) return rows;
    for (oberlune_libraries_secure_iterator it(*list); !it.at_end(); it.advance()) {
        mixer_list_row r;
        r.on = it->selected != 0;
        r.text = it->name;
        r.vendor = it->vendor;
        r.location = it->location;
        r.active = (it->state & oberlune_library::state_active) != 0;
        r.missing = (it->state & oberlune_library::state_missing) != 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string avail_libraries_display::fitted(CDrawContext* context, const std::string& text, CCoord width) {
    std::string shown = text;
    std::size_t keep = text.size();
    while (context->getStringWidth(shown) > width) {
        if (keep == 0) return {};
        // Whole characters only: step back over continuation bytes.
        do {
            --keep;
        } while (keep > 0 && (uint8_t(text[keep]) & 0xC0) == 0x80);
        shown.assign(text, 0, keep).append("...");
        if (shown.size() < 5) return {};
    }
    return shown;
}

void avail_libraries_display::draw_texts(CDrawContext* context, const CRect& r, const mixer_list_row& row) {
    if (row.location.empty()) return;
    if (background_)
        background_->draw(context, CRect(r.left + 3, r.top + 2, r.left + 12, r.top + 11),
                          row.active ? active_box : inactive_box);
    const auto put = [&](const std::string& text, CCoord left, CCoord width) {
        const std::string shown = fitted(context, text, width);
        if (!shown.empty())
            context->drawString(shown, CRect(r.left + left, r.top - 1, r.right, r.bottom), false,
                                platform::gui::kLeftText);
    };
    put(row.text, 15, 140);
    put(row.vendor, 155, 80);
    put(row.location, 235, 260);
    if (row.missing)
        context->drawString("(missing)", CRect(r.right - 40, r.top - 1, r.right, r.bottom), false,
                            platform::gui::kLeftText);
}

CMouseEventResult avail_libraries_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    oberlune_libraries* list = libraries();
    if (!list) return mixer_list_display::onMouseDown(where, buttons);
    // The lock admits the list's own operations inside it, on this thread.
    oberlune_libraries_secure_iterator hold(*list);
    return mixer_list_display::onMouseDown(where, buttons);
}

void avail_libraries_display::nothing_clicked() {
    setDirty(true);
    if (oberlune_libraries* list = libraries()) list->deselect_all();
}

void avail_libraries_display::row_clicked(const std::vector<mixer_list_row>& rows, int32_t index,
                                          const CPoint& where, int32_t buttons) {
    oberlune_libraries* list = libraries();
    const std::string& location = rows[size_t(index)].location;
    if (where.x < size_.left + check_column) {
        try {
            // Written through a temporary file renamed onto the list; a failure keeps the old file.
            list->toggle_active(location);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), libraries_alert_title);
        }
    } else if ((buttons & (platform::gui::kCommand | platform::gui::kControl)) != 0) {
        list->set_selected(location, !list->is_selected(location));
    } else {
        list->deselect_all();
        list->set_selected(location, true);
    }
    setDirty(true);
}

avail_libraries_display_edit::avail_libraries_display_edit(const mixer_list_setup& s, sampler_engine* engine)
    : mixer_list_edit_view(s.rect, s.background, s.background_origin,
                           new avail_libraries_display(s.display_rect, s.background, s.display_origin, s.font_name,
                                                       s.font_size, s.colours, engine),
                           new mixer_list_view_listener(this), s.bar, top_scroll_zone) {
    display_ = static_cast<avail_libraries_display*>(&get_display());
}

} // namespace VST::quendel
