#include "editor/effects/impulse_model_menus.h"

#include "base/config/config_file.h"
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

impulse_model_menu::impulse_model_menu(void* owner, const std::string& file_name,
                                       dsp::sampler::impulse_model_dsp_fx_module* module,
                                       VST::Controls::CVSTControlListener* listener, bool ignore_case)
    : menu_ex<cabinet_model_item_data>(owner), file_name_(file_name), module_(module), listener_(listener),
      ignore_case_(ignore_case) {
    read_setup_file();
}

void impulse_model_menu::read_setup_file() {
    try {
        load_model_list(files::file_ptr(new files::resource_file(platform::bundle_identifier, file_name_)));
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title);
    } catch (...) {
        std::string what = "model menu: \"";
        what += file_name_;
        what += "\" could not be read";
        err::log(what, err::log_level_error, err::log_file_and_console);
    }
}

void impulse_model_menu::load_model_list(const files::file_ptr& file) {
    clear_children(items().first(), nullptr);
    dsp::sampler::read_model_list(file, file_name_, [this](const dsp::sampler::model_list_entry& e) {
        node* parent = find_or_add_submenu(e.submenu_path);
        if (e.separator)
            add_item(parent, separator_text, cabinet_model_item_data{}, platform::option_menu::separator);
        else
            add_item(parent, e.label, cabinet_model_item_data{e.url, e.picture, i_config_file::float_of(e.volume)});
    });
}

bool impulse_model_menu::same(const std::string& a, const std::string& b) const {
    return ignore_case_ ? strings::equal_no_case(a, b) : a == b;
}

node* impulse_model_menu::find_or_add_submenu(const std::string& path) {
    node* at = nullptr;
    for (strings::tokenizer parts(path, "/"); !parts.at_end(); parts.next()) {
        const std::string part = parts.token();
        platform::option_menu::node_list& level = at ? at->children() : items();
        node* found = nullptr;
        for (node* n = level.first(); n && !found; n = level.next_of(n))
            if (same(n->get()->label, part)) found = n;
        at = found ? found : add_submenu(at, part, cabinet_model_item_data{});
    }
    return at;
}

std::string impulse_model_menu::get_text() { return text_of(module_ ? module_->copy_impulse_url() : std::string()); }

std::string impulse_model_menu::text_of(const std::string& path) {
    if (path.empty()) return no_model_text;
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

void impulse_model_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    const std::string url = module_ ? module_->copy_impulse_url() : std::string();
    if (url.empty()) return;
    // Depth first in menu order: each submenu searched right after its item.
    node* found = nullptr;
    auto search = [&](auto& self, platform::option_menu::node_list& level) -> void {
        for (node* n = level.first(); n && !found; n = level.next_of(n)) {
            const cabinet_model_item_data* d = data_of(n);
            if (d && !d->path.empty() && same(d->path, url)) found = n;
            if (!found) self(self, n->children());
        }
    };
    search(search, items());
    if (found) set_checked_path(found, true);
}

void impulse_model_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const cabinet_model_item_data* data = data_of(item);
    if (!data || (item->get()->flags & (platform::option_menu::separator | platform::option_menu::submenu))) return;
    if (module_) module_->select_model(data->path, data->picture, 1, view, data->volume);
    if (listener_) listener_->message(model_changed_event, nullptr);
}

cabinet_model_menu::cabinet_model_menu(void* owner, const std::string& file_name, bool, bool, sampler_engine*,
                                       dsp::sampler::cabinet_dsp_fx_module* module,
                                       VST::Controls::CVSTControlListener* listener)
    : impulse_model_menu(owner, file_name, module, listener, false) {}

bass_preamp_model_menu_ex::bass_preamp_model_menu_ex(void* owner, const std::string& file_name, int32_t, int32_t,
                                                     sampler_engine*, dsp::sampler::bass_preamp_dsp_fx_module* module,
                                                     VST::Controls::CVSTControlListener* listener)
    : impulse_model_menu(owner, file_name, module, listener, true) {}

} // namespace VST::quendel
