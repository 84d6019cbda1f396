// The remaining elements of panel descriptions: option_menu, keyboard_key, slice_keyboard_key,
// container, import_lua, image and slice_edit.
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/whole_file.h"
#include "base/strings/conversions.h"
#include "controls/automated_control_menu.h"
#include "controls/automation_option_menu.h"
#include "controls/keyboard_key_display.h"
#include "controls/picture_controls.h"
#include "editor/core/editor_palette.h"
#include "editor/menus/mini_presets_menu.h"
#include "editor/menus/quick_edit_presets_menu.h"
#include "editor/menus/section_replace_menu.h"
#include "editor/panels/custom_panel_loader.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_values.h"
#include "editor/sample/saro_slice_edit_view.h"
#include "editor/sample/saro_slice_pads.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/view_container.h"

namespace quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

namespace panel_other_detail {

constexpr uint32_t menu_background = 8;
constexpr uint32_t flat_edit_downwards = 0x08000000u;  // style bit 27
constexpr uint32_t velocity_top_to_bottom = 0x10000;
constexpr int32_t menu_step_pixels = 10;
constexpr uint32_t preset_menu_style = 0x100000;    // style bit 20
constexpr int32_t small_presets_message = 0x1003D;  // the module views refresh their controls

class bitmap_reference {
public:
    explicit bitmap_reference(CBitmap* b) : bitmap_(b) {}
    ~bitmap_reference() {
        if (bitmap_) bitmap_->forget();
    }
    bitmap_reference(const bitmap_reference&) = delete;
    bitmap_reference& operator=(const bitmap_reference&) = delete;
    CBitmap* get() const { return bitmap_; }

private:
    CBitmap* bitmap_;
};

CColor palette_colour(int32_t x, int32_t y, const CColor& fallback) {
    const CColor* c = VST::quendel::palette_variable(x, y);
    return c != nullptr ? *c : fallback;
}

} // namespace panel_other_detail

using namespace panel_other_detail;

dsp::sampler::layer_audio* custom_panel_loader::panel_layer() const {
    return env_.engine != nullptr && layer_id_ != 0 ? env_.engine->get_layer(layer_id_) : nullptr;
}

// ---- option_menu ------------------------------------------------------------------------------------

void custom_panel_loader::read_option_menu() {
    element e;
    read_common_attributes(e);
    e.format.align = 2;
    const int32_t minimum = integer("min_value", 0), maximum = integer("max_value", 1);
    const int32_t default_value = integer("default_value", 0);
    const bool auto_refresh = flag("auto_refresh", true);
    const std::string flat_edit = attribute("flat_edit");
    const bool downwards = strings::equal_no_case(flat_edit, "top_to_bottom");
    const bool flat = downwards || strings::equal_no_case(flat_edit, "bottom_to_top");
    const std::string address = attribute("adress");
    const std::string section = attribute("section");
    const std::string data_source = attribute("data_source");
    read_children(e);
    if (!big_enough(e.rect)) return;
    const text_format f = e.format.given ? e.format : default_format(e.format.align);

    struct preset_menu {
        const char* id;
        const char* class_name;
    };
    static constexpr preset_menu preset_menus[] = {
        {"quick edit preset menu", "VST::quendel::quick_edit_presets_base_menu"},
        {"replace section menu", "VST::quendel::section_replace_menu"},
        {"small presets menu", "VST::quendel::mini_presets_menu"},
    };
    for (const preset_menu& m : preset_menus) {
        if (!strings::equal_no_case(e.id, m.id)) continue;
        const bool quick_edit = m.class_name == preset_menus[0].class_name;
        const bool sections = m.class_name == preset_menus[1].class_name;
        const std::string folder =
            quick_edit ? std::string("com.files.main/presets/Custom Control Automation") : resolve_folder(data_source);
        if (env_.engine == nullptr) {
            // Without an engine there is no layer to load into: what it would be handed is kept.
            pending_creation p;
            p.element = e.tag;
            p.class_name = m.class_name;
            p.rect = e.rect;
            p.folder = folder;
            p.address = sections ? section : address;
            p.auto_refresh = auto_refresh;
            pending_.push_back(std::move(p));
            return;
        }
        // Each menu tells the editor of what it loaded as its own menus do.
        auto* to = dynamic_cast<VST::Controls::CVSTControlListener*>(env_.listener);
        memory::intrusive_ptr<platform::option_menu::menu> presets;
        if (quick_edit)
            presets = new VST::quendel::quick_edit_presets_base_menu(*env_.engine, to, folder, env_.menu_owner, "", "qwp");
        else if (sections)
            presets = new VST::quendel::section_replace_menu(*env_.engine, section, to, folder, env_.menu_owner, "",
                                                             "qwis", auto_refresh);
        else
            presets = new VST::quendel::mini_presets_menu(*env_.engine, address, to, folder, env_.menu_owner, "", "qwp",
                                                          small_presets_message, auto_refresh);
        CBitmap* background = default_bitmap(menu_background);
        const CColor none{0, 0, 0, 0};
        auto* control = new VST::Controls::vst_option_menu(
            e.rect, env_.listener, 0, background, background, CPoint(), preset_menu_style, none, none, f.font,
            f.default_colour, f.offset, f.size, f.align, presets.get(), std::string(), false, menu_step_pixels, CPoint(),
            CPoint(), f.editing_colour, CPoint(), CPoint(), CRect());
        finish(control, e);
        return;
    }

    // An XML menu; one naming a layer parameter is unbound: its items never address a custom
    // control outside 0 to 127.
    const int32_t target = parse_target(e.id);
    const int32_t bound = panel_target::is_custom(target) ? target : panel_target::none;
    const dsp::sampler::automation_item item = item_for(bound);
    const memory::intrusive_ptr<platform::option_menu::menu> model(new VST::quendel::xml_control_menu(
        env_.automation, env_.menu_owner, item, default_value, e.menu, minimum, maximum));

    const bitmap_reference picture(load_bitmap(e.background.url));
    CBitmap* background = picture.get() != nullptr ? picture.get() : default_bitmap(menu_background);
    const CPoint at = picture.get() != nullptr ? e.background.offset : CPoint();
    const CPoint second_at(at.x, coordinate(int64_t(at.y) + e.background.height));
    const CPoint pressed_at = picture.get() != nullptr ? second_at : at;
    const CColor none{0, 0, 0, 0};
    auto* control = new VST::quendel::obl_automation_vst_option_menu(
        e.rect, env_.listener, 0, background, background, at, downwards ? flat_edit_downwards : 0u, none, none, f.font,
        f.default_colour, f.offset, f.size, f.align, model.get(), std::string(), flat, menu_step_pixels, at, pressed_at,
        f.editing_colour, at, CPoint(), env_.automation, env_.automation_menu, item,
        palette_colour(117, 2, f.editing_colour), palette_colour(32, 2, f.default_colour),
        palette_colour(112, 2, f.editing_colour), false, bound != panel_target::none, bound != panel_target::none);
    model->delegate = control;
    control->value_scale = double(maximum) - double(minimum);
    control->value_offset = minimum;
    control->value_step = 1.0;
    if (control->value_scale != 0.0)
        control->setValue(float(std::clamp((double(default_value) - minimum) / control->value_scale, 0.0, 1.0)));
    finish(control, e);
}

// ---- keyboard_key, slice_keyboard_key -----------------------------------------------------------------

void custom_panel_loader::read_keyboard_key(bool slice) {
    element e;
    read_common_attributes(e);
    const int32_t low = std::clamp(integer("min_velocity", 1), 0, 127);
    const int32_t high = std::clamp(integer("max_velocity", 127), 0, 127);
    const std::vector<int32_t> notes = parse_note_list(attribute("note"));
    const bool top_down = strings::equal_no_case(attribute("velocity_type"), "top_to_bottom");
    const int32_t slice_index = std::max(integer("slice_index", 1), 1);
    read_children(e);
    if (!big_enough(e.rect) || notes.empty()) return;
    const bitmap_reference picture(load_bitmap(e.background.url));
    if (picture.get() == nullptr) return;
    if (slice) {
        auto* pad = new VST::quendel::saro_slice_keyboard_key_display(
            e.rect, env_.listener, picture.get(), e.background.offset, top_down ? velocity_top_to_bottom : 0u,
            e.background.height, env_.engine, notes, std::min(slice_index, 8) - 1, low, high, panel_layer());
        finish(pad, e, false);
        return;
    }
    auto* key = new VST::quendel::keyboard_key_display(e.rect, env_.listener, picture.get(), e.background.offset,
                                                       top_down ? velocity_top_to_bottom : 0u, e.background.height,
                                                       env_.engine, notes, low, high);
    finish(key, e, false);
}

// ---- container --------------------------------------------------------------------------------------

void custom_panel_loader::read_container(int depth) {
    element e;
    read_common_attributes(e);
    const std::function<void()> content = [&]() {
        // Deeper content is passed over whole; the rest of the description is read as usual.
        if (depth + 1 >= max_container_depth) {
            skip_this_element();
            return;
        }
        const bitmap_reference picture(load_bitmap(e.background.url));
        auto* box = new platform::gui::CViewContainer(ordered(e.rect), current_ ? current_->getFrame() : nullptr,
                                                      picture.get());
        box->useOffscreen(false);
        box->setBackgroundOffset(e.background.offset);
        // Without a picture the container lets what lies under it show.
        if (picture.get() == nullptr) box->setTransparency(true);
        if (!finish(box, e, false, false)) {
            skip_this_element();
            return;
        }
        platform::gui::CViewContainer* outer = current_;
        current_ = box;
        if (!is_empty_element()) {
            next();
            read_elements(depth + 1);
        }
        current_ = outer;
    };
    read_children(e, &content);
}

// ---- import_lua ----------------------------------------------------------------------------------------

void custom_panel_loader::read_import_lua() {
    const std::string reference = attribute("file_ref");
    const std::string url = resolve_path(reference);
    if (!url.empty() && env_.files != nullptr) {
        if (std::find(imports_.begin(), imports_.end(), url) == imports_.end()) imports_.push_back(url);
        memory::data_ptr bytes;
        try {
            // Regular files only: a pipe or a device is refused before it could hold the editor.
            const memory::intrusive_ptr<files::hdd_file> source = env_.files->get_file_for_url(url);
            if (source && source->size() <= max_import_bytes) bytes = files::read_whole_file(*source);
            else if (source)
                alert("Cannot import the script \"" + reference + "\": it is larger than " +
                      std::to_string(max_import_bytes >> 20) + " MB");
        } catch (const err::exception& e) {
            // A file that is missing imports nothing, silently; one there that cannot be read
            // (a pipe, a device, no permission) is told.
            bool there = false;
            try {
                there = env_.files->url_exists(url);
            } catch (...) {
            }
            if (there) alert("Cannot import the script \"" + reference + "\"\n" + e.what());
            bytes = nullptr;
        }
        if (bytes && bytes->get_size() > 0)
            display_->run_chunk(std::string_view(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size())),
                                "import " + reference);
    }
    skip_this_element();
}

// ---- image ----------------------------------------------------------------------------------------------

void custom_panel_loader::read_image() {
    element e;
    read_common_attributes(e);
    read_children(e);
    if (!big_enough(e.rect)) return;
    const bitmap_reference picture(load_bitmap(e.background.url));
    if (picture.get() == nullptr) return;
    auto* image = new VST::Controls::CVSTImageControl(e.rect, nullptr, INT32_MIN, picture.get());
    image->bitmap_offsets[0] = e.background.offset;
    finish(image, e, false, false);
}

// ---- slice_edit -------------------------------------------------------------------------------------------

void custom_panel_loader::read_slice_edit() {
    element e;
    read_common_attributes(e);
    read_children(e);
    if (!big_enough(e.rect)) return;
    const bitmap_reference picture(load_bitmap(e.background.url));
    if (picture.get() == nullptr) return;
    // The pictures of the element; a height not given is 2 (of a picture's two images).
    const auto picture_of = [&](const graphics_ref& g, std::vector<std::unique_ptr<bitmap_reference>>& held) {
        VST::quendel::saro_slice_picture p;
        if (!g.given) return p;
        held.push_back(std::make_unique<bitmap_reference>(load_bitmap(g.url)));
        p.bitmap = held.back()->get();
        p.offset = g.offset;
        p.height = g.height > 0 ? g.height : (p.bitmap ? int32_t(p.bitmap->getHeight() / 2) : 2);
        return p;
    };
    std::vector<std::unique_ptr<bitmap_reference>> held;
    VST::quendel::saro_slice_edit_view_setup s;
    s.rect = e.rect;
    s.listener = env_.listener;
    s.background = picture.get();
    s.background_offset = e.background.offset;
    s.scroll_handle = picture_of(e.handle, held);
    s.reverse = picture_of(e.reverse_button, held);
    s.lock = picture_of(e.lock_button, held);
    s.play_mode = picture_of(e.loop_button, held);
    s.border_handle = picture_of(e.resize_handle, held);
    s.font_name = default_font;
    s.font_size = 8;
    s.font_colour = CColor{230, 230, 230, 255};
    s.layer = panel_layer();
    s.engine = env_.engine;
    s.files = env_.files;
    finish(new VST::quendel::saro_slice_edit_view(s), e, false, false);
}

} // namespace quendel
