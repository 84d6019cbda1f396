#include "editor/effects/mic_model_menu.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/err/exception.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "base/platform/folders.h"
#include "base/strings/conversions.h"
#include "base/strings/tokenizer.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/model_list_reader.h"

namespace VST::quendel {

using platform::option_menu::node;

namespace {

// One setup file as read: its entries, and the error that ended the reading ("" for none).
struct mic_model_list {
    std::vector<dsp::sampler::model_list_entry> entries;
    std::string error;
    bool unexpected = false;
};

// Every mic view of the process shares the list of its setup file; a rebuild of the effect
// column (at every section change) reads nothing again and shows no alert again.
const mic_model_list& mic_shared_list(const std::string& file_name, bool& first_reading) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<mic_model_list>> lists;
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<mic_model_list>& slot = lists[file_name];
    first_reading = !slot;
    if (slot) return *slot;
    slot = std::make_unique<mic_model_list>();
    try {
        files::file_ptr file(new files::resource_file(platform::bundle_identifier, file_name));
        dsp::sampler::read_model_list(
            file, file_name, [&](const dsp::sampler::model_list_entry& e) { slot->entries.push_back(e); });
    } catch (const err::exception& e) {
        slot->error = e.what();
    } catch (...) {
        slot->unexpected = true;
    }
    return *slot;
}

const node* mic_find_path(const platform::option_menu::node_list& level, const std::string& path) {
    for (const node* n = level.first(); n; n = level.next_of(n)) {
        const auto* item =
            dynamic_cast<const platform::option_menu::menu_item_ex<mic_model_item_data>*>(n->get());
        if (item && !item->data.path.empty() && strings::equal_no_case(item->data.path, path)) return n;
        if (const node* inner = mic_find_path(n->children(), path)) return inner;
    }
    return nullptr;
}

} // namespace

mic_model_menu::mic_model_menu(void* owner, const std::string& file_name, bool first_flag, bool second_flag,
                               sampler_engine* engine, dsp::sampler::mic_dsp_fx_module* module,
                               VST::Controls::CVSTControlListener* listener)
    : menu_ex<mic_model_item_data>(owner), first_flag_(first_flag), file_name_(file_name),
      second_flag_(second_flag), engine_(engine), module_(module), listener_(listener) {
    add_from(file_name_);
}

void mic_model_menu::add_from(const std::string& file_name) {
    bool first_reading = false;
    const mic_model_list& list = mic_shared_list(file_name, first_reading);
    for (const dsp::sampler::model_list_entry& e : list.entries) {
        node* parent = find_submenu(e.submenu_path);
        if (e.separator)
            add_item(parent, separator_text, mic_model_item_data{}, platform::option_menu::separator);
        else
            add_item(parent, e.label, mic_model_item_data{e.url, e.picture});
    }
    if (list.error.empty() && !list.unexpected) return;
    const std::string what = list.unexpected ? "\"" + file_name + "\" could not be read" : list.error;
    if (first_reading && !list.unexpected)
        platform::message_box(list.error, platform::alert_title);
    else
        err::log("mic models: " + what, err::log_level_error, err::log_file_and_console);
}

void mic_model_menu::load_model_list(const files::file_ptr& file) {
    clear_children(items().first(), nullptr);
    dsp::sampler::read_model_list(file, file_name_, [this](const dsp::sampler::model_list_entry& e) {
        node* parent = find_submenu(e.submenu_path);
        if (e.separator)
            add_item(parent, separator_text, mic_model_item_data{}, platform::option_menu::separator);
        else
            add_item(parent, e.label, mic_model_item_data{e.url, e.picture});
    });
}

node* mic_model_menu::find_submenu(const std::string& path) {
    node* at = nullptr;
    for (strings::tokenizer parts(path, "/"); !parts.at_end(); parts.next()) {
        const std::string part = parts.token();
        platform::option_menu::node_list& level = at ? at->children() : items();
        node* found = nullptr;
        for (node* n = level.first(); n && !found; n = level.next_of(n))
            if (strings::equal_no_case(n->get()->label, part)) found = n;
        at = found ? found : add_submenu(at, part, mic_model_item_data{});
    }
    return at;
}

std::string mic_model_menu::get_text() {
    return text_of(module_ ? module_->copy_impulse_url() : std::string());
}

std::string mic_model_menu::text_of(const std::string& path) {
    if (path.empty()) return no_model_text;
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

void mic_model_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    // A copy under the module's lock: a preset load on another thread may replace the path.
    const std::string url = module_ ? module_->copy_impulse_url() : std::string();
    if (url.empty()) return;
    set_checked_path(const_cast<node*>(mic_find_path(items(), url)), true);
}

void mic_model_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const mic_model_item_data* data = data_of(item);
    if (!data || (item->get()->flags & (platform::option_menu::separator | platform::option_menu::submenu)))
        return;
    if (module_) module_->select_model(data->path, data->picture, 1, view);
    if (listener_) listener_->message(model_changed_event, nullptr);
}

} // namespace VST::quendel
