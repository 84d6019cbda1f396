#pragma once
// The skin catalogue: which bitmaps the editor's bundle holds and what each is made of. It is a
// text file in the repository (resources/skin/catalogue.txt) that the skin generator reads at
// build time to draw our own pictures; tests read it to know the sizes, frame heights, colours
// and transparent areas the pictures must have.
//
// One line per entry, '#' starts a comment:
//   size <bitmap> <width> <height>
//   states <bitmap> <frame height> <state> <state> ...
//   <bitmap> <x> <y> <w> <h> <kind> [name=value ...] ["label" ...]
// A bitmap's size is its size line, or the bounding box of its regions from (0, 0). Regions are
// painted in the order of their lines. Colours are written #rrggbb (always opaque). A states
// line says that the bitmap is a strip of looks, one per state, frame height rows each from its
// top, whatever regions paint them; a state named "disabled" is the disabled look. The states
// of a buttons region are its frames.
//
// Kinds and their arguments (every argument not given takes its default):
//   panel    fill, bevel (edge width, 0 flat), light, dark (bevel colours), frame (outline),
//            text (label colour), font (label size); the label is drawn in the bundle font
//   strip    frames, height (n frames of that height, n x height = h), fill, mark, text: each
//            frame carries a bar and a binary code of its index, and the index as text
//   knob     frames, height, fill, face, pointer, from, to (pointer angles of the first and
//            last frame in degrees, clockwise from straight up), radius
//   buttons  frames, height, shades (one colour per state, all distinct) or fill (shades
//            derived from it), frame, text, font, disabled (the frame that is the disabled
//            look: flat, its label dimmed towards its shade); one label for every frame (the
//            control's name), or one per frame (each state's own, as "off" "on")
//   meter    offset (the lit_offset: rows from one image to the next), images (2: unlit and
//            lit; 4: also the two difference images), segment, fill, unlit, lit, diff
//   swatch   colour: a 5 x 5 square whose centre pixel is the colour that is read
//   key      colour: the bitmap's transparent colour; every key region of a bitmap has the same
//   alpha    alpha (0..254): the pixels of the area keep their colour with this alpha
//   keyboard white, black, line (key separations), marker, fill (what the layout leaves
//            free): the keyboard strip's octave pictures for every zoom and their marker
//            parts, at the places octave_keyboard_layout.h gives; the rectangle holds the
//            whole layout from (0, 0)
//   keys     white, black, line, zone, midi, switch, current, marker, fill: the lower
//            keyboard's key image as engine_keyboard_layout.h lays it out, one octave column
//            per key state (white keys in white, zone, midi, switch or current, black keys a
//            dark shade of the same; the marked column in marker), each once at rest and once
//            held (darker) below; the rectangle starts where the keyboard reads the image
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/exception.h"
#include "gui/geometry.h"

namespace quendel::skin {

using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CRect;

// A catalogue that cannot be used; what() is "file:line: reason".
class catalogue_error : public err::exception {
public:
    catalogue_error(const std::string& file, int32_t line, const std::string& reason);
    ~catalogue_error() override;

    const std::string& file() const { return file_; }
    int32_t line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    int32_t line_;
    std::string reason_;
};

enum class region_kind { panel, strip, knob, buttons, meter, swatch, key, alpha, keyboard, keys };

struct region {
    int32_t line = 0;  // of the catalogue, for messages
    CRect rect;        // in the bitmap
    region_kind kind = region_kind::panel;
    std::string label;                // the first label
    std::vector<std::string> labels;  // buttons: one for all frames, or one per frame

    CColor fill{48, 52, 58, 255};
    CColor text{230, 230, 230, 255};
    std::optional<CColor> frame;
    std::optional<CColor> light;  // bevel colours; derived from fill when not given
    std::optional<CColor> dark;
    CCoord bevel = 0;
    CCoord font = 8;

    // strip, knob, buttons: frames of frame_height stacked from rect.top
    int32_t frames = 1;
    CCoord frame_height = 0;
    CColor mark{255, 200, 64, 255};

    CColor face{90, 96, 104, 255};
    CColor pointer{250, 250, 250, 255};
    double angle_from = -135.0;
    double angle_to = 135.0;
    CCoord radius = 0;  // 0: the largest circle that fits, less a margin

    std::vector<CColor> shades;  // buttons: one per state, as given or derived
    int32_t disabled = -1;       // buttons: the disabled frame, -1 for none

    CCoord lit_offset = 0;
    int32_t images = 2;
    CCoord segment = 3;
    CColor unlit{30, 44, 30, 255};
    CColor lit{80, 220, 60, 255};
    CColor diff{230, 180, 40, 255};

    CColor colour{0, 0, 0, 255};  // swatch and key
    uint8_t alpha = 128;

    // keyboard: the keys' colours, their separations and the root-key marker
    CColor white_key{236, 234, 226, 255};
    CColor black_key{22, 22, 26, 255};
    CColor separation{96, 98, 106, 255};
    CColor marker{250, 160, 40, 255};
    // keys: the white keys of the state columns
    CColor zone_key{188, 216, 240, 255};
    CColor midi_key{191, 230, 200, 255};
    CColor switch_key{240, 200, 144, 255};
    CColor current_key{240, 154, 138, 255};

    // The rectangle of frame i of a strip, knob or button region.
    CRect frame_rect(int32_t i) const;
    // Knob: the pointer's angle in frame i, in degrees clockwise from straight up.
    double knob_angle(int32_t i) const;
    // Knob: the centre of frame i and the pixel at the pointer's tip.
    platform::gui::CPoint knob_centre(int32_t i) const;
    platform::gui::CPoint knob_tip(int32_t i) const;
    CCoord knob_radius() const;
    // Every row the region paints (a meter's images lie below its rectangle).
    CRect footprint() const;
    // Buttons: the label of frame i (empty when it has none).
    const std::string& frame_label(int32_t i) const;
};

struct bitmap_entry {
    int32_t number = 0;
    CCoord width = 0;
    CCoord height = 0;
    int32_t size_line = 0;  // 0 when the size is the regions' bounding box
    std::vector<region> regions;
    // A states line: the looks the bitmap holds from its top, state_height rows each.
    std::vector<std::string> states;
    CCoord state_height = 0;
    int32_t states_line = 0;

    // The bundle's image resource of bitmap N is N + 127 (file "<N + 127>.png").
    int32_t resource_id() const { return number + resource_base; }
    // The transparent colour of its key regions, when it has any.
    std::optional<CColor> key_colour() const;

    static constexpr int32_t resource_base = 127;
};

class catalogue {
public:
    static constexpr CCoord max_side = 4096;
    static constexpr int32_t max_bitmap = 9999;

    // Throws catalogue_error naming file_name and the line at the first fault.
    static catalogue parse(std::string_view text, const std::string& file_name);
    // Throws catalogue_error (line 0) when the file cannot be read.
    static catalogue load(const std::string& path);

    // Ordered by number.
    const std::vector<bitmap_entry>& bitmaps() const { return bitmaps_; }
    const bitmap_entry* find(int32_t number) const;
    const std::string& file_name() const { return file_name_; }

private:
    std::vector<bitmap_entry> bitmaps_;
    std::string file_name_;
};

} // namespace quendel::skin
