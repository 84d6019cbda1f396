#include "fx/convolution/bass_preamp_model_menu.h"

#include <memory>

#include "audio/url/sample_url.h"
#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "base/platform/folders.h"
#include "base/strings/conversions.h"
#include "base/strings/tokenizer.h"
#include "fx/convolution/impulse_file.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/model_list_reader.h"

namespace VST::quendel {

namespace {

void clear_checks(model_menu_list& list) noexcept {
    for (model_menu_node* n = list.first(); n; n = list.next_of(n)) {
        n->get()->checked = false;
        clear_checks(n->children());
    }
}

const model_menu_node* find_url(const model_menu_list& list, const std::string& url) noexcept {
    for (const model_menu_node* n = list.first(); n; n = list.next_of(n)) {
        const model_menu_item& item = *n->get();
        if (!item.data.impulse_url.empty() && strings::equal_no_case(item.data.impulse_url, url)) return n;
        if (const model_menu_node* found = find_url(n->children(), url)) return found;
    }
    return nullptr;
}

} // namespace

bass_preamp_model_menu::bass_preamp_model_menu(const std::string& file_name,
                                               dsp::sampler::bass_preamp_dsp_fx_module* module, listener* to_tell)
    : file_name_(file_name), module_(module), listener_(to_tell) {
    try {
        files::file_ptr file(new files::resource_file(platform::bundle_identifier, file_name_));
        read_model_list(file);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title);
    } catch (...) {
        err::log("bass preamp models: \"" + file_name_ + "\" could not be read", err::log_level_error,
                 err::log_file_and_console);
    }
}

void bass_preamp_model_menu::read_model_list(const files::file_ptr& file) {
    items_.clear();
    dsp::sampler::read_model_list(file, file_name_, [this](const dsp::sampler::model_list_entry& e) {
        model_menu_node* parent = find_or_add_submenu(e.submenu_path);
        model_menu_list& level = parent ? parent->children() : items_;
        auto item = std::make_unique<model_menu_item>();
        if (e.separator) {
            item->label = separator_label;
            item->flags = model_menu_item::flag_separator;
        } else {
            item->label = e.label;
            item->data.impulse_url = e.url;
            item->data.picture = e.picture;
            item->data.model_volume = dsp::sampler::read_decimal(e.volume);
        }
        level.append(std::move(item));
    });
}

model_menu_node* bass_preamp_model_menu::find_or_add_submenu(const std::string& path) {
    model_menu_node* at = nullptr;
    for (strings::tokenizer parts(path, "/"); !parts.at_end(); parts.next()) {
        const std::string part = parts.token();
        model_menu_list& level = at ? at->children() : items_;
        model_menu_node* found = nullptr;
        for (model_menu_node* n = level.first(); n && !found; n = level.next_of(n))
            if (strings::equal_no_case(n->get()->label, part)) found = n;
        if (!found) {
            auto item = std::make_unique<model_menu_item>();
            item->label = part;
            item->flags = model_menu_item::flag_submenu;
            found = level.append(std::move(item));
        }
        at = found;
    }
    return at;
}

std::string bass_preamp_model_menu::get_text() const {
    const std::string url = module_ ? module_->get_impulse_url() : std::string();
    if (url.empty()) return no_model_text;
    const std::size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

void bass_preamp_model_menu::prepare() {
    clear_checks(items_);
    if (!module_ || module_->get_impulse_url().empty()) return;
    const model_menu_node* found = find_url(items_, module_->get_impulse_url());
    for (const model_menu_node* n = found; n; n = n->get_parent()) n->get()->checked = true;
}

void bass_preamp_model_menu::item_selected(const void* load_target, const model_menu_node& item) {
    if (!module_) return;
    const bass_preamp_model_item_data& d = item.get()->data;
    module_->select_model(d.impulse_url, d.picture, 1, load_target, d.model_volume);
    if (listener_) listener_->model_loaded();
}

} // namespace VST::quendel
