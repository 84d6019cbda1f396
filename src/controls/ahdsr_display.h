#pragma once
// The envelope display: an attack-hold-decay-sustain-release envelope drawn as a filled curve
// with level and time labels, zoomed and scrolled with the mouse. It owns none of the values:
// it reads twelve partner controls (the envelope editor's knobs and value displays), and writes
// the horizontal zoom partner when the user selects a range to zoom into. GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/vst_control.h"

namespace VST::Controls {

class vst_ahdsr_display : public CVSTMasterControl {
public:
    // The partners, by index into the list.
    enum partner : size_t {
        attack_time,
        attack_curve,
        peak_level,
        hold_time,
        decay_time,
        decay_curve,
        sustain_time, // 0: an endless sustain
        sustain_level,
        release_time,
        release_curve,
        horizontal_zoom,
        vertical_zoom,
        partner_count
    };
    // Milliseconds of a time partner at 1.
    static constexpr double full_time_ms = 99000.0;
    static constexpr float max_zoom_x_default = 7.0f;
    static constexpr float max_zoom_y_default = 2.0f;
    // Levels above this (1/1.1) lie above the line the decibel labels call 0 dB.
    static constexpr float unity_level = 0.90909094f;
    // Display level of the unity line: where it lies as a fraction of the content height.
    static constexpr double unity_display_level = 0.7627729;
    static constexpr int32_t plateau_minimum = 55;
    // A zoom selection must be wider than this to zoom.
    static constexpr int32_t minimum_selection = 10;

    static constexpr CColor moving_color{35, 163, 30, 255};
    static constexpr CColor loud_plateau_color{255, 0, 0, 255};
    static constexpr CColor loud_moving_color{255, 60, 60, 255};
    static constexpr CColor loud_outline_color{255, 140, 140, 255};
    static constexpr CColor loud_unity_color{255, 0, 0, 255};
    static constexpr CColor level_label_color{85, 213, 80, 255};
    static constexpr CColor selection_color{185, 113, 0, 255};

    vst_ahdsr_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                      CBitmap* highlight_background, const CPoint& background_offset, uint32_t style,
                      const CColor& fill_color, const CColor& line_color, bool level_scale_fixed,
                      const CRect& graph_area, const std::string& label_font, int32_t label_font_size,
                      int32_t level_label_mode, const CColor& time_label_color, const CRect& label_row,
                      const CColor& grid_color);
    ~vst_ahdsr_display() override;

    // The owner appends the twelve partners in the order of `partner`; they are not owned.
    void add_partner(CControl* control) { partners.push_back(control); }
    const std::vector<CControl*>& get_partners() const { return partners; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // Dirty when a partner is, or the display itself.
    bool isDirty() const override;

    // " ms" up to 999, else seconds with three decimals and " s"; never the process locale.
    static std::string format_time(double milliseconds);

    using partner_values = double[partner_count];
    // Where the envelope lies, in the control's own coordinates (origin at its top-left).
    struct geometry {
        CRect area;
        double zoom_x = 1.0;
        int32_t content_width = 0;
        int32_t content_height = 0;
        int32_t base_y = 0;
        int32_t unity_y = 0;
        // x of start, attack end, hold end, decay end, sustain end, end.
        CCoord x[6] = {};
        double peak = 0.0; // display levels
        double sustain = 0.0;
        bool loud = false; // a level above unity
        bool decibel = true;

        int32_t y_of(double display_level) const;
    };
    struct placed_label {
        CCoord left;
        std::string text;
        friend bool operator==(const placed_label&, const placed_label&) = default;
    };
    // The partner values, each held to 0..1, or false (logged once) when the list is not
    // twelve long.
    bool read_partners(partner_values& p);
    // Lays the envelope out for the values; clamps and stores the scroll offsets.
    geometry layout(const partner_values& p);
    // The time labels that are drawn, right to left, measured in the context's label font.
    std::vector<placed_label> place_time_labels(CDrawContext* context, const geometry& g,
                                                const partner_values& p) const;

    CColor fill_color;
    CColor line_color;
    CColor time_label_color;
    bool level_scale_fixed;
    int32_t scroll_x = 0;
    int32_t scroll_y = 0;
    float max_zoom_x = max_zoom_x_default;
    float max_zoom_y = max_zoom_y_default;
    int32_t selection_x0 = -1;
    int32_t selection_x1 = -1;
    CRect graph_area;
    float centre_ratio = 0.5f;
    std::string label_font;
    int32_t label_font_size;
    int32_t level_label_mode; // 0: decibels with the unity line; otherwise percent
    CRect label_row;
    CColor grid_color;
    // Points of the envelope polygon the last draw filled: bounded by the graph area's width,
    // whatever the zoom.
    size_t polygon_points = 0;

protected:
    // Paints the whole display into a context whose origin is the control's top-left.
    void draw_offscreen(CDrawContext* context);

private:
    void draw_envelope(CDrawContext* context, const double (&p)[partner_count]);
    void draw_fills(CDrawContext* context, const geometry& g, const std::vector<CPoint>& polygon);
    void draw_outline(CDrawContext* context, const geometry& g, const std::vector<CPoint>& polygon);
    // A level label: its text, the row it is centred in, and the box its text takes.
    struct level_label {
        std::string text;
        CRect place;
        CRect box;
    };
    std::vector<level_label> level_labels(CDrawContext* context, const geometry& g, const partner_values& p) const;
    void draw_level_labels(CDrawContext* context, const geometry& g, const double (&p)[partner_count]);
    void draw_selection(CDrawContext* context, const geometry& g, const partner_values& p);
    void draw_time_labels(CDrawContext* context, const geometry& g, const double (&p)[partner_count]);
    bool place_time_label(CDrawContext* context, CCoord x, std::string_view text, CCoord& last) const;
    void draw_boundaries(CDrawContext* context, const geometry& g);
    // A partner's value held to 0..1; the list must be twelve long.
    double partner_value(size_t index) const;
    // The content width at the horizontal zoom factor.
    int32_t content_width(double zoom_x) const;
    // The selection end for a point: x in the graph area, held inside it.
    int32_t selection_at(const CPoint& where) const;

    std::vector<CControl*> partners;
    CPoint press_point;
    CPoint last_point;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    float press_zoom_x = 1.0f;
    float press_zoom_y = 1.0f;
    int32_t press_content_width = 0;
    int32_t largest_scroll_x = 0;
    int32_t largest_scroll_y = 0;
    bool panning = false;
    bool zoom_selecting = false;
    bool partner_error_logged = false;
};

} // namespace VST::Controls
