#include "gui/drawn_file_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "gui/drawn_dialog.h"
#include "gui/drawn_menu.h"
#include "ui/file_chooser.h"
#include "vst/vst_interface.h"

namespace platform::gui {

namespace {

enum pressed_part { nothing = 0, cancel_button = 1, accept_button = 2, up_button = 3, thumb = 4, path_field = 5, name_field = 6 };

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool ends_with_no_case(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (lower(text[text.size() - end.size() + i]) != lower(end[i])) return false;
    return true;
}

bool starts_with_no_case(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (lower(text[i]) != lower(start[i])) return false;
    return true;
}

enum class kind_of_path { missing, folder, file, other };

kind_of_path kind_at(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return kind_of_path::missing;
    if (S_ISDIR(st.st_mode)) return kind_of_path::folder;
    return S_ISREG(st.st_mode) ? kind_of_path::file : kind_of_path::other;
}

std::string leaf_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

drawn_file_dialog::drawn_file_dialog(const ui::file_dialog& question, const std::vector<ui::file_place>& places,
                                     const std::string& home)
    : kind_(question.kind), title_(ui::default_title(question)), home_(home.empty() ? "/" : normal_path(home)) {
    places_.push_back({"home", home_});
    for (const ui::file_place& place : places)
        if (!place.path.empty() && place.path[0] == '/' && kind_at(place.path) == kind_of_path::folder)
            places_.push_back({place.name, normal_path(place.path)});
    places_.push_back({"file system", "/"});

    if (!folders_only()) {
        if (!question.types_name.empty() && !question.file_types.empty()) {
            filters_.push_back({question.types_name, {}});
            for (const std::string& type : question.file_types)
                if (!type.empty()) filters_.back().types.push_back(type);
        } else {
            for (const std::string& type : question.file_types)
                if (!type.empty()) filters_.push_back({type + " files", {type}});
        }
        if (!saving() || filters_.empty()) filters_.push_back({"all files", {}});
    } else {
        filters_.push_back({"folders", {}});
    }
    accept_label_ = saving() ? "Save" : folders_only() ? "Choose" : "Open";

    std::string start = question.start_folder;
    if (start.empty() || start[0] != '/' || kind_at(start) != kind_of_path::folder) start = home_;
    go_to(start, false);
    if (!listing_.readable) go_to("/", false);
    path_.set_text(folder_);
    if (saving()) {
        name_.set_text(question.file_name);
        // The name without its extension is what a person retypes.
        const std::size_t dot = question.file_name.rfind('.');
        name_.select(0, dot == std::string::npos || dot == 0 ? question.file_name.size() : dot);
        focus_ = area::name;
    }
}

ui::file_dialog_answer drawn_file_dialog::run(const ui::file_dialog& question, modal_host& host) {
    const char* home = std::getenv("HOME");
    drawn_file_dialog dialog(question, ui::get_file_places(), home && home[0] == '/' ? home : "/");
    const CRect where = centred_over(host.owner_area(), host.screen(), width, height);
    std::unique_ptr<modal_window> window = host.open(where, modal_role::dialog);
    dialog.attach(&host, CPoint(where.left, where.top));
    run_modal(*window, dialog);
    return dialog.answer();
}

bool drawn_file_dialog::several() const {
    return kind_ == ui::dialog_kind::open_files || kind_ == ui::dialog_kind::choose_folders;
}

bool drawn_file_dialog::folders_only() const {
    return kind_ == ui::dialog_kind::choose_folder || kind_ == ui::dialog_kind::choose_folders;
}

// ---------------------------------------------------------------------------------------------
// Geometry

CCoord drawn_file_dialog::list_bottom() const { return height - margin - button_height - 12 - 18 - (saving() ? 30 : 0); }

CRect drawn_file_dialog::list_rect() const {
    return CRect(margin + places_width + 8, path_top() + field_height + 8, width - margin, list_bottom());
}

std::size_t drawn_file_dialog::visible_rows() const {
    return std::size_t(std::max<CCoord>(1, (list_rect().height() - 2) / row_height));
}

CRect drawn_file_dialog::row_rect(std::size_t index) const {
    if (index < scroll_ || index >= scroll_ + visible_rows() || index >= shown_.size()) return CRect();
    const CRect list = list_rect();
    const CCoord top = list.top + 1 + CCoord(index - scroll_) * row_height;
    return CRect(list.left + 1, top, list.right - 1 - scroll_bar_width, top + row_height);
}

CRect drawn_file_dialog::place_rect(std::size_t index) const {
    const CRect list = list_rect();
    const CCoord top = list.top + 1 + CCoord(index) * place_height;
    return CRect(margin + 1, top, margin + places_width - 1, top + place_height);
}

CRect drawn_file_dialog::name_rect() const {
    if (!saving()) return CRect();
    const CCoord top = list_bottom() + 8;
    return CRect(list_rect().left + 44, top, width - margin, top + field_height);
}

CRect drawn_file_dialog::filter_rect() const {
    const CCoord top = height - margin - button_height;
    return CRect(margin, top, margin + 240, top + button_height);
}

CRect drawn_file_dialog::accept_rect() const {
    const CCoord top = height - margin - button_height;
    return CRect(width - margin - button_width, top, width - margin, top + button_height);
}

CRect drawn_file_dialog::cancel_rect() const {
    const CRect accept = accept_rect();
    return CRect(accept.left - 8 - button_width, accept.top, accept.left - 8, accept.bottom);
}

CRect drawn_file_dialog::thumb_rect() const {
    const CRect list = list_rect();
    const std::size_t rows = visible_rows();
    if (shown_.size() <= rows) return CRect();
    const CCoord track = list.height() - 2;
    const CCoord length = std::max<CCoord>(16, track * CCoord(rows) / CCoord(shown_.size()));
    const CCoord top = list.top + 1 + (track - length) * CCoord(scroll_) / CCoord(shown_.size() - rows);
    return CRect(list.right - 1 - scroll_bar_width, top, list.right - 1, top + length);
}

std::vector<std::size_t> drawn_file_dialog::selection() const {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i]) chosen.push_back(i);
    return chosen;
}

// ---------------------------------------------------------------------------------------------
// The folder

void drawn_file_dialog::go_to(const std::string& path, bool report) {
    const std::string target = normal_path(path);
    folder_listing listing = list_folder(target);
    if (!listing.readable && report) {
        status_ = "cannot open \"" + target + "\": " + listing.error;
        status_is_error_ = true;
        return;
    }
    const std::string came_from = folder_;
    folder_ = target;
    listing_ = std::move(listing);
    status_ = listing_.readable ? std::string() : "cannot open \"" + target + "\": " + listing_.error;
    status_is_error_ = !listing_.readable;
    if (listing_.truncated)
        status_ = "only the first " + std::to_string(max_listed_entries) + " entries are listed";
    path_.set_text(folder_);
    typed_.clear();
    refilter();
    // Back up from a folder: that folder is where the list stands.
    if (!came_from.empty() && parent_of(came_from) == folder_ && came_from != folder_) {
        const std::string child = leaf_of(came_from);
        for (std::size_t i = 0; i < shown_.size(); ++i)
            if (shown(i).folder && shown(i).name == child) {
                select_only(i);
                break;
            }
    }
}

bool drawn_file_dialog::passes(const folder_entry& entry) const {
    if (entry.folder) return true;
    if (folders_only()) return false;
    const filter& f = filters_[filter_];
    if (f.types.empty()) return true;
    for (const std::string& type : f.types)
        if (ends_with_no_case(entry.name, "." + type)) return true;
    return false;
}

void drawn_file_dialog::refilter() {
    shown_.clear();
    for (std::size_t i = 0; i < listing_.entries.size(); ++i)
        if (passes(listing_.entries[i])) shown_.push_back(i);
    selected_.assign(shown_.size(), false);
    cursor_ = anchor_ = -1;
    scroll_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Selection and scrolling

void drawn_file_dialog::select_only(std::size_t index) {
    if (index >= shown_.size()) return;
    selected_.assign(shown_.size(), false);
    selected_[index] = true;
    cursor_ = anchor_ = long(index);
    ensure_visible(index);
    if (saving() && !shown(index).folder) name_.set_text(shown(index).name);
}

void drawn_file_dialog::select_range(std::size_t from, std::size_t to) {
    selected_.assign(shown_.size(), false);
    for (std::size_t i = std::min(from, to); i <= std::max(from, to) && i < shown_.size(); ++i) selected_[i] = true;
}

void drawn_file_dialog::move_cursor(long step, bool extend) {
    if (shown_.empty()) return;
    const long last = long(shown_.size()) - 1;
    // From no row, down starts above the first and up below the last.
    const long from = cursor_ >= 0 ? cursor_ : step > 0 ? -1 : last + 1;
    const long to = std::clamp(from + step, 0L, last);
    if (extend && several() && anchor_ >= 0) {
        select_range(std::size_t(anchor_), std::size_t(to));
        cursor_ = to;
        ensure_visible(std::size_t(to));
    } else {
        select_only(std::size_t(to));
    }
}

void drawn_file_dialog::ensure_visible(std::size_t index) {
    const std::size_t rows = visible_rows();
    if (index < scroll_) scroll_ = index;
    if (index >= scroll_ + rows) scroll_ = index - rows + 1;
}

void drawn_file_dialog::scroll_by(long rows) {
    const long most = std::max(0L, long(shown_.size()) - long(visible_rows()));
    scroll_ = std::size_t(std::clamp(long(scroll_) + rows, 0L, most));
}

void drawn_file_dialog::type_ahead(int32_t character, uint32_t time) {
    if (time - typed_time_ > type_ahead_ms && time != 0) typed_.clear();
    typed_time_ = time;
    const std::string letter = utf8_of(character);
    typed_ += letter;
    // The same letter again and again steps through the names that start with it, from the
    // row after the one the keys stand on; anything else looks for the whole text from the top.
    bool repeated = true;
    for (std::size_t i = 0; i + letter.size() <= typed_.size() && repeated; i += letter.size())
        repeated = typed_.compare(i, letter.size(), letter) == 0;
    const std::string wanted = repeated ? letter : typed_;
    const std::size_t count = shown_.size();
    const std::size_t start = repeated && cursor_ >= 0 ? std::size_t(cursor_) + 1 : 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = (start + k) % count;
        if (starts_with_no_case(shown(i).name, wanted)) {
            select_only(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Answers

void drawn_file_dialog::choose(std::vector<std::string> paths) {
    answer_.confirmed = true;
    answer_.paths = std::move(paths);
    done_ = true;
}

void drawn_file_dialog::cancel() {
    answer_ = {};
    done_ = true;
}

void drawn_file_dialog::activate_row(std::size_t index) {
    if (index >= shown_.size()) return;
    const folder_entry& entry = shown(index);
    const std::string path = join_path(folder_, entry.name);
    if (entry.folder) {
        go_to(path, true);
        return;
    }
    if (saving()) {
        name_.set_text(entry.name);
        save_named();
        return;
    }
    if (kind_at(path) == kind_of_path::file) choose({path});
}

void drawn_file_dialog::enter_or_accept() {
    const std::vector<std::size_t> chosen = selection();
    if (chosen.size() == 1 && shown(chosen.front()).folder) {
        go_to(join_path(folder_, shown(chosen.front()).name), true);
        return;
    }
    accept();
}

void drawn_file_dialog::accept() {
    if (saving()) {
        save_named();
        return;
    }
    const std::vector<std::size_t> chosen = selection();
    if (folders_only()) {
        std::vector<std::string> paths;
        for (std::size_t i : chosen) paths.push_back(join_path(folder_, shown(i).name));
        // Nothing selected: the folder the dialog shows is the one chosen.
        if (paths.empty()) paths.push_back(folder_);
        choose(std::move(paths));
        return;
    }
    std::vector<std::string> files;
    for (std::size_t i : chosen) {
        const std::string path = join_path(folder_, shown(i).name);
        if (!shown(i).folder && kind_at(path) == kind_of_path::file) files.push_back(path);
    }
    if (!files.empty()) {
        choose(std::move(files));
        return;
    }
    if (chosen.size() == 1 && shown(chosen.front()).folder) {
        go_to(join_path(folder_, shown(chosen.front()).name), true);
        return;
    }
    status_ = several() ? "choose one or more files" : "choose a file";
    status_is_error_ = true;
}

bool drawn_file_dialog::ask_replace(const std::string& name) {
    if (!host_) return false;
    ui::alert question;
    question.title = title_;
    question.message = "\"" + name + "\" already exists.\nAre you sure to replace the existing File?";
    question.buttons = {"OK", "Cancel"};
    question.default_button = 0;
    question.cancel_button = 1;
    return drawn_dialog::run(question, *host_) == 0;
}

void drawn_file_dialog::save_named() {
    std::string name = name_.text();
    if (name.empty()) {
        status_ = "type a name";
        status_is_error_ = true;
        focus_ = area::name;
        return;
    }
    std::string folder = folder_;
    // A path typed as the name: its folder part is where the file goes.
    if (name.find('/') != std::string::npos) {
        const std::string path = normal_path(name[0] == '/' ? name : join_path(folder_, name));
        if (kind_at(path) == kind_of_path::folder) {
            go_to(path, true);
            name_.set_text(std::string());
            return;
        }
        folder = parent_of(path);
        name = leaf_of(path);
        if (kind_at(folder) != kind_of_path::folder) {
            status_ = "there is no folder \"" + folder + "\"";
            status_is_error_ = true;
            return;
        }
    } else if (name == "." || name == "..") {
        go_to(name == "." ? folder_ : parent_of(folder_), true);
        name_.set_text(std::string());
        return;
    }
    if (kind_at(join_path(folder, name)) == kind_of_path::folder) {
        go_to(join_path(folder, name), true);
        name_.set_text(std::string());
        return;
    }
    const std::vector<std::string>& types = filters_[filter_].types;
    if (!types.empty() && !ends_with_no_case(name, "." + types.front())) name += "." + types.front();
    const std::string target = join_path(folder, name);
    switch (kind_at(target)) {
    case kind_of_path::missing: break;
    case kind_of_path::file:
        if (!ask_replace(name)) return;
        break;
    case kind_of_path::folder:
    case kind_of_path::other:
        status_ = "\"" + name + "\" is no file that can be replaced";
        status_is_error_ = true;
        return;
    }
    choose({target});
}

void drawn_file_dialog::go_to_typed_path() {
    std::string typed = path_.text();
    if (typed == "~" || typed.rfind("~/", 0) == 0) typed = home_ + typed.substr(1);
    if (typed.empty()) return;
    const std::string path = normal_path(typed[0] == '/' ? typed : join_path(folder_, typed));
    switch (kind_at(path)) {
    case kind_of_path::folder:
        go_to(path, true);
        focus_ = saving() ? area::name : area::list;
        return;
    case kind_of_path::file:
        if (saving()) {
            go_to(parent_of(path), true);
            name_.set_text(leaf_of(path));
            save_named();
        } else if (!folders_only()) {
            choose({path});
        }
        return;
    case kind_of_path::missing:
        if (saving() && kind_at(parent_of(path)) == kind_of_path::folder) {
            go_to(parent_of(path), true);
            name_.set_text(leaf_of(path));
            save_named();
            return;
        }
        status_ = "there is no \"" + path + "\"";
        status_is_error_ = true;
        return;
    case kind_of_path::other:
        status_ = "\"" + path + "\" is no file that can be opened";
        status_is_error_ = true;
        return;
    }
}

void drawn_file_dialog::open_filter_menu() {
    if (!host_ || filters_.size() < 2) return;
    ui::pop_up_menu menu;
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        ui::menu_item item;
        item.title = filters_[i].label;
        item.checked = i == filter_;
        menu.items.push_back(item);
    }
    const CRect r = filter_rect();
    menu.x = int(origin_.x + r.left);
    menu.y = int(origin_.y + r.bottom);
    const ui::menu_choice choice = drawn_menu::run(menu, *host_);
    if (choice.size() == 1 && choice[0] >= 0 && std::size_t(choice[0]) < filters_.size() && std::size_t(choice[0]) != filter_) {
        filter_ = std::size_t(choice[0]);
        refilter();
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void drawn_file_dialog::handle(const modal_event& event) {
    if (done_) return;
    switch (event.kind) {
    case modal_event::closed: cancel(); return;
    case modal_event::key: key(event); return;
    case modal_event::mouse_down: press(event); return;
    case modal_event::mouse_up: release(event); return;
    case modal_event::mouse_moved: drag(event); return;
    case modal_event::wheel:
        if (list_rect().pointInside(event.where)) scroll_by(-long(event.distance * 3));
        return;
    }
}

void drawn_file_dialog::key(const modal_event& event) {
    const bool shift = (event.modifiers & MODIFIER_SHIFT) != 0;
    const bool command = (event.modifiers & MODIFIER_COMMAND) != 0;
    switch (event.virtual_key) {
    case VKEY_ESCAPE: cancel(); return;
    case VKEY_TAB: {
        const std::vector<area> order = saving() ? std::vector<area>{area::path, area::list, area::name}
                                                 : std::vector<area>{area::path, area::list};
        const std::size_t at = std::size_t(std::find(order.begin(), order.end(), focus_) - order.begin());
        focus_ = order[(at + (shift ? order.size() - 1 : 1)) % order.size()];
        if (focus_ == area::path) path_.select_all();
        if (focus_ == area::name) name_.select_all();
        return;
    }
    case VKEY_UP:
        if ((event.modifiers & MODIFIER_ALTERNATE) != 0) {
            go_to(parent_of(folder_), true);
            return;
        }
        break;
    default: break;
    }
    if (focus_ == area::path) {
        if (event.virtual_key == VKEY_RETURN || event.virtual_key == VKEY_ENTER) {
            go_to_typed_path();
            return;
        }
        if (event.virtual_key == VKEY_DOWN) {
            focus_ = area::list;
            return;
        }
        path_.key(event);
        return;
    }
    if (focus_ == area::name) {
        if (event.virtual_key == VKEY_RETURN || event.virtual_key == VKEY_ENTER) {
            save_named();
            return;
        }
        if (event.virtual_key == VKEY_UP || event.virtual_key == VKEY_DOWN) {
            focus_ = area::list;
            return;
        }
        name_.key(event);
        return;
    }
    const long page = long(visible_rows()) - 1;
    switch (event.virtual_key) {
    case VKEY_UP: move_cursor(-1, shift); return;
    case VKEY_DOWN: move_cursor(1, shift); return;
    case VKEY_PAGEUP: move_cursor(-std::max(1L, page), shift); return;
    case VKEY_PAGEDOWN: move_cursor(std::max(1L, page), shift); return;
    case VKEY_HOME: move_cursor(-long(shown_.size()), shift); return;
    case VKEY_END: move_cursor(long(shown_.size()), shift); return;
    case VKEY_RETURN:
    case VKEY_ENTER: enter_or_accept(); return;
    case VKEY_BACK: go_to(parent_of(folder_), true); return;
    case VKEY_LEFT:
    case VKEY_RIGHT: return;
    default: break;
    }
    if (command && (event.character == 'a' || event.character == 'A')) {
        if (several() && !shown_.empty()) {
            select_range(0, shown_.size() - 1);
            anchor_ = 0;
            cursor_ = long(shown_.size()) - 1;
        }
        return;
    }
    if (event.character >= ' ' && !command && !(event.character == ' ' && typed_.empty())) {
        // Typing a name in a save dialog goes to the name.
        if (saving()) {
            focus_ = area::name;
            name_.select_all();
            name_.key(event);
            return;
        }
        type_ahead(event.character, event.time);
    }
}

void drawn_file_dialog::press(const modal_event& event) {
    const CPoint& p = event.where;
    pressed_ = nothing;
    const bool double_click = (event.buttons & kDoubleClick) != 0;
    if (cancel_rect().pointInside(p)) {
        pressed_ = cancel_button;
        return;
    }
    if (accept_rect().pointInside(p)) {
        pressed_ = accept_button;
        return;
    }
    if (up_rect().pointInside(p)) {
        pressed_ = up_button;
        return;
    }
    if (path_rect().pointInside(p)) {
        focus_ = area::path;
        pressed_ = path_field;
        path_.press(event, path_rect(), double_click);
        return;
    }
    if (saving() && name_rect().pointInside(p)) {
        focus_ = area::name;
        pressed_ = name_field;
        name_.press(event, name_rect(), double_click);
        return;
    }
    if (filter_rect().pointInside(p)) {
        open_filter_menu();
        return;
    }
    for (std::size_t i = 0; i < places_.size(); ++i)
        if (place_rect(i).pointInside(p)) {
            go_to(places_[i].path, true);
            return;
        }
    const CRect list = list_rect();
    if (!list.pointInside(p)) return;
    focus_ = area::list;
    if (p.x >= list.right - 1 - scroll_bar_width) {
        const CRect bar = thumb_rect();
        if (bar.isEmpty()) return;
        if (bar.pointInside(p)) {
            pressed_ = thumb;
            thumb_grab_ = p.y - bar.top;
        } else {
            scroll_by(p.y < bar.top ? -long(visible_rows()) : long(visible_rows()));
        }
        return;
    }
    const long row = long(scroll_) + long((p.y - list.top - 1) / row_height);
    if (row < 0 || std::size_t(row) >= shown_.size() || std::size_t(row) >= scroll_ + visible_rows()) {
        // Below the last row: nothing chosen (a folder dialog then chooses the folder shown).
        selected_.assign(shown_.size(), false);
        cursor_ = anchor_ = -1;
        return;
    }
    const bool again = row == last_press_row_ && !last_press_double_ &&
                       (double_click || (event.time != 0 && event.time - last_press_time_ < double_click_ms));
    last_press_row_ = row;
    last_press_time_ = event.time;
    last_press_double_ = again;
    if (again) {
        activate_row(std::size_t(row));
        return;
    }
    const bool shift = (event.buttons & kShift) != 0;
    const bool command = (event.buttons & kCommand) != 0;
    if (several() && shift && anchor_ >= 0) {
        select_range(std::size_t(anchor_), std::size_t(row));
        cursor_ = row;
    } else if (several() && command) {
        selected_[std::size_t(row)] = !selected_[std::size_t(row)];
        cursor_ = anchor_ = row;
    } else {
        select_only(std::size_t(row));
    }
}

void drawn_file_dialog::release(const modal_event& event) {
    const int part = pressed_;
    pressed_ = nothing;
    switch (part) {
    case cancel_button:
        if (cancel_rect().pointInside(event.where)) cancel();
        return;
    case accept_button:
        if (accept_rect().pointInside(event.where)) accept();
        return;
    case up_button:
        if (up_rect().pointInside(event.where)) go_to(parent_of(folder_), true);
        return;
    default: return;
    }
}

void drawn_file_dialog::drag(const modal_event& event) {
    if ((event.buttons & kLButton) == 0) return;
    if (pressed_ == path_field) path_.drag(event, path_rect());
    if (pressed_ == name_field) name_.drag(event, name_rect());
    if (pressed_ == thumb) {
        const CRect list = list_rect();
        const CRect bar = thumb_rect();
        const CCoord track = list.height() - 2 - bar.height();
        const std::size_t most = shown_.size() - visible_rows();
        if (track <= 0) return;
        const CCoord top = std::clamp<CCoord>(event.where.y - thumb_grab_ - list.top - 1, 0, track);
        scroll_ = std::min(most, std::size_t(top * CCoord(most) / track + 0.5));
    }
}

} // namespace platform::gui
