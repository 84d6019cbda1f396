// Gallery page 4: option and key menus. Its pictures are bitmaps 400 to 499 of the gallery
// catalogue.
//
// The left part shows the menu controls closed, with the item they show; the right part two
// menus drawn open by the toolkit's drawn menu, as a person sees them: a key menu at a note
// submenu and the pitch-unit menu with its unit checked.
#include <memory>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/control_style.h"
#include "controls/key_menus.h"
#include "controls/option_menu.h"
#include "controls/option_menu_control.h"
#include "controls/pitch_options.h"
#include "engine/layer/layer_audio.h"
#include "gallery_engine.h"
#include "gui/drawn_menu.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "gallery_caption.h"
#include "ui/scripted_back_end.h"

namespace control_gallery {

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::option_menu::option_menu_ex;
namespace vc = VST::Controls;
namespace vq = VST::quendel;

// The catalogue's pictures of this page.
constexpr int32_t menu_picture = 400;   // 120 x 20: normal, pressed 20 rows below, disabled 40 below
constexpr int32_t key_picture = 401;    // 80 x 20, the same three looks
constexpr int32_t button_picture = 402; // 64 x 20 menu buttons: "options", pressed 20 rows below
constexpr int32_t pitch_picture = 403;  // 64 x 20: "st / Hz", pressed 20 rows below
constexpr int32_t layer_pictures = 404; // 96 x 64: a layer picture, pressed 64 rows below
constexpr int32_t direction_picture = 405; // 170 x 20, the three looks of menu_picture

constexpr CPoint pressed_look(0, 20);
constexpr CPoint disabled_look(0, 40);
constexpr CColor text_colour{220, 224, 230, 255};
constexpr CColor pressed_text_colour{16, 22, 28, 255};
constexpr CColor black{0, 0, 0, 255};
constexpr CCoord font_size = 11;

// What the page keeps: the engine its key and pitch menus read, the menus it shows open.
struct menus_state : gallery_engine {
    std::vector<std::unique_ptr<platform::gui::drawn_menu>> open_menus;
};

// An int menu of the labels, values 0, 1, 2 ..., showing the item of the value.
memory::intrusive_ptr<option_menu_ex<int>> list_menu(const std::vector<std::string>& labels, int chosen) {
    memory::intrusive_ptr<option_menu_ex<int>> m(new option_menu_ex<int>(-1));
    int value = 0;
    for (const std::string& label : labels) m->add_item(nullptr, label, value++);
    m->set_value(chosen);
    return m;
}

// A key menu showing a fixed key, or none, learn or a mixed selection.
class shown_key_menu : public vq::key_option_menu_ex {
public:
    explicit shown_key_menu(int key) : key_option_menu_ex(nullptr, nullptr, 48, true, true), key_(key) { update(); }
    int get_key() override { return key_; }

protected:
    void key_selected(int value) override {
        key_ = value;
        update();
    }

private:
    int key_;
};

// The play-direction items of the sections, as the section page's menu lists them.
memory::intrusive_ptr<option_menu_ex<int>> play_direction_menu() {
    memory::intrusive_ptr<option_menu_ex<int>> m(new option_menu_ex<int>(-1));
    m->add_item(nullptr, "upwards & downwards", dsp::sampler::keygroup::direction_both);
    m->add_item(nullptr, "upwards", dsp::sampler::keygroup::direction_up);
    m->add_item(nullptr, "downwards", dsp::sampler::keygroup::direction_down);
    m->add_separator(nullptr, -10);
    m->add_item(nullptr, "left & right hand", dsp::sampler::keygroup::hand_both);
    m->add_item(nullptr, "left hand", dsp::sampler::keygroup::hand_left);
    m->add_item(nullptr, "right hand", dsp::sampler::keygroup::hand_right);
    m->set_value(dsp::sampler::keygroup::direction_both);
    return m;
}

// The pop-up the menu asks for, with its check marks, as the platform would be handed it. The
// answer is "dismissed", so nothing is chosen.
platform::ui::pop_up_menu pop_up_of(platform::option_menu::menu& m) {
    platform::ui::scripted_back_end keeper;
    platform::ui::scoped_back_end installed(keeper);
    auto* frame = new platform::gui::CFrame(CRect(0, 0, 1, 1), std::make_unique<platform::gui::headless_port>(1, 1));
    m.popup(frame, CPoint());
    frame->forget();
    const std::vector<platform::ui::pop_up_menu> asked = keeper.menus_asked();
    return asked.empty() ? platform::ui::pop_up_menu{} : asked.back();
}

// Shows a drawn menu (owned by the page's state) inside its rectangle, which is the menu's
// screen.
class open_menu_view : public platform::gui::CView {
public:
    open_menu_view(const CRect& size, platform::gui::drawn_menu& menu) : CView(size), menu_(menu) {
        setMouseEnabled(false);
    }
    void draw(platform::gui::CDrawContext* context) override {
        menu_.draw(context);
        setDirty(false);
    }

private:
    platform::gui::drawn_menu& menu_;
};

// Opens the menu at the top-left of the area and adds its view; returns the menu to move in.
platform::gui::drawn_menu& add_open_menu(CViewContainer& container, menus_state& state, platform::option_menu::menu& m,
                                         const CRect& area) {
    platform::ui::pop_up_menu shown = pop_up_of(m);
    shown.x = int(area.left);
    shown.y = int(area.top);
    state.open_menus.push_back(std::make_unique<platform::gui::drawn_menu>(shown, area));
    container.addView(new open_menu_view(area, *state.open_menus.back()));
    return *state.open_menus.back();
}

class page_builder {
public:
    page_builder(CViewContainer& c, const pictures& p, menus_state& s) : container(c), skin(p), state(s) {}

    // An option-menu control of the picture's width showing the menu's item; its text stays
    // left of the picture's arrow.
    template <class Control = vc::vst_option_menu>
    Control* option_menu(CCoord left, CCoord top, CCoord width, int32_t picture, platform::option_menu::menu* m,
                         uint32_t style = 0) {
        const CRect size(left, top, left + width, top + 20);
        const CRect text(left + 6, top, left + width - 18, top + 20);
        auto* control = new Control(size, nullptr, next_tag++, skin[picture], skin[picture], CPoint(), style, black,
                                    black, platform::gui::bundle_font_name, text_colour, CPoint(), font_size,
                                    platform::gui::kLeftText, m, std::string(), true, 4, CPoint(), pressed_look,
                                    pressed_text_colour, disabled_look, CPoint(0, 2), text);
        container.addView(control);
        return control;
    }

    // A button that pops its menu up; it shows no item.
    vc::dynamic_option_menu_ex* menu_button(CCoord left, CCoord top, int32_t picture, platform::option_menu::menu* m) {
        auto* control = new vc::dynamic_option_menu_ex(
            CRect(left, top, left + 64, top + 20), nullptr, next_tag++, m, skin[picture], skin[picture], CPoint(), 0,
            black, black, platform::gui::bundle_font_name, text_colour, CPoint(), font_size, platform::gui::kCenterText,
            CPoint(), pressed_look, pressed_text_colour, CPoint(), CPoint(0, 2));
        container.addView(control);
        return control;
    }

    void caption_over(CCoord left, CCoord top, const std::string& text, CCoord width = 124) {
        add_caption(container, CRect(left, top, left + width, top + 12), text, 8, caption::quiet);
    }
    void heading(CCoord left, CCoord top, const std::string& text, CCoord width = 540) {
        add_caption(container, CRect(left, top, left + width, top + 14), text, 10, caption::heading);
    }

    CViewContainer& container;
    const pictures& skin;
    menus_state& state;
    int32_t next_tag = 1;
};

// Columns of the closed controls.
constexpr CCoord column_left[] = {10, 146, 282, 418};

void add_option_menus(page_builder& b, CCoord top) {
    b.heading(10, top, "option menus: option_menu_ex in vst_option_menu, menu_ex in a menu button");
    top += 20;
    const std::vector<std::string> quality = {"low", "medium", "high", "ultra"};
    const std::string long_name = "Strings ensemble sustain, all round robins";
    const std::vector<std::string> folders = {long_name};

    b.caption_over(column_left[0], top, "closed: its item");
    b.option_menu(column_left[0], top + 14, 120, menu_picture, list_menu(quality, 1).get());
    b.caption_over(column_left[1], top, "pressed: menu open");
    b.option_menu(column_left[1], top + 14, 120, menu_picture, list_menu(quality, 2).get())->popup_active = true;
    b.caption_over(column_left[2], top, "disabled");
    b.option_menu(column_left[2], top + 14, 120, menu_picture, list_menu(quality, 0).get(), vc::style::disabled_look)
        ->setEnabled(false);
    b.caption_over(column_left[3], top, "long item cut at its end");
    b.option_menu(column_left[3], top + 14, 120, menu_picture, list_menu(folders, 0).get());

    top += 44;
    b.caption_over(column_left[0], top, "long item cut in front");
    b.option_menu(column_left[0], top + 14, 120, menu_picture, list_menu(folders, 0).get(),
                  vc::style::cut_text_front);
    memory::intrusive_ptr<platform::option_menu::menu_ex<int>> plain(new platform::option_menu::menu_ex<int>());
    plain->add_item(nullptr, "copy", 1);
    plain->add_item(nullptr, "paste", 2);
    b.caption_over(column_left[1], top, "menu_ex: menu button");
    b.menu_button(column_left[1], top + 14, button_picture, plain.get());
    b.caption_over(column_left[2], top, "menu button pressed");
    b.menu_button(column_left[2], top + 14, button_picture, plain.get())->popup_active = true;
}

void add_key_menus(page_builder& b, CCoord top, dsp::sampler::layer_audio& layer) {
    b.heading(10, top, "key menus: key_option_menu_ex with a note, none, learn or a mixed selection");
    top += 20;
    const std::pair<int, const char*> shown[] = {{60, "key 60"},
                                                 {vq::key_option_menu_ex::none_key, "none"},
                                                 {vq::key_option_menu_ex::learn_key, "learn"},
                                                 {vq::key_option_menu_ex::multiple, "mixed selection"}};
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        memory::intrusive_ptr<shown_key_menu> m(new shown_key_menu(shown[i].first));
        b.caption_over(column_left[i], top, shown[i].second);
        b.option_menu(column_left[i], top + 14, 80, key_picture, m.get());
    }

    top += 44;
    b.heading(10, top, "the layer's keys: zone root key and key range of the selected layer");
    top += 20;
    sampler_engine* engine = &b.state.engine;
    layer.set_key_range_low(36);
    layer.set_key_range_high(96);
    memory::intrusive_ptr<vq::key_option_menu_ex> menus[] = {
        new vq::zone_root_key_menu(nullptr, engine), new vq::key_range_bottom_key_menu(nullptr, engine),
        new vq::key_range_top_key_menu(nullptr, engine), new vq::key_range_top_key_menu(nullptr, engine)};
    const char* names[] = {"zone root key", "key range bottom", "key range top", "key range top pressed"};
    for (std::size_t i = 0; i < std::size(menus); ++i) {
        menus[i]->update();
        b.caption_over(column_left[i], top, names[i]);
        auto* control = b.option_menu(column_left[i], top + 14, 80, key_picture, menus[i].get());
        control->popup_active = i == 3;
    }
}

void add_section_menus(page_builder& b, CCoord top) {
    b.heading(10, top, "pitch unit, play direction and layer picture");
    top += 20;
    memory::intrusive_ptr<vq::project_pitch_options> pitch(new vq::project_pitch_options(nullptr, &b.state.engine));
    b.caption_over(column_left[0], top, "project pitch unit");
    b.menu_button(column_left[0], top + 14, pitch_picture, pitch.get());

    // The play direction's longest item needs a wider picture than the grid's.
    const auto direction = play_direction_menu();
    for (int pressed = 0; pressed < 2; ++pressed) {
        const CCoord left = column_left[1] + pressed * 190;
        b.option_menu<vq::play_direction_mode_menu>(left, top + 14, 170, direction_picture, direction.get())
            ->popup_active = pressed == 1;
        b.caption_over(left, top, pressed ? "play direction pressed" : "play direction", 170);
    }

    top += 44;
    memory::intrusive_ptr<option_menu_ex<int>> pictures_menu = list_menu({"grand piano", "strings", "choir"}, 0);
    for (int pressed = 0; pressed < 2; ++pressed) {
        const CCoord left = column_left[pressed];
        b.caption_over(left, top, pressed ? "layer picture pressed" : "layer picture");
        auto* control = new vq::layer_image_menu_control(
            CRect(left, top + 14, left + 96, top + 78), nullptr, b.next_tag++, nullptr, pictures_menu.get(),
            b.skin[layer_pictures], b.skin[layer_pictures], CPoint(), 0, platform::gui::bundle_font_name, text_colour,
            CPoint(), font_size, platform::gui::kCenterText, CPoint(), CPoint(0, 64), pressed_text_colour, CPoint(),
            CPoint(0, 2));
        control->popup_active = pressed == 1;
        b.container.addView(control);
    }
}

void add_open_menus(page_builder& b, CCoord left) {
    using platform::gui::drawn_menu;
    using platform::gui::modal_event;
    b.heading(left, 6, "drawn open", 300);

    // A key menu showing A 3: the pointer rests on the note A, whose submenu is open. Rows:
    // " -- ", a line, "learn", a line, then C to B.
    b.caption_over(left, 28, "key menu at the note A, A 3 chosen", 300);
    memory::intrusive_ptr<shown_key_menu> key(new shown_key_menu(69));
    drawn_menu& keys = add_open_menu(b.container, b.state, *key, CRect(left, 44, 868, 440));
    const CRect& top_panel = keys.panel(0);
    keys.handle({modal_event::mouse_moved,
                 CPoint(top_panel.left + 30, top_panel.top + drawn_menu::border + 13 * drawn_menu::row_height + 9)});

    // The project's pitch given in hertz, as a person chose it.
    b.caption_over(left, 452, "project pitch unit: hertz chosen", 300);
    memory::intrusive_ptr<vq::project_pitch_options> pitch(new vq::project_pitch_options(nullptr, &b.state.engine));
    pitch->item_selected(nullptr, platform::option_menu::find_item_by_int(*pitch, vq::project_pitch_options::hertz));
    add_open_menu(b.container, b.state, *pitch, CRect(left, 468, 868, 586));
}

} // namespace

page menus_page() {
    return {"menus", "Option and key menus", page_width, page_height,
            [](CViewContainer& container, const pictures& skin) -> std::unique_ptr<page_state> {
                auto state = std::make_unique<menus_state>();
                dsp::sampler::layer_audio& layer = state->add_layer();
                gallery_engine::add_zone(layer, 57, true);
                page_builder b(container, skin, *state);
                add_caption(container, CRect(10, 6, 560, 24), "Option and key menus", 13, caption::heading);
                add_option_menus(b, 30);
                add_key_menus(b, 140, layer);
                add_section_menus(b, 290);
                add_open_menus(b, 580);
                return state;
            }};
}

} // namespace control_gallery
