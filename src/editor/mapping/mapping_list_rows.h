#pragma once
// What the five mapping lists share: their rows (kinds, places, texts, markers and mute icons),
// the way a row is drawn, the row sequence of the lists that show the layer's sections, and the
// content part every list holds (scroll offset, click times, the rename field's state). The lists
// themselves are the classes of controls/mapping_lists.h; the parts here fill them. GUI thread
// only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/mapping_lists.h"

namespace dsp::sampler {
class keygroup;
class alternate;
class automation_container;
}

namespace VST::quendel {

enum mapping_row_kind : int32_t {
    row_free_section = 0,
    row_header = 1,
    row_group = 2,
    row_separator = 3,
    row_alternate = 4,
    row_alternate_section = 5,
};

// What a row stands for when it is clicked.
enum class mapping_row_target { none, unassigned_files, midi_files, layer_section, alternate, section };

struct mapping_row {
    mapping_row_kind kind = row_group;
    mapping_row_target target = mapping_row_target::none;
    CRect rect;
    std::string text;
    bool highlighted = false;
    bool secondary = false;
    bool with_icon = false;
    dsp::sampler::keygroup* section = nullptr;  // markers and icon; none for most group rows
    dsp::sampler::alternate* alternate = nullptr;
    int32_t id = 0;  // the section's or the alternate's
};

constexpr int32_t mapping_row_height = 14;
constexpr int32_t mapping_separator_height = 3;
constexpr int32_t mapping_icon_column = 19;
constexpr int32_t mapping_icon_zone = 17;
constexpr int32_t mapping_marker_room = 105;
constexpr int32_t mapping_double_click_ms = 400;
constexpr int32_t mapping_empty_click_ms = 399;

// Where a row's text goes (the 105 pixels at the right are the markers'), and the text as it is
// drawn there in the context's font: headers in capitals, a text too wide cut with "...".
CRect mapping_text_rect(const mapping_row& row, bool icon_column);
std::string mapping_fitted_text(CDrawContext* context, const mapping_row& row, bool icon_column);

// A section's markers at the row's right, each in its own rectangle (pixels from the right
// edge): "(fx)", "(m)", the keyswitch key, the play direction, the hand.
struct mapping_marker {
    int32_t from_right;
    int32_t to_right;
    std::string text;
    bool keyswitch;
};
std::vector<mapping_marker> mapping_markers(const dsp::sampler::keygroup& s);

// "(" + note name + octave + ")": 60 is "(C3)", 0 "(C-2)", 127 "(G8)".
std::string mapping_key_marker(int32_t key);

// Byte order of unsigned bytes, so that "Zebra" comes before "apple" and names with UTF-8
// letters after every ASCII name, whatever char's sign.
bool mapping_name_less(const std::string& a, const std::string& b);

// The ordinary sections of the layer that rows list: alternate link 0, and not the section that
// stands for the layer itself.
bool mapping_is_listed_section(const dsp::sampler::keygroup& s);

// The content part of a list: the place its rows start, the two click times, and the parts of
// drawing and clicking every list has.
class mapping_list_content : public mapping_list_part {
public:
    bool list_dirty(const mapping_sections_display& list) const override;
    CMouseEventResult list_mouse(mapping_sections_display& list, mouse kind, CPoint& where, int32_t buttons) override;
    void list_update(mapping_sections_display& list, CDrawContext* context) override;

    // Rows: each list's own sequence from the list's top minus the offset.
    virtual std::vector<mapping_row> rows(const mapping_sections_display& list) const = 0;
    // The mouse-down of a list with a layer, after it took the focus.
    virtual void press(mapping_sections_display& list, const CPoint& where, int32_t buttons) = 0;
    // The layer went or changed: a rename under way ends without a commit.
    void end_rename_uncommitted(mapping_sections_display& list);

    int32_t scroll_offset = 0;
    int32_t last_click = 0;
    int32_t last_empty_click = 0;
    bool clicked_before = false;
    bool empty_clicked_before = false;

protected:
    // One row, as every list draws it: background, icon column and row fills, the fitted text,
    // the mute icon and the section's markers.
    void draw_row(const mapping_sections_display& list, CDrawContext* context, const mapping_row& row,
                  bool icon_column, const dsp::sampler::automation_container* automation) const;
    // Rows, clipped to the list; rows wholly outside it are skipped. Then the name field.
    void draw_rows(mapping_sections_display& list, CDrawContext* context, bool icon_column) const;
    // The state of the section's mute switch as an automation target (learned, assigned,
    // assigned and bypassed) as the icon's row in the strip: 18, 36, 54, else 0.
    static int32_t icon_state(const dsp::sampler::automation_container* automation,
                              const dsp::sampler::keygroup* section);
    // Takes the focus (the name field, when it edits, commits); then the click's time: true for
    // a double click (not a secondary one).
    bool take_focus_and_time(mapping_sections_display& list, bool secondary, int32_t& now);
    // The empty-area rule's timing: true when this click follows the previous one by 399 ms at
    // most. The time is remembered unless `remember` is false.
    bool empty_double_click(int32_t now) const;
    static void send(mapping_sections_display& list, int32_t id, intptr_t data = 0);
    // Loads, places and shows the name field over the row and gives it the focus.
    static void begin_rename(mapping_sections_display& list, int32_t section_id, const std::string& name,
                             const CRect& row, int32_t text_offset);

private:
    mutable bool remembered_field_visible_ = false;
};

// The modifier rules of the lists: Command is the toolkit's command key, Option its Alt key; a
// secondary click is a right click (or a Control-click) with neither.
struct mapping_click {
    bool command = false;
    bool option = false;
    bool secondary = false;
    bool shift = false;
    explicit mapping_click(int32_t buttons);
};

// The listed sections of a layer with the alternates that hold them, found once per drawing or
// click: a layer of hundreds of sections and dozens of alternates is not searched per pair.
class mapping_section_index {
public:
    explicit mapping_section_index(dsp::sampler::layer_audio& layer);
    // The alternate's listed sections in the layer's order, each once.
    std::vector<dsp::sampler::keygroup*> members_of(const dsp::sampler::alternate& a) const;
    // The listed sections no alternate holds, in the layer's order.
    std::vector<dsp::sampler::keygroup*> free_sections() const;
    std::size_t listed_count() const { return ordinary_.size(); }
    // Any section of the layer by its id (an alternate's own too); null for none.
    dsp::sampler::keygroup* find(int32_t id) const;
    bool has_free_section() const { return std::find(in_alternate_.begin(), in_alternate_.end(), false) != in_alternate_.end(); }

private:
    std::vector<std::size_t> positions_of(const dsp::sampler::alternate& a) const;

    std::vector<std::pair<int32_t, dsp::sampler::keygroup*>> ordinary_;
    std::vector<std::pair<int32_t, std::size_t>> by_id_;
    std::vector<std::pair<int32_t, dsp::sampler::keygroup*>> all_by_id_;
    std::vector<bool> in_alternate_;
};

// The section and alternate rows of the layer, as the mapping list (sections_layout) or the
// modules and surround lists show them: the alternates with their sections under the header
// "alternates / sections", then the free sections under "sections", each group in list order or
// by name. y advances from the given start.
void append_section_rows(std::vector<mapping_row>& out, dsp::sampler::layer_audio& layer, const CRect& list_rect,
                         int32_t& y, bool sections_layout);

} // namespace VST::quendel
