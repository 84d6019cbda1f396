#include "editor/panels/custom_panel_loader.h"

#include <algorithm>
#include <cstring>

#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/strings/conversions.h"
#include "base/xml/xml_text.h"
#include "controls/bitmap_cache.h"
#include "controls/control_bounds.h"
#include "editor/core/editor_palette.h"
#include "editor/graphics/graphic_library.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_values.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/bitmap.h"
#include "gui/view_container.h"

namespace quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;
using tag_flags = xml::tag_data_ref;

namespace panel_loader_detail {

// The elements the dispatcher reads; every other tag is a wrapper or a child.
bool is_element_name(std::string_view name) {
    static constexpr std::string_view names[] = {
        "background",   "knob",     "fader",          "switch",        "parameter_display", "on_off_button",
        "kick_button",  "step_button", "text_display", "custom_control_text", "vu_meter",   "option_menu",
        "keyboard_key", "slice_keyboard_key", "container", "import_lua", "image",          "slice_edit",
    };
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

memory::data_ptr copy_of(const std::string& text) {
    auto* d = new memory::heap_data(text.empty() ? 1 : text.size(), text.size());
    if (!text.empty()) std::memcpy(d->get_mutable_data(), text.data(), text.size());
    return d;
}

CColor palette_or_black(int32_t x, int32_t y) {
    const CColor* c = VST::quendel::palette_variable(x, y);
    return c != nullptr ? *c : CColor{0, 0, 0, 255};
}

struct selection {
    int32_t layer_set = 0;
    int32_t layer_id = 0;
};

selection read_selection(sampler_engine* engine) {
    selection s;
    if (engine == nullptr) return s;
    in_engine_section(*engine, [&] {
        project& p = engine->get_project();
        if (dsp::sampler::layer_audio* layer = p.get_selected_layer()) {
            s.layer_id = layer->get_id();
            s.layer_set = p.get_selected_multi_position();
        }
        return 0;
    });
    return s;
}

std::string joined(const std::vector<std::string_view>& elements, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < elements.size(); ++i) {
        if (!out.empty()) out += '/';
        out.append(elements[i]);
    }
    return out;
}

} // namespace panel_loader_detail

using namespace panel_loader_detail;

custom_panel_loader::custom_panel_loader(const std::string& description, const std::string& folder_url,
                                         const panel_environment& environment)
    : xml::xml_iterator(copy_of(description)), env_(environment), base_folder_(normalize_url(folder_url)),
      current_(environment.container) {
    if (env_.files != nullptr) library_root_ = env_.files->get_url_root(base_folder_);
    const selection s = read_selection(env_.engine);
    layer_set_ = s.layer_set;
    layer_id_ = s.layer_id;
    display_ = new lua_obl_display(env_.engine, layer_set_, layer_id_);
    display_->add_reference();
    element_count_ = count_elements(description, max_elements + 1);
}

int32_t custom_panel_loader::count_elements(const std::string& description, int32_t limit) {
    xml::xml_iterator it(copy_of(description));
    int32_t count = 0;
    for (; !it.at_end() && count < limit; it.next())
        if ((it.get_tag().get_flags() & tag_flags::tag_opening) && is_element_name(it.get_tag().get_name())) ++count;
    return count;
}

custom_panel_loader::~custom_panel_loader() {
    // The handlers first: each holds the engine.
    events_.clear();
    if (display_) display_->release();
}

void custom_panel_loader::take_display(lua_obl_display*& holder) noexcept { std::swap(display_, holder); }

void custom_panel_loader::take_events(control_events_list& list) noexcept { events_.swap(list); }

void custom_panel_loader::load() {
    if (element_count_ > max_elements)
        throw err::runtime_error("The panel description has more than " + std::to_string(max_elements) +
                                 " elements; the panel is not shown.");
    if (env_.container != nullptr) {
        env_.container->removeAll();
        // The previous panel's picture goes with it.
        env_.container->setBackground(env_.default_background);
        env_.container->setBackgroundOffset(CPoint());
    }
    current_ = env_.container;
    // One budget for every script of the load.
    display_->begin_load_budget();
    if (current_ != nullptr) read_elements(0);
    display_->init_ui();
    display_->update_ui();
    display_->end_load_budget();
    if (display_->scripts_stopped()) alert(scripts_stopped_text);
}

// ---- the document ----------------------------------------------------------------------------------

void custom_panel_loader::read_elements(int depth) {
    while (!at_end()) {
        const uint32_t flags = get_tag().get_flags();
        const std::string name(get_tag().get_name());
        if (flags & tag_flags::tag_opening) {
            if (!name.empty()) dispatch(name, depth);
        } else if (name == "content") {
            return;
        }
        if (at_end()) return;
        next();
    }
}

void custom_panel_loader::dispatch(std::string_view name, int depth) {
    try {
        if (name == "background") read_background();
        else if (name == "knob") read_knob();
        else if (name == "fader") read_fader();
        else if (name == "switch") read_switch();
        else if (name == "parameter_display") read_parameter_display();
        else if (name == "on_off_button") read_on_off_button();
        else if (name == "kick_button") read_kick_button();
        else if (name == "step_button") read_step_button();
        else if (name == "text_display" || name == "custom_control_text") read_text_display();
        else if (name == "vu_meter") read_vu_meter();
        else if (name == "option_menu") read_option_menu();
        else if (name == "keyboard_key") read_keyboard_key(false);
        else if (name == "slice_keyboard_key") read_keyboard_key(true);
        else if (name == "container") read_container(depth);
        else if (name == "import_lua") read_import_lua();
        else if (name == "image") read_image();
        else if (name == "slice_edit") read_slice_edit();
        // Any other element is passed over by itself: its children are read at this level.
    } catch (const err::exception& e) {
        alert(e.what());
    } catch (...) {
        // Reading goes on with the next tag.
    }
}

void custom_panel_loader::read_background() {
    const graphics_ref g = read_gfx();
    if (g.url.empty()) return;
    CBitmap* bitmap = load_bitmap(g.url);
    if (bitmap == nullptr) return;
    // Always the panel's own background, also from inside a container.
    env_.container->setBackground(bitmap);
    env_.container->setBackgroundOffset(g.offset);
    bitmap->forget();
}

bool custom_panel_loader::is_empty_element() const { return (get_tag().get_flags() & tag_flags::tag_empty) != 0; }

void custom_panel_loader::skip_this_element() {
    if (!is_empty_element()) skip_element();
}

std::string custom_panel_loader::attribute(std::string_view name, std::string_view fallback) const {
    const xml::tag_attribute_ref* a = xml::find_attribute(get_tag().get_attributes(), name);
    if (a == nullptr) return std::string(fallback);
    return xml::unescape(a->get_value());
}

bool custom_panel_loader::flag(std::string_view name, bool fallback) const {
    return get_tag().get_bool_attribute(name, fallback);
}

int32_t custom_panel_loader::integer(std::string_view name, int32_t fallback) const {
    return xml::get_int_attribute(get_tag().get_attributes(), name, fallback);
}

double custom_panel_loader::number(std::string_view name, double fallback) const {
    return held_value(xml::get_float_attribute(get_tag().get_attributes(), name, float(fallback)));
}

void custom_panel_loader::read_common_attributes(element& e) {
    e.tag = std::string(get_tag().get_name());
    e.id = attribute("id");
    e.name = attribute("name");
    e.visible = flag("visible", true);
    e.enabled = flag("enabled", true);
}

void custom_panel_loader::read_children(element& e, const std::function<void()>* on_content) {
    if (is_empty_element()) return;
    const std::string own = e.tag;
    next();
    while (!at_end()) {
        const uint32_t flags = get_tag().get_flags();
        const std::string_view name = get_tag().get_name();
        if (!(flags & tag_flags::tag_opening)) {
            if (name == own) return;
        } else if (name == "position") {
            e.rect = read_position();
        } else if (name == "get_focus") {
            e.get_focus = get_text();
        } else if (name == "loose_focus") {
            e.loose_focus = get_text();
        } else if (name == "value_changed") {
            e.value_changed = get_text();
        } else if (name == "background_gfx" || (name == "knob_gfx" && own == "knob")) {
            e.background = read_gfx();
        } else if (name == "handle_gfx") {
            e.handle = read_handle_gfx();
        } else if (name == "reverse_button_gfx") {
            e.reverse_button = read_gfx();
        } else if (name == "lock_button_gfx") {
            e.lock_button = read_gfx();
        } else if (name == "resize_handle_gfx") {
            e.resize_handle = read_gfx();
        } else if (name == "loop_button_gfx") {
            e.loop_button = read_gfx();
        } else if (name == "format") {
            e.format = read_format(e.format.align);
        } else if (name == "text_color") {
            e.has_text_colour = true;
            e.text_colour = get_text();
        } else if (name == "menu") {
            e.has_menu = true;
            e.menu = get_inner_xml();
        } else if (name == "content" && on_content != nullptr) {
            (*on_content)();
        }
        if (at_end()) return;
        next();
    }
}

CRect custom_panel_loader::read_position() {
    int32_t x = integer("x", 0), y = integer("y", 0), w = integer("width", 0), h = integer("height", 0);
    if (is_empty_element()) return rect_of_size(x, y, w, h);
    const std::string corners = get_text();
    next();
    while (!at_end()) {
        const uint32_t flags = get_tag().get_flags();
        const std::string_view name = get_tag().get_name();
        if (!(flags & tag_flags::tag_opening)) {
            if (name == "position") break;
        } else if (name == "x") {
            x = get_int_text(x);
        } else if (name == "y") {
            y = get_int_text(y);
        } else if (name == "width") {
            w = get_int_text(w);
        } else if (name == "height") {
            h = get_int_text(h);
        }
        next();
    }
    if (w != 0 && h != 0) return rect_of_size(x, y, w, h);
    int32_t c[4] = {0, 0, 0, 0};
    std::string_view rest = corners;
    for (int i = 0; i < 4 && !rest.empty(); ++i) {
        const std::size_t comma = rest.find(',');
        c[i] = leading_int(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return panel_rect(c[0], c[1], c[2], c[3]);
}

custom_panel_loader::graphics_ref custom_panel_loader::read_gfx() {
    graphics_ref g;
    g.given = true;
    g.offset = parse_point(attribute("offset"));
    g.height = VST::Controls::bounds::size(integer("height", 0));
    g.num_images = integer("num_images", -1);
    g.animation = attribute("animation");
    g.url = resolve_path(attribute("file_ref"));
    if (g.url.empty() && !is_empty_element()) g.url = resolve_path(trimmed(get_text()));
    return g;
}

custom_panel_loader::graphics_ref custom_panel_loader::read_handle_gfx() {
    graphics_ref g = read_gfx();
    g.width = VST::Controls::bounds::size(integer("width", 0));
    g.min_offset = VST::Controls::bounds::pixels(integer("min_offset", 0));
    g.max_offset = VST::Controls::bounds::pixels(integer("max_offset", 0));
    return g;
}

custom_panel_loader::text_format custom_panel_loader::read_format(int32_t default_align) const {
    text_format f;
    f.given = true;
    f.font = attribute("font", default_font);
    f.size = VST::Controls::bounds::font_size(integer("size", 8));
    f.align = default_align;
    const std::string align = attribute("align");
    if (strings::equal_no_case(align, "left")) f.align = 0;
    else if (strings::equal_no_case(align, "center")) f.align = 1;
    else if (strings::equal_no_case(align, "right")) f.align = 2;
    f.offset = parse_point(attribute("offset"));
    f.pattern = attribute("format");
    f.default_colour = parse_color(attribute("default_color"), palette_or_black(12, 2));
    f.editing_colour = parse_color(attribute("editing_color"), palette_or_black(17, 2));
    return f;
}

custom_panel_loader::text_format custom_panel_loader::default_format(int32_t align) {
    text_format f;
    f.align = align;
    f.default_colour = palette_or_black(12, 2);
    f.editing_colour = palette_or_black(17, 2);
    return f;
}

// ---- references and pictures ----------------------------------------------------------------------

std::string custom_panel_loader::resolve_path(std::string_view reference) const {
    if (reference.empty() || reference.front() == '/' || reference.find('\\') != std::string_view::npos ||
        reference.find('\0') != std::string_view::npos)
        return {};
    const std::vector<std::string_view> elements = url_elements(reference);
    if (elements.empty()) return {};
    for (std::string_view e : elements)
        if (e == "." || e == "..") return {};
    const std::string first(elements.front());
    const bool root = env_.files != nullptr ? env_.files->is_known_root(first)
                                            : strings::equal_no_case(first, library_root_name) ||
                                                  strings::equal_no_case(first, "com.files.base");
    if (!root) {
        const std::string rest = joined(elements, 0);
        return base_folder_.empty() ? rest : base_folder_ + "/" + rest;
    }
    // A root needs a file behind it.
    if (elements.size() < 2) return {};
    if (strings::equal_no_case(first, library_root_name)) {
        if (library_root_.empty()) return {};
        return library_root_ + "/" + joined(elements, 1);
    }
    // The program's own content, and the description's own library by its name.
    const std::vector<std::string_view> own = url_elements(library_root_);
    const bool own_library = !own.empty() && strings::equal_no_case(first, own.front());
    if (strings::equal_no_case(first, "com.files.base") || own_library) return joined(elements, 0);
    return {};
}

std::string custom_panel_loader::resolve_folder(const std::string& data_source) const {
    const std::string url = resolve_path(data_source);
    if (url.empty() || env_.files == nullptr || !env_.files->url_exists(url)) return fallback_folder;
    return url;
}

void custom_panel_loader::alert(const std::string& text) {
    if (alerted_.count(text) != 0) {
        err::log("custom panel: " + text, err::log_level_error, err::log_file_and_console);
        return;
    }
    if (alerted_.size() >= max_alerts) {
        err::log("custom panel: " + text, err::log_level_error, err::log_file_and_console);
        return;
    }
    alerted_.insert(text);
    if (env_.alerts != nullptr) env_.alerts->panel_alert(text);
    else err::log("custom panel: " + text, err::log_level_error, err::log_file_and_console);
}

CBitmap* custom_panel_loader::load_bitmap(const std::string& url) {
    if (url.empty() || env_.graphics == nullptr) return nullptr;
    // A picture the panel has already counted costs nothing more.
    std::string key = url;
    for (char& c : key) c = strings::upper_ascii(c);
    const bool counted = picture_urls_.count(key) != 0;
    const uint64_t left = max_picture_pixels - picture_pixels_;
    try {
        CBitmap* bitmap = env_.graphics->get_bitmap(filez::sample_url(url),
                                                    counted ? filez::cached_graphics::no_pixel_limit : left);
        if (!counted) {
            picture_urls_.insert(key);
            if (pictures_.insert(bitmap).second)
                picture_pixels_ += uint64_t(bitmap->getWidth()) * uint64_t(bitmap->getHeight());
        }
        return bitmap;
    } catch (const filez::picture_too_large& e) {
        // One alert for the load; the pictures refused after it are logged.
        if (!picture_budget_told_) {
            picture_budget_told_ = true;
            alert(e.what());
        } else {
            err::log(std::string("custom panel: ") + e.what(), err::log_level_error, err::log_file_and_console);
        }
    } catch (const err::runtime_error& e) {
        alert(e.what());
    } catch (...) {
    }
    return nullptr;
}

CBitmap* custom_panel_loader::default_bitmap(uint32_t number) const {
    return env_.bitmaps != nullptr ? env_.bitmaps->get(number) : nullptr;
}

dsp::sampler::automation_item custom_panel_loader::item_for(int32_t target, int32_t note) const {
    return bound_item(target, layer_set_, layer_id_, note);
}

// ---- the common steps --------------------------------------------------------------------------------

bool custom_panel_loader::big_enough(const CRect& r) { return r.width() >= 2 && r.height() >= 2; }

bool custom_panel_loader::finish(CView* view, const element& e, bool with_value_changed, bool with_enabled) {
    if (view == nullptr) return false;
    if (current_ == nullptr || !current_->addView(view)) {
        view->forget();
        return false;
    }
    if (!e.name.empty()) display_->add_control(e.name, view);
    const std::string changed = with_value_changed ? e.value_changed : std::string();
    if (!e.get_focus.empty() || !e.loose_focus.empty() || !changed.empty()) {
        std::string label = !e.name.empty() ? e.name : e.id.empty() ? e.tag : e.tag + " " + e.id;
        events_.add(std::make_unique<control_events>(display_, view, e.get_focus, e.loose_focus, changed, std::move(label)));
    }
    if (!e.visible) view->setVisible(false);
    if (with_enabled && !e.enabled && view->getMouseEnabled()) {
        view->setMouseEnabled(false);
        view->setDirty(true);
    }
    return true;
}

} // namespace quendel
