#include "controls/skin/skin_catalogue.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <set>

#include "controls/skin/engine_keyboard_layout.h"
#include "controls/skin/octave_keyboard_layout.h"

namespace quendel::skin {

catalogue_error::catalogue_error(const std::string& file, int32_t line, const std::string& reason)
    : err::exception(file + ":" + std::to_string(line) + ": " + reason), file_(file), line_(line), reason_(reason) {}

catalogue_error::~catalogue_error() = default;

CRect region::frame_rect(int32_t i) const {
    const CCoord h = frame_height > 0 ? frame_height : rect.height();
    return CRect(rect.left, rect.top + i * h, rect.right, rect.top + (i + 1) * h);
}

double region::knob_angle(int32_t i) const {
    if (frames <= 1) return angle_from;
    return angle_from + (angle_to - angle_from) * double(i) / double(frames - 1);
}

CCoord region::knob_radius() const {
    if (radius > 0) return radius;
    return std::min(rect.width(), frame_rect(0).height()) / 2 - 1;
}

platform::gui::CPoint region::knob_centre(int32_t i) const {
    const CRect f = frame_rect(i);
    return {f.left + f.width() / 2, f.top + f.height() / 2};
}

platform::gui::CPoint region::knob_tip(int32_t i) const {
    const double a = knob_angle(i) * std::numbers::pi / 180.0;
    const double r = double(knob_radius() - 2);
    const platform::gui::CPoint c = knob_centre(i);
    return {c.x + CCoord(std::lround(r * std::sin(a))), c.y - CCoord(std::lround(r * std::cos(a)))};
}

CRect region::footprint() const {
    if (kind != region_kind::meter) return rect;
    return CRect(rect.left, rect.top, rect.right, rect.bottom + lit_offset * (images - 1));
}

const std::string& region::frame_label(int32_t i) const {
    static const std::string none;
    if (labels.empty()) return none;
    return labels.size() == 1 ? labels.front() : labels[size_t(std::clamp(i, 0, int32_t(labels.size()) - 1))];
}

std::optional<CColor> bitmap_entry::key_colour() const {
    for (const region& r : regions)
        if (r.kind == region_kind::key) return r.colour;
    return std::nullopt;
}

namespace {

struct token {
    std::string text;
    bool quoted = false;
};

constexpr std::pair<std::string_view, region_kind> kind_names[] = {
    {"panel", region_kind::panel}, {"strip", region_kind::strip}, {"knob", region_kind::knob},
    {"buttons", region_kind::buttons}, {"meter", region_kind::meter}, {"swatch", region_kind::swatch},
    {"key", region_kind::key}, {"alpha", region_kind::alpha}, {"keyboard", region_kind::keyboard},
    {"keys", region_kind::keys},
};

// The arguments each kind takes.
const std::map<region_kind, std::set<std::string_view>>& allowed_arguments() {
    static const std::map<region_kind, std::set<std::string_view>> allowed{
        {region_kind::panel, {"fill", "bevel", "light", "dark", "frame", "text", "font"}},
        {region_kind::strip, {"frames", "height", "fill", "mark", "text", "frame"}},
        {region_kind::knob, {"frames", "height", "fill", "face", "pointer", "from", "to", "radius"}},
        {region_kind::buttons, {"frames", "height", "shades", "fill", "frame", "text", "font", "disabled"}},
        {region_kind::meter, {"offset", "images", "segment", "fill", "unlit", "lit", "diff"}},
        {region_kind::swatch, {"colour"}},
        {region_kind::key, {"colour"}},
        {region_kind::alpha, {"alpha"}},
        {region_kind::keyboard, {"white", "black", "line", "marker", "fill"}},
        {region_kind::keys, {"white", "black", "line", "zone", "midi", "switch", "current", "marker", "fill"}},
    };
    return allowed;
}

bool takes_label(region_kind kind) { return kind == region_kind::panel || kind == region_kind::buttons; }

class line_parser {
public:
    line_parser(const std::string& file, int32_t line) : file_(file), line_(line) {}

    [[noreturn]] void fail(const std::string& reason) const { throw catalogue_error(file_, line_, reason); }

    std::vector<token> split(std::string_view text) const {
        std::vector<token> tokens;
        size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;  // a comment; within a token '#' starts a colour
            } else if (c == '"') {
                const size_t end = text.find('"', i + 1);
                if (end == std::string_view::npos) fail("label without its closing quote");
                tokens.push_back({std::string(text.substr(i + 1, end - i - 1)), true});
                i = end + 1;
            } else {
                size_t end = i;
                while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
                       text[end] != '"')
                    ++end;
                tokens.push_back({std::string(text.substr(i, end - i)), false});
                i = end;
            }
        }
        return tokens;
    }

    int64_t integer(const std::string& text, const char* what, int64_t low, int64_t high) const {
        int64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc() || ptr != end) fail(std::string(what) + " \"" + text + "\" is not a whole number");
        if (value < low || value > high)
            fail(std::string(what) + " " + text + " is outside " + std::to_string(low) + ".." + std::to_string(high));
        return value;
    }

    CColor colour(const std::string& text, const char* what) const {
        if (text.size() != 7 || text[0] != '#') fail(std::string(what) + " \"" + text + "\" is not a colour #rrggbb");
        uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
        if (ec != std::errc() || ptr != text.data() + 7) fail(std::string(what) + " \"" + text + "\" is not a colour #rrggbb");
        return CColor{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255};
    }

    std::vector<CColor> colours(const std::string& text, const char* what) const {
        std::vector<CColor> list;
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            list.push_back(colour(text.substr(start, comma - start), what));
            start = comma + 1;
        }
        return list;
    }

private:
    const std::string& file_;
    int32_t line_;
};

// Shades for n button states from one colour: steps towards white from a dark colour, towards
// black from a light one.
std::vector<CColor> derived_shades(const CColor& base, int32_t n) {
    const int direction = int(base.red) + base.green + base.blue < 3 * 128 ? 1 : -1;
    std::vector<CColor> shades;
    for (int32_t i = 0; i < n; ++i) {
        const int step = i * 24 * direction;
        const auto channel = [&](uint8_t c) { return uint8_t(std::clamp(int(c) + step, 0, 255)); };
        shades.push_back(CColor{channel(base.red), channel(base.green), channel(base.blue), 255});
    }
    return shades;
}

void apply_argument(region& r, const line_parser& p, const std::string& name, const std::string& value) {
    constexpr int64_t side = catalogue::max_side;
    if (name == "fill") r.fill = p.colour(value, "fill");
    else if (name == "text") r.text = p.colour(value, "text");
    else if (name == "frame") r.frame = p.colour(value, "frame");
    else if (name == "light") r.light = p.colour(value, "light");
    else if (name == "dark") r.dark = p.colour(value, "dark");
    else if (name == "bevel") r.bevel = p.integer(value, "bevel", 0, 64);
    else if (name == "font") r.font = p.integer(value, "font", 4, 64);
    else if (name == "frames") r.frames = int32_t(p.integer(value, "frames", 1, side));
    else if (name == "height") r.frame_height = p.integer(value, "height", 1, side);
    else if (name == "mark") r.mark = p.colour(value, "mark");
    else if (name == "face") r.face = p.colour(value, "face");
    else if (name == "pointer") r.pointer = p.colour(value, "pointer");
    else if (name == "from") r.angle_from = double(p.integer(value, "from", -360, 360));
    else if (name == "to") r.angle_to = double(p.integer(value, "to", -360, 360));
    else if (name == "radius") r.radius = p.integer(value, "radius", 3, side / 2);
    else if (name == "shades") r.shades = p.colours(value, "shades");
    else if (name == "disabled") r.disabled = int32_t(p.integer(value, "disabled", 0, side));
    else if (name == "offset") r.lit_offset = p.integer(value, "offset", 1, side);
    else if (name == "images") r.images = int32_t(p.integer(value, "images", 2, 4));
    else if (name == "segment") r.segment = p.integer(value, "segment", 1, side);
    else if (name == "unlit") r.unlit = p.colour(value, "unlit");
    else if (name == "lit") r.lit = p.colour(value, "lit");
    else if (name == "diff") r.diff = p.colour(value, "diff");
    else if (name == "colour") r.colour = p.colour(value, "colour");
    else if (name == "alpha") r.alpha = uint8_t(p.integer(value, "alpha", 0, 254));
    else if (name == "white") r.white_key = p.colour(value, "white");
    else if (name == "black") r.black_key = p.colour(value, "black");
    else if (name == "line") r.separation = p.colour(value, "line");
    else if (name == "marker") r.marker = p.colour(value, "marker");
    else if (name == "zone") r.zone_key = p.colour(value, "zone");
    else if (name == "midi") r.midi_key = p.colour(value, "midi");
    else if (name == "switch") r.switch_key = p.colour(value, "switch");
    else if (name == "current") r.current_key = p.colour(value, "current");
}

// What one kind needs of its arguments and rectangle, once they are all read.
void check_region(region& r, const line_parser& p, const std::set<std::string>& given) {
    const bool framed = r.kind == region_kind::strip || r.kind == region_kind::knob || r.kind == region_kind::buttons;
    if (framed) {
        if (!given.count("frames") || !given.count("height")) p.fail("a framed region needs frames= and height=");
        if (int64_t(r.frames) * r.frame_height != r.rect.height())
            p.fail(std::to_string(r.frames) + " frames of height " + std::to_string(r.frame_height) + " are not " +
                   std::to_string(r.rect.height()) + " rows");
    }
    switch (r.kind) {
    case region_kind::panel:
        if (2 * r.bevel > std::min(r.rect.width(), r.rect.height())) p.fail("bevel wider than the panel");
        break;
    case region_kind::strip:
        // The binary code of the last index must fit into a row.
        if (std::bit_width(uint32_t(r.frames - 1)) > r.rect.width()) p.fail("strip too narrow to mark its frames");
        break;
    case region_kind::knob:
        if (r.knob_radius() < 4) p.fail("knob frames too small for a pointer");
        if (2 * r.knob_radius() + 1 > std::min(r.rect.width(), r.frame_height)) p.fail("knob radius larger than its frame");
        break;
    case region_kind::buttons: {
        if (given.count("shades") && given.count("fill")) p.fail("give shades= or fill=, not both");
        if (r.shades.empty()) r.shades = derived_shades(r.fill, r.frames);
        if (int32_t(r.shades.size()) != r.frames)
            p.fail(std::to_string(r.shades.size()) + " shades for " + std::to_string(r.frames) + " states");
        for (size_t i = 0; i < r.shades.size(); ++i)
            for (size_t j = i + 1; j < r.shades.size(); ++j)
                if (r.shades[i] == r.shades[j]) p.fail("states " + std::to_string(i) + " and " + std::to_string(j) + " share a shade");
        if (r.labels.size() > 1 && int32_t(r.labels.size()) != r.frames)
            p.fail(std::to_string(r.labels.size()) + " labels for " + std::to_string(r.frames) +
                   " states: give one for all or one per state");
        if (r.disabled >= r.frames) p.fail("disabled frame " + std::to_string(r.disabled) + " is not one of the " +
                                           std::to_string(r.frames) + " frames");
        break;
    }
    case region_kind::meter:
        if (!given.count("offset")) p.fail("a meter needs offset=");
        if (r.lit_offset < r.rect.height()) p.fail("meter images overlap: offset below the image height");
        break;
    case region_kind::swatch:
        if (r.rect.width() != 5 || r.rect.height() != 5) p.fail("a swatch is 5 x 5");
        [[fallthrough]];
    case region_kind::key:
        if (!given.count("colour")) p.fail("needs colour=");
        break;
    case region_kind::alpha:
        if (!given.count("alpha")) p.fail("needs alpha=");
        break;
    case region_kind::keyboard: {
        // The strip reads its pictures at fixed places of the bitmap: all of them must be there.
        const int64_t w = octave_keyboard::layout_width(), h = octave_keyboard::layout_height();
        if (r.rect.left > 0 || r.rect.top > 0 || r.rect.right < w || r.rect.bottom < h)
            p.fail("an octave keyboard holds its whole layout, " + std::to_string(w) + " x " + std::to_string(h) +
                   " from (0, 0)");
        break;
    }
    case region_kind::keys: {
        // The keyboard reads its image at a fixed place of the bitmap.
        namespace ek = engine_keyboard;
        if (r.rect.left != ek::image_offset.x || r.rect.top != ek::image_offset.y ||
            r.rect.width() < ek::image_width || r.rect.height() < ek::image_height)
            p.fail("a key image holds " + std::to_string(ek::image_width) + " x " + std::to_string(ek::image_height) +
                   " from (" + std::to_string(ek::image_offset.x) + ", " + std::to_string(ek::image_offset.y) + ")");
        break;
    }
    }
}

std::string bitmap_name(int64_t number) { return "bitmap " + std::to_string(number); }

} // namespace

catalogue catalogue::parse(std::string_view text, const std::string& file_name) {
    catalogue result;
    result.file_name_ = file_name;
    std::map<int32_t, bitmap_entry> entries;
    int32_t line_number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        const line_parser p(file_name, line_number);
        const std::vector<token> tokens = p.split(line);
        if (tokens.empty()) continue;
        if (tokens[0].quoted) p.fail("a line starts with a bitmap number or \"size\"");

        // The bitmap a size or states line is about; each comes once per bitmap.
        const auto entry_of_line = [&](int32_t bitmap_entry::*line_of, const char* twice) -> bitmap_entry& {
            const auto number = int32_t(p.integer(tokens[1].text, "bitmap number", 1, max_bitmap));
            bitmap_entry& entry = entries[number];
            entry.number = number;
            if (entry.*line_of != 0)
                p.fail(bitmap_name(number) + twice + " (first on line " + std::to_string(entry.*line_of) + ")");
            entry.*line_of = line_number;
            return entry;
        };

        if (tokens[0].text == "states") {
            const bool any_quoted = std::any_of(tokens.begin(), tokens.end(), [](const token& t) { return t.quoted; });
            if (tokens.size() < 5 || any_quoted)
                p.fail("states line is \"states <bitmap> <frame height> <state> <state> ...\"");
            bitmap_entry& entry = entry_of_line(&bitmap_entry::states_line, " has its states twice");
            entry.state_height = p.integer(tokens[2].text, "frame height", 1, max_side);
            for (size_t i = 3; i < tokens.size(); ++i) entry.states.push_back(tokens[i].text);
            continue;
        }

        if (tokens[0].text == "size") {
            if (tokens.size() != 4 || tokens[1].quoted || tokens[2].quoted || tokens[3].quoted)
                p.fail("size line is \"size <bitmap> <width> <height>\"");
            bitmap_entry& entry = entry_of_line(&bitmap_entry::size_line, " is sized twice");
            entry.width = p.integer(tokens[2].text, "width", 1, max_side);
            entry.height = p.integer(tokens[3].text, "height", 1, max_side);
            continue;
        }

        if (tokens.size() < 6) p.fail("region line is \"<bitmap> <x> <y> <w> <h> <kind> ...\"");
        for (size_t i = 0; i < 6; ++i)
            if (tokens[i].quoted) p.fail("region line is \"<bitmap> <x> <y> <w> <h> <kind> ...\"");
        const auto number = int32_t(p.integer(tokens[0].text, "bitmap number", 1, max_bitmap));
        region r;
        r.line = line_number;
        const int64_t x = p.integer(tokens[1].text, "x", 0, max_side - 1);
        const int64_t y = p.integer(tokens[2].text, "y", 0, max_side - 1);
        const int64_t w = p.integer(tokens[3].text, "width", 1, max_side);
        const int64_t h = p.integer(tokens[4].text, "height", 1, max_side);
        r.rect = CRect(x, y, x + w, y + h);
        const auto kind = std::find_if(std::begin(kind_names), std::end(kind_names),
                                       [&](const auto& k) { return k.first == tokens[5].text; });
        if (kind == std::end(kind_names)) p.fail("unknown kind \"" + tokens[5].text + "\"");
        r.kind = kind->second;

        std::set<std::string> given;
        for (size_t i = 6; i < tokens.size(); ++i) {
            if (tokens[i].quoted) {
                if (!takes_label(r.kind)) p.fail("kind \"" + tokens[5].text + "\" takes no label");
                for (size_t j = i; j < tokens.size(); ++j)
                    if (!tokens[j].quoted) p.fail("the label comes last");
                if (i + 1 != tokens.size() && r.kind != region_kind::buttons) p.fail("a panel takes one label");
                for (size_t j = i; j < tokens.size(); ++j) r.labels.push_back(tokens[j].text);
                r.label = r.labels.front();
                break;
            }
            const size_t eq = tokens[i].text.find('=');
            if (eq == std::string::npos || eq == 0) p.fail("argument \"" + tokens[i].text + "\" is not name=value");
            const std::string name = tokens[i].text.substr(0, eq);
            if (!allowed_arguments().at(r.kind).count(name))
                p.fail("kind \"" + tokens[5].text + "\" takes no argument \"" + name + "\"");
            if (!given.insert(name).second) p.fail("argument \"" + name + "\" given twice");
            apply_argument(r, p, name, tokens[i].text.substr(eq + 1));
        }
        check_region(r, p, given);
        const CRect foot = r.footprint();
        if (foot.right > max_side || foot.bottom > max_side)
            p.fail("region reaches beyond " + std::to_string(max_side) + " pixels");

        bitmap_entry& entry = entries[number];
        entry.number = number;
        if (r.kind == region_kind::key) {
            const std::optional<CColor> key = entry.key_colour();
            if (key && !(*key == r.colour)) p.fail(bitmap_name(number) + " already has another key colour");
        }
        entry.regions.push_back(std::move(r));
    }

    for (auto& [number, entry] : entries) {
        if (entry.regions.empty())
            throw catalogue_error(file_name, entry.size_line ? entry.size_line : entry.states_line,
                                  bitmap_name(number) + " has no regions");
        if (entry.size_line == 0) {
            for (const region& r : entry.regions) {
                entry.width = std::max(entry.width, r.footprint().right);
                entry.height = std::max(entry.height, r.footprint().bottom);
            }
        }
        for (const region& r : entry.regions) {
            const CRect foot = r.footprint();
            if (foot.right > entry.width || foot.bottom > entry.height)
                throw catalogue_error(file_name, r.line,
                                      "region lies outside " + bitmap_name(number) + " (" + std::to_string(entry.width) +
                                          " x " + std::to_string(entry.height) + ")");
        }
        if (entry.states_line != 0 && CCoord(entry.states.size()) * entry.state_height > entry.height)
            throw catalogue_error(file_name, entry.states_line,
                                  std::to_string(entry.states.size()) + " states of " + std::to_string(entry.state_height) +
                                      " rows do not fit into " + bitmap_name(number) + " (" +
                                      std::to_string(entry.height) + " rows)");
        // A key area stays whole and opaque: no later region paints over it, and no alpha area
        // touches it (its corner read over black would no longer be the key).
        for (size_t k = 0; k < entry.regions.size(); ++k) {
            const region& key = entry.regions[k];
            if (key.kind != region_kind::key) continue;
            for (size_t i = 0; i < entry.regions.size(); ++i) {
                const region& r = entry.regions[i];
                if ((i < k && r.kind != region_kind::alpha) || i == k || r.kind == region_kind::key) continue;
                if (!CRect(r.footprint()).bound(key.rect).isEmpty())
                    throw catalogue_error(file_name, r.line, std::string(r.kind == region_kind::alpha ? "alpha area overlaps" : "region paints over") +
                                                                 " the key area of line " + std::to_string(key.line));
            }
        }
        result.bitmaps_.push_back(std::move(entry));
    }
    return result;
}

catalogue catalogue::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw catalogue_error(path, 0, "cannot open the catalogue");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw catalogue_error(path, 0, "cannot read the catalogue");
    return parse(text, path);
}

const bitmap_entry* catalogue::find(int32_t number) const {
    const auto it = std::lower_bound(bitmaps_.begin(), bitmaps_.end(), number,
                                     [](const bitmap_entry& e, int32_t n) { return e.number < n; });
    return it != bitmaps_.end() && it->number == number ? &*it : nullptr;
}

} // namespace quendel::skin
