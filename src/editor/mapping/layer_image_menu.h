#pragma once
// The layer picture menu: named pictures of the picture strip in submenus, read once from the
// scrambled setup file "images_setup.txt" in the bundle's resources (one section per entry: a
// "/"-separated menu path, "menu = yes" for a submenu of its own, "image_id" the picture's
// number), with "no picture" first. It sets the selected layer's picture, and steps it to the
// previous or next picture of the tree without wrapping. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace files {
class file;
}

namespace VST::quendel {

class layer_image_menu : public platform::option_menu::menu_ex<int> {
public:
    static constexpr const char* setup_file_name = "images_setup.txt";
    static constexpr const char* no_picture_label = "no picture";
    static constexpr const char* separator_label = "---------";
    static constexpr int no_picture = -1;
    static constexpr int separator_value = -2;
    static constexpr int submenu_value = 0;

    // Reads the bundle's setup file. A missing or unreadable one leaves "no picture" alone, with
    // one log line.
    layer_image_menu(sampler_engine& engine, void* owner = nullptr);
    // The same from a file of the caller's (tests; the file is read whole, unscrambling it).
    layer_image_menu(sampler_engine& engine, files::file& setup, void* owner = nullptr);

    // The check mark on the selected layer's picture and the submenus above it; none without a
    // selected layer.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The selected layer takes the chosen picture.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The picture before or after the selected layer's in the tree; nothing at either end.
    void select_previous_picture() { step(false); }
    void select_next_picture() { step(true); }

    // Empties the tree, puts "no picture" and the separator first, then the entries of the
    // scrambled setup text.
    void build_items(files::file* setup);

    sampler_engine& engine;

private:
    void step(bool forward);
};

} // namespace VST::quendel
