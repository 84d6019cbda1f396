#pragma once
// The operation the content browser's apply button performs on the selected files: adding to
// or replacing one of the descriptive fields, or renewing the files' audio-file references.
// The menu only keeps the chosen operation; 0 ("select batch", never shown in the pop-up) is
// none. GUI thread only.
#include "controls/option_menu.h"

namespace VST::quendel {

class browser_batch_option_menu : public platform::option_menu::menu_ex<int> {
public:
    enum operation : int {
        none = 0,
        add_attributes = 1,
        add_categories = 2,
        add_keywords = 3,
        replace_attributes = 4,
        replace_author_name = 5,
        replace_author_notes = 6,
        replace_author_weblink = 7,
        replace_categories = 8,
        replace_keywords = 9,
        replace_user_notes = 10,
        replace_product_config = 11,
        add_styles = 15,
        replace_styles = 16,
        add_instruments = 17,
        replace_instruments = 18,
        update_audio_file_urls = 20,
    };

    // The items, built once.
    explicit browser_batch_option_menu(void* owner);

    // The label of the item holding current_operation; empty when none does.
    std::string get_text() override;
    // Only the item holding current_operation (and its submenus) checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The owner reads it after a choice and may write 0 into it (the clear button).
    int current_operation = none;
};

} // namespace VST::quendel
