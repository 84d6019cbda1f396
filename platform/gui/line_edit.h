#pragma once
// The one-line text field of the drawn dialogs (file names, paths, form fields): the text as
// bytes, a caret and a selection, edited by the keys of a modal window. Caret moves and
// deletions step over whole UTF-8 characters (a byte that starts none counts as one); typed
// characters go in as UTF-8. Ctrl with A selects all, with C, X and V copies, cuts and pastes
// through the ui back-end's pasteboard. The field scrolls so that the caret stays in view.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/geometry.h"
#include "gui/modal_window.h"

namespace platform::gui {

class CDrawContext;

class line_edit {
public:
    static constexpr CCoord text_size = 11;
    static constexpr CCoord padding = 4;

    line_edit() = default;
    explicit line_edit(std::string text) { set_text(std::move(text)); }

    const std::string& text() const { return text_; }
    // The caret at the end, nothing selected.
    void set_text(std::string text);
    void select_all();
    // Selects the bytes [from, to) (clamped).
    void select(std::size_t from, std::size_t to);
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    bool has_selection() const { return caret_ != anchor_; }

    // A key of the modal window: true when the field took it (Return, Escape and Tab never).
    bool key(const modal_event& event);
    // A press in the field's rectangle (window coordinates): places the caret, extends the
    // selection with shift; a double click selects all.
    void press(const modal_event& event, const CRect& rect, bool double_click);
    // A move with the button held after a press in the field: extends the selection.
    void drag(const modal_event& event, const CRect& rect);

    // White box, border (the focus colour while focused), text, selection and caret.
    void draw(CDrawContext* context, const CRect& rect, bool focused);

private:
    void insert(const std::string& bytes);
    void erase_selection();
    std::size_t next(std::size_t at) const;
    std::size_t previous(std::size_t at) const;
    std::size_t position_at(CCoord x, const CRect& rect) const;
    void move_to(std::size_t at, bool extend);

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    CCoord scroll_ = 0; // pixels of the text left of the field
};

// The UTF-8 bytes of a Unicode character; empty for none.
std::string utf8_of(int32_t character);

} // namespace platform::gui
