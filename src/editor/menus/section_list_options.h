#pragma once
// The menu the mapping page's section list pops up over its rows: the section commands under
// short labels and the switch of the lists' alphabetical order. Its items are made once; each
// pop-up only marks them. The owner reads the last choice to rename a section itself or to
// show a new duplicate. GUI thread only.
#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/menus/section_commands.h"

class sampler_engine;

namespace VST::quendel {

class section_list_options : public platform::option_menu::menu_ex<int> {
public:
    using node = platform::option_menu::node;

    section_list_options(VST::Controls::CVSTControlListener& to, void* owner, sampler_engine& for_engine,
                         const void* parent = nullptr);
    ~section_list_options() override = default;

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    VST::Controls::CVSTControlListener& listener;
    sampler_engine& engine;
    // The parent of the file dialogs.
    const void* dialog_parent = nullptr;
    // The value of the item chosen last; kept over dismissed pop-ups. The delegate, when there
    // is one, hears of every choice first.
    int last_command = 0;
    // How exports reach the disk; tests make it fail.
    section_file_writer write_section_file = nullptr;
};

} // namespace VST::quendel
