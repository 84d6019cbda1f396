#pragma once
// The tuning page's columns: the rows of one step table of a layer's tuning, each opened for
// typing by a click (an embedded text field moves over the row), and the key names beside
// them. A typed entry is filtered, checked and stored by the tuning, which then recomputes its
// pitch tables. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/text_edit.h"
#include "controls/vst_control.h"

class tuning;

namespace VST::quendel {

using Controls::CBitmap;
using Controls::CColor;
using Controls::CControl;
using Controls::CControlListener;
using Controls::CCoord;
using Controls::CDrawContext;
using Controls::CMouseEventResult;
using Controls::CPoint;
using Controls::CRect;
using Controls::CView;

class tune_item_edit : public Controls::CVSTControl, public Controls::CVSTControlListener {
public:
    static constexpr int32_t max_text_length = 31;

    // column 0 edits the first step table, 1 the second. The colours are the text field's.
    tune_item_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                   CBitmap* highlight_background, const CPoint& background_offset, const CPoint& field_offset,
                   uint32_t style, tuning* shown, const CColor& text_color, const CColor& selected_text_color,
                   const CColor& background_color, const CColor& selection_color, const CColor& extra_color,
                   const std::string& font_name, int32_t font_size, const CColor& inactive_color,
                   int32_t column, int32_t row_height, int32_t row_gap, int32_t rows,
                   CBitmap* field_alt_bitmap, const CPoint& field_alt_offset);
    ~tune_item_edit() override;

    // Shows another tuning (or none). An open row is closed without storing its text, so that
    // nothing typed for one layer lands in the next one's tuning.
    void set_tuning(tuning* shown);
    tuning* get_tuning() const { return tuning_shown; }
    // Closes the row field (it is no longer drawn).
    void end_edit();
    bool is_editing() const { return editing == 0; }
    Controls::text_edit* get_field() const { return field; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    bool isDirty() const override;
    void update(CDrawContext* context) override;
    void setParentView(CView* parent) override;
    void setParentFrame(platform::gui::CFrame* frame) override;

    // From the field: a commit, or message 0 for a field closed without a change.
    void valueChanged(CDrawContext* context, CControl* control) override;
    int32_t message(int32_t id, void* data) override;

    CColor text_color;
    CColor inactive_color;
    std::string font_name;
    int32_t font_size;
    int32_t column;
    int32_t row_height;
    int32_t row_gap;
    int32_t rows;

private:
    // Whether entry (1-based) can be edited now: a tuning, a table in use, within the steps.
    bool entry_editable(int32_t entry) const;
    // Ends an open row through the frame's focus, committing a changed text.
    void close_field();

    Controls::text_edit* field;
    tuning* tuning_shown;
    int32_t editing = -1; // 0 while the field is open
};

class tune_item_scale : public Controls::CVSTControl {
public:
    static constexpr int32_t shown_keys = 24;

    tune_item_scale(const CRect& size, CControlListener* listener, CBitmap* background,
                    CBitmap* highlight_background, const CPoint& background_offset, uint32_t style,
                    const CColor& text_color, const std::string& font_name, int32_t font_size,
                    int32_t row_height);
    ~tune_item_scale() override;

    // The names start at key + 1; -1 shows none.
    void set_first_key(int32_t key);
    int32_t get_first_key() const { return first_key; }

    void draw(CDrawContext* context) override;
    // Clears the frame's focus view, which ends an open row of the tuning columns.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    CColor text_color;
    std::string font_name;
    int32_t font_size;
    int32_t row_height;

private:
    int32_t first_key = -1;
};

} // namespace VST::quendel
