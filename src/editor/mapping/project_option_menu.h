#pragma once
// The project control's menu: load, save, save as, clear and revert the whole project, a
// project file from the factory, library and user folders, and three project preferences.
// A load lies between the loading events on every path and installs the project only when it
// read whole; a save writes a new file renamed onto the target, and the project takes its new
// name and URL only once the file is whole. Before a load or a clear replaces a project with
// edits that no file holds, the save question is asked instead of the menu's own ("load"
// asks it before its chooser opens); its "Save" writes the project's own file when it has one.
// GUI thread only.
#include <cstdint>
#include <string>

#include "editor/mapping/document_menu_actions.h"
#include "editor/menus/presets_url_base_menu_ex.h"
#include "plugin/project_save_question.h"

namespace platform::gui {
class CControlListener;
}

namespace VST::quendel {

class project_option_menu_ex : public presets_url_base_menu_ex {
public:
    enum kind : int32_t {
        kind_load = preset_load,
        kind_save = preset_save,
        kind_save_as = preset_save_as,
        kind_clear = preset_clear,
        kind_revert = preset_revert,
        kind_separator = preset_separator,
        kind_projects = -21,
        kind_midi_thru = -13,
        kind_remember_page = -11,
        kind_program_change = -12,
    };
    // The project's option bits behind the preferences; "program change" is checked while its
    // bit is clear.
    static constexpr uint32_t option_midi_thru = 0x8;
    static constexpr uint32_t option_remember_page = 0x10;
    static constexpr uint32_t option_no_program_change = 0x20;
    static constexpr const char* folder = "com.files.main/projects";
    static constexpr const char* extension = "qwip";
    static constexpr const char* load_question = "Are you sure to load this Project?";
    static constexpr const char* clear_question = "Are you sure to clear the current Project?";
    static constexpr const char* revert_question = "Are you sure to revert the Project?";
    static constexpr const char* incomplete_text =
        "project menu: the project loaded incompletely: a zone could not be read";

    // The listener takes the numbered messages; owner goes to the menu base. The settings'
    // default author texts come through the dialogs' object.
    project_option_menu_ex(const document_menu_sources& sources, sampler_engine& engine,
                           platform::gui::CControlListener* listener, void* owner);

    // The check marks follow the project's file; the text is the project's name.
    void update() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // The project of the file installed in place of the current one (no question asked); a
    // URL that names no file does nothing.
    void load_from_url(const std::string& url, platform::option_menu::native_view* view);
    std::string get_current_url();
    // The project to the file of the URL (its folder must exist); false, after one alert, when
    // nothing was written: then the file and the project are as they were.
    bool save_to_url(const std::string& url);

    // The base's document operations.
    void load_preset(const std::string& url, platform::option_menu::native_view* view, bool) override {
        load_from_url(url, view);
    }
    std::string get_preset_url() override { return get_current_url(); }
    void save_preset(const std::string& url, platform::option_menu::native_view*, bool) override { save_to_url(url); }

    const document_menu_sources documents;
    platform::gui::CControlListener* const listener;

private:
    void add_preferences(node* submenu);
    bool confirm(const char* question, platform::option_menu::native_view* view) const;
    void load_chosen(platform::option_menu::native_view* view);
    void revert(platform::option_menu::native_view* view);
    void clear(platform::option_menu::native_view* view);
    // "save" (ask false) writes over the project's file while it is a plain file. False when
    // nothing was written (the dialog cancelled, or after the alert of a failure).
    bool save(platform::option_menu::native_view* view, bool ask);
    // The name and URL change once the file is whole; an empty URL is the file's own.
    bool write_project(const std::string& path, std::string url, platform::option_menu::native_view* view);
    // Before the project is replaced: the save question when it holds edits ("Save" is "save":
    // the project's own file when it has one), else the question given (null: none). True when
    // the replacement may go on.
    bool may_replace(platform::option_menu::native_view* view, const char* question);
    // The save question alone, "Save" as above; the open panel's state counts as an edit.
    oberlune::save_answer ask_to_save(platform::option_menu::native_view* view);
};

} // namespace VST::quendel
