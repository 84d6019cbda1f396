#include "gui/fonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <cairo-ft.h>

namespace platform::gui {

namespace {

// Names asked for come from panels and scripts, so the cache of resolved names is bounded.
constexpr size_t max_cached_faces = 64;

class face_cache {
public:
    ~face_cache() { clear(); }

    cairo_font_face_t* find(const std::string& key) {
        const auto it = faces_.find(key);
        return it == faces_.end() ? nullptr : it->second;
    }
    void add(const std::string& key, cairo_font_face_t* face) {
        if (faces_.size() >= max_cached_faces) clear();
        faces_.emplace(key, cairo_font_face_reference(face));
    }

private:
    void clear() {
        for (auto& entry : faces_) cairo_font_face_destroy(entry.second);
        faces_.clear();
    }
    std::map<std::string, cairo_font_face_t*> faces_;
};

face_cache& cache() {
    static face_cache faces;
    return faces;
}

// Once a process, on whichever thread comes first; the others wait for it.
std::once_flag matching_once;
std::atomic<bool> matching_ready{false};

void ready_font_matching() {
    std::call_once(matching_once, [] {
        FcInit();
        matching_ready.store(true, std::memory_order_release);
    });
}

bool has_family(FcPattern* match, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
    }
    return false;
}

// The matched font of the family, or null when fontconfig has no font of that family.
FcPattern* match_family(const std::string& family, bool bold) {
    ready_font_matching();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match && !has_family(match, family)) {
        FcPatternDestroy(match);
        match = nullptr;
    }
    return match;
}

cairo_status_t test_font_init(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
    extents->ascent = 0.75;
    extents->descent = 0.25;
    extents->height = 1.0;
    extents->max_x_advance = 0.5;
    extents->max_y_advance = 0.0;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t test_font_glyph(cairo_scaled_font_t*, unsigned long glyph, cairo_t* cr,
                               cairo_text_extents_t* extents) {
    extents->x_advance = 0.5;
    if (glyph != 0) {
        cairo_rectangle(cr, 0.0, -0.75, 0.375, 0.75);  // from the baseline up to the ascent
        cairo_fill(cr);
    }
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t test_font_unicode(cairo_scaled_font_t*, unsigned long unicode, unsigned long* glyph) {
    *glyph = unicode == ' ' ? 0 : 1;
    return CAIRO_STATUS_SUCCESS;
}

cairo_font_face_t* make_test_font() {
    cairo_font_face_t* face = cairo_user_font_face_create();
    cairo_user_font_face_set_init_func(face, test_font_init);
    cairo_user_font_face_set_render_glyph_func(face, test_font_glyph);
    cairo_user_font_face_set_unicode_to_glyph_func(face, test_font_unicode);
    return face;
}

cairo_font_face_t* resolve(const std::string& name, bool bold) {
    if (strcasecmp(name.c_str(), test_font_name) == 0) return make_test_font();
    FcPattern* match = nullptr;
    if (strcasecmp(name.c_str(), bundle_font_name) != 0 && strcasecmp(name.c_str(), "Arial") != 0)
        match = match_family(name, bold);
    if (!match) match = match_family(alias_font_family, bold);
    if (!match) return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                                  bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return face;
}

} // namespace

cairo_font_face_t* font_face_for(const std::string& name, int32_t style) {
    const bool bold = (style & 1) != 0;
    const std::string key = name + (bold ? "\n1" : "\n0");
    if (cairo_font_face_t* face = cache().find(key)) return cairo_font_face_reference(face);
    cairo_font_face_t* face = resolve(name, bold);
    cache().add(key, face);
    return face;
}

namespace {

// The setup's thread, kept by the process rather than by an editor: an editor a host never
// closes is never destroyed, and the thread is joined at the exit, or before an unload takes
// the code it runs away. An editor only waits for the setup, so none touches this after it.
struct setup_thread {
    std::mutex lock;
    std::thread thread;
    ~setup_thread() {
        if (thread.joinable()) thread.join();
    }
};

setup_thread& the_setup_thread() {
    static setup_thread kept;
    return kept;
}

} // namespace

font_setup::font_setup() {
    if (matching_ready.load(std::memory_order_acquire)) return;
    setup_thread& kept = the_setup_thread();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.thread.joinable()) return;
    try {
        kept.thread = std::thread(ready_font_matching);
    } catch (const std::system_error&) {
        // No thread to be had: the first font looked up reads them.
    }
}

// The setup done, by the thread (waited for) or here.
font_setup::~font_setup() { ready_font_matching(); }

const cairo_font_options_t* text_font_options() {
    static cairo_font_options_t* const options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        return o;
    }();
    return options;
}

} // namespace platform::gui
